#include "core/qvudicionariosql.h"

#include "platform/dataset/comandosql.h"

#include <QSet>

using ombrix::dataset::RegrasSQL;
using ombrix::dataset::TodasRegrasSQL;
using ombrix::dataset::TPalavraSQL;
using ombrix::dataset::TVarreduraSQL;
using ombrix::dataset::VarreSQL;

namespace {

// Tables no dictionary text may read: the users' table (its passwords), and PostgreSQL's
// statistics, which show the most common values of any table's columns.
const QSet<QString> &tabelasProibidas()
{
    static const QSet<QString> t{QStringLiteral("OX_USU"),      QStringLiteral("PG_STATS"),
                                 QStringLiteral("PG_STATISTIC"), QStringLiteral("PG_STATS_EXT"),
                                 QStringLiteral("PG_STATS_EXT_EXPRS"), QStringLiteral("PG_STATISTIC_EXT_DATA")};
    return t;
}

// The servers' functions that end sessions, read or write files, wait, change the server's
// state or run a statement given as a text (which no check of the text could see).
const QSet<QString> &funcoesProibidas()
{
    static const QSet<QString> f{
        // PostgreSQL
        QStringLiteral("PG_TERMINATE_BACKEND"), QStringLiteral("PG_CANCEL_BACKEND"), QStringLiteral("PG_SLEEP"),
        QStringLiteral("PG_SLEEP_FOR"), QStringLiteral("PG_SLEEP_UNTIL"), QStringLiteral("PG_READ_FILE"),
        QStringLiteral("PG_READ_BINARY_FILE"), QStringLiteral("PG_STAT_FILE"), QStringLiteral("PG_RELOAD_CONF"),
        QStringLiteral("PG_ROTATE_LOGFILE"), QStringLiteral("PG_PROMOTE"), QStringLiteral("PG_SWITCH_WAL"),
        QStringLiteral("PG_NOTIFY"), QStringLiteral("PG_DROP_REPLICATION_SLOT"), QStringLiteral("PG_START_BACKUP"),
        QStringLiteral("PG_STOP_BACKUP"), QStringLiteral("PG_BACKUP_START"), QStringLiteral("PG_BACKUP_STOP"),
        QStringLiteral("PG_IMPORT_SYSTEM_COLLATIONS"), QStringLiteral("SET_CONFIG"), QStringLiteral("SETVAL"),
        QStringLiteral("NEXTVAL"), QStringLiteral("LOREAD"), QStringLiteral("LOWRITE"),
        // MariaDB
        QStringLiteral("SLEEP"), QStringLiteral("BENCHMARK"), QStringLiteral("GET_LOCK"), QStringLiteral("RELEASE_LOCK"),
        QStringLiteral("RELEASE_ALL_LOCKS"), QStringLiteral("MASTER_POS_WAIT"), QStringLiteral("MASTER_GTID_WAIT"),
        QStringLiteral("LOAD_FILE"), QStringLiteral("SYS_EXEC"), QStringLiteral("SYS_EVAL"),
        // Firebird
        QStringLiteral("GEN_ID"), QStringLiteral("RDB$SET_CONTEXT"),
        // SQL Server
        QStringLiteral("OPENROWSET"), QStringLiteral("OPENDATASOURCE"), QStringLiteral("OPENQUERY"),
    };
    return f;
}

// Families of such functions, by the beginning of their names.
const QStringList &prefixosProibidos()
{
    static const QStringList p{
        // PostgreSQL: large objects, other servers, locks, directory listings, the admin
        // pack, replication, statistics resets and the statements run from a text.
        QStringLiteral("LO_"), QStringLiteral("DBLINK"), QStringLiteral("PG_ADVISORY_"), QStringLiteral("PG_TRY_ADVISORY_"),
        QStringLiteral("PG_LS_"), QStringLiteral("PG_FILE_"), QStringLiteral("PG_LOGICAL_"), QStringLiteral("PG_REPLICATION_"),
        QStringLiteral("PG_CREATE_"), QStringLiteral("PG_STAT_RESET"), QStringLiteral("PG_WAL_REPLAY_"),
        QStringLiteral("QUERY_TO_XML"), QStringLiteral("CURSOR_TO_XML"), QStringLiteral("TABLE_TO_XML"),
        QStringLiteral("SCHEMA_TO_XML"), QStringLiteral("DATABASE_TO_XML"),
        // SQL Server's extended procedures
        QStringLiteral("XP_"),
    };
    return p;
}

// Oracle's packages of the same kinds: named at all, they are refused.
const QSet<QString> &pacotesProibidos()
{
    static const QSet<QString> p{QStringLiteral("DBMS_LOCK"),     QStringLiteral("DBMS_SESSION"), QStringLiteral("DBMS_PIPE"),
                                 QStringLiteral("DBMS_ALERT"),    QStringLiteral("DBMS_XMLGEN"),  QStringLiteral("DBMS_XMLQUERY"),
                                 QStringLiteral("DBMS_SQL"),      QStringLiteral("DBMS_SCHEDULER"), QStringLiteral("DBMS_JOB"),
                                 QStringLiteral("UTL_FILE"),      QStringLiteral("UTL_HTTP"),     QStringLiteral("UTL_TCP"),
                                 QStringLiteral("UTL_SMTP"),      QStringLiteral("UTL_INADDR"),   QStringLiteral("HTTPURITYPE")};
    return p;
}

bool funcaoProibida(const QString &Nome)
{
    if (funcoesProibidas().contains(Nome))
        return true;
    for (const QString &p : prefixosProibidos())
        if (Nome.startsWith(p))
            return true;
    return false;
}

const QSet<QString> &operadoresConjunto()
{
    static const QSet<QString> o{QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT"),
                                 QStringLiteral("MINUS")};
    return o;
}

bool letra(QChar c) { return c.isLetter() || c == u'_'; }
bool letraOuDigito(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// One name: a letter or "_", then letters, digits, "_" or "$".
bool ehNome(const QString &t)
{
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
    const QStringList partes = t.split(QLatin1Char('.'));
    for (const QString &p : partes)
        if (!ehNome(p))
            return false;
    return true;
}

// Names separated by commas, blanks around each; one list a line; blank lines stand.
bool ehListaNomes(const QString &t)
{
    QString s = t;
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &linha : s.split(QLatin1Char('\n'))) {
        if (linha.trimmed().isEmpty())
            continue;
        for (const QString &item : linha.split(QLatin1Char(',')))
            if (!ehNomeQualificado(item.trimmed()))
                return false;
    }
    return true;
}

// A table's path: names (or folder names of letters, digits and "_") separated by ".",
// "\", "/" or ":", nothing else.
bool ehCaminho(const QString &t)
{
    QString segmento;
    const auto fecha = [&segmento] {
        const bool ok = segmento.isEmpty() || ehNome(segmento) ||
                        std::all_of(segmento.cbegin(), segmento.cend(), [](QChar c) { return letraOuDigito(c); });
        segmento.clear();
        return ok;
    };
    for (const QChar c : t) {
        if (c == u'.' || c == u'\\' || c == u'/' || c == u':') {
            if (!fecha())
                return false;
        } else {
            segmento += c;
        }
    }
    return fecha();
}

QString textoTipo(TTipoTextoSQL Tipo)
{
    switch (Tipo) {
    case TTipoTextoSQL::Nome: return QStringLiteral("não é um nome (uma letra ou \"_\" seguida de letras, dígitos, \"_\" ou \"$\")");
    case TTipoTextoSQL::ListaNomes:
        return QStringLiteral("não é uma lista de nomes de colunas separados por vírgulas (um nome pode vir qualificado: "
                              "TAB.COLUNA)");
    case TTipoTextoSQL::Caminho:
        return QStringLiteral("não é o caminho de uma tabela (nomes separados por \".\", \"\\\" ou \"/\", sem brancos)");
    default: return {};
    }
}

// The refusal of one reading of the text (by one server's rules); empty when it passes.
QString problemaDaLeitura(const TVarreduraSQL &v, RegrasSQL Regras, bool ConjuntosPermitidos)
{
    if (v.NomeComEscapes)
        return QStringLiteral("um nome escrito com escapes (U&\"...\"), que não mostra o que nomeia");
    if (v.ProfundidadeMinima < 0)
        return QStringLiteral("um parêntese fechado que o texto não abriu");
    if (v.ProfundidadeFinal > 0)
        return QStringLiteral("um parêntese aberto que o texto não fecha");
    for (qsizetype i = 0; i < v.Palavras.size(); ++i) {
        const TPalavraSQL &p = v.Palavras[i];
        const QString nome = p.Texto.toUpper();
        // A sequence's next value moves the sequence on for every row read: Firebird's,
        // MariaDB's and SQL Server's NEXT VALUE FOR, Oracle's SEQ.NEXTVAL.
        const auto palavraSolta = [&v](qsizetype j, QLatin1StringView w) {
            return j < v.Palavras.size() && !v.Palavras[j].Citada && v.Palavras[j].Texto.compare(w, Qt::CaseInsensitive) == 0;
        };
        if (!p.Citada && ((nome == u"NEXT" && palavraSolta(i + 1, QLatin1StringView("VALUE")) &&
                           palavraSolta(i + 2, QLatin1StringView("FOR"))) ||
                          nome == u"NEXTVAL"))
            return QStringLiteral("o próximo valor de uma sequência (%1), que muda o estado do servidor a cada linha lida")
                .arg(nome == u"NEXTVAL" ? p.Texto : QStringLiteral("NEXT VALUE FOR"));
        if (tabelasProibidas().contains(nome))
            return nome == u"OX_USU"
                       ? QStringLiteral("a tabela de usuários OX_USU (fora de aspas), que nenhum texto do dicionário pode ler")
                       : QStringLiteral("as estatísticas do PostgreSQL (%1), que mostram valores das tabelas").arg(p.Texto);
        if (pacotesProibidos().contains(nome) || (p.AntesDeParentese && funcaoProibida(nome)))
            return QStringLiteral("a função %1, administrativa, de arquivo ou de espera do servidor, que um texto do "
                                  "dicionário não pode chamar")
                .arg(p.Texto);
        if (!ConjuntosPermitidos && !p.Citada && p.Profundidade == 0 && operadoresConjunto().contains(nome))
            return QStringLiteral("o operador de conjuntos %1 fora de parênteses, que faria da consulta outra").arg(p.Texto);
    }
    Q_UNUSED(Regras);
    return {};
}

} // namespace

const QList<TColunaSQLDicionario> &ColunasSQLDicionario()
{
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
        tabela("OX_LAY", {{"NOMCPO", T::Nome},
                          {"ARQLIS", T::Nome},
                          {"EXPRES", T::Expressao},
                          {"CODLIS", T::Condicao},
                          {"DESLIS", T::Expressao}});
        tabela("TP_LAY", {{"NOMCPO", T::Nome}});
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

TTipoTextoSQL TipoTextoSQLDicionario(const QString &Tabela, const QString &Coluna)
{
    for (const TColunaSQLDicionario &c : ColunasSQLDicionario())
        if (c.Tabela == Tabela && c.Coluna == Coluna)
            return c.Tipo;
    return TTipoTextoSQL::Condicao;
}

QString LinhaDicionario(const QString &Tabela, const std::function<QString(const QString &Coluna)> &Valor)
{
    const auto v = [&Valor](const char *c) { return Valor(QString::fromLatin1(c)).trimmed(); };
    if (Tabela == u"OX_SQL")
        return QStringLiteral("relação %1 - %2").arg(v("CODORI"), v("CODDES"));
    if (Tabela == u"OX_LAY" || Tabela == u"TP_LAY")
        return QStringLiteral("tabela %1, coluna %2").arg(v("CODTAB"), v("NOMCPO"));
    return QStringLiteral("tabela ") + v("CODTAB");
}

QString ProblemaTextoSQLDicionario(const QString &Texto, TTipoTextoSQL Tipo)
{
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
    if ((Tipo == TTipoTextoSQL::Nome && !ehNome(forma)) || (Tipo == TTipoTextoSQL::ListaNomes && !ehListaNomes(forma)) ||
        (Tipo == TTipoTextoSQL::Caminho && !ehCaminho(forma)))
        return textoTipo(Tipo);
    if (const QString p = ombrix::dataset::ProblemaFragmentoSQL(Texto); !p.isEmpty())
        return p;
    // A sub-select stands between the statement's own parentheses: its set operators stay
    // inside them.
    const bool conjuntos = Tipo == TTipoTextoSQL::Consulta;
    // The join rules lose their Oracle marks "(+)" in the other servers' joins: that text
    // is read too.
    QStringList leituras{Texto};
    if (Texto.contains(QStringLiteral("(+)")))
        leituras << QString(Texto).remove(QStringLiteral("(+)"));
    for (const QString &t : std::as_const(leituras)) {
        if (t != Texto)
            if (const QString p = ombrix::dataset::ProblemaFragmentoSQL(t); !p.isEmpty())
                return p + QStringLiteral(" (sem as marcas \"(+)\")");
        for (const RegrasSQL r : TodasRegrasSQL())
            if (const QString p = problemaDaLeitura(VarreSQL(t, r), r, conjuntos); !p.isEmpty())
                return p;
    }
    return {};
}

QString RecusaTextoSQLDicionario(const QString &Tabela, const QString &Linha, const QString &Coluna,
                                 const QString &Texto)
{
    const QString problema = ProblemaTextoSQLDicionario(Texto, TipoTextoSQLDicionario(Tabela, Coluna));
    if (problema.isEmpty())
        return {};
    return QStringLiteral("%1.%2 (%3): %4").arg(Tabela, Coluna, Linha, problema);
}

QStringList RecusasLinhaDicionario(const QString &Tabela, const std::function<QString(const QString &Coluna)> &Valor)
{
    QStringList r;
    QString linha;
    for (const TColunaSQLDicionario &c : ColunasSQLDicionario()) {
        if (c.Tabela != Tabela)
            continue;
        const QString texto = Valor(c.Coluna);
        if (texto.isEmpty())
            continue;
        if (linha.isEmpty())
            linha = LinhaDicionario(Tabela, Valor);
        if (const QString m = RecusaTextoSQLDicionario(Tabela, linha, c.Coluna, texto); !m.isEmpty())
            r << m;
    }
    return r;
}

QString TituloRecusasSQLDicionario()
{
    return QStringLiteral("Textos SQL do dicionário recusados: cada um entra num comando como parte dele e não pode ter "
                          "\";\", comentários (--, /* */, #), aspas ou parênteses abertos, operadores de conjuntos (UNION, "
                          "INTERSECT, EXCEPT, MINUS) fora de parênteses, a tabela de usuários OX_USU, funções "
                          "administrativas, de arquivo ou de espera do servidor nem o próximo valor de uma sequência; um nome, uma lista de nomes ou um caminho "
                          "de tabela não pode ter outra coisa.");
}
