#include "core/qvfthred.h"

#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvfmensagem.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/sqlfill.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QScreen>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

using ombrix::dataset::Dataset;
using ombrix::dataset::DatasetError;

QString ResultadoQueryThread;
TfrmThreadQueryOpen *frmThreadQueryOpen = nullptr;

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString textoErro(const QSqlError &e)
{
    const QString t = e.text().trimmed();
    return t.isEmpty() ? QStringLiteral("Erro ao abrir a consulta.") : t;
}

// The statement with its bound values written as literals, for the log.
QString textoParaLog(const TComandoSQL &c, int dialeto)
{
    QString r;
    int k = 0;
    for (const QChar ch : c.Texto) {
        if (ch == QLatin1Char('?') && k < c.Parametros.size())
            r += LiteralValorSQL(c.Parametros.at(k++), dialeto);
        else
            r += ch;
    }
    return r;
}

// Moves the fields and rows that the worker read into the caller's dataset and opens it,
// so that its open handlers run here, on the GUI thread.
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

} // namespace

QString TextoConsultaCancelada() { return QStringLiteral("A consulta ao banco de dados foi cancelada!"); }

// ---------------------------------------------------------------------------------------
// Statement texts

bool ServidorCancelavel(int TipoServidor, TModoCancelamento Modo)
{
    if (TipoServidor == dlOracle || TipoServidor == dlSQLServer)
        return true;
    return Modo == TModoCancelamento::TestePostgreSQL && TipoServidor == dlPostgreSQL;
}

QString TextoIdSessao(int TipoServidor)
{
    switch (TipoServidor) {
    case dlOracle: return QStringLiteral("SELECT SYS_CONTEXT('USERENV', 'SID') AS ID FROM DUAL");
    case dlInterBase: return QStringLiteral("SELECT CURRENT_CONNECTION AS ID FROM RDB$DATABASE");
    case dlSQLServer: return QStringLiteral("SELECT @@SPID AS 'ID'");
    case dlPostgreSQL: return QStringLiteral("SELECT pg_backend_pid() AS ID");
    case dlMySQL: return QStringLiteral("SELECT CONNECTION_ID() AS ID");
    default: return {};
    }
}

bool IdSessaoValido(const QString &Id)
{
    if (Id.isEmpty() || Id.size() > 18)
        return false;
    for (const QChar c : Id)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

TComandoSQL TextoSessaoOracle(const QString &Sid, const QString &UsuarioBanco)
{
    TComandoSQL c;
    c.Texto = QStringLiteral("SELECT SID, SERIAL#, USERNAME") + CRLF + QStringLiteral("  FROM V$SESSION") + CRLF +
              QStringLiteral(" WHERE (SID = ?)") + CRLF + QStringLiteral("   AND (UPPER(USERNAME) = ?)");
    c.Parametros = {Sid.toLongLong(), UsuarioBanco.toUpper()};
    return c;
}

QString TextoKillOracle(const QString &Sid, const QString &Serial)
{
    if (!IdSessaoValido(Sid) || !IdSessaoValido(Serial))
        return {};
    return QStringLiteral("ALTER SYSTEM KILL SESSION ") + LiteralTextoSQL(Sid + QStringLiteral(", ") + Serial);
}

QString TextoKillSQLServer(const QString &Spid)
{
    if (!IdSessaoValido(Spid))
        return {};
    return QStringLiteral("KILL ") + Spid;
}

QString TextoCancelaPostgreSQL(const QString &Pid)
{
    if (!IdSessaoValido(Pid))
        return {};
    return QStringLiteral("SELECT pg_cancel_backend(") + Pid + QStringLiteral(")");
}

QRect GeometriaBotaoPainel(const QSize &Painel, int AlturaBotao)
{
    int topo = (Painel.height() - AlturaBotao) / 2;
    int altura = AlturaBotao;
    if (topo <= 2) {
        topo = 2;
        altura = Painel.height() - 4;
    }
    return QRect(2, topo, Painel.width() - 4, altura);
}

// ---------------------------------------------------------------------------------------
// Worker

TThreadQueryOpen::TThreadQueryOpen(const QString &ConexaoOrigem, int TipoServidor, const QString &Sql,
                                   const TOpcoesConsultaThread &Opcoes, const QString &NomeDataSet, QObject *parent)
    : QThread(parent), m_conexaoOrigem(ConexaoOrigem), m_tipo(TipoServidor), m_sql(Sql), m_opcoes(Opcoes),
      m_nomeDataSet(NomeDataSet), m_threadDestino(QThread::currentThread())
{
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

std::unique_ptr<Dataset> TThreadQueryOpen::TomaLinhas() { return std::move(m_linhas); }

void TThreadQueryOpen::run()
{
    static std::atomic<int> contador{0};
    const QString nome = QStringLiteral("ombrix_consulta_thread_%1").arg(++contador);
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(m_conexaoOrigem, nome);
        executa(db);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(nome);
    // Whatever happened, a cancel that comes now finds the worker done.
    QMutexLocker l(&m_mutex);
    m_conectou = true;
}

void TThreadQueryOpen::executa(QSqlDatabase &db)
{
    auto conectou = [this](const QString &id) {
        QMutexLocker l(&m_mutex);
        m_id = id;
        m_conectou = true;
        return !m_canceladoAntes;
    };
    if (!db.isValid()) {
        conectou(QString());
        m_erro = QStringLiteral("Conexão com o banco de dados não encontrada.");
        return;
    }
    if (!db.open()) {
        conectou(QString());
        m_erro = textoErro(db.lastError());
        return;
    }
    for (const QString &cmd : ComandosSessao(m_tipo)) {
        QSqlQuery q(db);
        if (!q.exec(cmd)) {
            conectou(QString());
            m_erro = textoErro(q.lastError());
            return;
        }
    }
    if (m_opcoes.PreparaSessao) {
        QString erro;
        if (!m_opcoes.PreparaSessao(db, &erro)) {
            conectou(QString());
            m_erro = erro.isEmpty() ? QStringLiteral("Erro ao preparar a sessão do banco de dados.") : erro;
            return;
        }
    }
    QString id;
    const QString sqlId = TextoIdSessao(m_tipo);
    if (!sqlId.isEmpty()) {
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
    emit Conectado(id);

    GravaLog(QStringLiteral("OpenQuery - Abrindo query: ") + m_nomeDataSet);
    auto ds = std::make_unique<Dataset>();
    ds->setObjectName(m_nomeDataSet);
    try {
        ombrix::dataset::openQuery(*ds, db, m_sql, m_opcoes.Parametros);
    } catch (const DatasetError &e) {
        m_erro = e.message().trimmed().isEmpty() ? QStringLiteral("Erro ao abrir a consulta.") : e.message();
        return;
    } catch (const std::exception &e) {
        m_erro = QString::fromUtf8(e.what());
        return;
    }
    ds->moveToThread(m_threadDestino);
    m_linhas = std::move(ds);
}

// ---------------------------------------------------------------------------------------
// Wait form

TfrmThreadQueryOpen::TfrmThreadQueryOpen(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmThreadQueryOpen"));
    setWindowTitle(QStringLiteral("Consultando banco de dados..."));
    setFixedSize(227, 70);
    bt_Cancel = new QToolButton(this);
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));
    bt_Cancel->setText(QStringLiteral("Cancelar"));
    bt_Cancel->setGeometry(76, 22, 75, 25);
    connect(bt_Cancel, &QToolButton::clicked, this, &TfrmThreadQueryOpen::bt_CancelClick);
}

TfrmThreadQueryOpen::~TfrmThreadQueryOpen()
{
    if (m_thread) {
        m_thread->requestInterruption();
        m_thread->wait();
        delete m_thread;
    }
    // The button lives on the caller's panel during the call; it goes with the form.
    if (bt_Cancel && bt_Cancel->parent() != this)
        delete bt_Cancel.data();
}

void TfrmThreadQueryOpen::FormShow()
{
    if (m_iniciado)
        return;
    m_iniciado = true;
    m_thread = new TThreadQueryOpen(ConexaoQuery, TipoServidor, Sql, Opcoes, NomeDataSet);
    connect(m_thread, &QThread::finished, this, &TfrmThreadQueryOpen::FimThread);
    if (!ServidorCancelavel(TipoServidor, Opcoes.ModoCancelamento))
        bt_Cancel->hide();
    m_thread->start(QThread::LowestPriority);
}

void TfrmThreadQueryOpen::FimThread()
{
    m_terminou = true;
    if (!Painel && isVisible())
        done(result() == QDialog::Rejected ? QDialog::Accepted : result());
    Painel = nullptr;
    emit Terminado();
}

void TfrmThreadQueryOpen::FormClose()
{
    if (m_thread && m_thread->isRunning())
        m_thread->requestInterruption();
}

void TfrmThreadQueryOpen::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!parentWidget()) {
        if (QScreen *s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    FormShow();
}

void TfrmThreadQueryOpen::closeEvent(QCloseEvent *e)
{
    // No border icons: the form closes when the worker ends.
    if (!m_terminou) {
        e->ignore();
        return;
    }
    FormClose();
    QDialog::closeEvent(e);
}

void TfrmThreadQueryOpen::reject()
{
    if (m_terminou)
        QDialog::reject();
}

void TfrmThreadQueryOpen::bt_CancelClick() { CancelaConsulta(); }

void TfrmThreadQueryOpen::MensagemLocal(const QString &Mensagem, int Tipo, bool MostraDialogo)
{
    MostraMensagem(Mensagem, windowTitle(), Tipo, Opcoes.Arvore, MostraDialogo);
}

QString TfrmThreadQueryOpen::SemSegredos(const QString &Texto) const
{
    QString t = Texto;
    if (SenhaKill.size() >= 2)
        t.replace(SenhaKill, QStringLiteral("***"));
    if (UsuarioKill.size() >= 2)
        t.replace(UsuarioKill, QStringLiteral("***"), Qt::CaseInsensitive);
    return t;
}

bool TfrmThreadQueryOpen::ConectaKill(const QString &Nome, QString *Erro)
{
    QSqlDatabase k = QSqlDatabase::cloneDatabase(ConexaoQuery, Nome);
    if (!k.isValid()) {
        *Erro = QStringLiteral("Conexão com o banco de dados não encontrada.");
        return false;
    }
    // dbGeralKillBeforeConnect: the same server, the kill-session account.
    k.setUserName(UsuarioKill);
    k.setPassword(SenhaKill);
    if (!k.open()) {
        *Erro = SemSegredos(textoErro(k.lastError()));
        return false;
    }
    return true;
}

bool TfrmThreadQueryOpen::MataSessao(const QString &Id, QString *Erro)
{
    static int contador = 0;
    const QString nome = QStringLiteral("ombrix_kill_%1").arg(++contador);
    bool ok = false;
    {
        if (!ConectaKill(nome, Erro)) {
            QSqlDatabase::removeDatabase(nome);
            return false;
        }
        QSqlDatabase dbGeralKill = QSqlDatabase::database(nome, false);
        QSqlQuery quCancela(dbGeralKill);
        auto falhou = [&]() {
            *Erro = SemSegredos(textoErro(quCancela.lastError()));
            return false;
        };
        auto naoLocalizado = [&](const QString &sql) {
            GravaLog(QStringLiteral("ERRO: Processo não localizado!"), true, true);
            if (!sql.isEmpty())
                GravaLog(sql, false);
            *Erro = QStringLiteral("Processo não localizado!");
            return false;
        };
        ok = [&]() {
            if (!IdSessaoValido(Id))
                return naoLocalizado(QString());
            switch (TipoServidor) {
            case dlOracle: {
                const TComandoSQL c = TextoSessaoOracle(Id, UsuarioBanco);
                if (!quCancela.prepare(c.Texto))
                    return falhou();
                for (const QVariant &v : c.Parametros)
                    quCancela.addBindValue(v);
                if (!quCancela.exec())
                    return falhou();
                if (!quCancela.next())
                    return naoLocalizado(textoParaLog(c, dlOracle));
                const QString serial = quCancela.value(1).toString().trimmed();
                quCancela.finish();
                const QString kill = TextoKillOracle(Id, serial);
                if (kill.isEmpty())
                    return naoLocalizado(textoParaLog(c, dlOracle));
                GravaLog(kill, false);
                if (!quCancela.exec(kill))
                    return falhou();
                return true;
            }
            case dlSQLServer: {
                const QString kill = TextoKillSQLServer(Id);
                GravaLog(kill, false);
                if (!quCancela.exec(kill))
                    return falhou();
                return true;
            }
            case dlPostgreSQL: {
                const QString sql = TextoCancelaPostgreSQL(Id);
                GravaLog(sql, false);
                if (!quCancela.exec(sql))
                    return falhou();
                if (!quCancela.next() || !quCancela.value(0).toBool())
                    return naoLocalizado(sql);
                return true;
            }
            default:
                *Erro = QStringLiteral("Processo não localizado!");
                return false;
            }
        }();
        quCancela.finish();
        dbGeralKill.close();
    }
    QSqlDatabase::removeDatabase(nome);
    return ok;
}

bool TfrmThreadQueryOpen::CancelaConsulta()
{
    if (!m_thread || m_terminou || m_cancelando || m_cancelou)
        return false;
    if (!ServidorCancelavel(TipoServidor, Opcoes.ModoCancelamento))
        return false;
    m_cancelando = true;
    const bool sim = MostraMensagem(QStringLiteral("Confirma cancelar consulta?"), QStringLiteral("Interrogação"), 3,
                                    nullptr, true);
    if (!sim || m_terminou) {
        m_cancelando = false;
        return false;
    }
    QString id;
    if (m_thread->CancelaAntesDeConectar(&id)) {
        // The statement has not started: it will not run.
        m_cancelou = true;
        m_cancelando = false;
        GravaLog(QStringLiteral("CancelaConsulta - Consulta cancelada antes de iniciar"));
        return true;
    }
    QString erro;
    const bool ok = MataSessao(id, &erro);
    m_cancelando = false;
    if (ok) {
        m_cancelou = true;
        GravaLog(QStringLiteral("CancelaConsulta - Sessão ") + id + QStringLiteral(" cancelada"));
        return true;
    }
    const QString msg = QStringLiteral("Não foi possível cancelar a consulta!") + CRLF + erro + CRLF +
                        QStringLiteral("A consulta continua em execução.");
    GravaLog(QStringLiteral("CancelaConsulta - ") + msg, true, true);
    MensagemLocal(msg, 1, false);
    return false;
}

// ---------------------------------------------------------------------------------------

QString AbreQueryThread(const QSqlDatabase &Conexao, Dataset &DataSet, const QString &Sql,
                        const QString &UsuarioBanco, QString &Resultado, int TipoServidor, QWidget *Painel,
                        const QString &SenhaKill, const QString &UsuarioKill, const TOpcoesConsultaThread &Opcoes)
{
    ResultadoQueryThread.clear();
    Resultado.clear();
    {
        TfrmThreadQueryOpen form;
        // A call made while another waits (the server's timer runs in the wait loop) gives
        // the form reference back when it ends.
        struct Limpa {
            TfrmThreadQueryOpen *anterior = frmThreadQueryOpen;
            ~Limpa() { frmThreadQueryOpen = anterior; }
        } limpa;
        frmThreadQueryOpen = &form;
        form.ConexaoQuery = Conexao.connectionName();
        form.UsuarioBanco = UsuarioBanco;
        form.TipoServidor = TipoServidor;
        form.Painel = Painel;
        form.UsuarioKill = UsuarioKill;
        form.SenhaKill = SenhaKill;
        form.Sql = Sql;
        form.NomeDataSet = DataSet.objectName();
        form.Opcoes = Opcoes;

        if (!Painel) {
            form.exec();
        } else {
            const QPointer<QWidget> painel(Painel);
            QToolButton *bt = form.bt_Cancel.data();
            bt->setAutoRaise(true);
            const int altura = bt->height();
            bt->setParent(Painel);
            bt->setGeometry(GeometriaBotaoPainel(Painel->size(), altura));
            bt->show();
            Painel->show();
            form.FormShow();
            if (!form.Terminou()) {
                QEventLoop espera;
                QObject::connect(&form, &TfrmThreadQueryOpen::Terminado, &espera, &QEventLoop::quit);
                espera.exec();
            }
            if (painel)
                painel->hide();
        }

        TThreadQueryOpen *t = form.Thread();
        t->wait();
        const QString erro = t->Erro();
        if (!erro.isEmpty()) {
            if (form.Cancelou()) {
                GravaLog(QStringLiteral("ThreadQueryOpen - Mensagem original do KILL SESSION: ") + erro);
                ResultadoQueryThread = TextoConsultaCancelada();
            } else {
                ResultadoQueryThread = erro;
            }
        } else if (std::unique_ptr<Dataset> linhas = t->TomaLinhas()) {
            try {
                instalaLinhas(DataSet, *linhas);
            } catch (const std::exception &e) {
                DataSet.close();
                ResultadoQueryThread = QString::fromUtf8(e.what());
            }
            if (ResultadoQueryThread.isEmpty())
                DataSet.open(); // the open handlers run here, once, on the GUI thread
        }
    }
    Resultado = ResultadoQueryThread;
    return ResultadoQueryThread;
}
