// The sectors of the user administration on each server: a new sector gets the database's
// code, is renamed and deleted; a blank name is refused; the sector window does the same
// through its buttons; and the user window stores the chosen superior and sector and shows
// them again, its superior list never offering the user himself.
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvfsetor.h"
#include "tools/qvfusuario.h"
#include "tools/qvusetor.h"
#include "tools/qvuusuario.h"

#include <QComboBox>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

using ombrix::test::Server;

namespace {
QStringList nomes(const QList<TSetor> &l)
{
    QStringList r;
    for (const TSetor &s : l)
        r << s.Nome;
    return r;
}
} // namespace

class TstSetor : public QObject
{
    Q_OBJECT

private slots:
    void servidores_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }

    void servidores()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        QSqlDatabase db = ombrix::test::abreAdministrador(s, true, QStringLiteral("t_setor_%1").arg(servidor));
        QVERIFY(db.isOpen());
        const QString a = QStringLiteral("Setor A %1").arg(QCoreApplication::applicationPid());
        const QString b = QStringLiteral("Setor B %1").arg(QCoreApplication::applicationPid());

        QString erro;
        QVERIFY(!GraveSetor(db, TSetor{QVariant(), QStringLiteral("  ")}, &erro));
        QCOMPARE(erro, QStringLiteral("\r\nDigite o setor."));

        QVariant ca, cb;
        QVERIFY2(GraveSetor(db, TSetor{QVariant(), a}, &erro, &ca), qPrintable(erro));
        QVERIFY2(GraveSetor(db, TSetor{QVariant(), b}, &erro, &cb), qPrintable(erro));
        QVERIFY(!ca.isNull() && !cb.isNull());
        QVERIFY(ca.toLongLong() != cb.toLongLong());
        QVERIFY(nomes(LeSetores(db)).contains(a));
        QVERIFY2(GraveSetor(db, TSetor{ca, a + QStringLiteral(" novo")}, &erro), qPrintable(erro));
        QVERIFY(nomes(LeSetores(db)).contains(a + QStringLiteral(" novo")));
        QVERIFY(!nomes(LeSetores(db)).contains(a));
        // A name too long for the column is the server's error, rolled back.
        QVERIFY(!GraveSetor(db, TSetor{cb, QString(70, QLatin1Char('x'))}, &erro));
        QVERIFY2(erro.startsWith(QStringLiteral("Problemas inclusão do setor. \r\n")), qPrintable(erro));
        QVERIFY(nomes(LeSetores(db)).contains(b));
        QVERIFY2(ExcluiSetor(db, ca, &erro), qPrintable(erro));
        QVERIFY2(ExcluiSetor(db, cb, &erro), qPrintable(erro));
        QVERIFY(!nomes(LeSetores(db)).contains(b));

        // The window: a blank name is refused and stays in edit; a saved sector is listed,
        // chosen and deleted.
        ombrix::TestResponder r;
        TfrmSetor w(db);
        QCOMPARE(w.windowTitle(), QStringLiteral("Cadastro de Setores - 3.3"));
        QVERIFY(!w.Editando() && !w.bt_Ok->isEnabled() && w.bt_Novo->isEnabled());
        w.bt_Novo->click();
        QVERIFY(w.Editando() && !w.cb_Setor->isEnabled() && !w.bt_Excluir->isEnabled());
        w.bt_Ok->click();
        QCOMPARE(r.messages.size(), 1);
        QCOMPARE(r.messages[0].text, QStringLiteral("\r\nDigite o setor."));
        QVERIFY(w.Editando());
        w.ed_Setor->setText(a);
        w.bt_Ok->click();
        QVERIFY(!w.Editando());
        const int i = w.cb_Setor->findText(a);
        QVERIFY(i >= 0);
        QCOMPARE(w.cb_Setor->itemData(i).toString(), w.UltimoGravado().toString());
        w.cb_Setor->setCurrentIndex(i);
        w.cb_SetorChange();
        QVERIFY(w.Editando());
        QCOMPARE(w.ed_Codigo->text(), w.UltimoGravado().toString());
        QVERIFY(!w.ed_Codigo->isEnabled());
        r.messageAnswers << QMessageBox::Yes;
        w.bt_Excluir->click();
        QCOMPARE(r.messages.last().text, QStringLiteral("Deseja excluir o registro?"));
        QVERIFY(!w.Editando());
        QCOMPARE(w.cb_Setor->findText(a), -1);
    }

    // The user window on PostgreSQL: superior and sector chosen from their lists are stored
    // and shown again when the user is chosen.
    void usuarioComSuperiorESetor()
    {
        OMBRIX_SERVER_OR_SKIP(Server::PostgreSQL);
        ombrix::TestResponder r;
        TSessaoFerramenta sessao(QStringLiteral("t_setor_sessao"));
        sessao.SetValores(QString(), false);
        QCOMPARE(sessao.Entra(ombrix::test::entradaDono(Server::PostgreSQL, true)), TResultadoSenha::Ok);
        QSqlDatabase db = sessao.Conexao();
        const QString setor = QStringLiteral("Setor U %1").arg(QCoreApplication::applicationPid());
        QVariant codigoSetor;
        QString erro;
        QVERIFY2(GraveSetor(db, TSetor{QVariant(), setor}, &erro, &codigoSetor), qPrintable(erro));
        // Three digits, as the window stores a code (it pads a shorter one with zeros).
        const QString codigo = QStringLiteral("9%1").arg(QCoreApplication::applicationPid() % 100, 2, 10, QLatin1Char('0'));
        // What this test writes leaves the shared database even when a check fails (the
        // checks at the end delete them first).
        const auto limpa = qScopeGuard([&] {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("DELETE FROM OX_USU WHERE CODUSU = ? AND APEUSU = 'TZSETOR'"));
            q.addBindValue(codigo);
            q.exec();
            QString ignorado;
            ExcluiSetor(db, codigoSetor, &ignorado);
        });

        TfrmUsuario w(sessao);
        QVERIFY(w.cb_Superior->count() > 1);
        QCOMPARE(w.cb_Superior->itemText(0), QString());
        const int iSup = 1;
        const QString superior = w.cb_Superior->itemData(iSup).toString();
        w.cb_Superior->setCurrentIndex(iSup);
        w.cb_Setor->setCurrentIndex(w.cb_Setor->findText(setor));
        QVERIFY(w.cb_Setor->currentIndex() > 0);
        w.ed_Codigo->setText(codigo);
        w.ed_Apelido->setText(QStringLiteral("tzsetor"));
        w.ed_Email->setText(QStringLiteral("tz@aurora.example"));
        w.cb_SenhaBanco->setChecked(true);
        QVERIFY2(w.GraveUsuario(), qPrintable(r.messages.isEmpty() ? QString() : r.messages.last().text));
        {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT FILSUP, CODSUP, CODSET FROM OX_USU WHERE CODUSU = ?"));
            q.addBindValue(codigo);
            QVERIFY(q.exec() && q.next());
            QCOMPARE(q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed(), superior);
            QCOMPARE(q.value(2).toString(), codigoSetor.toString());
        }
        w.CarregaUsuarios();
        w.cb_Usuario->setCurrentIndex(w.cb_Usuario->findText(QStringLiteral("TZSETOR")));
        w.cb_UsuarioChange();
        QCOMPARE(w.cb_Setor->currentText(), setor);
        QCOMPARE(w.cb_Superior->currentData().toString(), superior);
        for (int i = 0; i < w.cb_Superior->count(); ++i)
            QVERIFY(!w.cb_Superior->itemData(i).toString().endsWith(QLatin1Char('|') + codigo));

        TEntradaUsuario e;
        e.CodigoChave = codigo;
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("SELECT CODLOJ FROM OX_IDF")) && q.next());
        e.FilialChave = q.value(0).toString().trimmed();
        QVERIFY2(ExcluiUsuario(db, TCodigoDialeto::PostgreSQL, e, &erro), qPrintable(erro));
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM OX_USU WHERE CODUSU = ?"));
        q.addBindValue(codigo);
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
        QVERIFY2(ExcluiSetor(db, codigoSetor, &erro), qPrintable(erro));
    }
};

QTEST_MAIN(TstSetor)
#include "tst_setor.moc"
