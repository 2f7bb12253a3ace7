/*
 * Builds the save and e-mail menu lists from the export-format registry plus the save menu's own
 * entries, ordered by position. It reads an item's Tag as wizard page numbers and its name as a
 * format code, and finds a pair's index in a save dialog's filter string. It also runs the
 * customer key dialog and writes the chosen pair of key columns back to the caller.
 */
#include "output/qvumenusexportacao.h"

#include "core/qvumensageiro.h"

#include <algorithm>

std::vector<std::pair<TItemMenuExportacao, QString>> ItensMenuExportacao(TMenuExportacao Menu,
                                                                         const TRegistroFormatos &Formatos)
{
    std::vector<std::pair<TItemMenuExportacao, QString>> itens;
    if (Menu == TMenuExportacao::Salvar) {
        auto proprio = [&itens, Menu](const char *Nome, const QString &Legenda, int Tag, int Posicao,
                                      bool Analise = false) {
            itens.push_back(
                {TItemMenuExportacao{Menu, QString::fromLatin1(Nome), Legenda, Tag, Posicao, Analise}, QString()});
        };
        // Tag 81012 is read as "081012", which gives pages 8, 10 and 12.
        proprio("pmWizard", QStringLiteral("Ombrix BI Formato (Posição Wizard)"), 81012, 2, true);
        proprio("N8", QStringLiteral("-"), 8, 18);
        // The customer-service item's pages are decided at login.
        proprio("pmSAC", QStringLiteral("Exportar para SAC"), 0, 19);
    }
    for (const TFormatoExportacao &f : Formatos.Linhas())
        for (const TItemMenuExportacao &i : f.Itens)
            if (i.Menu == Menu)
                itens.push_back({i, f.Codigo});
    // A stable sort keeps insertion order among equal positions, so an own item stays ahead of a
    // format item with the same Posicao.
    std::stable_sort(itens.begin(), itens.end(),
                     [](const auto &a, const auto &b) { return a.first.Posicao < b.first.Posicao; });
    return itens;
}

QList<int> PaginasTag(int Tag)
{
    QString d = QString::number(std::max(0, Tag));
    // An odd digit count gets a leading zero so the pairs line up. Tag 8 gives "08", page 8. Tag 0
    // gives "00", page 0. A negative Tag counts as 0.
    if (d.size() % 2)
        d.prepend(QLatin1Char('0'));
    QList<int> paginas;
    for (int i = 0; i + 1 < d.size() && paginas.size() < 6; i += 2)
        paginas << d.mid(i, 2).toInt();
    return paginas;
}

bool ItemNaPagina(int Tag, int Pagina) { return PaginasTag(Tag).contains(Pagina); }

QString CodigoFormatoItem(const QString &NomeItem)
{
    qsizetype ultima = 0;  // 1-based position of the last lower-case letter
    for (qsizetype i = 0; i < NomeItem.size(); ++i)
        if (NomeItem.at(i).isLower())
            ultima = i + 1;
    // With no lower-case letter, ultima stays 0 and the code starts at the third character, so
    // "N8" gives an empty code. "pmXLS" has its last lower-case letter at position 2 and also
    // starts at index 2, giving "XLS".
    const qsizetype inicio = ultima < 3 ? 2 : ultima;  // 0-based start of the code
    return NomeItem.mid(inicio, 50);
}

int IndiceFiltro(const QString &Filtro, const QString &Extensao)
{
    const QStringList partes = Filtro.split(QLatin1Char('|'));
    const QString mascara = QStringLiteral("*.") + Extensao;
    // Walks from the end so the last matching pair wins. Masks sit at odd indices, so index 1 is
    // pair 1 and index 3 is pair 2: "Texto|*.txt|CSV|*.csv" with "csv" gives 2.
    for (qsizetype k = partes.size() - 1; k >= 0; --k)
        if (k % 2 == 1 && partes.at(k) == mascara)
            return int((k + 1) / 2);
    return 0;
}

int EscolhaColunasChave(const QStringList &Campos, const QStringList &Legendas, QStringList &Chaves, QString &Assunto,
                        const TDialogoChavesCliente &Dialogo, TMensageiro &Mensageiro)
{
    if (Campos.size() != Legendas.size()) {
        Mensageiro.Mensagem(TTipoMensagem::Erro, QStringLiteral("Número de colunas deve ser igual ao número de descritivos"),
                            QStringLiteral("Erro"));
        return 0;
    }
    // The source list holds the captions of fields that are not yet keys, sorted. The destination
    // keeps the current keys' order and skips any key not found among Campos.
    QStringList origem, destino;
    for (qsizetype i = 0; i < Campos.size(); ++i)
        if (!Chaves.contains(Campos.at(i)))
            origem << Legendas.at(i);
    origem.sort();
    for (const QString &k : Chaves) {
        const qsizetype i = Campos.indexOf(k);
        if (i >= 0)
            destino << Legendas.at(i);
    }
    Dialogo.Prepare(origem, destino, Assunto);
    const int resultado = Dialogo.Execute();
    // Any other result leaves Chaves and Assunto exactly as they came in.
    if (resultado != 1 && resultado != 8)
        return resultado;
    Assunto = Dialogo.Assunto();
    Chaves.clear();
    const QStringList escolhidas = Dialogo.Destino();
    // Only exactly two chosen captions become keys, each mapped back through the first field whose
    // caption matches. Any other count leaves Chaves empty and, when DevolvaDestino is set, moves
    // the chosen captions back to the source list.
    if (escolhidas.size() == 2) {
        for (const QString &l : escolhidas)
            Chaves << Campos.at(Legendas.indexOf(l));
    } else if (Dialogo.DevolvaDestino) {
        Dialogo.DevolvaDestino();
    }
    return resultado;
}
