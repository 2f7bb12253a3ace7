// The crash report of the running workstation names the open analysis: empty before one
// is opened, its file name while it is open, empty again once the user goes back from
// the run page or to the start. The unattended server edition, logged in, only logs the
// report.
#include "core/qvdmain.h"
#include "core/qvfalha.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_log.h"
#include "editions/workstation/estacao.h"
#include "editions/workstation/paginas.h"
#include "platform/interaction.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstRelatorioFalha : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

    // The crash report for Mensagem, as the application writes it: its "NomeConsulta: " line.
    static QString nomeNoRelatorio(TAplicacaoOmbrix &App, const QString &Mensagem)
    {
        if (App.TrataFalha(Mensagem) != TfrmRelatorioFalha::Continuar)
            return QStringLiteral("(escolha inesperada)");
        QFile f(ArquivoLog());
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("(sem log)");
        const QString log = QString::fromUtf8(f.readAll());
        const qsizetype erro = log.lastIndexOf(QStringLiteral(" : Erro: ") + Mensagem + QStringLiteral("\r\n"));
        const QString marca = QStringLiteral(" : NomeConsulta: ");
        const qsizetype nome = log.lastIndexOf(marca, erro);
        if (erro < 0 || nome < 0)
            return QStringLiteral("(sem relatório)");
        const qsizetype ini = nome + marca.size();
        return log.mid(ini, log.indexOf(QStringLiteral("\r\n"), ini) - ini);
    }

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home, TEdicao::Dravik); }

    void nomeDaAnaliseAberta_data()
    {
        QTest::addColumn<bool>("inicio");
        QTest::newRow("Ir para o início") << true;
        QTest::newRow("Voltar da execução") << false;
    }
    void nomeDaAnaliseAberta()
    {
        QFETCH(bool, inicio);
        const auto s = ombrix::test::Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        auto &app = *qobject_cast<TAplicacaoOmbrix *>(QCoreApplication::instance());
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        TfrmLogoAppForm form(nullptr, &dm, ExtensoesEstacao());
        LigueGanchosFalha(app, form);
        const auto solta = qScopeGuard([&app] {
            app.NomeConsulta = nullptr;
            app.TextosFalha = nullptr;
            app.SemDialogo = nullptr;
        });
        QVERIFY(ombrix::test::entraNaEstacao(form, s));
        QVERIFY(app.SemDialogo()); // logged in to the server edition: no dialog

        QCOMPARE(nomeNoRelatorio(app, QStringLiteral("antes")), QString());
        ombrix::test::abreDaBiblioteca(form, resposta, ombrix::test::analiseExemplo());
        QCOMPARE(nomeNoRelatorio(app, QStringLiteral("aberta")), QStringLiteral("Clientes por UF.QVF"));
        if (inicio)
            form.TbIniciarClick();
        else
            QVERIFY(form.tbVoltarClick());
        QCOMPARE(nomeNoRelatorio(app, QStringLiteral("depois")), QString());
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(ombrix::test::ultimaMensagem(resposta)));
    }
};

// The program's own application object, whose crash hooks are under test.
int main(int argc, char **argv)
{
    TAplicacaoOmbrix app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    TstRelatorioFalha t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_relatoriofalha.moc"
