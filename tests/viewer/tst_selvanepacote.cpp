// Selvane with a real package: an analysis with a virtual column runs on PostgreSQL in the
// client edition and is saved as a viewer package (once from the window, once as the
// packing program runs it, without one); Selvane, started with such a package on its
// command line and no database, shows the virtual column once among the result's columns,
// as a live column of the viewer (its values computed again from the rows), and prints
// the package's listing on the machine's default printer: a real job on the test's own
// CUPS queue, whose PDF is read back with pdftotext.
#include "tests/common/leitores.h"
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/analise.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/paginas.h"
#include "editions/workstation/relatorio.h"
#include "editions/workstation/visualizador.h"
#include "formats/qvuanalise.h"
#include "formats/qvuexecanalise.h"
#include "formats/qvupacoteanalise.h"
#include "formats/qvupacote.h"
#include "query/qvudicionario.h"
#include "output/qvfimpr.h"
#include "output/qvfpaginas_saida.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "query/qvucamposexpr.h"
#include "tests/common/componentes.h"
#include "tests/common/estacao.h"
#include "tests/common/filacups.h"
#include "tests/common/testdb.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using ombrix::test::Server;

namespace {
// An analysis of the customers with their credit limit and a virtual column of its double.
QByteArray analiseComVirtual()
{
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OMBRIXBI><CABECALHO><VERSAO>4</VERSAO>"
               "<DATA>13/12/2026 09:00:00</DATA><USUARIO>ANA</USUARIO><MODULO><NOME>Lumera</NOME>"
               "<VERSAO>3.3</VERSAO><RELEASE>a - R3</RELEASE></MODULO></CABECALHO>"
               "<PROPCONSULTA><TITULO>Limites em dobro</TITULO></PROPCONSULTA><TABELAS>"
               "<TABELA><NOME>CLI</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS>"
               "<COLUNA><NOME>NOMCLI</NOME></COLUNA><COLUNA><NOME>LIMCRE</NOME></COLUNA></COLUNAS></TABELA>"
               "<TABELA><NOME>VIRTUAL</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS><COLUNA>"
               "<NOME>EXPSAVE1</NOME><DESCRICAO>Dobro</DESCRICAO><EXPRESSAO> \"CLI.LIMCRE\" * 2 </EXPRESSAO>"
               "<ALINHAMENTO>D</ALINHAMENTO><DECIMAL>2</DECIMAL></COLUNA></COLUNAS></TABELA></TABELAS>"
               "</OMBRIXBI>")
        .toLatin1();
}

int campoPorRotulo(const ombrix::dataset::Dataset &Dados, const QString &Rotulo)
{
    for (int i = 0; i < Dados.fieldCount(); ++i)
        if (Dados.field(i).displayLabel == Rotulo)
            return i;
    return -1;
}
} // namespace

class TstSelvanePacote : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home, m_dados;
    ombrix::test::FilaCups m_cups;
    // The viewer's extensions and the analysis of the form they made.
    std::unique_ptr<ombrix::test::Estacao> m_selvane;
    QString m_motivo; // why no CUPS queue runs here

private:
    // Selvane started with the package: the grid, with the virtual column once, the
    // viewer's own, computed from the package's rows.
    std::unique_ptr<TfrmLogoAppForm> abraNoSelvane(const QString &Pacote, ombrix::TestResponder &Resposta)
    {
        m_selvane = std::make_unique<ombrix::test::Estacao>();
        TExtensoesForm extensoes = m_selvane->Extensoes;
        extensoes.Argumentos = QStringList{Pacote};
        int codigo = -1;
        std::unique_ptr<TfrmLogoAppForm> f = IniciaVisualizador(extensoes, &codigo);
        confiraVirtual(f.get(), Resposta);
        return f;
    }

    void confiraVirtual(TfrmLogoAppForm *f, const ombrix::TestResponder &Resposta)
    {
        QVERIFY2(f, qPrintable(ombrix::test::ultimaMensagem(Resposta)));
        QVERIFY2(Resposta.messages.isEmpty(), qPrintable(ombrix::test::ultimaMensagem(Resposta)));
        QCOMPARE(f->PaginaAtual(), TIdPagina::pgGrid);
        const ombrix::dataset::Dataset &dados = *f->ResultadoAberto()->qr_SQLGrid;
        QVERIFY(dados.recordCount() > 0);
        QCOMPARE(m_selvane->analise(*f).ColunasVirtuais().Quantidade(), 1);
        QStringList rotulos;
        for (int i = 0; i < dados.fieldCount(); ++i)
            rotulos << dados.field(i).displayLabel;
        QCOMPARE(rotulos.count(QStringLiteral("Dobro")), 1);
        const int dobro = campoPorRotulo(dados, QStringLiteral("Dobro"));
        const int limite = campoPorRotulo(dados, QStringLiteral("Limite de Crédito"));
        QVERIFY2(limite >= 0, qPrintable(rotulos.join(u',')));
        QVERIFY(dados.field(dobro).calculated);
        for (int p = 0; p < dados.recordCount(); ++p) {
            const int r = dados.rowAt(p);
            QCOMPARE(dados.asFloat(r, dobro), 2 * dados.asFloat(r, limite));
        }
    }

private slots:
    void initTestCase()
    {
        ombrix::test::iniciaEstacao(m_home, TEdicao::OmbrixBI);
        m_motivo = m_cups.Inicie();
    }

    void cleanupTestCase() { m_cups.Pare(); }

    void mostraVirtuaisEImprime()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        OMBRIX_CUPS_OR_FAIL(m_motivo);
        OMBRIX_REQUIRE_PROGRAM("pdftotext", "poppler-utils");
        const QString analise = m_dados.filePath(QStringLiteral("Limites.QVF"));
        {
            QFile f(analise);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(analiseComVirtual());
        }
        const QString pacote = m_dados.filePath(QStringLiteral("Limites.QVD"));
        const QString semJanela = m_dados.filePath(QStringLiteral("Limites sem janela.QVD"));
        {
            DefineEdicao(TEdicao::OmbrixBI);
            ombrix::TestResponder resposta;
            ombrix::test::EstacaoLogada estacao(s);
            TfrmLogoAppForm &form = estacao.Form;
            TdmLogoAppForm &dm = estacao.Modulo;
            QVERIFY(estacao.Entrou);
            ombrix::test::abreEExecuta(form, resposta, analise);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(estacao.analise(form).ColunasVirtuais().Quantidade(), 1);
            resposta.fileAnswers << pacote;
            QVERIFY(form.findChild<QAction *>(QStringLiteral("pmQVD")));
            form.findChild<QAction *>(QStringLiteral("pmQVD"))->trigger();
            QCOMPARE(ombrix::test::ultimaMensagem(resposta), QStringLiteral("Arquivo Gerado: ") + pacote);

            // The same analysis run without a window, as the packing program runs it.
            TDicionario dicionario;
            dicionario.Carrega(TDicionario::DoCache(form.TabelasCache()));
            TDocumentoAnalise doc;
            OpcoesLeituraAnalise op;
            op.caminho = analise;
            QVERIFY(LeiaArquivoAnalise(analise, op, doc) == ResultadoAnalise::Ok);
            TEntradaExecucaoAnalise e;
            e.Contexto = &form.Contexto();
            e.Dicionario = &dicionario;
            e.Execucao.Conexao = form.DadosSessao().SQLConnection();
            const TAnaliseExecutada r = ExecuteAnalise(doc, e);
            QVERIFY2(r.Ok, qPrintable(r.Erro));
            const ombrix::pacote::TConteudoPacote conteudo = ConteudoPacoteAnalise(
                doc, r, {dm.Cache.tb_Relaciona, dm.Cache.tb_ListaVariavel, dm.Cache.tb_Dominios}, form.Sessao().NomeEmpresa());
            // The writer finds the virtual column among the rows as the viewer will, and
            // charges it as a number.
            QCOMPARE(conteudo.VirtuaisNumericas, 1);
            QCOMPARE(conteudo.VirtuaisTextos, 0);
            QString erro;
            QVERIFY2(ombrix::pacote::GravePacote(semJanela, conteudo, &erro), qPrintable(erro));
        }
        for (const QString &c : QSqlDatabase::connectionNames()) {
            QSqlDatabase::database(c, false).close();
            QSqlDatabase::removeDatabase(c);
        }

        // Selvane, with the package on its command line and the CUPS queue as the default printer.
        DefineEdicao(TEdicao::Selvane);
        ombrix::TestResponder resposta;
        resposta.printers = QPrinterInfo::availablePrinterNames();
        resposta.printer = m_cups.Fila();
        // The package made without a window shows the same.
        abraNoSelvane(semJanela, resposta);
        if (QTest::currentTestFailed())
            return;
        const std::unique_ptr<TfrmLogoAppForm> f = abraNoSelvane(pacote, resposta);
        if (QTest::currentTestFailed())
            return;

        // "Imprimir" on the grid: the print options, "Imprime", and the listing goes to the
        // default printer.
        QTimer modal;
        bool viuOpcoes = false;
        connect(&modal, &QTimer::timeout, this, [&] {
            auto *d = qobject_cast<TfrmImpressao *>(QApplication::activeModalWidget());
            if (!d)
                return;
            viuOpcoes = true;
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("BtnImprime")), Qt::LeftButton);
        });
        modal.start(20);
        Imprima(*f, m_selvane->analise(*f), nullptr, QString(), 0);
        modal.stop();
        QVERIFY(viuOpcoes);
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(ombrix::test::ultimaMensagem(resposta)));
        QVERIFY2(m_cups.EspereTrabalho(), "the job did not come out of the queue");
        const QString texto = ombrix::test::ExecuteProgramaTeste(
            QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_cups.ArquivoSaida(), QStringLiteral("-")});
        for (const QString &esperado : {QStringLiteral("Limites em dobro"), QStringLiteral("Dobro")})
            QVERIFY2(texto.contains(esperado), qPrintable(esperado + QStringLiteral(" not in:\n") + texto));
        QCOMPARE(m_cups.TrabalhosConcluidos(), 1);

        // The print button of the preview prints again, on the same printer.
        QVERIFY(QFile::remove(m_cups.ArquivoSaida()));
        Imprima(*f, m_selvane->analise(*f), nullptr, QString(), 0);
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(ombrix::test::ultimaMensagem(resposta)));
        QVERIFY2(m_cups.EspereTrabalho(), "the second job did not come out of the queue");
        QCOMPARE(m_cups.TrabalhosConcluidos(), 2);
    }
};

QTEST_MAIN(TstSelvanePacote)
#include "tst_selvanepacote.moc"
