#pragma once
// The query of the command-line program ombrix_consulta (editions/consulta): its options,
// the query they describe built headless with the wizard's own logic (sources, field items and filter
// rows, the work table OX_COL with its order and synthesis lists, the final statement),
// and the rows of the result as tab-separated text.
//
// Options (each value a separate argument):
//   --fonte CODTAB                      a source table, repeatable, in order
//   --campo CODTAB.NOMCPO               a shown field, repeatable
//   --filtro CODTAB.NOMCPO FILTRO DE [ATE]
//                                       a filter row: FILTRO is the operator's index in
//                                       the row's list (as saved formats store it), DE and
//                                       ATE the values as typed (ATE defaults to DE): dates
//                                       dd/mm/yyyy or yyyy-mm-dd, domain and value-list
//                                       entries as codes, values or captions joined by ","
//                                       (a caption of several records takes them all).
//                                       A value the column cannot hold, an operator the
//                                       row's list does not have, or no value for an
//                                       operator that takes one, is an error (never a
//                                       dropped filter).
//   --ordem CODTAB.NOMCPO[:D]           an order field (":D" descending), repeatable
//   --agrupa CODTAB.NOMCPO              a grouping field, repeatable
//   --analise ARQUIVO.QVF               a saved analysis to run instead (the run without
//                                       windows); --filtro then gives the values of its
//                                       filter and parameter rows, read as above, for
//                                       columns of its tables
//   --so-sql --dialeto N                print the statement for dialect N (0-5) only, with
//                                       the dictionary of the local metadata cache
//   --cache PASTA                       the cache folder to read (default: the user's)
// Login (as the workstation): --usuario, --senha (or OMBRIX_SENHA, or "-" for stdin), and
// the connection-key file (--chave ARQUIVO, default the workstation's) or --tipo,
// --endereco, --usuario-banco, --senha-banco (or OMBRIX_SENHA_BANCO): the fields of the
// login page.
#include "core/qvucontexto.h"
#include "core/qvumensageiro.h"
#include "query/qvumontaconsulta.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <memory>
#include <optional>

class QTextStream;
class TDicionario;
class TOrdemConsulta;
namespace ombrix::dataset {
class Dataset;
}

struct TOpcoesConsultaCli {
    struct Campo {
        QString CodTab, NomCpo;
    };
    struct Filtro {
        Campo Coluna;
        QString Operador, De, Ate;
    };
    struct Ordem {
        Campo Coluna;
        bool Descendente = false;
    };

    QString Analise;
    QStringList Fontes;
    QList<Campo> Campos;
    QList<Filtro> Filtros;
    QList<Ordem> Ordens;
    QList<Campo> Agrupados;

    bool SoSql = false;
    int Dialeto = -1;
    QString PastaCache;

    QString Usuario, Senha;
    QString ArquivoChave;
    QString Tipo, Endereco, UsuarioBanco, SenhaBanco;
    bool Ajuda = false;
};

// The usage text printed by --ajuda.
QString AjudaConsultaCli();

// Reads the arguments after the program's name. LeEntrada gives the first line of the
// standard input (for "--senha -"). Throws ombrix::Erro with the reason on a bad option.
TOpcoesConsultaCli LeOpcoesConsultaCli(const QStringList &Argumentos, const std::function<QString()> &LeEntrada = {});

// A message sink for a program without windows: every message goes to the stream as one
// line (its title first when given), every question is answered yes.
class TMensageiroTexto : public TMensageiro
{
public:
    explicit TMensageiroTexto(QTextStream &Saida) : m_saida(Saida) {}
    bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo = {}) override;

private:
    QTextStream &m_saida;
};

// Fills the query (A) and the work table of Ordem from the options over the dictionary, in
// the context's dialect: the sources, the chosen fields and filter rows, the order and the
// grouping. Throws ombrix::Erro naming an unknown table or field, or the reason.
class TAssistenteConsulta;
void PreparaConsultaCli(const TOpcoesConsultaCli &Opcoes, const TDicionario &Dicionario,
                        const TContextoSessao &Contexto, TAssistenteConsulta &A, TOrdemConsulta &Ordem);

// Builds the query of the options over the dictionary, in the context's dialect, with the
// work table of Ordem: the sources, the chosen fields and filter rows, the order and the
// grouping, then the final statement, whose columns fill Registro. Throws ombrix::Erro
// naming an unknown table or field, or the builder's reason; none when a question of the
// builder was answered no.
std::optional<TConsultaMontada> MontaConsultaCli(const TOpcoesConsultaCli &Opcoes, const TDicionario &Dicionario,
                                                 const TContextoSessao &Contexto, TOrdemConsulta &Ordem,
                                                 TRegistroPropColuna &Registro);

// One column of the text: a field of the result, its caption (empty: the one in
// Legendas), and the field whose scale and sum it takes (empty: its own; a proportion
// takes those of the data column it stands for).
struct TColunaImpressa {
    QString Campo;
    QString Legenda;
    QString Referencia;
};
// The columns to write of a result, in their order (those the grid shows); when none is
// given, every field of the result.
using TSelecaoColunas = std::function<QList<TColunaImpressa>(const ombrix::dataset::Dataset &Dados)>;

// The rows as text: a header line of captions (the caption in Legendas, keyed by the
// upper-case field name; else the field name), then one line per row, the values separated by tabs. The same
// text on every server: numbers with "." decimals and no grouping, at the scale in
// Escalas (keyed by the upper-case field name; as read when absent), dates as
// yyyy-MM-dd, times as HH:mm:ss, date-times as "yyyy-MM-dd HH:mm:ss", the day and month
// columns of a date (DIA_COLn, MES_COLn) with two digits, yes/no as T/F, null as an
// empty value except in a summed column (in Somados, upper-case field names), where it is
// 0 as the servers that sum through COALESCE give it; tabs and line breaks inside a text
// become blanks.
QString TextoResultado(const ombrix::dataset::Dataset &Dados, const QHash<QString, QString> &Legendas = {},
                       const QHash<QString, int> &Escalas = {}, const QSet<QString> &Somados = {});
// The same text written row by row into a stream (a large result is never held twice).
void EscrevaResultado(const ombrix::dataset::Dataset &Dados, QTextStream &Saida,
                      const QHash<QString, QString> &Legendas = {}, const QHash<QString, int> &Escalas = {},
                      const QSet<QString> &Somados = {}, const TSelecaoColunas &Selecao = {});
// Sends what the stream holds down to the system; throws Erro when the output refused it
// (a full disk): a result that did not go out is a failed run.
void EnvieSaida(QTextStream &Saida);
// The same text written as the rows are read (RowBatches of platform/dataset/sqlfill.h):
// Lote writes the header once and takes the rows of each batch (Dados gets empty rows of
// the same fields back), which are written on a thread of their own while the next batch
// is read; Fim waits for them, writes what is left (the header too when nothing went out)
// and sends every byte. A result whose text depends on all its rows (a decimal column
// without a declared scale is written at the widest scale read) is refused at its first
// batch, before anything went out, and written by Fim whole. The stream is not written to
// by anyone else between the first batch and Fim.
class TEscritaLinhas;
class TEscritorLotes;
class TResultadoEmLotes
{
public:
    explicit TResultadoEmLotes(QTextStream &Saida);
    // The rows taken and not yet written still go out.
    ~TResultadoEmLotes();
    TResultadoEmLotes(const TResultadoEmLotes &) = delete;
    TResultadoEmLotes &operator=(const TResultadoEmLotes &) = delete;
    void Define(const QHash<QString, QString> &Legendas, const QHash<QString, int> &Escalas,
                const QSet<QString> &Somados, const TSelecaoColunas &Selecao = {});
    bool Lote(ombrix::dataset::Dataset &Dados);
    void Fim(const ombrix::dataset::Dataset &Dados);

private:
    QTextStream &m_saida;
    QHash<QString, QString> m_legendas;
    QHash<QString, int> m_escalas;
    QSet<QString> m_somados;
    TSelecaoColunas m_selecao;
    bool m_cabecalho = false;
    std::unique_ptr<TEscritaLinhas> m_escrita;  // a result written on the reader's thread
    std::unique_ptr<TEscritorLotes> m_escritor;
};
// The captions of Legendas, and for the columns it lacks the display captions of the
// built query's columns (Registro; "~" read as a blank), keyed by upper-case field name.
QHash<QString, QString> LegendasColunas(const TRegistroPropColuna &Registro, QHash<QString, QString> Legendas = {});
// The summed result columns of the built query (its registry, PP_TOTAL "S").
QSet<QString> SomadosResultado(const TRegistroPropColuna &Registro);
// The scale of each numeric result column of the built query (its registry) whose
// dictionary column is a number: its NUMDEC, keyed by the upper-case field name; a
// calculated column's declared decimals.
QHash<QString, int> EscalasResultado(const TRegistroPropColuna &Registro, const TDicionario &Dicionario);
// The captions of the day, month and year columns of a built query (its cSQLDiaMesAno).
QHash<QString, QString> LegendasDiaMesAno(const TConsultaMontada &Consulta);

