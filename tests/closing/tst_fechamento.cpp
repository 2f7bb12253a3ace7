// Closing the main window: question, clean-up order, forced second attempt, preferences,
// last user and remembered password, temporary files.
#include "shell/qvfmain_fecha.h"
#include "core/qvuconfig.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_tipos.h"
#include "platform/inifile.h"
#include "platform/interaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

// Registers TEdicao with Qt's meta-type system so that it can be a QTest data column and be read
// back with QFETCH in the table-driven tests.
Q_DECLARE_METATYPE(TEdicao)

namespace {

// Writes Conteudo over the file at caminho, truncating any previous content. A failed open records
// the test failure but returns only from this helper, so the calling test goes on.
void cria(const QString &caminho, const QByteArray &conteudo = "x")
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// Returns the whole file, or an empty array when it cannot be opened, so a missing ini compares as
// empty rather than failing here.
QByteArray leArquivo(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A logged-in state whose three preferences (false, true, false) are the reverse of the defaults
// checked in preferenciasPadrao (true, false, true). A written value can then never be mistaken
// for a default.
TEstadoFechamento estadoLogado()
{
    TEstadoFechamento e;
    e.Conectado = true;
    e.PaginaLogin = false;
    e.Usuario = QStringLiteral("MARIA");
    e.SenhaSistema = QStringLiteral("segredo1");
    e.Preferencias.MnCancelarConsultas = false;
    e.Preferencias.MnTotaisColVirtual = true;
    e.Preferencias.MnDiferenciar = false;
    e.Caption = QStringLiteral("OMBRIX BI");
    e.TituloMensagem = QStringLiteral("OMBRIX BI");
    return e;
}

} // namespace

// Each slot builds a closer through novo(), queues the answers to the message boxes on a
// TestResponder, calls FormCloseQuery and checks its result, the boxes shown, the steps run and
// the files left behind.
class TstFechamento : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Set once in initTestCase; init removes the file before every test function, so each starts
    // without an ini.
    QString m_ini;

    // A closer that writes to the test's ini and uses the spool folder inside the test's home;
    // each test then installs its own Passos and callbacks.
    TFechamento novo()
    {
        TFechamento f;
        f.ArquivoIni = m_ini;
        f.PastaSpool = m_home.filePath(QStringLiteral("spool"));
        return f;
    }

private slots:
    // OMBRIX_HOME is set before any test runs, so paths derived from it fall inside the temporary
    // home; apagaArquivosTemporarios checks this for DiretorioTemporario.
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        m_ini = m_home.filePath(QStringLiteral("Dravik.Ini"));
    }

    // Runs before every test function and data row. It resets the process-wide edition and the
    // remembered-password setting, which earlier rows change.
    void init()
    {
        QFile::remove(m_ini);
        DefineEdicao(TEdicao::Dravik);
        puConfiguracoes.LembrarSenha = false;
    }

    // From the login page, or without a connection, nothing is written.
    void semLoginNadaEhGravado_data()
    {
        QTest::addColumn<bool>("conectado");
        QTest::addColumn<bool>("paginaLogin");
        QTest::newRow("pagina de login") << true << true;
        QTest::newRow("sem conexao") << false << false;
    }
    void semLoginNadaEhGravado()
    {
        QFETCH(bool, conectado);
        QFETCH(bool, paginaLogin);
        // Exact bytes, CRLF included: comparing them afterwards catches a rewrite even if the keys
        // kept their values.
        const QByteArray antes = "[GERAL]\r\nLEMBRAR_SENHA=0\r\nPASSWORD=ABC\r\n";
        cria(m_ini, antes);
        ombrix::TestResponder resp;
        TEstadoFechamento e = estadoLogado();
        e.Conectado = conectado;
        e.PaginaLogin = paginaLogin;
        TFechamento f = novo();
        // Without a login the close is still allowed.
        QVERIFY(f.FormCloseQuery(e));
        QCOMPARE(leArquivo(m_ini), antes);
    }

    // Unsaved changes of the open analysis: after the quit question, the question that gives
    // them up; No keeps the window. Without changes, or without the quit question, none;
    // the viewer, which saves nothing, asks only whether to quit.
    void alteracoesNaoSalvas_data()
    {
        QTest::addColumn<TEdicao>("edicao");
        QTest::addColumn<bool>("alterado");
        QTest::addColumn<bool>("oculta");
        QTest::addColumn<QList<int>>("respostas");
        QTest::addColumn<int>("perguntas");
        QTest::addColumn<bool>("fecha");
        // Stored as int because the column is QList<int>; they are turned back into StandardButton
        // when queued.
        const int sim = QMessageBox::Yes, nao = QMessageBox::No;
        const TEdicao bi = TEdicao::OmbrixBI;
        QTest::newRow("sem alteracoes") << bi << false << false << QList<int>{sim} << 1 << true;
        QTest::newRow("abandona") << bi << true << false << QList<int>{sim, sim} << 2 << true;
        QTest::newRow("mantem") << bi << true << false << QList<int>{sim, nao} << 2 << false;
        QTest::newRow("nao sai") << bi << true << false << QList<int>{nao} << 1 << false;
        // A hidden window asks nothing, not even about the changes, and still closes.
        QTest::newRow("janela oculta") << bi << true << true << QList<int>{} << 0 << true;
        // Two answers are queued but only the quit question is asked; the unused No leaves the
        // close allowed.
        QTest::newRow("visualizador") << TEdicao::Selvane << true << false << QList<int>{sim, nao} << 1 << true;
    }
    void alteracoesNaoSalvas()
    {
        QFETCH(TEdicao, edicao);
        QFETCH(bool, alterado);
        QFETCH(bool, oculta);
        QFETCH(QList<int>, respostas);
        QFETCH(int, perguntas);
        QFETCH(bool, fecha);
        DefineEdicao(edicao);
        ombrix::TestResponder resp;
        // Answers are queued in the order the questions are expected.
        for (int r : respostas)
            resp.messageAnswers << QMessageBox::StandardButton(r);
        TEstadoFechamento e = estadoLogado();
        e.FormatoAlterado = alterado;
        e.JanelaOculta = oculta;
        TFechamento f = novo();
        int limpezas = 0;
        // Counts the FechaResultado step to tell whether the clean-up ran: once when the close is
        // allowed, never when it is refused.
        f.Passos[TPassoFechamento::FechaResultado] = [&] { ++limpezas; };
        QCOMPARE(f.FormCloseQuery(e), fecha);
        QCOMPARE(resp.messages.size(), perguntas);
        if (perguntas > 0)
            QCOMPARE(resp.messages[0].text, QStringLiteral("Confirma sair do ") + e.Caption + u'?');
        if (perguntas > 1)
            QCOMPARE(resp.messages[1].text, TextoAbandonaFormato());
        QCOMPARE(limpezas, fecha ? 1 : 0);
        // Sets the process-wide edition back after the row.
        DefineEdicao(TEdicao::OmbrixBI);
    }

    // After a login: the three preferences, "USER NAME" and "PASSWORD" (or its removal).
    void gravaAposLogin_data()
    {
        QTest::addColumn<TEdicao>("edicao");
        QTest::addColumn<QString>("lembrar");
        QTest::addColumn<QString>("secao");
        QTest::addColumn<QString>("senhaEsperada"); // "-": no key; "*": the scrambled password
        QTest::newRow("dravik lembra") << TEdicao::Dravik << "1" << "PREFERENCIAS(MARIA)" << "*";
        QTest::newRow("dravik nao lembra") << TEdicao::Dravik << "0" << "PREFERENCIAS(MARIA)" << "-";
        // The client edition leaves the old PASSWORD value untouched even with LEMBRAR_SENHA=1.
        QTest::newRow("cliente nunca grava senha") << TEdicao::OmbrixBI << "1" << "PREFERENCIAS(MARIA)" << "ANTIGA";
        // The viewer writes its preferences to the plain PREFERENCIAS section, not a per-user one.
        QTest::newRow("visualizador") << TEdicao::Selvane << "0" << "PREFERENCIAS" << "ANTIGA";
    }
    void gravaAposLogin()
    {
        QFETCH(TEdicao, edicao);
        QFETCH(QString, lembrar);
        QFETCH(QString, secao);
        QFETCH(QString, senhaEsperada);
        DefineEdicao(edicao);
        // SCHEMA=X checks that unrelated keys survive the write. The row's LEMBRAR_SENHA decides
        // what happens to PASSWORD.
        cria(m_ini, "[GERAL]\r\nSCHEMA=X\r\nLEMBRAR_SENHA=" + lembrar.toUtf8() + "\r\nPASSWORD=ANTIGA\r\n");
        ombrix::TestResponder resp;
        resp.messageAnswers = {QMessageBox::Yes};
        TFechamento f = novo();
        // A single Yes for the quit question; exactly one box shown means the save raised no other
        // question.
        QVERIFY(f.FormCloseQuery(estadoLogado()));
        QCOMPARE(resp.messages.size(), 1);

        const ombrix::IniFile ini(m_ini);
        // Preferences are stored as "0"/"1", matching estadoLogado: false, true, false.
        QCOMPARE(ini.ReadString(secao, QStringLiteral("MnCancelarConsultas")), QStringLiteral("0"));
        QCOMPARE(ini.ReadString(secao, QStringLiteral("MnTotaisColVirtual")), QStringLiteral("1"));
        QCOMPARE(ini.ReadString(secao, QStringLiteral("MnDiferenciar")), QStringLiteral("0"));
        QCOMPARE(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("USER NAME")), QStringLiteral("MARIA"));
        QCOMPARE(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("SCHEMA")), QStringLiteral("X"));
        if (senhaEsperada == QStringLiteral("-")) {
            QVERIFY(!ini.ValueExists(QStringLiteral("GERAL"), QStringLiteral("PASSWORD")));
        } else {
            const QString guardada = ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("PASSWORD"));
            if (senhaEsperada == QStringLiteral("*")) {
                // The stored value must equal the scrambled password, and the plain text must
                // appear nowhere in the file's bytes.
                QCOMPARE(guardada, Criptograr(QStringLiteral("segredo1")));
                QVERIFY(!leArquivo(m_ini).contains("segredo1"));
            } else {
                QCOMPARE(guardada, senhaEsperada);
            }
        }
        // What the login reads back.
        const TPreferenciasUsuario p = LePreferenciasUsuario(ini, QStringLiteral("MARIA"));
        // Round trip: reading the section back for MARIA returns the three values just written.
        QVERIFY(!p.MnCancelarConsultas && p.MnTotaisColVirtual && !p.MnDiferenciar);
    }

    // With no ini file at all, the reader gives the defaults true, false, true.
    void preferenciasPadrao()
    {
        const ombrix::IniFile ini(m_home.filePath(QStringLiteral("nao_existe.Ini")));
        const TPreferenciasUsuario p = LePreferenciasUsuario(ini, QStringLiteral("JOSE"));
        QVERIFY(p.MnCancelarConsultas && !p.MnTotaisColVirtual && p.MnDiferenciar);
    }

    // The question, and when it is not asked.
    void pergunta_data()
    {
        QTest::addColumn<TEdicao>("edicao");
        QTest::addColumn<bool>("oculta");
        QTest::addColumn<bool>("exit");
        QTest::addColumn<QString>("pergunta"); // empty: no question
        QTest::newRow("dravik") << TEdicao::Dravik << false << false << "Confirma sair do OMBRIX Dravik?";
        QTest::newRow("cliente") << TEdicao::OmbrixBI << false << false << "Confirma sair do OMBRIX BI?";
        QTest::newRow("janela oculta") << TEdicao::Dravik << true << false << "";
        // Sair skips the question even for a visible window.
        QTest::newRow("EXIT") << TEdicao::Dravik << false << true << "";
    }
    void pergunta()
    {
        QFETCH(TEdicao, edicao);
        QFETCH(bool, oculta);
        QFETCH(bool, exit);
        QFETCH(QString, pergunta);
        DefineEdicao(edicao);
        TEstadoFechamento e = estadoLogado();
        e.JanelaOculta = oculta;
        e.Sair = exit;
        {
            // Yes (or no question): the close goes on.
            ombrix::TestResponder resp;
            resp.messageAnswers = {QMessageBox::Yes};
            int passos = 0;
            TFechamento f = novo();
            f.Passos[TPassoFechamento::FechaResultado] = [&] { ++passos; };
            // With Yes, or without a question, the close is allowed and the clean-up runs exactly
            // once.
            QVERIFY(f.FormCloseQuery(e));
            QCOMPARE(passos, 1);
            if (pergunta.isEmpty()) {
                QVERIFY(resp.messages.isEmpty());
            } else {
                QCOMPARE(resp.messages.size(), 1);
                QCOMPARE(resp.messages.at(0).text, pergunta);
                // The question offers only Yes and No.
                QCOMPARE(resp.messages.at(0).buttons, QMessageBox::Yes | QMessageBox::No);
            }
        }
        if (!pergunta.isEmpty()) {
            // No: the close is refused and nothing is cleaned or written.
            QFile::remove(m_ini);
            ombrix::TestResponder resp;
            resp.messageAnswers = {QMessageBox::No};
            int passos = 0;
            bool fechando = false;
            TFechamento f = novo();
            f.Passos[TPassoFechamento::FechaResultado] = [&] { ++passos; };
            // Records the closing flag; after No it must never have been set to true.
            f.DefineFechando = [&](bool v) { fechando = v; };
            QVERIFY(!f.FormCloseQuery(e));
            QCOMPARE(passos, 0);
            QVERIFY(!fechando);
            // After a refusal no attempt is left pending, so the next close asks the normal
            // question again.
            QVERIFY(!f.TentativaEmCurso());
            QVERIFY(!QFile::exists(m_ini));
        }
    }

    // The clean-up order, with the settings saved between the report lists and the tables.
    void ordemDaLimpeza()
    {
        ombrix::TestResponder resp;
        resp.messageAnswers = {QMessageBox::Yes};
        QStringList ordem;
        TFechamento f = novo();
        // The label of each step is what the expected order compares; "timer" is the only step
        // that runs before the flag is set.
        const QList<QPair<TPassoFechamento, QString>> passos{
            {TPassoFechamento::DesativaTimerCubo, "timer"},
            {TPassoFechamento::FechaResultado, "1"},
            {TPassoFechamento::CanceleGrafico, "2"},
            {TPassoFechamento::CancelaImpressao, "3"},
            {TPassoFechamento::DestroiComponentes, "4"},
            {TPassoFechamento::LiberaBiblioteca, "5"},
            {TPassoFechamento::DesligaControles, "6"},
            {TPassoFechamento::LimpaReport, "7"},
            {TPassoFechamento::LiberaListaQRRich, "8"},
            {TPassoFechamento::FechaTabelas, "10"},
            {TPassoFechamento::RemoveIcone, "13"},
            {TPassoFechamento::LimpePropriedadesColuna, "14a"},
            {TPassoFechamento::LiberaListaPropColuna, "14b"},
            {TPassoFechamento::LiberaListasBusca, "14c"},
        };
        for (const auto &p : passos) {
            const QString nome = p.second;
            // nome is captured by value because p belongs to the loop. "+ini" marks whether the
            // ini existed when the step ran, e.g. "10+ini" but plain "8".
            f.Passos[p.first] = [&ordem, nome, this] {
                ordem << nome + (QFile::exists(m_ini) ? QStringLiteral("+ini") : QString());
                // Every step except the timer must run while the attempt is in progress; the
                // closer is reached through the member pointer set just before the call.
                if (nome != QStringLiteral("timer"))
                    QVERIFY(f_tentativa && f_tentativa->TentativaEmCurso());
            };
        }
        f.DefineFechando = [&](bool v) { ordem << (v ? QStringLiteral("fechando") : QStringLiteral("aberto")); };
        // Pointed at the local closer only for this call and cleared afterwards, so no step can
        // read it after f is gone.
        f_tentativa = &f;
        QVERIFY(f.FormCloseQuery(estadoLogado()));
        f_tentativa = nullptr;
        // The timer step comes first, then the closing flag, then the steps in order. The ini
        // first appears at step 10, so the settings are written between step 8 and step 10.
        QCOMPARE(ordem, (QStringList{"timer", "fechando", "1", "2", "3", "4", "5", "6", "7", "8", "10+ini",
                                     "13+ini", "14a+ini", "14b+ini", "14c+ini"}));
        // A completed close leaves no attempt pending.
        QVERIFY(!f.TentativaEmCurso());
    }

    // A step that fails stops the clean-up and leaves the flag set; the next close offers
    // the forced close, without the first question.
    void passoComErroOfereceFechamentoForcado()
    {
        TFechamento f = novo();
        int tabelas = 0;
        bool falha = true;
        // Throws while falha is true; the exception's text becomes a critical box.
        f.Passos[TPassoFechamento::LimpaReport] = [&] {
            if (falha)
                throw std::runtime_error("relatório preso");
        };
        f.Passos[TPassoFechamento::FechaTabelas] = [&] { ++tabelas; };
        {
            ombrix::TestResponder resp;
            // Yes answers the quit question; Ok dismisses the error box.
            resp.messageAnswers = {QMessageBox::Yes, QMessageBox::Ok};
            // Refused: the attempt stays pending, FechaTabelas is never reached and the ini is not
            // written, since LimpaReport fails before the save.
            QVERIFY(!f.FormCloseQuery(estadoLogado()));
            QVERIFY(f.TentativaEmCurso());
            QCOMPARE(tabelas, 0);
            QVERIFY(!QFile::exists(m_ini));
            QCOMPARE(resp.messages.size(), 2);
            QCOMPARE(resp.messages.at(1).text, QStringLiteral("relatório preso"));
            QCOMPARE(resp.messages.at(1).icon, QMessageBox::Critical);
        }
        // The question of the second attempt, asked instead of the normal quit question while an
        // attempt is pending.
        const QString forcar = QStringLiteral("Ocorreu um erro na primeira tentativa de fechamento.\r\n"
                                              "Deseja que o OMBRIX BI force o fechamento?");
        {
            // No: the flag is cleared and the window stays.
            ombrix::TestResponder resp;
            resp.messageAnswers = {QMessageBox::No};
            // Only the forced-close question is shown; No ends the pending attempt and keeps the
            // window.
            QVERIFY(!f.FormCloseQuery(estadoLogado()));
            QCOMPARE(resp.messages.size(), 1);
            QCOMPARE(resp.messages.at(0).text, forcar);
            QVERIFY(!f.TentativaEmCurso());
        }
        {
            // Fails again, then Yes to the forced close: closes without further clean-up.
            ombrix::TestResponder resp;
            // Yes to quit and Ok to the error for the failing call, then Yes to the forced-close
            // question of the next call.
            resp.messageAnswers = {QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes};
            QVERIFY(!f.FormCloseQuery(estadoLogado()));
            QVERIFY(f.TentativaEmCurso());
            // The step would now succeed, but the forced close runs no clean-up: tabelas stays 0.
            falha = false;
            // The second call shows only the forced-close question (message 2) and allows the
            // close.
            QVERIFY(f.FormCloseQuery(estadoLogado()));
            QCOMPARE(resp.messages.size(), 3);
            QCOMPARE(resp.messages.at(2).text, forcar);
            QCOMPARE(tabelas, 0);
        }
    }

    // An ini file that cannot be written is logged; the close goes on.
    void erroAoGravarNaoImpedeFechamento()
    {
        ombrix::TestResponder resp;
        resp.messageAnswers = {QMessageBox::Yes};
        TFechamento f = novo();
        // The parent folders do not exist, so the ini cannot be written; the close still completes
        // its steps, FechaTabelas included.
        f.ArquivoIni = m_home.filePath(QStringLiteral("pasta_inexistente/sub/Dravik.Ini"));
        int tabelas = 0;
        f.Passos[TPassoFechamento::FechaTabelas] = [&] { ++tabelas; };
        QVERIFY(f.FormCloseQuery(estadoLogado()));
        QCOMPARE(tabelas, 1);
        QVERIFY(!f.TentativaEmCurso());
    }

    // Files of the run: "base.*" and "base_*" go, a look-alike name stays; spool files of
    // this process go, other files of its spool folder stay.
    void apagaArquivosTemporarios()
    {
        // Falls inside the test's home because of OMBRIX_HOME.
        const QString temp = DiretorioTemporario();
        QVERIFY(temp.startsWith(m_home.path()));
        // With base ".../A": A.DAT and A.MMO match "base.*" and A_x.tmp matches "base_*". AB.DAT
        // shares the prefix but matches neither, so it stays.
        const QString base = temp + QStringLiteral("A");
        for (const char *n : {"A.DAT", "A.MMO", "A_x.tmp", "AB.DAT", "B.DAT"})
            cria(temp + QString::fromLatin1(n));
        const QString spool = m_home.filePath(QStringLiteral("spool"));
        QVERIFY(QDir().mkpath(spool));
        // QRP1-3 are this process's spool files, in either case. XQRP.TMP and QRP4.DAT only look
        // alike and must stay.
        for (const char *n : {"QRP1.TMP", "qrp2.tmp", "QRP3.TMP", "XQRP.TMP", "QRP4.DAT"})
            cria(spool + QLatin1Char('/') + QString::fromLatin1(n));
        // Read-only for the owner, yet it is still removed, as the remaining list shows.
        QFile::setPermissions(spool + QStringLiteral("/QRP3.TMP"), QFile::ReadOwner);

        ombrix::TestResponder resp;
        resp.messageAnswers = {QMessageBox::Yes};
        TFechamento f = novo();
        // The extracted-file bases to delete; the list is emptied by the close.
        f.ArquivosExtraidos = {base};
        QVERIFY(f.FormCloseQuery(estadoLogado()));

        for (const char *n : {"A.DAT", "A.MMO", "A_x.tmp"})
            QVERIFY2(!QFile::exists(temp + QString::fromLatin1(n)), n);
        for (const char *n : {"AB.DAT", "B.DAT"})
            QVERIFY2(QFile::exists(temp + QString::fromLatin1(n)), n);
        QVERIFY(f.ArquivosExtraidos.isEmpty());
        // entryList sorts by name by default, hence QRP4.DAT before XQRP.TMP.
        QCOMPARE(QDir(spool).entryList(QDir::Files), (QStringList{"QRP4.DAT", "XQRP.TMP"}));

        // An emptied spool folder goes as well.
        QVERIFY(QFile::remove(spool + QStringLiteral("/QRP4.DAT")));
        // With both remaining files gone, one spool file is added so the folder holds only what is
        // deleted.
        QVERIFY(QFile::remove(spool + QStringLiteral("/XQRP.TMP")));
        cria(spool + QStringLiteral("/QRP9.TMP"));
        // Returns the count removed (1 here), and the folder, now empty, is removed too.
        QCOMPARE(ApagaArquivosSpool(spool), 1);
        QVERIFY(!QDir(spool).exists());
        // The report spool folder lies inside the temporary folder.
        QVERIFY(PastaSpoolRelatorios().startsWith(temp));
    }

private:
    // Lets the step lambdas of ordemDaLimpeza query the closer under test; null outside that call.
    TFechamento *f_tentativa = nullptr;
};

// Creates the application object and runs the private slots. The .moc include is needed because
// the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TstFechamento)
#include "tst_fechamento.moc"
