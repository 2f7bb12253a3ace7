// Pellux's user window as an administrator uses it, offscreen on a scratch copy of the
// PostgreSQL sample's users (older generation: OX_USU with SENHA): F10 creates, F12 saves
// (name and folder included), choosing a user edits it and saving keeps its folder, "Usar
// senha do banco" closes the password fields and empties the stored password (unticking it
// again asks for a password), Esc undoes
// or asks to leave, closing with changes asks, and deleting asks first.
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvfusuario.h"
#include "tools/qvusenha.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QtTest>

using ombrix::test::Server;

class TstJanelaUsuario : public QObject
{
    Q_OBJECT

    // The stored row of the test's user: NOMUSU|PATQVB|E_MAIL|SENHA is null.
    static QString linha(QSqlDatabase db)
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT NOMUSU, PATQVB, E_MAIL, SENHA IS NULL FROM OX_USU WHERE APEUSU = 'TZJANELA'")) ||
            !q.next())
            return QStringLiteral("<nenhum>");
        return q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString() +
               QLatin1Char('|') + (q.value(3).toBool() ? QStringLiteral("sem senha") : QStringLiteral("com senha"));
    }
    static void escolhe(TfrmUsuario &w)
    {
        w.cb_Usuario->setCurrentIndex(w.cb_Usuario->findText(QStringLiteral("TZJANELA")));
        w.cb_UsuarioChange();
    }

    static void escolheAna(TfrmUsuario &w)
    {
        w.cb_Usuario->setCurrentIndex(w.cb_Usuario->findText(QStringLiteral("ANA")));
        w.cb_UsuarioChange();
    }

private slots:
    void edicao()
    {
        OMBRIX_SERVER_OR_SKIP(Server::PostgreSQL);
        ombrix::test::Rascunho r(Server::PostgreSQL, QStringLiteral("pellux"));
        QVERIFY2(r.Aberto() && r.CarregaDicionario(false), qPrintable(r.Erro));
        QVERIFY2(r.Roda({QStringLiteral("ALTER TABLE OX_USU ADD SENHA VARCHAR(200)")}), qPrintable(r.Erro));
        TSessaoFerramenta sessao(QStringLiteral("t_janela_usuario"));
        sessao.SetValores(r.Prefixo, false);
        QCOMPARE(sessao.Entra(r.Entrada()), TResultadoSenha::Ok);
        // Pellux names its tables without a schema: they are found on the search path.
        QVERIFY(QSqlQuery(sessao.Conexao()).exec(QStringLiteral("SET search_path TO ") + r.Prefixo.chopped(1) +
                                                 QStringLiteral(", ombrix")));
        QSqlDatabase db = sessao.Conexao();

        ombrix::TestResponder resp;
        TfrmUsuario w(sessao);
        w.show();
        QVERIFY(!w.Editando());
        QVERIFY(w.bt_Novo->isEnabled() && !w.bt_Ok->isEnabled() && !w.bt_Desfazer->isEnabled());
        QVERIFY(!w.ed_Codigo->isEnabled() && !w.cb_Caminho->isEnabled());

        // F10: a new user; F12 saves it with its name and folder.
        QTest::keyClick(&w, Qt::Key_F10);
        QVERIFY(w.Editando() && !w.cb_Usuario->isEnabled() && !w.bt_Excluir->isEnabled());
        w.ed_Codigo->setText(QStringLiteral("7"));
        w.ed_Apelido->setText(QStringLiteral("tzjanela"));
        w.ed_Nome->setText(QStringLiteral("Teste da Janela"));
        w.ed_Email->setText(QStringLiteral("tz@aurora.example"));
        resp.fileAnswers << QStringLiteral("/formatos/tz");
        w.bt_Caminho->click();
        QCOMPARE(w.cb_Caminho->text(), QStringLiteral("/formatos/tz"));
        w.ed_Senha->setText(QStringLiteral("abc"));
        w.ed_Confirma->setText(QStringLiteral("abc"));
        QTest::keyClick(&w, Qt::Key_F12);
        QVERIFY2(resp.messages.isEmpty(), qPrintable(resp.messages.isEmpty() ? QString() : resp.messages.last().text));
        QVERIFY(!w.Editando());
        QCOMPARE(linha(db), QStringLiteral("Teste da Janela|/formatos/tz|tz@aurora.example|com senha"));

        // Chosen again: its fields come back (never the password); a save keeps the folder.
        escolhe(w);
        QVERIFY(w.Editando() && w.bt_Excluir->isEnabled());
        QCOMPARE(w.ed_Codigo->text(), QStringLiteral("007"));
        QVERIFY(!w.ed_Codigo->isEnabled());  // the key of a stored user
        QCOMPARE(w.ed_Nome->text(), QStringLiteral("Teste da Janela"));
        QCOMPARE(w.cb_Caminho->text(), QStringLiteral("/formatos/tz"));
        QVERIFY(!w.cb_SenhaBanco->isChecked() && w.ed_Senha->isEnabled() && w.ed_Senha->text().isEmpty());
        w.ed_Email->setText(QStringLiteral("outro@aurora.example"));
        w.bt_Ok->click();
        QCOMPARE(linha(db), QStringLiteral("Teste da Janela|/formatos/tz|outro@aurora.example|com senha"));

        // "Usar senha do banco" closes the password fields and the stored one is dropped.
        escolhe(w);
        w.ed_Senha->setText(QStringLiteral("x"));
        w.cb_SenhaBanco->click();
        QVERIFY(!w.ed_Senha->isEnabled() && !w.ed_Confirma->isEnabled() && w.ed_Senha->text().isEmpty());
        w.bt_Ok->click();
        QCOMPARE(linha(db), QStringLiteral("Teste da Janela|/formatos/tz|outro@aurora.example|sem senha"));
        escolhe(w);
        QVERIFY(w.cb_SenhaBanco->isChecked() && !w.ed_Senha->isEnabled());
        // Unticked again without typing a password: the save asks for one, nothing is written.
        w.cb_SenhaBanco->click();
        QVERIFY(!w.cb_SenhaBanco->isChecked() && w.ed_Senha->isEnabled());
        w.bt_Ok->click();
        QCOMPARE(resp.messages.size(), 1);
        QCOMPARE(resp.messages.last().text, QStringLiteral("Digite a senha do usuário."));
        QVERIFY(w.Editando());
        QCOMPARE(linha(db), QStringLiteral("Teste da Janela|/formatos/tz|outro@aurora.example|sem senha"));
        resp.messages.clear();

        // Esc while editing undoes without a question; outside it asks to leave.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.Editando() && w.isVisible());
        QVERIFY(resp.messages.isEmpty());
        resp.messageAnswers << QMessageBox::No;
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(resp.messages.size(), 1);
        QCOMPARE(resp.messages.last().text, QStringLiteral("Deseja realmente sair do cadastro de usuários?"));
        QVERIFY(w.isVisible());

        // Closing with a pending change asks; Cancel stays.
        escolhe(w);
        QTest::keyClicks(w.ed_Nome, QStringLiteral("!"));
        resp.messageAnswers << QMessageBox::Cancel;
        QVERIFY(!w.close());
        QCOMPARE(resp.messages.last().text, QStringLiteral("Deseja gravar as alterações pendentes?"));
        QVERIFY(w.isVisible() && w.Editando());

        // Deleting asks first, naming the stored user whatever the code field shows: No
        // keeps the user, Yes deletes it and no other.
        const QStringList outros = ombrix::test::todasAsLinhas(db, QStringLiteral("OX_USU"),
                                                               QStringLiteral(" WHERE APEUSU <> 'TZJANELA'"));
        w.ed_Codigo->setText(QStringLiteral("002"));
        resp.messageAnswers << QMessageBox::No;
        w.bt_Excluir->click();
        QCOMPARE(resp.messages.last().text,
                 QStringLiteral("Deseja excluir o registro?\r\nUsuário TZJANELA - Teste da Janela (código 007)"));
        QVERIFY(linha(db) != QStringLiteral("<nenhum>"));
        resp.messageAnswers << QMessageBox::Yes;
        w.bt_Excluir->click();
        QCOMPARE(linha(db), QStringLiteral("<nenhum>"));
        QVERIFY(!w.Editando());
        QCOMPARE(w.cb_Usuario->findText(QStringLiteral("TZJANELA")), -1);
        QCOMPARE(ombrix::test::todasAsLinhas(db, QStringLiteral("OX_USU"), QStringLiteral(" WHERE APEUSU <> 'TZJANELA'")),
                 outros);
        // A new user starts with no superior and no sector, whatever was chosen before.
        escolheAna(w);
        QVERIFY(w.cb_Setor->currentIndex() > 0);
        w.bt_Desfazer->click();
        w.bt_Novo->click();
        QCOMPARE(w.cb_Setor->currentIndex(), 0);
        QCOMPARE(w.cb_Superior->currentIndex(), 0);
        QVERIFY(w.ed_Codigo->isEnabled());
        w.bt_Desfazer->click();
        QVERIFY(w.close());
    }
};

QTEST_MAIN(TstJanelaUsuario)
#include "tst_janelausuario.moc"
