/*
 * Builds the SQL text and bound parameters that read, insert, update and delete rows of the task
 * table (OX_TAR, prefixed with the session schema), fills the defaults of a new task and checks a
 * task's values before it is saved. ColunasGravadasTarefa fixes one column order shared by the
 * insert's column and value lists and by the update's set clauses. Each command appends its
 * parameters in the same order as the "?" marks in its text, so any new step must keep that order.
 * Dates go into the text as literals, not as parameters.
 */
#include "tasks/qvudadostarefas.h"

#include "core/qvuesperabanco.h"
#include "tasks/qvuacoestarefa.h"
#include "tasks/qvuproximaexecucao.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {
// Separates lines both in command texts and in the longer validation messages.
const QString CRLF = QStringLiteral("\r\n");

// The order built here is the order of the insert's columns and values. The weekday columns run
// for 2 through 7 and then 1, so the first one listed is ColunaDiaSemana(2).
QStringList monta()
{
    QStringList c = {QStringLiteral("CODFIL"), QStringLiteral("FORMAI"), QStringLiteral("FORSAL"),
                     QStringLiteral("NUMCOP"), QStringLiteral("AGENDA"), QStringLiteral("REPETE"),
                     QStringLiteral("DATMAX"), QStringLiteral("DATHOR"), QStringLiteral("FLGEST")};
    for (int d : {2, 3, 4, 5, 6, 7, 1})
        c << QString::fromLatin1(ColunaDiaSemana(d));
    c << QStringLiteral("DIAMES") << QStringLiteral("SEMANA") << QStringLiteral("DIASEM");
    for (int m = 1; m <= 12; ++m)
        c << QString::fromLatin1(ColunaMes(m));
    c << QStringLiteral("TITTAR") << QStringLiteral("NOMCON") << QStringLiteral("SALVAR") << QStringLiteral("IMPRIM")
      << QStringLiteral("E_MAIL") << QStringLiteral("TIPMES") << QStringLiteral("CONSUL") << QStringLiteral("DECISO")
      << QStringLiteral("EMAERR") << QStringLiteral("FILUSU") << QStringLiteral("CODUSU") << QStringLiteral("EXPSAC")
      << QStringLiteral("LNKANX");
    return c;
}

// Only the C: and D: prefixes count, in either case. "c:\x" is local, while "E:\x" and a path like
// "\\srv\x" are not.
bool localDrive(const QString &c)
{
    return c.startsWith(QLatin1String("C:"), Qt::CaseInsensitive) ||
           c.startsWith(QLatin1String("D:"), Qt::CaseInsensitive);
}

QString texto(const QVariantMap &v, const char *c) { return v.value(QLatin1String(c)).toString(); }
// True only for "T" after trimming; "t", "F", empty and null are all false.
bool flag(const QVariantMap &v, const char *c) { return texto(v, c).trimmed() == QLatin1String("T"); }

// The circle's first part: the user, his sector and the users without one. The user
// table carries the schema prefix like OX_TAR.
QString circulo(const QString &s, bool Subordinados, QVariantList &p, const QString &Filial, const QString &Codigo)
{
    // Parameters are appended in pairs in the order their marks appear: the user's own pair, the
    // direct-report pair when Subordinados is set, then the sector pair. That gives six parameters
    // with Subordinados and four without.
    QString t = QStringLiteral(" WHERE ((A.FILUSU = ?) AND (A.CODUSU = ?)) OR ");
    p << Filial << Codigo;
    // Reaches only the users whose CODSUP is this user, one level down. The dialects that walk the
    // whole tree pass false and add the tree themselves.
    if (Subordinados) {
        t += QStringLiteral("((A.FILUSU = ?) AND (A.CODSUP = ?)) OR ");
        p << Filial << Codigo;
    }
    t += QStringLiteral("       ((A.CODSET IS NULL) OR (A.CODSET = (SELECT CODSET FROM ") + s +
         QStringLiteral("OX_USU B WHERE ((B.FILUSU = ?) AND (B.CODUSU = ?)))))");
    p << Filial << Codigo;
    return t;
}

// The value of a column in an insert or update: dates as literals built from their parts
// (a bound date-time goes through the local time zone on some drivers), the rest bound.
QString valor(const TContextoSessao &Ctx, const QString &Coluna, const QVariant &V, QVariantList &p)
{
    // A null or invalid date becomes NULL and appends no parameter, so a command can carry fewer
    // parameters than columns.
    if (Coluna == QLatin1String("DATHOR") || Coluna == QLatin1String("DATMAX")) {
        const QDateTime d = V.toDateTime();
        if (V.isNull() || !d.isValid())
            return QStringLiteral("NULL");
        return LiteralMomentoTarefa(Ctx, TMomentoTarefa::De(d));
    }
    // A null branch string is bound as an empty string that is not null.
    if (Coluna == QLatin1String("CODFIL")) {
        const QString t = V.toString();
        p << QVariant(t.isNull() ? QString(QLatin1String("")) : t);
    } else {
        p << V;
    }
    return QStringLiteral("?");
}
} // namespace

const QStringList &ColunasGravadasTarefa()
{
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QStringList c = monta();
    return c;
}

const QStringList &ColunasRegistroTarefa()
{
    static const QStringList c = [] {
        // CODFIL and SEQUEN come first, so a reader can take the key from indexes 0 and 1. The
        // saved columns follow without repeating CODFIL, then TXTMAI.
        QStringList r = {QStringLiteral("CODFIL"), QStringLiteral("SEQUEN")};
        for (const QString &n : ColunasGravadasTarefa())
            if (n != QLatin1String("CODFIL"))
                r << n;
        r << QStringLiteral("TXTMAI");
        return r;
    }();
    return c;
}

TComandoSQL ComandoGridTarefas(const TContextoSessao &Contexto, const QString &Filial, const QString &Codigo)
{
    const QString &s = Contexto.Schema;
    TComandoSQL c;
    const QString inicio = QStringLiteral("SELECT CODFIL,SEQUEN,TITTAR,AGENDA,CODUSU   FROM ") + s + QStringLiteral("OX_TAR ");
    const QString fim = QStringLiteral(" ORDER BY TITTAR");
    // Any dialect not listed leaves both the text and the parameters empty. Oracle and PostgreSQL
    // bind the circle's four parameters plus the tree's root pair, six in all. SQL Server,
    // InterBase and MySQL bind the six parameters of the circle with direct reports.
    switch (Contexto.codigo()) {
    case TCodigoDialeto::Oracle:
        // CONNECT BY walks the subordinate tree from the user, matching each row's joined branch
        // and code to its superior's. The trailing pair binds START WITH after the circle's four.
        c.Texto = inicio + QStringLiteral(" WHERE (FILUSU,CODUSU) IN (SELECT FILUSU,CODUSU FROM ") + s +
                  QStringLiteral("OX_USU A ") + circulo(s, false, c.Parametros, Filial, Codigo) +
                  QStringLiteral("  UNION  SELECT FILUSU,CODUSU FROM ") + s +
                  QStringLiteral("OX_USU CONNECT BY PRIOR (FILUSU||CODUSU) = (FILSUP||CODSUP)"
                                 "   START WITH (FILUSU||CODUSU) = (? || ?))") + fim;
        c.Parametros << Filial << Codigo;
        break;
    case TCodigoDialeto::PostgreSQL:
        // The whole subordinate tree by a recursive query (UNION stops at a loop).
        c.Texto = inicio + QStringLiteral(" WHERE (FILUSU,CODUSU) IN (SELECT FILUSU,CODUSU FROM ") + s +
                  QStringLiteral("OX_USU A ") + circulo(s, false, c.Parametros, Filial, Codigo) +
                  QStringLiteral("  UNION SELECT FILUSU,CODUSU FROM (WITH RECURSIVE ARVORE (FILUSU, CODUSU) AS ("
                                 "SELECT FILUSU, CODUSU FROM ") + s +
                  QStringLiteral("OX_USU WHERE FILUSU = ? AND CODUSU = ? UNION SELECT U.FILUSU, U.CODUSU FROM ") + s +
                  QStringLiteral("OX_USU U INNER JOIN ARVORE T ON U.FILSUP = T.FILUSU AND U.CODSUP = T.CODUSU) "
                                 "SELECT FILUSU, CODUSU FROM ARVORE) SUB)") + fim;
        c.Parametros << Filial << Codigo;
        break;
    case TCodigoDialeto::SQLServer:
        // Here the circle reaches only direct reports through circulo(true), not the whole tree;
        // the pair is compared as one text joined with +.
        c.Texto = inicio + QStringLiteral(" WHERE FILUSU+CODUSU IN (SELECT FILUSU+CODUSU FROM ") + s +
                  QStringLiteral("OX_USU A ") + circulo(s, true, c.Parametros, Filial, Codigo) + QLatin1Char(')') + fim;
        break;
    case TCodigoDialeto::InterBase:
        c.Texto = inicio + QStringLiteral(" WHERE FILUSU||CODUSU IN (SELECT FILUSU||CODUSU FROM ") + s +
                  QStringLiteral("OX_USU A ") + circulo(s, true, c.Parametros, Filial, Codigo) + QLatin1Char(')') + fim;
        break;
    case TCodigoDialeto::MySQL:
        // "||" is a logical OR on MariaDB: compare the pair.
        c.Texto = inicio + QStringLiteral(" WHERE (FILUSU,CODUSU) IN (SELECT FILUSU,CODUSU FROM ") + s +
                  QStringLiteral("OX_USU A ") + circulo(s, true, c.Parametros, Filial, Codigo) + QLatin1Char(')') + fim;
        break;
    default:
        break;
    }
    return c;
}

TComandoSQL ComandoRegistroTarefa(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen)
{
    TComandoSQL c;
    // CondicaoChaveTarefa appends the key's parameters to c.Parametros as it builds the condition.
    c.Texto = QStringLiteral("SELECT ") + ColunasRegistroTarefa().join(QLatin1Char(',')) + QStringLiteral("  FROM ") +
              Contexto.Schema + QStringLiteral("OX_TAR") + CRLF + QStringLiteral(" WHERE ") +
              CondicaoChaveTarefa(CodFil, Sequen, c.Parametros);
    return c;
}

TComandoSQL ComandoInsereTarefa(const TContextoSessao &Contexto, const QVariantMap &Valores)
{
    TComandoSQL c;
    const QStringList &cols = ColunasGravadasTarefa();
    QStringList valores;
    // Each column keeps the shared order. A date column gives a literal in place of "?", so a
    // missing DATMAX shortens the parameter list by one.
    for (const QString &n : cols)
        valores << valor(Contexto, n, Valores.value(n), c.Parametros);
    c.Texto = QStringLiteral("insert into ") + Contexto.Schema + QStringLiteral("OX_TAR") + CRLF + QStringLiteral("  (") +
              cols.join(QStringLiteral(", ")) + QStringLiteral(")") + CRLF + QStringLiteral("values") + CRLF +
              QStringLiteral("  (") + valores.join(QStringLiteral(", ")) + QStringLiteral(")");
    return c;
}

TComandoSQL ComandoAtualizaTarefa(const TContextoSessao &Contexto, const QVariantMap &Valores,
                                  const QString &CodFilAntigo, const QVariant &SequenAntigo)
{
    TComandoSQL c;
    QStringList sets;
    for (const QString &n : ColunasGravadasTarefa()) {
        // CODFIL is never set by an update. The row is found by the old key, whose parameters come
        // after all set parameters, matching their place in the text.
        if (n == QLatin1String("CODFIL"))
            continue;
        sets << n + QStringLiteral(" = ") + valor(Contexto, n, Valores.value(n), c.Parametros);
    }
    c.Texto = QStringLiteral("update ") + Contexto.Schema + QStringLiteral("OX_TAR") + CRLF + QStringLiteral("   set ") +
              sets.join(QStringLiteral(",") + CRLF + QStringLiteral("       ")) + CRLF + QStringLiteral("where ") +
              CondicaoChaveTarefa(CodFilAntigo, SequenAntigo, c.Parametros);
    return c;
}

TComandoSQL ComandoExcluiTarefa(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen)
{
    TComandoSQL c;
    // Removes only the row matching the branch and sequence pair.
    c.Texto = QStringLiteral("delete from ") + Contexto.Schema + QStringLiteral("OX_TAR") + CRLF + QStringLiteral(" where ") +
              CondicaoChaveTarefa(CodFil, Sequen, c.Parametros);
    return c;
}

QVariantMap NovaTarefa(const QDateTime &Agora, const QString &CodFil)
{
    QVariantMap v;
    // Every saved column starts present and null, so an insert built from this map has a value for
    // each column.
    for (const QString &n : ColunasGravadasTarefa())
        v.insert(n, QVariant());
    v[QStringLiteral("CODFIL")] = CodFil;
    v[QStringLiteral("TIPMES")] = 0;
    // Whole seconds: a moment the task table stores as it is shown.
    v[QStringLiteral("DATHOR")] = QDateTime(Agora.date(), QTime(Agora.time().hour(), Agora.time().minute(),
                                                                 Agora.time().second()));
    v[QStringLiteral("FLGEST")] = 0;
    // All weekday and month flags start off. ValidaTarefa only demands one of them when AGENDA is
    // 1 or 2, and the default AGENDA of 0 demands neither.
    for (int d = 1; d <= 7; ++d)
        v[QString::fromLatin1(ColunaDiaSemana(d))] = QStringLiteral("F");
    for (int m = 1; m <= 12; ++m)
        v[QString::fromLatin1(ColunaMes(m))] = QStringLiteral("F");
    v[QStringLiteral("DIAMES")] = 1;
    v[QStringLiteral("SEMANA")] = 1;
    v[QStringLiteral("DIASEM")] = 2;
    v[QStringLiteral("REPETE")] = 1;
    v[QStringLiteral("NUMCOP")] = 1;
    v[QStringLiteral("AGENDA")] = 0;
    for (const char *f : {"CONSUL", "DECISO", "EXPSAC", "LNKANX"})
        v[QString::fromLatin1(f)] = QStringLiteral("F");
    return v;
}

// Changes V.Valores in place and returns the first failing check's message, or an empty string
// when every check passes. The order of the checks decides which message the user sees.
QString ValidaTarefa(TValidacaoTarefa &V)
{
    QVariantMap &r = V.Valores;
    // texto gives an empty string for a missing or null value, so afterwards these three are null
    // whether they were empty or absent.
    for (const char *c : {"FORSAL", "SALVAR", "IMPRIM"})
        if (texto(r, c).isEmpty())
            r[QString::fromLatin1(c)] = QVariant();
    if (r.value(QStringLiteral("AGENDA")).isNull())
        r[QStringLiteral("AGENDA")] = 0;
    const int agenda = r.value(QStringLiteral("AGENDA")).toInt();
    const QString nomcon = texto(r, "NOMCON");
    const QString salvar = texto(r, "SALVAR");

    // A formats folder on a local drive fails before any other check.
    if (localDrive(V.PastaFormatos))
        return QStringLiteral("O Usuário somente pode agendar tarefas de consultas salvas em rede!");
    // AGENDA 2 needs at least one month flagged "T" and AGENDA 1 at least one weekday; any other
    // value skips both checks.
    if (agenda == 2) {
        bool algum = false;
        for (int m = 1; m <= 12; ++m)
            algum = algum || flag(r, ColunaMes(m));
        if (!algum)
            return QStringLiteral("Informe pelo menos um mes");
    }
    if (agenda == 1) {
        bool algum = false;
        for (int d = 1; d <= 7; ++d)
            algum = algum || flag(r, ColunaDiaSemana(d));
        if (!algum)
            return QStringLiteral("Informe pelo menos uma semana");
    }
    // When V.Existe is set it replaces the file-system check. An empty path from
    // CaminhoFormatoTarefa fails as well. The message joins the folder and NOMCON as they are, not
    // the path that was checked.
    const QString caminho = CaminhoFormatoTarefa(V.PastaFormatos, nomcon);
    if (caminho.isEmpty() || !(V.Existe ? V.Existe(caminho) : QFileInfo(caminho).isFile()))
        return QStringLiteral("O arquivo ") + V.PastaFormatos + nomcon +
               QStringLiteral(" não existe ou foi apagado ou foi renomeado.");
    if (!r.value(QStringLiteral("DATHOR")).toDateTime().isValid())
        return QStringLiteral("Informe a data da próxima execução.");
    if (!salvar.isEmpty() && localDrive(salvar))
        return QStringLiteral("Informe um caminho de rede para o arquivo a ser salvo!");
    if (!flag(r, "CONSUL") && !flag(r, "DECISO") && !flag(r, "EXPSAC"))
        return QStringLiteral("Informe pelo menos um tipo de formato");
    // The format and the save path go together: a format with no path fails, and so does a path
    // with no format.
    if (texto(r, "FORSAL").isEmpty() != salvar.isEmpty())
        return QStringLiteral("Informe corretamente o nome e tipo de arquivo a ser salvo.") + CRLF +
               QStringLiteral("Se você informou o \"") + V.RotuloFormato +
               QStringLiteral("\" informe também o caminho em \"") + V.RotuloCaminho + QStringLiteral("\" e vice-versa.");
    if (V.Link && salvar.isEmpty())
        return QStringLiteral("Você escolheu enviar anexo como link, por isso precisa informar também") + CRLF +
               QStringLiteral("o nome de arquivo a ser salvo \"") + V.RotuloCaminho + QStringLiteral("\".");
    if (V.Link && (texto(r, "FORMAI").trimmed().isEmpty() || texto(r, "E_MAIL").trimmed().isEmpty()))
        return QStringLiteral("Você escolheu enviar anexo como link, informe também o e-mail e o formato.");
    // At least one destination is needed: a save path, an e-mail or a print setting.
    if (salvar.isEmpty() && texto(r, "E_MAIL").trimmed().isEmpty() && texto(r, "IMPRIM").isEmpty())
        return QStringLiteral("Informe pelo menos uma das opções: Enviar E-Mail, Salvar o Arquivo ou Imprimir.");
    if (texto(r, "TITTAR").trimmed().isEmpty() || nomcon.trimmed().isEmpty())
        return QStringLiteral("Título, caminho ou nome de arquivo da Tarefa não informados, verifique.");
    return {};
}

QString FormatoRelativoTarefa(const QString &PastaFormatos, const QString &Arquivo)
{
    QString pasta = PastaFormatos;
    pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // canonicalFilePath is empty for a path that does not exist, so a missing folder or file gives
    // an empty result. Backslashes are turned into slashes only in the folder.
    const QString base = QFileInfo(pasta).canonicalFilePath();
    const QString alvo = QFileInfo(Arquivo).canonicalFilePath();
    // The trailing slash requires the file to be strictly inside the folder. With base /srv/fmt,
    // /srv/fmt/a/b.qvb gives "a/b.qvb", while /srv/fmt2/x and the folder itself give empty.
    if (base.isEmpty() || alvo.isEmpty() || !alvo.startsWith(base + QLatin1Char('/')))
        return {};
    return alvo.mid(base.size() + 1);
}

QString PastaFormatosDono(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const QString &Filial,
                          const QString &Codigo, const QString &Padrao)
{
    TComandoSQL c;
    c.Texto = QStringLiteral("SELECT PATQVB FROM ") + Contexto.Schema +
              QStringLiteral("OX_USU WHERE FILUSU = ? AND CODUSU = ?");
    c.Parametros << Filial << Codigo;
    // The query runs through ombrix::vigiado on the same connection. The lambda returns the
    // trimmed first column of the first row, or an empty string when no row matches.
    QString pasta = ombrix::vigiado(Conexao, [&](const TEsperaBanco &) {
        QSqlQuery q(Conexao);
        q.setForwardOnly(true);
        ExecutaComandoSQL(q, c);
        return q.next() ? q.value(0).toString().trimmed() : QString();
    });
    if (pasta.isEmpty())
        return Padrao;
    pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A Windows drive path is no folder here: the session's folder stands.
    if (pasta.contains(QRegularExpression(QStringLiteral("^[A-Za-z]:"))))
        return Padrao;
    return QDir::cleanPath(QDir::current().absoluteFilePath(pasta));
}

int GravaTarefa(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TComandoSQL &Comando)
{
    // Any of the commands built above can be passed here; the result is ExecutaComandoTarefa's,
    // unchanged.
    return ExecutaComandoTarefa(Conexao, Contexto, Comando);
}
