// A calculated column of ten operators over a result of a million records: the
// time to compute the whole column (compiled once) and to read every value back
// through the dataset, as the grid's totals and the record filter read them.
// The goal is under one second.

#include "platform/dataset/dataset.h"
#include "query/qvuexprecampo.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>

using namespace ombrix::dataset;
using namespace ombrix::query;

int main()
{
    const int count = 1000000;
    Dataset ds;
    ds.setObjectName(QStringLiteral("qr_SQLGrid"));
    ds.addField(Field(QStringLiteral("COLUNA0"), FieldKind::Integer));
    ds.addField(Field(QStringLiteral("COLUNA1"), FieldKind::Float));
    ds.addField(Field(QStringLiteral("COLUNA2"), FieldKind::String, 20));
    QRandomGenerator rng(7);
    const QStringList nomes = {QStringLiteral("Ana"), QStringLiteral("João Silva"), QStringLiteral("Conceição")};
    ds.reserveRows(count);
    for (int i = 0; i < count; ++i) {
        Column &c0 = ds.storage(0), &c1 = ds.storage(1), &c2 = ds.storage(2);
        c0.appendInt(int(rng.bounded(1, 500)));
        c1.appendFloat(rng.generateDouble() * 100.0);
        c2.appendText(nomes[i % nomes.size()]);
    }
    ds.commitAppendedRows();
    ds.open();
    ds.first();

    // Ten operators: * + - * + / - * + >.
    const QString expressao = QStringLiteral(
        "( COLUNA0  * COLUNA1  + 3 - LENGTH( COLUNA2 ) * 2 + COLUNA0  / 4 - ( COLUNA1  - 1) * 3 + 1) > 100");

    QElapsedTimer timer;
    timer.start();
    TExpressionField campo(&ds);
    campo.FieldName = QStringLiteral("EXPRES3");
    campo.SetExpressao(expressao);
    const qint64 definicao = timer.elapsed();

    timer.restart();
    const bool lote = campo.CalculeColuna();
    const qint64 calculo = timer.elapsed();

    timer.restart();
    const int f = ds.fieldIndex(QStringLiteral("EXPRES3"));
    int verdadeiros = 0;
    for (int r = 0; r < count; ++r)
        verdadeiros += ds.value(r, f).toBool();
    const qint64 leitura = timer.elapsed();

    const qint64 total = definicao + calculo + leitura;
    std::printf("expressao: %s\n", qPrintable(expressao));
    std::printf("registros: %d  verdadeiros: %d  em lotes: %s\n", count, verdadeiros, lote ? "sim" : "nao");
    std::printf("definicao: %lld ms  coluna calculada: %lld ms  leitura: %lld ms\n", static_cast<long long>(definicao),
                static_cast<long long>(calculo), static_cast<long long>(leitura));
    std::printf("coluna virtual: %lld ms %s\n", static_cast<long long>(definicao + calculo),
                definicao + calculo < 1000 ? "OK" : "ACIMA DE 1 s");
    std::printf("com a leitura de todos os valores: %lld ms\n", static_cast<long long>(total));
    return 0;
}
