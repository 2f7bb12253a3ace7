/*
 * Checks the dictionary editor's groups, columns and relations before a save and builds one text
 * of messages from them, each message prefixed with a blank and a line break. TestaConsistencias
 * stops at the first repeated group code, at the first repeated column number within a group and
 * at the first incomplete or repeated relation, keeping what it had found so far.
 * TestaColunasEDestinos lists each repeated logical name and each missing destination once, and
 * TestaCodigoTabela refuses reserved words. Most values are read trimmed through the helper t, and
 * no row is changed.
 */
#include "tools/qvuconsistencias.h"

#include <QSet>

#include <cmath>

using ombrix::dataset::CachedRows;

namespace {
// Prefixed to every message, so a result with findings starts with a line break and one without
// any stays empty.
const QString QUEBRA = QStringLiteral(" \r\n");

QString t(const CachedRows &r, int pos, const char *campo) { return r.text(pos, QLatin1String(campo)).trimmed(); }

// SEQUEN as the save leaves it: its integer part ("10", "10.00" and 10.4 are one number).
qint64 sequencia(const CachedRows &r, int pos)
{
    // Text that is not a number converts to 0, so two blank numbers in one group collide with each
    // other and with a real 0.
    return qint64(std::trunc(r.value(pos, QStringLiteral("SEQUEN")).toString().trimmed().toDouble()));
}
} // namespace

QString TestaConsistencias(const CachedRows &Grupos, const CachedRows &Colunas, const CachedRows &Relacoes,
                           const QVariant &IdUni)
{
    // Groups: a repeated code is the whole answer.
    for (int i = 0; i < Grupos.count(); ++i)
        for (int j = i + 1; j < Grupos.count(); ++j)
            if (t(Grupos, i, "CODGRU") == t(Grupos, j, "CODGRU"))
                return QStringLiteral("Existem código de grupos repetidos, verifique.");

    QString msg;
    const bool semUnicidade = IdUni.isNull() || IdUni.toString().trimmed().isEmpty();
    for (int i = 0; i < Colunas.count(); ++i) {
        const QString tipfil = t(Colunas, i, "TIPFIL");
        const QString tipcpo = t(Colunas, i, "TIPCPO");
        // S, G and N are the integer types of the field-type list; integers are exempt from the
        // data-type check below and may not carry decimals.
        const bool inteiro = tipcpo == QLatin1String("S") || tipcpo == QLatin1String("G") || tipcpo == QLatin1String("N");
        if (Colunas.text(i, QStringLiteral("TIPFIL")) == QLatin1String("L") && semUnicidade)
            msg += QUEBRA + QStringLiteral("Para dados \"lookUp\", informe ao menos uma unicidade.");
        // A filter other than Yes/No on a column that is neither an integer nor real ("F") needs a
        // data type.
        if (!tipfil.isEmpty() && tipfil != QLatin1String("Y") && !inteiro && tipcpo != QLatin1String("F") &&
            t(Colunas, i, "TIPDAD").isEmpty())
            msg += QUEBRA + QStringLiteral("Existem \"FILTROS\" preenchidos e \"DADOS\" não preenchidos.");
        if (Colunas.value(i, QStringLiteral("NUMDEC")).toInt() != 0 && inteiro)
            msg += QUEBRA + QStringLiteral("Colunas do tipo inteiro não podem conter decimais.");
        if (t(Colunas, i, "TIP_LGPD").isEmpty())
            msg += QUEBRA + QStringLiteral("Campo [") + Colunas.text(i, QStringLiteral("NOMCPO")) +
                   QStringLiteral("] Coluna Tipo Dados LGPD não preenchida. Verifique!");
        // Both limits can fire: a 250-character totalised expression gets only the 243 message,
        // while a 260-character one gets both.
        const qsizetype expr = Colunas.text(i, QStringLiteral("EXPRES")).size();
        if (expr > 255)
            msg += QUEBRA + QStringLiteral("Coluna \"Expressão\" suporta apenas 255 caracteres.");
        if (expr > 243 && Colunas.text(i, QStringLiteral("TOTALIZADO")) == QLatin1String("T"))
            msg += QUEBRA + QStringLiteral("Coluna \"Expressão\" suporta apenas 243 caracteres quando Totalizável.");
        // A repeated (group, number) ends the pass.
        bool repetido = false;
        // Row i is compared with every other row, so the first row of a repeated pair already
        // finds it; the break leaves the later columns unchecked.
        for (int j = 0; j < Colunas.count() && !repetido; ++j)
            repetido = j != i && sequencia(Colunas, i) == sequencia(Colunas, j) &&
                       t(Colunas, i, "CODGRU") == t(Colunas, j, "CODGRU");
        if (repetido) {
            msg += QUEBRA + QStringLiteral("Existem código em LAY repetidos, verifique.");
            break;
        }
    }

    // Returns at the first relation with a blank key field or with a destination code that another
    // relation also uses, after the column messages found so far.
    for (int i = 0; i < Relacoes.count(); ++i) {
        for (const char *c : {"CODORI", "RELORI", "CODDES", "REL_ON", "RELDES"})
            if (t(Relacoes, i, c).isEmpty())
                return msg + QUEBRA + QStringLiteral("Existem destinos e/ou filtros com dados incompletos, verifique.");
        for (int j = 0; j < Relacoes.count(); ++j)
            if (j != i && t(Relacoes, i, "CODDES") == t(Relacoes, j, "CODDES"))
                return msg + QUEBRA + QStringLiteral("Existem destinos repetidos em Relacionamentos, verifique.");
    }
    return msg;
}

QString TestaColunasEDestinos(const CachedRows &Colunas, const CachedRows &Relacoes, const QString &CodigoAberto,
                              const QStringList &Existentes)
{
    QString msg;
    QStringList vistos, repetidos;
    for (int i = 0; i < Colunas.count(); ++i) {
        // Upper-cased, so "Valor" and "VALOR" count as one name; each repeated name is reported
        // once, in the order of its second occurrence.
        const QString n = t(Colunas, i, "NOMCPO").toUpper();
        if (vistos.contains(n) && !repetidos.contains(n))
            repetidos << n;
        vistos << n;
    }
    for (const QString &n : repetidos)
        msg += QUEBRA + QStringLiteral("Existem colunas com o mesmo Nome Lógico [") + n + QStringLiteral("], verifique.");
    QStringList faltam;
    for (int i = 0; i < Relacoes.count(); ++i) {
        const QString d = t(Relacoes, i, "CODDES");
        // Blank destinations are skipped, and the open table's own code counts as existing even
        // before it is saved; each missing code is reported once.
        if (!d.isEmpty() && d != CodigoAberto.trimmed() && !Existentes.contains(d) && !faltam.contains(d))
            faltam << d;
    }
    for (const QString &d : faltam)
        msg += QUEBRA + QStringLiteral("A tabela de destino [") + d + QStringLiteral("] não existe no metadados, verifique.");
    return msg;
}

QString TestaCodigoTabela(const QString &Codigo)
{
    // Reserved words of SQL and of the five servers that fit in a table code (4 letters).
    static const QSet<QString> reservadas{
        "ADD",  "ALL",  "AND",  "ANY",  "ARE",  "AS",   "ASC",  "AT",   "AVG",  "BIT",  "BLOB", "BOTH", "BY",   "CALL",
        "CASE", "CAST", "CHAR", "CLOB", "DATE", "DAY",  "DEC",  "DESC", "DROP", "EACH", "ELSE", "END",  "EXEC", "EXIT",
        "FOR",  "FROM", "FULL", "GET",  "GO",   "GOTO", "GRANT", "HOUR", "IF",  "IN",   "INT",  "INTO", "IS",   "JOIN",
        "KEY",  "LEFT", "LIKE", "LOCK", "LONG", "LOOP", "MAX",  "MIN",  "MOD",  "NEW",  "NO",   "NOT",  "NULL", "OF",
        "OFF",  "OLD",  "ON",   "ONLY", "OPEN", "OR",   "OUT",  "OVER", "PLAN", "RAW",  "READ", "REAL", "ROW",  "ROWS",
        "SET",  "SIZE", "SOME", "SQL",  "SUM",  "TABLE", "THEN", "TIME", "TO",  "TOP",  "TRIM", "TRUE", "UID",  "USE",
        "USER", "VIEW", "WHEN", "WITH", "WORK", "XOR",  "YEAR", "ZONE", "FALSE", "LEVEL", "ROWID", "ROWNUM"};
    // Trimmed and upper-cased before the lookup, so " for " is refused as FOR; an empty code is
    // not in the set and passes.
    const QString c = Codigo.trimmed().toUpper();
    if (reservadas.contains(c))
        return QStringLiteral("O código ") + c + QStringLiteral(" é uma palavra reservada do SQL e não pode ser usado como "
                                                                "código de tabela.");
    return {};
}
