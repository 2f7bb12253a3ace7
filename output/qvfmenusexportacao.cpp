#include "output/qvfmenusexportacao.h"

#include "output/qvuenvioemail.h"
#include "output/qvumenusexportacao.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

QAction *acao(QMenu *m, const QString &nome)
{
    for (QAction *a : m->actions())
        if (a->objectName() == nome)
            return a;
    return nullptr;
}

void monte(QMenu *m, const std::vector<TItemMenuExportacao> &itens)
{
    QList<QAction *> ordem;
    for (const TItemMenuExportacao &i : itens) {
        const QString nome = QString::fromLatin1(i.Nome);
        QAction *a = acao(m, nome);
        if (!a) {
            a = new QAction(i.Legenda, m);
            a->setObjectName(nome);
            a->setSeparator(i.Legenda == QLatin1String("-"));
            // The customer-service item's pages are decided at login.
            a->setProperty("tag", nome == QLatin1String("pmSAC") ? 0 : i.Tag);
        } else if (!a->property("tag").isValid()) {
            a->setProperty("tag", nome == QLatin1String("pmSAC") ? 0 : i.Tag);
        }
        ordem << a;
    }
    for (QAction *a : m->actions())
        if (!ordem.contains(a))
            ordem << a;
    for (QAction *a : ordem)
        m->removeAction(a);
    m->addActions(ordem);
}

bool ajuste(QMenu *m, int pagina)
{
    bool algum = false;
    for (QAction *a : m->actions()) {
        const bool v = ItemNaPagina(a->property("tag").toInt(), pagina);
        a->setVisible(v);
        algum = algum || (v && !a->isSeparator());
    }
    return algum;
}

// A separator shows only between two items shown.
void ajusteSeparadores(QMenu *m)
{
    const QList<QAction *> acoes = m->actions();
    for (qsizetype i = 0; i < acoes.size(); ++i) {
        if (!acoes[i]->isSeparator() || !acoes[i]->isVisible())
            continue;
        auto mostrado = [](QAction *a) { return a->isVisible() && !a->isSeparator(); };
        const bool antes = std::any_of(acoes.begin(), acoes.begin() + i, mostrado);
        const bool depois = std::any_of(acoes.begin() + i + 1, acoes.end(), mostrado);
        acoes[i]->setVisible(antes && depois);
    }
}

} // namespace

void CrieMenusExportacao(QMenu *Salva, QMenu *Email)
{
    if (Salva)
        monte(Salva, ItensSalvaFormato());
    if (Email)
        monte(Email, ItensEnviaEmail());
}

void AjusteMenusExportacao(QMenu *Salva, QMenu *Email, int Pagina, bool PacoteAberto)
{
    const bool algum = Salva && ajuste(Salva, Pagina);
    if (Email) {
        ajuste(Email, Pagina);
        if (!EnvioEmail())
            for (QAction *a : Email->actions())
                a->setVisible(false);
    }
    if (!Salva)
        return;
    if (QAction *jpeg = acao(Salva, QStringLiteral("pmJPEG")))
        jpeg->setText(Pagina == 12 ? QStringLiteral("Exportar gráfico para JPEG") : QStringLiteral("Imagem JPEG"));
    if (PacoteAberto) {
        for (const char *n : {"pmQVF", "pmQVD", "pmWizard"})
            if (QAction *a = acao(Salva, QString::fromLatin1(n)))
                a->setVisible(false);
        if (Email)
            if (QAction *a = acao(Email, QStringLiteral("pmEmailQVD")))
                a->setVisible(false);
    } else if (!algum) {
        if (QAction *a = acao(Salva, QStringLiteral("pmQVF")))
            a->setVisible(true);
    }
    for (QMenu *m : {Salva, Email})
        if (m)
            ajusteSeparadores(m);
}

QString CodigoFormatoAcao(const QAction *Item) { return Item ? CodigoFormatoItem(Item->objectName()) : QString(); }
