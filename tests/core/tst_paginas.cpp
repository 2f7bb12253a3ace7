// The main form's page switch: the leaving page may refuse, the new page is entered and
// the tool bar follows the page, the commands that are not wizard moves go to the page in
// front, and a step without a registered page is an empty page with its name.
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"
#include "tests/common/componentes.h"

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
    TExtensoesForm m_extensoes;

private slots:
    void initTestCase()
    {
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        DefineEdicao(TEdicao::OmbrixBI);
        m_extensoes.Paginas[TIdPagina::pgNova] = [](TfrmLogoAppForm &) {
            g_pagina = new TPaginaTeste;
            return g_pagina;
        };
    }

    void trocaDePagina()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        auto *tbNovo = f.findChild<QToolButton *>(QStringLiteral("tbNovo"));
        auto *tbSalvar = f.findChild<QToolButton *>(QStringLiteral("tbSalvar"));
        auto *tbAvancar = f.findChild<QToolButton *>(QStringLiteral("tbAvancar"));
        auto *tbConexao = f.findChild<QToolButton *>(QStringLiteral("tb_Conexao"));
        auto *menuNovo = f.findChild<QAction *>(QStringLiteral("MenuNovo"));
        auto *menuSalvar = f.findChild<QAction *>(QStringLiteral("MenuSalvar"));
        QVERIFY(g_pagina && tbNovo && tbSalvar && tbAvancar && tbConexao && menuNovo && menuSalvar);
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgSenha);
        QVERIFY(!tbNovo->isEnabled() && tbAvancar->isEnabled());

        QVERIFY(f.MudaPagina(TIdPagina::pgNova));
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgNova);
        QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "PagPassos")->currentWidget(), g_pagina);
        QCOMPARE(g_pagina->entradas, QList<TIdPagina>{TIdPagina::pgSenha});
        QVERIFY(tbSalvar->isEnabled() && menuSalvar->isEnabled());
        QVERIFY(!tbNovo->isEnabled() && !menuNovo->isEnabled());
        QVERIFY(tbConexao->isHidden());

        // The commands that are not wizard moves go to the page in front, from the tool
        // bar and from the menus.
        tbSalvar->click();
        f.findChild<QAction *>(QStringLiteral("MenuImprimir"))->setEnabled(true);
        f.findChild<QAction *>(QStringLiteral("MenuImprimir"))->trigger();
        QCOMPARE(g_pagina->acoes, (QList<TAcaoPagina>{TAcaoPagina::Salvar, TAcaoPagina::Imprimir}));

        // A page that refuses to leave stays in front, with its tool bar.
        g_pagina->deixaSair = false;
        QVERIFY(!f.MudaPagina(TIdPagina::pgSenha));
        QCOMPARE(f.PaginaAtual(), TIdPagina::pgNova);
        QCOMPARE(g_pagina->pedidas, QList<TIdPagina>{TIdPagina::pgSenha});
        QVERIFY(tbSalvar->isEnabled());

        g_pagina->deixaSair = true;
        QVERIFY(f.MudaPagina(TIdPagina::pgSenha));
        QVERIFY(!tbSalvar->isEnabled() && !menuSalvar->isEnabled());
        QVERIFY(tbAvancar->isEnabled());
        QVERIFY(tbConexao->isHidden());
    }

    // A step without a page of its own is an empty page with its name, and leaves the
    // tool bar as it was.
    void paginaSemFabrica()
    {
        ombrix::TestResponder r;
        TfrmLogoAppForm f(nullptr, nullptr, m_extensoes);
        TPagina *p = f.Pagina(TIdPagina::pgFiltros);
        QVERIFY(p);
        QCOMPARE(p->Widget()->objectName(), QStringLiteral("FichaFiltros"));
        QVERIFY(p->Widget()->findChildren<QWidget *>().isEmpty());
        QVERIFY(f.MudaPagina(TIdPagina::pgFiltros));
        QCOMPARE(ombrix::test::componente<QStackedWidget>(f, "PagPassos")->currentIndex(), int(TIdPagina::pgFiltros));
        QVERIFY(f.findChild<QToolButton *>(QStringLiteral("tbAvancar"))->isEnabled());
        QVERIFY(!f.Pagina(static_cast<TIdPagina>(NumeroPaginas)));
    }
};

QTEST_MAIN(TstPaginas)
#include "tst_paginas.moc"
