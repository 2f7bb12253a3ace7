// The grid's rules (its cell colours, status text and record filter) are the rules of the
// analysis open in the form: a fresh analysis ("Novo", an opening) brings its own list,
// and the grid follows it without keeping the previous one.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "editions/workstation/analise.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuregras.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"

#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

TRegras regra(const QString &Operador, double Valor)
{
    TRegras r;
    r.REGRA_COLUNA = QStringLiteral("COLUNA1");
    r.REGRA_OPERADOR = Operador;
    r.REGRA_VAL_COL = QStringLiteral("V");
    r.REGRA_VC_VALOR = Valor;
    r.ACAO_COLUNA = QStringLiteral("COLUNA1");
    r.ACAO_CORFON = 0x0000FF;
    r.ACAO_CORFONNULL = false;
    return r;
}

} // namespace

class TstRegrasAnalise : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void gradeSegueAAnalise_data()
    {
        QTest::addColumn<QString>("operador");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QList<qint64>>("filtradas");
        QTest::newRow("maior que 3") << ">" << 3.0 << QList<qint64>{4, 5, 6};
        QTest::newRow("menor ou igual a 2") << "<=" << 2.0 << QList<qint64>{1, 2};
        QTest::newRow("igual a 5") << "=" << 5.0 << QList<qint64>{5};
    }
    void gradeSegueAAnalise()
    {
        QFETCH(QString, operador);
        QFETCH(double, valor);
        QFETCH(QList<qint64>, filtradas);

        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        ombrix::test::Estacao estacao;
        TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
        auto *grade = form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
        QVERIFY(grade);
        ombrix::dataset::Dataset &dados = *estacao.analise(form).Resultado.qr_SQLGrid;
        // A result of six rows, as a run gives it.
        auto abra = [&dados] {
            dados.close();
            dados.clearFields();
            dados.addField(ombrix::dataset::Field(QStringLiteral("COLUNA1"), ombrix::dataset::FieldKind::Integer));
            for (int i = 1; i <= 6; ++i)
                dados.appendRow({i});
            dados.open();
            dados.field(0).visible = true;  // the rules filter looks at the visible columns
        };
        abra();
        auto *botao = form.findChild<QToolButton *>(QStringLiteral("bt_FiltroRegras"));
        QVERIFY(botao);
        auto linhas = [&dados] {
            QList<qint64> l;
            for (int pos = 0; pos < dados.recordCount(); ++pos)
                l << dados.asInteger(dados.rowAt(pos), 0);
            return l;
        };
        auto filtre = [&] {
            if (botao->isChecked())
                botao->click();
            botao->setEnabled(true);
            botao->click();
            QVERIFY(botao->isChecked());
        };

        // An analysis whose rule marks rows 1 and 6 only.
        TListaRegras &primeira = estacao.analise(form).Regras;
        primeira.Add(QStringLiteral("COLUNA1"), regra(QStringLiteral("<"), 2));
        primeira.Add(QStringLiteral("COLUNA1"), regra(QStringLiteral(">"), 5));
        filtre();
        QCOMPARE(linhas(), (QList<qint64>{1, 6}));

        // The analysis started over with a rule of its own: the grid takes it, not the
        // previous list. The text-export options last for the program's life: they stay.
        estacao.analise(form).OpcoesTexto = {true, false};
        TAnalise &nova = estacao.analise(form);
        nova.Recomece();
        QVERIFY(nova.Regras.isEmpty());
        QVERIFY(nova.OpcoesTexto.ExportaCabecalho && !nova.OpcoesTexto.ExportaNumeroLinha);
        QCOMPARE(dados.recordCount(), 0);  // nothing of the previous result either
        abra();
        nova.Regras.Add(QStringLiteral("COLUNA1"), regra(operador, valor));
        filtre();
        QCOMPARE(linhas(), filtradas);

        // A rule added to the open analysis is seen at once.
        nova.Regras.Add(QStringLiteral("COLUNA1"), regra(QStringLiteral("="), 1));
        filtre();
        QVERIFY(linhas().contains(1));
        form.Sessao().Desconecta();
    }
};

QTEST_MAIN(TstRegrasAnalise)
#include "tst_regrasanalise.moc"
