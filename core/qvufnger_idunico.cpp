/*
 * Resolves the unique keys of the dictionary's tables. ObtemIdUnico and ExpandeIdUnico pass a key
 * text to expande, which replaces a leading "T.ID," reference by the first ID_UNI line of table T,
 * found through the caller's TBuscaIdUnico, and repeats this on the result. The upper-cased table
 * codes already visited are shared down the recursion so that a cycle stops it.
 */
#include "core/qvufnger_idunico.h"

#include "core/qvufnger_textos.h"

#include <QSet>

EIdUnicoInvalido::EIdUnicoInvalido(const QString &mensagem)
    : ombrix::Erro(mensagem, ombrix::TipoErro::Configuracao)
{
}

namespace {

const QLatin1String kRefId(".ID,");

QString primeiraLinhaDaTabela(const TBuscaIdUnico &Busca, const QString &CodTab)
{
    // An empty Busca counts the same as a table code missing from the list.
    const std::optional<QString> idUni = Busca ? Busca(CodTab) : std::nullopt;
    if (!idUni)
        throw EIdUnicoInvalido(
            QStringLiteral("A tabela %1 não está na lista de tabelas do dicionário (OX_ARQ).").arg(CodTab));
    const QString linha = PrimeiraLinhaIdUnico(*idUni);
    if (AparaBrancos(linha).isEmpty())
        throw EIdUnicoInvalido(
            QStringLiteral("A tabela %1 não tem identificador único (ID_UNI) no dicionário.").arg(CodTab));
    return linha;
}

QString expande(const TBuscaIdUnico &Busca, const QString &Chave, QSet<QString> &visitadas)
{
    const qsizetype p = Chave.indexOf(kRefId);
    if (p < 0)
        return Chave;
    const QString tabela = Chave.left(p);
    // kRefId without its last character keeps the comma: "CLI.ID,NUM" gives tabela "CLI" and resto
    // ",NUM", and a first line "COD" for CLI yields "COD,NUM".
    const QString resto = Chave.mid(p + kRefId.size() - 1); // from the "," on
    if (visitadas.contains(tabela.toUpper()))
        throw EIdUnicoInvalido(
            QStringLiteral("O identificador único (ID_UNI) da tabela %1 refere-se a si mesmo.").arg(tabela));
    visitadas.insert(tabela.toUpper());
    return expande(Busca, primeiraLinhaDaTabela(Busca, tabela), visitadas) + resto;
}

} // namespace

QString LeIdUnico(const QString &IdUni)
{
    QString r = IdUni;
    // The two-character breaks are replaced first so that "A\r\nB" becomes "A~!B~!" and not
    // "A~!~!B~!".
    r.replace(QLatin1String("\r\n"), QLatin1String("~!"));
    r.replace(QLatin1String("\n\r"), QLatin1String("~!"));
    r.replace(QLatin1Char('\n'), QLatin1String("~!"));
    r.replace(QLatin1Char('\r'), QLatin1String("~!"));
    return r + QLatin1String("~!");
}

QString PrimeiraLinhaIdUnico(const QString &IdUni)
{
    qsizetype fim = 0;
    while (fim < IdUni.size() && IdUni.at(fim) != QLatin1Char('\r') && IdUni.at(fim) != QLatin1Char('\n'))
        ++fim;
    return IdUni.left(fim);
}

QString ExpandeIdUnico(const TBuscaIdUnico &Busca, const QString &Chave)
{
    QSet<QString> visitadas;
    return expande(Busca, Chave, visitadas);
}

QString ObtemIdUnico(const TBuscaIdUnico &Busca, const QString &CodTab)
{
    // The table itself starts in the set, so an ID_UNI that names its own table is reported as a
    // cycle.
    QSet<QString> visitadas{CodTab.toUpper()};
    return expande(Busca, primeiraLinhaDaTabela(Busca, CodTab), visitadas);
}
