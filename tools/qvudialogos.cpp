/*
 * Builds the search and duplication statements with "?" placeholders and the values that fill
 * them, in placeholder order. The schema prefix is pasted into the table names, while everything
 * the person types is bound.
 */
#include "tools/qvudialogos.h"

namespace {
// "LIKE '%' || ? || '%'" in the dialect's own concatenation.
QString comoContem(TCodigoDialeto d)
{
    // MySQL treats || as logical OR by default, so its pattern is built with CONCAT; the other
    // dialects take their operator from the dialect.
    if (d == TCodigoDialeto::MySQL)
        return QStringLiteral("LIKE CONCAT('%',?,'%')");
    const QString op = GetOperadorConcat(DialetoSQL(d));
    return QStringLiteral("LIKE '%'") + op + QStringLiteral("?") + op + QStringLiteral("'%'");
}
} // namespace

TComandoDialogo SqlAchaTabela(const QString &P, TCodigoDialeto D, const TBuscaTabela &B)
{
    const QString like = comoContem(D);
    TComandoDialogo c;
    // DISTINCT because the join with OX_LAY gives one row per column of each table.
    QStringList l{QStringLiteral("SELECT DISTINCT(ARQ.CODTAB), ARQ.CODFIS, ARQ.NOMTAB, ARQ.PATH ")};
    if (D == TCodigoDialeto::Oracle) {
        l << QStringLiteral("  FROM ") + P + QStringLiteral("OX_ARQ ARQ, ") + P + QStringLiteral("OX_LAY LAY")
          << QStringLiteral(" WHERE ARQ.CODTAB = LAY.CODTAB(+)") << QStringLiteral("   AND ARQ.CODTAB ") + like;
    } else {
        l << QStringLiteral("  FROM ") + P + QStringLiteral("OX_ARQ ARQ LEFT JOIN ") + P +
                 QStringLiteral("OX_LAY LAY ON(ARQ.CODTAB = LAY.CODTAB)")
          << QStringLiteral(" WHERE ARQ.CODTAB ") + like;
    }
    // The code is always bound and upper-cased, so a blank code leaves only the two percent signs
    // and does not narrow the codes; the other fields add a condition only when they are not
    // blank.
    c.Valores << B.Codigo.trimmed().toUpper();
    const QList<QPair<QString, QString>> outros{{QStringLiteral("  AND ARQ.PATH   "), B.NomeFisico},
                                                {QStringLiteral("  AND upper(ARQ.NOMTAB) "), B.Descricao},
                                                {QStringLiteral("  AND LAY.NOMCPO "), B.NomeLogico},
                                                {QStringLiteral("  AND LAY.EXPRES "), B.Expressao},
                                                {QStringLiteral("  AND upper(LAY.NOMUSU) "), B.NomeColuna}};
    for (const auto &o : outros)
        if (!o.second.trimmed().isEmpty()) {
            l << o.first + like;
            c.Valores << o.second.trimmed().toUpper();
        }
    c.Sql = l.join(QLatin1Char('\n'));
    return c;
}

TComandoDialogo SqlOrigemDuplicacao(const QString &P, const QString &Origem)
{
    // An inner join, so a code without columns returns no rows.
    return {QStringLiteral("SELECT * FROM ") + P + QStringLiteral("OX_ARQ ARQ, ") + P + QStringLiteral("OX_LAY LAY\n") +
                QStringLiteral("WHERE ARQ.CODTAB = LAY.CODTAB\n  AND ARQ.CODTAB = ?"),
            {Origem.trimmed()}};
}

TComandoDialogo SqlDestinoDuplicacao(const QString &P, TCodigoDialeto D, const QString &Destino)
{
    // An outer join (Oracle's (+) form in this branch), so an existing table returns a row even
    // when it has no columns.
    if (D == TCodigoDialeto::Oracle)
        return {QStringLiteral("SELECT * FROM ") + P + QStringLiteral("OX_ARQ ARQ, ") + P + QStringLiteral("OX_LAY LAY\n") +
                    QStringLiteral("WHERE ARQ.CODTAB = LAY.CODTAB(+)\n  AND ARQ.CODTAB = ?"),
                {Destino.trimmed()}};
    return {QStringLiteral("SELECT *\n  FROM ") + P + QStringLiteral("OX_ARQ ARQ left join ") + P +
                QStringLiteral("OX_LAY LAY on (ARQ.CODTAB = LAY.CODTAB)\n WHERE ARQ.CODTAB = ?"),
            {Destino.trimmed()}};
}
