// Tarnel's window on a scratch copy of the PostgreSQL sample dictionary: a folder that lacks
// tables of the dictionary makes the import list them and ask; No leaves the dictionary as it
// was, Yes imports.
#include "platform/interaction.h"
#include "tests/common/testdb.h"
#include "tests/tools/ferramentas.h"
#include "tools/qvfmetadados.h"
#include "tools/qvumetadados.h"
#include "tools/qvusenha.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using ombrix::test::Server;

class TstJanelaImporta : public QObject
{
    Q_OBJECT
private slots:
    void perguntaAntesDeExcluir()
    {
        OMBRIX_SERVER_OR_SKIP(Server::PostgreSQL);
        ombrix::test::Rascunho origem(Server::PostgreSQL, QStringLiteral("imp_o"));
        QVERIFY2(origem.Aberto() && origem.CarregaDicionario(), qPrintable(origem.Erro));
        ombrix::test::Rascunho destino(Server::PostgreSQL, QStringLiteral("imp_d"));
        QVERIFY2(destino.Aberto() && destino.CarregaDicionario(), qPrintable(destino.Erro));
        QTemporaryDir pasta;
        QString erro;
        QVERIFY2(ExportaMetadados(origem.Db, origem.Prefixo, pasta.path(), &erro), qPrintable(erro));

        TSessaoFerramenta sessao(QStringLiteral("t_janela_importa"));
        sessao.SetValores(destino.Prefixo, false);
        QCOMPARE(sessao.Entra(destino.Entrada()), TResultadoSenha::Ok);
        const auto tabelas = [&] {
            return ombrix::test::todasAsLinhas(destino.Db, QStringLiteral("(SELECT CODTAB FROM %1OX_ARQ) X").arg(destino.Prefixo));
        };
        const QStringList antes = tabelas();
        QVERIFY(antes.contains(QStringLiteral("CODTAB=EST")));

        ombrix::TestResponder r;
        TfrmImportacao w(sessao);
        w.ComboDir->setText(pasta.path());
        r.messageAnswers << QMessageBox::No;
        w.OkClick();
        QCOMPARE(r.messages.size(), 1);
        const QString pergunta = r.messages.first().text;
        QVERIFY2(pergunta.startsWith(QStringLiteral("A importação vai excluir do dicionário desta base:\r\n")), qPrintable(pergunta));
        QVERIFY(pergunta.contains(QStringLiteral("Tabela EST - Estoque")));
        QVERIFY(pergunta.endsWith(QStringLiteral("Deseja continuar a importação?")));
        QCOMPARE(tabelas(), antes);
        QVERIFY(w.OK->isEnabled());

        r.messageAnswers << QMessageBox::Yes;
        w.OkClick();
        QCOMPARE(r.messages.size(), 3);
        QVERIFY2(r.messages.last().text.startsWith(QStringLiteral("Metadados importado com sucesso!")),
                 qPrintable(r.messages.last().text));
        QVERIFY(!tabelas().contains(QStringLiteral("CODTAB=EST")));
        QVERIFY(PendenciasDicionario(destino.Db, destino.Prefixo).isEmpty());

        // The window closed while the import runs (as on the system's request to end): the
        // import finishes in its transaction and no box is left waiting for an answer.
        QTimer::singleShot(0, &w, &QDialog::reject);
        w.OkClick();
        QCOMPARE(r.messages.size(), 3);
        QVERIFY(PendenciasDicionario(destino.Db, destino.Prefixo).isEmpty());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TstJanelaImporta)
#include "tst_janelaimporta.moc"
