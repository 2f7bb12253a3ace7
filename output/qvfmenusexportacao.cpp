#include "output/qvfmenusexportacao.h"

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

constexpr const char *kFormato = "formato";

void monte(QMenu *m, const std::vector<std::pair<TItemMenuExportacao, QString>> &itens)
{
    QList<QAction *> ordem;
    for (const auto &[i, codigo] : itens) {
        QAction *a = acao(m, i.Nome);
        if (!a) {
            a = new QAction(i.Legenda, m);
            a->setObjectName(i.Nome);
            a->setSeparator(i.Legenda == QLatin1String("-"));
        }
        if (!a->property("tag").isValid())
            a->setProperty("tag", i.Tag);
        if (!codigo.isEmpty())
            a->setProperty(kFormato, codigo);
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

void CrieMenusExportacao(QMenu *Salva, QMenu *Email, const TRegistroFormatos &Formatos)
{
    if (Salva)
        monte(Salva, ItensMenuExportacao(TMenuExportacao::Salvar, Formatos));
    if (Email)
        monte(Email, ItensMenuExportacao(TMenuExportacao::Email, Formatos));
}

void AjusteMenusExportacao(QMenu *Salva, QMenu *Email, int Pagina, bool PacoteAberto, bool EmailDisponivel,
                           const TRegistroFormatos &Formatos)
{
    const bool algum = Salva && ajuste(Salva, Pagina);
    if (Email) {
        ajuste(Email, Pagina);
        if (!EmailDisponivel)
            for (QAction *a : Email->actions())
                a->setVisible(false);
    }
    if (!Salva)
        return;
    if (QAction *jpeg = acao(Salva, QStringLiteral("pmJPEG")))
        jpeg->setText(Pagina == 12 ? QStringLiteral("Exportar gráfico para JPEG") : QStringLiteral("Imagem JPEG"));
    if (PacoteAberto) {
        // The items that save the analysis itself.
        for (QMenu *m : {Salva, Email})
            for (QAction *a : m ? m->actions() : QList<QAction *>()) {
                const TFormatoExportacao *f = Formatos.DoCodigo(CodigoFormatoAcao(a));
                if ((f && f->Analise) || a->objectName() == QLatin1String("pmWizard"))
                    a->setVisible(false);
            }
    } else if (!algum) {
        if (QAction *a = acao(Salva, QStringLiteral("pmQVF")))
            a->setVisible(true);
    }
    for (QMenu *m : {Salva, Email})
        if (m)
            ajusteSeparadores(m);
}

QString CodigoFormatoAcao(const QAction *Item) { return Item ? Item->property(kFormato).toString() : QString(); }
