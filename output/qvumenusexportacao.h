#pragma once
// The save and e-mail menus of the tool bar: their items, on which wizard pages each is
// offered (the item's Tag, read as two-digit page numbers), the format code an item asks
// for (from its name), the extension filters of the save dialog and the choice of the
// customer key columns.
class TMensageiro;

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct TItemMenuExportacao {
    const char *Nome;  // objectName
    QString Legenda;
    int Tag;           // pages, two digits each: 81012 = pages 8, 10 and 12
};

// Items of pm_SalvaFormato and pm_EnviaEmail, in menu order ("-" is the separator).
const std::vector<TItemMenuExportacao> &ItensSalvaFormato();
const std::vector<TItemMenuExportacao> &ItensEnviaEmail();

// The pages of a Tag: its decimal digits, a "0" put in front of an odd count, read in
// pairs from the left (at most six).
QList<int> PaginasTag(int Tag);
bool ItemNaPagina(int Tag, int Pagina);

// The format code of an item: its name after the last lower-case letter (from the third
// character on when that letter is among the first two), at most 50 characters.
// "pmEmailXLS" -> "XLS", "pmUltimaSQL" -> "SQL", "pmEnvioDBF" -> "DBF".
QString CodigoFormatoItem(const QString &NomeItem);

// The 1-based position, in a save dialog's filter ("name|mask|name|mask..."), of the
// last pair whose mask is "*." + Extensao (letter case significant); 0 when none is.
int IndiceFiltro(const QString &Filtro, const QString &Extensao);

// The key dialog of the customer-service export, as EscolhaColunasChave drives it.
struct TDialogoChavesCliente {
    // Fills the source list (sorted), the destination list (in order) and the subject.
    std::function<void(const QStringList &Origem, const QStringList &Destino, const QString &Assunto)> Prepare;
    std::function<int()> Execute;  // the modal result: 1 OK, 8 Apply, others cancel
    std::function<QStringList()> Destino;
    std::function<QString()> Assunto;
    // Moves every destination caption back to the source list.
    std::function<void()> DevolvaDestino;
};

// Lets the user pick the two columns (branch and code) that identify a customer. Keys
// and Assunto come in and, after OK or Apply, go out. The dialog's modal result; 0 (the
// error told to Mensageiro, nothing asked) when the lists of names and captions differ in length.
int EscolhaColunasChave(const QStringList &Campos, const QStringList &Legendas, QStringList &Chaves, QString &Assunto,
                        const TDialogoChavesCliente &Dialogo, TMensageiro &Mensageiro);
