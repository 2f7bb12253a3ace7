// The task editor on PostgreSQL: a new task starts with its defaults, a refused save
// shows the first failing check and writes nothing, a valid one is written and listed,
// and "Exclui" removes it.
#include "core/qvucontexto.h"
#include "platform/interaction.h"
#include "tasks/qvftaref.h"
#include "tests/common/diagnostico.h"
#include "tests/common/testdb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using ombrix::test::Server;

// A single test slot drives TfrmTarefas against a live PostgreSQL connection through one task's
// whole life: show, new, refused save, save, edit and undo, dialogs, delete.
class TstEditorTarefas : public QObject
{
    Q_OBJECT

    static int conta(QSqlDatabase &db, const QString &Titulo)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM OX_TAR WHERE TITTAR = ?"));
        q.addBindValue(Titulo);
        // The result is -1 when the count cannot be read, so a failed lookup never passes as the 0
        // or 1 that the test expects.
        return q.exec() && q.next() ? q.value(0).toInt() : -1;
    }

private slots:
    void novaGravaExclui()
    {
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("editor_pg"));
        const TContextoSessao ctx = ContextoDoDialeto(TCodigoDialeto::PostgreSQL);
        // An empty file named Vendas.QVF gives the format picker a real file to return; the inner
        // braces close it before the editor is built.
        QTemporaryDir pasta;
        {
            QFile f(pasta.filePath(QStringLiteral("Vendas.QVF")));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TfrmTarefas e(db, ctx, QStringLiteral("001"), QStringLiteral("002"));
        QStringList mensagens;
        // Messages are collected as "title: text" instead of being shown, so a refused save can be
        // checked by its exact wording.
        e.Mensagem = [&](const QString &t, const QString &m) { mensagens << t + QStringLiteral(": ") + m; };
        e.DefinaDiretorioFormatos(pasta.path() + QLatin1Char('/'));
        // The picker ignores its argument and always answers with the temporary file, while the
        // editor shows only the name "Vendas.QVF".
        e.EscolheFormato = [&](const QString &) { return pasta.filePath(QStringLiteral("Vendas.QVF")); };
        DefineLogAtivo(true);
        // The log size is taken before FormShow, so linhasDoLog returns only the lines that this
        // form wrote.
        const qint64 inicioLog = ombrix::test::tamanhoDoLog();
        e.FormShow();
        // The grid's statement is logged before it runs, after its handler's name.
        {
            const QStringList log = ombrix::test::linhasDoLog(inicioLog);
            const int i = log.indexOf(QStringLiteral("qr_GridTarefasBeforeOpen"));
            QVERIFY2(i >= 0, qPrintable(log.join('\n')));
            // value(i + 1) gives an empty string when the handler's name is the last line, so a
            // missing statement fails the check rather than reading past the list.
            QVERIFY2(log.value(i + 1).startsWith(QLatin1String("SELECT CODFIL,SEQUEN,TITTAR,AGENDA,CODUSU")),
                     qPrintable(log.join('\n')));
        }

        e.bt_NovoClick();
        QVERIFY(e.rb_Diaria->isChecked());
        QCOMPARE(e.ed_RepeteDias->value(), 1);
        QCOMPARE(e.ed_Copias->value(), 1);
        QCOMPARE(e.cb_Situacao->currentText(), QStringLiteral("Ativa"));
        QVERIFY(e.bt_Ok->isEnabled() && !e.bt_Novo->isEnabled() && !e.gd_Principal->isEnabled());

        // Ten characters of a fresh UUID make the title unique to this run, so conta ignores rows
        // left by earlier runs.
        const QString titulo = QStringLiteral("Editor ") + QUuid::createUuid().toString(QUuid::Id128).left(10);
        e.ed_Titulo->setText(titulo);
        e.bt_Consulta->click();
        QCOMPARE(e.ed_Consulta->text(), QStringLiteral("Vendas.QVF"));
        e.rb_Semanal->click();
        e.ck_Consulta->setChecked(true);
        e.ed_Email->setPlainText(QStringLiteral("a@x"));
        // Weekly repetition with no week day checked is refused, and conta proves nothing was
        // written.
        QVERIFY(!e.bt_OkClick());
        QCOMPARE(mensagens, QStringList{"Erro: Informe pelo menos uma semana"});
        QCOMPARE(conta(db, titulo), 0);

        // Checking one week day supplies the only missing value, so the same save now succeeds
        // with exactly one row.
        e.ck_Dias[6]->setChecked(true);
        QVERIFY(e.bt_OkClick());
        QCOMPARE(conta(db, titulo), 1);
        QVERIFY(!e.bt_Ok->isEnabled() && e.gd_Principal->isEnabled());
        QCOMPARE(e.gd_Principal->currentItem()->text(), titulo);
        // Showing the saved task logs its record statement, with its key as literals.
        {
            const QStringList log = ombrix::test::linhasDoLog(inicioLog);
            // lastIndexOf picks the newest record statement, the one logged after the save, not
            // one logged earlier.
            const int i = log.lastIndexOf(QStringLiteral("qr_TarefasBeforeOpen"));
            QVERIFY2(i >= 0, qPrintable(log.join('\n')));
            QVERIFY2(log.value(i + 1).startsWith(QLatin1String("SELECT CODFIL,SEQUEN,FORMAI")),
                     qPrintable(log.join('\n')));
        }
        QVERIFY(e.rb_Semanal->isChecked());
        QVERIFY(e.ck_Dias[6]->isChecked());

        // Every field of a saved task puts it into editing when the user changes it (and
        // only then: showing the task does not), and "Desfaz" brings the stored values back.
        const QList<std::function<void()>> mudancas{
            [&] { e.ed_DataHora->setDateTime(e.ed_DataHora->dateTime().addDays(1)); },
            [&] { e.ck_Dias[2]->setChecked(true); },
            [&] { e.ed_Email->setPlainText(QStringLiteral("b@x")); },
            [&] { e.cb_FormatoEmail->setCurrentIndex(e.cb_FormatoEmail->findData(QStringLiteral("A"))); },
            [&] { e.cb_Impressora->setCurrentText(QStringLiteral("HP")); },
            [&] { e.ed_Copias->setValue(3); },
            [&] { e.ck_Meses[5]->setChecked(true); },
            [&] { e.cb_Situacao->setCurrentIndex(1); },
        };
        // Each change is undone before the next, so every pass starts from the stored task with Ok
        // disabled; the index in the failure text names the field that did not start editing.
        for (int i = 0; i < mudancas.size(); ++i) {
            QVERIFY(!e.bt_Ok->isEnabled());
            mudancas[i]();
            QVERIFY2(e.bt_Ok->isEnabled() && e.bt_Desfaz->isEnabled() && !e.gd_Principal->isEnabled(),
                     qPrintable(QString::number(i)));
            e.bt_DesfazClick();
            // Day 6 still set and day 2 clear shows that Desfaz reloaded the stored days, not just
            // the buttons' state.
            QVERIFY(e.ck_Dias[6]->isChecked() && !e.ck_Dias[2]->isChecked());
        }

        // Backspace or Delete clears the save-format and printer combos.
        e.cb_FormatoSalvar->setCurrentIndex(e.cb_FormatoSalvar->findData(QStringLiteral("A")));
        QTest::keyClick(e.cb_FormatoSalvar, Qt::Key_Backspace);
        QCOMPARE(e.cb_FormatoSalvar->currentText(), QString());
        e.cb_Impressora->setCurrentText(QStringLiteral("HP LaserJet"));
        QTest::keyClick(e.cb_Impressora->lineEdit(), Qt::Key_Delete);
        QCOMPARE(e.cb_Impressora->currentText(), QString());

        // The save-path dialog: the save format's filter, the current path's folder, the
        // chosen file as the path.
        {
            ombrix::TestResponder r;
            e.cb_FormatoSalvar->setCurrentIndex(e.cb_FormatoSalvar->findData(QStringLiteral("A")));
            e.ed_SalvarEm->setText(QStringLiteral("/srv/relatorios/vendas.pdf"));
            r.fileAnswers << QStringLiteral("/srv/outros/mensal.pdf");
            e.bt_SalvarEm->click();
            QCOMPARE(r.fileRequests.size(), 1);
            QCOMPARE(r.fileRequests.first().kind, ombrix::FileDialogRequest::Save);
            QCOMPARE(r.fileRequests.first().filter, QStringLiteral("Acrobat (*.PDF)"));
            // The dialog opens in the folder of the current path, "/srv/relatorios" from
            // "/srv/relatorios/vendas.pdf", with the file name dropped.
            QCOMPARE(r.fileRequests.first().dir, QStringLiteral("/srv/relatorios"));
            QCOMPARE(e.ed_SalvarEm->text(), QStringLiteral("/srv/outros/mensal.pdf"));
            e.bt_SalvarEm->click(); // cancelled: the path stays
            QCOMPARE(e.ed_SalvarEm->text(), QStringLiteral("/srv/outros/mensal.pdf"));
        }
        // Desfaz discards the unsaved format and path changes, putting the editor back on the
        // stored task before it is deleted.
        e.bt_DesfazClick();

        e.bt_ExcluiClick();
        // The count falling from 1 to 0 shows that Exclui removed the row from the table, not only
        // from the grid.
        QCOMPARE(conta(db, titulo), 0);
    }
};

// QTEST_MAIN builds the application object that the editor's widgets need before the slots run.
QTEST_MAIN(TstEditorTarefas)
#include "tst_editortarefas.moc"
