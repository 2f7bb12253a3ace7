#include "tasks/qvuexecutortarefas.h"

#include "core/qvufnger_email.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "platform/leitura.h"
#include "tasks/qvuconexaotarefas.h"
#include "tasks/qvuexecutortarefas_comum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::tarefas::chave;
using ombrix::tarefas::ImagemFalha;

namespace {
// The subject's start of the mail of a run's warning (an error mail's is "Erro: ").
const QLatin1String PrefixoAviso("Aviso: ");

QString indisponivel(const QString &Oque) { return Oque + QStringLiteral(" não está disponível."); }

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
    // The copy goes to the mail: read within an attachment's bound, written through the one
    // writer (the earlier copy stays when this one fails).
    if (QString motivo; !ombrix::CopieArquivo(Origem, Destino, MaximoBytesAnexo, &motivo))
        throw Erro(QStringLiteral("Não foi possível copiar o arquivo ") + Origem + QStringLiteral(" para ") + Destino
                   + QStringLiteral(": ") + motivo);
}
} // namespace

void TExecutorTarefas::emailErro(const TDadosAgenda &Tarefa, const QString &Assunto, const QString &Causa, bool Agora)
{
    if (Tarefa.EmaErr.isEmpty())
        return;
    const QString causa = Causa.isEmpty() ? QStringLiteral("Erro desconhecido.") : Causa;
    if (!Agora && m_execucao && !m_concluida) {
        // Queued with the run's end, an error address that the queue refuses would take the
        // run's other mails down with it: it is told in the log instead.
        if (const QString invalidos = TextoDestinatariosInvalidos(Tarefa.EmaErr); !invalidos.isEmpty()) {
            GravaLog(QStringLiteral("Erro ao enviar Email: ") + invalidos, true, true);
            return;
        }
        if (!m_erroPendente) {
            m_erroPendente.emplace();
            m_erroPendente->Destinatarios = Tarefa.EmaErr;
            m_erroPendente->Assunto = Assunto;
            m_erroPendente->Remetente = Tarefa.EMailRemetente;
        } else if (m_erroPendente->Assunto.startsWith(PrefixoAviso) && !Assunto.startsWith(PrefixoAviso)) {
            // A warning's mail becomes the error mail when a failure follows.
            m_erroPendente->Assunto = Assunto;
        }
        if (!m_causasErro.contains(causa))
            m_causasErro << causa;
        m_erroPendente->Erro = m_causasErro.join(QStringLiteral("\r\n"));
        return;
    }
    TEmailTarefa e;
    e.Destinatarios = Tarefa.EmaErr;
    e.Assunto = Assunto;
    e.Remetente = Tarefa.EMailRemetente;
    e.Erro = causa;
    m_base.EnfileiraEmail(e, nullptr);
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
        // The copies under the link are what the mail names: the plain files written for
        // it in the temporary folder go.
        auto removeTemporario = [this](const QString &f) {
            if (!PastaTemporaria.isEmpty() && ArquivoDentroDaPasta(f, PastaTemporaria))
                QFile::remove(f);
        };
        if (dados || Gerados.isEmpty()) {
            copiaSobrescrevendo(arquivo, caminho);
            Anexos << caminho;
            removeTemporario(arquivo);
            return;
        }
        const QStringList nomes = NomesCopiasLink(caminho, Acao.Extensao, int(Gerados.size()));
        for (int i = 0; i < Gerados.size(); ++i) {
            copiaSobrescrevendo(Gerados.at(i), nomes.at(i));
            Anexos << nomes.at(i);
            removeTemporario(Gerados.at(i));
        }
        return;
    }
    if (!m_acoes.ArquivaAnexo)
        throw Erro(indisponivel(QStringLiteral("O arquivo de anexos do servidor")));
    // Filing reads the public folder from the database: on a live connection (the server
    // may have ended it while the report was written).
    if (QString causa; m_execucao && !conexaoPronta(&causa))
        throw Erro(causa, TipoErro::Banco);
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
    if (const QString falha = formatoInvalido(Tarefa, formato); !falha.isEmpty())
        return falhaTarefa(Tarefa, No, falha);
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
    TEstadoAcoes estado;
    QStringList &anexos = estado.Anexos;
    bool &anexosArquivados = estado.AnexosArquivados;
    for (size_t i = 0; i < acoes.size(); ++i) {
        const TTarefa &a = acoes[i];
        // Each action on a live connection: one that the server ended meanwhile (its idle
        // limit, an administrator) is opened again before the action may need it.
        if (m_execucao) {
            QString causa;
            if (!conexaoPronta(&causa)) {
                if (anexosArquivados)
                    removeAnexos(anexos);
                return interrompePorPerda(causa);
            }
        }
        const qsizetype linhaAcao = m_mensagens.size();
        const int noAcao = mensagem(No, a.Mensagem, -1);
        // The files a document engine wrote under names of its own (the pages of an image
        // export): the action's line names them instead of the one it announced.
        QStringList escritos;
        QString erro;
        bool avisado = false; // the error address already heard of this failure
        // A message that several steps reported (a cancelled query told by each layer it
        // went through) stands once on the action's line.
        auto semRepeticoes = [](const QString &Texto) {
            QStringList vistas;
            for (const QString &l : Texto.split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
                QString t = l.trimmed();
                if (t.endsWith(QLatin1String(" (Ok)")))
                    t.chop(5);
                if (!t.isEmpty() && !vistas.contains(t))
                    vistas << t;
            }
            return vistas.isEmpty() ? Texto : vistas.join(QStringLiteral("\r\n"));
        };
        executaAcao(Tarefa, acoes, i, noAcao, estado, erro, escritos, avisado);
        const QString anunciado = QStringLiteral(" Para arquivo: ");
        if (const qsizetype p = a.Mensagem.lastIndexOf(anunciado);
            p >= 0 && !escritos.isEmpty() && escritos != QStringList{a.Destino + QLatin1Char('.') + a.Extensao}) {
            const QString texto = a.Mensagem.left(p) + anunciado + escritos.join(QStringLiteral(", "));
            if (linhaAcao < m_mensagens.size())
                m_mensagens[linhaAcao] = texto;
            if (m_arvore.DefineTexto)
                m_arvore.DefineTexto(noAcao, texto);
        }
        if (!erro.isEmpty())
            erro = semRepeticoes(erro);
        // The database went away during the action (a restart, its sessions ended from
        // outside): the run did not fail, it was cut short, and runs again; a task whose
        // runs keep losing it fails after a few. The session lost may be the action's own
        // (the query's, which its worker opens for it and drops with it) while the main
        // one still answers: the run is cut short all the same, and the next query opens
        // a session of its own again. A main connection that was lost too is opened again
        // before the run is told.
        if (!erro.isEmpty() && m_execucao && Pendentes && !fechando() && PareceConexaoPerdida(erro) &&
            Pendentes->PerdasSeguidas.value(chave(Tarefa)) + 1 < PerdasMaximas) {
            const QString perda = m_base.VerificaConexao();
            GravaLog(perda.isEmpty() ? QStringLiteral("TimerServerTimer - Sessão da ação perdida (a conexão principal "
                                                      "responde): ") + LinhaConexaoPerdida(erro)
                                     : QStringLiteral("TimerServerTimer - Conexão com o banco de dados perdida: ") + perda,
                     true, true);
            mensagem(No, erro, ImagemFalha);
            if (m_arvore.DefineImagem)
                m_arvore.DefineImagem(noAcao, ImagemFalha);
            if (anexosArquivados)
                removeAnexos(anexos);
            return interrompePorPerda(QStringLiteral("A conexão com o banco de dados foi perdida durante a "
                                                     "execução: ") +
                                      LinhaConexaoPerdida(erro));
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
            // the mail of the interrupted run alone. A send that failed is told like the
            // others: the error mail goes by its own row of the queue.
            if (!fechando() && !avisado)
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

QString TExecutorTarefas::formatoInvalido(const TDadosAgenda &Tarefa, const QString &formato) const
{
    // A name that leads to nothing is not found; one that leads to something other than a
    // regular file (a pipe, a device, a folder) is refused by the reading below, which
    // says what it is.
    if (formato.isEmpty() || !QFileInfo::exists(formato)) {
        const QString mostrado = formato.isEmpty() ? Tarefa.PastaFormatos + Tarefa.NomCon : formato;
        return QStringLiteral("Não foi possível executar esta tarefa pois o arquivo \"") + mostrado +
               QStringLiteral("\" não foi encontrado!");
    }
    // An analysis that cannot be read ends the task here: its actions would each fail (and
    // warn) on their own, and its e-mail would go out with nothing attached.
    if (const QString motivo = m_acoes.VerificaFormato ? m_acoes.VerificaFormato(formato) : QString();
        !motivo.isEmpty())
        return QStringLiteral("Não foi possível executar esta tarefa pois o arquivo \"") + formato +
               QStringLiteral("\" não pôde ser lido: ") + motivo;
    return {};
}

void TExecutorTarefas::executaAcao(const TDadosAgenda &Tarefa, const std::vector<TTarefa> &acoes, size_t i, int noAcao,
                                   TEstadoAcoes &estado, QString &erro, QStringList &escritos, bool &avisado)
{
    const TTarefa &a = acoes[i];
    QString &aberto = estado.Aberto;
    auto falha = [&erro](const QString &m) { erro = m.isEmpty() ? QStringLiteral("Erro desconhecido.") : m; };
    try {
        if (a.Acao != TAcaoTarefa::EnviarEmail && a.Formato != aberto) {
            if (!m_acoes.AbreFormato)
                falha(indisponivel(QStringLiteral("A execução de formatos salvos")));
            else if (m_acoes.AbreFormato(a.Formato, &erro)) {
                aberto = a.Formato;
                if (const QString aviso = m_acoes.AvisoFormato ? m_acoes.AvisoFormato() : QString();
                    !aviso.isEmpty()) {
                    m_mensagens << aviso;
                    GravaLog(QStringLiteral("InicializaServer - ") + aviso, true, true);
                    emailErro(Tarefa, PrefixoAviso + Tarefa.Titulo, aviso);
                }
            } else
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
            case TAcaoTarefa::SalvarEmail:
                salvaAcao(acoes, i, estado, erro, escritos, irPara);
                break;
            case TAcaoTarefa::EnviarEmail:
                enviaEmailAcao(a, noAcao, estado, erro, avisado);
                break;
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
}

void TExecutorTarefas::salvaAcao(const std::vector<TTarefa> &acoes, size_t i, TEstadoAcoes &estado, QString &erro,
                                 QStringList &escritos, const std::function<bool(TTipoPaginaTarefa)> &irPara)
{
    const TTarefa &a = acoes[i];
    QStringList &anexos = estado.Anexos;
    bool &falhouSalvarEmail = estado.FalhouSalvarEmail, &falhouAnexar = estado.FalhouAnexar,
         &cuboSemDimensoes = estado.CuboSemDimensoes, &anexosArquivados = estado.AnexosArquivados;
    auto falha = [&erro](const QString &m) { erro = m.isEmpty() ? QStringLiteral("Erro desconhecido.") : m; };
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
        escritos << (gerados.isEmpty() ? QStringList{nome + QLatin1Char('.') + a.Extensao} : gerados);
        if (a.Acao == TAcaoTarefa::SalvarEmail) {
            try {
                anexosArquivados = !link.startsWith(QLatin1String("::LINK::"));
                salveArquivosEmail(a, link, gerados, visoes, j, anexos);
            } catch (const Erro &e) {
                falha(QStringLiteral("Erro ao salvar arquivo: ") + e.mensagem());
                falhouAnexar = true;
            }
        }
    }
    if (a.Acao == TAcaoTarefa::SalvarEmail)
        falhouSalvarEmail = !erro.isEmpty();
}

void TExecutorTarefas::enviaEmailAcao(const TTarefa &a, int noAcao, TEstadoAcoes &estado, QString &erro, bool &avisado)
{
    QStringList &anexos = estado.Anexos;
    bool &falhouSalvarEmail = estado.FalhouSalvarEmail, &falhouAnexar = estado.FalhouAnexar,
         &cuboSemDimensoes = estado.CuboSemDimensoes, &anexosArquivados = estado.AnexosArquivados;
    auto falha = [&erro](const QString &m) { erro = m.isEmpty() ? QStringLiteral("Erro desconhecido.") : m; };
    // A mail whose file could not be made is not sent (the error mail tells),
    // except a cube without dimensions, whose mail says so itself.
    if (falhouSalvarEmail && !cuboSemDimensoes) {
        falha(falhouAnexar
                  ? QStringLiteral("O e-mail não foi enviado porque o arquivo gerado não pôde ser "
                                   "anexado.")
                  : QStringLiteral("O e-mail não foi enviado porque o arquivo não foi gerado."));
        falhouSalvarEmail = falhouAnexar = false;
        avisado = true; // by the failed save for it
        return;
    }
    // Never the attachment body with nothing attached.
    if (!cuboSemDimensoes && !a.Link.startsWith(QLatin1String("::LINK::")) && anexos.isEmpty()) {
        falha(QStringLiteral("O e-mail não foi enviado porque nenhum arquivo foi anexado."));
        return;
    }
    GravaLog(QStringLiteral("InicializaServer - Ação Enviar E-Mail"));
    TEmailTarefa e;
    e.Arquivo = cuboSemDimensoes ? QString() : a.Arquivo;
    e.Destinatarios = a.Destino;
    e.Anexos = anexos;
    e.Link = a.Link;
    e.Assunto = a.Assunto;
    e.Remetente = a.Extensao;
    // A recipient that is no address refuses the mail at once. In a claimed
    // run the mail waits for the run's end, queued with its row.
    QString motivo = TextoDestinatariosInvalidos(e.Destinatarios);
    if (motivo.isEmpty() && m_execucao) {
        m_pendentes.append({e, noAcao, a.Mensagem});
    } else if (!motivo.isEmpty() || !m_base.EnfileiraEmail(e, &motivo)) {
        falha(QStringLiteral("Erro ao enviar Email: ") +
              (motivo.isEmpty() ? QStringLiteral("Erro desconhecido.") : motivo));
        // The files filed for a mail that was not queued go.
        if (!e.ModoLink())
            removeAnexos(anexos);
    }
    anexos.clear();
    anexosArquivados = false;
    falhouSalvarEmail = falhouAnexar = cuboSemDimensoes = false;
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
