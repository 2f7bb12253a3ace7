// Dravik's printing as its task runner drives it: a query of the sample company runs into
// the grid, Imprima on the grid page lays the listing out in the preview without showing
// the options dialog, and Imprima on the preview page with a printer name prints a real
// job on the test's own CUPS queue (its PDF read back with pdftotext); a printer the
// machine does not list gives the run-tree line "Impressora: ... Não encontrada!" and no
// job. "Novo" then resets the print options for the next query.
#include "tests/common/leitores.h"
#include "core/qvdmain.h"
#include "editions/workstation/analiseaberta.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/relatorio.h"
#include "output/qvfimpr.h"
#include "output/qvfpreview.h"
#include "output/qvuimpressao.h"
#include "output/qvfpaginas_saida.h"
#include "platform/dataset/rows.h"
#include "platform/interaction.h"
#include "query/qvfpaginas_assistente.h"
#include "query/qvuassistente.h"
#include "tests/common/filacups.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QComboBox>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

using ombrix::test::Server;

namespace {
QStringList linhasArvore(QTreeWidget *Arvore)
{
    QStringList l;
    for (QTreeWidgetItemIterator it(Arvore); *it; ++it)
        l << (*it)->text(0);
    return l;
}
} // namespace

class TstImpressaoDravik : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    ombrix::test::FilaCups m_cups;
    QString m_motivo;  // why no CUPS queue runs here

private slots:
    void initTestCase()
    {
        ombrix::test::iniciaEstacao(m_home, TEdicao::Dravik);
        m_motivo = m_cups.Inicie();
    }

    void cleanupTestCase() { m_cups.Pare(); }

    void imprimeSemDialogo()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        // The machine's printers: the CUPS server's queues.
        resposta.printers = QPrinterInfo::availablePrinterNames();
        TdmLogoAppForm dm;
        ombrix::test::Estacao estacao;
        TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
        auto *fontes = dynamic_cast<TPaginaNova *>(form.Pagina(TIdPagina::pgNova));
        auto *assistente = estacao.analise(form).Assistente;
        QVERIFY(fontes && assistente && ombrix::test::componente<QTreeWidget>(form, "TreeViewServer"));

        QVERIFY(ombrix::test::entraNaEstacao(form, s));
        form.tbNovoClick(ombrix::test::componente<QToolButton>(form, "tbNovo"));
        form.tbAvancarClick();
        const int i = ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->findText(QStringLiteral("Clientes (CLIENTES)"));
        QVERIFY(i >= 0);
        ombrix::test::componente<QComboBox>(*fontes, "cbNovos")->setCurrentIndex(i);
        fontes->cbNovosCloseUp();
        form.tbAvancarClick();
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgEscolheCampos);
        for (TItemCampo &c : assistente->Modelo.Fontes()[0].Campos)
            if (QStringList{"NOMCLI", "CIDADE"}.contains(c.NomCpo))
                c.Checked = true;
        for (int passo = 0; passo < 5 && form.PaginaAtual() != TIdPagina::pgGrid; ++passo)
            form.tbAvancarClick();
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
        const ombrix::dataset::DatasetRows linhas(*estacao.analise(form).Resultado.qr_SQLGrid);
        QVERIFY(linhas.rowCount() > 0);
        const QString primeiro = linhas.displayText(0, 0).trimmed();
        QVERIFY(!primeiro.isEmpty());

        // The result page: the listing into the preview, no dialog shown.
        const qsizetype caixas = resposta.messages.size();
        Imprima(form, estacao.analise(form), ombrix::test::componente<QToolButton>(form, "tbImprimir"), QString(), 0);
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgPreview);
        QVERIFY(!form.findChild<TfrmImpressao *>(QStringLiteral("frmImpressao")));
        // The dialog's show step chose the first total level for the analysis.
        QCOMPARE(estacao.analise(form).Impressao.NivelEscolhido, 0);

        // A printer the machine does not list: the run-tree line, nothing printed.
        Imprima(form, estacao.analise(form), ombrix::test::componente<QToolButton>(form, "tbImprimir"), QStringLiteral("Matricial"), 1);
        const QStringList arvore = linhasArvore(ombrix::test::componente<QTreeWidget>(form, "TreeViewServer"));
        QVERIFY2(arvore.filter(QStringLiteral("Impressora: Matricial Não encontrada!")).size() == 1,
                 qPrintable(arvore.join(u'\n')));
        QCOMPARE(resposta.messages.size(), caixas);

        // Without root no cupsd can run here (the one case left out, outside a run that
        // requires everything); any other reason the queue did not start is a failure.
        QVERIFY2(m_motivo.isEmpty() || ombrix::test::FilaCups::PodePular(), qPrintable(QStringLiteral("no CUPS queue: ") + m_motivo));
        if (m_motivo.isEmpty()) {
            OMBRIX_REQUIRE_PROGRAM("pdftotext", "poppler-utils");
            // The task's printer: a real job on the queue.
            QVERIFY(resposta.printers.contains(m_cups.Fila()));
            Imprima(form, estacao.analise(form), ombrix::test::componente<QToolButton>(form, "tbImprimir"), m_cups.Fila(), 1);
            QVERIFY2(m_cups.EspereTrabalho(), "the job did not come out of the queue");
            QCOMPARE(m_cups.TrabalhosConcluidos(), 1);
            const QString texto = ombrix::test::ExecuteProgramaTeste(
                QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_cups.ArquivoSaida(), QStringLiteral("-")});
            for (const QString &esperado : {primeiro, QStringLiteral("Criado por:"), QStringLiteral("Página 1")})
                QVERIFY2(texto.contains(esperado), qPrintable(esperado + QStringLiteral(" not in:\n") + texto));
            QVERIFY(linhasArvore(ombrix::test::componente<QTreeWidget>(form, "TreeViewServer")).filter(QStringLiteral("Não encontrada")).size() == 1);
        } else {
            qWarning("the CUPS part was left out without root: %s", qPrintable(m_motivo));
        }

        // "Novo": the next query starts with the paper "A4" and no total level chosen.
        estacao.analise(form).Impressao.Papel = QStringLiteral("A3");
        form.ComecaNovaConsulta();
        QVERIFY(estacao.analise(form).Impressao.Papel.isEmpty());
        QCOMPARE(estacao.analise(form).Impressao.TipoPapelEscolhido(), 9);
        QCOMPARE(estacao.analise(form).Impressao.NivelEscolhido, -1);
    }

    // The sample "Pedidos com coluna virtual" on its portrait A4, its columns widened past
    // the page: the listing lays its columns across the page, one line a record (its PDF read back with pdftotext: each
    // order's number, date and half value on one line).
    void listagemUmaLinhaPorRegistro()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        OMBRIX_REQUIRE_PROGRAM("pdftotext", "poppler-utils");
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        ombrix::test::abreEExecuta(form, resposta, ombrix::test::analiseExemplo(QStringLiteral("Pedidos com coluna virtual")));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(estacao.analise(form).Impressao.Orientacao, 0);
        const ombrix::dataset::DatasetRows linhas(*estacao.analise(form).Resultado.qr_SQLGrid);
        QVERIFY(linhas.rowCount() > 3);
        // The columns as wide as a wide screen shows them, together wider than the page.
        for (const auto &e : estacao.analise(form).Resultado.Propriedades.Colunas)
            e.Objeto->PP_LARGURA = 40;
        auto *grade = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
        QVERIFY(grade);
        grade->TrataColunas();
        Imprima(form, estacao.analise(form), ombrix::test::componente<QToolButton>(form, "tbImprimir"), QString(), 0);
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgPreview);
        auto *visor = dynamic_cast<TVisorRelatorio *>(form.Pagina(TIdPagina::pgPreview));
        QVERIFY(visor && visor->Documento());
        QTemporaryDir pasta;
        const QString pdf = pasta.filePath(QStringLiteral("listagem.pdf"));
        QVERIFY(ombrix::relatorio::GravePdf(*visor->Documento(), pdf));
        const QString texto = ombrix::test::ExecuteProgramaTeste(QStringLiteral("pdftotext"),
                                                                 {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        const QStringList linhasPdf = texto.split(QLatin1Char('\n'));
        int visiveis = 0;
        for (int c = 0; c < linhas.fieldCount(); ++c)
            visiveis += linhas.field(c).visible ? 1 : 0;
        QVERIFY2(visiveis >= 5, qPrintable(QString::number(visiveis)));
        for (qint64 l = 0; l < 3; ++l) {
            QStringList valores;
            for (int c = 0; c < linhas.fieldCount(); ++c)
                if (linhas.field(c).visible)
                    valores << linhas.displayText(l, c).trimmed();
            bool junto = false;
            for (const QString &lp : linhasPdf) {
                bool todos = true;
                for (const QString &v : valores)
                    todos = todos && (v.isEmpty() || lp.contains(v));
                junto = junto || todos;
            }
            QVERIFY2(junto, qPrintable(valores.join(u'|') + QStringLiteral(" not on one line of:\n") + texto.left(3000)));
        }
    }
};

QTEST_MAIN(TstImpressaoDravik)
#include "tst_impressaodravik.moc"
