/*
 * Builds the DDL of a columns table. TextoCrieTabelaColunas writes a CREATE TABLE from the fixed
 * column list of Colunas. NomesIndicesColunas and TextosIndicesColunas both walk kIndices in the
 * same order, so the n-th name belongs to the n-th CREATE INDEX text. Each index is named after
 * the table's base file name plus the entry's suffix.
 */
#include "core/qvucolunas.h"

#include <QFileInfo>

namespace ombrix::colunas {

namespace {
struct IndiceOxCol {
    const char *sufixo;
    const char *campos;
};

// Suffixes and comma-separated columns of the indexes. The first entry becomes the only unique
// index, and the rest are plain ones.
const IndiceOxCol kIndices[] = {
    {"_CODTAB_CAMPO", "CODTAB,CAMPO"}, {"_ORDEM", "ORDEM"},
    {"_SINTEZE", "SINTEZE"},           {"_ABC", "ABC"},
    {"_ID", "ID"},                     {"_PP_INDCOL", "PP_INDCOL"},
    {"_CODTAB_NOMCPO", "CODTAB,NOMCPO"}, {"_CODTAB", "CODTAB"},
    {"_IS_ORDEM", "IS_ORDEM,VIRTUAL"}, {"_IS_SINTEZE", "IS_SINTEZE,VIRTUAL"},
    {"_IS_ABC", "IS_ABC,VIRTUAL"},
};

QString nomeBase(const QString &tabela)
{
    // Backslashes become slashes so QFileInfo also splits Windows paths. completeBaseName drops
    // only the last extension: "C:\dados\col.db" gives "col" and "a.b.db" gives "a.b".
    QString t = tabela;
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(t).completeBaseName();
}
} // namespace

const QList<ColunaOxCol> &Colunas()
{
    static const QList<ColunaOxCol> colunas = {
        {"CODTAB", "CHAR(004)"},     {"CAMPO", "CHAR(200)"},       {"NOMCPO", "CHAR(030)"},
        {"EXPRES", "CHAR(255)"},     {"NOMTAB", "CHAR(020)"},      {"CAPTION", "CHAR(030)"},
        {"TOTAL", "CHAR(001)"},      {"LAY_TOTAL", "CHAR(001)"},   {"MSGTOT", "CHAR(255)"},
        {"TIPFIL", "CHAR(002)"},     {"TIPCPO", "CHAR(001)"},      {"TIPDAD", "CHAR(1)"},
        {"TAMCPO", "INTEGER"},       {"NUMDEC", "INTEGER"},        {"NUMDOM", "INTEGER"},
        {"MASCARA", "CHAR(050)"},    {"NOMUSU", "CHAR(030)"},      {"EXPRESSAO", "CHAR(255)"},
        {"CODLIS", "CHAR(100)"},     {"DESLIS", "CHAR(030)"},      {"ARQLIS", "CHAR(004)"},
        {"ORDERBY", "CHAR(004)"},    {"PP_LARGURA", "INTEGER"},    {"PP_CORFON", "INTEGER"},
        {"PP_CORFUN", "INTEGER"},    {"PP_ITALICO", "CHAR(1)"},    {"PP_NEGRITO", "CHAR(1)"},
        {"PP_ALINHA", "CHAR(1)"},    {"PP_TOTAL", "CHAR(1)"},      {"PP_NOMUSU", "CHAR(30)"},
        {"PP_TIPFIL", "CHAR(1)"},    {"PP_VISIVEL", "CHAR(1)"},    {"PP_NUMDEC", "INTEGER"},
        {"PP_INDCOL", "INTEGER"},    {"PP_FIELDNAME", "CHAR(10)"}, {"ORDEM", "INTEGER"},
        {"SINTEZE", "INTEGER"},      {"ABC", "INTEGER"},           {"ID", "INTEGER"},
        {"ID_UNI", "CHAR(254)"},     {"VIRTUAL", "CHAR(001)"},     {"IS_ORDEM", "CHAR(1)"},
        {"IS_SINTEZE", "CHAR(1)"},   {"IS_ABC", "CHAR(1)"},
    };
    return colunas;
}

QString TextoCrieTabelaColunas(const QString &tabela)
{
    QStringList defs;
    for (const ColunaOxCol &c : Colunas())
        defs << QStringLiteral("       ") + QString::fromLatin1(c.nome).leftJustified(14) + QString::fromLatin1(c.tipo);
    // The table name goes in quoted exactly as given, path included.
    return QStringLiteral("CREATE TABLE \"") + tabela + QStringLiteral("\" (\r\n") + defs.join(QStringLiteral(",\r\n"))
           + QStringLiteral(")");
}

QStringList NomesIndicesColunas(const QString &tabela)
{
    const QString base = nomeBase(tabela);
    QStringList nomes;
    for (const IndiceOxCol &i : kIndices)
        nomes << base + QString::fromLatin1(i.sufixo);
    return nomes;
}

QStringList TextosIndicesColunas(const QString &tabela)
{
    const QString base = nomeBase(tabela);
    QStringList textos;
    bool primeiro = true;
    for (const IndiceOxCol &i : kIndices) {
        // Index and table are both named by the base name: table "x/COL.DB" gives CREATE UNIQUE
        // INDEX "COL_CODTAB_CAMPO" ON "COL" (CODTAB,CAMPO).
        textos << (primeiro ? QStringLiteral("CREATE UNIQUE INDEX \"") : QStringLiteral("CREATE INDEX \"")) + base
                      + QString::fromLatin1(i.sufixo) + QStringLiteral("\" ON \"") + base + QStringLiteral("\" (")
                      + QString::fromLatin1(i.campos) + QStringLiteral(")");
        primeiro = false;
    }
    return textos;
}

} // namespace ombrix::colunas
