// One table of queries run through ombrix_consulta on PostgreSQL, MariaDB and Firebird:
// the three print the same rows, and the rows a statement written by hand gives on each
// server. The same queries written for Oracle, SQL Server and "other" pass a real SQL
// parser. A table of bad filter values: each is an error naming the field and the value,
// and nothing runs. Every order total found by its exact value on every server.
#include "core/qvucontexto.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/sqlfill.h"
#include "query/qvucondicoes.h"
#include "query/qvuoperadores.h"
#include "tests/common/analisepedidos.h"
#include "tests/common/programa.h"
#include "tests/common/testdb.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <array>
#include <memory>

using ombrix::test::Server;

namespace {

struct Caso {
    const char *Nome;
    QStringList Args;   // the query's options
    const char *Sql;    // the same rows, written by hand (runs on the three servers)
    bool Ordenada;      // the order of the rows counts
};

// Customers, orders, items and products of the sample company (sample/build_sql.py).
QList<Caso> casos()
{
    const QStringList cli = {"--fonte", "CLI", "--campo", "CLI.CODCLI", "--campo", "CLI.NOMCLI"};
    const QStringList ped = {"--fonte", "PED", "--campo", "PED.NUMPED", "--campo", "PED.VALTOT"};
    return {
        // texts: begins with and contains a value longer than the column (UF is two wide)
        {"uf começa", cli + QStringList{"--filtro", "CLI.UF", "1", "SP"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE UF LIKE 'SP%'", false},
        {"uf contém", cli + QStringList{"--filtro", "CLI.UF", "2", "p"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE UF LIKE '%P%'", false},
        {"cidade acentuada", cli + QStringList{"--filtro", "CLI.CIDADE", "1", "São"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE CIDADE LIKE 'São%'", false},
        {"contém ç", {"--fonte", "PRO", "--campo", "PRO.CODPRO", "--campo", "PRO.DESPRO", "--filtro", "PRO.DESPRO", "2", "ç"},
         "SELECT CODPRO, DESPRO FROM PRODUTOS WHERE DESPRO LIKE '%ç%' AND ATIVO = 'T'", false},
        {"aspas", cli + QStringList{"--filtro", "CLI.NOMCLI", "2", "d'á"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE NOMCLI LIKE '%D''Á%'", false},
        {"não inicia", cli + QStringList{"--filtro", "CLI.NOMCLI", "3", "a"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE NOMCLI IS NULL OR NOT UPPER(NOMCLI) LIKE 'A%'", false},
        {"não contém longo",
         cli + QStringList{"--filtro", "CLI.NOMCLI", "4",
                           "um texto bem mais longo que os sessenta caracteres do nome de um cliente"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES", false},
        {"aspas na observação", ped + QStringList{"--filtro", "PED.OBSERV", "2", "'urgência'"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE OBSERV LIKE '%''urgência''%'", false},
        // a backslash is a plain character on every server (no name holds one); "%" and
        // "_" typed are wildcards; the escape character of the patterns is a plain one too
        {"barra e aspa", cli + QStringList{"--filtro", "CLI.NOMCLI", "2", "\\'"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE 1 = 0", false},
        {"barra no início", cli + QStringList{"--filtro", "CLI.NOMCLI", "1", "\\"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE 1 = 0", false},
        {"só a aspa", cli + QStringList{"--filtro", "CLI.NOMCLI", "2", "'"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE NOMCLI LIKE '%''%'", false},
        {"curinga %", cli + QStringList{"--filtro", "CLI.NOMCLI", "2", "a%v"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE UPPER(NOMCLI) LIKE '%A%V%'", false},
        {"curinga _", cli + QStringList{"--filtro", "CLI.NOMCLI", "2", "d_á"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE NOMCLI LIKE '%D_Á%'", false},
        {"ponto de exclamação", cli + QStringList{"--filtro", "CLI.NOMCLI", "2", "!"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE 1 = 0", false},
        // numbers
        {"intervalo", ped + QStringList{"--filtro", "PED.VALTOT", "3", "100", "5000"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE VALTOT BETWEEN 100 AND 5000", false},
        {"menor que", ped + QStringList{"--filtro", "PED.VALTOT", "5", "1000,5"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE VALTOT < 1000.5", false},
        {"somente decimal", ped + QStringList{"--filtro", "PED.VALTOT", "1", "4344.2"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE VALTOT = 4344.2", false},
        // periods, typed as the filter rows show them or as the program prints them
        {"período", ped + QStringList{"--campo", "PED.DATPED", "--filtro", "PED.DATPED", "1", "01/03/2025", "31/03/2025"},
         "SELECT NUMPED, DATPED, VALTOT FROM PEDIDOS WHERE DATPED BETWEEN DATE '2025-03-01' AND DATE '2025-03-31'", false},
        {"período iso", ped + QStringList{"--campo", "PED.DATPED", "--filtro", "PED.DATPED", "1", "2025-03-01", "2025-03-31"},
         "SELECT NUMPED, DATPED, VALTOT FROM PEDIDOS WHERE DATPED BETWEEN DATE '2025-03-01' AND DATE '2025-03-31'", false},
        {"antes da data", ped + QStringList{"--filtro", "PED.DATPED", "37", "2025-02-01"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATPED < DATE '2025-02-01'", false},
        {"data e hora", ped + QStringList{"--filtro", "PED.DATENT", "1", "10/03/2025", "20/03/2025"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATENT BETWEEN TIMESTAMP '2025-03-10 00:00:00' "
         "AND TIMESTAMP '2025-03-20 23:59:59'",
         false},
        // whole days end before the next day's midnight: "Exceto" leaves out the last day,
        // "Maior que data" starts on the next one; a time typed is that moment
        {"exceto dias", ped + QStringList{"--filtro", "PED.DATPED", "2", "28/02/2025", "01/03/2025"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATPED < DATE '2025-02-28' OR DATPED > DATE '2025-03-01'", false},
        {"exceto dias de data e hora", ped + QStringList{"--filtro", "PED.DATENT", "2", "28/02/2025", "01/03/2025"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATENT < TIMESTAMP '2025-02-28 00:00:00' "
         "OR DATENT >= TIMESTAMP '2025-03-02 00:00:00'",
         false},
        {"maior que data", ped + QStringList{"--filtro", "PED.DATENT", "38", "01/03/2025"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATENT >= TIMESTAMP '2025-03-02 00:00:00'", false},
        {"maior que um momento", ped + QStringList{"--filtro", "PED.DATENT", "38", "01/03/2025 10:30"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATENT > TIMESTAMP '2025-03-01 10:30:00'", false},
        // ends in reverse order are taken in ascending order
        {"extremos invertidos", ped + QStringList{"--filtro", "PED.VALTOT", "3", "5000", "100"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE VALTOT BETWEEN 100 AND 5000", false},
        {"datas invertidas", ped + QStringList{"--filtro", "PED.DATPED", "1", "01/03/2025", "28/02/2025"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATPED BETWEEN DATE '2025-02-28' AND DATE '2025-03-01'", false},
        {"momentos invertidos", ped + QStringList{"--filtro", "PED.DATENT", "1", "20/03/2025 12:00", "10/03/2025"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATENT >= TIMESTAMP '2025-03-10 00:00:00' "
         "AND DATENT <= TIMESTAMP '2025-03-20 12:00:00'",
         false},
        // a date-time bound keeps the moment typed; an "Até" day without a time is the end
        // of that day; an empty "Até" is the "De" alone
        {"exceto de um momento ao fim do dia", ped + QStringList{"--filtro", "PED.DATENT", "2", "14/03/2025 12:00",
                                                                 "14/03/2025"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATENT < TIMESTAMP '2025-03-14 12:00:00' "
         "OR DATENT >= TIMESTAMP '2025-03-15 00:00:00'",
         false},
        {"de um dia a um momento", ped + QStringList{"--filtro", "PED.DATENT", "1", "10/03/2025", "14/03/2025 12:00"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATENT >= TIMESTAMP '2025-03-10 00:00:00' "
         "AND DATENT <= TIMESTAMP '2025-03-14 12:00:00'",
         false},
        // a bound with more decimals than the column: compared at the column's scale
        {"limite com mais decimais", cli + QStringList{"--filtro", "CLI.LIMCRE", "6", "0.000000001"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE LIMCRE > 0", false},
        {"limite com 19 decimais", cli + QStringList{"--filtro", "CLI.LIMCRE", "6", "0,0000000000000000001"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE LIMCRE > 0", false},
        {"menor que, mais decimais", ped + QStringList{"--filtro", "PED.VALTOT", "5", "1000.001"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE VALTOT <= 1000", false},
        {"igual, mais decimais", ped + QStringList{"--filtro", "PED.VALTOT", "1", "4344.205"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE 1 = 0", false},
        {"diferente, mais decimais", ped + QStringList{"--filtro", "PED.VALTOT", "2", "4344.205"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE VALTOT IS NOT NULL", false},
        {"intervalo, mais decimais", ped + QStringList{"--filtro", "PED.VALTOT", "3", "100.001", "5000.009"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE VALTOT BETWEEN 100.01 AND 5000", false},
        {"fora do intervalo, mais decimais", ped + QStringList{"--filtro", "PED.VALTOT", "4", "-0.001", "5000.009"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE VALTOT < 0 OR VALTOT > 5000", false},
        // a ";" typed is part of the text
        {"texto com ponto e vírgula", ped + QStringList{"--filtro", "PED.OBSERV", "2", "a; cliente"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE OBSERV LIKE '%a; cliente%'", false},
        // nulls
        {"sem e-mail", cli + QStringList{"--campo", "CLI.EMAIL", "--filtro", "CLI.EMAIL", "7", ""},
         "SELECT CODCLI, NOMCLI, EMAIL FROM CLIENTES WHERE EMAIL IS NULL", false},
        {"sem entrega", ped + QStringList{"--filtro", "PED.DATENT", "49", ""},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE DATENT IS NULL", false},
        // domains and value lists: codes and captions
        {"domínio", cli + QStringList{"--filtro", "CLI.SITUAC", "1", "2"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE SITUAC = 2", false},
        {"domínio exclusão por legenda", ped + QStringList{"--filtro", "PED.STATUS", "8", "Cancelado,Aberto"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE STATUS NOT IN ('C', 'A')", false},
        {"lista inclusão", cli + QStringList{"--filtro", "CLI.CODFIL", "7", "1,3"},
         "SELECT CODCLI, NOMCLI FROM CLIENTES WHERE CODFIL IN (1, 3)", false},
        {"lista por legenda", ped + QStringList{"--filtro", "PED.CODFIL", "1", "Filial Curitiba"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE CODFIL = 2", false},
        // a caption that two customers share takes the orders of both
        {"legenda de dois clientes", ped + QStringList{"--filtro", "PED.CODCLI", "1", "Íris Oliveira"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE CODCLI IN (SELECT CODCLI FROM CLIENTES WHERE NOMCLI = "
         "'Íris Oliveira')",
         false},
        {"legenda de dois clientes, exceto", ped + QStringList{"--filtro", "PED.CODCLI", "2", "Íris Oliveira"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE CODCLI NOT IN (SELECT CODCLI FROM CLIENTES WHERE NOMCLI = "
         "'Íris Oliveira')",
         false},
        // the many-to-many relation of branches and products through the stock, from
        // either end: its one row carries both conditions
        {"filiais e produtos", {"--fonte", "FIL", "--fonte", "PRO", "--campo", "FIL.CODFIL", "--campo", "PRO.CODPRO"},
         "SELECT F.CODFIL, R.CODPRO FROM FILIAIS F JOIN ESTOQUE E ON F.CODFIL = E.CODFIL "
         "JOIN PRODUTOS R ON E.CODPRO = R.CODPRO WHERE R.ATIVO = 'T'",
         false},
        {"produtos e filiais", {"--fonte", "PRO", "--fonte", "FIL", "--campo", "PRO.CODPRO", "--campo", "FIL.CODFIL"},
         "SELECT R.CODPRO, F.CODFIL FROM FILIAIS F JOIN ESTOQUE E ON F.CODFIL = E.CODFIL "
         "JOIN PRODUTOS R ON E.CODPRO = R.CODPRO WHERE R.ATIVO = 'T'",
         false},
        // grouping, descending order, two and three tables, an optional relation
        {"agrupada decrescente",
         {"--fonte", "CLI", "--fonte", "PED", "--campo", "CLI.UF", "--campo", "PED.VALTOT", "--filtro", "PED.VALTOT",
          "3", "100", "5000", "--agrupa", "CLI.UF", "--ordem", "CLI.UF:D"},
         "SELECT C.UF, SUM(P.VALTOT) FROM CLIENTES C JOIN PEDIDOS P ON C.CODCLI = P.CODCLI "
         "WHERE P.VALTOT BETWEEN 100 AND 5000 GROUP BY C.UF ORDER BY C.UF DESC",
         true},
        {"ordem decrescente", ped + QStringList{"--filtro", "PED.VALTOT", "6", "3000", "--ordem", "PED.NUMPED:D"},
         "SELECT NUMPED, VALTOT FROM PEDIDOS WHERE VALTOT > 3000 ORDER BY NUMPED DESC", true},
        {"domínio agrupado", {"--fonte", "PED", "--campo", "PED.STATUS", "--campo", "PED.VALTOT", "--agrupa", "PED.STATUS"},
         "SELECT D.DESDOM, SUM(P.VALTOT) FROM PEDIDOS P LEFT JOIN OX_DOM D ON D.CODARQ = 'PED' AND "
         "D.NOMCPO = 'STATUS' AND D.CODCHR = P.STATUS GROUP BY D.DESDOM",
         false},
        {"três tabelas",
         {"--fonte", "PED", "--fonte", "ITE", "--fonte", "PRO", "--campo", "PRO.DESPRO", "--campo", "ITE.QTDITE",
          "--agrupa", "PRO.DESPRO", "--filtro", "PRO.ATIVO", "1", "", "--filtro", "PED.DATPED", "1", "01/01/2025",
          "31/03/2025"},
         "SELECT SUM(I.QTDITE), R.DESPRO FROM PEDIDOS P JOIN ITENS I ON P.NUMPED = I.NUMPED "
         "JOIN PRODUTOS R ON I.CODPRO = R.CODPRO WHERE R.ATIVO = 'T' AND P.DATPED BETWEEN DATE '2025-01-01' "
         "AND DATE '2025-03-31' GROUP BY R.DESPRO",
         false},
        {"sim em produtos", {"--fonte", "PRO", "--campo", "PRO.CODPRO", "--filtro", "PRO.ATIVO", "1", ""},
         "SELECT CODPRO FROM PRODUTOS WHERE ATIVO = 'T'", false},
        {"não em itens e produtos",
         {"--fonte", "ITE", "--fonte", "PRO", "--campo", "ITE.NUMPED", "--campo", "PRO.CODPRO", "--filtro", "PRO.ATIVO",
          "2", ""},
         "SELECT I.NUMPED, R.CODPRO FROM ITENS I JOIN PRODUTOS R ON I.CODPRO = R.CODPRO WHERE R.ATIVO = 'F' AND "
         "R.ATIVO = 'T'",
         false},
        {"cliente sem pedido",
         {"--fonte", "CLI", "--fonte", "PED", "--campo", "CLI.CODCLI", "--campo", "PED.VALTOT", "--agrupa",
          "CLI.CODCLI", "--ordem", "CLI.CODCLI"},
         "SELECT C.CODCLI, COALESCE(SUM(P.VALTOT), 0) FROM CLIENTES C LEFT JOIN PEDIDOS P ON C.CODCLI = P.CODCLI "
         "GROUP BY C.CODCLI ORDER BY C.CODCLI",
         true},
        // the lookup of a table that an outer join may leave empty keeps the row without a
        // partner; so does the filter of the relation that reaches the optional table
        {"cliente sem pedido, com a filial do pedido",
         {"--fonte", "CLI", "--fonte", "PED", "--campo", "CLI.CODCLI", "--campo", "CLI.NOMCLI", "--campo", "PED.NUMPED",
          "--campo", "PED.CODFIL", "--filtro", "CLI.CODCLI", "3", "40", "45"},
         "SELECT C.CODCLI, C.NOMCLI, P.NUMPED, F.NOMFIL FROM CLIENTES C LEFT JOIN PEDIDOS P ON C.CODCLI = P.CODCLI "
         "LEFT JOIN FILIAIS F ON F.CODFIL = P.CODFIL WHERE C.CODCLI BETWEEN 40 AND 45",
         false},
        // the items hang off the optional orders: their join keeps the customer without one
        {"cliente sem pedido, com os itens",
         {"--fonte", "CLI", "--fonte", "PED", "--fonte", "ITE", "--campo", "CLI.CODCLI", "--campo", "PED.NUMPED",
          "--campo", "ITE.QTDITE", "--filtro", "CLI.CODCLI", "3", "40", "45"},
         "SELECT C.CODCLI, P.NUMPED, COALESCE(I.QTDITE, 0) FROM CLIENTES C LEFT JOIN PEDIDOS P ON C.CODCLI = P.CODCLI "
         "LEFT JOIN ITENS I ON P.NUMPED = I.NUMPED WHERE C.CODCLI BETWEEN 40 AND 45",
         false},
        {"filial sem pedido aberto",
         {"--fonte", "FIL", "--fonte", "PED", "--campo", "FIL.CODFIL", "--campo", "PED.NUMPED", "--campo", "PED.CODCLI"},
         "SELECT F.CODFIL, P.NUMPED, C.NOMCLI FROM FILIAIS F LEFT JOIN PEDIDOS P ON F.CODFIL = P.CODFIL "
         "AND P.STATUS <> 'C' LEFT JOIN CLIENTES C ON C.CODCLI = P.CODCLI",
         false},
    };
}

struct Resultado {
    QString Sql;
    QStringList Cabecalho;
    QList<QStringList> Linhas;
};

// Splits the program's output: the statement, a blank line, the header and the rows.
bool leSaida(const QString &Saida, Resultado &r)
{
    const int branco = int(Saida.indexOf(QLatin1String("\n\n")));
    if (branco < 0)
        return false;
    r.Sql = Saida.left(branco);
    QStringList linhas = Saida.mid(branco + 2).split(QLatin1Char('\n'));
    if (!linhas.isEmpty() && linhas.last().isEmpty())
        linhas.removeLast();
    if (linhas.isEmpty())
        return false;
    r.Cabecalho = linhas.takeFirst().split(QLatin1Char('\t'));
    for (const QString &l : linhas)
        r.Linhas << l.split(QLatin1Char('\t'));
    return true;
}

// A cell as the comparison with the statement written by hand reads it: numbers by value.
QString canonico(const QString &Texto)
{
    const QString t = Texto.trimmed();
    // A decimal of up to four places is written at four exactly, past a double's digits
    // (a cent of ten billions); any other number goes through a double.
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+(?:\\.(\\d{0,4}))?$"));
    if (const QRegularExpressionMatch m = decimal.match(t); m.hasMatch()) {
        QString r = t;
        if (!r.contains(u'.'))
            r += u'.';
        r += QString(4 - m.captured(1).size(), u'0');
        return r == QStringLiteral("-0.0000") ? QStringLiteral("0.0000") : r;
    }
    bool numero = false;
    const double d = t.toDouble(&numero);
    return numero ? QString::number(d, 'f', 4) : t;
}

QString textoSql(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default: return v.toString();
    }
}

QStringList juntas(const QList<QStringList> &Linhas, bool Ordenada, bool Canonicas)
{
    QStringList r;
    for (const QStringList &l : Linhas) {
        QStringList c = l;
        if (Canonicas)
            for (QString &v : c)
                v = canonico(v);
        r << c.join(QLatin1Char('\t'));
    }
    if (!Ordenada)
        r.sort();
    return r;
}

// The rows without the day, month and year columns that a date field brings along.
QList<QStringList> semPartesDeData(const Resultado &r)
{
    QList<int> manter;
    for (int i = 0; i < r.Cabecalho.size(); ++i)
        if (!r.Cabecalho[i].endsWith(QLatin1String(" (dia)")) && !r.Cabecalho[i].endsWith(QLatin1String(" (mes)"))
            && !r.Cabecalho[i].endsWith(QLatin1String(" (ano)")))
            manter << i;
    QList<QStringList> linhas;
    for (const QStringList &l : r.Linhas) {
        QStringList c;
        for (int i : manter)
            c << l.value(i);
        linhas << c;
    }
    return linhas;
}


// The statements that the parser refused, one line each; empty when all passed.
QString recusasDoAnalisador(const QJsonArray &Comandos)
{
    QProcess p;
    p.start(QStringLiteral(OMBRIX_NODE), {QStringLiteral(OMBRIX_ANALISA_SQL), QStringLiteral(OMBRIX_SQLPARSER_DIR)});
    if (!p.waitForStarted(30000))
        return QStringLiteral("node não iniciou");
    p.write(QJsonDocument(Comandos).toJson(QJsonDocument::Compact));
    p.closeWriteChannel();
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("o analisador não terminou");
    const QString saida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return p.exitCode() == 0 ? QString() : saida;
}

// The session statements of the dialect run on the connection, as a login runs them; the
// context of that dialect.
bool prepareSessao(QSqlDatabase &Db, Server s, TContextoSessao &Ctx, QString &Erro)
{
    for (const QString &c : ComandosSessao(ombrix::test::dialectCode(s))) {
        QSqlQuery q(Db);
        if (!q.exec(c)) {
            Erro = q.lastError().text();
            return false;
        }
    }
    Ctx.DefineConexao(ombrix::test::dialectCode(s), false, {});
    return true;
}

// The first column of the statement's rows, sorted.
QStringList primeiraColuna(const QSqlDatabase &Db, const QString &Sql, const QVariantList &Valores = {})
{
    ombrix::dataset::Dataset ds;
    ombrix::dataset::openQuery(ds, Db, Sql, Valores);
    QStringList r;
    for (int i = 0; i < ds.rowCount(); ++i)
        r << ds.value(i, 0).toString();
    r.sort();
    return r;
}

// A saved analysis of Tabelas (each "CODE:COL1,COL2") with virtual columns (caption,
// expression, decimals), the expressions naming dictionary columns as "CODE.COLUMN".
QByteArray analiseComVirtuais(const QStringList &Tabelas, const QList<std::array<QString, 3>> &Virtuais)
{
    QString tabelas;
    int posicao = 0;  // the grid's order: the tables' columns, then the virtual ones
    for (const QString &t : Tabelas) {
        tabelas += QStringLiteral("<TABELA><NOME>%1</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS>").arg(t.section(u':', 0, 0));
        for (const QString &c : t.section(u':', 1).split(u','))
            tabelas += QStringLiteral("<COLUNA><NOME>%1</NOME><POSICAO>%2</POSICAO><LARGURA>10</LARGURA></COLUNA>")
                           .arg(c, QString::number(posicao++));
        tabelas += QStringLiteral("</COLUNAS></TABELA>");
    }
    tabelas += QStringLiteral("<TABELA><NOME>VIRTUAL</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS>");
    int n = 10;
    for (const auto &[legenda, expressao, casas] : Virtuais)
        tabelas += QStringLiteral("<COLUNA><NOME>EXPSAVE%1</NOME><DESCRICAO>%2</DESCRICAO><EXPRESSAO>%3</EXPRESSAO>"
                                  "<ALINHAMENTO>D</ALINHAMENTO><DECIMAL>%4</DECIMAL><POSICAO>%5</POSICAO>"
                                  "<LARGURA>10</LARGURA><EhTOTALIZAVEL>S</EhTOTALIZAVEL><EhVISIVEL>S</EhVISIVEL></COLUNA>")
                       .arg(QString::number(n++), legenda.toHtmlEscaped(), expressao.toHtmlEscaped(), casas,
                            QString::number(posicao++));
    tabelas += QStringLiteral("</COLUNAS></TABELA>");
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OMBRIXBI><CABECALHO><VERSAO>4</VERSAO>"
               "<DATA>13/12/2026 09:00:00</DATA><USUARIO>ANA</USUARIO><MODULO><NOME>Lumera</NOME>"
               "<VERSAO>3.3</VERSAO><RELEASE>a - R3</RELEASE></MODULO></CABECALHO>"
               "<PROPCONSULTA><TITULO>Virtuais</TITULO><WIZARD/></PROPCONSULTA><CONFIGURACAO>"
               "<MOSTRARPROPORCAO>0</MOSTRARPROPORCAO><PLANOPORREGRA>N</PLANOPORREGRA></CONFIGURACAO>"
               "<TABELAS>%1</TABELAS><REGRAS/><ABC><FAIXA><A>70</A><B>20</B><C>10</C></FAIXA><FILTRO>"
               "<A>S</A><B>S</B><C>S</C></FILTRO><ORDENARPORABC>N</ORDENARPORABC></ABC></OMBRIXBI>")
        .arg(tabelas)
        .toLatin1();
}

// The rows of a statement written by hand, each value as text (numbers as the server
// writes its exact decimals).
QList<QStringList> linhasAMao(const QSqlDatabase &Db, const QString &Sql, QString *Erro)
{
    QSqlQuery q(Db);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    QList<QStringList> r;
    if (!q.exec(Sql)) {
        *Erro = q.lastError().text();
        if (Erro->isEmpty())
            *Erro = QStringLiteral("a consulta falhou: ") + Sql;
        return r;
    }
    while (q.next()) {
        QStringList l;
        for (int i = 0; i < q.record().count(); ++i)
            l << textoSql(q.value(i));
        r << l;
    }
    return r;
}

} // namespace

class TstServidores : public QObject
{
    Q_OBJECT
    // Each server's login keeps its metadata cache in a home of its own.
    QHash<int, std::shared_ptr<QTemporaryDir>> m_casas;

    teste::Execucao executa(Server s, const QStringList &Args)
    {
        auto &casa = m_casas[int(s)];
        if (!casa) {
            casa = std::make_shared<QTemporaryDir>();
            // The cases compare texts without regard to case: ANA's preference
            // "Diferenciar maiúscula de minúscula" is off.
            QDir().mkpath(casa->filePath(QStringLiteral("config")));
            QFile ini(casa->filePath(QStringLiteral("config/ombrix_consulta.Ini")));
            if (ini.open(QIODevice::WriteOnly))
                ini.write("[PREFERENCIAS(ANA)]\nMnDiferenciar=0\n");
        }
        qputenv("OMBRIX_HOME", casa->path().toUtf8());
        qputenv("OMBRIX_SENHA", "Ana#2026");
        const teste::Execucao r = teste::execute(QStringLiteral(OMBRIX_CONSULTA), ombrix::test::consultaLogin(s) + Args);
        qunsetenv("OMBRIX_SENHA");
        return r;
    }

    // A run that printed rows: their first column is that of the statement written by hand
    // (some rows).
    void confiraPrimeiraColuna(const QString &Nome, const QSqlDatabase &Db, const teste::Execucao &R,
                               const QString &Sql)
    {
        QVERIFY2(R.codigo == 0, qPrintable(Nome + ": " + R.erros));
        Resultado res;
        QVERIFY2(leSaida(R.saida, res), qPrintable(Nome + ": " + R.saida));
        QSqlQuery q(Db);
        QVERIFY2(q.exec(Sql), qPrintable(q.lastError().text()));
        QList<QStringList> esperadas;
        while (q.next())
            esperadas << QStringList{textoSql(q.value(0))};
        QVERIFY(!esperadas.isEmpty());
        QList<QStringList> obtidas;
        for (const QStringList &l : res.Linhas)
            obtidas << QStringList{l.value(0)};
        QCOMPARE(juntas(obtidas, false, true), juntas(esperadas, false, true));
    }

private slots:
    void mesmasLinhas_data()
    {
        QTest::addColumn<int>("caso");
        const QList<Caso> c = casos();
        for (int i = 0; i < c.size(); ++i)
            QTest::newRow(c[i].Nome) << i;
    }
    void mesmasLinhas()
    {
        QFETCH(int, caso);
        const Caso c = casos().at(caso);
        QStringList primeiras;
        QString primeiro;
        for (Server s : ombrix::test::allServers()) {
            const QString nome = ombrix::test::serverName(s);
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("mesmas_") + QString::number(int(s)));
            const teste::Execucao r = executa(s, c.Args);
            QVERIFY2(r.codigo == 0, qPrintable(nome + ": " + r.erros));
            Resultado res;
            QVERIFY2(leSaida(r.saida, res), qPrintable(nome + ": " + r.saida));

            // The same text on every server.
            const QStringList linhas = juntas(res.Linhas, c.Ordenada, false);
            if (primeiro.isEmpty()) {
                primeiro = nome;
                primeiras = QStringList{res.Cabecalho.join(QLatin1Char('\t'))} + linhas;
            } else {
                const QStringList estas = QStringList{res.Cabecalho.join(QLatin1Char('\t'))} + linhas;
                QVERIFY2(estas == primeiras, qPrintable(nome + " difere de " + primeiro + ":\n" + estas.join('\n')
                                                        + "\n---\n" + primeiras.join('\n') + "\n" + res.Sql));
            }

            // The rows of the statement written by hand.
            QString erro;
            const QList<QStringList> esperadas = linhasAMao(db, QString::fromUtf8(c.Sql), &erro);
            QVERIFY2(erro.isEmpty(), qPrintable(nome + ": " + erro));
            QVERIFY2(juntas(semPartesDeData(res), c.Ordenada, true) == juntas(esperadas, c.Ordenada, true),
                     qPrintable(nome + ": " + res.Sql + "\n" + juntas(semPartesDeData(res), c.Ordenada, true).join('\n')
                                + "\n--- à mão:\n" + juntas(esperadas, c.Ordenada, true).join('\n')));
        }
    }

    // The same queries for the dialects that no test server runs, from the cache of a
    // login, through a real SQL parser.
    void sintaxeSemServidor()
    {
        const Server s = Server::PostgreSQL;
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("sintaxe"));
        const teste::Execucao entrada = executa(s, casos().constFirst().Args);
        QVERIFY2(entrada.codigo == 0, qPrintable(entrada.erros));
        const QList<QPair<int, const char *>> dialetos = {{0, "oracle"}, {2, "mssql"}, {5, "ansi"}};
        QJsonArray comandos;
        for (const Caso &c : casos())
            for (const auto &d : dialetos) {
                const teste::Execucao r =
                    executa(s, c.Args + QStringList{"--so-sql", "--dialeto", QString::number(d.first)});
                QVERIFY2(r.codigo == 0, qPrintable(QString::fromUtf8(c.Nome) + ": " + r.erros));
                const QString sql = r.saida.trimmed();
                QVERIFY2(!sql.contains(QLatin1String("()")), qPrintable(sql));
                comandos.append(QJsonObject{{"nome", QString::fromUtf8(c.Nome) + " / " + QString::number(d.first)},
                                            {"dialeto", QString::fromLatin1(d.second)},
                                            {"sql", sql}});
            }
        const QString recusas = recusasDoAnalisador(comandos);
        QVERIFY2(recusas.isEmpty(), qPrintable(recusas));
    }

    void maiusculasPelaPreferencia_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    // "Só se Contém" s on the city: as typed while the user's preference "Diferenciar
    // maiúscula de minúscula" is on (its default: Manaus only), upper-cased while it is off.
    void maiusculasPelaPreferencia()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("maiusculas_") + QString::number(servidor));
        const QStringList args = {"--fonte", "CLI", "--campo", "CLI.CODCLI", "--filtro", "CLI.CIDADE", "2", "s"};
        QTemporaryDir padrao;
        for (const bool diferencia : {true, false}) {
            if (diferencia)
                qputenv("OMBRIX_HOME", padrao.path().toUtf8());
            qputenv("OMBRIX_SENHA", "Ana#2026");
            const teste::Execucao r = diferencia ? teste::execute(QStringLiteral(OMBRIX_CONSULTA), ombrix::test::consultaLogin(s) + args)
                                                 : executa(s, args);
            qunsetenv("OMBRIX_SENHA");
            QVERIFY2(r.codigo == 0, qPrintable(r.erros));
            Resultado res;
            QVERIFY2(leSaida(r.saida, res), qPrintable(r.saida));
            QCOMPARE(res.Sql.contains(QStringLiteral("upper("), Qt::CaseInsensitive), !diferencia);
            QSqlQuery q(db);
            QVERIFY(q.exec(diferencia ? QStringLiteral("SELECT CODCLI FROM CLIENTES WHERE CIDADE LIKE '%s%'")
                                      : QStringLiteral("SELECT CODCLI FROM CLIENTES WHERE UPPER(CIDADE) LIKE '%S%'")));
            QList<QStringList> esperadas;
            while (q.next())
                esperadas << QStringList{textoSql(q.value(0))};
            QVERIFY(!esperadas.isEmpty());
            QCOMPARE(juntas(res.Linhas, false, true), juntas(esperadas, false, true));
        }
    }

    // NUMERIC values and their sums reach the dataset exact on every server: each row's
    // decimal text is the server's own text of it (trailing zeros of the fraction aside).
    void numerosExatos()
    {
        auto semZeros = [](QString t) {
            t = t.trimmed();
            if (t.contains(QLatin1Char('.'))) {
                while (t.endsWith(QLatin1Char('0')))
                    t.chop(1);
                if (t.endsWith(QLatin1Char('.')))
                    t.chop(1);
            }
            return t;
        };
        for (Server s : ombrix::test::allServers()) {
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("exatos_") + QString::number(int(s)));
            const QString texto = s == Server::MariaDB ? QStringLiteral("CHAR(40)") : QStringLiteral("VARCHAR(40)");
            ombrix::dataset::Dataset ds;
            QVERIFY_THROWS_NO_EXCEPTION(ombrix::dataset::openQuery(
                ds, db,
                QStringLiteral("SELECT VALTOT, CAST(VALTOT AS %1) FROM PEDIDOS UNION ALL SELECT SUM(VALTOT), "
                               "CAST(SUM(VALTOT) AS %1) FROM PEDIDOS UNION ALL SELECT SUM(QTDITE), "
                               "CAST(SUM(QTDITE) AS %1) FROM ITENS")
                    .arg(texto)));
            QVERIFY(ds.rowCount() > 100);
            for (int r = 0; r < ds.rowCount(); ++r)
                QCOMPARE(semZeros(ds.decimalText(r, 0)), semZeros(ds.value(r, 1).toString()));
        }
    }

    // Every order total of the sample, typed as the server writes it, through the filter
    // conditions and the fetch that the window, Dravik and the packer share: "Somente" finds
    // the orders of that total, and an interval that ends on it (either end) the orders that
    // a statement written by hand finds, on every server.
    void totaisDePedidos()
    {
        for (Server s : ombrix::test::allServers()) {
            const QString nome = ombrix::test::serverName(s);
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("totais_") + QString::number(int(s)));
            TContextoSessao ctx;
            QString erro;
            QVERIFY2(prepareSessao(db, s, ctx, erro), qPrintable(erro));
            auto pedidos = [&](const QString &Sql, const QVariantList &Valores = {}) {
                return primeiraColuna(db, Sql, Valores);
            };
            // The filter row of PED.VALTOT (a NUMERIC(12,2)), as the dictionary gives it.
            auto condicao = [&](int Operador, const QString &De, const QString &Ate) {
                TLinhaFiltro l;
                l.TipoFiltro = QStringLiteral("I");
                l.Filtro = QStringLiteral("N");
                l.TipoCampo = QStringLiteral("F");
                l.Arquivo = QStringLiteral("PED");
                l.Campo = l.NomCpo = QStringLiteral("VALTOT");
                l.TamCpo = 12;
                l.NumDec = 2;
                l.Operadores = OperadoresDaLinha({l.TipoFiltro, l.Filtro});
                l.Operador = Operador;
                l.ValorDe = De;
                l.ValorAte = Ate;
                const TComandoSQL c = (TFragmentoSQL("select NUMPED from PEDIDOS PED where ")
                                       + MontaCondicaoFiltro(l, ctx).Condicao)
                                          .Comando();
                return pedidos(c.Texto, c.Parametros);
            };
            QSqlQuery totais(db);
            QVERIFY(totais.exec(QStringLiteral("SELECT DISTINCT CAST(VALTOT AS %1) FROM PEDIDOS")
                                    .arg(s == Server::MariaDB ? "CHAR(20)" : "VARCHAR(20)")));
            int quantos = 0;
            while (totais.next()) {
                const QString v = totais.value(0).toString().trimmed();
                const QString virgula = QString(v).replace(QLatin1Char('.'), QLatin1Char(','));
                const QString onde = nome + QStringLiteral(", total ") + v;
                const QStringList iguais = pedidos(QStringLiteral("SELECT NUMPED FROM PEDIDOS WHERE VALTOT = ") + v);
                QVERIFY2(!iguais.isEmpty(), qPrintable(onde));
                QCOMPARE(condicao(1, v, {}), iguais);
                QCOMPARE(condicao(3, virgula, QStringLiteral("99999")),
                         pedidos(QStringLiteral("SELECT NUMPED FROM PEDIDOS WHERE VALTOT BETWEEN %1 AND 99999").arg(v)));
                QCOMPARE(condicao(3, QStringLiteral("0"), v),
                         pedidos(QStringLiteral("SELECT NUMPED FROM PEDIDOS WHERE VALTOT BETWEEN 0 AND %1").arg(v)));
                ++quantos;
            }
            QVERIFY2(quantos > 100, qPrintable(nome));
        }
    }

    // Days whose last second holds a row, with and without a fraction, and a bound with
    // more decimals than a NUMERIC(12,2) that holds its largest value: the conditions of
    // the filter rows find the rows a statement written by hand finds, on every server.
    void diasEDecimais()
    {
        const QString tabela = QStringLiteral("TST_DIAS_DECIMAIS");
        for (Server s : ombrix::test::allServers()) {
            const QString nome = ombrix::test::serverName(s);
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("dias_") + QString::number(int(s)));
            QSqlQuery q(db);
            q.exec(QStringLiteral("DROP TABLE ") + tabela);  // left by an interrupted run
            const QString momento = s == Server::MariaDB ? QStringLiteral("DATETIME(3)") : QStringLiteral("TIMESTAMP");
            QVERIFY2(q.exec(QStringLiteral("CREATE TABLE %1 (ID INTEGER, DIA DATE, MOMENTO %2, VALOR NUMERIC(12,2))")
                                .arg(tabela, momento)),
                     qPrintable(nome + ": " + q.lastError().text()));
            const auto apaga = qScopeGuard([&] { QSqlQuery(db).exec(QStringLiteral("DROP TABLE ") + tabela); });
            const QStringList linhas = {
                "1, DATE '2025-02-27', TIMESTAMP '2025-02-27 23:59:59.5', 9999999999.99",
                "2, DATE '2025-02-28', TIMESTAMP '2025-02-28 00:00:00', 0.01",
                "3, DATE '2025-03-01', TIMESTAMP '2025-03-01 23:59:59', 0",
                "4, DATE '2025-03-01', TIMESTAMP '2025-03-01 23:59:59.5', -0.01",
                "5, DATE '2025-03-02', TIMESTAMP '2025-03-02 00:00:00', NULL",
                "6, NULL, NULL, -9999999999.99"};
            for (const QString &l : linhas)
                QVERIFY2(q.exec(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(tabela, l)),
                         qPrintable(nome + ": " + q.lastError().text()));
            TContextoSessao ctx;
            QString erro;
            QVERIFY2(prepareSessao(db, s, ctx, erro), qPrintable(erro));
            auto ids = [&](const QString &Sql, const QVariantList &Valores = {}) {
                return primeiraColuna(db, Sql, Valores);
            };
            struct Caso {
                const char *Coluna;  // DIA, MOMENTO or VALOR
                TOperadorFiltro Operador;
                QVariant De, Ate;
                const char *Onde;    // by hand
            };
            const QDate d1(2025, 2, 28), d2(2025, 3, 1);
            // On a date-time column a date is the whole day (a date-time is the moment).
            const QDate m1 = d1, m2 = d2;
            using O = TOperadorFiltro;
            const QList<Caso> casos = {
                {"DIA", O::Somente, d1, d2, "DIA BETWEEN DATE '2025-02-28' AND DATE '2025-03-01'"},
                {"DIA", O::Exceto, d1, d2, "DIA < DATE '2025-02-28' OR DIA > DATE '2025-03-01'"},
                {"DIA", O::MaiorQueData, d2, {}, "DIA > DATE '2025-03-01'"},
                {"DIA", O::MenorQueData, d1, {}, "DIA < DATE '2025-02-28'"},
                {"MOMENTO", O::Somente, m1, m2,
                 "MOMENTO >= TIMESTAMP '2025-02-28 00:00:00' AND MOMENTO < TIMESTAMP '2025-03-02 00:00:00'"},
                {"MOMENTO", O::Exceto, m1, m2,
                 "MOMENTO < TIMESTAMP '2025-02-28 00:00:00' OR MOMENTO >= TIMESTAMP '2025-03-02 00:00:00'"},
                {"MOMENTO", O::Somente, m2, m2,
                 "MOMENTO >= TIMESTAMP '2025-03-01 00:00:00' AND MOMENTO < TIMESTAMP '2025-03-02 00:00:00'"},
                {"MOMENTO", O::MaiorQueData, m2, {}, "MOMENTO >= TIMESTAMP '2025-03-02 00:00:00'"},
                {"MOMENTO", O::MaiorQueData, QDateTime(d2, QTime(23, 59, 59)), {},
                 "MOMENTO > TIMESTAMP '2025-03-01 23:59:59'"},
                {"MOMENTO", O::MenorQueData, QDateTime(d1, QTime(0, 0)), {}, "MOMENTO < TIMESTAMP '2025-02-28 00:00:00'"},
                {"VALOR", O::MaiorQue, "0.000000001", {}, "VALOR > 0"},
                {"VALOR", O::MaiorQue, "-0,0000000000000000001", {}, "VALOR >= 0"},
                {"VALOR", O::MenorQue, "0.009", {}, "VALOR <= 0"},
                {"VALOR", O::Somente, "0.005", {}, "1 = 0"},
                {"VALOR", O::Exceto, "0.005", {}, "VALOR IS NOT NULL"},
                {"VALOR", O::SomenteIntervalo, "-0.011", "0.001", "VALOR BETWEEN -0.01 AND 0"},
                {"VALOR", O::ExcetoIntervalo, "-0.011", "0.001", "VALOR < -0.01 OR VALOR > 0"},
                {"VALOR", O::SomenteIntervalo, "0.001", "0.009", "1 = 0"},
                // ends in reverse order are taken in ascending order
                {"VALOR", O::SomenteIntervalo, "0.001", "-0.011", "VALOR BETWEEN -0.01 AND 0"},
                {"DIA", O::Somente, d2, d1, "DIA BETWEEN DATE '2025-02-28' AND DATE '2025-03-01'"},
                {"MOMENTO", O::Somente, "01/03/2025", "28/02/2025",
                 "MOMENTO >= TIMESTAMP '2025-02-28 00:00:00' AND MOMENTO < TIMESTAMP '2025-03-02 00:00:00'"},
                // a date-time bound keeps the moment typed, fractions included; an "Até"
                // without a time is the end of that day, a "De" without one its start; an
                // empty "Até" is the "De" alone
                {"MOMENTO", O::Exceto, "27/02/2025 15:00", "27/02/2025",
                 "MOMENTO < TIMESTAMP '2025-02-27 15:00:00' OR MOMENTO >= TIMESTAMP '2025-02-28 00:00:00'"},
                {"MOMENTO", O::Somente, "28/02/2025", "01/03/2025 23:59:59.5",
                 "MOMENTO >= TIMESTAMP '2025-02-28 00:00:00' AND MOMENTO <= TIMESTAMP '2025-03-01 23:59:59.5'"},
                {"MOMENTO", O::Somente, "28/02/2025", "01/03/2025 23:59:59",
                 "MOMENTO >= TIMESTAMP '2025-02-28 00:00:00' AND MOMENTO <= TIMESTAMP '2025-03-01 23:59:59'"},
                {"MOMENTO", O::Somente, "01/03/2025 23:59:59.5", "",
                 "MOMENTO = TIMESTAMP '2025-03-01 23:59:59.5'"},
                {"MOMENTO", O::Exceto, "27/02/2025 23:59:59.5", {},
                 "MOMENTO <> TIMESTAMP '2025-02-27 23:59:59.5'"},
                {"MOMENTO", O::Somente, "01/03/2025 23:59:59.5", "28/02/2025 00:00",
                 "MOMENTO >= TIMESTAMP '2025-02-28 00:00:00' AND MOMENTO <= TIMESTAMP '2025-03-01 23:59:59.5'"},
                {"MOMENTO", O::Somente, QDateTime(d1, QTime(0, 0)), QDateTime(d2, QTime(23, 59, 59, 500)),
                 "MOMENTO >= TIMESTAMP '2025-02-28 00:00:00' AND MOMENTO <= TIMESTAMP '2025-03-01 23:59:59.5'"},
                // a typed midnight is that moment, not its day
                {"MOMENTO", O::Somente, "27/02/2025", "01/03/2025 00:00:00",
                 "MOMENTO >= TIMESTAMP '2025-02-27 00:00:00' AND MOMENTO <= TIMESTAMP '2025-03-01 00:00:00'"},
                {"MOMENTO", O::MaiorQueData, "28/02/2025 00:00:00", {}, "MOMENTO > TIMESTAMP '2025-02-28 00:00:00'"},
                {"MOMENTO", O::MaiorQueData, QDateTime(d1, QTime(0, 0)), {}, "MOMENTO > TIMESTAMP '2025-02-28 00:00:00'"},
            };
            for (const Caso &c : casos) {
                TLinhaFiltro l;
                l.TipoFiltro = QStringLiteral("I");
                l.Arquivo = QStringLiteral("T");
                l.Campo = l.NomCpo = QString::fromLatin1(c.Coluna);
                if (l.NomCpo == u"VALOR") {
                    l.Filtro = QStringLiteral("N");
                    l.TipoCampo = QStringLiteral("F");
                    l.TamCpo = 12;
                    l.NumDec = 2;
                } else {
                    l.Filtro = l.TipoCampo = l.NomCpo == u"DIA" ? QStringLiteral("D") : QStringLiteral("@");
                }
                l.Operadores = OperadoresDaLinha({l.TipoFiltro, l.Filtro});
                l.Operador = int(l.Operadores.indexOf(c.Operador));
                QVERIFY(l.Operador > 0);
                l.MostraAte = MostraAte(l.Filtro, c.Operador);
                l.ValorDe = c.De;
                l.ValorAte = c.Ate;
                const TComandoSQL cmd =
                    (TFragmentoSQL("select ID from " + tabela + " T where ") + MontaCondicaoFiltro(l, ctx).Condicao)
                        .Comando();
                const QString onde = nome + ": " + cmd.Texto;
                QStringList obtidos;
                try {
                    obtidos = ids(cmd.Texto, cmd.Parametros);
                } catch (const std::exception &e) {
                    QFAIL(qPrintable(onde + ": " + QString::fromUtf8(e.what())));
                }
                QCOMPARE_EQ(obtidos, ids("select ID from " + tabela + " where " + QString::fromLatin1(c.Onde)));
            }
        }
    }

    // A row the server fails to give while the rows are read (Firebird computes the
    // select list as it fetches): the read ends with the server's message, never as the
    // end of the rows.
    void falhaAoLerLinhas()
    {
        for (Server s : {Server::Firebird, Server::PostgreSQL}) {
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("falha_") + QString::number(int(s)));
            ombrix::dataset::Dataset ds;
            const QString sql = QStringLiteral("SELECT NUMPED, 1 / (NUMPED - 30) FROM PEDIDOS ORDER BY NUMPED");
            QString erro;
            try {
                ombrix::dataset::openQuery(ds, db, sql);
            } catch (const std::exception &e) {
                erro = QString::fromUtf8(e.what());
            }
            QVERIFY2(erro.contains(QStringLiteral("divi"), Qt::CaseInsensitive),
                     qPrintable(ombrix::test::serverName(s) + ": " + erro));
        }
    }

    // Values the column cannot hold: an error naming the field and the value, exit status
    // 1, no statement and no rows.
    void valoresRuins_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        const QStringList ped = {"--fonte", "PED", "--campo", "PED.NUMPED"};
        QString muitos;
        for (int i = 1000; i < 3000; ++i)
            muitos += (muitos.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(i);
        QTest::newRow("código de domínio") << ped + QStringList{"--filtro", "PED.STATUS", "1", "Z"} << "PED.STATUS" << "Z";
        QTest::newRow("itens da lista") << ped + QStringList{"--filtro", "PED.CODFIL", "7", muitos} << "PED.CODFIL"
                                        << "1000";
        QTest::newRow("data impossível") << ped + QStringList{"--filtro", "PED.DATPED", "1", "31/02/2025", "10/03/2025"}
                                         << "PED.DATPED" << "31/02/2025";
        QTest::newRow("data inicial inválida") << ped + QStringList{"--filtro", "PED.DATPED", "1", "xx/03/2025", "10/03/2025"}
                                               << "PED.DATPED" << "xx/03/2025";
        QTest::newRow("data iso impossível") << ped + QStringList{"--filtro", "PED.DATPED", "1", "2025-13-01"}
                                             << "PED.DATPED" << "2025-13-01";
        QTest::newRow("operador fora da lista") << ped + QStringList{"--filtro", "PED.VALTOT", "60", "10"}
                                                << "PED.VALTOT" << "60";
        QTest::newRow("operador separador") << ped + QStringList{"--filtro", "PED.DATPED", "3", "01/03/2025"}
                                            << "PED.DATPED" << "3";
        QTest::newRow("número") << ped + QStringList{"--filtro", "PED.VALTOT", "3", "dez", "20"} << "Valor Total"
                                << "dez";
        QTest::newRow("número além da coluna")
            << ped + QStringList{"--filtro", "PED.VALTOT", "6", "99999999999999999999999"} << "Valor Total"
            << "99999999999999999999999";
        QTest::newRow("separadores misturados") << ped + QStringList{"--filtro", "PED.VALTOT", "1", "1,000.50"}
                                                << "Valor Total" << "1,000.50";
        // An operator that takes a value, given none: refused like "3 \"\" \"\"".
        const QString ausente = QStringLiteral("Valor ausente");
        QTest::newRow("número vazio") << ped + QStringList{"--filtro", "PED.VALTOT", "1", ""} << "PED.VALTOT" << ausente;
        QTest::newRow("número em branco") << ped + QStringList{"--filtro", "PED.VALTOT", "5", " "} << "PED.VALTOT"
                                          << ausente;
        QTest::newRow("intervalo vazio") << ped + QStringList{"--filtro", "PED.VALTOT", "3", "", ""} << "PED.VALTOT"
                                         << ausente;
        QTest::newRow("data vazia") << ped + QStringList{"--filtro", "PED.DATPED", "1", ""} << "PED.DATPED" << ausente;
        QTest::newRow("domínio vazio") << ped + QStringList{"--filtro", "PED.STATUS", "1", ""} << "PED.STATUS"
                                       << ausente;
        QTest::newRow("domínio só vírgula") << ped + QStringList{"--filtro", "PED.STATUS", "1", ","} << "PED.STATUS"
                                            << ausente;
        QTest::newRow("texto vazio") << ped + QStringList{"--filtro", "PED.OBSERV", "2", ""} << "PED.OBSERV" << ausente;
        // a ";" is no separator of the values: the value is refused whole
        QTest::newRow("domínio com ponto e vírgula") << ped + QStringList{"--filtro", "PED.STATUS", "7", "A;C"}
                                                     << "PED.STATUS" << "A;C";
        QTest::newRow("lista com ponto e vírgula") << ped + QStringList{"--filtro", "PED.CODCLI", "2", "21;29"}
                                                   << "PED.CODCLI" << "21;29";
        QTest::newRow("datas com ponto e vírgula")
            << ped + QStringList{"--filtro", "PED.DATPED", "1", "31/01/2025;01/02/2025"} << "PED.DATPED"
            << "31/01/2025;01/02/2025";
        QTest::newRow("número com ponto e vírgula") << ped + QStringList{"--filtro", "PED.VALTOT", "1", "5;6"}
                                                    << "PED.VALTOT" << "5;6";
        // one filter per field, and ends in order, as the window has them
        QTest::newRow("campo repetido")
            << ped + QStringList{"--filtro", "PED.VALTOT", "5", "100", "--filtro", "PED.VALTOT", "6", "50"}
            << "PED.VALTOT" << "campo repetido";
        // a date column's filter takes days
        QTest::newRow("hora em filtro por dia") << ped + QStringList{"--filtro", "PED.DATPED", "38", "01/03/2025 10:00"}
                                                << "PED.DATPED" << "01/03/2025 10:00";
    }
    void valoresRuins()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        for (Server s : ombrix::test::allServers()) {
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("ruins_") + QString::number(int(s)));
            const teste::Execucao r = executa(s, args);
            const QString nome = ombrix::test::serverName(s);
            QVERIFY2(r.codigo == 1, qPrintable(nome + ": " + r.saida));
            QVERIFY2(r.erros.contains(campo) && r.erros.contains(valor), qPrintable(nome + ": " + r.erros));
            QVERIFY2(r.saida.isEmpty(), qPrintable(nome + ": " + r.saida));
        }
    }

    // The many-to-many relation of the sample: the 36 active products in each of the 5
    // branches, from either end, on every server.
    void muitosParaMuitos()
    {
        for (Server s : ombrix::test::allServers())
            for (const QStringList &fontes : {QStringList{"FIL", "PRO"}, QStringList{"PRO", "FIL"}}) {
                OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("nxn_") + QString::number(int(s)));
                const teste::Execucao r = executa(s, {"--fonte", fontes[0], "--fonte", fontes[1], "--campo", "FIL.CODFIL",
                                                      "--campo", "PRO.CODPRO"});
                const QString nome = ombrix::test::serverName(s) + u' ' + fontes.join(u' ');
                QVERIFY2(r.codigo == 0, qPrintable(nome + ": " + r.erros));
                Resultado res;
                QVERIFY2(leSaida(r.saida, res), qPrintable(nome + ": " + r.saida));
                QCOMPARE(res.Linhas.size(), 180);
            }
    }

    // A saved analysis run by ombrix_consulta --analise: the filter values given with
    // --filtro are read as after --fonte (ISO dates, captions), and the values of the file
    // and of --filtro that the column cannot hold refuse the run naming the field and the
    // value, exit status 1, nothing printed.
    void analiseComFiltro_data()
    {
        QTest::addColumn<QString>("salvo");    // the DATPED filter saved in the analysis: "FILTRO;DE;ATE"
        QTest::addColumn<QStringList>("args"); // --filtro options
        QTest::addColumn<QString>("sql");      // the rows written by hand; empty: refused
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        const QString nada;
        QTest::newRow("datas iso") << nada << QStringList{"--filtro", "PED.DATPED", "1", "2025-01-31", "2025-03-01"}
                                   << "SELECT NUMPED FROM PEDIDOS WHERE DATPED BETWEEN DATE '2025-01-31' AND DATE '2025-03-01'"
                                   << nada << nada;
        QTest::newRow("legenda") << nada << QStringList{"--filtro", "PED.STATUS", "1", "Cancelado"}
                                 << "SELECT NUMPED FROM PEDIDOS WHERE STATUS = 'C'" << nada << nada;
        QTest::newRow("data salva iso") << "1;2025-01-31;2025-03-01" << QStringList{}
                                        << "SELECT NUMPED FROM PEDIDOS WHERE DATPED BETWEEN DATE '2025-01-31' AND DATE '2025-03-01'"
                                        << nada << nada;
        QTest::newRow("data zero salva") << "1;0000-00-00;0000-00-00" << QStringList{}
                                         << nada << "PED.DATPED" << "0000-00-00";
        QTest::newRow("data impossível salva") << "1;31/02/2026;10/03/2026"
                                               << QStringList{} << nada << "PED.DATPED" << "31/02/2026";
        QTest::newRow("aspas salvas") << "1;01/01/2020' OR '1'='1;" << QStringList{} << nada
                                      << "PED.DATPED" << "01/01/2020' OR '1'='1";
        QTest::newRow("código que o domínio não tem") << nada << QStringList{"--filtro", "PED.STATUS", "1", "999"} << nada
                                                      << "PED.STATUS" << "999";
        QTest::newRow("valor inexistente") << nada << QStringList{"--filtro", "PED.STATUS", "1", "X"} << nada
                                           << "PED.STATUS" << "X";
        QTest::newRow("operador fora da lista") << nada << QStringList{"--filtro", "PED.VALTOT", "99", "5"} << nada
                                                << "PED.VALTOT" << "99";
        QTest::newRow("campo desconhecido") << nada << QStringList{"--filtro", "PED.XYZ", "1", "5"} << nada << "PED.XYZ"
                                            << nada;
        QTest::newRow("tabela fora da análise") << nada << QStringList{"--filtro", "CLI.NOMCLI", "2", "zz"} << nada
                                                << "CLI.NOMCLI" << nada;
        QTest::newRow("vazio") << nada << QStringList{"--filtro", "PED.VALTOT", "1", ""} << nada << "PED.VALTOT"
                               << "Valor ausente";
        QTest::newRow("separadores misturados") << nada << QStringList{"--filtro", "PED.VALTOT", "1", "1,000.50"} << nada
                                                << "PED.VALTOT" << "1,000.50";
    }
    // Saved filter rows that cannot be applied as written refuse the run of the analysis,
    // naming the field, with exit status 1; rows that need no value run.
    void filtrosSalvos_data()
    {
        QTest::addColumn<QString>("coluna");    // the column of PED with the saved filter
        QTest::addColumn<QString>("operador");
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("outra");     // one more COLUNA element of PED
        QTest::addColumn<QString>("sql");       // the rows written by hand; empty: refused
        QTest::addColumn<QStringList>("textos"); // what the refusal names
        const QString nada;
        QTest::newRow("operador 99") << "DATPED" << "99" << "01/03/2025" << nada << nada
                                     << QStringList{"PED.DATPED", "\"99\""};
        QTest::newRow("operador abc") << "VALTOT" << "abc" << "5" << nada << nada << QStringList{"PED.VALTOT", "abc"};
        QTest::newRow("operador 1.0") << "VALTOT" << "1.0" << "5" << nada << nada << QStringList{"PED.VALTOT", "1.0"};
        QTest::newRow("valor vazio") << "VALTOT" << "1" << "" << nada << nada
                                     << QStringList{"PED.VALTOT", "Valor ausente"};
        QTest::newRow("data vazia") << "DATPED" << "38" << "" << nada << nada
                                    << QStringList{"PED.DATPED", "Valor ausente"};
        QTest::newRow("campo desconhecido") << "XYZ" << "1" << "5" << nada << nada << QStringList{"PED.XYZ"};
        QTest::newRow("campo repetido")
            << "VALTOT" << "5" << "100"
            << "<COLUNA><NOME>VALTOT</NOME><SOFILTRO>S</SOFILTRO><FILTROSQL><FILTRO>6</FILTRO><DE>50</DE>"
               "<ATE></ATE></FILTROSQL></COLUNA>"
            << nada << QStringList{"PED.VALTOT", "repetido"};
        QTest::newRow("campo repetido igual")
            << "VALTOT" << "5" << "100"
            << "<COLUNA><NOME>VALTOT</NOME><SOFILTRO>S</SOFILTRO><FILTROSQL><FILTRO>5</FILTRO><DE>100</DE>"
               "<ATE></ATE></FILTROSQL></COLUNA>"
            << "SELECT NUMPED FROM PEDIDOS WHERE VALTOT < 100" << QStringList{};
        QTest::newRow("vazio em data e hora") << "DATENT" << "49" << "" << nada
                                              << "SELECT NUMPED FROM PEDIDOS WHERE DATENT IS NULL" << QStringList{};
        QTest::newRow("texto com ponto e vírgula") << "OBSERV" << "2" << "a; cliente" << nada
                                                   << "SELECT NUMPED FROM PEDIDOS WHERE OBSERV LIKE '%a; cliente%'"
                                                   << QStringList{};
        // Rows written with their ends in reverse order run, the ends in ascending order.
        QTest::newRow("extremos invertidos") << "VALTOT" << "3" << "5000;100" << nada
                                             << "SELECT NUMPED FROM PEDIDOS WHERE VALTOT BETWEEN 100 AND 5000"
                                             << QStringList{};
        QTest::newRow("datas invertidas") << "DATPED" << "1" << "01/03/2025|28/02/2025" << nada
                                          << "SELECT NUMPED FROM PEDIDOS WHERE DATPED BETWEEN DATE '2025-02-28' AND "
                                             "DATE '2025-03-01'"
                                          << QStringList{};
    }
    void filtrosSalvos()
    {
        QFETCH(QString, coluna);
        QFETCH(QString, operador);
        QFETCH(QString, de);
        QFETCH(QString, outra);
        QFETCH(QString, sql);
        QFETCH(QStringList, textos);
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("Pedidos.QVF"));
        {
            // "DE;ATE" for an interval, "DE|ATE" for a period
            const QChar separador = de.contains(u'|') ? u'|' : u';';
            QByteArray xml = ombrix::test::analisePedidos(
                coluna, operador, de.section(separador, 0, 0),
                de.contains(separador) && (operador == u"3" || separador == u'|') ? de.section(separador, 1) : QString());
            xml.replace("</COLUNAS>", outra.toLatin1() + "</COLUNAS>");
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(xml);
        }
        for (Server s : ombrix::test::allServers()) {
            const QString nome = ombrix::test::serverName(s);
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("salvos_") + QString::number(int(s)));
            const teste::Execucao r = executa(s, QStringList{"--analise", caminho});
            if (sql.isEmpty()) {
                QVERIFY2(r.codigo == 1, qPrintable(nome + ": " + r.saida));
                for (const QString &t : textos)
                    QVERIFY2(r.erros.contains(t), qPrintable(nome + ": " + r.erros));
                QVERIFY2(!r.saida.contains(QLatin1String("\n\n")), qPrintable(nome + ": " + r.saida));
                continue;
            }
            confiraPrimeiraColuna(nome, db, r, sql);
            if (QTest::currentTestFailed())
                return;
        }
    }

    // Virtual columns of a saved analysis through --analise on the three servers: the same
    // text on each, and the values of ROUND(expression, d) written by hand: differences of
    // multiples and chains of products and quotients exact to the cent, integers past 32
    // bits whole; a zero divisor and a null operand leave that record's cell empty (NULL by
    // hand), the others exact, with the column named on the standard error and exit
    // status 0.
    void colunasVirtuais_data()
    {
        QTest::addColumn<QStringList>("tabelas");
        QTest::addColumn<QStringList>("virtuais");  // caption, expression, decimals; ...
        QTest::addColumn<QString>("sql");           // the key and the virtual columns, by hand
        QTest::addColumn<QStringList>("falhas");     // the captions named on the standard error
        QTest::newRow("diferenças de múltiplos")
            << QStringList{"PED:NUMPED,VALTOT"}
            << QStringList{"Acréscimo", "\"PED.VALTOT\" * 1.15 - \"PED.VALTOT\"", "2",
                           "Acréscimo 7,5", "\"PED.VALTOT\" * 1.075 - \"PED.VALTOT\"", "2",
                           "Desconto", "\"PED.VALTOT\" - \"PED.VALTOT\" * 0.93", "2",
                           "Terço", "\"PED.VALTOT\" / 3", "2"}
            << "SELECT NUMPED, ROUND(VALTOT * 1.15 - VALTOT, 2), ROUND(VALTOT * 1.075 - VALTOT, 2), "
               "ROUND(VALTOT - VALTOT * 0.93, 2), ROUND(CAST(VALTOT AS DECIMAL(18,8)) / 3, 2) FROM PEDIDOS"
            << QStringList{};
        // A chain after a quotient, step by step as the server computes it: a percentage,
        // a quotient that does not end times a number, a zero factor after a quotient.
        QTest::newRow("cadeias de quocientes")
            << QStringList{"PED:NUMPED,VALTOT"}
            << QStringList{"Quinze por cento", "\"PED.VALTOT\" / 100 * 15", "2",
                           "Três sétimos", "\"PED.VALTOT\" / 7 * 3", "2",
                           "Metade por", "\"PED.VALTOT\" / 2 * (\"PED.NUMPED\" - 75)", "2"}
            << "SELECT NUMPED, ROUND(CAST(VALTOT AS DECIMAL(18,8)) * 15 / 100, 2), "
               "ROUND(CAST(VALTOT AS DECIMAL(18,8)) * 3 / 7, 2), ROUND(CAST(VALTOT AS DECIMAL(18,8)) * (NUMPED - 75) / 2, 2) "
               "FROM PEDIDOS"
            << QStringList{};
        // Every chain of "*" and "/" from the left, as the servers compute it (v * 5 / 6 is
        // 5v / 6, not v times a rounded 5/6), and the exact value past a double's digits.
        QTest::newRow("cadeias de produtos")
            << QStringList{"PED:NUMPED,VALTOT"}
            << QStringList{"Cinco sextos", "\"PED.VALTOT\" * 5 / 6", "2",
                           "Sete doze avos", "\"PED.VALTOT\" * 7 / 12", "2",
                           "Dez bilhões e um centavo", "\"PED.VALTOT\" * 10000000000 + 0.01", "2"}
            << "SELECT NUMPED, ROUND(CAST(VALTOT AS DECIMAL(18,8)) * 5 / 6, 2), "
               "ROUND(CAST(VALTOT AS DECIMAL(18,8)) * 7 / 12, 2), "
               "CAST(CAST(VALTOT AS DECIMAL(18,2)) * CAST(10000000000 AS DECIMAL(18,0)) + 0.01 AS CHAR(40)) FROM PEDIDOS"
            << QStringList{};
        // Integers past 32 bits: the whole value, as the servers give it, never wrapped.
        QTest::newRow("inteiros de 64 bits")
            << QStringList{"PED:NUMPED,VALTOT"}
            << QStringList{"Cem milhões de vezes", "\"PED.NUMPED\" * 100000000", "0",
                           "Milionésimos", "ROUND(\"PED.VALTOT\" * 1000000)", "0"}
            << "SELECT NUMPED, NUMPED * CAST(100000000 AS DECIMAL(18,0)), ROUND(VALTOT * 1000000, 0) FROM PEDIDOS"
            << QStringList{};
        // A null date operand (an order not yet delivered) leaves the cell empty.
        QTest::newRow("data nula")
            << QStringList{"PED:NUMPED,DATENT"}
            << QStringList{"Entregue", "\"PED.DATENT\" - \"PED.DATENT\" + \"PED.NUMPED\"", "0"}
            << "SELECT NUMPED, CASE WHEN DATENT IS NULL THEN NULL ELSE NUMPED END FROM PEDIDOS"
            << QStringList{"Entregue"};
        QTest::newRow("divisor zero")
            << QStringList{"PED:NUMPED,VALTOT"}
            << QStringList{"Cem por", "100 / (\"PED.NUMPED\" - 75)", "2", "Dobro", "\"PED.VALTOT\" * 2", "2"}
            << "SELECT NUMPED, CASE WHEN NUMPED = 75 THEN NULL ELSE ROUND(CAST(100 AS DECIMAL(18,6)) / (NUMPED - 75), 2) "
               "END, VALTOT * 2 FROM PEDIDOS"
            << QStringList{"Cem por"};
        QTest::newRow("operando nulo")
            << QStringList{"CLI:CODCLI", "PED:NUMPED"}
            << QStringList{"Por mil", "1000 / \"PED.NUMPED\"", "4", "Seguinte", "\"PED.NUMPED\" + 1", "0"}
            << "SELECT C.CODCLI, P.NUMPED, ROUND(CAST(1000 AS DECIMAL(18,8)) / P.NUMPED, 4), P.NUMPED + 1 "
               "FROM CLIENTES C LEFT JOIN PEDIDOS P ON C.CODCLI = P.CODCLI"
            << QStringList{"Por mil", "Seguinte"};
    }
    void colunasVirtuais()
    {
        QFETCH(QStringList, tabelas);
        QFETCH(QStringList, virtuais);
        QFETCH(QString, sql);
        QFETCH(QStringList, falhas);
        QList<std::array<QString, 3>> v;
        for (int i = 0; i + 2 < virtuais.size(); i += 3)
            v.append({virtuais[i], virtuais[i + 1], virtuais[i + 2]});
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("Virtuais.QVF"));
        {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(analiseComVirtuais(tabelas, v));
        }
        QStringList primeiras;
        for (Server s : ombrix::test::allServers()) {
            const QString nome = ombrix::test::serverName(s);
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("virtuais_") + QString::number(int(s)));
            const teste::Execucao r = executa(s, QStringList{"--analise", caminho});
            QVERIFY2(r.codigo == 0, qPrintable(nome + ": " + r.erros));
            // One column named alone, several in one text that names each.
            for (const QString &f : falhas)
                QVERIFY2(r.erros.contains(falhas.size() == 1
                                              ? QStringLiteral("Ocorreu um erro ao apresentar a coluna virtual \"") + f + u'"'
                                              : QStringLiteral("\"") + f + u'"')
                             && r.erros.contains(QStringLiteral("Ocorreu um erro ao apresentar")),
                         qPrintable(nome + ": " + r.erros));
            if (falhas.isEmpty())
                QVERIFY2(!r.erros.contains(QStringLiteral("coluna virtual")), qPrintable(nome + ": " + r.erros));
            Resultado res;
            QVERIFY2(leSaida(r.saida, res), qPrintable(nome + ": " + r.saida));
            // The key columns and the virtual ones (the last), as printed.
            QList<QStringList> obtidas;
            for (const QStringList &l : res.Linhas) {
                QStringList c;
                if (tabelas.size() == 1)
                    c << l.value(0);
                else
                    c << l.value(0) << l.value(1);
                c += l.mid(l.size() - v.size());
                obtidas << c;
            }
            const QStringList estas = QStringList{res.Cabecalho.join(u'\t')} + juntas(res.Linhas, false, false);
            if (primeiras.isEmpty())
                primeiras = estas;
            else
                QVERIFY2(estas == primeiras, qPrintable(nome + " difere:\n" + estas.mid(0, 5).join(u'\n')));
            QString erro;
            const QList<QStringList> esperadas = linhasAMao(db, sql, &erro);
            QVERIFY2(erro.isEmpty(), qPrintable(nome + ": " + erro));
            // The text, to the printed scale, equals the server's exact value.
            const QStringList a = juntas(obtidas, false, true), b = juntas(esperadas, false, true);
            QStringList diferentes;
            for (qsizetype i = 0; i < std::max(a.size(), b.size()) && diferentes.size() < 8; ++i)
                if (a.value(i) != b.value(i))
                    diferentes << a.value(i) + QStringLiteral("  |  à mão: ") + b.value(i);
            QVERIFY2(diferentes.isEmpty(),
                     qPrintable(nome + ": " + res.Cabecalho.join(u'|') + "\n" + diferentes.join(u'\n')));
        }
    }

    // The orders and their items grouped by status: the text answers its proportion
    // question and prints the columns the grid shows (the orders' total once per order,
    // under the grid's caption, at the column's scale), the same bytes on the three
    // servers, the values a statement written by hand gives.
    void pedidosEItensAgrupados()
    {
        const QStringList args{"--fonte", "PED", "--fonte", "ITE", "--campo", "PED.STATUS", "--campo", "PED.VALTOT",
                               "--campo", "ITE.QTDITE", "--agrupa", "PED.STATUS"};
        const QString sql = QStringLiteral(
            "SELECT D.DESDOM, T.V, (SELECT SUM(I.QTDITE) FROM ITENS I JOIN PEDIDOS P2 ON P2.NUMPED = I.NUMPED "
            "WHERE P2.STATUS = T.STATUS) FROM (SELECT P.STATUS, SUM(P.VALTOT) AS V FROM PEDIDOS P WHERE EXISTS "
            "(SELECT 1 FROM ITENS I WHERE I.NUMPED = P.NUMPED) GROUP BY P.STATUS) T LEFT JOIN OX_DOM D ON "
            "D.CODARQ = 'PED' AND D.NOMCPO = 'STATUS' AND D.CODCHR = T.STATUS");
        QString primeira;
        for (Server s : ombrix::test::allServers()) {
            const QString nome = ombrix::test::serverName(s);
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("itens_") + QString::number(int(s)));
            const teste::Execucao r = executa(s, args);
            QVERIFY2(r.codigo == 0, qPrintable(nome + ": " + r.erros));
            Resultado res;
            QVERIFY2(leSaida(r.saida, res), qPrintable(nome + ": " + r.saida));
            // The grid's columns under its captions, in its order.
            const QStringList colunas{QStringLiteral("Situação do Pedido"), QStringLiteral("Valor Total Proporcional"),
                                      QStringLiteral("Quantidade")};
            QCOMPARE(res.Cabecalho.size(), 3);
            QList<int> indices;
            for (const QString &c : colunas) {
                indices << int(res.Cabecalho.indexOf(c));
                QVERIFY2(indices.last() >= 0, qPrintable(nome + ": " + res.Cabecalho.join(u'|')));
            }
            const QStringList linhas = juntas(res.Linhas, false, false);
            QList<QStringList> valores;
            for (const QStringList &l : res.Linhas) {
                QVERIFY2(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d\\d$")).match(l.value(indices[1])).hasMatch(),
                         qPrintable(nome + ": " + l.join(u'|')));
                valores << QStringList{l.value(indices[0]), l.value(indices[1]), l.value(indices[2])};
            }
            if (primeira.isEmpty())
                primeira = res.Cabecalho.join(u'\t') + u'\n' + linhas.join(u'\n');
            else
                QCOMPARE(res.Cabecalho.join(u'\t') + u'\n' + linhas.join(u'\n'), primeira);
            QString erro;
            const QList<QStringList> esperadas = linhasAMao(db, sql, &erro);
            QVERIFY2(erro.isEmpty(), qPrintable(nome + ": " + erro));
            QCOMPARE(juntas(valores, false, true), juntas(esperadas, false, true));
        }
    }

    void analiseComFiltro()
    {
        QFETCH(QString, salvo);
        QFETCH(QStringList, args);
        QFETCH(QString, sql);
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QTemporaryDir pasta;
        const QString caminho = pasta.filePath(QStringLiteral("Pedidos.QVF"));
        {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(salvo.isEmpty() ? ombrix::test::analisePedidos(QStringLiteral("DATPED"))
                                    : ombrix::test::analisePedidos(QStringLiteral("DATPED"), salvo.section(u';', 0, 0),
                                                                   salvo.section(u';', 1, 1), salvo.section(u';', 2, 2)));
        }
        for (Server s : ombrix::test::allServers()) {
            const QString nome = ombrix::test::serverName(s);
            OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("analise_") + QString::number(int(s)));
            const teste::Execucao r = executa(s, QStringList{"--analise", caminho} + args);
            if (!sql.isEmpty()) {
                confiraPrimeiraColuna(nome, db, r, sql);
                if (QTest::currentTestFailed())
                    return;
                continue;
            }
            QVERIFY2(r.codigo == 1, qPrintable(nome + ": " + r.saida));
            QVERIFY2(r.erros.contains(campo) && r.erros.contains(valor), qPrintable(nome + ": " + r.erros));
            QVERIFY2(r.saida.isEmpty(), qPrintable(nome + ": " + r.saida));
        }
    }
};

QTEST_GUILESS_MAIN(TstServidores)
#include "tst_servidores.moc"
