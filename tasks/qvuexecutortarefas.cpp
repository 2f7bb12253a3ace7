#include "tasks/qvuexecutortarefas.h"

#include "core/qvuesperabanco.h"
#include "core/qvucache_sql.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/machine.h"
#include "tasks/qvugravalogconsulta.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cerrno>
#include <signal.h>

using ombrix::Erro;
using ombrix::TipoErro;

namespace {
const int ImagemTarefa = 28;
const int ImagemFalha = 22;

QString indisponivel(const QString &Oque) { return Oque + QStringLiteral(" não está disponível."); }

QString chave(const TDadosAgenda &T) { return T.CodFil + QLatin1Char('|') + T.Sequen.toString(); }

// An empty text that a driver binds as '' (a null QString is bound as NULL, which no
// condition "= ?" meets).
QString naoNulo(const QString &Texto) { return Texto.isNull() ? QString(QLatin1String("")) : Texto; }

bool caminhoSeguro(const QString &Caminho)
{
    QString c = Caminho;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !c.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// The cube report's link path of view Visao: its file name up to the first "." +
// " (Visão - <view>)." + the extension, in the link's folder.
QString linkDaVisao(const QString &Caminho, const QString &Visao, const QString &Extensao)
{
    QFileInfo f(Caminho);
    return QDir(f.path()).filePath(f.fileName().section(QLatin1Char('.'), 0, 0) + QStringLiteral(" (Visão - ") +
                                   NomeArquivoSaida(Visao) + QStringLiteral(").") + Extensao);
}

QString semArquivo(const QString &Arquivo, const QString &Pasta)
{
    return QStringLiteral("O nome do arquivo \"") + Arquivo + QStringLiteral("\" sairia da pasta \"") + Pasta +
           QStringLiteral("\": nada foi gravado.");
}

void copiaSobrescrevendo(const QString &Origem, const QString &Destino)
{
    if (!caminhoSeguro(Destino))
        throw Erro(QStringLiteral("Caminho inválido: ") + Destino);
    QDir().mkpath(QFileInfo(Destino).absolutePath());
    if (QFileInfo::exists(Destino) && !QFile::remove(Destino))
        throw Erro(QStringLiteral("Não foi possível substituir o arquivo ") + Destino);
    if (!QFile::copy(Origem, Destino))
        throw Erro(QStringLiteral("Não foi possível copiar o arquivo ") + Origem + QStringLiteral(" para ") + Destino);
}
} // namespace

QString TextoInicioExecucao(const TExecucaoTarefa &E)
{
    return QStringLiteral("Execução iniciada da tarefa ") + E.Titulo + QStringLiteral(" (") + E.CodFil +
           QLatin1Char('/') + E.Sequen.toString() + QLatin1Char(')');
}

bool LeTextoInicioExecucao(const QString &Texto, TExecucaoTarefa *E)
{
    static const QRegularExpression re(
        QStringLiteral("^Execução iniciada da tarefa (.*) \\(([^()/]*)/([^()/]*)\\)$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(Texto.trimmed());
    if (!m.hasMatch())
        return false;
    E->Titulo = m.captured(1);
    E->CodFil = m.captured(2);
    E->Sequen = m.captured(3);
    return true;
}

QString TextoExecucaoInterrompida(const TExecucaoTarefa &E)
{
    return QStringLiteral("Execução interrompida: a tarefa ") + E.Titulo + QStringLiteral(" começou em ") +
           E.Inicio.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
           QStringLiteral(" e não terminou (o programa foi encerrado durante a execução).");
}

TBaseTarefas::~TBaseTarefas() = default;

TBaseTarefasSQL::TBaseTarefasSQL(QSqlDatabase Conexao, const TContextoSessao &Contexto)
    : m_conexao(std::move(Conexao)), m_contexto(Contexto)
{
}

std::vector<TDadosAgenda> TBaseTarefasSQL::LeAgenda()
{
    TEsperaBanco espera(m_conexao);
    QSqlQuery q(m_conexao);
    q.setForwardOnly(true);
    if (!q.exec(SQLAgenda(m_contexto.codigo(), m_contexto.Schema)))
        throw Erro(TextoErroConsulta(q, QStringLiteral("Erro ao ler a agenda.")), TipoErro::Banco);
    std::vector<TDadosAgenda> l;
    while (q.next())
        l.push_back(TDadosAgenda::DoRegistro(q.record()));
    return l;
}

bool TBaseTarefasSQL::GravaProximaExecucao(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
                                           const TMomentoTarefa &Agora)
{
    // Whole seconds in the literal: a DATHOR with milliseconds is still due.
    const TMomentoTarefa limite{Agora.Data, QTime(Agora.Hora.hour(), Agora.Hora.minute(), Agora.Hora.second())};
    const TMomentoTarefa vencida = limite.Hora.addSecs(1) < limite.Hora
                                       ? TMomentoTarefa{limite.Data.addDays(1), QTime(0, 0)}
                                       : TMomentoTarefa{limite.Data, limite.Hora.addSecs(1)};
    GravaLog(QStringLiteral("ProximaDataExecucao - Inicio"));
    try {
        const int linhas = ExecutaComandoTarefa(
            m_conexao, m_contexto, ComandoProximaExecucao(m_contexto, Proxima, Tarefa.CodFil, Tarefa.Sequen, vencida));
        GravaLog(QStringLiteral("ProximaDataExecucao - Fim"));
        return linhas == 1;
    } catch (const Erro &e) {
        GravaLog(QStringLiteral("ProximaDataExecucao - ") + e.mensagem(), true, true);
        throw;
    }
}

void TBaseTarefasSQL::SuspendeTarefa(const TDadosAgenda &Tarefa)
{
    TComandoSQL c;
    c.Texto = QStringLiteral("UPDATE ") + m_contexto.Schema + QStringLiteral("OX_TAR SET FLGEST = 1 WHERE ") +
              CondicaoChaveTarefa(Tarefa.CodFil, Tarefa.Sequen, c.Parametros);
    ExecutaComandoTarefa(m_conexao, m_contexto, c);
}

void TBaseTarefasSQL::GravaLogExecucao(const TLogConsulta &Log)
{
    TLogConsulta l = Log;
    if (l.NomeComputador.isEmpty() && l.FilialUsuario.isEmpty() && l.CodigoUsuario.isEmpty()) {
        l.NomeComputador = naoNulo(Computador);
        l.FilialUsuario = naoNulo(FilialUsuario);
        l.CodigoUsuario = naoNulo(CodigoUsuario);
        l.Servidor = true;
    }
    GravaLogConsulta(m_conexao, m_contexto, l);
}

namespace {
QString processo(qint64 Pid) { return QStringLiteral("PID ") + QString::number(Pid); }

bool processoAtivo(qint64 Pid) { return Pid > 0 && (::kill(pid_t(Pid), 0) == 0 || errno == EPERM); }

// The condition on this server's start records.
QString condicaoInicios(const TBaseTarefasSQL &B, QVariantList &Parametros)
{
    Parametros << naoNulo(B.Computador) << naoNulo(B.FilialUsuario) << naoNulo(B.CodigoUsuario);
    return QStringLiteral("QTDLIN = ") + QString::number(LinhasInicioExecucao) +
           QStringLiteral(" AND SERVER = 'T' AND NOMCOM = ? AND FILUSU = ? AND CODUSU = ?");
}
} // namespace

void TBaseTarefasSQL::RegistraInicio(const TExecucaoTarefa &E)
{
    TLogConsulta l;
    l.DataHora = E.Inicio;
    l.Nome = E.Nome;
    l.Linhas = LinhasInicioExecucao;
    l.Sql = processo(E.Processo);
    l.Mensagens = TextoInicioExecucao(E);
    GravaLogExecucao(l);
}

void TBaseTarefasSQL::RegistraFim(const TExecucaoTarefa &E)
{
    TComandoSQL c;
    c.Texto = QStringLiteral("DELETE FROM ") + m_contexto.Schema + QStringLiteral("OX_HND WHERE ") +
              condicaoInicios(*this, c.Parametros) + QStringLiteral(" AND SQLTXT = ?");
    c.Parametros << processo(E.Processo);
    ExecutaComandoTarefa(m_conexao, m_contexto, c);
}

std::vector<TExecucaoTarefa> TBaseTarefasSQL::LeInterrompidas()
{
    TComandoSQL c;
    c.Texto = QStringLiteral("SELECT DATHOR, NOMCON, LOGCON, SQLTXT FROM ") + m_contexto.Schema +
              QStringLiteral("OX_HND WHERE ") + condicaoInicios(*this, c.Parametros) + QStringLiteral(" ORDER BY DATHOR");
    TEsperaBanco espera(m_conexao);
    QSqlQuery q(m_conexao);
    q.setForwardOnly(true);
    ExecutaComandoSQL(q, c);
    const qint64 proprio = QCoreApplication::applicationPid();
    std::vector<TExecucaoTarefa> l;
    while (q.next()) {
        TExecucaoTarefa e;
        if (!LeTextoInicioExecucao(q.value(2).toString(), &e))
            e.Titulo = q.value(1).toString();
        e.Inicio = q.value(0).toDateTime();
        e.Nome = q.value(1).toString();
        bool ok = false;
        e.Processo = q.value(3).toString().trimmed().mid(4).toLongLong(&ok);
        // Another instance's run in progress (another user of this computer logged in as
        // the same user) is not an interrupted one.
        const bool ativo = ok && e.Processo != proprio &&
                           (ProcessoAtivo ? ProcessoAtivo(e.Processo) : processoAtivo(e.Processo));
        if (!ativo)
            l.push_back(e);
    }
    return l;
}

bool TBaseTarefasSQL::EnfileiraEmail(const TEmailTarefa &Email) { return EnvieEmail(m_conexao, m_contexto, Email); }

TExecutorTarefas::TExecutorTarefas(TBaseTarefas &Base, TAcoesExecucao Acoes, TArvoreExecucao Arvore)
    : m_base(Base), m_acoes(std::move(Acoes)), m_arvore(std::move(Arvore))
{
}

int TExecutorTarefas::mensagem(int No, const QString &Texto, int Imagem)
{
    m_mensagens << Texto;
    if (Imagem == ImagemFalha)
        GravaLog(QStringLiteral("InicializaServer - ") + Texto, true, true);
    return m_arvore.IncluiMensagem ? m_arvore.IncluiMensagem(No, Texto, Imagem) : -1;
}

int TExecutorTarefas::ExecutaPassagem()
{
    int executadas = 0;
    // Tasks this pass already handled without moving them (claimed by another server, or
    // a row the update does not reach): left alone until the next pass.
    QSet<QString> deLado;
    // The agenda is read, its due tasks run in DATHOR order, and it is read again until
    // nothing is due: each claim checks in the database that its task is still active and
    // due, so a change made meanwhile by the editor or another server is respected.
    while (!fechando()) {
        const TMomentoTarefa agora = TMomentoTarefa::De(ombrix::agora());
        std::vector<TDadosAgenda> vencidas;
        for (TDadosAgenda &t : m_base.LeAgenda()) {
            if (!t.DataHora.valido() || deLado.contains(chave(t)))
                continue;
            if (agora < t.DataHora)
                break;
            vencidas.push_back(std::move(t));
        }
        if (vencidas.empty())
            break;
        for (const TDadosAgenda &tarefa : vencidas) {
            if (fechando())
                break;
            if (executaTarefa(tarefa, agora, deLado))
                ++executadas;
        }
    }
    return executadas;
}

bool TExecutorTarefas::executaTarefa(const TDadosAgenda &tarefa, const TMomentoTarefa &agora, QSet<QString> &deLado)
{
    deLado.insert(chave(tarefa));
    const int falhasAntes = m_falhas;
    const auto resultado = qScopeGuard([&] { m_ultimas.insert(chave(tarefa), m_falhas > falhasAntes); });

    std::optional<TProximaExecucao> seguinte;
    QString erro;
    try {
        seguinte = CalculaProximaExecucao(agora, tarefa.DataHora, tarefa.Repeticao, tarefa.DataMaxima);
    } catch (const Erro &e) {
        erro = e.mensagem();
    }
    if (!seguinte) {
        // Settings the editor never saves: the task is suspended so it cannot run on every pass.
        ++m_falhas;
        const int no = m_arvore.IncluiTarefa ? m_arvore.IncluiTarefa(tarefa.Titulo) : -1;
        const QString texto = erro + QStringLiteral(" A tarefa foi suspensa.");
        m_mensagens.clear();
        m_textoTarefa = tarefa.Titulo;
        mensagem(no, texto, ImagemFalha);
        TLogConsulta log;
        log.Nome = TituloPadraoTarefa(tarefa.NomCon);
        gravaLog(log, no);
        m_textoTarefa.clear();
        try {
            m_base.SuspendeTarefa(tarefa);
        } catch (const Erro &e) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
        }
        emailErro(tarefa, QStringLiteral("Erro: ") + tarefa.Titulo, texto);
        return false;
    }

    // The start record comes first: a run that never ends leaves it behind.
    TExecucaoTarefa execucao;
    const QDateTime inicio = ombrix::agora();
    execucao.Inicio = QDateTime(inicio.date(), QTime(inicio.time().hour(), inicio.time().minute(), inicio.time().second()));
    execucao.Nome = QFileInfo(CaminhoFormatoTarefa(tarefa.PastaFormatos, tarefa.NomCon)).fileName();
    if (execucao.Nome.isEmpty())
        execucao.Nome = TituloPadraoTarefa(tarefa.NomCon);
    execucao.Titulo = tarefa.Titulo;
    execucao.CodFil = tarefa.CodFil;
    execucao.Sequen = tarefa.Sequen;
    execucao.Processo = QCoreApplication::applicationPid();
    m_base.RegistraInicio(execucao);

    if (AntesDaTarefa)
        AntesDaTarefa();
    m_textoTarefa =
        tarefa.Titulo + QStringLiteral(" (") + inicio.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char(')');
    const int no = m_arvore.IncluiTarefa ? m_arvore.IncluiTarefa(m_textoTarefa) : -1;
    bool certo = false;
    try {
        certo = InicializaServer(tarefa, no);
    } catch (const std::exception &e) {
        const QString m = QString::fromUtf8(e.what());
        GravaLog(QStringLiteral("TimerServerTimer - ") + m, true, true);
        mensagem(no, m, ImagemFalha);
        emailErro(tarefa, QStringLiteral("Erro: ") + tarefa.Titulo, m);
        // A run that an exception cut short is a failed run too.
        if (!fechando()) {
            TLogConsulta log;
            log.Nome = execucao.Nome;
            gravaLog(log, no);
        }
    }
    m_textoTarefa.clear();
    if (!certo)
        ++m_falhas;
    // A closing program ends the run where it stands: no next run (the task runs again
    // at the next start), and the run is told as interrupted now. When the database
    // cannot take that, the start record stays and the next start tells it.
    auto interrompida = [&] {
        try {
            informaInterrompida(execucao, &tarefa, no);
        } catch (const Erro &e) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
        }
        return true;
    };
    if (fechando())
        return interrompida();
    try {
        if (!m_base.GravaProximaExecucao(tarefa, *seguinte, agora))
            GravaLog(QStringLiteral("TimerServerTimer - tarefa alterada durante a execução, próxima execução "
                                    "mantida: ") +
                     tarefa.Titulo);
    } catch (const Erro &e) {
        GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
        // The program was asked to end while the task's row was held by someone else: the
        // run is told interrupted (it runs again at the next start).
        if (fechando())
            return interrompida();
        throw;
    }
    m_base.RegistraFim(execucao);
    return true;
}

void TExecutorTarefas::emailErro(const TDadosAgenda &Tarefa, const QString &Assunto, const QString &Causa)
{
    if (Tarefa.EmaErr.isEmpty())
        return;
    TEmailTarefa e;
    e.Destinatarios = Tarefa.EmaErr;
    e.Assunto = Assunto;
    e.Remetente = Tarefa.EMailRemetente;
    e.Erro = Causa.isEmpty() ? QStringLiteral("Erro desconhecido.") : Causa;
    m_base.EnfileiraEmail(e);
}

int TExecutorTarefas::VerificaInterrompidas()
{
    const std::vector<TExecucaoTarefa> interrompidas = m_base.LeInterrompidas();
    if (interrompidas.empty())
        return 0;
    const std::vector<TDadosAgenda> agenda = m_base.LeAgenda();
    for (const TExecucaoTarefa &e : interrompidas) {
        const TDadosAgenda *tarefa = nullptr;
        for (const TDadosAgenda &t : agenda)
            if (t.CodFil == e.CodFil && t.Sequen.toString() == e.Sequen.toString())
                tarefa = &t;
        informaInterrompida(e, tarefa, -1);
    }
    return int(interrompidas.size());
}

void TExecutorTarefas::informaInterrompida(const TExecucaoTarefa &E, const TDadosAgenda *Tarefa, int No)
{
    const QString texto = TextoExecucaoInterrompida(E);
    const int no = No >= 0 || !m_arvore.IncluiTarefa ? No : m_arvore.IncluiTarefa(E.Titulo);
    m_mensagens.clear();
    mensagem(no, texto, ImagemFalha);
    TLogConsulta log;
    log.DataHora = ombrix::agora();
    log.Nome = E.Nome;
    log.Mensagens = texto;
    m_base.GravaLogExecucao(log);
    if (Tarefa)
        emailErro(*Tarefa, QStringLiteral("Erro: Execução interrompida da tarefa ") + E.Titulo, texto);
    m_base.RegistraFim(E);
}

void TExecutorTarefas::salveArquivosEmail(const TTarefa &Acao, const QString &Link, const QStringList &Gerados,
                                          const QStringList &Visoes, int Indice, QStringList &Anexos)
{
    const QString arquivo = ObtemNomeArquivoVisao(Acao, Visoes, Indice) + QLatin1Char('.') + Acao.Extensao;
    const bool dados = Acao.Extensao == QLatin1String("TXT") || Acao.Extensao == QLatin1String("QVD");
    if (Link.startsWith(QLatin1String("::LINK::"))) {
        QString caminho = Link.mid(8);
        if (Acao.TipoPagina == TTipoPaginaTarefa::RelatorioCubo && Visoes.size() > 1 && !dados)
            caminho = linkDaVisao(caminho, Visoes.value(Indice), Acao.Extensao);
        const QString pasta = QFileInfo(Link.mid(8)).path();
        if (!ArquivoDentroDaPasta(caminho, pasta))
            throw Erro(semArquivo(caminho, pasta));
        if (dados || Gerados.isEmpty()) {
            copiaSobrescrevendo(arquivo, caminho);
            Anexos << caminho;
            return;
        }
        const QStringList nomes = NomesCopiasLink(caminho, Acao.Extensao, int(Gerados.size()));
        for (int i = 0; i < Gerados.size(); ++i) {
            copiaSobrescrevendo(Gerados.at(i), nomes.at(i));
            Anexos << nomes.at(i);
        }
        return;
    }
    if (!m_acoes.ArquivaAnexo)
        throw Erro(indisponivel(QStringLiteral("O arquivo de anexos do servidor")));
    const QStringList lista = dados || Gerados.isEmpty() ? QStringList{arquivo} : Gerados;
    for (const QString &f : lista) {
        Anexos << m_acoes.ArquivaAnexo(f);
        // The filed copy is the one the mail takes (encrypted when the archive is): the
        // plain one written for it in the temporary folder goes.
        if (!PastaTemporaria.isEmpty() && ArquivoDentroDaPasta(f, PastaTemporaria))
            QFile::remove(f);
    }
}

bool TExecutorTarefas::InicializaServer(const TDadosAgenda &Tarefa, int No)
{
    GravaLog(QStringLiteral("InicializaServer - Inicio"));
    struct Fim { ~Fim() { GravaLog(QStringLiteral("InicializaServer - Fim")); } } fim;
    m_mensagens.clear();

    const QString formato = CaminhoFormatoTarefa(Tarefa.PastaFormatos, Tarefa.NomCon);
    if (formato.isEmpty() || !QFileInfo(formato).isFile()) {
        const QString mostrado = formato.isEmpty() ? Tarefa.PastaFormatos + Tarefa.NomCon : formato;
        return falhaTarefa(Tarefa, No,
                           QStringLiteral("Não foi possível executar esta tarefa pois o arquivo \"") + mostrado +
                               QStringLiteral("\" não foi encontrado!"));
    }
    // An analysis that cannot be read ends the task here: its actions would each fail (and
    // warn) on their own, and its e-mail would go out with nothing attached.
    if (const QString motivo = m_acoes.VerificaFormato ? m_acoes.VerificaFormato(formato) : QString();
        !motivo.isEmpty())
        return falhaTarefa(Tarefa, No,
                           QStringLiteral("Não foi possível executar esta tarefa pois o arquivo \"") + formato +
                               QStringLiteral("\" não pôde ser lido: ") + motivo);
    const QString padrao = TituloPadraoTarefa(Tarefa.NomCon);
    const QString titulo = m_acoes.TituloFormato ? m_acoes.TituloFormato(formato, padrao) : padrao;
    if (Tarefa.Consulta || Tarefa.Decisor) {
        GravaLog(QStringLiteral("InicializaServer - TITTAR : ") + Tarefa.Titulo);
        GravaLog(QStringLiteral("InicializaServer - APEUSU : ") + Tarefa.ApeUsu);
        GravaLog(QStringLiteral("InicializaServer - FORMATO: ") + formato);
    }
    const std::vector<TTarefa> acoes =
        MontaAcoesTarefa(Tarefa, formato, titulo, PastaTemporaria,
                         CaminhoFormatoTarefa(PastaFormatosServidor, Tarefa.NomCon));
    if (acoes.empty())
        return falhaTarefa(Tarefa, No,
                           QStringLiteral("Não foi possível executar a tarefa pois não foram configurados e-mail ou "
                                          "caminho para salvar!"));

    bool registraLog = true, tudoCerto = true;
    const int passo = 100 / int(acoes.size());
    QString aberto;
    QStringList anexos;
    // The file for the e-mail was not made, or was made but could not be filed or copied.
    bool falhouSalvarEmail = false, falhouAnexar = false, cuboSemDimensoes = false;
    for (size_t i = 0; i < acoes.size(); ++i) {
        const TTarefa &a = acoes[i];
        const int noAcao = mensagem(No, a.Mensagem, -1);
        QString erro;
        auto falha = [&erro](const QString &m) { erro = m.isEmpty() ? QStringLiteral("Erro desconhecido.") : m; };
        try {
            if (a.Acao != TAcaoTarefa::EnviarEmail && a.Formato != aberto) {
                if (!m_acoes.AbreFormato)
                    falha(indisponivel(QStringLiteral("A execução de formatos salvos")));
                else if (m_acoes.AbreFormato(a.Formato, &erro))
                    aberto = a.Formato;
                else
                    falha(erro);
            }
            auto irPara = [&](TTipoPaginaTarefa p) {
                if (!erro.isEmpty())
                    return false;
                GravaLog(QStringLiteral("InicializaServer - IrParaPagina ") + QString::number(int(p)));
                if (!m_acoes.IrParaPagina) {
                    falha(indisponivel(QStringLiteral("A página de destino da ação")));
                    return false;
                }
                if (!m_acoes.IrParaPagina(p, &erro)) {
                    falha(erro);
                    return false;
                }
                return true;
            };
            if (erro.isEmpty()) {
                switch (a.Acao) {
                case TAcaoTarefa::Imprimir:
                    if (irPara(a.TipoPagina)) {
                        if (!m_acoes.Imprime)
                            falha(indisponivel(QStringLiteral("A impressão")));
                        else if (!m_acoes.Imprime(a.Destino, a.Copias, &erro))
                            falha(erro);
                    }
                    break;
                case TAcaoTarefa::Salvar:
                case TAcaoTarefa::SalvarEmail: {
                    const bool cubo = a.TipoPagina == TTipoPaginaTarefa::Cubo ||
                                      a.TipoPagina == TTipoPaginaTarefa::RelatorioCubo;
                    QStringList visoes;
                    int passes = 1;
                    if (cubo) {
                        GravaLog(QStringLiteral("InicializaServer - Percorre todas as visões do cubo"));
                        visoes = m_acoes.VisoesCubo ? m_acoes.VisoesCubo() : QStringList();
                        passes = int(visoes.size());
                        if (!passes) {
                            falha(a.Acao == TAcaoTarefa::Salvar
                                      ? QStringLiteral("Não foi possível realizar a gravação do arquivo, pois não "
                                                       "existem dimensões posicionadas no Cubo.")
                                      : QStringLiteral("Não foi possível realizar o envio do e-mail, pois não existem "
                                                       "dimensões posicionadas no Cubo."));
                            cuboSemDimensoes = a.Acao == TAcaoTarefa::SalvarEmail;
                        }
                    }
                    const QString link = i + 1 < acoes.size() ? acoes[i + 1].Link : QString();
                    for (int j = 0; j < passes && erro.isEmpty(); ++j) {
                        if (a.TipoPagina == TTipoPaginaTarefa::RelatorioCubo && m_acoes.RestauraVisao &&
                            !m_acoes.RestauraVisao(j, &erro)) {
                            falha(erro);
                            break;
                        }
                        if (!irPara(a.TipoPagina))
                            break;
                        GravaLog(QStringLiteral("InicializaServer - Ação Salvar e Salvar para E-Mail"));
                        QStringList gerados;
                        if (!m_acoes.Salva) {
                            falha(indisponivel(QStringLiteral("A gravação de arquivos")));
                            break;
                        }
                        // Names taken from the analysis (its title, the view names) never
                        // lead the file out of the action's folder.
                        const QString nome = ObtemNomeArquivoVisao(a, visoes, j);
                        if (!a.Pasta.isEmpty() &&
                            !ArquivoDentroDaPasta(nome + QLatin1Char('.') + a.Extensao, a.Pasta)) {
                            falha(semArquivo(nome + QLatin1Char('.') + a.Extensao, a.Pasta));
                            break;
                        }
                        if (!m_acoes.Salva(nome, a.Extensao, &gerados, &erro)) {
                            falha(erro);
                            break;
                        }
                        if (a.Acao == TAcaoTarefa::SalvarEmail) {
                            try {
                                salveArquivosEmail(a, link, gerados, visoes, j, anexos);
                            } catch (const Erro &e) {
                                falha(QStringLiteral("Erro ao salvar arquivo: ") + e.mensagem());
                                falhouAnexar = true;
                            }
                        }
                    }
                    if (a.Acao == TAcaoTarefa::SalvarEmail)
                        falhouSalvarEmail = !erro.isEmpty();
                    break;
                }
                case TAcaoTarefa::EnviarEmail: {
                    // A mail whose file could not be made is not sent (the error mail tells),
                    // except a cube without dimensions, whose mail says so itself.
                    if (falhouSalvarEmail && !cuboSemDimensoes) {
                        falha(falhouAnexar
                                  ? QStringLiteral("O e-mail não foi enviado porque o arquivo gerado não pôde ser "
                                                   "anexado.")
                                  : QStringLiteral("O e-mail não foi enviado porque o arquivo não foi gerado."));
                        falhouSalvarEmail = falhouAnexar = false;
                        break;
                    }
                    // Never the attachment body with nothing attached.
                    if (!cuboSemDimensoes && !a.Link.startsWith(QLatin1String("::LINK::")) && anexos.isEmpty()) {
                        falha(QStringLiteral("O e-mail não foi enviado porque nenhum arquivo foi anexado."));
                        break;
                    }
                    GravaLog(QStringLiteral("InicializaServer - Ação Enviar E-Mail"));
                    TEmailTarefa e;
                    e.Arquivo = cuboSemDimensoes ? QString() : a.Arquivo;
                    e.Destinatarios = a.Destino;
                    e.Anexos = anexos;
                    e.Link = a.Link;
                    e.Assunto = a.Assunto;
                    e.Remetente = a.Extensao;
                    if (!m_base.EnfileiraEmail(e))
                        falha(QStringLiteral("Erro ao enviar Email."));
                    anexos.clear();
                    falhouSalvarEmail = falhouAnexar = cuboSemDimensoes = false;
                    break;
                }
                case TAcaoTarefa::ExportarSAC:
                    if (irPara(TTipoPaginaTarefa::Grade)) {
                        if (!m_acoes.ExportaSAC)
                            falha(indisponivel(QStringLiteral("A exportação para o SAC")));
                        else if (!m_acoes.ExportaSAC(&erro))
                            falha(erro);
                    }
                    break;
                }
            }
        } catch (const std::exception &e) {
            falha(QString::fromUtf8(e.what()));
        }
        if (!erro.isEmpty()) {
            GravaLog(QStringLiteral("InicializaServer - Houve Erro Critico - Form Esta Fechando? ") +
                     (fechando() ? QStringLiteral("-1") : QStringLiteral("0")));
            registraLog = false;
            tudoCerto = false;
            mensagem(No, erro, ImagemFalha);
            if (m_arvore.DefineImagem)
                m_arvore.DefineImagem(noAcao, ImagemFalha);
            // An action that the program's end cut short (its query cancelled) is told by
            // the mail of the interrupted run alone.
            if (a.Acao != TAcaoTarefa::EnviarEmail && !fechando())
                emailErro(Tarefa, QStringLiteral("Erro: ") + a.Mensagem, erro);
        } else {
            GravaLog(QStringLiteral("InicializaServer - Não Houve Erro Critico"));
            if (m_arvore.DefineImagem)
                m_arvore.DefineImagem(noAcao, ImagemAcaoTarefa(a.Acao));
        }
        if (m_arvore.Progresso)
            m_arvore.Progresso(int(i + 1) * passo);
        if (fechando())
            return false;
    }
    if (m_arvore.Progresso)
        m_arvore.Progresso(-1);
    TLogConsulta log;
    if (registraLog) {
        GravaLog(QStringLiteral("InicializaServer - Grava Log Consulta"));
        log = m_acoes.LogConsulta ? m_acoes.LogConsulta() : TLogConsulta();
    }
    // A failed run has no query of its own to log: its row holds the format and what the
    // run tree said.
    if (!registraLog || !log.DataHora.isValid())
        log.Nome = QFileInfo(formato).fileName();
    return gravaLog(log, No) && tudoCerto;
}

bool TExecutorTarefas::falhaTarefa(const TDadosAgenda &Tarefa, int No, const QString &Texto)
{
    mensagem(No, Texto, ImagemFalha);
    emailErro(Tarefa, QStringLiteral("Erro: ") + Tarefa.Titulo, Texto);
    TLogConsulta log;
    log.Nome = QFileInfo(CaminhoFormatoTarefa(Tarefa.PastaFormatos, Tarefa.NomCon)).fileName();
    if (log.Nome.isEmpty())
        log.Nome = TituloPadraoTarefa(Tarefa.NomCon);
    gravaLog(log, No);
    return false;
}

bool TExecutorTarefas::gravaLog(TLogConsulta Log, int No)
{
    if (!Log.DataHora.isValid()) {
        // No query record of this run: the task's format, now.
        Log.DataHora = ombrix::agora();
        Log.Servidor = true;
    }
    // The task's node first: two tasks of one analysis are told apart.
    QStringList linhas = m_mensagens;
    if (!m_textoTarefa.isEmpty())
        linhas.prepend(m_textoTarefa);
    Log.Mensagens = linhas.join(QStringLiteral("\r\n"));
    try {
        m_base.GravaLogExecucao(Log);
        return true;
    } catch (const Erro &e) {
        mensagem(No, e.mensagem(), ImagemFalha);
        return false;
    }
}
