// Filter rows as conditions: the text each operator writes per dialect, the values bound
// instead of written, and a hostile text run against the sample database.
#include "core/qvucontexto.h"
#include "platform/dataset/dataset.h"
#include "platform/erro.h"
#include "query/qvucondicoes.h"
#include "query/qvufiltros.h"
#include "query/qvuoperadores.h"
#include "tests/common/fragmento.h"
#include "tests/common/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using ombrix::test::Server;

namespace {

// Builds a session context that sets only the dialect from an integer code. The rows below pair 0
// with Oracle, 1 with Firebird, 2 with SQL Server, 3 with PostgreSQL and 4 with MySQL.
// Literal(ctx) then writes a fragment in that dialect's syntax.
TContextoSessao sessao(int codigo)
{
    TContextoSessao c;
    c.DefineConexao(CodigoDialeto(codigo), false, {});
    return c;
}

// A row of column Arquivo.Campo: TipoFiltro, the row's data kind and the column's type.
TLinhaFiltro linha(const QString &tipoFiltro, const QString &filtro, const QString &tipoCampo,
                   const QString &campo, const QString &arquivo = QStringLiteral("CLI"))
{
    // Arquivo and Campo together form the qualified column, such as CLI.NOMCLI. Label is the name
    // quoted in refusal messages, as in 'em "Coluna" (CLI.LIMCRE)'.
    TLinhaFiltro l;
    l.TipoFiltro = tipoFiltro;
    l.Filtro = filtro;
    l.TipoCampo = tipoCampo;
    l.Arquivo = arquivo;
    l.Campo = campo;
    l.NomCpo = campo;
    l.Label = QStringLiteral("Coluna");
    // The operator list depends only on TipoFiltro and Filtro, so the same index means different
    // operators for different kinds. For text rows 1 starts and 2 contains; for number rows 3 is a
    // range and 5 is less than.
    l.Operadores = OperadoresDaLinha({tipoFiltro, filtro});
    return l;
}

// The operator by its index or its item.
void escolhe(TLinhaFiltro &l, const QString &operador)
{
    // Takes either an index or an operator's text. Text such as TextoOperador(Vazio) makes toInt
    // fail, and then its position in this row's operator texts is used. An unknown text gives -1,
    // which the tests' QVERIFY(l.Operador >= 0) catches.
    bool numero = false;
    l.Operador = operador.toInt(&numero);
    if (!numero)
        l.Operador = int(TextosOperadores(l.Operadores).indexOf(operador));
}

// The row of a table line: kind TipoFiltro|Filtro|TipoCampo|Campo; escolha the items (de
// is then the chosen index), or "*", the dialog's chosen values and, after "|", its items.
TLinhaFiltro monta(const QString &kind, const QString &operador, QVariant de, const QVariant &ate,
                   const QStringList &escolha)
{
    // kind must have four '|'-separated parts, because k[0] to k[3] are read without a check.
    const QStringList k = kind.split(QLatin1Char('|'));
    TLinhaFiltro l = linha(k[0], k[1], k[2], k[3]);
    escolhe(l, operador);
    // Rows whose Filtro is "0" get a width of 5. The "zero-padded code" row relies on it: "12"
    // becomes '00012'.
    if (k[1] == QStringLiteral("0"))
        l.TamCpo = 5;
    // A leading "*" marks a multiple choice. For {"*","1","2","|","Ativo\t1","Inativo\t2"}, barra
    // is 3, so Selecionados is mid(1,2) = {"1","2"} and Itens is mid(4). Without "|", mid(1,-1)
    // takes everything after "*".
    if (!escolha.isEmpty() && escolha.first() == QStringLiteral("*")) {
        l.MultiplaEscolha = true;
        const qsizetype barra = escolha.indexOf(QStringLiteral("|"));
        l.Selecionados = escolha.mid(1, barra < 0 ? -1 : barra - 1);
        if (barra >= 0)
            l.Itens = escolha.mid(barra + 1);
    } else if (!escolha.isEmpty()) {
        // With a plain item list, de carries the chosen index rather than a value. It moves to
        // ItemEscolhido and de is cleared, so ValorDe stays empty.
        l.Itens = escolha;
        l.ItemEscolhido = de.toInt();
        de = {};
    }
    l.ValorDe = de;
    l.ValorAte = ate;
    // MostraAte depends on the chosen operator, so it must come after escolhe has set Operador.
    l.MostraAte = MostraAte(l.Filtro, l.OperadorEscolhido());
    return l;
}

// The hour-of-day expression that the "hours" row expects, with its trailing space. It turns a
// time into hour*100+minute, so 08:30 compares as 830 and 12:00 as 1200.
const QString ex = QStringLiteral("extract(hour from CLI.DATCAD) * 100 + extract(minute from CLI.DATCAD) ");

} // namespace

// Qt test object. Each private slot is a test, and a slot named X_data supplies the rows QTest
// runs X with.
class TstCondicoes : public QObject
{
    Q_OBJECT

private slots:
    // kind: TipoFiltro|Filtro|TipoCampo|Campo; opcoes: "L" lookup, "C" case-sensitive.
    void condicao_data()
    {
        // Each row gives a filter row, an operator, the values typed, the dialect and options. It
        // also gives the SQL that Literal must produce and the values that must be bound. An empty
        // texto means no condition is expected.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QVariant>("de");
        QTest::addColumn<QVariant>("ate");
        QTest::addColumn<QStringList>("escolha"); // items, or "*" + chosen values of the dialog
        QTest::addColumn<int>("dialeto");
        QTest::addColumn<QString>("opcoes");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QVariantList>("valores");

        const QString nome = QStringLiteral("A|A|A|NOMCLI");
        // Case is ignored by default: the column goes through upper() and the typed "ab" is
        // uppercased to 'AB%'. The same pattern is the bound value.
        QTest::newRow("starts") << nome << "1" << QVariant("ab") << QVariant() << QStringList() << 3 << ""
                                << "upper(CLI.NOMCLI) like 'AB%' escape '!'" << QVariantList{"AB%"};
        // Option "C" turns off case folding, so neither upper() nor uppercasing appears and "aB"
        // is kept as typed.
        QTest::newRow("contains, case-sensitive") << nome << "2" << QVariant("aB") << QVariant() << QStringList() << 3 << "C"
                                                  << "CLI.NOMCLI like '%aB%' escape '!'" << QVariantList{"%aB%"};
        // Negative text operators add "is null or", so rows whose name is null still pass "not
        // contains".
        QTest::newRow("not contains, final") << nome << "4" << QVariant("ab") << QVariant() << QStringList() << 0 << ""
                                             << "(CLI.NOMCLI is null or not(upper(CLI.NOMCLI) like '%AB%' escape '!')) "
                                             << QVariantList{"%AB%"};
        // Option "L" only clears Descreve; the condition text is the same as without it.
        QTest::newRow("not starts, lookup") << nome << "3" << QVariant("ab") << QVariant() << QStringList() << 4 << "L"
                                            << "(CLI.NOMCLI is null or upper(CLI.NOMCLI) not like 'AB%' escape '!') "
                                            << QVariantList{"AB%"};
        // For a memo column the text is trimmed and inner blanks become wildcards: " a b " gives
        // '%A%B%'.
        QTest::newRow("memo contains") << "A|A|4|OBS" << "2" << QVariant(" a b ") << QVariant() << QStringList() << 3 << ""
                                       << "upper(CLI.OBS) like '%A%B%' escape '!'" << QVariantList{"%A%B%"};
        // A backslash stands for itself on every server, the escape character is doubled,
        // "%" and "_" typed stay wildcards.
        QTest::newRow("backslash and escape") << nome << "2" << QVariant("a\\'!b") << QVariant() << QStringList() << 4 << ""
                                              << "upper(CLI.NOMCLI) like '%A\\''!!B%' escape '!'"
                                              << QVariantList{"%A\\'!!B%"};
        // Typed "%" and "_" remain wildcards. On Firebird the pattern is cast to VARCHAR(5), five
        // being the length of 'A%B_%'.
        QTest::newRow("wildcards typed") << nome << "1" << QVariant("a%b_") << QVariant() << QStringList() << 1 << ""
                                         << "upper(CLI.NOMCLI) like CAST('A%B_%' AS VARCHAR(5)) escape '!'"
                                         << QVariantList{"A%B_%"};
        // A value of only blanks yields no condition and no bound values.
        QTest::newRow("blank text") << nome << "1" << QVariant("  ") << QVariant() << QStringList() << 3 << ""
                                    << "" << QVariantList{};
        // A number column filtered as text is cast to VARCHAR on PostgreSQL. The pattern gets no
        // wildcards, so "5" matches only 5. Operator 2 here is "Exceto", written as not like.
        QTest::newRow("number as text, pg") << "A|N|N|SITUAC" << "2" << QVariant("5") << QVariant() << QStringList() << 3 << ""
                                            << "(CLI.SITUAC is null or CAST(CLI.SITUAC AS VARCHAR) not like '5') "
                                            << QVariantList{"5"};
        // MySQL compares the number column with like directly, without a cast.
        QTest::newRow("number as text, my") << "A|N|N|SITUAC" << "1" << QVariant("5") << QVariant() << QStringList() << 4 << ""
                                            << "CLI.SITUAC like '5'" << QVariantList{"5"};

        const QString lim = QStringLiteral("I|N|N|LIMCRE");
        // Bounds typed in reverse are ordered: from 10 and to 5 give between 5 and 10. Whole
        // numbers are bound as qlonglong.
        QTest::newRow("range, bounds ordered") << lim << "3" << QVariant("10") << QVariant("5") << QStringList() << 3 << ""
                                               << "CLI.LIMCRE between 5 and 10" << QVariantList{5LL, 10LL};
        // "1.234,5" is read with a thousands dot and a decimal comma as 1234.5. Firebird casts the
        // text to VARCHAR(6), the length of "1234.5", then to NUMERIC(18,1) for its one decimal.
        QTest::newRow("range, decimal comma") << lim << "3" << QVariant("1.234,5") << QVariant("2000") << QStringList() << 1 << ""
                                              << "CLI.LIMCRE between CAST(CAST('1234.5' AS VARCHAR(6)) AS NUMERIC(18,1)) and 2000"
                                              << QVariantList{QVariant::fromValue(TNumeroSQL{"1234.5"}), 2000LL};
        // Equal bounds collapse to a single equality with one bound value.
        QTest::newRow("range, equal bounds") << lim << "3" << QVariant("7") << QVariant("7") << QStringList() << 3 << ""
                                             << "CLI.LIMCRE = 7" << QVariantList{7LL};
        QTest::newRow("outside range") << lim << "4" << QVariant("1") << QVariant("9") << QStringList() << 3 << ""
                                       << "CLI.LIMCRE not between 1 and 9" << QVariantList{1LL, 9LL};
        // "Exceto" uses only the from value; the 9 typed in Até is ignored.
        QTest::newRow("except") << lim << "2" << QVariant("7") << QVariant("9") << QStringList() << 3 << ""
                                << "CLI.LIMCRE <> 7" << QVariantList{7LL};
        // On PostgreSQL a decimal is bound as TNumeroSQL text and cast to NUMERIC with no
        // precision.
        QTest::newRow("less than, point") << lim << "5" << QVariant("3.5") << QVariant() << QStringList() << 3 << ""
                                          << "CLI.LIMCRE < CAST('3.5' AS NUMERIC)"
                                          << QVariantList{QVariant::fromValue(TNumeroSQL{"3.5"})};
        // Decimals are exact (bound as text, cast on the server), whole numbers stay whole.
        QTest::newRow("decimal, mysql") << lim << "1" << QVariant("4.344,20") << QVariant() << QStringList() << 4 << ""
                                        << "CLI.LIMCRE = CAST('4344.2' AS DECIMAL(5,1))"
                                        << QVariantList{QVariant::fromValue(TNumeroSQL{"4344.2"})};
        // Oracle converts with TO_NUMBER, giving NLS_NUMERIC_CHARACTERS so that '.' is read as the
        // decimal mark in this call. "0.50" loses its trailing zero and becomes 0.5.
        QTest::newRow("decimal, oracle") << lim << "5" << QVariant("0.50") << QVariant() << QStringList() << 0 << ""
                                         << "CLI.LIMCRE < TO_NUMBER('0.5', '9D9', 'NLS_NUMERIC_CHARACTERS=''.,''')"
                                         << QVariantList{QVariant::fromValue(TNumeroSQL{"0.5"})};
        // The DECIMAL precision counts digits without the sign. "-1.25" has 3 digits, 2 of them
        // decimals; likewise "4344.2" on MySQL gives DECIMAL(5,1).
        QTest::newRow("decimal, sql server") << lim << "6" << QVariant("-1.25") << QVariant() << QStringList() << 2 << ""
                                             << "CLI.LIMCRE > CAST('-1.25' AS DECIMAL(3,2))"
                                             << QVariantList{QVariant::fromValue(TNumeroSQL{"-1.25"})};
        // These bounds differ only in the 18th decimal, which a double cannot tell apart. They are
        // still ordered correctly, ...001 before ...002, because the comparison is exact.
        QTest::newRow("decimal bounds ordered exactly") << lim << "3" << QVariant("10.000000000000000002") << QVariant("10.000000000000000001")
                                                        << QStringList() << 3 << ""
                                                        << "CLI.LIMCRE between CAST('10.000000000000000001' AS NUMERIC) and "
                                                           "CAST('10.000000000000000002' AS NUMERIC)"
                                                        << QVariantList{QVariant::fromValue(TNumeroSQL{"10.000000000000000001"}),
                                                                        QVariant::fromValue(TNumeroSQL{"10.000000000000000002"})};
        // "7,00" has no fractional part, so it becomes the whole number 7, bound as qlonglong with
        // no cast.
        QTest::newRow("whole decimal") << lim << "1" << QVariant("7,00") << QVariant() << QStringList() << 3 << ""
                                       << "CLI.LIMCRE = 7" << QVariantList{7LL};
        QTest::newRow("greater than") << lim << "6" << QVariant("3") << QVariant() << QStringList() << 3 << ""
                                      << "CLI.LIMCRE > 3" << QVariantList{3LL};
        // A blank Até turns a range into a lower bound only.
        QTest::newRow("range, only from") << lim << "3" << QVariant("3") << QVariant("") << QStringList() << 3 << ""
                                          << "CLI.LIMCRE >= 3" << QVariantList{3LL};
        QTest::newRow("zero-padded code") << "I|0|A|DOCUME" << "1" << QVariant("12") << QVariant() << QStringList() << 3 << ""
                                          << "CLI.DOCUME = '00012'" << QVariantList{"00012"};

        const QString dat = QStringLiteral("I|D|D|DATCAD");
        const QVariant d1 = QDate(2024, 3, 1), d2 = QDate(2024, 3, 31);
        // A range on a date column is half-open and ends at the day after Até: 31/03 gives <
        // 04/01. Oracle writes the moments with TO_DATE in MM/DD/YYYY form.
        QTest::newRow("dates, oracle") << dat << "1" << d1 << d2 << QStringList() << 0 << ""
                                       << "(CLI.DATCAD >= TO_DATE('03/01/2024 00:00:00', 'MM/DD/YYYY HH24:MI:SS') and "
                                          "CLI.DATCAD < TO_DATE('04/01/2024 00:00:00', 'MM/DD/YYYY HH24:MI:SS'))"
                                       << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                                       QDateTime(QDate(2024, 4, 1), QTime(0, 0))};
        // Dates typed in reverse are ordered as well; PostgreSQL writes ISO-style text.
        QTest::newRow("dates swapped, pg") << dat << "1" << d2 << d1 << QStringList() << 3 << ""
                                           << "(CLI.DATCAD >= '2024-03-01 00:00:00' and CLI.DATCAD < '2024-04-01 00:00:00')"
                                           << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                                           QDateTime(QDate(2024, 4, 1), QTime(0, 0))};
        // The complement of the day range is "before the first day or on/after the day after the
        // last", joined with or.
        QTest::newRow("dates except, firebird") << dat << "2" << d1 << d2 << QStringList() << 1 << ""
                                                << "(CLI.DATCAD < cast('03/01/2024 00:00:00' as timestamp) or "
                                                   "CLI.DATCAD >= cast('04/01/2024 00:00:00' as timestamp))"
                                                << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                                                QDateTime(QDate(2024, 4, 1), QTime(0, 0))};
        // Operator 37 on a date compares strictly before the date's midnight.
        QTest::newRow("before date") << dat << "37" << d1 << QVariant() << QStringList() << 3 << ""
                                     << "CLI.DATCAD < '2024-03-01 00:00:00'"
                                     << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(0, 0))};
        // Operator 38 on a date means from the next day on, so 01/03 gives >= 03/02. MySQL writes
        // the date with slashes.
        QTest::newRow("after date") << dat << "38" << d1 << QVariant() << QStringList() << 4 << ""
                                    << "CLI.DATCAD >= '2024/03/02 00:00:00'"
                                    << QVariantList{QDateTime(QDate(2024, 3, 2), QTime(0, 0))};
        // a date-time column: the pickers' times when they differ, the moment of a single date
        const QString dth = QStringLiteral("I|@|@|DATENT");
        // On a date-time column, two distinct moments are kept as typed and compared inclusively
        // with between.
        QTest::newRow("moments, pg") << dth << "1" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 0)))
                                     << QVariant(QDateTime(QDate(2024, 3, 2), QTime(17, 30))) << QStringList() << 3 << ""
                                     << "CLI.DATENT between '2024-03-01 08:00:00' and '2024-03-02 17:30:00'"
                                     << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(8, 0)),
                                                     QDateTime(QDate(2024, 3, 2), QTime(17, 30))};
        // Excluding a range of moments uses strict < and > on the exact moments, unlike the date
        // case's >= next day.
        QTest::newRow("moments except, firebird") << dth << "2" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 0)))
                                                  << QVariant(QDateTime(QDate(2024, 3, 2), QTime(17, 30))) << QStringList() << 1 << ""
                                                  << "(CLI.DATENT < cast('03/01/2024 08:00:00' as timestamp) or "
                                                     "CLI.DATENT > cast('03/02/2024 17:30:00' as timestamp))"
                                                  << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(8, 0)),
                                                                  QDateTime(QDate(2024, 3, 2), QTime(17, 30))};
        // After a moment is strictly greater than that exact moment.
        QTest::newRow("after a moment") << dth << "38" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(10, 0)))
                                        << QVariant() << QStringList() << 3 << ""
                                        << "CLI.DATENT > '2024-03-01 10:00:00'"
                                        << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(10, 0))};
        // Plain dates on a date-time column cover whole days: one day 01/03 becomes >= 01/03 00:00
        // and < 02/03 00:00.
        QTest::newRow("one day of date-times, firebird") << dth << "1" << QVariant(QDate(2024, 3, 1))
                                                         << QVariant(QDate(2024, 3, 1))
                                                         << QStringList() << 1 << ""
                                                         << "(CLI.DATENT >= cast('03/01/2024 00:00:00' as timestamp) and "
                                                            "CLI.DATENT < cast('03/02/2024 00:00:00' as timestamp))"
                                                         << QVariantList{QDateTime(QDate(2024, 3, 1), QTime(0, 0)),
                                                                         QDateTime(QDate(2024, 3, 2), QTime(0, 0))};
        // a typed midnight is that moment, not the whole day: "Até 05/11/2025 00:00:00" and
        // "Maior que data 04/11/2025 00:00:00"
        QTest::newRow("until a typed midnight, pg") << dth << "1" << QVariant(QDateTime(QDate(2025, 11, 4), QTime(8, 0)))
                                                    << QVariant(QDateTime(QDate(2025, 11, 5), QTime(0, 0)))
                                                    << QStringList() << 3 << ""
                                                    << "CLI.DATENT between '2025-11-04 08:00:00' and '2025-11-05 00:00:00'"
                                                    << QVariantList{QDateTime(QDate(2025, 11, 4), QTime(8, 0)),
                                                                    QDateTime(QDate(2025, 11, 5), QTime(0, 0))};
        // Typed text with an explicit 00:00:00 is a moment, so after it means strictly greater.
        QTest::newRow("after a typed midnight, pg") << dth << "38" << QVariant(QStringLiteral("04/11/2025 00:00:00"))
                                                    << QVariant() << QStringList() << 3 << ""
                                                    << "CLI.DATENT > '2025-11-04 00:00:00'"
                                                    << QVariantList{QDateTime(QDate(2025, 11, 4), QTime(0, 0))};
        // The same text without a time is a day, so "after" starts at the next midnight, 05/11.
        QTest::newRow("after a day of date-times, pg") << dth << "38" << QVariant(QStringLiteral("04/11/2025"))
                                                       << QVariant() << QStringList() << 3 << ""
                                                       << "CLI.DATENT >= '2025-11-05 00:00:00'"
                                                       << QVariantList{QDateTime(QDate(2025, 11, 5), QTime(0, 0))};
        QTest::newRow("no date") << dat << "1" << QVariant() << QVariant() << QStringList() << 3 << ""
                                 << "" << QVariantList{};
        // Kind H compares only the time of day through the extract expression. The bounds are
        // ordered to 830 and 1200 and bound as int rather than qlonglong.
        QTest::newRow("hours") << "I|H|@|DATCAD" << "3" << QVariant(QTime(12, 0)) << QVariant(QTime(8, 30))
                               << QStringList() << 3 << "" << ex + " between 830 and 1200" << QVariantList{830, 1200};

        // On Oracle a blank-only text trimmed by ltrim is an empty string, which Oracle treats as
        // NULL. So "Vazio" catches blanks as well as nulls.
        QTest::newRow("empty, oracle text") << nome << TextoOperador(TOperadorFiltro::Vazio) << QVariant() << QVariant() << QStringList() << 0 << ""
                                            << "ltrim(CLI.NOMCLI) IS NULL" << QVariantList{};
        QTest::newRow("empty, mysql") << nome << TextoOperador(TOperadorFiltro::Vazio) << QVariant() << QVariant() << QStringList() << 4 << ""
                                      << "(CLI.NOMCLI is Null)" << QVariantList{};
        // "Preenchido" on a number is a plain not-null test with nothing bound.
        QTest::newRow("filled, oracle number") << lim << TextoOperador(TOperadorFiltro::Preenchido) << QVariant() << QVariant() << QStringList() << 0 << ""
                                               << "CLI.LIMCRE IS NOT NULL" << QVariantList{};

        const QString sit = QStringLiteral("D|N|N|SITUAC");
        // Domain items are "label\tcode"; the code after the tab is what the condition compares.
        const QStringList itens{"Ativo\t1", "Inativo\t2"};
        // Index 1 picks "Inativo\t2", so the condition compares with code 2.
        QTest::newRow("domain") << sit << "1" << QVariant(1) << QVariant() << itens << 3 << ""
                                << "CLI.SITUAC = 2" << QVariantList{2LL};
        QTest::newRow("domain except") << sit << "2" << QVariant(0) << QVariant() << itens << 3 << ""
                                       << "CLI.SITUAC <> 1" << QVariantList{1LL};
        // With "*", the selected codes go straight into the list, giving not in (1, 2) with both
        // bound.
        QTest::newRow("domain, multiple out") << sit << TextoOperador(TOperadorFiltro::MultiplaExclusao) << QVariant() << QVariant()
                                              << QStringList{"*", "1", "2"} << 3 << ""
                                              << "CLI.SITUAC not in (1, 2)" << QVariantList{1LL, 2LL};
        // A text domain quotes each code and binds them as strings.
        QTest::newRow("domain text, multiple in") << "D|A|A|TIPPES" << TextoOperador(TOperadorFiltro::MultiplaInclusao) << QVariant() << QVariant()
                                                  << QStringList{"*", "F", "J"} << 3 << ""
                                                  << "CLI.TIPPES in ('F', 'J')" << QVariantList{"F", "J"};
        const QString lis = QStringLiteral("V|A|A|CODFIL");
        // For a value list, the item's text after the tab is itself a condition. Its double-quoted
        // literal is written with single quotes and bound as "S".
        QTest::newRow("value list") << lis << "1" << QVariant(0) << QVariant()
                                    << QStringList{"Sul\t(FIL.REGIAO = \"S\")", "Norte\t(FIL.REGIAO = \"N\")"} << 3 << ""
                                    << "(FIL.REGIAO = 'S')" << QVariantList{"S"};
        // Excluding several value-list items negates each item's condition and joins them with
        // and.
        QTest::newRow("value list, multiple out") << lis << TextoOperador(TOperadorFiltro::MultiplaExclusao) << QVariant() << QVariant()
                                                  << QStringList{"*", "(FIL.REGIAO = \"S\")", "(FIL.REGIAO = \"N\")"} << 3 << ""
                                                  << "(NOT(FIL.REGIAO = 'S') and NOT(FIL.REGIAO = 'N'))"
                                                  << QVariantList{"S", "N"};
        // Operator 0 yields no condition even when a value was typed.
        QTest::newRow("all") << nome << "0" << QVariant("ab") << QVariant() << QStringList() << 3 << ""
                             << "" << QVariantList{};
    }
    void condicao()
    {
        QFETCH(QString, kind);
        QFETCH(QString, operador);
        QFETCH(QVariant, de);
        QFETCH(QVariant, ate);
        QFETCH(QStringList, escolha);
        QFETCH(int, dialeto);
        QFETCH(QString, opcoes);
        QFETCH(QString, texto);
        QFETCH(QVariantList, valores);

        // Builds the row exactly as the table describes; a failed operator lookup stops the row
        // here.
        TLinhaFiltro l = monta(kind, operador, de, ate, escolha);
        QVERIFY(l.Operador >= 0);

        TOpcoesCondicao o;
        // "L" turns off the description, and "C" asks for a case-sensitive comparison.
        o.Descreve = !opcoes.contains(QLatin1Char('L'));
        o.Diferenciar = opcoes.contains(QLatin1Char('C'));
        const TContextoSessao ctx = sessao(dialeto);
        const TCondicaoFiltro c = MontaCondicaoFiltro(l, ctx, o);
        QCOMPARE(c.Condicao.Literal(ctx), texto);
        QCOMPARE(c.Condicao.Valores, valores);
        // ComValor must be true only when text was produced and values were bound. "empty, oracle
        // text" has text but no values, so it expects false.
        QCOMPARE(c.ComValor, !texto.isEmpty() && !valores.isEmpty());
    }

    // The grid's "F" over a date-time column: a "De" with a fraction of a second keeps it,
    // and a typed midnight is that moment; the dataset's filter takes the records between.
    void gradeComMomentos()
    {
        using namespace ombrix::dataset;
        // One DateTime column holding 08:30:00.000 and 08:30:00.700 on 07/03, and midnight and
        // 09:00 on 05/11.
        Dataset ds;
        ds.addField(Field(QStringLiteral("COLUNA1"), FieldKind::DateTime));
        const QList<QDateTime> entregas{QDateTime(QDate(2025, 3, 7), QTime(8, 30)),
                                        QDateTime(QDate(2025, 3, 7), QTime(8, 30, 0, 700)),
                                        QDateTime(QDate(2025, 11, 5), QTime(0, 0)),
                                        QDateTime(QDate(2025, 11, 5), QTime(9, 0))};
        for (const QDateTime &d : entregas)
            ds.appendRow({d});
        ds.open();
        // Turns the row into the dataset's filter text for COLUNA1 and lists the times of the
        // visible records, reading each through rowAt. Filtering is switched off at the end so the
        // next call starts from all four records.
        const auto filtra = [&ds](const TLinhaFiltro &l, const QString &esperado) {
            const QString c = CondicaoResultado(l, {QStringLiteral("COLUNA1"), false, false});
            QVERIFY2(ds.setFilterText(c), qPrintable(c));
            ds.setFiltered(true);
            QStringList vistos;
            for (int p = 0; p < ds.recordCount(); ++p)
                vistos << ds.value(ds.rowAt(p), 0).toDateTime().toString(QStringLiteral("dd/MM HH:mm:ss.zzz"));
            ds.setFiltered(false);
            QCOMPARE(vistos.join(u'|'), esperado);
        };
        // Starts with De 08:30:00.500 and Até 09:00 on 07/03; the texts typed below replace these
        // bounds.
        TLinhaFiltro l = monta(QStringLiteral("I|@|@|ENTREGA"), QStringLiteral("1"),
                               QDateTime(QDate(2025, 3, 7), QTime(8, 30, 0, 500)), QDateTime(QDate(2025, 3, 7), QTime(9, 0)),
                               {});
        // DefinaValorFiltro returns an empty string when it accepts the text. The second argument
        // picks the bound: false for De, true for Até.
        QCOMPARE(DefinaValorFiltro(l, false, QStringLiteral("07/03/2025 08:30:00.5")), QString());
        // The half second is kept, so 08:30:00.000 falls outside and only 08:30:00.700 remains.
        filtra(l, QStringLiteral("07/03 08:30:00.700"));
        QCOMPARE(DefinaValorFiltro(l, false, QStringLiteral("04/11/2025")), QString());
        QCOMPARE(DefinaValorFiltro(l, true, QStringLiteral("05/11/2025 00:00:00")), QString());
        // Até typed with 00:00:00 is that moment, so 05/11 09:00 is left out.
        filtra(l, QStringLiteral("05/11 00:00:00.000"));
        QCOMPARE(DefinaValorFiltro(l, true, QStringLiteral("05/11/2025")), QString());
        // Até typed as a bare date covers the whole day, so both records on 05/11 pass.
        filtra(l, QStringLiteral("05/11 00:00:00.000|05/11 09:00:00.000"));
    }

    // The readable line of each row kind and operator.
    void descricao_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QVariant>("de");
        QTest::addColumn<QVariant>("ate");
        QTest::addColumn<QStringList>("escolha");
        QTest::addColumn<QString>("texto");

        const QString nome = QStringLiteral("A|A|A|NOMCLI");
        // The description starts with a blank and the row's Hint, which descricao sets to
        // "Cliente".
        QTest::newRow("starts") << nome << "1" << QVariant("ab") << QVariant() << QStringList()
                                << " Cliente: Inicia com \"ab\"";
        // the line names the operator once ("Só se Contém" is not put in front again)
        QTest::newRow("contains") << nome << "2" << QVariant("a.b") << QVariant() << QStringList()
                                  << " Cliente: Contém \"a,b\"";
        // For a number column filtered as text, operator 2 reads "Exceto".
        QTest::newRow("number as text, except") << "A|N|N|SITUAC" << "2" << QVariant("5") << QVariant() << QStringList()
                                                << " Cliente: Exceto \"5\"";
        QTest::newRow("not starts") << nome << "3" << QVariant("ab") << QVariant() << QStringList()
                                    << " Cliente: Não inicia com \"ab\"";
        QTest::newRow("not contains") << nome << "4" << QVariant("ab") << QVariant() << QStringList()
                                      << " Cliente: Não Contém \"ab\"";
        QTest::newRow("number as text") << "A|N|N|SITUAC" << "1" << QVariant("5") << QVariant() << QStringList()
                                        << " Cliente: Somente \"5\"";
        // No description is produced when there is no condition, as for blank text or "all".
        QTest::newRow("blank text") << nome << "1" << QVariant(" ") << QVariant() << QStringList() << "";
        QTest::newRow("all") << nome << "0" << QVariant("ab") << QVariant() << QStringList() << "";

        const QString lim = QStringLiteral("I|N|N|LIMCRE");
        // Bounds are ordered here too, and decimals are shown with a comma: "10,5".
        QTest::newRow("range ordered, comma") << lim << "3" << QVariant("10,5") << QVariant("5") << QStringList()
                                              << " Cliente: 5 a 10,5";
        QTest::newRow("outside range") << lim << "4" << QVariant("1") << QVariant("9") << QStringList()
                                       << " Cliente: Não é de 1 a 9";
        // Equal bounds are described by a single value.
        QTest::newRow("equal bounds") << lim << "3" << QVariant("7") << QVariant("7") << QStringList() << " Cliente: 7";
        QTest::newRow("except") << lim << "2" << QVariant("7") << QVariant("9") << QStringList()
                                << " Cliente: Exceto 7";
        // The typed "3.5" is described as "3,5".
        QTest::newRow("less than") << lim << "5" << QVariant("3.5") << QVariant() << QStringList()
                                   << " Cliente: Menor que 3,5";

        const QString dat = QStringLiteral("I|D|D|DATCAD");
        const QVariant d1 = QDate(2024, 3, 1), d2 = QDate(2024, 3, 31);
        // Dates are shown as dd/MM/yyyy and in order, whatever order they were typed in.
        QTest::newRow("dates swapped") << dat << "1" << d2 << d1 << QStringList() << " Cliente: 01/03/2024 a 31/03/2024";
        QTest::newRow("dates except") << dat << "2" << d1 << d2 << QStringList()
                                      << " Cliente: Não é de 01/03/2024 a 31/03/2024";
        QTest::newRow("before date") << dat << "37" << d1 << QVariant() << QStringList()
                                     << " Cliente: Menor que data (01/03/2024)";
        QTest::newRow("date and time") << "I|@|@|DATCAD" << "1" << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 0)))
                                       << QVariant(QDateTime(QDate(2024, 3, 2), QTime(18, 0))) << QStringList()
                                       << " Cliente: 01/03/2024 08:00:00 a 02/03/2024 18:00:00";
        QTest::newRow("no date") << dat << "1" << QVariant() << QVariant() << QStringList() << "";
        // The hours kind names its operator with "Somente Intervalo" and shows HH:mm.
        QTest::newRow("hours") << "I|H|@|DATCAD" << "3" << QVariant(QTime(12, 0)) << QVariant(QTime(8, 30))
                               << QStringList() << " Cliente: Somente Intervalo 08:30 a 12:00";

        QTest::newRow("empty") << nome << TextoOperador(TOperadorFiltro::Vazio) << QVariant() << QVariant() << QStringList() << " Cliente: Vazio";
        QTest::newRow("filled") << lim << TextoOperador(TOperadorFiltro::Preenchido) << QVariant() << QVariant() << QStringList()
                                << " Cliente: Preenchido";

        const QString sit = QStringLiteral("D|N|N|SITUAC");
        const QStringList itens{"Ativo\t1", "Inativo\t2"};
        // A domain is described by the chosen item's label, not its code.
        QTest::newRow("domain") << sit << "1" << QVariant(1) << QVariant() << itens << " Cliente: Inativo";
        QTest::newRow("domain except") << sit << "2" << QVariant(0) << QVariant() << itens
                                       << " Cliente: Exceto \"Ativo\"";
        // The labels for the selected codes come from the items given after "|".
        QTest::newRow("domain, multiple out") << sit << TextoOperador(TOperadorFiltro::MultiplaExclusao) << QVariant() << QVariant()
                                              << QStringList{"*", "1", "2", "|", "Ativo\t1", "Inativo\t2"}
                                              << " Cliente: Exceto Ativo, Inativo";
        QTest::newRow("value list") << "V|A|A|CODFIL" << "1" << QVariant(1) << QVariant()
                                    << QStringList{"Sul\t(FIL.REGIAO = \"S\")", "Norte\t(FIL.REGIAO = \"N\")"}
                                    << " Cliente: Norte";
    }
    void descricao()
    {
        QFETCH(QString, kind);
        QFETCH(QString, operador);
        QFETCH(QVariant, de);
        QFETCH(QVariant, ate);
        QFETCH(QStringList, escolha);
        QFETCH(QString, texto);

        TLinhaFiltro l = monta(kind, operador, de, ate, escolha);
        QVERIFY(l.Operador >= 0);
        l.Hint = QStringLiteral("Cliente");
        // The same row gives no description when Descreve is false.
        QCOMPARE(MontaCondicaoFiltro(l, sessao(3)).Descricao, texto);
        TOpcoesCondicao lookup;
        lookup.Descreve = false;
        QCOMPARE(MontaCondicaoFiltro(l, sessao(3), lookup).Descricao, QString());
    }

    // A function's parameter row: no condition, the line names the function; a value-list
    // parameter gives the value of its item's condition.
    void parametro()
    {
        // A parameter row's Campo holds the function's parameter names, and Arquivo names "FUN".
        TLinhaFiltro l = linha("I", "D", "D", ":DATA_INICIAL, DATA_FINAL", "FUN");
        l.Parametro = true;
        l.NomeFuncao = QStringLiteral("Vendas");
        l.Hint = QStringLiteral("Período");
        escolhe(l, QStringLiteral("1"));
        l.ValorDe = QDate(2024, 3, 1);
        l.ValorAte = QDate(2024, 3, 31);
        // A parameter yields no condition; its description puts the function's name before the
        // hint.
        TCondicaoFiltro c = MontaCondicaoFiltro(l, sessao(3));
        QVERIFY(c.Condicao.isEmpty());
        QCOMPARE(c.Descricao, QStringLiteral(" Vendas: Período: 01/03/2024 a 31/03/2024"));
        // For this date range, ValorParametro gives just the from date.
        QCOMPARE(ValorParametro(l).Valores, QVariantList{QDate(2024, 3, 1)});

        // A value-list parameter takes its value from the literal inside the chosen item's
        // condition.
        TLinhaFiltro v = linha("V", "A", "A", ":REGIAO", "FUN");
        v.Parametro = true;
        v.NomeFuncao = QStringLiteral("Vendas");
        v.Hint = QStringLiteral("Região");
        v.Operador = 1;
        v.Itens = QStringList{"Sul\t(FIL.REGIAO = \"S\")", "Norte\t(FIL.REGIAO = \"N\")"};
        v.ItemEscolhido = 1;
        const TFragmentoSQL f = ValorParametro(v);
        // The value is written as a quoted literal and also bound as the text "N".
        QCOMPARE(f.Literal(sessao(3)), QStringLiteral("'N'"));
        QCOMPARE(f.Valores, QVariantList{QStringLiteral("N")});
        QCOMPARE(MontaCondicaoFiltro(v, sessao(3)).Descricao, QStringLiteral(" Vendas:  Região: Norte"));
        v.Itens = QStringList{"Cinco\t(FIL.NUMERO = 5)"};
        v.ItemEscolhido = 0;
        // A number in the item's condition comes out unquoted.
        QCOMPARE(ValorParametro(v).Literal(sessao(3)), QStringLiteral("5"));
    }

    // A typed number that is none, or that the column cannot hold, is refused by name.
    void badNumberIsRefused_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("mensagem");
        // A text that is not a number is refused with a message naming the label and the column.
        QTest::newRow("not a number") << "1 or 1=1" << "Número inválido em \"Coluna\" (CLI.LIMCRE): \"1 or 1=1\"";
        // The message's limit of 10 digits before the comma matches TamCpo 12 less NumDec 2, as
        // set in the test below.
        QTest::newRow("beyond the column") << "99999999999999999999999"
                                           << "Número grande demais (até 10 dígitos antes da vírgula) em \"Coluna\" "
                                              "(CLI.LIMCRE): \"99999999999999999999999\"";
        // The minus sign does not count, but eleven digits before the comma do.
        QTest::newRow("eleven digits") << "-12345678901,5"
                                       << "Número grande demais (até 10 dígitos antes da vírgula) em \"Coluna\" "
                                          "(CLI.LIMCRE): \"-12345678901,5\"";
        // Leading zeros do not count: 9999999999 has exactly 10 digits, so the value fits and the
        // expected message is empty.
        QTest::newRow("fits") << "0009999999999,99" << "";
    }
    void badNumberIsRefused()
    {
        QFETCH(QString, valor);
        QFETCH(QString, mensagem);
        TLinhaFiltro l = linha("I", "N", "F", "LIMCRE");
        l.TamCpo = 12;
        l.NumDec = 2;
        // Operator 3 is the range, so the value below goes into Até.
        l.Operador = 3;
        l.ValorDe = QStringLiteral("1");
        // The window's editor says so as the value is typed; the row keeps its former value
        // (and the editor the text typed).
        QCOMPARE(DefinaValorFiltro(l, true, valor), mensagem);
        // When the text is refused, ValorAte keeps its former, empty value; when accepted, it
        // holds the typed text.
        QCOMPARE(l.ValorAte.toString(), mensagem.isEmpty() ? valor : QString());
        // A saved format or the command line gives the value as it is.
        l.ValorAte = valor;
        // A bad value set directly makes MontaCondicaoFiltro throw ombrix::Erro of type Conversao
        // with the same message. Reaching the QVERIFY2 means nothing was thrown, which is right
        // only for the row that fits.
        try {
            MontaCondicaoFiltro(l, sessao(1));
            QVERIFY2(mensagem.isEmpty(), "no refusal");
        } catch (const ombrix::Erro &e) {
            QCOMPARE(e.tipo(), ombrix::TipoErro::Conversao);
            QCOMPARE(e.mensagem(), mensagem);
        }
    }

    void rowsJoined()
    {
        TModeloConsulta m;
        TFonteConsulta cli;
        // nada is copied before a gets an operator and value, so it contributes nothing to the
        // joined text.
        TLinhaFiltro a = linha("A", "A", "A", "NOMCLI"), b = linha("I", "N", "N", "LIMCRE"), nada = a;
        a.Operador = 1;
        a.ValorDe = QStringLiteral("x");
        b.Operador = 5;
        b.ValorDe = QStringLiteral("9");
        cli.Filtros = {a, nada, b};
        TFonteConsulta fixa = cli; // its rows come from the unique search
        fixa.BuscaUnica.Checked = true;
        m.Fontes() << cli << fixa;
        const TContextoSessao ctx = sessao(3);
        bool escolheu = false;
        // Conditions from the plain source are joined with "\r\nand ". Nothing comes from the
        // unique-search copy, even though it has the same rows. escolheu reports that some row
        // gave a condition.
        QCOMPARE(CondicaoFiltros(m, ctx, {}, {}, &escolheu).Literal(ctx),
                 QStringLiteral("upper(CLI.NOMCLI) like 'X%' escape '!'\r\nand CLI.LIMCRE < 9"));
        QVERIFY(escolheu);
        // Given existing text "A = B", the result starts with "\r\nand " so it can follow that
        // text; "A = B" itself is not part of the result.
        QCOMPARE(CondicaoFiltros(m, ctx, {}, QStringLiteral("A = B")).Literal(ctx),
                 QStringLiteral("\r\nand upper(CLI.NOMCLI) like 'X%' escape '!'\r\nand CLI.LIMCRE < 9"));
    }

    // Hostile typed texts are bound: the count is that of the names holding the text.
    void hostileTextOnPostgres_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("quote and accent") << QStringLiteral("d'ávila");
        // The injection row contains quotes that would end a literal if the value were written
        // into the SQL text instead of bound.
        QTest::newRow("injection") << QStringLiteral("x' or '1'='1");
    }
    void hostileTextOnPostgres()
    {
        QFETCH(QString, texto);
        {
            OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("condicoes_pg"));
            const TContextoSessao ctx = sessao(3);
            // The expected count is worked out on the client with the same case-folded "contains"
            // the condition uses.
            int esperado = 0;
            QSqlQuery nomes(db);
            QVERIFY2(nomes.exec(QStringLiteral("select NOMCLI from CLIENTES")), qPrintable(nomes.lastError().text()));
            while (nomes.next())
                esperado += nomes.value(0).toString().toUpper().contains(texto.toUpper());
            // The accented row must match at least one name, so a zero count cannot pass
            // unnoticed.
            if (texto.startsWith(QLatin1Char('d')))
                QVERIFY(esperado > 0);

            TLinhaFiltro l = linha("A", "A", "A", "NOMCLI", QStringLiteral("CLIENTES"));
            // Operator 2 on a text row is "contains", matching the count computed above.
            l.Operador = 2;
            l.ValorDe = texto;
            // Joining the fragments keeps the condition's bound values with the text.
            const TFragmentoSQL f =
                TFragmentoSQL("select count(*) from CLIENTES where ") + MontaCondicaoFiltro(l, ctx).Condicao;
            QSqlQuery q(db);
            try {
                // A failure to run the fragment becomes a test failure carrying the error's
                // message.
                ExecutaFragmento(q, f);
            } catch (const ombrix::Erro &e) {
                QFAIL(qPrintable(e.mensagem()));
            }
            QVERIFY(q.next());
            // The count matches only if the quotes and accent were compared as data.
            QCOMPARE(q.value(0).toInt(), esperado);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("condicoes_pg"));
    }
};

// Provides main() without a GUI application. The .moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TstCondicoes)
#include "tst_condicoes.moc"
