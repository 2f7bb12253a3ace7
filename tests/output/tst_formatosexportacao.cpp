// The export formats: every row is found again by its code, its file's extension and its
// task letter, its menu items are named after it and offered only where a writer writes
// it; and a kind added to a registry shows in the menus and is written by its own writer.
#include "output/qvfmenusexportacao.h"
#include "output/qvuformatosexportacao.h"
#include "output/qvumenusexportacao.h"
#include "output/qvusaida.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/rows.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace ombrix::dataset;

namespace {

QStringList visiveis(QMenu &m)
{
    QStringList r;
    for (QAction *a : m.actions())
        if (a->isVisible() && !a->isSeparator())
            r << a->text();
    return r;
}

QAction *item(QMenu &m, const QString &Nome)
{
    for (QAction *a : m.actions())
        if (a->objectName() == Nome)
            return a;
    return nullptr;
}

} // namespace

class TestFormatosExportacao : public QObject
{
    Q_OBJECT
private slots:
    void linhas_data();
    void linhas();
    void unicos();
    void formatoFalso();
};

void TestFormatosExportacao::linhas_data()
{
    QTest::addColumn<int>("indice");
    const auto &l = FormatosExportacao().Linhas();
    for (int i = 0; i < int(l.size()); ++i)
        QTest::newRow(qPrintable(l[size_t(i)].Codigo)) << i;
}

void TestFormatosExportacao::linhas()
{
    QFETCH(int, indice);
    const TRegistroFormatos &r = FormatosExportacao();
    const TFormatoExportacao &f = r.Linhas().at(size_t(indice));
    QCOMPARE(f.Codigo, f.Codigo.toUpper());
    QCOMPARE(r.DoCodigo(f.Codigo), &f);
    QCOMPARE(r.DoCodigo(QLatin1Char('.') + f.Codigo.toLower()), &f);
    QCOMPARE(r.DoArquivo(QStringLiteral("/tmp/a.b/Relatório.") + f.Codigo.toLower()), &f);
    if (!f.LetraTarefa.isNull()) {
        QCOMPARE(r.DaLetra(QStringLiteral(" ") + f.LetraTarefa.toLower()), &f);
        QVERIFY(f.LegendaTarefa.endsWith(QStringLiteral("(*.") + f.Codigo + u')'));
    }
    // The analysis is no export: nothing writes it but the save of the analysis.
    if (f.Analise)
        QVERIFY(!f.EscritorGrade && !f.Documento() && f.Cubo == TEscritaCubo::Nenhuma);
    for (const TItemMenuExportacao &i : f.Itens) {
        // The names follow the rule that names an item after its kind.
        QCOMPARE(CodigoFormatoItem(i.Nome), f.Codigo);
        // A page offers only what it writes (the analysis and the statement are written
        // by the save itself).
        if (f.Analise || f.Instrucao)
            continue;
        for (int p : PaginasTag(i.Tag)) {
            if (p == 10)
                QVERIFY2(f.Documento(), qPrintable(i.Nome));
            else if (p == 12)
                QVERIFY2(f.Cubo != TEscritaCubo::Nenhuma, qPrintable(i.Nome));
            else
                QVERIFY2(bool(f.EscritorGrade), qPrintable(i.Nome));
        }
    }
    for (const auto &[p, legenda] : f.Filtro)
        QVERIFY(!legenda.isEmpty() && p > 0);
}

void TestFormatosExportacao::unicos()
{
    QSet<QString> codigos, nomes;
    QSet<QChar> letras;
    for (const TFormatoExportacao &f : FormatosExportacao().Linhas()) {
        QVERIFY2(!codigos.contains(f.Codigo), qPrintable(f.Codigo));
        codigos << f.Codigo;
        QVERIFY(f.LetraTarefa.isNull() || !letras.contains(f.LetraTarefa));
        letras << f.LetraTarefa;
        for (const TItemMenuExportacao &i : f.Itens) {
            QVERIFY2(!nomes.contains(i.Nome), qPrintable(i.Nome));
            nomes << i.Nome;
        }
    }
    // The task editor's combos list the letters in their own order.
    QString ordem;
    for (const TFormatoExportacao *f : FormatosExportacao().FormatosTarefa())
        ordem += f->LetraTarefa;
    QCOMPARE(ordem, QStringLiteral("EBJWRADPTG12N"));
    QVERIFY(!FormatosExportacao().DoCodigo(QString()));
    QVERIFY(!FormatosExportacao().DaLetra(QStringLiteral("X")));
    QVERIFY(!FormatosExportacao().DoArquivo(QStringLiteral("/tmp/sem extensao")));
}

void TestFormatosExportacao::formatoFalso()
{
    int chamadas = 0;
    TFormatoExportacao falso;
    falso.Codigo = QStringLiteral("FAK");
    falso.Filtro = {{8, QStringLiteral("Falso")}};
    falso.Itens = {{TMenuExportacao::Salvar, QStringLiteral("pmFAK"), QStringLiteral("Formato falso"), 8},
                   {TMenuExportacao::Email, QStringLiteral("pmEmailFAK"), QStringLiteral("Falso por e-mail"), 8}};
    falso.EscritorGrade = [&chamadas](const TFonteExportacao &Fonte, const QString &Caminho, QString *) {
        ++chamadas;
        QFile f(Caminho);
        if (!f.open(QIODevice::WriteOnly))
            return QStringList();
        f.write(QByteArray::number(DatasetRows(*Fonte.Resultado).rowCount()) + ' ' + Fonte.Titulo.toUtf8());
        return QStringList{Caminho};
    };
    TRegistroFormatos registro = FormatosExportacao();
    registro.Acrescente(falso);

    // The menus: offered on its page in both menus, under the code of its row.
    QMenu s, e;
    CrieMenusExportacao(&s, &e, registro);
    QAction *a = item(s, QStringLiteral("pmFAK"));
    QVERIFY(a && item(e, QStringLiteral("pmEmailFAK")));
    QCOMPARE(CodigoFormatoAcao(a), QStringLiteral("FAK"));
    AjusteMenusExportacao(&s, &e, 8, false, true, registro);
    QVERIFY(visiveis(s).contains(QStringLiteral("Formato falso")));
    QVERIFY(visiveis(e).contains(QStringLiteral("Falso por e-mail")));
    AjusteMenusExportacao(&s, &e, 10, false, true, registro);
    QVERIFY(!visiveis(s).contains(QStringLiteral("Formato falso")));
    QVERIFY(!visiveis(e).contains(QStringLiteral("Falso por e-mail")));
    // The suite's own menus do not have it.
    QMenu s2, e2;
    CrieMenusExportacao(&s2, &e2);
    QVERIFY(!item(s2, QStringLiteral("pmFAK")) && !item(e2, QStringLiteral("pmEmailFAK")));

    // The export: its writer writes it on the grid page, and nothing else does.
    MemoryRows m;
    m.addField(Field(QStringLiteral("NOME"), FieldKind::String, 10));
    m.appendRow({QStringLiteral("a")});
    m.appendRow({QStringLiteral("b")});
    TFonteExportacao fonte;
    fonte.Resultado = const_cast<Dataset *>(&m.dataset());
    fonte.Titulo = QStringLiteral("Vendas");
    QTemporaryDir dir;
    const QString alvo = dir.filePath(QStringLiteral("r.fak"));
    QString erro;
    QVERIFY(!ExportacaoDisponivel(8, QStringLiteral("FAK"), fonte));
    QVERIFY(ExporteArquivos(8, alvo, fonte, &erro).isEmpty());
    QVERIFY(!erro.isEmpty());
    QVERIFY(!ExportacaoDisponivel(10, QStringLiteral("FAK"), fonte, registro));
    QCOMPARE(chamadas, 0);
    QCOMPARE(ExporteArquivos(8, alvo, fonte, &erro, registro), QStringList{alvo});
    QCOMPARE(chamadas, 1);
    QFile f(alvo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("2 Vendas"));
}

QTEST_MAIN(TestFormatosExportacao)
#include "tst_formatosexportacao.moc"
