#pragma once
// Logging the tools in to the sample databases of the test servers.
#include "tests/common/testdb.h"
#include "tools/qvusenha.h"
#include "tools/qvuusuario.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QMap>
#include <QRegularExpression>
#include <QFile>

namespace ombrix::test {

inline QString prefixoAmbiente(Server s)
{
    switch (s) {
    case Server::PostgreSQL: return QStringLiteral("OMBRIX_PG_");
    case Server::MariaDB: return QStringLiteral("OMBRIX_MY_");
    case Server::Firebird: return QStringLiteral("OMBRIX_FB_");
    }
    return {};
}

// A value as both servers give it back: numbers by value, texts without CHAR padding.
inline QString normal(const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("<null>");
    static const QRegularExpression numero(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    const QString t = v.toString();
    const int tipo = v.metaType().id();
    if (tipo == QMetaType::Double || tipo == QMetaType::Int || tipo == QMetaType::LongLong || tipo == QMetaType::UInt ||
        tipo == QMetaType::ULongLong || numero.match(t).hasMatch())
        return QString::number(v.toDouble(), 'g', 15);
    QString r = t;
    while (r.endsWith(QLatin1Char(' ')))
        r.chop(1);
    return r;
}

// Every row of a table, each as its columns in name order ("NAME=value"), sorted.
inline QStringList todasAsLinhas(QSqlDatabase db, const QString &tabela, const QString &onde = {})
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM ") + tabela + onde))
        return {q.lastError().text()};
    QStringList l;
    // Read once: Firebird's driver asks the catalog for every column each time.
    const QSqlRecord campos = q.record();
    while (q.next()) {
        QMap<QString, QString> c;
        for (int i = 0; i < campos.count(); ++i)
            c.insert(campos.fieldName(i).toUpper(), normal(q.value(i)));
        QStringList partes;
        for (auto it = c.cbegin(); it != c.cend(); ++it)
            partes << it.key() + QLatin1Char('=') + it.value();
        l << partes.join(QLatin1Char('|'));
    }
    l.sort();
    return l;
}

// Runs a dictionary script as the script window writes it: a statement ends with a line
// that ends in ";" outside a quoted value (its sections close with ");" or ";", its first
// lines may set the session). False with *Erro at the first that fails.
inline bool RodaScript(QSqlDatabase db, const QStringList &script, QString *Erro)
{
    QStringList comando;
    bool emTexto = false;
    for (const QString &l : script) {
        // A command of the server's own client (isql's SET BAIL), not a statement.
        if (!emTexto && comando.isEmpty() && l.startsWith(QStringLiteral("SET BAIL ")))
            continue;
        comando << l;
        if (l.count(QLatin1Char('\'')) % 2 != 0)
            emTexto = !emTexto;
        if (emTexto || !l.endsWith(QLatin1Char(';')))
            continue;
        QString sql = comando.join(QLatin1Char('\n'));
        sql.chop(1);
        QSqlQuery q(db);
        if (!q.exec(sql)) {
            *Erro = sql + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
        comando.clear();
    }
    if (!comando.isEmpty()) {
        *Erro = QStringLiteral("comando sem fim: ") + comando.join(QLatin1Char('\n'));
        return false;
    }
    return true;
}

// A user of branch 001 as the user window reads it when it is chosen (OX_USU named bare,
// as the user administration names it); an empty entry when it is not there.
inline TEntradaUsuario usuarioEscolhido(QSqlDatabase db, const QString &codigo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM OX_USU WHERE FILUSU = '001' AND CODUSU = ?"));
    q.addBindValue(codigo);
    TEntradaUsuario e;
    if (!q.exec() || !q.next())
        return e;
    const auto t = [&q](const char *c) { return q.value(QLatin1String(c)).toString().trimmed(); };
    e.NovoUsuario = false;
    e.FilialChave = t("FILUSU");
    e.CodigoChave = e.Codigo = t("CODUSU");
    e.Apelido = t("APEUSU");
    e.Nome = t("NOMUSU");
    e.Email = t("E_MAIL");
    e.UsaSenhaBanco = e.TinhaSenhaBanco = t("SENHA").isEmpty();
    e.UsaQVB = t("USAQVB") == u"T";
    e.EdiQVB = t("EDIQVB") == u"T";
    e.AgeQVB = t("AGEQVB") == u"T";
    e.UsaQVC = t("USAQVC") == u"T";
    e.Pasta = t("PATQVB");
    e.FilialSuperior = t("FILSUP");
    e.CodigoSuperior = t("CODSUP");
    e.Setor = q.value(QStringLiteral("CODSET"));
    for (const QString &c : ColunasGravadasUsuario())
        if (q.record().indexOf(c) >= 0)
            e.Lido.insert(c, q.value(c));
    return e;
}

// The sample database of one password generation (A: OX_USU with SENHA).
inline QString bancoFerramenta(Server s, bool geracaoA = false)
{
    return qEnvironmentVariable(qPrintable(prefixoAmbiente(s) + (geracaoA ? QStringLiteral("DB_A") : QStringLiteral("DB"))));
}

// The login dialog's server text: host:port/database (Firebird: the database's path).
inline QString servidorFerramenta(Server s, bool geracaoA = false)
{
    return QStringLiteral("127.0.0.1:") + qEnvironmentVariable(qPrintable(prefixoAmbiente(s) + QStringLiteral("PORT"))) +
           QLatin1Char('/') + bancoFerramenta(s, geracaoA);
}

// The schema owner's login entry (the database user has the tools' right).
inline TEntradaSenha entradaDono(Server s, bool geracaoA = false)
{
    const auto p = serverParams(s);
    return {loginKind(s), servidorFerramenta(s, geracaoA), p.user, p.password};
}

// An administrator's connection to the database of one generation.
inline QSqlDatabase abreAdministrador(Server s, bool geracaoA, const QString &nome)
{
    return openServer(s, nome, nullptr, true, bancoFerramenta(s, geracaoA));
}

// A scratch place of a test's own on one server, away from the sample dictionary: a schema
// (PostgreSQL), a database (MariaDB, Firebird). Db is a connection on which bare names
// resolve there (DUAL included); Prefixo names its tables from the dictionary's side ("" on
// Firebird). Everything is dropped again at the end.
class Rascunho
{
public:
    Rascunho(Server s, const QString &base)
        : m_s(s), m_nome(base + QLatin1Char('_') + QString::number(QCoreApplication::applicationPid()))
    {
        switch (s) {
        case Server::PostgreSQL:
            m_admin = openServer(s, m_nome + QStringLiteral("_adm"), &Erro, true);
            if (roda(m_admin, QStringLiteral("CREATE SCHEMA ") + m_nome) &&
                roda(m_admin, QStringLiteral("SET search_path TO ") + m_nome) &&
                roda(m_admin, QStringLiteral("CREATE VIEW DUAL AS SELECT CAST('X' AS VARCHAR(1)) AS DUMMY"))) {
                Db = m_admin;
                Prefixo = m_nome + QLatin1Char('.');
            }
            break;
        case Server::MariaDB:
            m_admin = openServer(s, m_nome + QStringLiteral("_adm"), &Erro, true);
            if (roda(m_admin, QStringLiteral("CREATE DATABASE ") + m_nome)) {
                Db = openServer(s, m_nome, &Erro, true, m_nome);
                Prefixo = m_nome + QLatin1Char('.');
            }
            break;
        case Server::Firebird: {
            const auto p = serverParams(s);
            m_arquivo = QFileInfo(p.database).absolutePath() + QLatin1Char('/') + m_nome + QStringLiteral(".fdb");
            if (isql(QStringLiteral("CREATE DATABASE '%1' USER '%2' PASSWORD '%3' DEFAULT CHARACTER SET UTF8;")
                         .arg(endereco(), p.user, QString(p.password).replace(QLatin1Char('\''), QStringLiteral("''"))))) {
                Db = openServer(s, m_nome, &Erro, false, m_arquivo);
                if (Db.isOpen() && !roda(Db, QStringLiteral("CREATE VIEW DUAL (DUMMY) AS SELECT CAST('X' AS VARCHAR(1)) "
                                                             "FROM RDB$DATABASE")))
                    Db = QSqlDatabase();
            }
            break;
        }
        }
    }
    ~Rascunho()
    {
        const QString conexao = Db.connectionName();
        Db = QSqlDatabase();
        if (m_s == Server::PostgreSQL) {
            roda(m_admin, QStringLiteral("SET client_min_messages TO warning"));
            roda(m_admin, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(m_nome));
        } else if (m_s == Server::MariaDB) {
            QSqlDatabase::removeDatabase(conexao);
            roda(m_admin, QStringLiteral("DROP DATABASE IF EXISTS ") + m_nome);
        } else {
            QSqlDatabase::removeDatabase(conexao);
            const auto p = serverParams(m_s);
            isql(QStringLiteral("CONNECT '%1' USER '%2' PASSWORD '%3'; DROP DATABASE;")
                     .arg(endereco(), p.user, QString(p.password).replace(QLatin1Char('\''), QStringLiteral("''"))));
        }
        const QString admin = m_admin.connectionName();
        m_admin = QSqlDatabase();
        if (!admin.isEmpty())
            QSqlDatabase::removeDatabase(admin);
    }
    Rascunho(const Rascunho &) = delete;
    Rascunho &operator=(const Rascunho &) = delete;

    bool Aberto() const { return Db.isOpen(); }
    // Runs statements on Db; false (with Erro) at the first that fails.
    bool Roda(const QStringList &comandos)
    {
        for (const QString &c : comandos)
            if (!roda(Db, c))
                return false;
        return true;
    }

    // Firebird: runs an SQL file with isql-fb in the scratch database as the schema owner.
    // Without Utf8 as a user may run it: "isql-fb -i", neither the connection's character set
    // nor the stop at the first error on the command line.
    bool RodaArquivo(const QString &arquivo, bool Utf8 = true)
    {
        const auto p = serverParams(m_s);
        const QStringList conta{QStringLiteral("-user"), p.user, QStringLiteral("-password"), p.password,
                                QStringLiteral("-i"), arquivo, endereco()};
        if (!Utf8)
            return isql(QString(), conta, false);
        return isql(QString(), QStringList{QStringLiteral("-ch"), QStringLiteral("UTF8")} + conta);
    }

    // Runs an SQL file in the scratch place with the server's own command-line client
    // (psql, mariadb, isql-fb), as the schema owner, the file as it is.
    bool RodaCliente(const QString &arquivo)
    {
        const auto p = serverParams(m_s);
        switch (m_s) {
        case Server::PostgreSQL: {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), p.password);
            env.insert(QStringLiteral("PGOPTIONS"), QStringLiteral("-c search_path=") + m_nome);
            return cliente(QStringLiteral("psql"),
                           {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                            QStringLiteral("-h"), p.host, QStringLiteral("-p"), QString::number(p.port), QStringLiteral("-U"),
                            p.user, QStringLiteral("-d"), p.database, QStringLiteral("-f"), arquivo},
                           env, {});
        }
        case Server::MariaDB: {
            QFile f(arquivo);
            if (!f.open(QIODevice::ReadOnly)) {
                Erro = arquivo + QStringLiteral(": ") + f.errorString();
                return false;
            }
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MYSQL_PWD"), p.password);
            return cliente(QStringLiteral("mariadb"),
                           {QStringLiteral("--no-defaults"), QStringLiteral("-h"), p.host, QStringLiteral("-P"),
                            QString::number(p.port), QStringLiteral("-u"), p.user, m_nome},
                           env, f.readAll());
        }
        case Server::Firebird: return RodaArquivo(arquivo);
        }
        return false;
    }

    // The dictionary schema of sample/ in the scratch place with a copy of the sample's
    // users and settings and, with Linhas, of its dictionary rows: a whole dictionary that a
    // test may change without touching the shared sample. The schema owner may log in to it (Entrada()).
    // PostgreSQL and MariaDB keep the company's tables where they are (the sample's), so
    // the dictionary's physical names still resolve there.
    bool CarregaDicionario(bool Linhas = true)
    {
#ifdef OMBRIX_SOURCE_DIR
        const auto p = serverParams(m_s);
        const QString pasta = m_s == Server::PostgreSQL ? QStringLiteral("postgresql")
                              : m_s == Server::MariaDB  ? QStringLiteral("mariadb")
                                                        : QStringLiteral("firebird");
        const QString arquivo = QStringLiteral(OMBRIX_SOURCE_DIR "/sample/") + pasta + QStringLiteral("/schema.sql");
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) {
            Erro = arquivo + QStringLiteral(": ") + f.errorString();
            return false;
        }
        const QByteArray ddl = f.readAll();
        switch (m_s) {
        case Server::PostgreSQL: {
            if (!roda(m_admin, QStringLiteral("DROP VIEW DUAL")) ||
                !roda(m_admin, QStringLiteral("ALTER SCHEMA %1 OWNER TO \"%2\"").arg(m_nome, p.user)))
                return false;
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PGPASSWORD"), p.password);
            if (!cliente(QStringLiteral("psql"),
                         {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                          QStringLiteral("-h"), p.host, QStringLiteral("-p"), QString::number(p.port), QStringLiteral("-U"),
                          p.user, QStringLiteral("-d"), p.database},
                         env, "SET search_path TO " + m_nome.toUtf8() + ";\n" + ddl))
                return false;
            break;
        }
        case Server::MariaDB: {
            if (!roda(m_admin, QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO '%2'@'127.0.0.1'").arg(m_nome, p.user)) ||
                !roda(m_admin, QStringLiteral("GRANT ALL PRIVILEGES ON `%1`.* TO '%2'@'localhost'").arg(m_nome, p.user)))
                return false;
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("MYSQL_PWD"), p.password);
            if (!cliente(QStringLiteral("mariadb"),
                         {QStringLiteral("--no-defaults"), QStringLiteral("-h"), p.host, QStringLiteral("-P"),
                          QString::number(p.port), QStringLiteral("-u"), p.user, m_nome},
                         env, ddl))
                return false;
            break;
        }
        case Server::Firebird:
            if (!roda(Db, QStringLiteral("DROP VIEW DUAL")) || !RodaArquivo(arquivo))
                return false;
            break;
        }
        // The sample's rows, copied with bound values.
        const QString conexao = m_nome + QStringLiteral("_amostra");
        bool ok = true;
        {
            QSqlDatabase amostra = openServer(m_s, conexao, &Erro, true);
            ok = amostra.isOpen();
            const QString de = m_s == Server::Firebird ? QString() : QStringLiteral("ombrix.");
            for (const char *t : {"OX_ARQ", "OX_LAY", "OX_GRU", "OX_SQL", "OX_DOM", "TP_LAY", "OX_IDF", "OX_CFG", "TD_FIL",
                                  "OX_USU", "TD_SET"}) {
                if (!ok)
                    break;
                // Without Linhas only the users and settings: an empty dictionary.
                if (!Linhas && !QStringList{"OX_IDF", "OX_CFG", "OX_USU", "TD_FIL", "TD_SET"}.contains(QLatin1String(t)))
                    continue;
                QSqlQuery le(amostra);
                if (!le.exec(QStringLiteral("SELECT * FROM ") + de + QLatin1String(t))) {
                    Erro = QLatin1String(t) + QStringLiteral(": ") + le.lastError().text();
                    ok = false;
                    break;
                }
                const QSqlRecord r = le.record();
                // The columns both have (the password column is the generation's own).
                QSqlQuery alvo(Db);
                alvo.exec(QStringLiteral("SELECT * FROM ") + Prefixo + QLatin1String(t) + QStringLiteral(" WHERE 1 = 0"));
                const QSqlRecord ra = alvo.record();
                QStringList colunas, marcas;
                QList<int> indices;
                for (int i = 0; i < r.count(); ++i) {
                    if (ra.indexOf(r.fieldName(i)) < 0)
                        continue;
                    colunas << r.fieldName(i);
                    marcas << QStringLiteral("?");
                    indices << i;
                }
                QSqlQuery grava(Db);
                if (!grava.prepare(QStringLiteral("INSERT INTO %1%2 (%3) VALUES (%4)")
                                       .arg(Prefixo, QLatin1String(t), colunas.join(QLatin1Char(',')),
                                            marcas.join(QLatin1Char(','))))) {
                    Erro = grava.lastError().text();
                    ok = false;
                    break;
                }
                while (ok && le.next()) {
                    for (int k = 0; k < indices.size(); ++k)
                        grava.bindValue(k, le.value(indices.at(k)));
                    if (!grava.exec()) {
                        Erro = QLatin1String(t) + QStringLiteral(": ") + grava.lastError().text();
                        ok = false;
                    }
                }
            }
        }
        QSqlDatabase::removeDatabase(conexao);
        if (!ok)
            return false;
        // The numbering continues after the copied numbers.
        if (m_s == Server::PostgreSQL)
            return roda(Db, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1ox_sql', 'numseq'), (SELECT MAX(NUMSEQ) FROM "
                                           "%1OX_SQL))")
                                .arg(Prefixo.toLower())) &&
                   roda(Db, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1td_set', 'codtab'), (SELECT MAX(CODTAB) FROM "
                                           "%1TD_SET))")
                                .arg(Prefixo.toLower()));
        if (m_s == Server::Firebird) {
            QSqlQuery q(Db);
            if (!q.exec(QStringLiteral("SELECT MAX(NUMSEQ) FROM OX_SQL")) || !q.next())
                return false;
            const QVariant maior = q.value(0);
            q.finish();
            return maior.isNull() || roda(Db, QStringLiteral("ALTER TABLE OX_SQL ALTER NUMSEQ RESTART WITH ") + maior.toString());
        }
        return true;
#else
        Erro = QStringLiteral("OMBRIX_SOURCE_DIR não definido");
        return false;
#endif
    }

    // The schema owner's login to this scratch dictionary (with Prefixo as the schema).
    TEntradaSenha Entrada() const
    {
        const auto p = serverParams(m_s);
        const QString servidor = m_s == Server::Firebird
                                     ? QStringLiteral("127.0.0.1:") + QString::number(p.port) + QLatin1Char('/') + m_arquivo
                                     : servidorFerramenta(m_s);
        return {loginKind(m_s), servidor, p.user, p.password};
    }

    QSqlDatabase Db;
    QString Prefixo;
    QString Erro;

private:
    // Runs a database client with Entrada on its standard input.
    bool cliente(const QString &programa, const QStringList &argumentos, const QProcessEnvironment &env,
                 const QByteArray &entrada)
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(programa, argumentos);
        p.write(entrada);
        p.closeWriteChannel();
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            Erro = programa + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
            return false;
        }
        return true;
    }

    bool roda(QSqlDatabase db, const QString &sql)
    {
        QSqlQuery q(db);
        if (q.exec(sql))
            return true;
        Erro = sql + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    QString endereco() const
    {
        return QStringLiteral("127.0.0.1/") + QString::number(serverParams(m_s).port) + QLatin1Char(':') + m_arquivo;
    }
    // isql-fb as a client of the test server (the server's own settings left out).
    bool isql(const QString &comandos, const QStringList &argumentos = {}, bool Bail = true)
    {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"FIREBIRD", "FIREBIRD_LOCK", "FIREBIRD_TMP", "ISC_CHARSET"})
            env.remove(QLatin1String(v));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("isql-fb"),
                QStringList{QStringLiteral("-q")} + (Bail ? QStringList{QStringLiteral("-b")} : QStringList{}) + argumentos);
        p.write(comandos.toUtf8() + '\n');
        p.closeWriteChannel();
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            Erro = QStringLiteral("isql-fb: ") + QString::fromLocal8Bit(p.readAllStandardError() + p.readAllStandardOutput());
            return false;
        }
        return true;
    }
    Server m_s;
    QString m_nome, m_arquivo;
    QSqlDatabase m_admin;
};

} // namespace ombrix::test
