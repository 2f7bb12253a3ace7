// The main form's page switch: the leaving page may refuse, the new page is entered and
// its tool bar applied, the tool-bar and menu commands go to the page in front, and a
// step without a registered page is an empty page with its name.
#include "core/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"

#include <QAction>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {
class TPaginaTeste : public TPaginaWidget
{
public:
    TPaginaTeste() : TPaginaWidget(TIdPagina::pgNova) {}
    void Entra(TIdPagina De) override { entradas << De; }
    bool Sai(TIdPagina Para) override
    {
        pedidas << Para;
        return deixaSair;
    }
    std::optional<TEstadoBarra> EstadoBarra() const override
    {
        return TEstadoBarra{{TBotaoBarra::Novo, TBotaoBarra::Voltar}, {TBotaoBarra::Email}};
    }
    bool TrataAcao(TAcaoPagina Acao) override
    {
        acoes << Acao;
        return true;
    }

    bool deixaSair = true;
    QList<TIdPagina> entradas, pedidas;
    QList<TAcaoPagina> acoes;
};

TPaginaTeste *g_pagina = nullptr;
} // namespace

class TstPaginas : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase()
    {
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        DefineEdicao(TEdicao::OmbrixBI);
        TfrmLogoAppForm::RegistraPagina(TIdPagina::pgNova, [](TfrmLogoAppForm &) {
            g_pagina = new TPaginaTeste;
            return g_pagina;
        });
    }

    void trocaDePagina()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f;
        auto *tbNovo = f.findChild<QToolButton *>(QStringLiteral("tbNovo"));
        auto *tbAvancar = f.findChild<QToolButton *>(QStringLiteral("tbAvancar"));
        auto *tbEmail = f.findChild<QToolButton *>(QStringLiteral("tbEmail"));
        auto *menuNovo = f.findChild<QAction *>(QStringLiteral("MenuNovo"));
        auto *menuAvanca = f.findChild<QAction *>(QStringLiteral("MenuAvanca"));
        QVERIFY(g_pagina && tbNovo && tbAvancar && tbEmail && menuNovo && menuAvanca);
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgSenha);
        QVERIFY(!tbNovo->isEnabled() && tbAvancar->isEnabled());

        QVERIFY(f.MudaPagina(TIdPagina::pgNova));
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgNova);
        QCOMPARE(f.PagPassos->currentWidget(), g_pagina);
        QCOMPARE(g_pagina->entradas, QList<TIdPagina>{TIdPagina::pgSenha});
        QVERIFY(tbNovo->isEnabled() && menuNovo->isEnabled());
        QVERIFY(!tbAvancar->isEnabled() && !menuAvanca->isEnabled());
        QVERIFY(tbEmail->isHidden());

        // Commands go to the page in front, from the tool bar and from the menus.
        f.tbAvancarClick();
        tbNovo->click();
        f.findChild<QAction *>(QStringLiteral("MenuVoltar"))->trigger();
        QCOMPARE(g_pagina->acoes,
                 (QList<TAcaoPagina>{TAcaoPagina::Avancar, TAcaoPagina::Novo, TAcaoPagina::Voltar}));

        // A page that refuses to leave stays in front, with its tool bar.
        g_pagina->deixaSair = false;
        QVERIFY(!f.MudaPagina(TIdPagina::pgSenha));
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgNova);
        QCOMPARE(g_pagina->pedidas, QList<TIdPagina>{TIdPagina::pgSenha});
        QVERIFY(tbNovo->isEnabled());

        g_pagina->deixaSair = true;
        QVERIFY(f.MudaPagina(TIdPagina::pgSenha));
        QVERIFY(!tbNovo->isEnabled() && !menuNovo->isEnabled());
        QVERIFY(tbAvancar->isEnabled() && menuAvanca->isEnabled());
        QVERIFY(!tbEmail->isHidden());
    }

    // A step without a page of its own is an empty page with its name, and leaves the
    // tool bar as it was.
    void paginaSemFabrica()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f;
        TPagina *p = f.Pagina(TIdPagina::pgFiltros);
        QVERIFY(p);
        QCOMPARE(p->Widget()->objectName(), QStringLiteral("FichaFiltros"));
        QVERIFY(p->Widget()->findChildren<QWidget *>().isEmpty());
        QVERIFY(f.MudaPagina(TIdPagina::pgFiltros));
        QCOMPARE(f.PagPassos->currentIndex(), int(TIdPagina::pgFiltros));
        QVERIFY(f.findChild<QToolButton *>(QStringLiteral("tbAvancar"))->isEnabled());
        QVERIFY(!f.Pagina(static_cast<TIdPagina>(NumeroPaginas)));
    }
};

QTEST_MAIN(TstPaginas)
#include "tst_paginas.moc"
