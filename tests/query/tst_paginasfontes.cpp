// The start and source pages of a new query, offscreen: sources added through the combo,
// the diagram, the back steps and the query options.
#include "dicionariofixture.h"
#include "query/qvfpaginacampos.h"
#include "query/qvfpaginas_assistente.h"
#include "tests/common/componentes.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>

namespace {

// One message the page sent through the environment's callback, kept with its kind so that a slot
// can check both how many were sent and their exact wording.
struct Mensagem {
    QString texto;
    TTipoMensagem tipo;
};

} // namespace

// Every slot shares one assistant, one state and one message list. `init` resets all three before
// each slot, so no slot sees sources or messages left by another.
class TstPaginasFontes : public QObject
{
    Q_OBJECT

    TAssistenteConsulta m_assistente;
    // Each page reaches this state through the pointer that `ambiente` gives it.
    // `nadaMaisParaEscolher` changes it directly to alter how `Volta` behaves.
    TEstadoAssistente m_estado;
    QList<Mensagem> m_mensagens;

    // Every page built from this environment works on the same assistant and state. Because of
    // this, a source added through `m_assistente` also shows up on a page that has not been shown.
    // The callback captures `this`, so no page may outlive the test object.
    TAmbienteConsulta ambiente()
    {
        return TAmbienteConsulta{&m_assistente, &m_estado,
                                 [this](const QString &t, TTipoMensagem k) { m_mensagens.append({t, k}); }};
    }

    // Picks an entry of cbNovos as the user does: the list opens, the entry is chosen,
    // the list closes.
    static void escolhe(TPaginaNova &p, const QString &Texto)
    {
        // `findText` returns -1 for a text that is not an entry. `QVERIFY2` then records the
        // failure and returns from `escolhe` only, naming the missing text.
        const int i = ombrix::test::componente<QComboBox>(p, "cbNovos")->findText(Texto);
        QVERIFY2(i >= 0, qPrintable(Texto));
        // The combo is opened, set and closed in the same order a user would produce. This way the
        // page gets the same open, change and close events as from a real pick.
        ombrix::test::componente<QComboBox>(p, "cbNovos")->showPopup();
        ombrix::test::componente<QComboBox>(p, "cbNovos")->setCurrentIndex(i);
        ombrix::test::componente<QComboBox>(p, "cbNovos")->hidePopup();
        // The popup may close only after later events, so `QTRY_VERIFY` keeps polling.
        // `processEvents` then delivers what is still queued before the caller checks the page.
        QTRY_VERIFY(!ombrix::test::componente<QComboBox>(p, "cbNovos")->view()->isVisible());
        QCoreApplication::processEvents();
    }

    // One `FONSHAPE` label exists per source in the diagram. Slots count these labels, or compare
    // their pointers, to follow sources being added and removed.
    static QList<QLabel *> paineis(const TPaginaNova &p)
    {
        return ombrix::test::componentes<QLabel>(p, "FONSHAPE");
    }

private slots:
    // Runs before each slot. It loads a three-table dictionary with its relations, so that picking
    // one table can change which others are offered.
    void init()
    {
        m_assistente.DefineDicionario(fixture::dicionario(QStringLiteral("PED=Pedidos* CLI=Clientes* ITE=Itens"),
                                                          QStringLiteral("CLI 1 PED 0N, PED 1 ITE N")));
        m_assistente.NovaConsulta();
        m_estado = TEstadoAssistente();
        m_mensagens.clear();
    }

    void fontesPeloCombo()
    {
        // The page is sized and shown so that the visibility checks and the panel geometry below
        // have real values.
        TPaginaNova p(ambiente());
        p.resize(900, 400);
        p.show();
        p.Entra(TIdPagina::pgExistente);
        QVERIFY(ombrix::test::componente<QComboBox>(p, "cbNovos")->isVisible());
        QCOMPARE(ombrix::test::componente<QComboBox>(p, "cbNovos")->count(), 2);
        QCOMPARE(ombrix::test::componente<QComboBox>(p, "cbNovos")->itemText(0), QStringLiteral("Clientes (CLIENTES)"));
        QCOMPARE(ombrix::test::componente<QComboBox>(p, "cbNovos")->itemData(0).toString(), QStringLiteral("CLI"));

        // no source yet: the page does not advance
        QVERIFY(!p.Avanca());
        QCOMPARE(m_mensagens.size(), 1);
        QCOMPARE(m_mensagens[0].texto, QStringLiteral("Escolha ao menos uma fonte de dados!"));

        escolhe(p, QStringLiteral("Pedidos (PEDIDOS)"));
        escolhe(p, QStringLiteral("Itens (ITENS)"));
        QCOMPARE(m_assistente.Modelo.CodigosFontes(), (QStringList{"PED", "ITE"}));
        QCOMPARE(ombrix::test::componente<QListWidget>(p, "LbFontes")->count(), 2);
        QCOMPARE(ombrix::test::componente<QListWidget>(p, "LbFontes")->item(1)->text(), QStringLiteral("Itens (ITENS)"));
        // Worked example: the combo starts with 2 entries (`Clientes` and `Pedidos`). Picking
        // `Pedidos` takes it out and brings in `Itens`, and picking `Itens` takes that out too.
        // That leaves only `Clientes`, so the count is 1.
        QCOMPARE(ombrix::test::componente<QComboBox>(p, "cbNovos")->count(), 1);

        // the diagram: one panel per source, as wide as its text in Arial 20 less 15,
        // the second one after the measuring label of the first, on the same row
        const QList<QLabel *> d = paineis(p);
        QCOMPARE(d.size(), 2);
        const QList<QLabel *> medidas = ombrix::test::componentes<QLabel>(p, "FONLABEL");
        QCOMPARE(medidas.size(), 2);
        const QFontMetrics fm(QFont(QStringLiteral("Arial"), 20));
        QCOMPARE(d[0]->text(), QStringLiteral("Pedidos (PEDIDOS)"));
        // Worked example: the first panel sits at x 5, y 20 with height 40. Its width is the Arial
        // 20 advance of "Pedidos (PEDIDOS)" minus 15.
        QCOMPARE(d[0]->geometry(), QRect(5, 20, fm.horizontalAdvance(d[0]->text()) - 15, 40));
        // The second panel starts 15 pixels past the right edge of the first hidden measuring
        // label, at the same y of 20.
        QCOMPARE(d[1]->pos(), QPoint(medidas[0]->x() + medidas[0]->width() + 15, 20));
        QVERIFY(d[0]->font().bold());
        QCOMPARE(d[0]->palette().color(QPalette::Window), QColor(185, 174, 208));
        QVERIFY(d[1]->isVisible());
        QVERIFY(!medidas[0]->isVisible());
        QVERIFY(p.Avanca() == TIdPagina::pgEscolheCampos);

        // back: the last source goes first, then the other; then the format library
        QVERIFY(p.Volta() == TIdPagina::pgNova);
        QCOMPARE(m_assistente.Modelo.CodigosFontes(), QStringList{"PED"});
        QCOMPARE(paineis(p).size(), 1);
        QCOMPARE(paineis(p).first(), d[0]);
        QVERIFY(p.Volta() == TIdPagina::pgNova);
        QVERIFY(paineis(p).isEmpty());
        QCOMPARE(ombrix::test::componente<QListWidget>(p, "LbFontes")->count(), 0);
        // without sources the starting tables are offered again
        QCOMPARE(ombrix::test::componente<QComboBox>(p, "cbNovos")->count(), 2);
        QVERIFY(ombrix::test::componente<QComboBox>(p, "cbNovos")->isVisible());
        // Only once no source is left does `Volta` leave the page. None of the back steps sent a
        // message, so the count is still the one refusal.
        QVERIFY(p.Volta() == TIdPagina::pgAbreFormato);
        QCOMPARE(m_mensagens.size(), 1);
    }

    // When nothing is left to add the combo hides; closing it then only warns.
    void nadaMaisParaEscolher()
    {
        TPaginaNova p(ambiente());
        p.resize(900, 400);
        p.show();
        p.Entra(TIdPagina::pgExistente);
        escolhe(p, QStringLiteral("Clientes (CLIENTES)"));
        escolhe(p, QStringLiteral("Pedidos (PEDIDOS)"));
        escolhe(p, QStringLiteral("Itens (ITENS)"));
        // All three tables are sources now, so the combo has nothing left to offer and is hidden.
        QCOMPARE(ombrix::test::componente<QComboBox>(p, "cbNovos")->count(), 0);
        QVERIFY(!ombrix::test::componente<QComboBox>(p, "cbNovos")->isVisible());
        p.cbNovosCloseUp();
        QCOMPARE(m_mensagens.size(), 1);
        QCOMPARE(m_mensagens[0].texto, QStringLiteral("Não existem mais tabelas para serem selecionadas!"));
        // The warning from closing the empty combo leaves the three sources unchanged.
        QCOMPARE(m_assistente.Modelo.QuantidadeFontes(), 3);
        // during a walk back the combo is left hidden
        m_estado.MarcaPercurso = 0;
        p.Volta();
        QVERIFY(!ombrix::test::componente<QComboBox>(p, "cbNovos")->isVisible());
    }

    void opcoesDaConsulta()
    {
        // The `TPaginaNova` page is never shown. It is kept only to watch its panels follow
        // sources that are added to and removed from the shared assistant.
        TPaginaExistente p(ambiente());
        TPaginaNova fontes(ambiente());
        p.show();
        QVERIFY(ombrix::test::componente<QCheckBox>(p, "ck_BloquearCartesiano")->isChecked());
        QVERIFY(!ombrix::test::componente<QPlainTextEdit>(p, "me_AvisoCartesiano")->isEnabled());
        // Unchecking the blocking box enables the warning memo with a white base. The outer-join
        // box is compared to the model rather than to a fixed value.
        QTest::mouseClick(ombrix::test::componente<QCheckBox>(p, "ck_BloquearCartesiano"), Qt::LeftButton);
        QTest::mouseClick(ombrix::test::componente<QCheckBox>(p, "ck_DominioOuterJoin"), Qt::LeftButton);
        QVERIFY(!m_assistente.Modelo.BLOQUEARCARTESIANO);
        QCOMPARE(m_assistente.Modelo.DOMINIOOUTERJOIN, ombrix::test::componente<QCheckBox>(p, "ck_DominioOuterJoin")->isChecked());
        QVERIFY(ombrix::test::componente<QPlainTextEdit>(p, "me_AvisoCartesiano")->isEnabled());
        QCOMPARE(ombrix::test::componente<QPlainTextEdit>(p, "me_AvisoCartesiano")->palette().color(QPalette::Base), QColor(Qt::white));
        ombrix::test::componente<QPlainTextEdit>(p, "me_AvisoCartesiano")->setPlainText(QStringLiteral("<b>Atenção</b>: linhas repetidas"));
        QVERIFY(p.Avanca() == TIdPagina::pgNova);
        // `Avanca` stores the memo's plain text as it stands, tags included, in `MSGCARTESIANO`.
        QCOMPARE(m_assistente.Modelo.MSGCARTESIANO, QStringLiteral("<b>Atenção</b>: linhas repetidas"));

        // back from the start page removes every source
        QVERIFY(m_assistente.IncluaFonte(QStringLiteral("CLI")));
        QVERIFY(m_assistente.IncluaFonte(QStringLiteral("PED")));
        QCOMPARE(paineis(fontes).size(), 2);
        // Going back from the options page clears every source. The panels on the other page
        // disappear along with them.
        QVERIFY(p.Volta() == TIdPagina::pgAbreFormato);
        QCOMPARE(m_assistente.Modelo.QuantidadeFontes(), 0);
        QVERIFY(paineis(fontes).isEmpty());

        // a new query sets the options anew; the memo is disabled and empty
        m_assistente.NovaConsulta();
        QVERIFY(ombrix::test::componente<QCheckBox>(p, "ck_BloquearCartesiano")->isChecked());
        QVERIFY(ombrix::test::componente<QCheckBox>(p, "ck_DominioOuterJoin")->isChecked());
        QVERIFY(!ombrix::test::componente<QPlainTextEdit>(p, "me_AvisoCartesiano")->isEnabled());
        QVERIFY(ombrix::test::componente<QPlainTextEdit>(p, "me_AvisoCartesiano")->toPlainText().isEmpty());
        // No slot step here sent a message through the environment.
        QVERIFY(m_mensagens.isEmpty());
    }

    void camposExigemUmMarcado()
    {
        // Errors from the fields page go through the session context's messenger, not through the
        // environment callback. `Contexto` points to this local object, so it is cleared at the
        // end, before the object goes out of scope.
        TMensageiroGravador gravador;
        TContextoSessao contexto;
        contexto.Mensagens = &gravador;
        m_assistente.Contexto = &contexto;
        TPaginaEscolheCampos p(ambiente());
        // Each source gets one field, unchecked by default, so the first `Avanca` has nothing
        // marked and is refused.
        m_assistente.CriaListaCampos = [](TFonteConsulta &f) {
            f.Campos.append(TItemCampo{});
        };
        QVERIFY(m_assistente.IncluaFonte(QStringLiteral("CLI")));
        QVERIFY(!p.Avanca());
        QCOMPARE(gravador.Textos(TTipoMensagem::Erro), QStringList{"Escolha no mínimo um campo."});
        m_assistente.Modelo.Fontes()[0].Campos[0].Checked = true;
        QVERIFY(p.Avanca() == TIdPagina::pgFiltros);
        // Both hooks are reset because `m_assistente` outlives this slot and later slots must not
        // run them.
        m_assistente.Contexto = nullptr;
        m_assistente.CriaListaCampos = nullptr;
    }
};

QTEST_MAIN(TstPaginasFontes)
#include "tst_paginasfontes.moc"
