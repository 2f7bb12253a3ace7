/*
 * Turns each server's catalogue description of a table's columns into the one-character types,
 * sizes and decimals of the OX_LAY layout dictionary, and finds the columns of a table that the
 * dictionary does not list yet. ColunasNovas reads the PostgreSQL, InterBase or MySQL catalogue
 * through executa, converts each row with the matching Tipo* function, names it with nomeia and
 * drops the names already stored under the table's CODTAB. For Oracle and SQL Server the work is
 * left to SQL text built here: an INSERT that writes the missing columns, and a SELECT of them
 * with their raw type numbers. MaiorSequencia and DonosTabela read the highest SEQUEN of a table
 * and the owners of a table name.
 */
#include "tools/qvuatualiza.h"

#include "platform/erro.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Prepares sql, binds valores positionally in their order and runs it forward-only. A failed
// prepare or exec throws ombrix::Erro with the driver's error text, so a caller never receives a
// query in error.
QSqlQuery executa(QSqlDatabase db, const QString &sql, const QVariantList &valores)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw ombrix::Erro(q.lastError().text());
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw ombrix::Erro(q.lastError().text());
    return q;
}

// The logical name and the expression of a catalogue name: a plain identifier of the
// server in the dictionary's upper case; any other name as it is, its expression quoted.
void nomeia(TColunaCatalogo &c, QSqlDatabase db, TCodigoDialeto d, const QString &nome)
{
    // Each pattern matches a name the server stores unquoted: lower case on PostgreSQL, upper case
    // on InterBase, and the MySQL pattern for any other dialect.
    static const QRegularExpression pg(QStringLiteral("^[a-z_][a-z0-9_$]*$"));
    static const QRegularExpression fb(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    static const QRegularExpression my(QStringLiteral("^[A-Za-z0-9_$]+$"));
    const QRegularExpression &simples = d == TCodigoDialeto::PostgreSQL ? pg : d == TCodigoDialeto::InterBase ? fb : my;
    if (simples.match(nome).hasMatch()) {
        // Example: on PostgreSQL codigo gives CODIGO as both name and expression; on InterBase and
        // MySQL a matching name is kept exactly as read.
        c.Nomcpo = c.Expres = d == TCodigoDialeto::PostgreSQL ? nome.toUpper() : nome;
    } else {
        // Example: on PostgreSQL Codigo fails the lower-case pattern, so it keeps its case as the
        // name and gets the driver's quoted form as the expression, because unquoted it would fold
        // to lower case.
        c.Nomcpo = nome;
        c.Expres = db.driver()->escapeIdentifier(nome, QSqlDriver::FieldName);
    }
}

} // namespace

// The type name is the upper-cased text before the bracket, or the whole trimmed text when there
// is none. Tamcpo and Numdec are set only from a valid bracket; otherwise they keep
// TColunaCatalogo's defaults.
TColunaCatalogo TipoMySQL(const QString &Type)
{
    TColunaCatalogo c;
    const QString t = Type.trimmed();
    const int abre = t.indexOf(QLatin1Char('('));
    const QString nome = (abre < 0 ? t : t.left(abre)).trimmed().toUpper();
    if (abre >= 0) {
        const int fecha = t.indexOf(QLatin1Char(')'), abre);
        // Without a closing bracket the rest of the text is read. Example: decimal(10,2) splits
        // into 10 and 2, giving Tamcpo 10, Numdec 2 and type F.
        const QStringList partes = t.mid(abre + 1, (fecha < 0 ? t.size() : fecha) - abre - 1).split(QLatin1Char(','));
        // ok2 starts true so that a lone size passes: varchar(40) gives 40 and 0 decimals.
        bool ok1 = false, ok2 = true;
        const int tam = partes.value(0).trimmed().toInt(&ok1);
        const int dec = partes.size() > 1 ? partes.value(1).trimmed().toInt(&ok2) : 0;
        // A bracket of something other than one or two numbers (enumerations) gives no size.
        if (ok1 && ok2 && partes.size() <= 2) {
            c.Tamcpo = tam;
            c.Numdec = dec;
        }
    }
    static const QHash<QString, QString> tipos{
        {"INT", "N"},      {"INTEGER", "N"},    {"BIGINT", "N"},     {"SMALLINT", "G"}, {"MEDIUMINT", "G"},
        {"TINYINT", "S"},  {"CHAR", "A"},       {"VARCHAR", "A"},    {"DATE", "D"},     {"DATETIME", "@"},
        {"TIMESTAMP", "@"}, {"FLOAT", "F"},     {"DECIMAL", "F"},    {"DOUBLE", "F"},   {"DOUBLE PRECISION", "F"},
        {"REAL", "F"},     {"TEXT", "M"},       {"TINYTEXT", "M"},   {"MEDIUMTEXT", "M"}, {"LONGTEXT", "M"},
    };
    // A name outside the list would not fit the one-character type: it stays blank.
    c.Tipcpo = tipos.value(nome, QStringLiteral(" "));
    return c;
}

// Chooses the type by the first letter of the type name, with date tested on its own first. A
// DataLength of -1 marks a type without declared length.
TColunaCatalogo TipoPostgreSQL(const QString &DataType, int DataLength, const QVariant &Precision, const QVariant &Scale)
{
    TColunaCatalogo c;
    const QChar k = DataType.isEmpty() ? QChar() : DataType.at(0);
    const int escala = Scale.isNull() ? 0 : Scale.toInt();
    if (DataType == QLatin1String("date"))
        c.Tipcpo = QStringLiteral("D");  // a date keeps its kind (its name begins like no other type's)
    else if (k == QLatin1Char('b'))
        c.Tipcpo = QStringLiteral("A");
    else if (k == QLatin1Char('i'))
        c.Tipcpo = QStringLiteral("G");
    else if (k == QLatin1Char('f'))
        c.Tipcpo = QStringLiteral("F");
    else if (k == QLatin1Char('t'))
        c.Tipcpo = DataLength == -1 ? QStringLiteral("M") : QStringLiteral("@");
    else if (k == QLatin1Char('v'))
        c.Tipcpo = (DataLength == 4000 || DataLength < 0) ? QStringLiteral("M")
                   : DataLength == 1                      ? QStringLiteral("L")
                                                          : QStringLiteral("A");
    else if (k == QLatin1Char('n'))
        c.Tipcpo = escala == 0 ? QStringLiteral("S") : QStringLiteral("F");
    else
        c.Tipcpo = QStringLiteral(" ");
    if (k == QLatin1Char('n')) {
        // Example: numeric(10,2) gives size 10 and 2 decimals. Numeric without precision gives
        // size 12 and 4 decimals, and a precision of 0 also forces 4 decimals.
        c.Tamcpo = Precision.isNull() ? 12 : Precision.toInt();
        c.Numdec = (Precision.isNull() || Precision.toInt() == 0) ? 4 : escala;
    } else {
        // A text without a declared size (text, varchar) is a memo, read as up to 4000
        // characters; the catalogue's -1 is no size.
        c.Tamcpo = DataLength < 0 ? 4000 : DataLength;
        c.Numdec = escala;
    }
    return c;
}

// The size starts as the stored byte length and is replaced only for scaled numbers and for texts.
TColunaCatalogo TipoInterBase(int FieldType, int Length, const QVariant &CharLength, int Precision, int Scale)
{
    TColunaCatalogo c;
    c.Tamcpo = Length;
    switch (FieldType) {
    case 7: case 8: case 16:
        // NUMERIC and DECIMAL are stored as integers with a negative scale.
        if (Scale < 0) {
            c.Tipcpo = QStringLiteral("F");
            c.Numdec = -Scale;
            c.Tamcpo = Precision;
        } else {
            c.Tipcpo = QStringLiteral("S");
        }
        break;
    case 10: case 11: case 27: c.Tipcpo = QStringLiteral("F"); break;
    case 12: case 13: case 35: c.Tipcpo = QStringLiteral("@"); break;
    case 14: case 37: case 40:
        // The size of a text in characters (its length counts bytes of its character set).
        if (!CharLength.isNull())
            c.Tamcpo = CharLength.toInt();
        // A text of exactly 4000 characters gets type 4 instead of A.
        c.Tipcpo = c.Tamcpo == 4000 ? QStringLiteral("4") : QStringLiteral("A");
        break;
    default: c.Tipcpo = QStringLiteral(" ");
    }
    return c;
}

// Returns only the one-character type for an xtype number. A text type of length 4000 gets 4, as
// on InterBase.
QString TipoSQLServer(int XType, int Length)
{
    switch (XType) {
    case 48: case 52: case 56: case 127: return QStringLiteral("S");
    case 59: case 60: case 62: case 106: case 108: case 122: return QStringLiteral("F");
    case 58: case 61: return QStringLiteral("@");
    case 167: case 175: case 231: case 239: return Length == 4000 ? QStringLiteral("4") : QStringLiteral("A");
    case 35: case 99: return QStringLiteral("M");
    default: return QStringLiteral(" ");
    }
}

// Takes the highest SEQUEN among the OX_LAY rows of the trimmed Codtab. MAX over no rows is NULL,
// which toInt reads as 0, so a table without rows gives 0.
int MaiorSequencia(QSqlDatabase Db, const QString &Prefixo, const QString &Codtab)
{
    QSqlQuery q = executa(Db,
                          QStringLiteral("SELECT MAX(SEQUEN) AS MAX_SEQUEN FROM ") + Prefixo +
                              QStringLiteral("OX_LAY WHERE CODTAB = ?"),
                          {Codtab.trimmed()});
    return q.next() ? q.value(0).toInt() : 0;
}

// Returns each owner in ALL_TAB_COLUMNS that has a table named Path, with the names compared in
// upper case.
QStringList DonosTabela(QSqlDatabase Db, const QString &Path)
{
    QSqlQuery q = executa(Db,
                          QStringLiteral("SELECT OWNER \r\n  FROM ALL_TAB_COLUMNS \r\n WHERE UPPER(TABLE_NAME) = "
                                         "UPPER(?) \r\n GROUP BY OWNER,TABLE_NAME"),
                          {Path.trimmed()});
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    return r;
}

// Returns the table's columns in catalogue order, keeping only those whose logical name is not yet
// a NOMCPO of Codtab.
QList<TColunaCatalogo> ColunasNovas(QSqlDatabase Db, TCodigoDialeto Dialeto, const QString &Prefixo,
                                    const QString &Codtab, const QString &Path, const QString &Owner)
{
    const QString codtab = Codtab.trimmed(), path = Path.trimmed();
    QList<TColunaCatalogo> lidas;
    switch (Dialeto) {
    case TCodigoDialeto::PostgreSQL: {
        // Owner and Path are bound as values, not spliced into the text.
        QSqlQuery q = executa(Db,
                              QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_PRECISION, DATA_SCALE\n"
                                             "  FROM ALL_TAB_COLUMNS\n WHERE UPPER(OWNER) = UPPER(?)\n"
                                             "   AND TABLE_NAME = CAPSLOCK(?)\n ORDER BY COLUMN_ID"),
                              {Owner, path});
        while (q.next()) {
            TColunaCatalogo c = TipoPostgreSQL(q.value(1).toString(), q.value(2).toInt(), q.value(3), q.value(4));
            nomeia(c, Db, Dialeto, q.value(0).toString());
            lidas << c;
        }
        break;
    }
    case TCodigoDialeto::InterBase: {
        QSqlQuery q = executa(Db,
                              QStringLiteral("SELECT TRIM(R.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_LENGTH,\n"
                                             "       F.RDB$CHARACTER_LENGTH, F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE\n"
                                             "  FROM RDB$RELATION_FIELDS R\n"
                                             "  JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE\n"
                                             " WHERE R.RDB$RELATION_NAME = ?\n ORDER BY R.RDB$FIELD_POSITION"),
                              {path});
        while (q.next()) {
            TColunaCatalogo c = TipoInterBase(q.value(1).toInt(), q.value(2).toInt(), q.value(3), q.value(4).toInt(),
                                              q.value(5).toInt());
            // RDB$ names are padded with blanks, so they are trimmed both in the SQL and here to
            // keep the padding out of the name.
            nomeia(c, Db, Dialeto, q.value(0).toString().trimmed());
            lidas << c;
        }
        break;
    }
    case TCodigoDialeto::MySQL: {
        // The text of DESC's Type column, read from the catalogue with bound values.
        QSqlQuery q = executa(Db,
                              QStringLiteral("SELECT COLUMN_NAME, COLUMN_TYPE FROM information_schema.COLUMNS\n"
                                             " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?\n"
                                             " ORDER BY ORDINAL_POSITION"),
                              {path});
        while (q.next()) {
            TColunaCatalogo c = TipoMySQL(q.value(1).toString());
            nomeia(c, Db, Dialeto, q.value(0).toString());
            lidas << c;
        }
        break;
    }
    // Any other dialect returns an empty list, and OX_LAY is not read.
    default: return {};
    }
    // Stored names are trimmed and compared without case. For example, CODIGO in OX_LAY also hides
    // a catalogue column named Codigo.
    QStringList existentes;
    QSqlQuery q = executa(Db, QStringLiteral("SELECT NOMCPO FROM ") + Prefixo + QStringLiteral("OX_LAY WHERE CODTAB = ?"),
                          {codtab});
    while (q.next())
        existentes << q.value(0).toString().trimmed();
    QList<TColunaCatalogo> novas;
    for (const TColunaCatalogo &c : lidas)
        if (!existentes.contains(c.Nomcpo, Qt::CaseInsensitive))
            novas << c;
    return novas;
}

// Builds one INSERT ... SELECT for Oracle without running it. Codtab, Grupo, Path and Owner are
// quoted with LiteralTextoSQL; Prefixo and Max go into the text as given.
QString SqlAtualizaOracle(const QString &Prefixo, const QString &Codtab, const QString &Grupo, const QString &Max,
                          const QString &Path, const QString &Owner)
{
    const QString cod = LiteralTextoSQL(Codtab.trimmed()), path = LiteralTextoSQL(Path.trimmed()),
                  dono = LiteralTextoSQL(Owner);
    // Sequences continue from Max by ROWNUM*10, so Max 50 gives 60, 70, 80. The first letter of
    // DATA_TYPE sets the type: C gives A, D gives @, N gives S or F by scale, F gives F, L gives
    // M, and V gives M, L or A by length. MINUS keeps only the names absent from OX_LAY, and the
    // join back on the owner fetches their details.
    const QStringList l{
        // The new columns start without personal-data control ("D"), as on the other servers.
        QStringLiteral("INSERT INTO %1OX_LAY (CODTAB,CODGRU,SEQUEN,NOMCPO,TIPCPO,TAMCPO,NUMDEC,EXPRES,TIP_LGPD) (").arg(Prefixo),
        QStringLiteral("SELECT %1 , %2 AS CODGRU,%3 + ROWNUM*10, COLUMN_NAME AS NOMCPO,").arg(cod, LiteralTextoSQL(Grupo), Max),
        QStringLiteral("decode(substr(DATA_TYPE,1,1) , 'C', 'A',"),
        QStringLiteral("'D', '@','N', decode(nvl(DATA_SCALE,0),0,'S','F'),"),
        QStringLiteral("'F', 'F','L', 'M',"),
        QStringLiteral("'V', decode( DATA_LENGTH, 4000,'M',1,'L','A'),"),
        QStringLiteral("                                       ' ') AS TIPCPO,"),
        QStringLiteral("       decode(substr(DATA_TYPE,1,1) ,'N',nvl(DATA_PRECISION,12),DATA_LENGTH) AS TAMCPO,"),
        QStringLiteral("       decode(substr(DATA_TYPE,1,1) ,'N',decode(DATA_PRECISION,NULL,4,decode(DATA_SCALE,NULL,0,"
                       "DATA_SCALE)),decode(DATA_SCALE,NULL,0,DATA_SCALE)) AS NUMDEC,"),
        QStringLiteral("       COLUMN_NAME EXPRES, 'D' AS TIP_LGPD"),
        QStringLiteral("FROM ("),
        QStringLiteral("SELECT DETAL_COL.TABLE_NAME,"),
        QStringLiteral("       DETAL_COL.COLUMN_NAME,"),
        QStringLiteral("       DETAL_COL.DATA_TYPE,"),
        QStringLiteral("       DETAL_COL.DATA_LENGTH,"),
        QStringLiteral("       DETAL_COL.DATA_PRECISION,"),
        QStringLiteral("       DETAL_COL.DATA_SCALE,"),
        QStringLiteral("       DETAL_COL.COLUMN_ID"),
        QStringLiteral("  FROM all_TAB_COLUMNS DETAL_COL,"),
        QStringLiteral("("),
        QStringLiteral("SELECT TABLE_NAME  AS CODTAB, COLUMN_NAME AS NOMCPO"),
        QStringLiteral("  FROM all_TAB_COLUMNS"),
        QStringLiteral("  WHERE TABLE_NAME = %1").arg(path),
        QStringLiteral("  and owner=%1").arg(dono),
        QStringLiteral("MINUS"),
        QStringLiteral("SELECT %1,").arg(path),
        QStringLiteral("       NOMCPO"),
        QStringLiteral("  FROM %1OX_LAY").arg(Prefixo),
        QStringLiteral(" WHERE CODTAB = %1").arg(cod),
        QStringLiteral(") COL"),
        QStringLiteral("WHERE DETAL_COL.TABLE_NAME  = COL.CODTAB"),
        QStringLiteral("  AND DETAL_COL.COLUMN_NAME = COL.NOMCPO"),
        QStringLiteral("  AND DETAL_COL.owner=%1").arg(dono),
        QStringLiteral(")"),
        QStringLiteral(")"),
    };
    // Joining with a blank and CR LF keeps one clause per line in the text.
    return l.join(QStringLiteral(" \r\n"));
}

// Builds, without running it, a SELECT of the columns of table Path that have no OX_LAY row under
// Codtab, in column order.
QString SqlAtualizaSQLServer(const QString &Prefixo, const QString &Codtab, const QString &Path)
{
    // Names are read as wide texts: CAST(... AS CHARACTER) pads them and cuts those longer
    // than 30 characters.
    const QString cod = LiteralTextoSQL(Codtab.trimmed());
    // The LEFT JOIN with LAY.CODTAB IS NULL keeps only unlisted columns. CODGRU '--' and SEQUEN 0
    // are fixed, and TIPCPO holds the raw xtype number that TipoSQLServer takes, not a
    // one-character type.
    const QStringList l{
        QStringLiteral("select %1 as CODTAB,").arg(cod),
        QStringLiteral("       '--'    as CODGRU,"),
        QStringLiteral("       0 AS SEQUEN,"),
        QStringLiteral("       CAST(col.name AS VARCHAR(128)) AS NOMCPO,"),
        QStringLiteral("       CAST(col.name AS VARCHAR(128)) AS EXPRES,"),
        QStringLiteral("       col.xtype  AS TIPCPO,"),
        QStringLiteral("       col.length AS TAMCPO,"),
        QStringLiteral("       col.scale  AS NUMDEC,"),
        QStringLiteral("       CAST(tab.name AS VARCHAR(128)) AS PATH"),
        QStringLiteral("  from sysobjects tab"),
        QStringLiteral("       INNER JOIN syscolumns col ON (tab.id = col.id)"),
        QStringLiteral("       LEFT OUTER JOIN %1OX_LAY LAY ON ((LAY.CODTAB = %2) AND").arg(Prefixo, cod),
        QStringLiteral("                                                 (LAY.NOMCPO = col.name))"),
        QStringLiteral(" where tab.name = %1").arg(LiteralTextoSQL(Path.trimmed())),
        QStringLiteral("   and LAY.CODTAB IS NULL"),
        QStringLiteral(" order by col.colid"),
    };
    return l.join(QStringLiteral(" \r\n"));
}
