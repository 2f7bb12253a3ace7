// Export timings: 1,000,000 rows of 10 columns to text and to dBase, and 100,000 rows to
// an Excel workbook. The rows are made on the fly, so the figures are the writers' own.
#include "output/qvuexportagrade.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace ombrix::dataset;

namespace {

class LinhasSinteticas : public Rows
{
public:
    explicit LinhasSinteticas(qint64 n) : m_n(n)
    {
        m_campos = {Field(QStringLiteral("ID"), FieldKind::Integer),
                    Field(QStringLiteral("NOME"), FieldKind::String, 30),
                    Field(QStringLiteral("CIDADE"), FieldKind::String, 20),
                    Field(QStringLiteral("VALOR"), FieldKind::Float),
                    Field(QStringLiteral("QTD"), FieldKind::Integer),
                    Field(QStringLiteral("DATA"), FieldKind::Date),
                    Field(QStringLiteral("ATIVO"), FieldKind::Boolean),
                    Field(QStringLiteral("OBS"), FieldKind::String, 40),
                    Field(QStringLiteral("PRECO"), FieldKind::Float),
                    Field(QStringLiteral("CODIGO"), FieldKind::LargeInt)};
        m_campos[3].displayFormat = QStringLiteral("###,###,##0.00");
    }
    int fieldCount() const override { return int(m_campos.size()); }
    const Field &field(int f) const override { return m_campos[size_t(f)]; }
    qint64 rowCount() const override { return m_n; }
    QVariant value(qint64 r, int f) const override
    {
        switch (f) {
        case 0: return int(r);
        case 1: return m_nomes[r % 4];
        case 2: return m_cidades[r % 3];
        case 3: return double(r) * 1.25;
        case 4: return int(r % 1000);
        case 5: return QDate(2020, 1, 1).addDays(r % 2000);
        case 6: return r % 2 == 0;
        case 7: return r % 7 == 0 ? QVariant() : QVariant(m_obs);
        case 8: return double(r % 997) / 3.0;
        default: return r * 1000003LL;
        }
    }

private:
    qint64 m_n;
    std::vector<Field> m_campos;
    const QString m_nomes[4] = {QStringLiteral("João da Silva"), QStringLiteral("Maria Conceição"),
                                QStringLiteral("Ana Lúcia"), QStringLiteral("Pedro Álvares")};
    const QString m_cidades[3] = {QStringLiteral("São Paulo"), QStringLiteral("Belém"), QStringLiteral("Curitiba")};
    const QString m_obs = QStringLiteral("Observação do registro");
};

void figura(const char *nome, double segundos, double limite, const QString &arquivo)
{
    std::printf("%-38s %7.3f s  (limite %.0f s)  %8.1f MB  %s\n", nome, segundos, limite,
                QFileInfo(arquivo).size() / 1048576.0, segundos < limite ? "ok" : "LENTO");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    QString erro;
    QElapsedTimer t;

    const LinhasSinteticas milhao(1000000);
    t.start();
    const QString txt = dir.filePath(QStringLiteral("b.txt"));
    if (ExporteTexto(milhao, txt, {true, false}, &erro).isEmpty())
        std::printf("texto: %s\n", qPrintable(erro));
    figura("texto 1.000.000 x 10", t.elapsed() / 1000.0, 2, txt);

    t.restart();
    const QString dbf = dir.filePath(QStringLiteral("b.dbf"));
    if (ExporteDBF(milhao, dbf, &erro).isEmpty())
        std::printf("dbf: %s\n", qPrintable(erro));
    figura("dBase IV 1.000.000 x 10", t.elapsed() / 1000.0, 3, dbf);

    const LinhasSinteticas cemMil(100000);
    t.restart();
    const QString xls = dir.filePath(QStringLiteral("b.xls"));
    if (ExporteXlsGrade(cemMil, xls, &erro).isEmpty())
        std::printf("xls: %s\n", qPrintable(erro));
    figura("planilha 100.000 x 10", t.elapsed() / 1000.0, 3, xls);
    return 0;
}
