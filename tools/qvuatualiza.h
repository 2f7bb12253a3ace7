#pragma once
// The catalogue import of the dictionary editor, without widgets: the columns of a
// physical table that its definition does not have yet, read from the server's catalogue
// and mapped to the dictionary's field types.
//
// PostgreSQL (the Oracle-style view ALL_TAB_COLUMNS), Firebird (RDB$RELATION_FIELDS) and
// MariaDB (information_schema.COLUMNS, the text of DESC's Type) are read with bound values;
// the new columns come in the catalogue's column order. The Oracle and SQL Server
// statements are built as text. Where the catalogue's plain form would lose something, the
// form that keeps it is used: Firebird NUMERIC/DECIMAL keep their scale (type "F" with the
// decimals) and texts their size in characters; names are trimmed; a name that is not a
// plain identifier of the server (mixed case on PostgreSQL, blanks, other signs) is kept
// as it is and its expression is the quoted name, so it runs.
#include "core/qvufnger_dialeto.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct TColunaCatalogo {
    QString Nomcpo;
    QString Expres;
    QString Tipcpo;
    int Tamcpo = 0;
    int Numdec = 0;
    bool operator==(const TColunaCatalogo &o) const
    {
        return Nomcpo == o.Nomcpo && Expres == o.Expres && Tipcpo == o.Tipcpo && Tamcpo == o.Tamcpo &&
               Numdec == o.Numdec;
    }
};

// The field type, size and decimals of a MariaDB/MySQL column type text ("decimal(10,2)",
// "varchar(40)", "int(10) unsigned"). Unknown type names give a blank type.
TColunaCatalogo TipoMySQL(const QString &Type);
// PostgreSQL: the columns of the view ALL_TAB_COLUMNS (DATA_TYPE is the type's name).
TColunaCatalogo TipoPostgreSQL(const QString &DataType, int DataLength, const QVariant &Precision,
                               const QVariant &Scale);
// Firebird/InterBase: RDB$FIELD_TYPE with the field's length, size in characters,
// precision and scale.
TColunaCatalogo TipoInterBase(int FieldType, int Length, const QVariant &CharLength, int Precision, int Scale);
// SQL Server: syscolumns.xtype.
QString TipoSQLServer(int XType, int Length);

// The highest SEQUEN of a definition's columns (0 when it has none).
int MaiorSequencia(QSqlDatabase Db, const QString &Prefixo, const QString &Codtab);

// The owners (schemas) that hold a table of that name, from ALL_TAB_COLUMNS (PostgreSQL,
// Oracle).
QStringList DonosTabela(QSqlDatabase Db, const QString &Path);

// The columns of Path that the definition Codtab lacks (compared without regard to letter
// case), in the catalogue's order. Owner: the schema of the table (PostgreSQL). Throws
// ombrix::Erro on a database error; on servers read only as text, an empty list.
QList<TColunaCatalogo> ColunasNovas(QSqlDatabase Db, TCodigoDialeto Dialeto, const QString &Prefixo,
                                    const QString &Codtab, const QString &Path, const QString &Owner = {});

// The statements of the servers checked as text. Oracle: the INSERT ... SELECT that adds
// the rows to OX_LAY itself (Max: the text of the highest SEQUEN, empty when none).
QString SqlAtualizaOracle(const QString &Prefixo, const QString &Codtab, const QString &Grupo, const QString &Max,
                          const QString &Path, const QString &Owner);
QString SqlAtualizaSQLServer(const QString &Prefixo, const QString &Codtab, const QString &Path);
