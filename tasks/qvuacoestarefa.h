#pragma once
// The actions of one run of a scheduled task (TTarefa), built from its agenda row: save,
// save for e-mail and send, print, export to the customer-service product. Pure: the
// runner (qvuexecutortarefas.h) carries them out.
#include "tasks/qvuproximaexecucao.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

class QSqlRecord;

// One row of the agenda (qr_Agenda: the active tasks with their owner's APEUSU,
// E_MAIL_FROM and PATQVB).
struct TDadosAgenda {
    QString CodFil;
    QVariant Sequen;
    QString Titulo;           // TITTAR
    QString NomCon;           // the saved format, relative to the owner's format folder
    TMomentoTarefa DataHora;  // DATHOR
    std::optional<TMomentoTarefa> DataMaxima; // DATMAX
    TRepeticaoTarefa Repeticao;
    QString ForSal, Salvar, Imprim, ForMai, EMail, EmaErr;
    int NumCop = 1;
    bool Consulta = false, Decisor = false, ExportaSAC = false, Link = false; // CONSUL DECISO EXPSAC LNKANX
    QString ApeUsu, EMailRemetente, PastaFormatos; // APEUSU, E_MAIL_FROM, PATQVB

    static TDadosAgenda DoRegistro(const QSqlRecord &Registro);
};

enum class TAcaoTarefa { Imprimir = 0, Salvar = 1, SalvarEmail = 2, EnviarEmail = 3, ExportarSAC = 4 };
// Page kinds of an action: 0 result grid, 1 report, 2 cube, 4 cube report.
enum class TTipoPaginaTarefa { Grade = 0, Relatorio = 1, Cubo = 2, RelatorioCubo = 4 };

struct TTarefa {
    QString Formato;            // the saved format to open
    TTipoPaginaTarefa TipoPagina = TTipoPaginaTarefa::Grade;
    TAcaoTarefa Acao = TAcaoTarefa::Salvar;
    QString Destino;            // file without extension (save), printer (print), recipients joined by ";" (send)
    QString Extensao;           // without dot (save); the sender's address (send)
    QString Mensagem;           // the action's node in the run tree
    QString Assunto;            // send
    QString Link;               // send: "::LINK::" + the linked file, or empty
    int Copias = 1;
    QString Arquivo;            // send: the file the previous action wrote (target + "." + extension)
    QString Pasta;              // save: the folder its files must stay in (of SALVAR, or the temporary one)
};

// A name taken from data (an analysis title, a cube view name) made fit to be one file
// name: separators, control characters and leading dots become "_" (never "." or "..",
// never a hidden file); an empty name "_". A name longer than MaximoCaracteresNomeSaida
// characters or MaximoBytesNomeSaida bytes (UTF-8) is cut to them, ending in " ~" and
// eight hexadecimal digits of a digest of the whole name: with the suffixes that the runner
// adds (a view name, a page number, the extension, the archive's ending and numbering) it
// stays within a file name of the file system (255 bytes) and, with the dated folders, a
// stored attachment path (OX_ANX.ANEXO, 254 characters).
inline constexpr int MaximoCaracteresNomeSaida = 80;
inline constexpr int MaximoBytesNomeSaida = 110;
QString NomeArquivoSaida(const QString &Nome);
// True when Arquivo lies inside Pasta (below it, after resolving "." and "..").
bool ArquivoDentroDaPasta(const QString &Arquivo, const QString &Pasta);

// The extension of a format letter and whether it is a document format (exported from a
// report page) or a data one (grid or cube), by the export formats. False for a letter
// that no format has.
bool ObtemExtensaoFormato(const QString &Letra, QString *Extensao, bool *Documento);

// The path of a task's saved format: Pasta + NomCon (either separator), written with "/".
// Empty when NomCon is blank, absolute or leaves the folder ("..").
QString CaminhoFormatoTarefa(const QString &Pasta, const QString &NomCon);

// The file name of the task's format without folders and extension (the default title).
QString TituloPadraoTarefa(const QString &NomCon);

// The actions of the row, in their order. Formato: the owner's format path; Titulo: the
// format's title; PastaTemporaria: where the files for e-mail go; FormatoSAC: the format
// of the customer-service export (the server's format folder + NOMCON).
std::vector<TTarefa> MontaAcoesTarefa(const TDadosAgenda &Agenda, const QString &Formato, const QString &Titulo,
                                      const QString &PastaTemporaria, const QString &FormatoSAC);

// The file name of an action's output for view Indice (0-based) of the cube: a cube report
// with more than one view gets " (Visão - <view>)", the view's name made a file name.
QString ObtemNomeArquivoVisao(const TTarefa &Tarefa, const QStringList &Visoes, int Indice);

// The views that a cube action writes, one pass each, from the saved analysis: every saved
// view when there are more than one; the one view when it places dimensions in rows or
// columns; none otherwise. Nomes: the saved view names ("<SEM VISAO>" alone when none is
// named); ComDimensoes: per saved view, whether its rows or columns are not empty.
QStringList VisoesGravaveisCubo(const QStringList &Nomes, const QList<bool> &ComDimensoes);

// Link mode: the names of the copies of the listed files, with " 0001", " 0002", ...
// before "." + extension of the link path.
QStringList NomesCopiasLink(const QString &CaminhoLink, const QString &Extensao, int Quantidade);

// The run-tree image of a finished action (3 printed, 2 saved, 29 queued, 35 exported).
int ImagemAcaoTarefa(TAcaoTarefa Acao);
