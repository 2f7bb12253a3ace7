// The command-line query: its options, the statement it builds in every dialect without a
// server, and real runs on the test servers through the built program.
#include "core/qvufnger_dialeto.h"
#include "core/qvupropcol.h"
#include "query/qvuconsultacli.h"
#include "tests/query/montaconsultafixture.h"
#include "tests/common/programa.h"
#include "tests/common/testdb.h"

#include <QBuffer>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The column registry of the query the cases build.
TRegistroPropColuna registro;
} // namespace


using ombrix::test::Server;

namespace {

// Customers and their orders as the sample writes them: columns qualified with their
// table, the order total summable.
TDicionario dicionario()
{
    // Each column's EXPRES is CODTAB.NOMCPO, already qualified; TIPDAD is A for a column of type A
    // and N for every other type, and TOTALIZADO is T only for a column marked summable, here
    // PED.VALTOT.
    TDicionario d;
    auto coluna = [&d](const char *Cod, const char *NomCpo, const char *Nome, const char *TipCpo, int Dec,
                       const char *TipFil, bool Totaliza = false) {
        TColunaDicionario c;
        c.CODTAB = QString::fromLatin1(Cod);
        c.CODGRU = QStringLiteral("01");
        c.NOMCPO = QString::fromLatin1(NomCpo);
        c.EXPRES = c.CODTAB + QLatin1Char('.') + c.NOMCPO;
        c.NOMUSU = QString::fromUtf8(Nome);
        c.TIPCPO = QString::fromLatin1(TipCpo);
        c.TIPDAD = TipCpo == QLatin1String("A") ? QStringLiteral("A") : QStringLiteral("N");
        c.TAMCPO = 12;
        c.NUMDEC = Dec;
        c.TIPFIL = QString::fromLatin1(TipFil);
        c.TOTALIZADO = Totaliza ? QStringLiteral("T") : QStringLiteral("F");
        d.Inclui(c);
    };
    // Two tables, each with its key column, and the relation between them declared from both sides
    // on the same join condition; Conclui is called once everything has been added.
    montagem::tabela(d, "CLI", "Clientes", "CLIENTES", "CLI.CODCLI");
    montagem::tabela(d, "PED", "Pedidos de Venda", "PEDIDOS", "PED.NUMPED");
    coluna("CLI", "CODCLI", "Código do Cliente", "N", 0, "I");
    coluna("CLI", "UF", "UF", "A", 0, "A");
    coluna("PED", "NUMPED", "Número do Pedido", "N", 0, "I");
    coluna("PED", "CODCLI", "Cliente", "N", 0, "I");
    coluna("PED", "VALTOT", "Valor Total", "F", 2, "I", true);
    montagem::relacao(d, "CLI", "1", "PED", "0N", "CLI.CODCLI = PED.CODCLI");
    montagem::relacao(d, "PED", "N", "CLI", "1", "PED.CODCLI = CLI.CODCLI");
    d.Conclui();
    return d;
}

// The totals per state of the orders between 100 and 5000, states in descending order.
const QStringList kConsulta = {"--fonte",  "CLI",        "--fonte", "PED",          "--campo", "CLI.UF",
                               "--campo",  "PED.VALTOT", "--filtro", "PED.VALTOT", "3",       "100",
                               "5000",     "--agrupa",   "CLI.UF",  "--ordem",      "CLI.UF:D"};


// An output that takes `limite` bytes and refuses the rest, as a full disk does.
class SaidaLimitada : public QIODevice
{
public:
    // Opens itself for writing at construction, so a QTextStream can write to it right away.
    explicit SaidaLimitada(qint64 Limite) : m_limite(Limite) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    // A write that would pass the limit is refused whole, with nothing counted, and its
    // errorString is the text saidaRecusada expects at the end of the writer's message. With a
    // limit of 300 KiB (307200 bytes), every write fits until the total would pass 307200; from
    // then on every write returns -1.
    qint64 writeData(const char *, qint64 n) override
    {
        if (m_escritos + n > m_limite) {
            setErrorString(QStringLiteral("Disco cheio"));
            return -1;
        }
        m_escritos += n;
        return n;
    }

private:
    qint64 m_limite;
    qint64 m_escritos = 0;
};

} // namespace

// The cases share the file's registro and the OMBRIX_* environment variables: registro is cleared
// wherever a case depends on it, and cases that set the home or the passwords put them back after
// their own calls. m_casa is the home for the whole run.
class TstConsultaCli : public QObject
{
    Q_OBJECT
    QTemporaryDir m_casa;

private slots:
    void initTestCase()
    {
        // The program and the test keep their caches and key files in a home of their own.
        qputenv("OMBRIX_HOME", m_casa.path().toUtf8());
        // Clearing both password variables keeps a value from the environment the tests run in out
        // of every case; opcoesLidas and the server runs set them only around their own calls.
        qunsetenv("OMBRIX_SENHA");
        qunsetenv("OMBRIX_SENHA_BANCO");
    }

    // Each row pairs arguments with the start of the message that LeOpcoesConsultaCli must throw.
    // Only the prefix is compared, so a message may add detail after it.
    void opcoesRecusadas_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensagem");
        const QStringList base = {"--fonte", "CLI", "--campo", "CLI.UF"};
        QTest::newRow("sem fonte") << QStringList{"--campo", "CLI.UF"} << "Informe ao menos uma tabela (--fonte).";
        QTest::newRow("sem campo") << QStringList{"--fonte", "CLI"} << "Informe ao menos um campo (--campo).";
        QTest::newRow("desconhecida") << base + QStringList{"--xis"} << "Opção desconhecida: --xis";
        QTest::newRow("sem valor") << QStringList{"--fonte", "CLI", "--campo"} << "Falta o valor de --campo.";
        QTest::newRow("campo sem tabela") << QStringList{"--fonte", "CLI", "--campo", "UF"}
                                          << "Campo inválido em --campo: \"UF\" (use CODTAB.NOMCPO)";
        QTest::newRow("ordem sem campo") << base + QStringList{"--ordem", "CLI.:D"}
                                         << "Campo inválido em --ordem: \"CLI.\" (use CODTAB.NOMCPO)";
        QTest::newRow("operador") << base + QStringList{"--filtro", "CLI.UF", "igual", "SP"}
                                  << "Operador de filtro inválido: \"igual\"";
        QTest::newRow("filtro sem valor") << base + QStringList{"--filtro", "CLI.UF", "1"} << "Falta o valor de --filtro.";
        // Dialects run from 0 to 5: a number out of that range and a word are refused with the
        // same message.
        QTest::newRow("dialeto 6") << base + QStringList{"--so-sql", "--dialeto", "6"}
                                   << "Dialeto inválido: \"6\" (de 0 a 5).";
        QTest::newRow("dialeto texto") << base + QStringList{"--so-sql", "--dialeto", "pg"}
                                       << "Dialeto inválido: \"pg\" (de 0 a 5).";
        // Options that need a partner are refused alone: --so-sql without --dialeto, and --tipo
        // without --endereco and --usuario-banco.
        QTest::newRow("so-sql sozinho") << base + QStringList{"--so-sql"} << "--so-sql e --dialeto vão juntos.";
        QTest::newRow("tipo sem endereço") << base + QStringList{"--tipo", "PostgreSQL"}
                                           << "Com --tipo informe também --endereco e --usuario-banco.";
    }
    // Any return from LeOpcoesConsultaCli fails the row. A thrown ombrix::Erro passes when its
    // message starts with the expected text, and the actual message is printed when it does not.
    void opcoesRecusadas()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensagem);
        try {
            LeOpcoesConsultaCli(args);
            QFAIL("aceitou");
        } catch (const ombrix::Erro &e) {
            QVERIFY2(e.mensagem().startsWith(mensagem), qPrintable(e.mensagem()));
        }
    }

    void opcoesLidas()
    {
        // OMBRIX_SENHA_BANCO is set only around the parse and cleared right after. "--senha -"
        // takes the password from the callback given as the second argument, not from the command
        // line.
        qputenv("OMBRIX_SENHA_BANCO", "banco#1");
        const TOpcoesConsultaCli o = LeOpcoesConsultaCli(
            kConsulta + QStringList{"--filtro", "cli.UF", "1", "S", "--usuario", "ana", "--senha", "-"},
            [] { return QStringLiteral("Ana#2026"); });
        qunsetenv("OMBRIX_SENHA_BANCO");
        // kConsulta gives two sources, two fields, one range filter and one descending order; the
        // extra filter, operator 1 with one value, makes the second filter.
        QCOMPARE(o.Fontes, QStringList({"CLI", "PED"}));
        QCOMPARE(o.Campos.size(), 2);
        QCOMPARE(o.Filtros.size(), 2);
        // The range filter keeps its two values as De and Ate.
        QCOMPARE(o.Filtros[0].De, QStringLiteral("100"));
        QCOMPARE(o.Filtros[0].Ate, QStringLiteral("5000"));
        // one value: ATE repeats it; the table code is upper-cased
        QCOMPARE(o.Filtros[1].Coluna.CodTab, QStringLiteral("CLI"));
        QCOMPARE(o.Filtros[1].Ate, QStringLiteral("S"));
        QCOMPARE(o.Ordens.size(), 1);
        QVERIFY(o.Ordens[0].Descendente);
        QCOMPARE(o.Ordens[0].Coluna.NomCpo, QStringLiteral("UF"));
        QCOMPARE(o.Senha, QStringLiteral("Ana#2026"));
        QCOMPARE(o.SenhaBanco, QStringLiteral("banco#1"));
    }

    // The statement of a two-table grouped query in each of the six dialects.
    void comandoNosDialetos_data()
    {
        // One row per dialect, 0 to 5, named by its number.
        QTest::addColumn<int>("dialeto");
        for (int d = 0; d <= 5; ++d)
            QTest::newRow(qPrintable(QString::number(d))) << d;
    }
    void comandoNosDialetos()
    {
        QFETCH(int, dialeto);
        colunas::TabelaColunas c{TCodigoDialeto(dialeto)};
        const TContextoSessao &contexto = c.contexto;
        DefinePrefixosColuna(c.contexto);
        // The query is built from the parsed kConsulta with this file's dictionary and the shared
        // registry. The literal form, with the values written in, is checked for both tables, the
        // sum, the grouping, the ordering and both bounds of the range.
        const auto consulta = MontaConsultaCli(LeOpcoesConsultaCli(kConsulta), dicionario(), contexto, c.o, registro);
        QVERIFY(consulta);
        const QString sql = consulta->Sql.Literal(contexto).simplified();
        for (const char *t : {"CLIENTES", "PEDIDOS", "SUM(", "GROUP BY", "ORDER BY", "DESC", "100", "5000"})
            QVERIFY2(sql.contains(QLatin1String(t), Qt::CaseInsensitive), qPrintable(QLatin1String(t) + " em " + sql));
        // Besides both clauses being present, GROUP BY must come before ORDER BY.
        QVERIFY2(sql.indexOf(QLatin1String("GROUP BY"), 0, Qt::CaseInsensitive)
                     < sql.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive),
                 qPrintable(sql));
        // a column written qualified in the dictionary is qualified once
        QVERIFY2(!sql.contains(QLatin1String("PED.PED.")), qPrintable(sql));
        // the typed values are bound, never pasted into the statement that runs
        const TComandoSQL comando = consulta->Sql.Comando();
        // The upper bound 5000 must not be in the text that runs, and the two bounds of the range
        // are its only two parameters.
        QVERIFY(!comando.Texto.contains(QLatin1String("5000")));
        QCOMPARE(comando.Parametros.size(), 2);
    }

    // A typed value holding ";" reaches the statement whole.
    void valorComPontoEVirgula()
    {
        colunas::TabelaColunas c;
        // Operator 2 with "a;b" becomes the bound parameter "%A;B%", upper-cased and wrapped in
        // wildcards, with the semicolon kept inside the value; the literal form is printed when
        // the check fails.
        const auto consulta = MontaConsultaCli(
            LeOpcoesConsultaCli({"--fonte", "CLI", "--campo", "CLI.UF", "--filtro", "CLI.UF", "2", "a;b"}), dicionario(),
            c.contexto, c.o, registro);
        QVERIFY(consulta);
        const TComandoSQL comando = consulta->Sql.Comando();
        QVERIFY2(comando.Parametros.contains(QVariant(QStringLiteral("%A;B%"))), qPrintable(consulta->Sql.Literal(c.contexto)));
    }

    void consultaRecusada_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("mensagem");
        // These options parse; the refusal comes when the query is built against the dictionary:
        // an unknown table, an unknown column, or a grouped column whose table is not among the
        // sources.
        QTest::newRow("tabela") << QStringList{"--fonte", "XYZ", "--campo", "XYZ.A"} << "Tabela desconhecida: XYZ";
        QTest::newRow("campo") << QStringList{"--fonte", "CLI", "--campo", "CLI.NADA"} << "Campo desconhecido: CLI.NADA";
        QTest::newRow("fora das fontes") << QStringList{"--fonte", "CLI", "--campo", "CLI.UF", "--agrupa", "PED.VALTOT"}
                                         << "A tabela do campo PED.VALTOT não está entre as fontes (--fonte).";
        // An empty expected message only requires that some non-empty error is thrown for "muito"
        // as a bound of the numeric range on PED.VALTOT.
        QTest::newRow("não número") << QStringList{"--fonte", "PED", "--campo", "PED.NUMPED", "--filtro", "PED.VALTOT",
                                                   "3", "muito", "5000"}
                                    << "";
        // An index the row does not offer: the message names the operators it does.
        QTest::newRow("operador fora da linha")
            << QStringList{"--fonte", "CLI", "--campo", "CLI.UF", "--filtro", "CLI.UF", "999", "SP"}
            << "Operador inexistente (operadores deste campo: 0 = ";
    }
    void consultaRecusada()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, mensagem);
        colunas::TabelaColunas c;
        // Building must throw. The message must start with the expected text and must not be
        // empty, which is the whole check for the row whose expected text is empty.
        try {
            MontaConsultaCli(LeOpcoesConsultaCli(args), dicionario(), c.contexto, c.o, registro);
            QFAIL("montou");
        } catch (const ombrix::Erro &e) {
            QVERIFY2(e.mensagem().startsWith(mensagem) && !e.mensagem().isEmpty(), qPrintable(e.mensagem()));
        }
    }

    // Values as plain machine-readable text, captions of the date parts from the query.
    void textoDoResultado()
    {
        using namespace ombrix::dataset;
        // One row with a tab and a line break inside a text, a decimal held as text, a double, a
        // date, a date-time, true and a day part; one row of nulls with false.
        Dataset d;
        d.addField(Field(QStringLiteral("COLUNA0"), FieldKind::String, 20));
        d.addField(Field(QStringLiteral("COLUNA1"), FieldKind::FMTBcd, 12, 2));
        d.addField(Field(QStringLiteral("COLUNA2"), FieldKind::Float));
        d.addField(Field(QStringLiteral("COLUNA3"), FieldKind::Date));
        d.addField(Field(QStringLiteral("COLUNA4"), FieldKind::DateTime));
        d.addField(Field(QStringLiteral("COLUNA5"), FieldKind::Boolean));
        d.addField(Field(QStringLiteral("dia_col3"), FieldKind::String, 2));
        // "a\tb\nc" prints as "a b c", so no field splits a column or a line. Dates print as
        // yyyy-MM-dd and date-times add a blank and the time. Booleans print as T and F, and nulls
        // as empty fields.
        d.appendRow({QStringLiteral("a\tb\nc"), QStringLiteral("1234.50"), 0.1, QDate(2025, 3, 7),
                     QDateTime(QDate(2025, 3, 7), QTime(8, 5, 9)), true, QStringLiteral("07")});
        d.appendRow({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant()});
        d.open();
        // the registry of the open query names a column; "~" stands for a blank
        registro.Clear();
        registro.Novo(QStringLiteral("COLUNA1"))->PP_NOMUSU = QStringLiteral("Valor~Total");
        TConsultaMontada c;
        // cSQLDiaMesAno holds "NAME;caption" lines ending in CRLF. The lowercase field dia_col3
        // still matches DIA_COL3 and takes "Data do Pedido (dia)" as its caption.
        c.cSQLDiaMesAno = QStringLiteral("DIA_COL3;Data do Pedido (dia)\r\n");
        QCOMPARE(TextoResultado(d, LegendasColunas(registro, LegendasDiaMesAno(c))),
                 QStringLiteral("COLUNA0\tValor Total\tCOLUNA2\tCOLUNA3\tCOLUNA4\tCOLUNA5\tData do Pedido (dia)\n"
                                "a b c\t1234.50\t0.1\t2025-03-07\t2025-03-07 08:05:09\tT\t07\n"
                                "\t\t\t\t\tF\t\n"));
    }

    // One text on every server: the dictionary's scale whatever scale the server gave, the
    // day and month with two digits (MariaDB gives numbers), a sum over no rows 0.
    void textoIgualNosServidores()
    {
        using namespace ombrix::dataset;
        Dataset d;
        d.addField(Field(QStringLiteral("COLUNA0"), FieldKind::FMTBcd, 12, 0));
        d.addField(Field(QStringLiteral("COLUNA1"), FieldKind::Float));
        d.addField(Field(QStringLiteral("COLUNA2"), FieldKind::Integer));
        d.addField(Field(QStringLiteral("DIA_COL3"), FieldKind::Integer));
        d.addField(Field(QStringLiteral("mes_col3"), FieldKind::String, 2));
        d.addField(Field(QStringLiteral("COLUNA4"), FieldKind::FMTBcd, 12, 2));
        d.appendRow({QStringLiteral("17000"), 0.1, 7, 4, QStringLiteral("5"), QVariant()});
        d.appendRow({QStringLiteral("2.345"), -0.004, QVariant(), 12, QStringLiteral("11"), QStringLiteral("-0.001")});
        d.appendRow({QStringLiteral("-9.995"), 1.0 / 3, 0, 31, QStringLiteral("09"), QStringLiteral("999.999")});
        // already at the scale: kept, except a negative zero
        d.appendRow({QStringLiteral("-0.00"), 2.5, 3, 1, QStringLiteral("1"), QStringLiteral("-12.30")});
        d.open();
        registro.Clear();
        // Scales override the fields' own decimals: COLUNA0, declared with 0, prints with 2,
        // COLUNA1 with 3, the integer COLUNA2 with 1 and COLUNA4 with 2. COLUNA4 is also summed,
        // so its null prints as 0.00.
        const QHash<QString, int> escalas{{"COLUNA0", 2}, {"COLUNA1", 3}, {"COLUNA2", 1}, {"COLUNA4", 2}};
        // At scale 2, "2.345" rounds half away from zero to 2.35 and "-9.995" to -10.00, and
        // "999.999" becomes 1000.00. "-0.001" gives 0.00, not -0.00, and "-0.00" drops its sign.
        // The day 4 and the month "5" print as 04 and 05.
        QCOMPARE(TextoResultado(d, {}, escalas, {QStringLiteral("COLUNA4")}),
                 QStringLiteral("COLUNA0\tCOLUNA1\tCOLUNA2\tDIA_COL3\tmes_col3\tCOLUNA4\n"
                                "17000.00\t0.100\t7.0\t04\t05\t0.00\n"
                                "2.35\t-0.004\t\t12\t11\t0.00\n"
                                "-10.00\t0.333\t0.0\t31\t09\t1000.00\n"
                                "0.00\t2.500\t3.0\t01\t01\t-12.30\n"));
    }

    // The rows go to a device as bytes: the same bytes that the stream itself writes for
    // the expected text, for every kind of value (and the same text into a string).
    void bytesDoResultado_data()
    {
        using ombrix::dataset::FieldKind;
        QTest::addColumn<QString>("campo");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("decimais");
        QTest::addColumn<int>("escala");  // -1: as read
        QTest::addColumn<bool>("somado");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("esperado");
        // Each row makes one field, named COLUNA0 unless given. Names such as DIA_COL2 or
        // MES_COL1, in either case, get the day and month treatment.
        const auto linha = [](const char *Nome, FieldKind Tipo, int Decimais, int Escala, bool Somado,
                              const QVariant &Valor, const QString &Esperado, const char *Campo = "COLUNA0") {
            QTest::newRow(Nome) << QString::fromLatin1(Campo) << int(Tipo) << Decimais << Escala << Somado << Valor
                                << Esperado;
        };
        // A high surrogate without its low half: the byte check compares it through QTextStream on
        // both sides, and the string check is skipped for it.
        const QString surrogado = QString(QChar(0xD83D)) + QStringLiteral("x");
        // 15000 characters with accents, to check that a long memo is written whole.
        const QString longo = QStringLiteral("ação ").repeated(3000);
        linha("texto acentuado", FieldKind::String, 0, -1, false, QStringLiteral("Ação \"aspas\" 'x' \\ barra"),
              QStringLiteral("Ação \"aspas\" 'x' \\ barra"));
        // Each tab, CR and LF becomes one blank: "São\tPaulo\r\nRJ\t" gives "São Paulo  RJ ", with
        // two blanks for the CRLF.
        linha("quebras e tabs", FieldKind::String, 0, -1, false, QStringLiteral("São\tPaulo\r\nRJ\t"),
              QStringLiteral("São Paulo  RJ "));
        linha("emoji", FieldKind::String, 0, -1, false, QStringLiteral("😀\tok"), QStringLiteral("😀 ok"));
        linha("surrogado sozinho", FieldKind::String, 0, -1, false, surrogado, surrogado);
        // An empty text and a null both print as nothing.
        linha("vazio", FieldKind::String, 0, -1, false, QString(""), QString());
        linha("nulo", FieldKind::String, 0, -1, false, QVariant(), QString());
        linha("memo longo", FieldKind::Memo, 0, -1, false, longo, longo);
        // -2147483647 - 1 gives the lowest int without overflowing the literal.
        linha("inteiro negativo", FieldKind::Integer, 0, -1, false, -2147483647 - 1, QStringLiteral("-2147483648"));
        linha("inteiro escala 0", FieldKind::SmallInt, 0, 0, false, 7, QStringLiteral("7"));
        linha("inteiro escala 2", FieldKind::Integer, 0, 2, false, -7, QStringLiteral("-7.00"));
        linha("inteiro longo", FieldKind::LargeInt, 0, -1, false, std::numeric_limits<qlonglong>::min(),
              QStringLiteral("-9223372036854775808"));
        // A summed column prints a null as zero, at the scale when one is given: 0 for this
        // integer, 0.00 for the decimal at scale 2 further down.
        linha("inteiro somado nulo", FieldKind::LargeInt, 0, -1, true, QVariant(), QStringLiteral("0"));
        linha("decimal como lido", FieldKind::FMTBcd, 2, -1, false, QStringLiteral("-0.05"), QStringLiteral("-0.05"));
        linha("decimal na escala", FieldKind::FMTBcd, 2, 2, false, QStringLiteral("1234.5"), QStringLiteral("1234.50"));
        linha("decimal zero", FieldKind::FMTBcd, 2, 2, false, QStringLiteral("-0.00"), QStringLiteral("0.00"));
        // A larger scale pads with zeros (-0.05 at 4 gives -0.0500); a smaller one rounds half
        // away from zero (-0.05 at 1 gives -0.1).
        linha("decimal mais casas", FieldKind::FMTBcd, 2, 4, false, QStringLiteral("-0.05"), QStringLiteral("-0.0500"));
        linha("decimal inteiro com casas", FieldKind::FMTBcd, 0, 2, false, QStringLiteral("-123"),
              QStringLiteral("-123.00"));
        linha("decimal menos casas", FieldKind::FMTBcd, 2, 1, false, QStringLiteral("-0.05"), QStringLiteral("-0.1"));
        linha("decimal grande", FieldKind::FMTBcd, 18, -1, false, QStringLiteral("-9.223372036854775808"),
              QStringLiteral("-9.223372036854775808"));
        // 25 digits are more than a 64-bit integer or a double holds exactly, and every digit must
        // still print.
        linha("decimal além de 64 bits", FieldKind::FMTBcd, 1, 1, false,
              QStringLiteral("123456789012345678901234.5"), QStringLiteral("123456789012345678901234.5"));
        linha("decimal somado nulo", FieldKind::FMTBcd, 2, 2, true, QVariant(), QStringLiteral("0.00"));
        linha("real", FieldKind::Float, 0, -1, false, 0.1, QStringLiteral("0.1"));
        linha("lógico sim", FieldKind::Boolean, 0, -1, false, true, QStringLiteral("T"));
        linha("lógico não", FieldKind::Boolean, 0, -1, false, false, QStringLiteral("F"));
        linha("data", FieldKind::Date, 0, -1, false, QDate(2024, 2, 29), QStringLiteral("2024-02-29"));
        linha("data ano 1", FieldKind::Date, 0, -1, false, QDate(1, 1, 1), QStringLiteral("0001-01-01"));
        linha("data ano 99", FieldKind::Date, 0, -1, false, QDate(99, 12, 31), QStringLiteral("0099-12-31"));
        linha("data ano 9999", FieldKind::Date, 0, -1, false, QDate(9999, 12, 31), QStringLiteral("9999-12-31"));
        // Years past 9999 and before year 1 are compared with QDate's own yyyy-MM-dd text instead
        // of a fixed string.
        linha("data ano 10000", FieldKind::Date, 0, -1, false, QDate(10000, 3, 1),
              QDate(10000, 3, 1).toString(QStringLiteral("yyyy-MM-dd")));
        linha("data antes de Cristo", FieldKind::Date, 0, -1, false, QDate(-44, 3, 15),
              QDate(-44, 3, 15).toString(QStringLiteral("yyyy-MM-dd")));
        // Milliseconds are dropped, not rounded: 23:59:59.999 prints as 23:59:59, and 00:00:01.500
        // further down as 00:00:01.
        linha("hora", FieldKind::Time, 0, -1, false, QTime(23, 59, 59, 999), QStringLiteral("23:59:59"));
        linha("meia-noite", FieldKind::Time, 0, -1, false, QTime(0, 0), QStringLiteral("00:00:00"));
        linha("data e hora", FieldKind::DateTime, 0, -1, false, QDateTime(QDate(1900, 3, 1), QTime(0, 0, 1, 500)),
              QStringLiteral("1900-03-01 00:00:01"));
        linha("carimbo", FieldKind::TimeStamp, 0, -1, false, QDateTime(QDate(2019, 11, 3), QTime(0, 30)),
              QStringLiteral("2019-11-03 00:30:00"));
        // A day pads 4 to 04 but leaves the negative -3 and the three-digit 123 as they are.
        linha("dia", FieldKind::Integer, 0, -1, false, 4, QStringLiteral("04"), "DIA_COL2");
        linha("dia negativo", FieldKind::Integer, 0, -1, false, -3, QStringLiteral("-3"), "DIA_COL2");
        linha("dia de três dígitos", FieldKind::LargeInt, 0, -1, false, 123, QStringLiteral("123"), "dia_col2");
        // A month held as text is trimmed and padded (" 5\t" gives 05) and an empty text gives 00.
        // A null stays empty, and a boolean in a month column prints as "true", not T.
        linha("mês em texto", FieldKind::String, 0, -1, false, QStringLiteral(" 5\t"), QStringLiteral("05"), "MES_COL1");
        linha("mês vazio", FieldKind::String, 0, -1, false, QString(""), QStringLiteral("00"), "MES_COL1");
        linha("mês nulo", FieldKind::String, 0, -1, false, QVariant(), QString(), "MES_COL1");
        linha("mês lógico", FieldKind::Boolean, 0, -1, false, true, QStringLiteral("true"), "MES_COL1");
    }
    void bytesDoResultado()
    {
        using namespace ombrix::dataset;
        QFETCH(QString, campo);
        QFETCH(int, tipo);
        QFETCH(int, decimais);
        QFETCH(int, escala);
        QFETCH(bool, somado);
        QFETCH(QVariant, valor);
        QFETCH(QString, esperado);
        Dataset d;
        // String fields get length 40, other kinds 0. A second column, COLUNA9, holding "z",
        // follows, so every expected line also checks the tab after the value and the line end.
        d.addField(Field(campo, FieldKind(tipo), FieldKind(tipo) == FieldKind::String ? 40 : 0, decimais));
        d.addField(Field(QStringLiteral("COLUNA9"), FieldKind::String, 1));
        d.appendRow({valor, QStringLiteral("z")});
        d.open();
        registro.Clear();
        QHash<QString, int> escalas;
        // Scales and summed columns are keyed by the upper-cased field name.
        if (escala >= 0)
            escalas.insert(campo.toUpper(), escala);
        const QSet<QString> somados = somado ? QSet<QString>{campo.toUpper()} : QSet<QString>{};
        const QString texto = campo + QStringLiteral("\tCOLUNA9\n") + esperado + QStringLiteral("\tz\n");

        // The expected bytes come from QTextStream writing the expected text, so the stream's own
        // encoding is the reference, and EscrevaResultado must match it byte for byte.
        QBuffer esperados;
        esperados.open(QIODevice::WriteOnly);
        QTextStream(&esperados) << texto;
        QBuffer escritos;
        escritos.open(QIODevice::WriteOnly);
        {
            QTextStream s(&escritos);
            EscrevaResultado(d, s, {}, escalas, somados);
        }
        QCOMPARE(escritos.data(), esperados.data());
        // The string form is compared too, except for the lone surrogate. The emoji also starts
        // with 0xD83D, so the second condition keeps its row in.
        if (!esperado.contains(QChar(0xD83D)) || esperado.contains(QStringLiteral("😀")))
            QCOMPARE(TextoResultado(d, {}, escalas, somados), texto);
    }

    // Many lines go out in pieces, in order, through a device and into a string alike.
    void muitasLinhas()
    {
        using namespace ombrix::dataset;
        Dataset d;
        d.addField(Field(QStringLiteral("COLUNA0"), FieldKind::Integer));
        d.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 40));
        QString texto = QStringLiteral("COLUNA0\tCOLUNA1\n");
        // 60000 rows whose names repeat every 977 rows; the expected text is built alongside them.
        for (int i = 0; i < 60000; ++i) {
            const QString nome = QStringLiteral("Cliente nº %1 da região").arg(i % 977);
            d.appendRow({i, nome});
            texto += QString::number(i) + u'\t' + nome + u'\n';
        }
        d.open();
        registro.Clear();
        QBuffer escritos;
        escritos.open(QIODevice::WriteOnly);
        {
            QTextStream s(&escritos);
            EscrevaResultado(d, s);
        }
        // The same rows go out once through a stream into a buffer and once as a string; the bytes
        // must be the expected text's UTF-8.
        QCOMPARE(escritos.data(), texto.toUtf8());
        QCOMPARE(TextoResultado(d), texto);
    }

    // Rows handed over in batches (as the fetch hands them, each batch's rows exchanged and
    // the reader's memory reused) give the bytes the whole result gives, in order: texts
    // with tabs, accents and repeats, exact decimals, dates, date-times, day parts, nulls
    // and summed nulls. A decimal without a declared scale refuses the first batch: the
    // whole result is then written at the end.
    void emLotes_data()
    {
        QTest::addColumn<int>("lote");
        QTest::addColumn<bool>("escalaDeclarada");
        // Batch sizes of 1, 7, 4096 and one larger than all 10007 rows. The refused row uses 7
        // again but leaves COLUNA2's scale undeclared.
        QTest::newRow("um por lote") << 1 << true;
        QTest::newRow("sete por lote") << 7 << true;
        QTest::newRow("lotes do programa") << 4096 << true;
        QTest::newRow("maior que tudo") << 50000 << true;
        QTest::newRow("recusado") << 7 << false;
    }
    void emLotes()
    {
        using namespace ombrix::dataset;
        QFETCH(int, lote);
        QFETCH(bool, escalaDeclarada);
        const QList<Field> campos = {Field(QStringLiteral("COLUNA0"), FieldKind::Integer),
                                     Field(QStringLiteral("COLUNA1"), FieldKind::String, 40),
                                     Field(QStringLiteral("COLUNA2"), FieldKind::FMTBcd, 12, 2),
                                     Field(QStringLiteral("COLUNA3"), FieldKind::Date),
                                     Field(QStringLiteral("COLUNA4"), FieldKind::DateTime),
                                     Field(QStringLiteral("DIA_COL3"), FieldKind::String, 2),
                                     Field(QStringLiteral("COLUNA5"), FieldKind::FMTBcd, 12, 2)};
        // Row i has a null text every 11th row, a decimal from -500.00 to 499.99 as text, a date
        // cycling over 2000 days, a date-time 61 s after the previous row's, a day 1 to 31 as
        // text, and a null summed decimal every 3rd row.
        const auto linha = [](int i) -> QVariantList {
            return {i,
                    i % 11 == 0 ? QVariant() : QVariant(QStringLiteral("São\tJosé nº %1").arg(i % 13)),
                    QStringLiteral("%1.%2").arg(i % 1000 - 500).arg(i % 100, 2, 10, QLatin1Char('0')),
                    QDate(2020, 1, 1).addDays(i % 2000),
                    QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(i * 61LL),
                    QString::number(1 + i % 31),
                    i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("%1.5").arg(i))};
        };
        constexpr int kLinhas = 10007;
        // COLUNA5 is summed at scale 3, so its nulls print as 0.000. COLUNA2 gets its scale only
        // when the row declares it; without it the first Lote returns false.
        QHash<QString, int> escalas{{QStringLiteral("COLUNA5"), 3}};
        if (escalaDeclarada)
            escalas.insert(QStringLiteral("COLUNA2"), 2);
        const QSet<QString> somados{QStringLiteral("COLUNA5")};
        const QHash<QString, QString> legendas{{QStringLiteral("COLUNA1"), QStringLiteral("Cidade")}};

        // The reference is the whole result written in one call with the same captions, scales and
        // summed columns.
        Dataset todo;
        for (const Field &f : campos)
            todo.addField(f);
        for (int i = 0; i < kLinhas; ++i)
            todo.appendRow(linha(i));
        todo.open();
        registro.Clear();
        QBuffer esperados;
        esperados.open(QIODevice::WriteOnly);
        {
            QTextStream s(&esperados);
            EscrevaResultado(todo, s, legendas, escalas, somados);
        }

        QBuffer escritos;
        escritos.open(QIODevice::WriteOnly);
        int lotes = 0;
        {
            QTextStream s(&escritos);
            TResultadoEmLotes escrita(s);
            // Captions, scales and summed columns are set before the first batch.
            escrita.Define(legendas, escalas, somados);
            Dataset leitura;
            for (const Field &f : campos)
                leitura.addField(f);
            bool passando = true;
            for (int i = 0; i < kLinhas; ++i) {
                // A batch is handed over when leitura already holds lote rows, before the next row
                // is added. An accepted batch leaves leitura empty, and reuseRows lets the next
                // rows use its memory. Once a batch is refused, the rows pile up in leitura and
                // Fim writes them all.
                if (passando && leitura.rowCount() == lote) {
                    passando = escrita.Lote(leitura);
                    if (passando) {
                        ++lotes;
                        QCOMPARE(leitura.rowCount(), 0);
                        leitura.reuseRows();
                    }
                }
                leitura.appendRow(linha(i));
            }
            escrita.Fim(leitura);
        }
        // Batches come at rows lote, 2·lote and so on below 10007, so their count is (10007 - 1) /
        // lote: 10006 for 1, 1429 for 7, 2 for 4096 and 0 for 50000; Fim gets the remaining 1 to
        // lote rows. A refused first batch leaves the count at 0.
        QCOMPARE(lotes, escalaDeclarada ? (kLinhas - 1) / lote : 0);
        QCOMPARE(escritos.data().size(), esperados.data().size());
        QVERIFY(escritos.data() == esperados.data());
        // The header starts with COLUNA1's caption "Cidade" in place of its name.
        QVERIFY(escritos.data().startsWith("COLUNA0\tCidade\tCOLUNA2"));
    }

    // An output that refuses the rows (a full disk) fails the run with the system's reason:
    // the reader is stopped at the batch after the refusal, not after the last row; a
    // program whose output is refused ends with 1 and says so.
    void saidaRecusada()
    {
        using namespace ombrix::dataset;
        // The device takes 300 KiB, far less than the rows handed to it.
        SaidaLimitada cheia(300 * 1024);
        QTextStream s(&cheia);
        TResultadoEmLotes escrita(s);
        Dataset lote;
        lote.addField(Field(QStringLiteral("COLUNA0"), FieldKind::Integer));
        lote.addField(Field(QStringLiteral("COLUNA1"), FieldKind::String, 60));
        constexpr int kLote = 4096, kLotes = 100; // about 20 MiB of text in all
        QString erro;
        int dados = 0;
        // Lote must keep returning true until the device's refusal comes back as an ombrix::Erro,
        // from a later Lote or from Fim; dados counts the batches handed over before it.
        try {
            for (; dados < kLotes; ++dados) {
                for (int i = 0; i < kLote; ++i)
                    lote.appendRow(
                        {dados * kLote + i, QStringLiteral("linha %1 de um resultado grande demais").arg(i)});
                QVERIFY(escrita.Lote(lote));
                lote.reuseRows();
            }
            escrita.Fim(lote);
        } catch (const ombrix::Erro &e) {
            erro = e.mensagem();
        }
        // The message is a fixed prefix followed by the device's errorString.
        QCOMPARE(erro, QStringLiteral("Não foi possível escrever o resultado: Disco cheio"));
        // Fewer than 20 of the 100 batches go through, so the writer stops soon after the refusal
        // instead of reading on to the end.
        QVERIFY2(dados < 20, qPrintable(QString::number(dados)));

        // /dev/full refuses every write, so the built program, asked only for its help, must end
        // with 1 and explain why on standard error.
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(OMBRIX_CONSULTA), {"--help"});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString aviso = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(aviso.startsWith(QStringLiteral("Não foi possível escrever o resultado: ")), qPrintable(aviso));
    }

    void semCacheLocal()
    {
        // --so-sql with a cache path that does not exist under the home: exit code 1, the
        // missing-cache message on standard error and nothing on standard output.
        const teste::Execucao r = teste::execute(
            QStringLiteral(OMBRIX_CONSULTA),
            kConsulta + QStringList{"--so-sql", "--dialeto", "3", "--cache", m_casa.path() + "/nada"});
        QCOMPARE(r.codigo, 1);
        QVERIFY2(r.erros.startsWith(QStringLiteral("Não há cache de metadados em ")), qPrintable(r.erros));
        QVERIFY(r.saida.isEmpty());
    }

    // A run on each server against a statement written by hand; then --so-sql reads the
    // cache that the run left.
    void execucaoNosServidores_data()
    {
        // One row per server, named by serverName.
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void execucaoNosServidores()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        // db is the test's own connection to the same server, used to compute the expected rows
        // with a statement written by hand.
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("esperado_") + QString::number(servidor));
        QTemporaryDir casa;
        // A fresh home for each run keeps each server's metadata cache apart; OMBRIX_SENHA gives
        // the login password and is cleared after the call.
        qputenv("OMBRIX_HOME", casa.path().toUtf8());
        qputenv("OMBRIX_SENHA", "Ana#2026");
        const QStringList login = ombrix::test::consultaLogin(s);
        const teste::Execucao r = teste::execute(QStringLiteral(OMBRIX_CONSULTA), login + kConsulta);
        qunsetenv("OMBRIX_SENHA");
        QVERIFY2(r.codigo == 0, qPrintable(r.erros));

        QStringList esperado;
        {
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("SELECT C.UF, SUM(P.VALTOT) FROM CLIENTES C, PEDIDOS P "
                                           "WHERE C.CODCLI = P.CODCLI AND P.VALTOT BETWEEN 100 AND 5000 "
                                           "GROUP BY C.UF ORDER BY C.UF DESC")),
                     qPrintable(q.lastError().text()));
            // Each expected row is "UF<tab>sum", with the UF trimmed and the sum printed from a
            // double with 2 decimals, so padded text and each server's own number format are
            // ironed out.
            while (q.next())
                esperado << q.value(0).toString().trimmed() + '\t' + QString::number(q.value(1).toDouble(), 'f', 2);
        }
        // More than one state, so the descending order is actually compared.
        QVERIFY(esperado.size() > 1);

        // The program prints the statement, a blank line, then the rows; the text up to the first
        // blank line must name PEDIDOS.
        const int branco = int(r.saida.indexOf(QLatin1String("\n\n")));
        QVERIFY2(branco > 0, qPrintable(r.saida));
        QVERIFY(r.saida.left(branco).contains(QLatin1String("PEDIDOS"), Qt::CaseInsensitive));
        QStringList linhas = r.saida.mid(branco + 2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The header uses the dictionary's captions, not the column names.
        QCOMPARE(linhas.takeFirst(), QStringLiteral("UF\tValor Total"));
        QStringList obtido;
        for (const QString &l : linhas) {
            const QStringList v = l.split(QLatin1Char('\t'));
            QCOMPARE(v.size(), 2);
            bool numero = false;
            const double soma = v[1].toDouble(&numero);
            QVERIFY2(numero, qPrintable(l));
            // Each printed row is brought to the same form as the expected ones before the
            // comparison, which keeps their order.
            obtido << v[0].trimmed() + '\t' + QString::number(soma, 'f', 2);
        }
        QCOMPARE(obtido, esperado);

        // A saved analysis run as the task runner and the packer run it, its filter given
        // a value on the command line: its captions, and the rows of that filter.
        qputenv("OMBRIX_SENHA", "Ana#2026");
        // The sample analysis is reached through a path relative to the test data directory.
        const QString analise = QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../../sample/formatos/Exemplos/"
                                                               "Clientes por UF.QVF"));
        // The filter on CLI.LIMCRE, operator 3 from 1000 to 5000, is given on the command line.
        // The rows are sorted on both sides below, so the order the analysis prints in does not
        // matter.
        const teste::Execucao a = teste::execute(
            QStringLiteral(OMBRIX_CONSULTA),
            login + QStringList{"--analise", analise, "--filtro", "CLI.LIMCRE", "3", "1000", "5000"});
        qunsetenv("OMBRIX_SENHA");
        QVERIFY2(a.codigo == 0, qPrintable(a.erros));
        QStringList clientes;
        {
            QSqlQuery q(db);
            QVERIFY2(q.exec(QStringLiteral("SELECT NOMCLI, CIDADE, UF, LIMCRE FROM CLIENTES "
                                           "WHERE LIMCRE BETWEEN 1000 AND 5000")),
                     qPrintable(q.lastError().text()));
            while (q.next())
                clientes << QStringList{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(),
                                        q.value(2).toString().trimmed(), QString::number(q.value(3).toDouble(), 'f', 2)}
                                .join(QLatin1Char('\t'));
        }
        QVERIFY(clientes.size() > 1);
        const int fim = int(a.saida.indexOf(QLatin1String("\n\n")));
        QVERIFY2(fim > 0 && a.saida.left(fim).contains(QLatin1String("CLIENTES"), Qt::CaseInsensitive), qPrintable(a.saida));
        QStringList linhasAnalise = a.saida.mid(fim + 2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(linhasAnalise.takeFirst(), QStringLiteral("Cliente\tCidade\tUF\tLimite de Crédito"));
        QStringList clientesObtidos;
        for (const QString &l : linhasAnalise) {
            QStringList v = l.split(QLatin1Char('\t'));
            QCOMPARE(v.size(), 4);
            for (QString &t : v)
                t = t.trimmed();
            // The credit limit is reprinted with 2 decimals, as in the expected rows.
            v[3] = QString::number(v[3].toDouble(), 'f', 2);
            clientesObtidos << v.join(QLatin1Char('\t'));
        }
        clientes.sort();
        clientesObtidos.sort();
        QCOMPARE(clientesObtidos, clientes);

        // The statement again without the server, from the cache of that login.
        const teste::Execucao so = teste::execute(QStringLiteral(OMBRIX_CONSULTA),
                                                  kConsulta + QStringList{"--so-sql", "--dialeto", "0", "--usuario", "ana"});
        // No server options and no password: the statement comes from what the first run cached
        // for login "ana" in this home, and it ends with the blank line.
        QVERIFY2(so.codigo == 0, qPrintable(so.erros));
        QVERIFY2(so.saida.contains(QLatin1String("PEDIDOS")) && so.saida.endsWith(QLatin1String("\n\n")),
                 qPrintable(so.saida));
        // The home goes back to the test's own directory before casa is deleted at the end of the
        // case.
        qputenv("OMBRIX_HOME", m_casa.path().toUtf8());
    }

    // The sample analyses and a query ordered by a column with empty values print the same
    // bytes on the three servers; the calculated "Metade do valor" and "Trinta por cento"
    // hold half and 0,3 of the order value, the exact decimal rounded to their 2 decimals,
    // halves away from zero, on every row (794,15 x 0,3 is 238,25, though its double lies
    // just under 238,245).
    void mesmosBytesNosServidores()
    {
        const QString exemplos = QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../../sample/formatos/Exemplos/"));
        // Four sample analyses, then one query ordered by e-mail going up and one going down, both
        // filtered to codes 1 to 100000. Only the rows after the statement are compared between
        // servers.
        const QList<QStringList> execucoes = {
            {"--analise", exemplos + QStringLiteral("/Clientes por UF.QVF")},
            {"--analise", exemplos + QStringLiteral("/Pedidos de venda.QVF")},
            {"--analise", exemplos + QStringLiteral("/Produtos e preços.QVF")},
            {"--analise", exemplos + QStringLiteral("/Pedidos com coluna virtual.QVF")},
            {"--fonte", "CLI", "--campo", "CLI.CODCLI", "--campo", "CLI.EMAIL", "--filtro", "CLI.CODCLI", "3", "1",
             "100000", "--ordem", "CLI.EMAIL", "--ordem", "CLI.CODCLI"},
            {"--fonte", "CLI", "--campo", "CLI.CODCLI", "--campo", "CLI.EMAIL", "--filtro", "CLI.CODCLI", "3", "1",
             "100000", "--ordem", "CLI.EMAIL:D", "--ordem", "CLI.CODCLI"},
        };
        QList<QStringList> primeiro;
        QString primeiroServidor;
        for (Server s : ombrix::test::allServers()) {
            // A server that cannot be reached is skipped; the first one that runs becomes the
            // reference for the rest.
            OMBRIX_SERVER_OR_SKIP(s);
            QTemporaryDir casa;
            qputenv("OMBRIX_HOME", casa.path().toUtf8());
            qputenv("OMBRIX_SENHA", "Ana#2026");
            const QStringList login = ombrix::test::consultaLogin(s);
            QList<QStringList> saidas;
            for (const QStringList &e : execucoes) {
                const teste::Execucao r = teste::execute(QStringLiteral(OMBRIX_CONSULTA), login + e);
                QVERIFY2(r.codigo == 0, qPrintable(e.join(u' ') + QStringLiteral(": ") + r.erros));
                // The rows after the statement; the statement is the server's own.
                const int branco = int(r.saida.indexOf(QLatin1String("\n\n")));
                QVERIFY2(branco > 0, qPrintable(r.saida));
                saidas << r.saida.mid(branco + 2).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            }
            qunsetenv("OMBRIX_SENHA");
            qputenv("OMBRIX_HOME", m_casa.path().toUtf8());

            // Half and 0,3 of each order value, on the printed decimal digits.
            const QStringList virtual_ = saidas.at(3);
            // The columns are found by caption in the header of the fourth run, the analysis with
            // the calculated columns, which must print 150 orders.
            const QStringList cabecalho = virtual_.value(0).split(u'\t');
            const int valor = int(cabecalho.indexOf(QStringLiteral("Valor Total")));
            const int metade = int(cabecalho.indexOf(QStringLiteral("Metade do valor")));
            const int trinta = int(cabecalho.indexOf(QStringLiteral("Trinta por cento")));
            QVERIFY2(valor >= 0 && metade >= 0 && trinta >= 0, qPrintable(virtual_.value(0)));
            QCOMPARE(virtual_.size() - 1, 150);
            // centavos * n / d in cents, halves away from zero, as "-1.23".
            const auto parte = [](qint64 centavos, qint64 n, qint64 d) {
                // Works in whole cents, away from double error. With a = |cents|·n, (2a + d) /
                // (2d) rounds a/d half up. For 79415 cents and 3/10, a = 238245 and (476490 + 10)
                // / 20 = 23825, printed 238.25. The sign is added only when the result is not
                // zero.
                const qint64 a = std::abs(centavos) * n;
                const qint64 q = (2 * a + d) / (2 * d);
                return QStringLiteral("%1%2.%3")
                    .arg(centavos < 0 && q != 0 ? QStringLiteral("-") : QString())
                    .arg(q / 100)
                    .arg(q % 100, 2, 10, QLatin1Char('0'));
            };
            int meiosCentavos = 0;
            for (int i = 1; i < virtual_.size(); ++i) {
                const QStringList v = virtual_.at(i).split(u'\t');
                const QString texto = v.value(valor);
                QVERIFY2(texto.contains(u'.') && texto.section(u'.', 1).size() == 2, qPrintable(virtual_.at(i)));
                // The value must print with exactly two decimals; removing the point gives cents,
                // so "794.15" gives 79415.
                const qint64 centavos = QString(texto).remove(u'.').toLongLong();
                QCOMPARE(v.value(metade), parte(centavos, 1, 2));
                QCOMPARE(v.value(trinta), parte(centavos, 3, 10));
                // A row counts when |cents|·3 ends in 5, that is, when 0,3 of it lands on a half
                // cent.
                meiosCentavos += std::abs(centavos) * 3 % 10 == 5 ? 1 : 0;
            }
            // The sample holds orders whose 0,3 ends in a half cent (order 14: 794,15).
            QVERIFY2(meiosCentavos >= 6, qPrintable(QString::number(meiosCentavos)));
            // Customers without an e-mail come first going up and last going down.
            const QStringList subindo = saidas.at(4), descendo = saidas.at(5);
            // Both e-mail orderings must print the same number of rows, with at least two besides
            // the header.
            QVERIFY(subindo.size() > 2 && descendo.size() == subindo.size());
            const int email = int(subindo.first().split(u'\t').indexOf(QStringLiteral("E-mail")));
            QVERIFY2(email >= 0, qPrintable(subindo.first()));
            // Going up, the first row after the header has no e-mail and the last has one; going
            // down, the last row has none.
            QVERIFY2(subindo.at(1).split(u'\t').value(email).isEmpty(), qPrintable(subindo.at(1)));
            QVERIFY2(!subindo.last().split(u'\t').value(email).isEmpty(), qPrintable(subindo.last()));
            QVERIFY2(descendo.last().split(u'\t').value(email).isEmpty(), qPrintable(descendo.last()));

            // The first server's outputs are kept. Every later server must print the same rows for
            // each run, and a mismatch shows the first five lines of both.
            if (primeiro.isEmpty()) {
                primeiro = saidas;
                primeiroServidor = ombrix::test::serverName(s);
            } else {
                for (int i = 0; i < execucoes.size(); ++i)
                    QVERIFY2(saidas.at(i) == primeiro.at(i),
                             qPrintable(ombrix::test::serverName(s) + QStringLiteral(" vs ") + primeiroServidor + u' '
                                        + execucoes.at(i).join(u' ') + QStringLiteral("\n")
                                        + saidas.at(i).mid(0, 5).join(u'\n') + QStringLiteral("\n---\n")
                                        + primeiro.at(i).mid(0, 5).join(u'\n')));
            }
        }
    }
};

// QTEST_MAIN creates the application object and runs each private slot in declaration order; the
// .moc include supplies the Q_OBJECT code for a class defined in a .cpp.
QTEST_MAIN(TstConsultaCli)
#include "tst_consultacli.moc"
