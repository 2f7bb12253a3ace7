#pragma once
// The save and e-mail menus of the tool bar: their items (those of the export formats and
// the save menu's own), on which wizard pages each is offered (the item's Tag, read as
// two-digit page numbers), the rule that names an item after its format, the extension
// filters of the save dialog and the choice of the customer key columns.
class TMensageiro;

#include "output/qvuformatosexportacao.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// The items of pm_SalvaFormato or pm_EnviaEmail in menu order, each with the code of the
// format it exports: the items of the formats' rows and, in the save menu, its own items
// (pmWizard, the separator "-" and pmSAC, without a code).
std::vector<std::pair<TItemMenuExportacao, QString>>
ItensMenuExportacao(TMenuExportacao Menu, const TRegistroFormatos &Formatos = FormatosExportacao());

// The pages of a Tag: its decimal digits, a "0" put in front of an odd count, read in
// pairs from the left (at most six).
QList<int> PaginasTag(int Tag);
bool ItemNaPagina(int Tag, int Pagina);

// The format code an item's name carries, the rule its name follows: its name after the
// last lower-case letter (from the third character on when that letter is among the
// first two), at most 50 characters. "pmEmailXLS" -> "XLS", "pmUltimaSQL" -> "SQL",
// "pmEnvioDBF" -> "DBF". The menus take the code from the format's row, not from the name.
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
