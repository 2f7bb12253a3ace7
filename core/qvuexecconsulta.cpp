#include "core/qvuexecconsulta.h"

#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/sqlfill.h"
#include "platform/sinais.h"

#include <QScopeGuard>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <thread>
#include <utility>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::dataset::Dataset;
using ombrix::dataset::DatasetError;

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString textoErro(const QSqlError &e)
{
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("Erro ao abrir a consulta.") : t;
}

// Moves the fields and rows that the worker read into the caller's dataset (left closed).
void instalaLinhas(Dataset &destino, Dataset &origem)
{
    destino.close();
    destino.clearFields();
    for (int i = 0; i < origem.fieldCount(); ++i)
        destino.addField(origem.field(i));
    for (int i = 0; i < origem.fieldCount(); ++i)
        if (!origem.field(i).calculated)
            destino.storage(i) = std::move(origem.storage(i));
    destino.commitAppendedRows();
}

// A name for a worker's own connection.
QString nomeConexaoTrabalho()
{
    return QStringLiteral("ombrix_consulta_thread_") + QUuid::createUuid().toString(QUuid::Id128);
}

// Opens a worker's connection through the session family's one opening; false with the
// server's message, or the watcher's.
bool abreSessao(QSqlDatabase &db, TCodigoDialeto tipo, QString *erro, const TPreparaConexao &Prepara = {})
{
    QSqlError e;
    if (AbraConexaoVigiada(db, tipo, &e, Prepara))
        return true;
    *erro = textoErro(e);
    return false;
}

// The parameters that a connection is opened with.
QStringList parametrosConexao(const QSqlDatabase &db)
{
    return {db.connectionName(), db.driverName(), db.hostName(), QString::number(db.port()), db.databaseName(),
            db.userName(), db.password(), db.connectOptions()};
}

} // namespace

void InstalaLinhasConsulta(Dataset &Destino, Dataset &Origem)
{
    try {
        instalaLinhas(Destino, Origem);
        Destino.open();
    } catch (const Erro &e) {
        Destino.close();
        throw Erro(e.mensagem(), TipoErro::Dados);
    } catch (const std::exception &e) {
        Destino.close();
        throw Erro(QString::fromUtf8(e.what()), TipoErro::Dados);
    }
}

QString TextoConsultaCancelada() { return QStringLiteral("A consulta ao banco de dados foi cancelada!"); }

// ---------------------------------------------------------------------------------------
// Worker

struct TConexaoAntecipada::Estado {
    QStringList Parametros; // the origin's (parametrosConexao)
    QString Nome;           // the connection opened ahead
    std::thread Abertura;
    // Set by the opening thread before it ends.
    QSqlDatabase Conexao;
    bool Aberta = false;
    bool Preparada = false;

    // Waits for the opening; the connection, now of the calling thread, or invalid (and
    // dropped) when it did not open.
    QSqlDatabase toma()
    {
        if (Abertura.joinable())
            Abertura.join();
        QSqlDatabase db = std::exchange(Conexao, QSqlDatabase());
        if (!db.isValid())
            return db;
        db.driver()->moveToThread(QThread::currentThread());
        if (!Aberta)
            descarta(db);
        return db;
    }

    // One that no worker took is closed.
    ~Estado()
    {
        QSqlDatabase db = toma();
        descarta(db);
    }

    // Closes and forgets the connection (db left invalid).
    void descarta(QSqlDatabase &db)
    {
        if (!db.isValid())
            return;
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(Nome);
    }
};

TConexaoAntecipada::TConexaoAntecipada(const QSqlDatabase &Origem, TCodigoDialeto Dialeto,
                                       std::function<bool(QSqlDatabase &, QString *)> PreparaSessao)
    : m_estado(std::make_shared<Estado>())
{
    Estado &e = *m_estado;
    e.Parametros = parametrosConexao(Origem);
    e.Nome = nomeConexaoTrabalho();
    const QString origem = Origem.connectionName();
    e.Abertura = std::thread([&e, origem, Dialeto, prepara = std::move(PreparaSessao)] {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(origem, e.Nome);
        QString erro;
        // A set-up that fails leaves it to the worker, which reports the failure.
        e.Aberta = e.Preparada = db.isValid() && abreSessao(db, Dialeto, &erro, prepara);
        if (!e.Aberta)
            GravaLog(QStringLiteral("OpenQuery - Conexão antecipada não aberta: ") + erro);
        // Belongs to no thread until the one that takes it pulls it to its own.
        if (db.isValid())
            db.driver()->moveToThread(nullptr);
        e.Conexao = db;
    });
}

// A connection that no worker took is closed with the last holder of its state.
TConexaoAntecipada::~TConexaoAntecipada() = default;

std::shared_ptr<TConexaoAntecipada::Estado> TConexaoAntecipada::Reserva(const QSqlDatabase &Origem)
{
    if (!m_estado || m_estado->Parametros != parametrosConexao(Origem))
        return nullptr;
    return std::exchange(m_estado, nullptr);
}

QSqlDatabase TConexaoAntecipada::Toma(const std::shared_ptr<Estado> &Reservada, QString *Nome, bool *Preparada)
{
    if (!Reservada)
        return QSqlDatabase();
    QSqlDatabase db = Reservada->toma();
    if (db.isValid()) {
        *Nome = Reservada->Nome;
        *Preparada = Reservada->Preparada;
    }
    return db;
}

TThreadQueryOpen::TThreadQueryOpen(const TPedidoConsulta &Pedido, const QString &NomeDataSet, QObject *parent)
    : QThread(parent), m_pedido(Pedido), m_conexaoOrigem(Pedido.Conexao.connectionName()),
      m_nomeDataSet(NomeDataSet), m_threadDestino(QThread::currentThread())
{
    if (Pedido.Antecipada)
        m_antecipada = Pedido.Antecipada->Reserva(Pedido.Conexao);
    m_pedido.Antecipada = nullptr;
    // The worker clones by name; it must not hold the caller's handle on its thread.
    m_pedido.Conexao = QSqlDatabase();
    m_pedido.Destino = nullptr;
}

TThreadQueryOpen::~TThreadQueryOpen()
{
    requestInterruption();
    wait();
}

QString TThreadQueryOpen::IdSessao() const
{
    QMutexLocker l(&m_mutex);
    return m_id;
}

bool TThreadQueryOpen::CancelaAntesDeConectar(QString *Id)
{
    QMutexLocker l(&m_mutex);
    if (!m_conectou) {
        m_canceladoAntes = true;
        return true;
    }
    if (Id)
        *Id = m_id;
    return false;
}

bool TThreadQueryOpen::CanceladoAntesDeConectar() const
{
    QMutexLocker l(&m_mutex);
    return m_canceladoAntes;
}

bool TThreadQueryOpen::InterrompaConsulta(const TSessaoParada &Conta, QObject *Contexto,
                                          std::function<void(bool, const QString &)> Resposta)
{
    QMutexLocker l(&m_mutex);
    return m_executando && TEsperaBanco::Interrompa(m_espera, Conta, Contexto, std::move(Resposta));
}

std::unique_ptr<Dataset> TThreadQueryOpen::TomaLinhas() { return std::move(m_linhas); }

void TThreadQueryOpen::run()
{
    QString nome;
    {
        bool preparada = false;
        QSqlDatabase db = TConexaoAntecipada::Toma(std::exchange(m_antecipada, nullptr), &nome, &preparada);
        const bool aberta = db.isValid();
        if (!aberta) {
            nome = nomeConexaoTrabalho();
            db = QSqlDatabase::cloneDatabase(m_conexaoOrigem, nome);
        }
        executa(db, aberta, preparada);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    // Whatever happened, a cancel that comes now finds the worker done.
    QMutexLocker l(&m_mutex);
    m_conectou = true;
}

void TThreadQueryOpen::executa(QSqlDatabase &db, bool Aberta, bool Preparada)
{
    const TCodigoDialeto tipo = m_pedido.dialeto();
    auto conectou = [this](const QString &id) {
        QMutexLocker l(&m_mutex);
        m_id = id;
        m_conectou = true;
        return !m_canceladoAntes;
    };
    // From the session id on until the statement is done, a kill may be sent again; the
    // connection is closed only after this.
    auto fim = qScopeGuard([this] {
        QMutexLocker l(&m_mutex);
        m_executando = false;
    });
    if (!db.isValid()) {
        conectou(QString());
        m_erro = QStringLiteral("Conexão com o banco de dados não encontrada.");
        return;
    }
    if (!Aberta) {
        QString erro;
        if (!abreSessao(db, tipo, &erro, m_pedido.PreparaSessao)) {
            conectou(QString());
            m_erro = erro;
            return;
        }
        Preparada = true;
    }
    if (m_pedido.PreparaSessao && !Preparada) {
        QString erro;
        if (!m_pedido.PreparaSessao(db, &erro)) {
            conectou(QString());
            m_erro = erro.isEmpty() ? QStringLiteral("Erro ao preparar a sessão do banco de dados.") : erro;
            return;
        }
    }
    QString id = IdSessaoMarcada(db);
    const QString sqlId = TextoIdSessao(tipo);
    if (id.isEmpty() && !sqlId.isEmpty()) {
        QSqlQuery q(db);
        if (q.exec(sqlId) && q.next())
            id = q.value(0).toString().trimmed();
        else
            GravaLog(QStringLiteral("ThreadQueryOpen - Sessão não identificada: ") + textoErro(q.lastError()));
    }
    if (!conectou(id)) {
        m_erro = TextoConsultaCancelada();
        return;
    }
    // The statement may run as long as the server lets it, but not past the program's end
    // or a cancel: a server that no longer answers (not even the stop) has this connection
    // shut down.
    TEsperaBanco espera(db, TEsperaBanco::Tipo::Comando, TEsperaBanco::SoSinal);
    {
        QMutexLocker l(&m_mutex);
        m_executando = !id.isEmpty();
        m_espera = espera.alca();
    }
    emit Conectado(id);

    GravaLog(QStringLiteral("OpenQuery - Abrindo query: ") + m_nomeDataSet);
    auto ds = std::make_unique<Dataset>();
    ds->setObjectName(m_nomeDataSet);
    try {
        ombrix::dataset::openQuery(*ds, db, m_pedido.Sql, m_pedido.Parametros, false, nullptr, m_pedido.Lotes);
    } catch (const ombrix::Erro &e) {
        m_erro = e.mensagem().trimmed().isEmpty() ? QStringLiteral("Erro ao abrir a consulta.") : e.mensagem();
    } catch (const std::exception &e) {
        m_erro = QString::fromUtf8(e.what());
    }
    {
        // No stop of this statement from now on.
        QMutexLocker l(&m_mutex);
        m_executando = false;
    }
    if (espera.Interrompida()) {
        m_interrompida = true;
        m_erro = espera.Motivo() + (m_erro.isEmpty() ? QString() : QLatin1Char(' ') + m_erro);
    }
    if (!m_erro.isEmpty())
        return;
    ds->moveToThread(m_threadDestino);
    m_linhas = std::move(ds);
}

// ---------------------------------------------------------------------------------------
// Runner

TExecutorConsulta::TExecutorConsulta(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<TResultadoConsulta>();
    qRegisterMetaType<ombrix::Erro>();
}

TExecutorConsulta::~TExecutorConsulta() { delete m_thread; }

bool TExecutorConsulta::start(const TPedidoConsulta &Pedido)
{
    if (m_thread)
        return false;
    m_pedido = Pedido;
    m_cancelou = false;
    m_cancelando = false;
    const QString nome =
        !Pedido.NomeDataSet.isEmpty() || !Pedido.Destino ? Pedido.NomeDataSet : Pedido.Destino->objectName();
    m_thread = new TThreadQueryOpen(Pedido, nome);
    // Both arrive queued: the worker emits them on its own thread.
    connect(m_thread, &TThreadQueryOpen::Conectado, this, &TExecutorConsulta::conectado);
    connect(m_thread, &QThread::finished, this, &TExecutorConsulta::fimThread);
    m_thread->start(QThread::LowestPriority);
    emit iniciado();
    return true;
}

bool TExecutorConsulta::cancelavel() const
{
    return ServidorCancelavel(m_pedido.dialeto(), m_pedido.ModoCancelamento);
}

QString TExecutorConsulta::idSessao() const { return m_thread ? m_thread->IdSessao() : QString(); }

void TExecutorConsulta::fimThread()
{
    if (!m_thread)
        return;
    std::unique_ptr<TThreadQueryOpen> t(m_thread);
    m_thread = nullptr;
    t->wait();
    const QString erro = t->Erro();
    // A cancel that reached the server wins, also when the statement ended with rows.
    if (!erro.isEmpty() || m_cancelou) {
        if (m_cancelou) {
            GravaLog(QStringLiteral("ThreadQueryOpen - Mensagem original do KILL SESSION: ") + erro);
            emit failed(Erro(TextoConsultaCancelada(), TipoErro::Cancelado));
        } else if (t->Interrompida()) {
            // The end signal stopped it: told as a cancel, the watcher's reason logged.
            GravaLog(QStringLiteral("ThreadQueryOpen - ") + erro);
            emit failed(Erro(TextoConsultaCancelada(), TipoErro::Cancelado));
        } else {
            emit failed(Erro(erro, TipoErro::Banco));
        }
        return;
    }
    std::unique_ptr<Dataset> linhas = t->TomaLinhas();
    t.reset();
    TResultadoConsulta r;
    if (!m_pedido.Destino) {
        r.Entregue = std::shared_ptr<Dataset>(linhas.release());
        r.DataSet = r.Entregue.get();
        emit finished(r);
        return;
    }
    try {
        // The open handlers run here, once, on the runner's thread.
        InstalaLinhasConsulta(*m_pedido.Destino, *linhas);
    } catch (const Erro &e) {
        emit failed(e);
        return;
    }
    r.DataSet = m_pedido.Destino;
    emit finished(r);
}

void TExecutorConsulta::avisa(const QString &Texto)
{
    GravaLog(QStringLiteral("CancelaConsulta - ") + Texto, true, true);
    if (TMensageiro *m = m_pedido.Contexto.Mensagens)
        m->Mensagem(TTipoMensagem::Aviso, Texto, QStringLiteral("Consultando banco de dados..."));
}

QString TExecutorConsulta::semSegredos(const QString &Texto) const
{
    QString t = Texto;
    if (m_pedido.SenhaKill.size() >= 2)
        t.replace(m_pedido.SenhaKill, QStringLiteral("***"));
    if (m_pedido.UsuarioKill.size() >= 2)
        t.replace(m_pedido.UsuarioKill, QStringLiteral("***"), Qt::CaseInsensitive);
    return t;
}

TSessaoParada TExecutorConsulta::paradaDaSessao(const QString &Id) const
{
    // The same server, the kill-session account; PostgreSQL, MariaDB/MySQL and Firebird
    // stop their own statements with the session's account when none is given.
    const TCodigoDialeto tipo = m_pedido.dialeto();
    TSessaoParada s = SessaoDaConexao(m_pedido.Conexao, tipo, Id);
    s.UsuarioBanco = m_pedido.UsuarioBanco;
    const bool contaPropria = (tipo == TCodigoDialeto::PostgreSQL || tipo == TCodigoDialeto::MySQL ||
                               tipo == TCodigoDialeto::InterBase) &&
                              m_pedido.UsuarioKill.isEmpty();
    if (!contaPropria) {
        s.Usuario = m_pedido.UsuarioKill;
        s.Senha = m_pedido.SenhaKill;
    } else {
        // The watcher's own account is the session's.
        s.Usuario.clear();
        s.Senha.clear();
    }
    return s;
}

bool TExecutorConsulta::cancel() { return cancela(false); }

bool TExecutorConsulta::encerra() { return cancela(true); }

bool TExecutorConsulta::cancela(bool Encerramento)
{
    const bool pode = Encerramento ? ServidorCancelavelNoEncerramento(m_pedido.dialeto()) : cancelavel();
    if (!m_thread || m_cancelando || m_cancelou || !pode)
        return false;
    m_cancelando = true;
    QString id;
    if (m_thread->CancelaAntesDeConectar(&id)) {
        // The statement has not started: it will not run.
        m_cancelou = true;
        m_cancelando = false;
        GravaLog(QStringLiteral("CancelaConsulta - Consulta cancelada antes de iniciar"));
        return true;
    }
    // On the end signal the watcher of the worker's statement cancels it on the servers that
    // take a cancel from the session's own account, and shuts its connection down when the
    // server does not answer: this thread does not wait on that server as well.
    const TCodigoDialeto dialeto = m_pedido.dialeto();
    if (Encerramento && ombrix::EncerramentoPorSinalPedido()) {
        m_cancelando = false;
        if (dialeto == TCodigoDialeto::PostgreSQL || dialeto == TCodigoDialeto::MySQL ||
            dialeto == TCodigoDialeto::InterBase) {
            GravaLog(QStringLiteral("CancelaConsulta - Sessão ") + id +
                     QStringLiteral(" parada pelo encerramento do programa"));
            return true;
        }
        // Oracle and SQL Server: the watcher has only the session's own account, which may
        // not end a session; the kill-session account does it here, within the short limit
        // that every wait has once the program ends.
        TSessaoParada s = paradaDaSessao(id);
        if (s.Usuario.isEmpty())
            s = SessaoDaConexao(m_pedido.Conexao, dialeto, id);
        QString erro;
        if (ParaInstrucaoNoServidor(s, &erro)) {
            m_cancelou = true;
            GravaLog(QStringLiteral("CancelaConsulta - Sessão ") + id + QStringLiteral(" cancelada"));
            return true;
        }
        GravaLog(QStringLiteral("CancelaConsulta - ") + semSegredos(erro), true, true);
        return false;
    }
    // The stop runs on the watcher's thread, never on this one (the window stays alive
    // while a silent server keeps it waiting); its outcome comes back here.
    const bool pedido = m_thread->InterrompaConsulta(paradaDaSessao(id), this, [this, id](bool Aceita, const QString &Erro) {
        m_cancelando = false;
        if (Aceita) {
            m_cancelou = true;
            GravaLog(QStringLiteral("CancelaConsulta - Sessão ") + id + QStringLiteral(" cancelada"));
        } else if (!Erro.isEmpty()) {
            avisa(QStringLiteral("Não foi possível cancelar a consulta!") + CRLF + semSegredos(Erro) + CRLF +
                  QStringLiteral("A consulta continua em execução."));
        }
    });
    if (!pedido)
        m_cancelando = false;
    return pedido;
}
