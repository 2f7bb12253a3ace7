#include "core/qvudicionariosql.h"

#include "platform/dataset/comandosql.h"

const QList<TColunaSQLDicionario> &ColunasSQLDicionario()
{
    static const QList<TColunaSQLDicionario> colunas = [] {
        QList<TColunaSQLDicionario> l;
        const auto tabela = [&l](const char *t, std::initializer_list<const char *> cs) {
            for (const char *c : cs)
                l.append({QString::fromLatin1(t), QString::fromLatin1(c)});
        };
        tabela("OX_ARQ", {"PATH", "PARAME", "FILBAS", "SUBSQL"});
        tabela("OX_SQL", {"REL_ON", "RELON_DES", "FILTRO", "PROPOR"});
        tabela("OX_LAY", {"EXPRES", "CODLIS", "DESLIS"});
        return l;
    }();
    return colunas;
}

QStringList ColunasSQLDicionario(const QString &Tabela)
{
    QStringList l;
    for (const TColunaSQLDicionario &c : ColunasSQLDicionario())
        if (c.Tabela == Tabela)
            l << c.Coluna;
    return l;
}

QString LinhaDicionario(const QString &Tabela, const std::function<QString(const QString &Coluna)> &Valor)
{
    const auto v = [&Valor](const char *c) { return Valor(QString::fromLatin1(c)).trimmed(); };
    if (Tabela == u"OX_SQL")
        return QStringLiteral("relação %1 - %2").arg(v("CODORI"), v("CODDES"));
    if (Tabela == u"OX_LAY")
        return QStringLiteral("tabela %1, coluna %2").arg(v("CODTAB"), v("NOMCPO"));
    return QStringLiteral("tabela ") + v("CODTAB");
}

QString RecusaTextoSQLDicionario(const QString &Tabela, const QString &Linha, const QString &Coluna,
                                 const QString &Texto)
{
    const QString problema = ombrix::dataset::ProblemaFragmentoSQL(Texto);
    if (problema.isEmpty())
        return {};
    return QStringLiteral("%1.%2 (%3): %4").arg(Tabela, Coluna, Linha, problema);
}

QString TituloRecusasSQLDicionario()
{
    return QStringLiteral("Textos SQL do dicionário recusados: cada um entra num comando como parte dele e não pode ter "
                          "\";\", comentários (--, /* */, #) nem aspas abertas.");
}
