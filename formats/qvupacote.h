#pragma once
// The viewer data package (".QVD"): one analysis with its data, as plain values.
//
// The package is an archive of TCompactFile whose members are, in this order:
//   OX_SQL.DAT, OX_LIS.DAT, OX_DOM.DAT, OX_COL.DAT   the metadata subsets and the column
//                                                    work table of the query
//   PROPCONSULTA.DAT, REGRAS.DAT                     column properties and colouring rules
//                                                    (every value a text)
//   VETORES.DAT                                      named lists (VETOR, POSICAO, DESCRICAO)
//   GRID.DAT                                         the result rows
//   FORMATO.QVF                                      the XML analysis format
// Every ".DAT" member is an SQLite database holding one table named like the member
// (OX_COL.DAT holds the table OX_COL). GRID.DAT holds the result's field definitions
// (GRID_CAMPOS: name, declared type, caption, width, mask, alignment, visibility, and a
// tag column always 0)
// and its rows column by column in blocks of rows (GRID_BLOCOS: block, field, rows,
// unpacked size, the zlib-packed cells), which keeps large results small and fast.
//
// Packages travel by e-mail: the reader refuses a package with more members than ours
// ever hold, extracts into a private folder of its own that it removes before returning
// (a folder left by a killed run is removed by the next program's start), opens only the fixed table
// names read-only, takes no SQL identifier from the files, checks every member and every
// block before using it, and refuses the whole package with a message when anything is
// wrong. Its table files are
// opened defensively (see Banco::leitura) and what it may cost in memory is capped.
#include "core/qvupropcol.h"
#include "platform/dataset/dataset.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace ombrix::pacote {

// The column names of the two text tables, in their stored order.
const QStringList &ColunasPropConsulta();  // 27
const QStringList &ColunasRegras();        // 18

// The column work table OX_COL as a package carries it (its columns, no rows): the reader
// gives it for the writer's empty form and refuses an OX_COL.DAT of any other shape.
std::shared_ptr<dataset::Dataset> TabelaColunasPacote();

// The version this build writes ("3.3"), and whether a version can be read (it begins
// with "3"). A package without its "VERSAO" item counts as "2.6h".
QString VersaoPacote();
bool VersaoLegivel(const QString &Versao);
// "O OMBRIX BI somente pode ler formatos Viewer versão 3.3a - R3!"
QString TextoVersaoRecusada();

// One named list of VETORES.
struct TVetorPacote {
    QString Nome;
    QStringList Itens;
};

// One row of PROPCONSULTA from a column's properties, and back (FIELDNAME upper-cased,
// integers as decimal text, no-colour flags "S"/"N").
QStringList LinhaPropriedade(const TPropriedadesColuna &p);
TPropriedadesColuna PropriedadeDaLinha(const QStringList &linha);

// What a package holds.
struct TConteudoPacote {
    // The metadata subsets and the work table (null: written as an empty table).
    std::shared_ptr<dataset::Dataset> OxSql, OxLis, OxDom, OxCol;
    QList<QStringList> Propriedades;  // ColunasPropConsulta() texts per row
    QList<QStringList> Regras;        // ColunasRegras() texts per row
    QList<TVetorPacote> Vetores;      // in the order written ("VERSAO" included)
    std::shared_ptr<dataset::Dataset> Grade;  // the result rows
    QByteArray Formato;               // FORMATO.QVF as written
    // What reading the package charged to the limit (LeiaPacote fills it).
    qint64 MemoriaLida = 0;
    // The analysis's virtual columns the viewer builds again on the result rows, whose
    // values are numbers and texts (ContaVirtuaisPacote counts them): GravePacote and
    // CabemColunasVirtuais charge their values alike.
    qint64 VirtuaisNumericas = 0, VirtuaisTextos = 0;

    // The items of a list; empty when the package has none of that name.
    QStringList Vetor(const QString &Nome) const;
    bool TemVetor(const QString &Nome) const;
    // The "VERSAO" item, or "2.6h" without it.
    QString Versao() const;
};

// What reading and showing a package may cost. MaximoBytes bounds the memory the package
// takes: its members as extracted, the cells of its tables and result rows as held (each
// kind in its vector, texts in two bytes a character), the rows as the dataset and the
// screen keep them, the blocks the decoding threads hold at once, and the analysis's XML
// with its tree. Each part is charged before it is allocated, and the package is refused,
// naming the limit, when the charges would pass it. The configuration's
// "PACOTE_MAXIMO_MB" sets it.
struct TLimitesPacote {
    static constexpr qint64 MaximoPadraoMB = 1024;
    qint64 MaximoBytes = MaximoPadraoMB * 1024 * 1024;
};

// What each value of a virtual column takes once its column is worked out (a column's
// values are held together): a number, or a text (of up to 80 characters).
inline constexpr qint64 CustoValorVirtual = 48;
inline constexpr qint64 CustoTextoVirtual = CustoValorVirtual + 200;
// What the values of Numericas columns of numbers and Textos columns of texts take over
// Linhas rows.
double CustoColunasVirtuais(qint64 Linhas, qint64 Numericas, qint64 Textos);

// The virtual columns of the package's analysis are built again on its result rows, and
// their values take memory too: charges them to the limit, on top of what reading the
// package took (its VirtuaisNumericas columns of numbers and VirtuaisTextos columns of
// texts, a value for each row of the result). False, with the refusal naming the limit,
// when they would pass it.
bool CabemColunasVirtuais(const TConteudoPacote &Conteudo, const TLimitesPacote &Limites, QString *Erro);

// Why LeiaPacote would refuse a package of that content (more result columns, column
// properties or XML than it reads; two result columns of one name; a column declaring a
// size its type does not admit; a rule comparing with no number), naming the limit or the
// fault; empty when it reads it.
QString LimitePacoteExcedido(const TConteudoPacote &Conteudo);
// "o resultado tem N colunas (as virtuais incluídas); um pacote guarda no máximo 2000"
// (N < 0: more than the maximum).
QString TextoCamposDemais(qint64 Quantidade);

// Writes the package at Caminho through the suite's one writer (a file beside it, renamed
// over it once complete; a target that is no regular file refused). What its reader would
// refuse (LimitePacoteExcedido) is refused before anything is written, and so is a member
// the archive cannot hold, and a package that its reader, with Limites, would find too
// large for its memory (the values of its virtual columns included). The result rows are the records of Grade's current view,
// calculated fields included as values. False, with the reason in *Erro, when nothing
// could be written (an earlier file at Caminho is then as it was).
bool GravePacote(const QString &Caminho, const TConteudoPacote &Conteudo, QString *Erro,
                 const TLimitesPacote &Limites = {});

// Reads a package. False, with the reason in *Erro, when it is refused: the archive is
// damaged, a member is missing, stored twice, truncated, not a table of the package (any
// schema but the writer's own: views, triggers, generated columns, other objects; a column
// table of another shape than OX_COL's; a column declaring a size its type does not admit)
// or holds data that does not fit its definition (a rule comparing with no number), the
// package would need more memory than the limit, or its version cannot be read. Log
// receives the steps (may be empty).
bool LeiaPacote(const QString &Caminho, TConteudoPacote &Conteudo, QString *Erro,
                const std::function<void(const QString &)> &Log = {}, const TLimitesPacote &Limites = {});

// A work folder of this run in the private temporary folder ("pacote-<pid>-<random>",
// mode 0700), locked while it lives and removed, with all it holds, when it goes; a folder
// a killed run left behind is removed by the next program's start
// (ombrix::paths::removeAbandonedWorkFolders).
// The viewer keeps the package's column work table in one while the package is shown.
class TPastaPacote {
public:
    TPastaPacote();
    ~TPastaPacote();
    TPastaPacote(const TPastaPacote &) = delete;
    TPastaPacote &operator=(const TPastaPacote &) = delete;
    bool Valida() const;
    QString Caminho() const;
    // "Não foi possível criar uma pasta temporária: ..."
    QString Erro() const;

private:
    struct Dados;
    std::unique_ptr<Dados> m;
};

// "O pacote está danificado: o membro M não pode ser lido (motivo)."
QString TextoMembroDanificado(const QString &Membro, const QString &Motivo);

// "O pacote tem membros demais (...)": a package with more members than any package of
// ours can hold is refused before anything is extracted.
QString TextoMembrosDemais(qsizetype Quantidade);

// The GRID.DAT member alone (the benchmark and tests time and check it).
void GraveGrade(const QString &Arquivo, const dataset::Dataset &Dados);
void LeiaGrade(const QString &Arquivo, dataset::Dataset &Dados,
               qint64 MaximoBytes = TLimitesPacote{}.MaximoBytes);

} // namespace ombrix::pacote
