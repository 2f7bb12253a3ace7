// One result holding the exact decimal 826,905 under the mask "###,###,##0.00", given to
// every output of the result: the grid's cell and footer, the text, web-page, dBase and
// spreadsheet exports and the listing all show it as 826,91 (rounded on its own digits,
// never through a double), and the spreadsheet gets the digits themselves. The dBase file
// carries the grid's columns by their field names, without the hidden date part.
#include "core/qvupropcol.h"
#include "output/qvugrid.h"
#include "output/qvulistagem.h"
#include "output/qvusaida.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/rows.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace ombrix::dataset;
using namespace ombrix::relatorio;

namespace {

const QString kMascara = QStringLiteral("###,###,##0.00");

// coluna0 text, coluna1 the decimal (PostgreSQL's lower-case names), DIA_COL1 a hidden
// date part.
void monteResultado(Dataset &d)
{
    d.addField(Field(QStringLiteral("coluna0"), FieldKind::String, 20));
    Field valor(QStringLiteral("coluna1"), FieldKind::FMTBcd, 12, 3);
    valor.displayFormat = kMascara;
    d.addField(valor);
    Field dia(QStringLiteral("DIA_COL1"), FieldKind::String, 2);
    dia.visible = false;
    d.addField(dia);
    d.appendRow({QStringLiteral("Ana"), QStringLiteral("826.905"), QStringLiteral("05")});
    d.addAggregate(QStringLiteral("Agg_coluna1"), QStringLiteral("SUM(coluna1)"));
    d.open();
}

QByteArray leia(const QString &Caminho)
{
    QFile f(Caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstSaidasArredondamento : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;

private slots:
    void gradeERodape()
    {
        Dataset d;
        monteResultado(d);
        QCOMPARE(d.displayText(0, 1), QStringLiteral("826,91"));
        TRegistroPropColuna registro;
        TPropriedadesColuna *p = registro.Novo(QStringLiteral("coluna1"));
        p->PP_TOTAL = QStringLiteral("S");
        p->MASCARA = kMascara;
        const TPrefixosColuna prefixos{QStringLiteral("coluna"), QStringLiteral("expres"), QStringLiteral("propor")};
        QCOMPARE(CalculeTotais(d, registro, prefixos, false).Rodape.value(QStringLiteral("coluna1")),
                 QStringLiteral("826,91"));
    }

    void exportacoes_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QByteArray>("esperado");
        QTest::newRow("texto") << QStringLiteral("TXT") << QByteArray("826,91");
        QTest::newRow("pagina web") << QStringLiteral("HTM") << QByteArray("826,91");
        QTest::newRow("dbase") << QStringLiteral("DBF") << QByteArray(" 826.91");
        // the digits themselves, shown by the sheet with the column's two decimals
        QTest::newRow("planilha") << QStringLiteral("XLS") << QByteArray(";K826.905");
    }

    void exportacoes()
    {
        QFETCH(QString, tipo);
        QFETCH(QByteArray, esperado);
        Dataset d;
        monteResultado(d);
        TFonteExportacao f;
        f.Resultado = &d;
        QString erro;
        const QString alvo = m_dir.filePath(QStringLiteral("resultado.") + tipo.toLower());
        QVERIFY2(!ExporteArquivos(8, alvo, f, &erro).isEmpty(), qPrintable(erro));
        const QByteArray bytes = leia(alvo);
        QVERIFY2(bytes.contains(esperado), bytes.constData());
        QVERIFY(!bytes.contains("826,90") && !bytes.contains("826.90 ") && !bytes.contains("826.904"));
        if (tipo == QLatin1String("DBF")) {
            // the field descriptors: the visible columns by their field names
            QStringList nomes;
            for (int o = 32; o + 32 <= bytes.size() && bytes[o] != '\x0D'; o += 32)
                nomes << QString::fromLatin1(bytes.mid(o, 11).constData());
            QCOMPARE(nomes, QStringList({QStringLiteral("COLUNA0"), QStringLiteral("COLUNA1")}));
        }
    }

    void listagem()
    {
        Dataset d;
        monteResultado(d);
        TEntradaListagem e;
        e.Titulo = QStringLiteral("Pedidos");
        TColunaListagem cliente;
        cliente.Campo = 0;
        cliente.Nome = QStringLiteral("coluna0");
        cliente.Rotulo = QStringLiteral("Cliente");
        TColunaListagem valor;
        valor.Campo = 1;
        valor.Nome = QStringLiteral("coluna1");
        valor.Rotulo = QStringLiteral("Valor");
        valor.Mascara = kMascara;
        valor.Rodape = QStringLiteral("826,91");
        valor.TotalGrid = 826.905;
        valor.CampoSoma = 1;
        valor.Alinhamento = Qt::AlignRight;
        e.Colunas = {cliente, valor};
        const TDocumentoRelatorio doc = MontaListagem(e, DatasetRows(d));
        int vezes = 0;
        for (const TPagina &p : doc.Paginas)
            for (const TPrimitivo &i : p.Itens) {
                QVERIFY2(!i.Texto.contains(QStringLiteral("826,90")), qPrintable(i.Texto));
                vezes += i.Texto.contains(QStringLiteral("826,91"));
            }
        QCOMPARE(vezes, 2);  // the value and its grand total
    }
};

QTEST_MAIN(TstSaidasArredondamento)
#include "tst_saidas_arredondamento.moc"
