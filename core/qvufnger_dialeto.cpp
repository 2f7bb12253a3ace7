#include "core/qvufnger_dialeto.h"

#include "platform/fmt/formatfloat.h"

#include "core/qvuconfig.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <array>
#include <cmath>

namespace {

// One record per dialect code, in code order.
//
// Where the classic text does not run, or gives a wrong result, on the server that serves
// the dialect, the record holds the form that does:
//  - InterBase (Firebird 3, no function library): LPAD takes (text, length, fill); the
//    substring is SUBSTRING(x FROM i FOR k), from the end with CHAR_LENGTH; the position
//    is POSITION(s IN x). The classic "LPAD(x, 'c', n)" silently gives an empty text and
//    SUBSTR/SUBSTRLEN/STRLEN/pos do not exist.
//  - InterBase and MySQL take no configured date format: Firebird reads "a/b/c" month
//    first and MariaDB wants the year first, so the built-in pattern stays.
//  - PostgreSQL: SUBSTR with a negative start does not count from the end, so the start
//    is written from LENGTH(x); there is no INSTR, so POSITION(s IN x) is used. The date
//    order of the built-in pattern is fixed per session (ComandosSessao).
//  - MySQL: "||" concatenates and backslashes stay literal only with the session modes
//    PIPES_AS_CONCAT and NO_BACKSLASH_ESCAPES (ComandosSessao); INSTR(x, s) exists there.
//  - SQL Server: CAST(CAST(x AS INTEGER) AS DATETIME) rounds times from noon to the next
//    day, so the date part is taken by CAST(x AS DATE); "yyyy-mm-dd hh:nn:ss" is read as
//    year-day-month under a day-first language, so the literal uses ISO 8601 with "T".
//  - No dialect doubles backslashes: values go as bound parameters, and literals that are
//    written out need no escaping with the session settings above.
constexpr std::array<TDialetoSQL, 6> Dialetos{{
    {dlOracle, "Oracle", "QOCI", "",
     "TO_CHAR( %1,'YYYY')", "TO_CHAR( %1,'MM')", "TO_CHAR( %1,'DD')", "TRUNC(%1)",
     "LPAD(%1, %2, '%3')", "SUBSTR(%1, %2, %3)", "SUBSTR(%1, %2, %3)",
     "NVL(%1,%2)", "LEAST(%1,%2)", "INSTR(%1,%2)", "||",
     "mm/dd/yyyy hh:nn:ss", "TO_DATE('%1','MM/DD/YYYY HH24:MI:SS')", "TO_DATE('%1','%2 HH24:MI:SS')", true,
     false, false, "\"", "\"", ""},
    {dlInterBase, "InterBase", "QIBASE", "",
     "extract(YEAR FROM %1)", "EXTRACT(MONTH FROM %1)", "EXTRACT(DAY FROM %1)", "CAST(%1 AS DATE)",
     "LPAD(%1, %2, '%3')", "SUBSTRING(%1 FROM %2 FOR %3)", "SUBSTRING(%1 FROM CHAR_LENGTH(%1)%2+1 FOR %3)",
     "COALESCE(%1,%2)", "CASE WHEN %1 <= %2 THEN %1 ELSE %2 END ", "POSITION(%2 IN %1)", "||",
     "mm/dd/yyyy hh:nn:ss", "CAST('%1' AS TIMESTAMP)", "CAST('%1' AS TIMESTAMP)", false,
     false, false, "\"", "\"", ""},
    {dlSQLServer, "SQL Server", "QODBC", "FreeTDS",
     "DATEPART(YEAR, %1)", "DATEPART(MONTH, %1)", "DATEPART(DAY, %1)", "CAST(CAST(%1 AS DATE) AS DATETIME)",
     "REPLICATE('%3',%2-LEN(%1))+ CAST(%1 AS VARCHAR)", "SUBSTRING(%1, %2, %3)", "SUBSTRING(%1, LEN(%1)%2+1, %3)",
     "COALESCE(%1,%2)", "CASE WHEN %1 <= %2 THEN %1 ELSE %2 END ", "CHARINDEX(%2,%1)", "+",
     "yyyy-mm-dd\"T\"hh:nn:ss", "CAST('%1' AS DATETIME)", "CAST('%1' AS DATETIME)", true,
     false, false, "[", "]", ""},
    {dlPostgreSQL, "PostgreSQL", "QPSQL", "",
     "TO_CHAR( %1,'YYYY')", "TO_CHAR( %1,'MM')", "TO_CHAR( %1,'DD')", "CAST(%1 AS DATE)",
     "CAST(LPAD(%1, %2, '%3') as VARCHAR(%2))", "SUBSTR(%1, %2, %3)", "SUBSTR(%1, LENGTH(%1)%2+1, %3)",
     "COALESCE(%1,%2)", "LEAST(%1,%2)", "POSITION(%2 IN %1)", "||",
     "mm/dd/yyyy hh:nn:ss", "CAST('%1' AS TIMESTAMP)", "CAST('%1' AS TIMESTAMP)", false,
     false, true, "\"", "\"", "SET DateStyle TO 'ISO, MDY'"},
    {dlMySQL, "MySQL", "QMYSQL", "",
     "extract(YEAR FROM %1)", "EXTRACT(MONTH FROM %1)", "EXTRACT(DAY FROM %1)", "CAST(%1 AS DATE)",
     "LPAD(%1, %2, '%3')", "SUBSTR(%1, %2, %3)", "SUBSTR(%1, %2, %3)",
     "COALESCE(%1,%2)", "CASE WHEN %1 <= %2 THEN %1 ELSE %2 END ", "INSTR(%1,%2)", "||",
     "yyyy/mm/dd hh:nn:ss", "CAST('%1' AS DATETIME)", "CAST('%1' AS DATETIME)", false,
     false, false, "`", "`",
     "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'PIPES_AS_CONCAT', 'NO_BACKSLASH_ESCAPES')"},
    {dlOutro, "", "", "",
     "extract(YEAR FROM %1)", "EXTRACT(MONTH FROM %1)", "EXTRACT(DAY FROM %1)", "CAST(%1 AS DATE)",
     "LPAD(%1, %2, '%3')", "", "",
     "COALESCE(%1,%2)", "CASE WHEN %1 <= %2 THEN %1 ELSE %2 END ", "", "||",
     "mm/dd/yyyy hh:nn:ss", "", "", true,
     false, false, "\"", "\"", ""},
}};

int g_dialeto = dlOracle;

// Fills %1..%9 in one pass.
QString preenche(const char *modelo, const QStringList &args)
{
    const QString m = QString::fromUtf8(modelo);
    QString out;
    out.reserve(m.size() + 32);
    for (qsizetype i = 0; i < m.size(); ++i) {
        const QChar c = m[i];
        if (c == QLatin1Char('%') && i + 1 < m.size() && m[i + 1] >= QLatin1Char('1') && m[i + 1] <= QLatin1Char('9')) {
            const int n = m[i + 1].digitValue() - 1;
            if (n < args.size())
                out += args[n];
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

QString toDate(const TDialetoSQL &d, const QDateTime &valor)
{
    if (!*d.ToDate)
        return {};
    QString formato;
    if (d.AceitaFormatoData && puConfiguracoes.UsaFormatoData && FormatoDataValido(puConfiguracoes.FormatoData))
        formato = puConfiguracoes.FormatoData.trimmed();
    if (!formato.isEmpty()) {
        const QString v = FormataDataHoraSQL(valor, formato + QStringLiteral(" hh:nn:ss"));
        return preenche(d.ToDateFormatado, {v, formato});
    }
    return preenche(d.ToDate, {FormataDataHoraSQL(valor, QString::fromUtf8(d.PadraoData))});
}

QString comAspas(const TDialetoSQL &d, const QString &parte)
{
    static const QRegularExpression simples(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*$"));
    if (simples.match(parte).hasMatch())
        return parte;
    const QString abre = QString::fromUtf8(d.AspaAbre);
    const QString fecha = QString::fromUtf8(d.AspaFecha);
    QString dentro = parte;
    dentro.replace(fecha, fecha + fecha);
    return abre + dentro + fecha;
}

} // namespace

QString PrefixoColuna;
QString PrefixoExpressao;
QString PrefixoProporcao;

const TDialetoSQL &DialetoSQL(int Codigo)
{
    if (Codigo < 0 || Codigo >= int(Dialetos.size()))
        Codigo = dlOutro;
    return Dialetos[size_t(Codigo)];
}

const TDialetoSQL &DialetoSQL() { return DialetoSQL(g_dialeto); }

int DialetoAtual() { return g_dialeto; }

void DefineDialeto(int Codigo) { g_dialeto = (Codigo >= 0 && Codigo <= dlOutro) ? Codigo : int(dlOutro); }

int DialetoDoTipoBanco(const QString &TipoBanco)
{
    for (const TDialetoSQL &d : Dialetos) {
        if (*d.TipoBanco && TipoBanco == QLatin1String(d.TipoBanco))
            return d.Codigo;
    }
    return dlOutro;
}

QString DriverQtDialeto(int Codigo) { return QString::fromUtf8(DialetoSQL(Codigo).DriverQt); }

bool DriverDisponivel(int Codigo, QString *Erro)
{
    const TDialetoSQL &d = DialetoSQL(Codigo);
    if (!*d.DriverQt) {
        if (Erro)
            *Erro = QStringLiteral("Tipo de banco de dados não suportado.");
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QString::fromUtf8(d.DriverQt))) {
        if (Erro)
            *Erro = QStringLiteral("O acesso ao banco de dados %1 não está instalado neste computador (driver %2).")
                        .arg(QString::fromUtf8(d.TipoBanco), QString::fromUtf8(d.DriverQt));
        return false;
    }
    return true;
}

QStringList ComandosSessao(int Codigo)
{
    const QString c = QString::fromUtf8(DialetoSQL(Codigo).ComandosSessao);
    return c.isEmpty() ? QStringList() : QStringList{c};
}

void DefinePrefixosColuna(bool PacoteVisualizador)
{
    PrefixoColuna = QStringLiteral("COLUNA");
    PrefixoExpressao = QStringLiteral("EXPRES");
    PrefixoProporcao = QStringLiteral("PROPOR");
    if (!PacoteVisualizador && DialetoSQL().NomesMinusculos) {
        PrefixoColuna = PrefixoColuna.toLower();
        PrefixoExpressao = PrefixoExpressao.toLower();
        PrefixoProporcao = PrefixoProporcao.toLower();
    }
}

QString GetFuncaoYEAR(const QString &x) { return preenche(DialetoSQL().Ano, {x}); }
QString GetFuncaoMONTH(const QString &x) { return preenche(DialetoSQL().Mes, {x}); }
QString GetFuncaoDAY(const QString &x) { return preenche(DialetoSQL().Dia, {x}); }
QString GetFuncaoTRUNC(const QString &x) { return preenche(DialetoSQL().Trunc, {x}); }

QString GetFuncaoLPAD(const QString &x, const QString &n, const QString &c)
{
    return preenche(DialetoSQL().Lpad, {x, n, c});
}

QString GetFuncaoSUBSTR(const QString &x, const QString &i, const QString &k)
{
    bool ok = false;
    const int inicio = i.trimmed().toInt(&ok);
    const bool negativo = ok && inicio < 0;
    const TDialetoSQL &d = DialetoSQL();
    return preenche(negativo ? d.SubstrNegativo : d.Substr, {x, i, k});
}

QString GetFuncaoNVL(const QString &a, const QString &b) { return preenche(DialetoSQL().Nvl, {a, b}); }
QString GetFuncaoLEAST(const QString &a, const QString &b) { return preenche(DialetoSQL().Least, {a, b}); }
QString GetFuncaoINSTR(const QString &x, const QString &s) { return preenche(DialetoSQL().Instr, {x, s}); }
QString GetOperadorConcat() { return QString::fromUtf8(DialetoSQL().Concat); }
QString GetFuncaoTO_DATE(const QDateTime &Valor) { return toDate(DialetoSQL(), Valor); }

QString EscapaBarras(const QString &Texto)
{
    if (!DialetoSQL().DobraBarras)
        return Texto;
    QString t = Texto;
    return t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

QString AjustaCaixaNome(const QString &Nome)
{
    if (!PrefixoColuna.isEmpty()) {
        if (PrefixoColuna.startsWith(QLatin1Char('C')))
            return Nome.toUpper();
        if (PrefixoColuna.startsWith(QLatin1Char('c')))
            return Nome.toLower();
        return Nome;
    }
    return DialetoSQL().NomesMinusculos ? Nome.toLower() : Nome;
}

QString FormatoDataEmUso()
{
    if (!DialetoSQL().AceitaFormatoData || !puConfiguracoes.UsaFormatoData)
        return {};
    const QString f = puConfiguracoes.FormatoData.trimmed();
    return FormatoDataValido(f) ? f : QString();
}

bool FormatoDataValido(const QString &Formato)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z]+)[/.\\- ]+([A-Za-z]+)[/.\\- ]+([A-Za-z]+)\\s*$"));
    const QRegularExpressionMatch m = re.match(Formato);
    if (!m.hasMatch())
        return false;
    bool dia = false, mes = false, ano = false;
    for (int g = 1; g <= 3; ++g) {
        const QString t = m.captured(g).toUpper();
        if (t == QLatin1String("DD") && !dia)
            dia = true;
        else if (t == QLatin1String("MM") && !mes)
            mes = true;
        else if ((t == QLatin1String("YYYY") || t == QLatin1String("YY")) && !ano)
            ano = true;
        else
            return false;
    }
    return dia && mes && ano;
}

QString FormataDataHoraSQL(const QDateTime &Valor, const QString &Padrao)
{
    return ombrix::fmt::FormatDateTime(Padrao, Valor);
}

QString LiteralTextoSQL(const QString &Texto)
{
    QString t = Texto;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString LiteralValorSQL(const QVariant &Valor, int Codigo)
{
    if (!Valor.isValid() || Valor.isNull())
        return QStringLiteral("NULL");
    const TDialetoSQL &d = DialetoSQL(Codigo);
    switch (Valor.metaType().id()) {
    case QMetaType::Bool:
        return Valor.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar:
        return QString::number(Valor.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar:
        return QString::number(Valor.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = Valor.toDouble();
        if (!std::isfinite(v))
            return QStringLiteral("NULL");
        return QString::number(v, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDate: {
        const QString r = toDate(d, QDateTime(Valor.toDate(), QTime(0, 0)));
        return r.isEmpty() ? LiteralTextoSQL(Valor.toDate().toString(Qt::ISODate)) : r;
    }
    case QMetaType::QDateTime: {
        const QString r = toDate(d, Valor.toDateTime());
        return r.isEmpty() ? LiteralTextoSQL(Valor.toDateTime().toString(Qt::ISODate)) : r;
    }
    case QMetaType::QTime:
        return LiteralTextoSQL(Valor.toTime().toString(QStringLiteral("hh:mm:ss")));
    default:
        return LiteralTextoSQL(Valor.toString());
    }
}

QString LiteralValorSQL(const QVariant &Valor) { return LiteralValorSQL(Valor, g_dialeto); }

QString IdentificadorSQL(const QString &Nome, int Codigo)
{
    const TDialetoSQL &d = DialetoSQL(Codigo);
    const QStringList partes = Nome.split(QLatin1Char('.'));
    QStringList out;
    for (const QString &p : partes)
        out << comAspas(d, p);
    return out.join(QLatin1Char('.'));
}

QString IdentificadorSQL(const QString &Nome) { return IdentificadorSQL(Nome, g_dialeto); }
