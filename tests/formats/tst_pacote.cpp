// The viewer data package: what is written reads back the same, and damaged or hostile
// packages are refused without leaving anything behind.
#include "formats/qvupacote.h"
#include "formats/ucompact.h"
#include "platform/paths.h"

#include "arquivoteste.h"
#include "pacoteteste.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ombrix::pacote;
using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;

using namespace teste;

namespace {

// A failed open is recorded by QVERIFY, which returns from this helper only, so the calling test
// goes on; its later checks, such as reading the file back, show the effect.
void grave(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

// Sets every member of a column property, some on purpose with quotes, a tilde, non-ASCII letters
// and SQL-like text, so that gravaELeMesmoConteudo can compare the whole row after a round trip
// through the package.
TPropriedadesColuna propriedade()
{
    TPropriedadesColuna p;
    p.CODTAB = "VEN";
    p.NOMCPO = "VALOR";
    p.NOMTAB = "Vendas";
    p.NUMDEC = 2;
    p.EXPRES = "SUM(X) || 'a'";
    p.MASCARA = "###,##0.00";
    p.TIPCPO = "F";
    p.FILTROIDX = 3;
    p.FILTRODE = "1";
    p.FILTROATE = "9";
    p.PP_NOMUSU = "Valor~d'água";
    p.PP_LARGURA = 120;
    p.PP_NUMDEC = 4;
    p.PP_ALINHA = "D";
    p.PP_CORFON = 255;
    p.PP_CORFUN = 16777215;
    p.PP_ITALICO = "T";
    p.PP_NEGRITO = "F";
    p.PP_TOTAL = "S";
    p.PP_VISIVEL = "S";
    p.PP_TIPFIL = "A";
    p.PP_CORFONNULL = false;
    // The colour of PP_CORFUN is set yet flagged null, and PP_CORFON the other way round, so the
    // read-back check shows the null flags travel on their own, not derived from the values.
    p.PP_CORFUNNULL = true;
    p.PP_ORDERBY = "D1";
    p.ID = 7;
    p.PP_INDCOL = 2;
    // Given in lower case; gravaELeMesmoConteudo expects COLUNA2 after reading.
    p.FIELDNAME = "coluna2";
    return p;
}

// Builds a grid of eight field kinds with display settings on fields 0 to 2 and deterministic
// rows, so that two calls with the same count give equal data and a read-back can be compared cell
// by cell.
std::shared_ptr<Dataset> grade(int linhas)
{
    auto ds = std::make_shared<Dataset>();
    ds->addField(Field("COLUNA1", FieldKind::String, 30));
    ds->addField(Field("COLUNA2", FieldKind::FMTBcd, 15, 2));
    ds->addField(Field("COLUNA3", FieldKind::Integer));
    ds->addField(Field("COLUNA4", FieldKind::Date));
    ds->addField(Field("COLUNA5", FieldKind::DateTime));
    ds->addField(Field("COLUNA6", FieldKind::Float));
    ds->addField(Field("COLUNA7", FieldKind::Memo));
    ds->addField(Field("COLUNA8", FieldKind::Boolean));
    ds->field(1).displayLabel = "Valor~Total";
    ds->field(1).displayFormat = "###,##0.00";
    ds->field(1).displayWidth = 14;
    ds->field(2).visible = false;
    ds->field(2).tag = 42;
    ds->field(0).alignment = Qt::AlignHCenter;
    for (int i = 0; i < linhas; ++i) {
        const int r = ds->appendRow();
        // Column 0 stays null on rows 3, 10, 17 and so on (i % 7 == 3); gravaELeMesmoConteudo
        // checks row 3.
        if (i % 7 != 3)
            ds->setValue(r, 0, QStringLiteral("Região %1 d'oeste").arg(i % 5));
        // Decimal text built from the row: row 5 gives "15" and "05", so "15.05", the value
        // checked after reading.
        ds->setValue(r, 1, QStringLiteral("%1.%2").arg(i * 3).arg(i % 100, 2, 10, QLatin1Char('0')));
        ds->setValue(r, 2, -i);
        ds->setValue(r, 3, QDate(2024, 1, 1).addDays(i % 400));
        ds->setValue(r, 4, QDateTime(QDate(2025, 6, 30), QTime(13, 45, 10)).addSecs(i));
        // Column 5 stays null whenever i is a multiple of 3, row 0 included.
        if (i % 3)
            ds->setValue(r, 5, i / 8.0);
        // A memo of 300 copies of one letter, cycling a to z over the rows.
        ds->setValue(r, 6, QString(300, QChar(u'a' + i % 26)));
        ds->setValue(r, 7, i % 2 == 0);
    }
    ds->open();
    return ds;
}

// Assembles full package content: a three-row column table, one property row, one rule row, four
// vectors, the grid and a small format document; OxSql and the other subsets stay unset, to check
// that they still come back as empty tables.
TConteudoPacote conteudo(int linhas = 20)
{
    TConteudoPacote c;
    c.OxCol = TabelaColunasPacote();
    for (int i = 0; i < 3; ++i) {
        const int r = c.OxCol->appendRow();
        // Rows get ID 1, 2 and 3; the read-back checks row 2 holds ID 3.
        c.OxCol->setValue(r, c.OxCol->fieldIndex("CODTAB"), QStringLiteral("VEN"));
        c.OxCol->setValue(r, c.OxCol->fieldIndex("ID"), i + 1);
    }
    c.Propriedades << LinhaPropriedade(propriedade());
    QStringList regra;
    for (const QString &n : ColunasRegras())
        regra << n.toLower();
    // Position 3 is the value a rule compares with (membroDeOutroFeitio puts non-numbers there and
    // the error quotes it); "1,5" uses a comma and must still be accepted.
    regra[3] = "1,5";
    regra[8] = "S";
    c.Regras << regra;
    c.Vetores = {{"STRCOD", {"VEN", "CLI"}},
                 {"CMEMOFILTRO", {"Região = 'Sul'", "Ano > 2020"}},
                 {"LABELGRID", {"Vendas"}},
                 {"VERSAO", {VersaoPacote()}}};
    c.Grade = grade(linhas);
    c.Formato = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<FORMATO/>\n");
    return c;
}

// Lists every entry, hidden and system ones included, but not . and ..; the tests compare it with
// an empty list to prove nothing was left behind.
QStringList tudo(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class TstPacote : public QObject {
    Q_OBJECT
    QTemporaryDir m_tmp;      // TMPDIR of the run: every private folder is made here
    QTemporaryDir m_pasta;    // where packages are written
    // Path of the good package, written once in initTestCase and only read by the later tests,
    // which copy or take it apart but never rewrite it.
    QString m_bom;

private slots:
    void initTestCase()
    {
        // Set before anything is written, so every private temporary folder of the run is under
        // m_tmp and the checks on privateTempDir see only what this run made.
        qputenv("TMPDIR", m_tmp.path().toUtf8());
        qunsetenv("OMBRIX_HOME");
        m_bom = m_pasta.filePath("bom.QVD");
        QString erro;
        // The good package holds 20 grid rows, the default of conteudo.
        QVERIFY2(GravePacote(m_bom, conteudo(), &erro), qPrintable(erro));
    }

    void gravaELeMesmoConteudo()
    {
        QList<TCompactFile::Entrada> entradas;
        TCompactFile c;
        QVERIFY(c.ListarArquivos(m_bom, entradas));
        QStringList nomes;
        for (const auto &e : entradas)
            nomes << e.nome;
        // Exact order of the nine members as stored, so a change in member order fails here.
        QCOMPARE(nomes, QStringList({"OX_SQL.DAT", "OX_LIS.DAT", "OX_DOM.DAT", "OX_COL.DAT", "PROPCONSULTA.DAT",
                                     "REGRAS.DAT", "VETORES.DAT", "GRID.DAT", "FORMATO.QVF"}));

        // conteudo is called again for the expected values; being deterministic, it rebuilds the
        // same data that initTestCase wrote.
        const TConteudoPacote o = conteudo();
        TConteudoPacote l;
        QString erro;
        QVERIFY2(LeiaPacote(m_bom, l, &erro), qPrintable(erro));
        QCOMPARE(l.Formato, o.Formato);
        QCOMPARE(l.Regras, o.Regras);
        QCOMPARE(l.Propriedades.size(), 1);
        // Properties are compared through their row form, so every member counts without listing
        // them one by one.
        const TPropriedadesColuna p = PropriedadeDaLinha(l.Propriedades[0]), e = propriedade();
        QCOMPARE(LinhaPropriedade(p), LinhaPropriedade(e));
        QCOMPARE(p.PP_NUMDEC, 4);
        QVERIFY(p.PP_CORFUNNULL && !p.PP_CORFONNULL);
        QCOMPARE(p.FIELDNAME, QStringLiteral("COLUNA2"));
        QCOMPARE(l.Vetor("STRCOD"), QStringList({"VEN", "CLI"}));
        QCOMPARE(l.Vetor("CMEMOFILTRO"), o.Vetor("CMEMOFILTRO"));
        QCOMPARE(l.Vetor("LABELGRID"), QStringList{"Vendas"});
        QCOMPARE(l.Versao(), QStringLiteral("3.3"));
        QVERIFY(!l.TemVetor("PN_GRAFICOABC"));
        // Subsets passed as nothing still travel, empty.
        QVERIFY(l.OxSql && l.OxSql->rowCount() == 0);
        QCOMPARE(l.OxCol->rowCount(), 3);
        QCOMPARE(l.OxCol->value(2, "ID").toInt(), 3);
        QCOMPARE(l.OxCol->field(0).kind, FieldKind::String);

        const Dataset &a = *o.Grade, &b = *l.Grade;
        QCOMPARE(b.fieldCount(), a.fieldCount());
        QCOMPARE(b.rowCount(), a.rowCount());
        for (int f = 0; f < a.fieldCount(); ++f) {
            QCOMPARE(b.field(f).name, a.field(f).name);
            QCOMPARE(b.field(f).kind, a.field(f).kind);
            QCOMPARE(b.field(f).displayLabel, a.field(f).displayLabel);
            QCOMPARE(b.field(f).displayFormat, a.field(f).displayFormat);
            QCOMPARE(b.field(f).displayWidth, a.field(f).displayWidth);
            QCOMPARE(b.field(f).visible, a.field(f).visible);
            // A field's tag is the writing program's own: it does not travel.
            QCOMPARE(b.field(f).tag, 0);
            QCOMPARE(b.field(f).alignment, a.field(f).alignment);
            // Each cell is compared as display text, which covers nulls, dates and decimals the
            // same way.
            for (int r = 0; r < a.rowCount(); ++r)
                QCOMPARE(b.text(r, f), a.text(r, f));
        }
        // Row 5 of column 1 is 5 * 3 = 15 followed by the padded 05.
        QCOMPARE(b.decimalText(5, 1), QStringLiteral("15.05"));
        // Row 3 has 3 % 7 == 3 and row 0 has 0 % 3 == 0, so both cells were never set.
        QVERIFY(b.isNull(3, 0) && b.isNull(0, 5));
        // After a successful read the private temporary folder must be empty: work files are
        // removed.
        QCOMPARE(tudo(ombrix::paths::privateTempDir()), QStringList());
    }

    // Many blocks of rows, a view order and a calculated field.
    void gradeEmBlocos()
    {
        Dataset ds;
        ds.addField(Field("N", FieldKind::LargeInt));
        Field dobro("DOBRO", FieldKind::LargeInt);
        dobro.calculated = true;
        dobro.calculator = [](const Dataset &d, int r) { return d.asInteger(r, 0) * 2; };
        ds.addField(dobro);
        // 140000 rows puts the checked rows 65535, 65536 and 131072 on both sides of multiples of
        // 65536.
        const int n = 140000;
        ds.reserveRows(n);
        for (int i = 0; i < n; ++i)
            ds.appendRow({qint64(i) * 1000003});
        // An index named DESC over N that also lists N as descending; the checks below expect rows
        // in reverse order once it is selected.
        ds.addIndex({"DESC", {"N"}, {"N"}, {}});
        ds.open();
        // The grid is written in the selected view order: read row r holds original row n-1-r, so
        // row 0 reads 139999 * 1000003.
        ds.setIndexName("DESC");
        const QString arq = m_pasta.filePath("grade.DAT");
        GraveGrade(arq, ds);
        Dataset l;
        LeiaGrade(arq, l);
        QCOMPARE(l.rowCount(), n);
        // Calculated fields are stored as plain values: the read field is not calculated yet holds
        // 2 * N, here (n-1-r) * 2000006.
        QVERIFY(!l.field(1).calculated);
        for (int r : {0, 65535, 65536, 131072, n - 1}) {
            QCOMPARE(l.asInteger(r, 0), qint64(n - 1 - r) * 1000003);
            QCOMPARE(l.asInteger(r, 1), qint64(n - 1 - r) * 2000006);
        }
    }

    // Many calculated fields: each record's values are worked out once for all of them
    // (never once per cell written), and a block holds no more records than keep their
    // values within its bound, so the texts here take several blocks of fewer rows.
    void gradeDeMuitosCalculados()
    {
        Dataset ds;
        ds.addField(Field("N", FieldKind::Integer));
        // 300 text fields of 80 characters give about 24000 characters per record, so 2000 records
        // cannot fit in one block.
        const int campos = 300, n = 2000;
        qint64 chamadas = 0;
        for (int k = 0; k < campos; ++k) {
            Field t(QStringLiteral("EXPRES%1").arg(k), FieldKind::String, 80);
            t.calculated = true;
            // Each call adds to chamadas, captured by reference and alive until GraveGrade
            // returns; the total shows how often values were worked out.
            t.calculator = [k, &chamadas](const Dataset &d, int r) {
                ++chamadas;
                return QStringLiteral("%1:%2").arg(k).arg(d.asInteger(r, 0)).leftJustified(80, QLatin1Char('.'));
            };
            ds.addField(t);
        }
        ds.reserveRows(n);
        for (int i = 0; i < n; ++i)
            ds.appendRow({i});
        ds.open();
        const QString arq = m_pasta.filePath("calculados.DAT");
        GraveGrade(arq, ds);
        // At most twice per field and record: 2 * 300 * 2000 = 1,200,000 calls.
        QVERIFY2(chamadas <= qint64(2) * campos * n, qPrintable(QString::number(chamadas)));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(arq.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // The grid member is an SQLite database; this counts its blocks and the largest row count
        // of any block.
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT COUNT(DISTINCT BLOCO), MAX(LINHAS) FROM GRID_BLOCOS", -1, &st, nullptr),
                 SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        const int blocos = sqlite3_column_int(st, 0), maior = sqlite3_column_int(st, 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
        // More than one block, and no block holding all 2000 rows.
        QVERIFY2(blocos > 1 && maior < n, qPrintable(QStringLiteral("%1 blocos de até %2").arg(blocos).arg(maior)));
        Dataset l;
        LeiaGrade(arq, l);
        QCOMPARE(l.rowCount(), n);
        for (int r : {0, 1, n / 2, n - 1})
            for (int k : {0, 150, campos - 1})
                QCOMPARE(l.text(r, 1 + k), QStringLiteral("%1:%2").arg(k).arg(r).leftJustified(80, QLatin1Char('.')));
    }

    // What the suite never writes is refused as damaged, naming the member: a rule that
    // compares with no number, a column table of another shape, a declared size beyond
    // what the column's type admits.
    void membroDeOutroFeitio_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("mensagem");
        // Three texts a rule value cannot be read as: letters, NaN, and 1e309, which is beyond the
        // largest double.
        for (const char *v : {"abc", "NaN", "1e309"})
            QTest::addRow("regra %s", v) << QStringLiteral("regra ") + QLatin1String(v) << QStringLiteral("REGRAS.DAT");
        QTest::newRow("OX_COL de uma coluna X") << "X" << "OX_COL.DAT";
        // 2147483647 is 2^31-1, as both row names say, used as size and as decimals.
        QTest::newRow("decimal de 2^31-1 dígitos") << "decimal" << "GRID.DAT";
        QTest::newRow("texto de 2^31-1 caracteres") << "texto" << "GRID.DAT";
    }

    void membroDeOutroFeitio()
    {
        QFETCH(QString, caso);
        QFETCH(QString, mensagem);
        TConteudoPacote c = conteudo();
        if (caso.startsWith("regra ")) {
            // Position 3 is the rule's compared value.
            c.Regras[0][3] = caso.mid(6);
        } else if (caso == "X") {
            // A column table with a single field X, which the writer accepts (it is written below)
            // and the reader must refuse.
            c.OxCol = std::make_shared<Dataset>();
            c.OxCol->addField(Field("X", FieldKind::String, 10));
            c.OxCol->appendRow({QStringLiteral("x")});
            c.OxCol->open();
        } else {
            c.Grade = std::make_shared<Dataset>();
            c.Grade->addField(caso == "decimal" ? Field("V", FieldKind::FMTBcd, 2147483647, 2147483647)
                                                : Field("V", FieldKind::String, 2147483647));
            c.Grade->open();
        }
        // A fresh folder per row from the XXXXXX template, so rows never share a package file.
        QTemporaryDir pasta(m_pasta.filePath("XXXXXX"));
        const QString arq = pasta.filePath("outro.QVD");
        QString erro;
        if (caso != "X") {
            // The writer refuses such a column or rule itself, naming it; the member is made
            // by hand.
            QVERIFY(!GravePacote(arq, c, &erro));
            QVERIFY2(erro.contains(caso.startsWith("regra ") ? "compara com \"" + caso.mid(6) + "\", que não é um número"
                                                              : QString("o campo V declara o tipo"))
                         && erro.contains("Nada foi gravado"),
                     qPrintable(erro));
            // The refused write leaves no file at the target path.
            QVERIFY(!QFile::exists(arq));
            // A one-row good package is written and then edited member by member, to produce the
            // member the writer would not write.
            QVERIFY(GravePacote(arq, conteudo(1), &erro));
            Membros m = membros(arq);
            if (caso.startsWith("regra "))
                membro(m, "REGRAS.DAT") = alterado(membro(m, "REGRAS.DAT"),
                                                   {"UPDATE REGRAS SET REGRA_VC_VALOR = '" + caso.mid(6) + "'"});
            else
                membro(m, "GRID.DAT") = alterado(membro(m, "GRID.DAT"),
                                                 {"DELETE FROM GRID_BLOCOS", "DELETE FROM GRID_CAMPOS WHERE POSICAO > 0",
                                                  caso == "decimal" ? "UPDATE GRID_CAMPOS SET NOME = 'V', TIPO = 'FMTBCD TEXT(2147483647,2147483647)'"
                                                                    : "UPDATE GRID_CAMPOS SET NOME = 'V', TIPO = 'TEXT(2147483647)'"});
            grave(arq, monte(m));
        } else {
            QVERIFY2(GravePacote(arq, c, &erro), qPrintable(erro));
        }
        TConteudoPacote l;
        QVERIFY(!LeiaPacote(arq, l, &erro));
        // The reader's refusal starts with this fixed text followed by the member's name.
        QVERIFY2(erro.startsWith("O pacote está danificado: o membro " + mensagem), qPrintable(erro));
        QCOMPARE(tudo(ombrix::paths::privateTempDir()), QStringList());
    }

    // A field's tag is the running program's own (a calculated field may keep an address in
    // it): the package stores 0 for every field.
    void etiquetaNaoViaja()
    {
        Membros m = membros(m_bom);
        QTemporaryDir d;
        // The member is written to its own file so that SQLite can open it directly.
        grave(d.filePath("g.db"), membro(m, "GRID.DAT"));
        sqlite3 *db = nullptr;
        QCOMPARE(sqlite3_open(d.filePath("g.db").toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // SUM(TAG <> 0) counts fields with a non-zero tag; the grid of m_bom has tag 42 on field
        // 2, so a count of 0 shows it was not stored.
        QCOMPARE(sqlite3_prepare_v2(db, "SELECT COUNT(*), SUM(TAG <> 0) FROM GRID_CAMPOS", -1, &st, nullptr), SQLITE_OK);
        QCOMPARE(sqlite3_step(st), SQLITE_ROW);
        const int campos = sqlite3_column_int(st, 0), marcados = sqlite3_column_int(st, 1);
        sqlite3_finalize(st);
        sqlite3_close(db);
        QVERIFY(campos > 0);
        QCOMPARE(marcados, 0);
    }

    // A package without a column table (the writer's empty form, VAZIO TEXT) reads as the
    // column table without rows.
    void tabelaColunasVazia()
    {
        TConteudoPacote c = conteudo();
        // No column table at all: the writer stores its empty form, and the reader must build the
        // full table shape with no rows.
        c.OxCol.reset();
        const QString arq = m_pasta.filePath("vazio.QVD");
        QString erro;
        QVERIFY2(GravePacote(arq, c, &erro), qPrintable(erro));
        TConteudoPacote l;
        QVERIFY2(LeiaPacote(arq, l, &erro), qPrintable(erro));
        QCOMPARE(l.OxCol->fieldCount(), TabelaColunasPacote()->fieldCount());
        QCOMPARE(l.OxCol->fieldIndex("VIRTUAL") >= 0, true);
        QCOMPARE(l.OxCol->rowCount(), 0);
    }

    // The package is the user's file, made with the usual mode (0666 less the umask); the
    // work folder of a run is the user's alone.
    void permissoes()
    {
        // umask can only be read by setting it: this sets 0, takes the old mask, and the next line
        // restores it. With a mask of 022 the package is expected at 0644.
        const mode_t mascara = ::umask(0);
        ::umask(mascara);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(m_bom).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), int(0666 & ~mascara));
        // The work folder must be valid and, below, readable by its owner only (0700).
        TPastaPacote pasta;
        QVERIFY(pasta.Valida());
        QCOMPARE(::stat(QFile::encodeName(pasta.Caminho()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);
        // Members extracted under temporary names are the user's alone.
        TCompactFile c;
        c.MostreProgresso = false;
        // Members are extracted under temporary names; each must be 0600, and all nine of them are
        // checked.
        c.CriarAquivoTMP = true;
        QVERIFY(c.ExtrairArquivos(m_bom, pasta.Caminho()));
        QCOMPARE(c.FilesExtractDestino.size(), 9);
        for (const QString &m : c.FilesExtractDestino) {
            QCOMPARE(::stat(QFile::encodeName(m).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 0777), 0600);
        }
    }

    void pacoteRecusado_data()
    {
        QTest::addColumn<Membros>("pacote");
        QTest::addColumn<QString>("mensagem");
        // The nine members of the good package, changed one at a time by the helpers below.
        const Membros bom = membros(m_bom);
        QCOMPARE(bom.size(), 9);
        // Copy of the good members with one member's bytes replaced.
        auto com = [&](const char *nome, const QByteArray &dados) {
            Membros m = bom;
            membro(m, nome) = dados;
            return m;
        };
        // Copy of the good members with one member renamed, its bytes kept.
        auto renomeado = [&](const char *de, const QByteArray &para) {
            Membros m = bom;
            for (auto &p : m)
                if (p.first == de)
                    p.first = para;
            return m;
        };
        const QString nomeInvalido = "nome de membro inválido";
        // The four names below climb out of the folder, are absolute, use a backslash, or are just
        // "..": each is refused by name before extraction.
        QTest::newRow("subindo") << renomeado("GRID.DAT", "../GRID.DAT") << nomeInvalido;
        QTest::newRow("absoluto") << renomeado("GRID.DAT", "/tmp/GRID.DAT") << nomeInvalido;
        QTest::newRow("contrabarra") << renomeado("GRID.DAT", "a\\GRID.DAT") << nomeInvalido;
        QTest::newRow("pontos") << renomeado("GRID.DAT", "..") << nomeInvalido;
        QTest::newRow("sem grade") << renomeado("GRID.DAT", "OUTRO.DAT") << "falta o membro GRID.DAT";
        // 4096 bytes of 'x' are not an SQLite database.
        QTest::newRow("não é sqlite") << com("GRID.DAT", QByteArray(4096, 'x')) << "GRID.DAT";
        Membros copia = bom;
        // The first 1500 bytes of a real column-table member: a database cut short.
        QTest::newRow("sqlite cortado") << com("OX_COL.DAT", membro(copia, "OX_COL.DAT").left(1500))
                                        << "OX_COL.DAT";
        // A table name holding a quote, a DROP and a comment; the reader must refuse the member
        // rather than build SQL from the name.
        QTest::newRow("nome hostil")
            << com("OX_COL.DAT", banco({"CREATE TABLE \"OX_COL\"\"; DROP TABLE x; --\" (A TEXT)"})) << "OX_COL.DAT";
        // A view where a table is expected, with load_extension in its definition; the member is
        // refused as a whole.
        QTest::newRow("visão no lugar da tabela")
            << com("VETORES.DAT", banco({"CREATE VIEW VETORES AS SELECT 'VERSAO' AS VETOR, 0 AS POSICAO, "
                                         "load_extension('/x') AS DESCRICAO"}))
            << "VETORES.DAT";
        // A version newer than the reader knows, and, in the next row, no version row at all; both
        // get the same refusal text.
        QTest::newRow("versão nova")
            << com("VETORES.DAT", banco({"CREATE TABLE VETORES (VETOR CHAR(255), POSICAO INTEGER, DESCRICAO CHAR(255))",
                                         "INSERT INTO VETORES VALUES ('VERSAO', 0, '4.0')"}))
            << TextoVersaoRecusada();
        QTest::newRow("sem versão")
            << com("VETORES.DAT", banco({"CREATE TABLE VETORES (VETOR CHAR(255), POSICAO INTEGER, DESCRICAO CHAR(255))"}))
            << TextoVersaoRecusada();
        // A block that declares 1000 rows and 999999999 bytes while holding one byte: its figures
        // do not agree.
        QTest::newRow("bloco incoerente")
            << com("GRID.DAT", banco({"CREATE TABLE GRID_CAMPOS (POSICAO INTEGER, NOME TEXT, TIPO TEXT, ROTULO TEXT, "
                                      "LARGURA INTEGER, MASCARA TEXT, ALINHAMENTO INTEGER, VISIVEL INTEGER, TAG INTEGER)",
                                      "CREATE TABLE GRID_BLOCOS (BLOCO INTEGER, CAMPO INTEGER, LINHAS INTEGER, "
                                      "TAMANHO INTEGER, DADOS BLOB)",
                                      "INSERT INTO GRID_CAMPOS VALUES (0, 'A', 'INTEGER', '', 0, '', 0, 1, 0)",
                                      "INSERT INTO GRID_BLOCOS VALUES (0, 0, 1000, 999999999, x'00')"}))
            << "GRID.DAT";
        // An empty member list marks the case that pacoteRecusado builds itself, from the first
        // 3000 bytes of the good package.
        QTest::newRow("pacote cortado") << Membros{} << "danificado";
    }

    void pacoteRecusado()
    {
        QFETCH(Membros, pacote);
        QFETCH(QString, mensagem);
        QTemporaryDir pasta(m_pasta.filePath("XXXXXX"));
        const QString arq = pasta.filePath("hostil.QVD");
        QByteArray bytes = monte(pacote);
        if (pacote.isEmpty())
            bytes = monte(membros(m_bom)).left(3000);
        grave(arq, bytes);
        TConteudoPacote c;
        // A marker value: a refused read must leave the content it was given unchanged.
        c.Formato = "antes";
        QString erro;
        QVERIFY(!LeiaPacote(arq, c, &erro));
        QVERIFY2(erro.contains(mensagem), qPrintable(erro));
        QCOMPARE(c.Formato, QByteArray("antes"));
        // Nothing is extracted beside the package, and nothing stays in the private folder.
        QCOMPARE(tudo(pasta.path()), QStringList{"hostil.QVD"});
        QCOMPARE(tudo(ombrix::paths::privateTempDir()), QStringList());
    }

    // Extra members are ignored up to what a package can hold; beyond that the package is
    // refused at once, before anything is extracted.
    void muitosMembros_data()
    {
        QTest::addColumn<int>("extras");
        QTest::addColumn<bool>("abre");
        QTest::newRow("poucos a mais") << 200 << true;
        QTest::newRow("vinte mil vazios") << 20000 << false;
    }

    void muitosMembros()
    {
        QFETCH(int, extras);
        QFETCH(bool, abre);
        Membros m = membros(m_bom);
        for (int i = 0; i < extras; ++i)
            m << qMakePair("E" + QByteArray::number(i) + ".DAT", QByteArray());
        QTemporaryDir pasta(m_pasta.filePath("XXXXXX"));
        const QString arq = pasta.filePath("muitos.QVD");
        grave(arq, monte(m));
        TConteudoPacote c;
        QString erro;
        QCOMPARE(LeiaPacote(arq, c, &erro), abre);
        if (abre)
            QCOMPARE(c.Grade->recordCount(), 20);
        else
            QCOMPARE(erro, TextoMembrosDemais(m.size()));
        QCOMPARE(tudo(pasta.path()), QStringList{"muitos.QVD"});
        QCOMPARE(tudo(ombrix::paths::privateTempDir()), QStringList());
    }

    // A work folder whose run ended without cleaning up (the program was killed) is removed
    // by the next run; the folder of a run still going, which holds its lock, stays.
    // What its reader would refuse the writer refuses first, naming the limit, and the
    // package there before stays as it was; at the limit it writes what its reader opens.
    void alemDoLimiteNaoGravado_data()
    {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<bool>("gravado");
        QTest::addColumn<QString>("limite");  // a part of the refusal
        // The last column of each row is a part of the refusal text; it is empty where the package
        // is written.
        QTest::newRow("2000 colunas") << "campos 2000" << true << "";
        QTest::newRow("2001 colunas") << "campos 2001" << false << "2001 colunas (as virtuais incluídas); um pacote guarda no máximo 2000";
        QTest::newRow("nomes iguais sem caixa") << "nomes" << false << "duas colunas de nome COLUNAI";
        QTest::newRow("propriedades demais") << "propriedades" << false << "50001 propriedades de coluna; um pacote guarda no máximo 50000";
        QTest::newRow("elementos demais") << "elementos" << false << "mais de 200.000 elementos";
        QTest::newRow("análise grande demais") << "bytes" << false << "67.108.864";
    }
    void alemDoLimiteNaoGravado()
    {
        QFETCH(QString, caso);
        QFETCH(bool, gravado);
        QFETCH(QString, limite);
        TConteudoPacote c = conteudo(3);
        if (caso.startsWith("campos")) {
            auto ds = std::make_shared<Dataset>();
            // The number after "campos", for example 2001.
            const int n = caso.section(' ', 1).toInt();
            for (int f = 0; f < n; ++f)
                ds->addField(Field(QStringLiteral("EXPRES%1").arg(f + 1), FieldKind::Float));
            ds->appendRow();
            ds->open();
            c.Grade = ds;
        } else if (caso == "nomes") {
            // Two names the dataset tells apart that are one once upper-cased, as the
            // package stores them (a dotless i).
            auto ds = std::make_shared<Dataset>();
            ds->addField(Field(QStringLiteral("colunai"), FieldKind::Integer));
            ds->addField(Field(QStringLiteral("coluna\u0131"), FieldKind::Integer));
            ds->appendRow();
            ds->open();
            c.Grade = ds;
        } else if (caso == "propriedades") {
            // 50000 copies of the one property plus the original make 50001, the figure in the
            // message.
            for (int i = 0; i < 50000; ++i)
                c.Propriedades << c.Propriedades.first();
        } else if (caso == "elementos") {
            // 200000 REGRA elements plus the root element exceed the 200,000 limit.
            c.Formato = "<?xml version=\"1.0\"?>\n<OMBRIXBI>" + QByteArray("<REGRA/>").repeated(200000) + "</OMBRIXBI>";
        } else if (caso == "bytes") {
            // 64 << 20 is 67,108,864 bytes of text; with the markup around it the document passes
            // the limit the message names.
            c.Formato = "<?xml version=\"1.0\"?>\n<OMBRIXBI><COMENTARIO>" + QByteArray(64 << 20, 'x')
                        + "</COMENTARIO></OMBRIXBI>";
        }
        const QString alvo = m_pasta.filePath("limite.QVD");
        // Content already at the target, which a refused write must leave as it was.
        grave(alvo, "anterior");
        QString erro;
        QCOMPARE(GravePacote(alvo, c, &erro), gravado);
        if (gravado) {
            TConteudoPacote lido;
            QVERIFY2(LeiaPacote(alvo, lido, &erro), qPrintable(erro));
            QCOMPARE(lido.Grade->fieldCount(), c.Grade->fieldCount());
        } else {
            QVERIFY2(erro.contains(limite) && erro.contains("Nada foi gravado"), qPrintable(erro));
            QCOMPARE(teste::leia(alvo), QByteArray("anterior"));
            // Only the target itself matches "limite": no temporary file stays beside it.
            QCOMPARE(tudo(m_pasta.path()).filter("limite"), QStringList{"limite.QVD"});
        }
        QFile::remove(alvo);
    }

    // The writer counts the memory its reader will charge, the values of the virtual
    // columns the viewer builds again included: at the smallest budget it writes a package
    // with, the reader opens that package and takes its virtual columns; below it, it
    // refuses naming the limit.
    void orcamentoDoLeitor_data()
    {
        QTest::addColumn<int>("numericas");
        QTest::addColumn<int>("textos");
        QTest::newRow("sem colunas virtuais") << 0 << 0;
        QTest::newRow("300 + 50 colunas virtuais") << 300 << 50;
    }
    void orcamentoDoLeitor()
    {
        QFETCH(int, numericas);
        QFETCH(int, textos);
        // 2000 rows, the count the refusal text names.
        TConteudoPacote c = conteudo(2000);
        c.VirtuaisNumericas = numericas;
        c.VirtuaisTextos = textos;
        const QString alvo = m_pasta.filePath("orcamento.QVD");
        auto grava = [&](qint64 Maximo, QString *Erro) {
            TLimitesPacote l;
            l.MaximoBytes = Maximo;
            return GravePacote(alvo, c, Erro, l);
        };
        // Binary search for the smallest budget that is written: nao is refused, sim (1 GiB) is
        // written; each step moves one bound to the midpoint, about 30 steps from this range.
        qint64 nao = 0, sim = qint64(1) << 30;
        QVERIFY(grava(sim, nullptr));
        while (sim - nao > 1) {
            const qint64 meio = (sim + nao) / 2;
            (grava(meio, nullptr) ? sim : nao) = meio;
        }
        QString erro;
        QVERIFY(grava(sim, &erro));
        TLimitesPacote l;
        l.MaximoBytes = sim;
        TConteudoPacote lido;
        // Read with the same budget that just let the package be written; the empty argument keeps
        // the default for that parameter.
        QVERIFY2(LeiaPacote(alvo, lido, &erro, {}, l), qPrintable(erro));
        // The virtual column counts are set on what was read, then the reader's check asks whether
        // their values fit the same budget.
        lido.VirtuaisNumericas = numericas;
        lido.VirtuaisTextos = textos;
        QVERIFY2(CabemColunasVirtuais(lido, l, &erro), qPrintable(erro));
        // One byte less is refused, and the refusal names the setting and says nothing was
        // written.
        QVERIFY(!grava(nao, &erro));
        QVERIFY2(erro.contains("PACOTE_MAXIMO_MB") && erro.contains("Nada foi gravado"), qPrintable(erro));
        // With virtual columns the message names their count, 350 in the second row.
        if (numericas + textos > 0)
            QVERIFY2(erro.contains(QStringLiteral("os valores das suas %1 colunas virtuais em 2000 linhas").arg(numericas + textos)),
                     qPrintable(erro));
        QVERIFY(QFile::remove(alvo));
    }

    // The reader names its limit of result columns too.
    void leitorNomeiaOLimiteDeColunas()
    {
        const QString arq = m_pasta.filePath("colunas.QVD");
        QVERIFY(GravePacote(arq, conteudo(1), nullptr));
        Membros m = membros(arq);
        // The inserts run inside one transaction.
        QStringList sql{"BEGIN"};
        // Positions 8 to 2000 add 1993 fields to the eight of the grid, 2001 in all, one more than
        // the reader allows.
        for (int f = 8; f <= 2000; ++f)
            sql << QStringLiteral("INSERT INTO GRID_CAMPOS VALUES (%1, 'X%1', 'INTEGER', '', 10, '', 0, 1, 0)").arg(f);
        sql << "COMMIT";
        membro(m, "GRID.DAT") = alterado(membro(m, "GRID.DAT"), sql);
        grave(arq, monte(m));
        TConteudoPacote lido;
        QString erro;
        QVERIFY(!LeiaPacote(arq, lido, &erro));
        QVERIFY2(erro.contains("mais de 2000 colunas (as virtuais incluídas); um pacote guarda no máximo 2000"),
                 qPrintable(erro));
    }

    void pastaAbandonadaRemovida()
    {
        const QString raiz = ombrix::paths::privateTempDir();
        // A leftover folder named as if from a process 999999, holding a file.
        QVERIFY(QDir(raiz).mkpath("pacote-999999-morto"));
        grave(raiz + "pacote-999999-morto/t1.DAT", "restos");
        QVERIFY(QDir(raiz).mkpath("pacote-1-vivo"));
        // A folder held by a live run: an exclusive lock on the directory itself, taken without
        // waiting (LOCK_NB), so the call fails at once if already locked.
        const int fd = ::open(QFile::encodeName(raiz + "pacote-1-vivo").constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0);
        TConteudoPacote c;
        QString erro;
        // Reading a package runs the cleanup: the folder without a lock goes, the locked one
        // stays, and the read's own work folder is gone too.
        QVERIFY2(LeiaPacote(m_bom, c, &erro), qPrintable(erro));
        QCOMPARE(tudo(raiz), QStringList{"pacote-1-vivo"});
        ::close(fd);
        // With the lock gone, the cleanup removes that folder and reports one removal.
        QCOMPARE(ombrix::paths::removeAbandonedWorkFolders(), 1);
        QCOMPARE(tudo(raiz), QStringList());
    }
};

// QtTest runs the private slots in their declared order, initTestCase first, so m_bom exists
// before any test uses it.
QTEST_GUILESS_MAIN(TstPacote)
#include "tst_pacote.moc"
