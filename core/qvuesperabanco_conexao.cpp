// The one opening of a connection to a server, and the stop of a session's statement
// through a connection of its own (see core/qvuesperabanco.h).
#include "core/qvuesperabanco.h"

#include "core/qvucontexto.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "platform/dataset/comandosql.h"
#include "platform/sinais.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

namespace {
// The mark of an error of a wait that the watcher cut (QSqlError::nativeErrorCode).
const QString CodigoEsperaInterrompida = QStringLiteral("OMBRIX_ESPERA_INTERROMPIDA");
} // namespace

bool AbraConexaoVigiada(QSqlDatabase &Conexao, TCodigoDialeto Dialeto, QSqlError *Erro, const TPreparaConexao &Prepara,
                        int Limite)
{
    TEsperaBanco espera(Conexao, TEsperaBanco::Tipo::Abertura, Limite);
    const auto falha = [&](const QSqlError &Motivo) {
        if (Erro)
            *Erro = espera.Interrompida()
                        ? QSqlError(espera.Motivo(), QString(), QSqlError::ConnectionError, CodigoEsperaInterrompida)
                        : Motivo;
        Conexao.close();
        return false;
    };
    const auto texto = [](const QString &Texto) { return QSqlError(Texto, QString(), QSqlError::ConnectionError); };
    const bool aberta = Conexao.open();
    // The database's client library may have taken the end signals over on the way.
    ombrix::ReinstalaEncerramentoPorSinal();
    if (!aberta)
        return falha(Conexao.lastError());
    // Its sockets and session, for the watch of its statements.
    MarqueConexaoAberta(Conexao, &espera);
    // One statement a text: a dictionary fragment never brings a statement of its own.
    if (!ombrix::dataset::DesligaVariosComandos(Conexao))
        return falha(texto(QStringLiteral("O banco recusou a sessão de um comando por vez.")));
    // The session settings that the dialect's fragments rely on ("||" concatenates on
    // MariaDB only with them): without them a statement would give other rows.
    for (const QString &c : ComandosSessao(Dialeto)) {
        QSqlQuery q(Conexao);
        if (!q.exec(c)) {
            GravaLog(QStringLiteral("AbraConexaoVigiada - Erro ao preparar a sessao: ") + q.lastError().text());
            return falha(q.lastError());
        }
    }
    if (Prepara) {
        QString e;
        if (!Prepara(Conexao, &e))
            return falha(texto(e.isEmpty() ? QStringLiteral("Erro ao preparar a sessão do banco de dados.") : e));
    }
    return !espera.Interrompida() || falha(QSqlError());
}

bool EsperaInterrompida(const QSqlError &Erro) { return Erro.nativeErrorCode() == CodigoEsperaInterrompida; }

namespace {
// The stop's statements on the open connection k (see ParaInstrucaoNoServidor).
bool paraNaConexao(QSqlDatabase &k, const TSessaoParada &S, QString *Erro)
{
    QSqlQuery q(k);
    const auto falhou = [&] {
        const QString t = q.lastError().text().trimmed();
        *Erro = t.isEmpty() ? QStringLiteral("Erro ao cancelar a instrução.") : t;
        return false;
    };
    const auto naoLocalizado = [&](const QString &Sql) {
        GravaLog(QStringLiteral("ERRO: Processo não localizado!"), true, true);
        if (!Sql.isEmpty())
            GravaLog(Sql, false);
        *Erro = QStringLiteral("Processo não localizado!");
        return false;
    };
    // The stop's statement goes to the log before it runs.
    const auto executa = [&](const QString &Sql) {
        GravaLog(Sql, false);
        return q.exec(Sql);
    };
    if (!IdSessaoValido(S.Id))
        return naoLocalizado(QString());
    switch (S.Dialeto) {
    case TCodigoDialeto::Oracle: {
        const TComandoSQL c = TextoSessaoOracle(S.Id, S.UsuarioBanco);
        if (!q.prepare(c.Texto))
            return falhou();
        for (const QVariant &v : c.Parametros)
            q.addBindValue(v);
        if (!q.exec())
            return falhou();
        const QString log = TextoComandoLiteral(c, ContextoDoDialeto(TCodigoDialeto::Oracle));
        if (!q.next())
            return naoLocalizado(log);
        const QString serial = q.value(1).toString().trimmed();
        q.finish();
        const QString kill = TextoKillOracle(S.Id, serial);
        if (kill.isEmpty())
            return naoLocalizado(log);
        return executa(kill) || falhou();
    }
    case TCodigoDialeto::SQLServer: return executa(TextoKillSQLServer(S.Id)) || falhou();
    case TCodigoDialeto::PostgreSQL: {
        const QString sql = TextoCancelaPostgreSQL(S.Id);
        if (!executa(sql))
            return falhou();
        if (!q.next() || !q.value(0).toBool())
            return naoLocalizado(sql);
        return true;
    }
    case TCodigoDialeto::MySQL: return executa(TextoCancelaMySQL(S.Id)) || falhou();
    // No row when the statement is between two steps: the caller sends it again meanwhile.
    case TCodigoDialeto::InterBase: return executa(TextoCancelaFirebird(S.Id)) || falhou();
    default: *Erro = QStringLiteral("Processo não localizado!"); return false;
    }
}
} // namespace

bool ParaInstrucaoNoServidor(const TSessaoParada &Sessao, QString *Erro, bool *SemConexao, int Limite,
                             const std::function<void(QSqlDatabase &)> &Antes, bool *SemResposta)
{
    if (SemConexao)
        *SemConexao = false;
    if (SemResposta)
        *SemResposta = false;
    const QString nome = QStringLiteral("ombrix_para_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase k = QSqlDatabase::addDatabase(Sessao.Driver, nome);
        if (!k.isValid()) {
            *Erro = QStringLiteral("Conexão com o banco de dados não encontrada.");
        } else {
            k.setHostName(Sessao.Host);
            if (Sessao.Porta > 0)
                k.setPort(Sessao.Porta);
            k.setDatabaseName(Sessao.Banco);
            k.setUserName(Sessao.Usuario);
            k.setPassword(Sessao.Senha);
            k.setConnectOptions(Sessao.Opcoes);
            // The opening and the stop are one wait: a silent server cuts it, not the caller.
            bool aberta = false;
            const auto para = [&](QSqlDatabase &Db, QString *) {
                aberta = true;
                if (Antes)
                    Antes(Db);
                ok = paraNaConexao(Db, Sessao, Erro);
                return true;
            };
            QSqlError e;
            const bool inteira = AbraConexaoVigiada(k, Sessao.Dialeto, &e, para, Limite);
            if (!aberta || (!inteira && !ok)) {
                if (!aberta || EsperaInterrompida(e)) {
                    const QString t = e.text().trimmed();
                    *Erro = t.isEmpty() ? QStringLiteral("Erro ao abrir a conexão.") : t;
                }
                if (SemConexao && !aberta)
                    *SemConexao = true;
                if (SemResposta && EsperaInterrompida(e))
                    *SemResposta = true;
            }
            k.close();
        }
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}
