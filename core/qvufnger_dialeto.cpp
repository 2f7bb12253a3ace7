#include "core/qvufnger_dialeto.h"

#include "platform/fmt/formatfloat.h"

#include "core/qvucontexto.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <algorithm>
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
//  - The date-time literal of filter conditions on SQL Server uses the same ISO 8601 form:
//    cast('yyyy-mm-dd hh:nn:ss' as datetime) swaps day and month under a day-first
//    language.
//  - Keys of several columns: "a||b" is a logical OR on MariaDB without PIPES_AS_CONCAT,
//    "integer || integer" does not exist on PostgreSQL, and without a separator
//    '1'||'23' equals '12'||'3'. MariaDB counts COUNT(DISTINCT a, b), PostgreSQL a row
//    value (a, b), Firebird and SQL Server a text with a "|" between the parts.
//  - Hour of day: SQL Server has no EXTRACT; DATEPART gives the same number.
//  - Other servers ("outro"): the SQL standard's SUBSTRING, POSITION and CAST, so that a
//    domain description or a date literal is never an empty "()".
//  - No dialect doubles backslashes: values go as bound parameters, and literals that are
//    written out need no escaping with the session settings above.
//  - Exact decimals (NumeroExato) are bound as text and cast on the server: a bound double
//    is rounded (PostgreSQL reads 4344.2 as 4344.1999999999998), MariaDB compares a text
//    with a DECIMAL as doubles, and the Firebird driver turns any value for a NUMERIC
//    parameter into a double, so there the text goes through a VARCHAR first. Oracle reads
//    the text with "." as the decimal point whatever the session's language.
constexpr std::array<TDialetoSQL, 6> Dialetos{{
    TDialetoSQL{
        .Codigo = TCodigoDialeto::Oracle,
        .TipoBanco = "Oracle",
        .DriverQt = "QOCI",
        .DriverOdbc = "",
        .Ano = "TO_CHAR( %1,'YYYY')",
        .Mes = "TO_CHAR( %1,'MM')",
        .Dia = "TO_CHAR( %1,'DD')",
        .Trunc = "TRUNC(%1)",
        .Lpad = "LPAD(%1, %2, '%3')",
        .Substr = "SUBSTR(%1, %2, %3)",
        .SubstrNegativo = "SUBSTR(%1, %2, %3)",
        .Nvl = "NVL(%1,%2)",
        .Least = "LEAST(%1,%2)",
        .Instr = "INSTR(%1,%2)",
        .Concat = "||",
        .HoraMinuto = "To_Date(TO_CHAR(%1 ,' HH24:MI:SS'), ' HH24:MI:SS')",
        .ChaveComposta = "%1",
        .SeparadorChave = "||",
        .PadraoData = "mm/dd/yyyy hh:nn:ss",
        .ToDate = "TO_DATE('%1','MM/DD/YYYY HH24:MI:SS')",
        .ToDateFormatado = "TO_DATE('%1','%2 HH24:MI:SS')",
        .AceitaFormatoData = true,
        .PadraoDataFiltro = "mm/dd/yyyy hh:nn:ss",
        .DataFiltro = "TO_DATE(%1, 'MM/DD/YYYY HH24:MI:SS')",
        .DataFiltroFormatado = "TO_DATE(%1, '%2 HH24:MI:SS')",
        .NumeroExato = "TO_NUMBER(%1, '%4', 'NLS_NUMERIC_CHARACTERS=''.,''')",
        .DobraBarras = false,
        .NomesMinusculos = false,
        .AspaAbre = "\"",
        .AspaFecha = "\"",
        .ComandosSessao = "",
    },
    TDialetoSQL{
        .Codigo = TCodigoDialeto::InterBase,
        .TipoBanco = "InterBase",
        .DriverQt = "QIBASE",
        .DriverOdbc = "",
        .Ano = "extract(YEAR FROM %1)",
        .Mes = "EXTRACT(MONTH FROM %1)",
        .Dia = "EXTRACT(DAY FROM %1)",
        .Trunc = "CAST(%1 AS DATE)",
        .Lpad = "LPAD(%1, %2, '%3')",
        .Substr = "SUBSTRING(%1 FROM %2 FOR %3)",
        .SubstrNegativo = "SUBSTRING(%1 FROM CHAR_LENGTH(%1)%2+1 FOR %3)",
        .Nvl = "COALESCE(%1,%2)",
        .Least = "CASE WHEN %1 <= %2 THEN %1 ELSE %2 END ",
        .Instr = "POSITION(%2 IN %1)",
        .Concat = "||",
        .HoraMinuto = "extract(hour from %1) * 100 + extract(minute from %1) ",
        .ChaveComposta = "%1",
        .SeparadorChave = "||'|'||",
        .PadraoData = "mm/dd/yyyy hh:nn:ss",
        .ToDate = "CAST('%1' AS TIMESTAMP)",
        .ToDateFormatado = "CAST('%1' AS TIMESTAMP)",
        .AceitaFormatoData = false,
        .PadraoDataFiltro = "mm/dd/yyyy hh:nn:ss",
        .DataFiltro = "cast(%1 as timestamp)",
        .DataFiltroFormatado = "cast(%1 as timestamp)",
        .NumeroExato = "CAST(CAST(%1 AS VARCHAR(%5)) AS NUMERIC(18,%3))",
        .DobraBarras = false,
        .NomesMinusculos = false,
        .AspaAbre = "\"",
        .AspaFecha = "\"",
        .ComandosSessao = "",
    },
    TDialetoSQL{
        .Codigo = TCodigoDialeto::SQLServer,
        .TipoBanco = "SQL Server",
        .DriverQt = "QODBC",
        .DriverOdbc = "FreeTDS",
        .Ano = "DATEPART(YEAR, %1)",
        .Mes = "DATEPART(MONTH, %1)",
        .Dia = "DATEPART(DAY, %1)",
        .Trunc = "CAST(CAST(%1 AS DATE) AS DATETIME)",
        .Lpad = "REPLICATE('%3',%2-LEN(%1))+ CAST(%1 AS VARCHAR)",
        .Substr = "SUBSTRING(%1, %2, %3)",
        .SubstrNegativo = "SUBSTRING(%1, LEN(%1)%2+1, %3)",
        .Nvl = "COALESCE(%1,%2)",
        .Least = "CASE WHEN %1 <= %2 THEN %1 ELSE %2 END ",
        .Instr = "CHARINDEX(%2,%1)",
        .Concat = "+",
        .HoraMinuto = "DATEPART(hour, %1) * 100 + DATEPART(minute, %1) ",
        .ChaveComposta = "CONCAT(%1)",
        .SeparadorChave = ",'|',",
        .PadraoData = "yyyy-mm-dd\"T\"hh:nn:ss",
        .ToDate = "CAST('%1' AS DATETIME)",
        .ToDateFormatado = "CAST('%1' AS DATETIME)",
        .AceitaFormatoData = true,
        .PadraoDataFiltro = "yyyy-mm-dd\"T\"hh:nn:ss",
        .DataFiltro = "cast(%1 as datetime)",
        .DataFiltroFormatado = "cast(%1 as datetime)",
        .NumeroExato = "CAST(%1 AS DECIMAL(%2,%3))",
        .DobraBarras = false,
        .NomesMinusculos = false,
        .AspaAbre = "[",
        .AspaFecha = "]",
        .ComandosSessao = "",
    },
    TDialetoSQL{
        .Codigo = TCodigoDialeto::PostgreSQL,
        .TipoBanco = "PostgreSQL",
        .DriverQt = "QPSQL",
        .DriverOdbc = "",
        .Ano = "TO_CHAR( %1,'YYYY')",
        .Mes = "TO_CHAR( %1,'MM')",
        .Dia = "TO_CHAR( %1,'DD')",
        .Trunc = "CAST(%1 AS DATE)",
        .Lpad = "CAST(LPAD(%1, %2, '%3') as VARCHAR(%2))",
        .Substr = "SUBSTR(%1, %2, %3)",
        .SubstrNegativo = "SUBSTR(%1, LENGTH(%1)%2+1, %3)",
        .Nvl = "COALESCE(%1,%2)",
        .Least = "LEAST(%1,%2)",
        .Instr = "POSITION(%2 IN %1)",
        .Concat = "||",
        .HoraMinuto = "extract(hour from %1) * 100 + extract(minute from %1) ",
        .ChaveComposta = "(%1)",
        .SeparadorChave = ", ",
        .PadraoData = "mm/dd/yyyy hh:nn:ss",
        .ToDate = "CAST('%1' AS TIMESTAMP)",
        .ToDateFormatado = "CAST('%1' AS TIMESTAMP)",
        .AceitaFormatoData = false,
        .PadraoDataFiltro = "yyyy-mm-dd hh:nn:ss",
        .DataFiltro = "%1",
        .DataFiltroFormatado = "%1",
        .NumeroExato = "CAST(%1 AS NUMERIC)",
        .DobraBarras = false,
        .NomesMinusculos = true,
        .AspaAbre = "\"",
        .AspaFecha = "\"",
        .ComandosSessao = "SET DateStyle TO 'ISO, MDY'",
    },
    TDialetoSQL{
        .Codigo = TCodigoDialeto::MySQL,
        .TipoBanco = "MySQL",
        .DriverQt = "QMYSQL",
        .DriverOdbc = "",
        .Ano = "extract(YEAR FROM %1)",
        .Mes = "EXTRACT(MONTH FROM %1)",
        .Dia = "EXTRACT(DAY FROM %1)",
        .Trunc = "CAST(%1 AS DATE)",
        .Lpad = "LPAD(%1, %2, '%3')",
        .Substr = "SUBSTR(%1, %2, %3)",
        .SubstrNegativo = "SUBSTR(%1, %2, %3)",
        .Nvl = "COALESCE(%1,%2)",
        .Least = "CASE WHEN %1 <= %2 THEN %1 ELSE %2 END ",
        .Instr = "INSTR(%1,%2)",
        .Concat = "||",
        .HoraMinuto = "extract(hour from %1) * 100 + extract(minute from %1) ",
        .ChaveComposta = "%1",
        .SeparadorChave = ", ",
        .PadraoData = "yyyy/mm/dd hh:nn:ss",
        .ToDate = "CAST('%1' AS DATETIME)",
        .ToDateFormatado = "CAST('%1' AS DATETIME)",
        .AceitaFormatoData = false,
        .PadraoDataFiltro = "yyyy/mm/dd hh:nn:ss",
        .DataFiltro = "%1",
        .DataFiltroFormatado = "%1",
        .NumeroExato = "CAST(%1 AS DECIMAL(%2,%3))",
        .DobraBarras = false,
        .NomesMinusculos = false,
        .AspaAbre = "`",
        .AspaFecha = "`",
        .ComandosSessao = "SET SESSION sql_mode = CONCAT_WS(',', NULLIF(@@SESSION.sql_mode, ''), 'PIPES_AS_CONCAT', 'NO_BACKSLASH_ESCAPES')",
    },
    TDialetoSQL{
        .Codigo = TCodigoDialeto::Outro,
        .TipoBanco = "",
        .DriverQt = "",
        .DriverOdbc = "",
        .Ano = "extract(YEAR FROM %1)",
        .Mes = "EXTRACT(MONTH FROM %1)",
        .Dia = "EXTRACT(DAY FROM %1)",
        .Trunc = "CAST(%1 AS DATE)",
        .Lpad = "LPAD(%1, %2, '%3')",
        .Substr = "SUBSTRING(%1 FROM %2 FOR %3)",
        .SubstrNegativo = "SUBSTRING(%1 FROM CHAR_LENGTH(%1)%2+1 FOR %3)",
        .Nvl = "COALESCE(%1,%2)",
        .Least = "CASE WHEN %1 <= %2 THEN %1 ELSE %2 END ",
        .Instr = "POSITION(%2 IN %1)",
        .Concat = "||",
        .HoraMinuto = "extract(hour from %1) * 100 + extract(minute from %1) ",
        .ChaveComposta = "%1",
        .SeparadorChave = "||",
        .PadraoData = "yyyy-mm-dd hh:nn:ss",
        .ToDate = "CAST('%1' AS TIMESTAMP)",
        .ToDateFormatado = "",
        .AceitaFormatoData = false,
        .PadraoDataFiltro = "dd/mm/yyyy hh:nn:ss",
        .DataFiltro = "%1",
        .DataFiltroFormatado = "",
        .NumeroExato = "CAST(%1 AS DECIMAL(%2,%3))",
        .DobraBarras = false,
        .NomesMinusculos = false,
        .AspaAbre = "\"",
        .AspaFecha = "\"",
        .ComandosSessao = "",
    },
}};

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

// The format reaches the statement text: it is taken only when the dialect takes one and
// it passes FormatoDataValido.
QString toDate(const TDialetoSQL &d, const QDateTime &valor, const QString &formatoData)
{
    if (!*d.ToDate)
        return {};
    const QString formato = FormatoDataEmUso(d, true, formatoData);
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

static_assert(Dialetos[0].Codigo == TCodigoDialeto::Oracle && Dialetos[5].Codigo == TCodigoDialeto::Outro);

const TDialetoSQL &DialetoSQL(TCodigoDialeto Codigo)
{
    return Dialetos[size_t(NumeroDialeto(CodigoDialeto(NumeroDialeto(Codigo))))];
}

TCodigoDialeto DialetoDoTipoBanco(const QString &TipoBanco)
{
    for (const TDialetoSQL &d : Dialetos) {
        if (*d.TipoBanco && TipoBanco == QLatin1String(d.TipoBanco))
            return d.Codigo;
    }
    return TCodigoDialeto::Outro;
}

QString DriverQtDialeto(TCodigoDialeto Codigo) { return QString::fromUtf8(DialetoSQL(Codigo).DriverQt); }

bool DriverDisponivel(TCodigoDialeto Codigo, QString *Erro)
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

QStringList ComandosSessao(TCodigoDialeto Codigo)
{
    const QString c = QString::fromUtf8(DialetoSQL(Codigo).ComandosSessao);
    return c.isEmpty() ? QStringList() : QStringList{c};
}

TPrefixosColuna PrefixosColuna(const TDialetoSQL &D, bool PacoteVisualizador)
{
    TPrefixosColuna p{QStringLiteral("COLUNA"), QStringLiteral("EXPRES"), QStringLiteral("PROPOR")};
    if (!PacoteVisualizador && D.NomesMinusculos) {
        p.Coluna = p.Coluna.toLower();
        p.Expressao = p.Expressao.toLower();
        p.Proporcao = p.Proporcao.toLower();
    }
    return p;
}

void DefinePrefixosColuna(TContextoSessao &Contexto, bool PacoteVisualizador)
{
    Contexto.Prefixos = PrefixosColuna(Contexto.dialeto(), PacoteVisualizador);
}

QString GetFuncaoYEAR(const TDialetoSQL &D, const QString &x) { return preenche(D.Ano, {x}); }
QString GetFuncaoMONTH(const TDialetoSQL &D, const QString &x) { return preenche(D.Mes, {x}); }
QString GetFuncaoDAY(const TDialetoSQL &D, const QString &x) { return preenche(D.Dia, {x}); }
QString GetFuncaoTRUNC(const TDialetoSQL &D, const QString &x) { return preenche(D.Trunc, {x}); }

QString GetFuncaoLPAD(const TDialetoSQL &D, const QString &x, const QString &n, const QString &c)
{
    return preenche(D.Lpad, {x, n, c});
}

QString GetFuncaoSUBSTR(const TDialetoSQL &D, const QString &x, const QString &i, const QString &k)
{
    bool ok = false;
    const int inicio = i.trimmed().toInt(&ok);
    const bool negativo = ok && inicio < 0;
    return preenche(negativo ? D.SubstrNegativo : D.Substr, {x, i, k});
}

QString GetFuncaoNVL(const TDialetoSQL &D, const QString &a, const QString &b) { return preenche(D.Nvl, {a, b}); }
QString GetFuncaoLEAST(const TDialetoSQL &D, const QString &a, const QString &b) { return preenche(D.Least, {a, b}); }
QString GetFuncaoINSTR(const TDialetoSQL &D, const QString &x, const QString &s) { return preenche(D.Instr, {x, s}); }
QString GetOperadorConcat(const TDialetoSQL &D) { return QString::fromUtf8(D.Concat); }

QString GetFuncaoHORAMINUTO(const TDialetoSQL &D, const QString &x) { return preenche(D.HoraMinuto, {x}); }

QString GetFuncaoCOUNT_DISTINCT(const TDialetoSQL &D, const QStringList &Chave)
{
    if (Chave.isEmpty())
        return {};
    const QString k = Chave.size() == 1 ? Chave.first()
                                        : preenche(D.ChaveComposta, {Chave.join(QString::fromUtf8(D.SeparadorChave))});
    return QStringLiteral("COUNT(DISTINCT ") + k + QLatin1Char(')');
}

QString GetFuncaoTO_DATE(const TDialetoSQL &D, const QDateTime &Valor, const QString &FormatoData)
{
    return toDate(D, Valor, FormatoData);
}

QString GetFuncaoTO_DATE(const TContextoSessao &Contexto, const QDateTime &Valor)
{
    return toDate(Contexto.dialeto(), Valor, Contexto.FormatoData);
}

QString EscapaBarras(const TDialetoSQL &D, const QString &Texto)
{
    if (!D.DobraBarras)
        return Texto;
    QString t = Texto;
    return t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
}

QString AjustaCaixaNome(const TContextoSessao &Contexto, const QString &Nome)
{
    const QString &prefixo = Contexto.Prefixos.Coluna;
    if (!prefixo.isEmpty()) {
        if (prefixo.startsWith(QLatin1Char('C')))
            return Nome.toUpper();
        if (prefixo.startsWith(QLatin1Char('c')))
            return Nome.toLower();
        return Nome;
    }
    return Contexto.dialeto().NomesMinusculos ? Nome.toLower() : Nome;
}

QString FormatoDataEmUso(const TDialetoSQL &D, bool UsaFormatoData, const QString &FormatoData)
{
    if (!D.AceitaFormatoData || !UsaFormatoData)
        return {};
    const QString f = FormatoData.trimmed();
    return FormatoDataValido(f) ? f : QString();
}

QString FormatoDataEmUso(const TContextoSessao &Contexto) { return Contexto.FormatoData; }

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

int TNumeroSQL::DigitosInteiros() const
{
    const qsizetype ponto = Texto.indexOf(QLatin1Char('.'));
    const QStringView inteiros = QStringView(Texto).left(ponto < 0 ? Texto.size() : ponto);
    const int n = int(inteiros.size()) - (inteiros.startsWith(QLatin1Char('-')) ? 1 : 0);
    return n == 1 && inteiros.endsWith(QLatin1Char('0')) ? 0 : n;
}

int TNumeroSQL::Decimais() const
{
    const qsizetype ponto = Texto.indexOf(QLatin1Char('.'));
    return ponto < 0 ? 0 : int(Texto.size() - ponto - 1);
}

std::optional<TNumeroSQL> NumeroSQL(const QString &Texto)
{
    static const QRegularExpression plano(QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?$"));
    const auto m = plano.match(Texto.trimmed());
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    QString inteiros = m.captured(2), decimais = m.captured(3);
    while (inteiros.size() > 1 && inteiros.startsWith(QLatin1Char('0')))
        inteiros.remove(0, 1);
    if (inteiros.isEmpty())
        inteiros = QStringLiteral("0");
    while (decimais.endsWith(QLatin1Char('0')))
        decimais.chop(1);
    const bool zero = inteiros == QLatin1String("0") && decimais.isEmpty();
    QString t = m.captured(1) == QLatin1String("-") && !zero ? QStringLiteral("-") : QString();
    t += inteiros;
    if (!decimais.isEmpty())
        t += QLatin1Char('.') + decimais;
    return TNumeroSQL{t};
}

int ComparaNumerosSQL(const TNumeroSQL &A, const TNumeroSQL &B)
{
    const bool negA = A.Texto.startsWith(QLatin1Char('-')), negB = B.Texto.startsWith(QLatin1Char('-'));
    if (negA != negB)
        return negA ? -1 : 1;
    // The magnitudes: more integer digits is larger; else digit by digit, the decimals
    // padded with zeros.
    int r = 0;
    if (A.DigitosInteiros() != B.DigitosInteiros()) {
        r = A.DigitosInteiros() < B.DigitosInteiros() ? -1 : 1;
    } else {
        const int casas = std::max(A.Decimais(), B.Decimais());
        auto digitos = [casas](const TNumeroSQL &N) {
            QString t = N.Texto;
            t.remove(QLatin1Char('-'));
            if (!t.contains(QLatin1Char('.')))
                t += QLatin1Char('.');
            return t + QString(casas - N.Decimais(), QLatin1Char('0'));
        };
        r = QString::compare(digitos(A), digitos(B));
        r = r < 0 ? -1 : r > 0 ? 1 : 0;
    }
    return negA ? -r : r;
}

QString NumeroExatoSQL(const TDialetoSQL &D, const TNumeroSQL &Numero)
{
    const int inteiros = Numero.DigitosInteiros(), decimais = Numero.Decimais();
    QString mascara = QString(std::max(inteiros, 1), QLatin1Char('9'));
    if (decimais > 0)
        mascara += QLatin1Char('D') + QString(decimais, QLatin1Char('9'));
    return preenche(D.NumeroExato, {QStringLiteral("%1"), QString::number(std::max(inteiros + decimais, 1)),
                                    QString::number(decimais), mascara, QString::number(Numero.Texto.size())});
}

QString LiteralTextoSQL(const QString &Texto)
{
    QString t = Texto;
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

namespace {

// A date-time literal of a dialect with a date format (empty: none for the dialect).
using TLiteralData = QString (*)(const TDialetoSQL &, const QDateTime &, const QString &);

QString literal(const TDialetoSQL &d, const QVariant &Valor, const QString &FormatoData, TLiteralData data)
{
    if (!Valor.isValid() || Valor.isNull())
        return QStringLiteral("NULL");
    if (Valor.metaType() == QMetaType::fromType<TNumeroSQL>())
        return LiteralTextoSQL(Valor.value<TNumeroSQL>().Texto); // as it is bound: its text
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
        const QString r = data(d, QDateTime(Valor.toDate(), QTime(0, 0)), FormatoData);
        return r.isEmpty() ? LiteralTextoSQL(Valor.toDate().toString(Qt::ISODate)) : r;
    }
    case QMetaType::QDateTime: {
        const QString r = data(d, Valor.toDateTime(), FormatoData);
        return r.isEmpty() ? LiteralTextoSQL(Valor.toDateTime().toString(Qt::ISODate)) : r;
    }
    case QMetaType::QTime:
        return LiteralTextoSQL(Valor.toTime().toString(QStringLiteral("hh:mm:ss")));
    default:
        return LiteralTextoSQL(Valor.toString());
    }
}

} // namespace

QString LiteralValorSQL(const TDialetoSQL &d, const QVariant &Valor, const QString &FormatoData)
{
    return literal(d, Valor, FormatoData, toDate);
}

QString LiteralDataSQL(const TDialetoSQL &D, const QDateTime &Valor, const QString &FormatoData)
{
    const QString formato = *D.DataFiltroFormatado ? FormatoDataEmUso(D, true, FormatoData) : QString();
    if (!formato.isEmpty()) {
        const QString v = FormataDataHoraSQL(Valor, formato + QStringLiteral(" hh:nn:ss"));
        return preenche(D.DataFiltroFormatado, {LiteralTextoSQL(v), formato});
    }
    const QString v = FormataDataHoraSQL(Valor, QString::fromUtf8(D.PadraoDataFiltro));
    return preenche(D.DataFiltro, {LiteralTextoSQL(v)});
}

QString LiteralSQL(const TDialetoSQL &D, const QVariant &Valor, const QString &FormatoData)
{
    return literal(D, Valor, FormatoData, LiteralDataSQL);
}

QString LiteralSQL(const TContextoSessao &Contexto, const QVariant &Valor)
{
    return LiteralSQL(Contexto.dialeto(), Valor, Contexto.FormatoData);
}

QString LiteralValorSQL(const TContextoSessao &Contexto, const QVariant &Valor)
{
    return LiteralValorSQL(Contexto.dialeto(), Valor, Contexto.FormatoData);
}

QString IdentificadorSQL(const TDialetoSQL &d, const QString &Nome)
{
    const QStringList partes = Nome.split(QLatin1Char('.'));
    QStringList out;
    for (const QString &p : partes)
        out << comAspas(d, p);
    return out.join(QLatin1Char('.'));
}
