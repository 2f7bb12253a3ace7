#include "tasks/qvuexecutortarefas.h"

#include "core/qvucache_sql.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/machine.h"
#include "tasks/qvugravalogconsulta.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using ombrix::Erro;
using ombrix::TipoErro;

namespace {
const int ImagemTarefa = 28;
const int ImagemFalha = 22;

QString indisponivel(const QString &Oque) { return Oque + QStringLiteral(" não está disponível."); }

QString chave(const TDadosAgenda &T) { return T.CodFil + QLatin1Char('|') + T.Sequen.toString(); }

bool caminhoSeguro(const QString &Caminho)
{
    QString c = Caminho;
    c.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return !c.split(QLatin1Char('/')).contains(QStringLiteral(".."));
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

TBaseTarefas::~TBaseTarefas() = default;

TBaseTarefasSQL::TBaseTarefasSQL(QSqlDatabase Conexao, const TContextoSessao &Contexto)
    : m_conexao(std::move(Conexao)), m_contexto(Contexto)
{
}

std::vector<TDadosAgenda> TBaseTarefasSQL::LeAgenda()
{
    QSqlQuery q(m_conexao);
    q.setForwardOnly(true);
    if (!q.exec(SQLAgenda(m_contexto.codigo(), m_contexto.Schema)))
        throw Erro(q.lastError().text().trimmed(), TipoErro::Banco);
    std::vector<TDadosAgenda> l;
    while (q.next())
        l.push_back(TDadosAgenda::DoRegistro(q.record()));
    return l;
}

bool TBaseTarefasSQL::ReservaTarefa(const TDadosAgenda &Tarefa, const TProximaExecucao &Proxima,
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

void TBaseTarefasSQL::GravaLogExecucao(const TLogConsulta &Log) { GravaLogConsulta(m_conexao, m_contexto, Log); }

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

    std::optional<TProximaExecucao> seguinte;
    QString erro;
    try {
        seguinte = CalculaProximaExecucao(agora.Data, tarefa.DataHora.Hora, tarefa.Repeticao, tarefa.DataMaxima);
    } catch (const Erro &e) {
        erro = e.mensagem();
    }
    if (!seguinte) {
        // Settings the editor never saves: the task is suspended so it cannot run on every pass.
        const int no = m_arvore.IncluiTarefa ? m_arvore.IncluiTarefa(tarefa.Titulo) : -1;
        mensagem(no, erro + QStringLiteral(" A tarefa foi suspensa."), ImagemFalha);
        try {
            m_base.SuspendeTarefa(tarefa);
        } catch (const Erro &e) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
        }
        return false;
    }
    bool reservada = false;
    try {
        reservada = m_base.ReservaTarefa(tarefa, *seguinte, agora);
    } catch (const Erro &e) {
        GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
        const int no = m_arvore.IncluiTarefa ? m_arvore.IncluiTarefa(tarefa.Titulo) : -1;
        mensagem(no, e.mensagem(), ImagemFalha);
        return false;
    }
    if (!reservada) {
        GravaLog(QStringLiteral("TimerServerTimer - tarefa já executada por outro servidor: ") + tarefa.Titulo);
        return false;
    }
    if (AntesDaTarefa)
        AntesDaTarefa();
    const QString quando = ombrix::agora().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    const int no = m_arvore.IncluiTarefa ? m_arvore.IncluiTarefa(tarefa.Titulo + QStringLiteral(" (") + quando +
                                                                 QLatin1Char(')'))
                                         : -1;
    try {
        InicializaServer(tarefa, no);
    } catch (const std::exception &e) {
        const QString m = QString::fromUtf8(e.what());
        GravaLog(QStringLiteral("TimerServerTimer - ") + m, true, true);
        mensagem(no, m, ImagemFalha);
    }
    return true;
}

void TExecutorTarefas::emailErro(const TDadosAgenda &Tarefa, const TTarefa &Acao, const QString &Erro)
{
    if (Tarefa.EmaErr.isEmpty())
        return;
    TEmailTarefa e;
    e.Destinatarios = Tarefa.EmaErr;
    e.Assunto = QStringLiteral("Erro: ") + Acao.Mensagem;
    e.Remetente = Tarefa.EMailRemetente;
    // The collected error text is not stored by the queue (it may name paths and servers).
    Q_UNUSED(Erro);
    m_base.EnfileiraEmail(e);
}

void TExecutorTarefas::salveArquivosEmail(const TTarefa &Acao, const QString &Link, const QStringList &Gerados,
                                          const QStringList &Visoes, int Indice, QStringList &Anexos)
{
    const QString arquivo = ObtemNomeArquivoVisao(Acao, Visoes, Indice) + QLatin1Char('.') + Acao.Extensao;
    const bool dados = Acao.Extensao == QLatin1String("TXT") || Acao.Extensao == QLatin1String("QVD");
    if (Link.startsWith(QLatin1String("::LINK::"))) {
        QString caminho = Link.mid(8);
        if (dados || Gerados.isEmpty()) {
            if (!dados && Acao.TipoPagina == TTipoPaginaTarefa::RelatorioCubo && Visoes.size() > 1) {
                QFileInfo f(caminho);
                caminho = QDir(f.path()).filePath(f.fileName().section(QLatin1Char('.'), 0, 0) +
                                                  QStringLiteral(" (Visão - ") + Visoes.value(Indice) +
                                                  QStringLiteral(").") + Acao.Extensao);
            }
            copiaSobrescrevendo(arquivo, caminho);
            Anexos << caminho;
            return;
        }
        if (Acao.TipoPagina == TTipoPaginaTarefa::RelatorioCubo && Visoes.size() > 1) {
            QFileInfo f(caminho);
            caminho = QDir(f.path()).filePath(f.fileName().section(QLatin1Char('.'), 0, 0) +
                                              QStringLiteral(" (Visão - ") + Visoes.value(Indice) +
                                              QStringLiteral(").") + Acao.Extensao);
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
    for (const QString &f : lista)
        Anexos << m_acoes.ArquivaAnexo(f);
}

bool TExecutorTarefas::InicializaServer(const TDadosAgenda &Tarefa, int No)
{
    GravaLog(QStringLiteral("InicializaServer - Inicio"));
    struct Fim { ~Fim() { GravaLog(QStringLiteral("InicializaServer - Fim")); } } fim;
    m_mensagens.clear();

    const QString formato = CaminhoFormatoTarefa(Tarefa.PastaFormatos, Tarefa.NomCon);
    if (formato.isEmpty() || !QFileInfo(formato).isFile()) {
        const QString mostrado = formato.isEmpty() ? Tarefa.PastaFormatos + Tarefa.NomCon : formato;
        mensagem(No,
                 QStringLiteral("Não foi possível executar esta tarefa pois o arquivo \"") + mostrado +
                     QStringLiteral("\" não foi encontrado!"),
                 ImagemFalha);
        return false;
    }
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
    if (acoes.empty()) {
        mensagem(No,
                 QStringLiteral("Não foi possível executar a tarefa pois não foram configurados e-mail ou caminho "
                                "para salvar!"),
                 ImagemFalha);
        return false;
    }

    bool gravaLog = true, tudoCerto = true;
    const int passo = 100 / int(acoes.size());
    QString aberto;
    QStringList anexos;
    bool falhouSalvarEmail = false, cuboSemDimensoes = false;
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
                    GravaLog(QStringLiteral("InicializaServer - Ação Salvar e Salvar para E-Mail"));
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
                        QStringList gerados;
                        if (!m_acoes.Salva) {
                            falha(indisponivel(QStringLiteral("A gravação de arquivos")));
                            break;
                        }
                        if (!m_acoes.Salva(ObtemNomeArquivoVisao(a, visoes, j), a.Extensao, &gerados, &erro)) {
                            falha(erro);
                            break;
                        }
                        if (a.Acao == TAcaoTarefa::SalvarEmail) {
                            try {
                                salveArquivosEmail(a, link, gerados, visoes, j, anexos);
                            } catch (const Erro &e) {
                                falha(QStringLiteral("Erro ao salvar arquivo: ") + e.mensagem());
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
                        falha(QStringLiteral("O e-mail não foi enviado porque o arquivo não foi gerado."));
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
                    falhouSalvarEmail = cuboSemDimensoes = false;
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
            gravaLog = false;
            tudoCerto = false;
            mensagem(No, erro, ImagemFalha);
            if (m_arvore.DefineImagem)
                m_arvore.DefineImagem(noAcao, ImagemFalha);
            if (a.Acao != TAcaoTarefa::EnviarEmail)
                emailErro(Tarefa, a, erro);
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
    if (gravaLog) {
        GravaLog(QStringLiteral("InicializaServer - Grava Log Consulta"));
        TLogConsulta log = m_acoes.LogConsulta ? m_acoes.LogConsulta() : TLogConsulta();
        if (!log.DataHora.isValid()) {
            // No query record of this run: the task's format, now.
            log.DataHora = ombrix::agora();
            log.Nome = QFileInfo(formato).fileName();
            log.Servidor = true;
        }
        log.Mensagens = m_mensagens.join(QStringLiteral("\r\n"));
        try {
            m_base.GravaLogExecucao(log);
        } catch (const Erro &e) {
            mensagem(No, e.mensagem(), ImagemFalha);
            tudoCerto = false;
        }
    }
    return tudoCerto;
}
