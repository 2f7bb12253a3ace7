// Printing by printer name through a real CUPS queue: the test starts its own cupsd (own
// configuration folder, socket and spool; no system service) with a queue that writes the
// job's PDF to a file, points this process at it with CUPS_SERVER, prints the grid listing
// there and reads the PDF back with pdftotext. A name the server does not list gives the
// missing-printer message and no job; a server that stopped gives the failure and its reason.
#include "tests/common/leitores.h"
#include "output/qvfimpr.h"
#include "output/qvuimpressao.h"
#include "output/qvulistagem.h"
#include "platform/interaction.h"
#include "platform/machine.h"
#include "tests/common/filacups.h"

#include <QApplication>
#include <QFile>
#include <QPrinterInfo>
#include <QStandardPaths>
#include <QTest>

using namespace ombrix::relatorio;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using ombrix::dataset::MemoryRows;

namespace {
TDocumentoRelatorio listagem()
{
    static MemoryRows r;
    if (r.fieldCount() == 0) {
        r.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 20));
        r.addField(Field(QStringLiteral("COLUNA2"), FieldKind::Float));
        r.appendRow({QStringLiteral("São Luís"), 10.0});
        r.appendRow({QStringLiteral("Maceió"), 5.5});
    }
    TEntradaListagem e;
    e.Titulo = QStringLiteral("Vendas por município");
    e.Empresa = QStringLiteral("Comércio Ação Ltda.");
    TColunaListagem c;
    c.Campo = 0;
    c.Nome = QStringLiteral("COLUNA1");
    c.Rotulo = QStringLiteral("Município");
    TColunaListagem v = c;
    v.Campo = 1;
    v.Nome = QStringLiteral("COLUNA2");
    v.Rotulo = QStringLiteral("Valor");
    v.Rodape = QStringLiteral("15,50");
    v.TotalGrid = 15.5;
    v.CampoSoma = 1;
    v.Mascara = QStringLiteral("###,##0.00");
    e.Colunas = {c, v};
    return MontaListagem(e, r);
}
} // namespace

class TstImpressaoCups : public QObject
{
    Q_OBJECT
    ombrix::test::FilaCups m_cups;
    QString m_motivo;  // why no CUPS queue runs here

private slots:
    void initTestCase()
    {
        m_motivo = m_cups.Inicie();
    }

    void cleanupTestCase() { m_cups.Pare(); }

    void imprimeNaFila()
    {
        OMBRIX_CUPS_OR_FAIL(m_motivo);
        OMBRIX_REQUIRE_PROGRAM("pdftotext", "poppler-utils");
        // The machine's printer list is the server's.
        const QString fila = m_cups.Fila();
        QVERIFY2(QPrinterInfo::availablePrinterNames().contains(fila),
                 qPrintable(QPrinterInfo::availablePrinterNames().join(u',')));
        QVERIFY(ombrix::machine().printerNames().contains(fila));
        const TResultadoImpressao r = ImprimaPorNome(listagem(), fila, 1, ImprimaNaImpressora);
        QVERIFY(r.Mensagem.isEmpty());
        QVERIFY(r.Impresso);
        QVERIFY2(m_cups.EspereTrabalho(), "the job did not come out of the queue");
        QFile f(m_cups.ArquivoSaida());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(5), QByteArray("%PDF-"));
        f.close();
        const QString texto = ombrix::test::ExecuteProgramaTeste(
            QStringLiteral("pdftotext"), {QStringLiteral("-layout"), m_cups.ArquivoSaida(), QStringLiteral("-")});
        for (const QString &esperado : {QStringLiteral("Comércio Ação Ltda."), QStringLiteral("Vendas por município"),
                                        QStringLiteral("São Luís"), QStringLiteral("Maceió"), QStringLiteral("15,50"),
                                        QStringLiteral("Página 1")})
            QVERIFY2(texto.contains(esperado), qPrintable(esperado + QStringLiteral(" not in:\n") + texto));
        QCOMPARE(m_cups.TrabalhosConcluidos(), 1);
    }

    void impressoraAusente()
    {
        OMBRIX_CUPS_OR_FAIL(m_motivo);
        bool chamou = false;
        const TResultadoImpressao r =
            ImprimaPorNome(listagem(), QStringLiteral("Inexistente"), 1, [&](const TDocumentoRelatorio &, const QString &, int, QString *) {
                chamou = true;
                return true;
            });
        QVERIFY(!chamou);
        QVERIFY(!r.Impresso);
        QCOMPARE(r.Mensagem, QStringLiteral("Impressora: Inexistente Não encontrada!"));
        QCOMPARE(m_cups.TrabalhosConcluidos(), 1);
    }

    // The print service not running, the printer named all the same (as the viewer names
    // the machine's default printer): printing fails, and says so and why.
    void servicoParado()
    {
        OMBRIX_CUPS_OR_FAIL(m_motivo);
        const QString fila = m_cups.Fila();
        m_cups.Pare();
        qputenv("OMBRIX_DEFAULT_PRINTER", fila.toUtf8());
        QVERIFY(ombrix::machine().printerNames().contains(fila));
        QString motivo;
        QVERIFY(!ImprimaNaImpressora(listagem(), fila, 1, &motivo));
        QVERIFY2(motivo.startsWith(QStringLiteral("o serviço de impressão (CUPS, em ")) && motivo.contains(QStringLiteral("não respondeu: ")),
                 qPrintable(motivo));
        const TResultadoImpressao r = ImprimaPorNome(listagem(), fila, 1, ImprimaNaImpressora);
        QVERIFY(!r.Impresso);
        QVERIFY2(r.Mensagem.startsWith(QStringLiteral("Não foi possível imprimir na impressora ") + fila
                                       + QStringLiteral(": o serviço de impressão (CUPS, em ")),
                 qPrintable(r.Mensagem));
        qunsetenv("OMBRIX_DEFAULT_PRINTER");
    }
};

QTEST_MAIN(TstImpressaoCups)
#include "tst_impressao_cups.moc"
