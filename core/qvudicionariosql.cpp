/*
 * Checks the SQL texts that dictionary columns put into statements. ColunasSQLDicionario lists
 * each checked table column with the kind of text it holds. ProblemaTextoSQLDicionario checks the
 * text's shape for name, field, list and path kinds. It then checks the fragment rules of the
 * dialect and scans each of the dialect's readings for forbidden words, catalogs, functions and
 * set operators. RecusaTextoSQLDicionario and RecusasLinhaDicionario turn each refusal into a
 * message that names the table, column and row, and TituloRecusasSQLDicionario heads a list of
 * them. The first problem found is the one reported.
 */
#include "core/qvudicionariosql.h"

#include "core/qvufnger_dialeto_leitura.h"
#include "platform/dataset/comandosql.h"

#include <QSet>

using ombrix::dataset::RegrasSQL;
using ombrix::dataset::TPalavraSQL;
using ombrix::dataset::TVarreduraSQL;
using ombrix::dataset::VarreSQL;

namespace {

// The function of a record that a name calls: an exact name or one of a family.
bool funcaoProibida(const TLeituraDialetoSQL &L, const QString &Nome)
{
    // The caller passes the name already upper-cased; an exact match is tried first, then every
    // prefix family.
    if (L.Funcoes.contains(Nome))
        return true;
    for (const QString &p : L.Prefixos)
        if (Nome.startsWith(p))
            return true;
    return false;
}

const QSet<QString> &operadoresConjunto()
{
    // Built once on first use and shared by every call.
    static const QSet<QString> o{QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"),
                                 QStringLiteral("MINUS")};
    return o;
}

// Uses QChar's Unicode classes, so accented letters such as "Ç" count as letters.
bool letra(QChar c) { return c.isLetter() || c == u'_'; }
bool letraOuDigito(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// One name: a letter or "_", then letters, digits, "_" or "$".
bool ehNome(const QString &t)
{
    // Example: "A$1" passes; "1A", "$A" and "" fail.
    if (t.isEmpty() || !letra(t[0]))
        return false;
    for (const QChar c : t)
        if (!letraOuDigito(c) && c != u'$')
            return false;
    return true;
}

// A name, or names joined by "." (a table's or schema's qualifier).
bool ehNomeQualificado(const QString &t)
{
    // Every part must be a name, so "A..B", "A." and ".A" fail on their empty part.
    const QStringList partes = t.split(QLatin1Char('.'));
    for (const QString &p : partes)
        if (!ehNome(p))
            return false;
    return true;
}

// A table's code as a qualifier of a key column ("C-1.ID"): what the code column takes,
// without blanks, quotes, points or commas.
bool ehCodigoTabela(const QString &t, TCodigoDialeto Dialeto)
{
    // A code such as "C-1" passes the character test; it must then also pass as an expression of
    // the dialect.
    if (t.isEmpty() || !std::all_of(t.cbegin(), t.cend(), [](QChar c) { return letraOuDigito(c) || c == u'$' || c == u'-'; }))
        return false;
    return ProblemaTextoSQLDicionario(t, TTipoTextoSQL::Expressao, Dialeto).isEmpty();
}

// Names separated by commas, blanks around each; one list a line; blank lines stand. A
// name may be qualified by a table's code.
bool ehListaNomes(const QString &t, TCodigoDialeto Dialeto)
{
    QString s = t;
    // A CR LF pair turns into two line breaks, and the blank line between them is skipped.
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &linha : s.split(QLatin1Char('\n'))) {
        if (linha.trimmed().isEmpty())
            continue;
        for (const QString &bruto : linha.split(QLatin1Char(','))) {
            const QString item = bruto.trimmed();
            // A plain or schema-qualified name passes here; otherwise the text before the first
            // "." must be a table code.
            if (ehNomeQualificado(item))
                continue;
            const qsizetype ponto = item.indexOf(QLatin1Char('.'));
            // Example: "C-1.ID" fails as a qualified name because of "-", so it splits into "C-1"
            // and "ID", which both pass. An empty item, as in "A,,B" or a trailing comma, has no
            // "." and fails.
            if (ponto < 0 || !ehCodigoTabela(item.left(ponto), Dialeto) || !ehNomeQualificado(item.mid(ponto + 1)))
                return false;
        }
    }
    return true;
}

// The marks that quote a name on the server: "..." (MariaDB: `...`; SQL Server also [...]).
QList<std::pair<QChar, QChar>> aspasDeNome(TCodigoDialeto Dialeto)
{
    switch (Dialeto) {
    case TCodigoDialeto::MySQL: return {{u'`', u'`'}};
    case TCodigoDialeto::SQLServer: return {{u'"', u'"'}, {u'[', u']'}};
    default: return {{u'"', u'"'}};
    }
}

// A table's path: names separated by "." (each a name, or a name between the server's
// quotes, the closing quote doubled inside: "Pedidos 2024", "vendas"."clientes"), a folder
// in front (names of letters, digits, "_" and blanks, separated by "\", "/" or ":").
bool ehCaminho(const QString &t, TCodigoDialeto Dialeto)
{
    // Holds the unquoted text of the current segment, or the inside of its quotes when citado is
    // set.
    const QList<std::pair<QChar, QChar>> aspas = aspasDeNome(Dialeto);
    const qsizetype n = t.size();
    QString segmento;
    bool citado = false;
    const auto fecha = [&](QChar separador) {
        const bool pasta = separador == u'\\' || separador == u'/' || separador == u':';
        const QString nome = segmento;
        // A quoted segment may be followed only by "." or the end, because a folder cannot be
        // quoted. An unquoted one may be empty, a name, or letters and digits with no blanks at
        // its ends, and inner blanks are allowed only before a folder separator.
        const bool ok = citado ? !pasta || separador == QChar()
                      : nome.isEmpty() || ehNome(nome) ||
                            (std::all_of(nome.cbegin(), nome.cend(), [pasta](QChar c) { return letraOuDigito(c) || (pasta && c == u' '); }) &&
                             nome.trimmed() == nome);
        segmento.clear();
        citado = false;
        return ok;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = t[i];
        // A quote opens a name only at the start of a segment; elsewhere it is an ordinary
        // character.
        if (segmento.isEmpty() && !citado) {
            const auto abre = std::find_if(aspas.cbegin(), aspas.cend(), [c](const auto &a) { return a.first == c; });
            if (abre != aspas.cend()) {
                const QChar fim = abre->second;
                qsizetype j = i + 1;
                QString nome;
                for (; j < n; ++j) {
                    if (t[j] == fim) {
                        // A doubled closing mark stands for one literal mark: "a""b" gives a"b.
                        if (j + 1 < n && t[j + 1] == fim) {
                            nome += fim;
                            ++j;
                            continue;
                        }
                        break;
                    }
                    // Control characters are refused even between quotes.
                    if (t[j].category() == QChar::Other_Control)
                        return false;
                    nome += t[j];
                }
                if (j >= n || nome.trimmed().isEmpty())
                    return false;  // not closed, or nothing inside
                segmento = nome;
                citado = true;
                // Jumps to the closing mark; the loop's own step then moves past it.
                i = j;
                continue;
            }
        }
        if (c == u'.' || c == u'\\' || c == u'/' || c == u':') {
            if (!fecha(c))
                return false;
        } else {
            // After a closing quote only a separator may come, so "a"b is refused.
            if (citado)
                return false;  // something glued to a quoted name
            segmento += c;
        }
    }
    // Closes the last segment with no separator. Example "C:\Dados\Pedidos": "C" closes at ":", an
    // empty segment at "\", "Dados" at "\", and "Pedidos" here.
    return fecha(QChar());
}

QString textoTipo(TTipoTextoSQL Tipo)
{
    // Only the four shape kinds have a message; only those kinds reach it from
    // ProblemaTextoSQLDicionario.
    switch (Tipo) {
    case TTipoTextoSQL::Nome: return QStringLiteral("não é um nome (uma letra ou \"_\" seguida de letras, dígitos, \"_\" ou \"$\")");
    case TTipoTextoSQL::NomeCampo:
        return QStringLiteral("não é um nome (uma letra ou \"_\" seguida de letras, dígitos, \"_\" ou \"$\"; num parâmetro "
                              "de função, \":\" antes do nome)");
    case TTipoTextoSQL::ListaNomes:
        return QStringLiteral("não é uma lista de nomes de colunas separados por vírgulas (um nome pode vir qualificado: "
                              "TAB.COLUNA)");
    case TTipoTextoSQL::Caminho:
        return QStringLiteral("não é o caminho de uma tabela (nomes, entre as aspas de nomes do servidor se preciso, "
                              "separados por \".\"; uma pasta na frente, com \"\\\" ou \"/\")");
    default: return {};
    }
}

// The refusal of one reading of the text (by the rules of the server of L); empty when it
// passes.
QString problemaDaLeitura(const TVarreduraSQL &v, const TLeituraDialetoSQL &L, bool ConjuntosPermitidos)
{
    // The checks run in a fixed order, and the first refusal is returned.
    if (v.NomeComEscapes)
        return QStringLiteral("um nome escrito com escapes (U&\"...\"), que não mostra o que nomeia");
    // A negative minimum depth means a ")" came before its "(".
    if (v.ProfundidadeMinima < 0)
        return QStringLiteral("um parêntese fechado que o texto não abriu");
    if (v.ProfundidadeFinal > 0)
        return QStringLiteral("um parêntese aberto que o texto não fecha");
    // A sequence's next value moves the sequence on for every row read.
    if (const QString s = ombrix::dataset::ProximoValorDeSequencia(v); !s.isEmpty())
        return QStringLiteral("o próximo valor de uma sequência (%1), que muda o estado do servidor a cada linha lida").arg(s);
    for (qsizetype i = 0; i < v.Palavras.size(); ++i) {
        const TPalavraSQL &p = v.Palavras[i];
        const QString nome = p.Texto.toUpper();
        if (nome == u"OX_USU")
            return QStringLiteral("a tabela de usuários OX_USU (fora de aspas), que nenhum texto do dicionário pode ler");
        if (L.Catalogos.contains(nome))
            return QStringLiteral("o catálogo %1, que mostra valores das tabelas ou comandos de outras sessões").arg(p.Texto);
        // A package is refused wherever it appears; a function name only when a parenthesis
        // follows it.
        if (L.Pacotes.contains(nome) || (p.AntesDeParentese && funcaoProibida(L, nome)))
            return QStringLiteral("a função %1, administrativa, de arquivo ou de espera do servidor ou que roda um comando "
                                  "dado como texto, que um texto do dicionário não pode chamar")
                .arg(p.Texto);
        // Set operators count only when unquoted and at depth 0; a sub-select's own parentheses
        // are outside the scanned text.
        if (!ConjuntosPermitidos && !p.Citada && p.Profundidade == 0 && operadoresConjunto().contains(nome))
            return QStringLiteral("o operador de conjuntos %1 fora de parênteses, que faria da consulta outra").arg(p.Texto);
    }
    return {};
}

} // namespace

const QList<TColunaSQLDicionario> &ColunasSQLDicionario()
{
    // Built once; the order of the entries sets the order of the messages in
    // RecusasLinhaDicionario.
    static const QList<TColunaSQLDicionario> colunas = [] {
        using T = TTipoTextoSQL;
        QList<TColunaSQLDicionario> l;
        const auto tabela = [&l](const char *t, std::initializer_list<std::pair<const char *, T>> cs) {
            for (const auto &[c, tipo] : cs)
                l.append({QString::fromLatin1(t), QString::fromLatin1(c), tipo});
        };
        // A table's code stands as its alias in the FROM: never more than a piece of it.
        tabela("OX_ARQ", {{"CODTAB", T::Expressao},
                          {"PATH", T::Caminho},
                          {"APELID", T::Pasta},
                          {"PARAME", T::Consulta},
                          {"FILBAS", T::Condicao},
                          {"SUBSQL", T::Consulta},
                          {"ID_UNI", T::ListaNomes}});
        tabela("OX_SQL", {{"REL_ON", T::Condicao}, {"RELON_DES", T::Condicao}, {"FILTRO", T::Condicao}, {"PROPOR", T::Expressao}});
        tabela("OX_LAY", {{"NOMCPO", T::NomeCampo},
                          {"ARQLIS", T::Nome},
                          {"EXPRES", T::Expressao},
                          {"CODLIS", T::Condicao},
                          {"DESLIS", T::Expressao}});
        tabela("TP_LAY", {{"NOMCPO", T::Nome}});
        return l;
    }();
    return colunas;
}

// Empty for a table that has no checked column.
QStringList ColunasSQLDicionario(const QString &Tabela)
{
    QStringList l;
    for (const TColunaSQLDicionario &c : ColunasSQLDicionario())
        if (c.Tabela == Tabela)
            l << c.Coluna;
    return l;
}

// A pair not in the list gets Condicao, the kind with no shape check.
TTipoTextoSQL TipoTextoSQLDicionario(const QString &Tabela, const QString &Coluna)
{
    for (const TColunaSQLDicionario &c : ColunasSQLDicionario())
        if (c.Tabela == Tabela && c.Coluna == Coluna)
            return c.Tipo;
    return TTipoTextoSQL::Condicao;
}

// Builds the row label used in messages from trimmed key values; an OX_SQL row with CODORI "A" and
// CODDES "B" reads "relação A - B".
QString LinhaDicionario(const QString &Tabela, const std::function<QString(const QString &Coluna)> &Valor)
{
    const auto v = [&Valor](const char *c) { return Valor(QString::fromLatin1(c)).trimmed(); };
    if (Tabela == u"OX_SQL")
        return QStringLiteral("relação %1 - %2").arg(v("CODORI"), v("CODDES"));
    if (Tabela == u"OX_LAY" || Tabela == u"TP_LAY")
        return QStringLiteral("tabela %1, coluna %2").arg(v("CODTAB"), v("NOMCPO"));
    return QStringLiteral("tabela ") + v("CODTAB");
}

QString ProblemaTextoSQLDicionario(const QString &Texto, TTipoTextoSQL Tipo, TCodigoDialeto Dialeto)
{
    // A blank text passes, since it adds nothing to a statement.
    if (Texto.trimmed().isEmpty())
        return {};
    // An alias without a backslash stays out of every statement: it is kept as it is.
    if (Tipo == TTipoTextoSQL::Pasta) {
        if (!Texto.contains(QLatin1Char('\\')))
            return {};
        Tipo = TTipoTextoSQL::Caminho;
    }
    // A name, a list of names and a path are what they are, blanks around them aside.
    const QString forma = Tipo == TTipoTextoSQL::ListaNomes ? Texto : Texto.trimmed();
    // A leading ":" marks a function parameter: ":CLIENTE" is checked as "CLIENTE".
    const bool parametro = Tipo == TTipoTextoSQL::NomeCampo && forma.startsWith(QLatin1Char(':'));
    if ((Tipo == TTipoTextoSQL::Nome && !ehNome(forma)) ||
        (Tipo == TTipoTextoSQL::NomeCampo && !ehNome(parametro ? forma.mid(1) : forma)) ||
        (Tipo == TTipoTextoSQL::ListaNomes && !ehListaNomes(forma, Dialeto)) ||
        (Tipo == TTipoTextoSQL::Caminho && !ehCaminho(forma, Dialeto)))
        return textoTipo(Tipo);
    const TLeituraDialetoSQL &leitura = LeituraDialetoSQL(Dialeto);
    // Every text, whatever its shape, must also pass the dialect's fragment rules.
    if (const QString p = ombrix::dataset::ProblemaFragmentoSQL(Texto, leitura.Regras); !p.isEmpty())
        return p;
    // A sub-select stands between the statement's own parentheses: its set operators stay
    // inside them.
    const bool conjuntos = Tipo == TTipoTextoSQL::Consulta;
    // The join rules lose their Oracle marks "(+)" in the other servers' joins: that text
    // is read too.
    QStringList leituras{Texto};
    // Example: "A.ID = B.ID(+)" is also read as "A.ID = B.ID".
    if (Texto.contains(QStringLiteral("(+)")))
        leituras << QString(Texto).remove(QStringLiteral("(+)"));
    for (const QString &t : std::as_const(leituras)) {
        // The original text already passed these rules above, so only the text without the "(+)"
        // marks is checked again.
        if (t != Texto)
            if (const QString p = ombrix::dataset::ProblemaFragmentoSQL(t, leitura.Regras); !p.isEmpty())
                return p + QStringLiteral(" (sem as marcas \"(+)\")");
        // The text must pass under every reading rule of the dialect, not just one.
        for (const RegrasSQL r : leitura.Regras)
            if (const QString p = problemaDaLeitura(VarreSQL(t, r), leitura, conjuntos); !p.isEmpty())
                return p;
    }
    return {};
}

QString RecusaTextoSQLDicionario(const QString &Tabela, const QString &Linha, const QString &Coluna,
                                 const QString &Texto, TCodigoDialeto Dialeto)
{
    const QString problema = ProblemaTextoSQLDicionario(Texto, TipoTextoSQLDicionario(Tabela, Coluna), Dialeto);
    if (problema.isEmpty())
        return {};
    // Example: "OX_ARQ.PATH (tabela C-1): não é o caminho de uma tabela ...".
    return QStringLiteral("%1.%2 (%3): %4").arg(Tabela, Coluna, Linha, problema);
}

QStringList RecusasLinhaDicionario(const QString &Tabela, const std::function<QString(const QString &Coluna)> &Valor,
                                   TCodigoDialeto Dialeto)
{
    QStringList r;
    QString linha;
    for (const TColunaSQLDicionario &c : ColunasSQLDicionario()) {
        if (c.Tabela != Tabela)
            continue;
        const QString texto = Valor(c.Coluna);
        // Only a truly empty value is skipped; a value of blanks reaches the check and passes
        // there.
        if (texto.isEmpty())
            continue;
        // The row label is built once, at the first value that needs checking, and only if some
        // column has a value.
        if (linha.isEmpty())
            linha = LinhaDicionario(Tabela, Valor);
        if (const QString m = RecusaTextoSQLDicionario(Tabela, linha, c.Coluna, texto, Dialeto); !m.isEmpty())
            r << m;
    }
    return r;
}

QString TituloRecusasSQLDicionario()
{
    return QStringLiteral("Textos SQL do dicionário recusados: cada um entra num comando como parte dele e não pode ter "
                          "\";\", comentários (--, /* */, #), aspas ou parênteses abertos, operadores de conjuntos (UNION, "
                          "INTERSECT, EXCEPT, MINUS) fora de parênteses, a tabela de usuários OX_USU, funções "
                          "administrativas, de arquivo ou de espera do servidor ou que rodam um comando dado como texto, "
                          "catálogos de comandos de outras sessões nem o próximo valor de uma sequência (lidos como o "
                          "servidor em uso lê); um nome, uma lista de nomes ou um caminho de tabela não pode ter outra coisa.");
}
