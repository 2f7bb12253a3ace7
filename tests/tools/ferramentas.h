#pragma once
// Logging the tools in to the sample databases of the test servers.
#include "tests/common/testdb.h"
#include "tools/qvusenha.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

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
    bool RodaArquivo(const QString &arquivo)
    {
        const auto p = serverParams(m_s);
        return isql(QString(), {QStringLiteral("-ch"), QStringLiteral("UTF8"), QStringLiteral("-user"), p.user,
                                QStringLiteral("-password"), p.password, QStringLiteral("-i"), arquivo, endereco()});
    }

    QSqlDatabase Db;
    QString Prefixo;
    QString Erro;

private:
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
    bool isql(const QString &comandos, const QStringList &argumentos = {})
    {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        for (const char *v : {"FIREBIRD", "FIREBIRD_LOCK", "FIREBIRD_TMP"})
            env.remove(QLatin1String(v));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("isql-fb"), QStringList{QStringLiteral("-q"), QStringLiteral("-b")} + argumentos);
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
