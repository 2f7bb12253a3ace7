#include "editions/workstation/tarefas.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/execucaoanalise.h"
#include "editions/workstation/exportacao.h"
#include "editions/workstation/relatorio.h"
#include "editions/workstation/relatoriocubo.h"
#include "editions/workstation/sac.h"
#include "editions/workstation/tarefascubo.h"
#include "editions/workstation/tarefasbiblioteca.h"

#include "core/qvfimage.h"
#include "shell/qvfmain_bandeja.h"
#include "shell/qvfmain.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_msg.h"
#include "core/qvufnger_tipos.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvuanalise.h"
#include "platform/erro.h"
#include "platform/errosregistrados.h"
#include "platform/inifile.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "platform/sinais.h"
#include "tasks/qvuarquivoservidor.h"
#include "tasks/qvfpainel_tarefas.h"
#include "tasks/qvuexecutortarefas.h"
#include "tasks/qvuconexaotarefas.h"
#include "core/qvuesperabanco.h"
#include "core/qvuexecconsulta.h"
#include "cube/qvfpaginadecisor.h"
#include "formats/qvusalvarcomo.h"
#include "output/qvugravacao.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSqlQuery>
#include <algorithm>
#include <memory>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
// How often the start records are checked for runs whose program is gone, in ms.
constexpr qint64 IntervaloVerificacaoInterrompidas = 60000;

// What the runner keeps from pass to pass: its hold on the connection, whether the runs
// interrupted before this start were told, and the status of a command-line run.
struct TEstadoServidor {
    TVigiaConexao Vigia;
    bool InterrompidasVistas = false;
    // When the start records were last checked: runs of programs that are gone (a Dravik
    // killed beside this one) are taken over within a minute.
    QElapsedTimer UltimaVerificacao;
    // TEMPO_EXECUCAO_ABANDONADA, read at the first pass (0 before).
    int TempoAbandonada = 0;
    // This program's runs still to be told interrupted (the database away meanwhile).
    TInterrupcoesPendentes Interrupcoes;
    // The failed claims told in the window edition, by task: a fault that lasts is told
    // once, not at every pass.
    QHash<QString, QString> ReservasAvisadas;
    bool EmPassagem = false; // a pass runs (it ends the program itself when asked to)
    int EsperaLogin = 0;     // seconds before the next automatic login while the database is away
    // Whether the last run of each task ("CODFIL|SEQUEN") failed.
    QHash<QString, bool> UltimaFalhou;
};

// Ends the program as when its window is closed (no question), with Codigo as its status.
void Encerra(TfrmLogoAppForm &f, int Codigo)
{
    f.DefineFechando(true);
    QTimer::singleShot(0, &f, [&f, Codigo] {
        f.close();
        QCoreApplication::exit(Codigo);
    });
}

// The form's property that holds the status of its command-line run.
constexpr char PropriedadeCodigoSaida[] = "codigoSaidaTarefas";

QTreeWidgetItem *item(QTreeWidgetItem *Pai, QTreeWidget *Arvore, const QString &Texto, int Imagem)
{
    auto *i = Pai ? new QTreeWidgetItem(Pai) : new QTreeWidgetItem(Arvore);
    i->setText(0, Texto);
    if (Imagem >= 0) {
        i->setData(0, RoleImagemArvore, Imagem);
        i->setIcon(0, TfrmImage::Instancia().il_ImagensAtivas.value(Imagem));
    }
    if (Pai)
        Pai->setExpanded(true);
    return i;
}

// The run tree's lines on standard output (the command line's EXT run), with the folder
// in which the program worked.
void ImprimeExecucao(QTreeWidget *Arvore)
{
    QTextStream s(stdout);
    for (QTreeWidgetItemIterator it(Arvore); *it; ++it) {
        int nivel = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++nivel;
        s << QString(nivel * 2, QLatin1Char(' ')) << (*it)->text(0) << '\n';
    }
    s << "Pasta de trabalho: " << QDir::currentPath() << '\n';
}

// The page an action needs, reached from the result the run left: the grid, its listing
// or the cube report (the preview page), or the cube built from it. A preview that shows
// the other report is left first; the cube a cube report was made from is reached again
// without a new build.
bool IrParaPagina(TServicosShell &f, TAnalise &Analise, TTipoPaginaTarefa Pagina, QString *Erro)
{
    const bool relatorioCubo = Pagina == TTipoPaginaTarefa::RelatorioCubo;
    TIdPagina alvo = TIdPagina::pgGrid;
    if (Pagina == TTipoPaginaTarefa::Relatorio || relatorioCubo)
        alvo = TIdPagina::pgPreview;
    else if (Pagina == TTipoPaginaTarefa::Cubo)
        alvo = TIdPagina::pgDecisor;
    auto chegou = [&] {
        return f.PaginaAtual() == alvo && (alvo != TIdPagina::pgPreview || PreviewMostraRelatorioCubo(f, Analise) == relatorioCubo);
    };
    if (chegou())
        return true;
    const bool doCubo = relatorioCubo || alvo == TIdPagina::pgDecisor;
    if (f.PaginaAtual() == TIdPagina::pgPreview && doCubo && PreviewMostraRelatorioCubo(f, Analise))
        f.MudaPagina(TIdPagina::pgDecisor);
    else if (f.PaginaAtual() != TIdPagina::pgGrid && !(f.PaginaAtual() == TIdPagina::pgDecisor && doCubo))
        f.MudaPagina(TIdPagina::pgGrid);
    if (f.PaginaAtual() == TIdPagina::pgGrid) {
        if (alvo == TIdPagina::pgPreview && !relatorioCubo)
            Imprima(f, Analise, nullptr, QString(), 0);
        else if (doCubo)
            f.tbAvancarClick(); // the grid's "Avançar" builds the cube (FimOrder) and shows it
    }
    // On the cube, the print button builds the cube report into the preview; a saved view
    // that places no dimension of this cube still gets its report (the totals).
    if (relatorioCubo && f.PaginaAtual() == TIdPagina::pgDecisor)
        ImprimaCubo(f, Analise, nullptr, QString(), 0, true);
    if (chegou())
        return true;
    *Erro = relatorioCubo                    ? QStringLiteral("Não foi possível gerar o relatório do decisor.")
            : alvo == TIdPagina::pgPreview ? QStringLiteral("Não foi possível gerar o relatório da consulta.")
            : alvo == TIdPagina::pgDecisor ? QStringLiteral("Não foi possível montar o decisor da consulta.")
                                           : QStringLiteral("A consulta não retornou registros.");
    return false;
}

// Runs a step whose faults are messages: true when it registered no error (else Erro gets
// the errors it collected).
template <class Passo>
bool SemErroRegistrado(Passo &&passo, QString *Erro)
{
    const std::optional<ombrix::Erro> registrado = ombrix::errosRegistrados().durante(passo);
    if (!registrado)
        return true;
    *Erro = registrado->mensagem();
    return false;
}

// The runner's actions on this main form. Nothing here asks: the wizard's steps run as in
// Dravik, whose messages go to the run tree (MensagemLocal).
TAcoesExecucao AcoesEstacao(TfrmLogoAppForm &f, TAnalise &Analise)
{
    TAcoesExecucao acoes;
    // The saved format as the run reads it; the reason it was refused in *Motivo.
    auto le = [](const QString &Formato, TDocumentoAnalise &d, QString *Motivo) {
        OpcoesLeituraAnalise op;
        op.caminho = Formato;
        QString msg;
        if (LeiaArquivoAnalise(Formato, op, d, &msg) == ResultadoAnalise::Ok)
            return true;
        *Motivo = msg.trimmed().isEmpty() ? QStringLiteral("arquivo danificado.") : msg.trimmed();
        return false;
    };
    acoes.TituloFormato = [le](const QString &Formato, const QString &Padrao) {
        TDocumentoAnalise d;
        QString motivo;
        if (!le(Formato, d, &motivo) || d.Consulta.Titulo.trimmed().isEmpty())
            return Padrao;
        return d.Consulta.Titulo.trimmed();
    };
    acoes.VerificaFormato = [le](const QString &Formato) {
        TDocumentoAnalise d;
        QString motivo;
        return le(Formato, d, &motivo) ? QString() : motivo;
    };
    // The format runs without the wizard; its result goes onto the grid page. What it warned
    // of (shown in the run tree by the session's sink) is kept for the runner.
    auto aviso = std::make_shared<QString>();
    acoes.AbreFormato = [&f, &Analise, aviso](const QString &Formato, QString *Erro) {
        aviso->clear();
        return ExecuteAnaliseNaEstacao(f, Analise, Formato, Erro, aviso.get());
    };
    acoes.AvisoFormato = [aviso] { return *aviso; };
    acoes.IrParaPagina = [&f, &Analise](TTipoPaginaTarefa Pagina, QString *Erro) { return IrParaPagina(f, Analise, Pagina, Erro); };
    acoes.Salva = [&f, &Analise](const QString &Arquivo, const QString &Extensao, QStringList *Gerados, QString *Erro) {
        const QString caminho = Arquivo + QLatin1Char('.') + Extensao;
        const QString pasta = QFileInfo(caminho).absolutePath();
        QDir().mkpath(pasta);
        // What an output of a killed run left aside in the folder goes first.
        if (const int sobras = RemoveSobrasDestino(pasta); sobras > 0)
            GravaLog(QStringLiteral("InicializaServer - Removida(s) ") + QString::number(sobras) +
                         QStringLiteral(" pasta(s) de uma gravação interrompida em ") + QDir::toNativeSeparators(pasta),
                     true, true);
        // The kinds that the page does not export are the analysis itself (the save-as
        // dispatch): a viewer package for "QVD", the analysis format under any other name.
        if (AcaoSalvarComo(int(f.PaginaAtual()), QLatin1Char('.') + Extensao.toUpper()) == TAcaoSalvar::Formato) {
            if (!f.Extensoes().GravaFormato) {
                *Erro = QStringLiteral("A gravação da análise não está disponível.");
                return false;
            }
            if (!SemErroRegistrado([&] { f.Extensoes().GravaFormato(f, Arquivo, Extensao, false); }, Erro))
                return false;
            if (!QFileInfo(caminho).isFile()) {
                *Erro = QStringLiteral("O arquivo ") + caminho + QStringLiteral(" não foi gerado.");
                return false;
            }
            return true;
        }
        const QStringList escritos = ExportePaginaAtual(f, Analise, caminho, Erro);
        if (escritos.isEmpty())
            return false;
        if (Gerados && !(escritos.size() == 1 && QFileInfo(escritos.first()) == QFileInfo(caminho)))
            *Gerados = escritos;
        return true;
    };
    // Printing and the customer-service export report their faults as messages (the run
    // tree): an error among them fails the action.
    acoes.Imprime = [&f, &Analise](const QString &Impressora, int Copias, QString *Erro) {
        return SemErroRegistrado([&] { Imprima(f, Analise, nullptr, Impressora, Copias); }, Erro);
    };
    acoes.ExportaSAC = [&f, &Analise](QString *Erro) { return SemErroRegistrado([&] { pmSACClick(f, Analise); }, Erro); };
    const QString ini = f.ArquivoConfiguracao();
    acoes.ArquivaAnexo = [&f, ini](const QString &Arquivo) {
        ombrix::IniFile configuracao(ini);
        return ArquivaAnexoEmail(f.Sessao().Conexao(), f.Contexto(), configuracao, Arquivo);
    };
    acoes.RemoveAnexo = [&f](const QString &Guardado) {
        RemoveAnexoEmail(f.Sessao().Conexao(), f.Contexto(), Guardado);
    };
    CompleteAcoesCubo(f, Analise, acoes);
    return acoes;
}

// Why the session's connection does not answer; empty while it does.
QString VerificaConexao(TfrmLogoAppForm &f)
{
    QSqlDatabase db = f.Sessao().Conexao();
    if (!db.isValid() || !db.isOpen())
        return QStringLiteral("O banco de dados não está conectado.");
    TEsperaBanco espera(db);
    QSqlQuery q(db);
    if (q.exec(TextoIdSessao(f.Contexto().codigo())))
        return {};
    if (espera.Interrompida())
        return espera.Motivo();
    return TextoErroConsulta(q, QStringLiteral("O servidor não respondeu."));
}

// One timer pass over the due tasks (TimerServerTimer).
void TimerServerTimer(TfrmLogoAppForm &f, TAnalise &Analise, TEstadoServidor &estado)
{
    if (f.Fechando())
        return;
    f.AtivaTimerTarefas(false);
    estado.EmPassagem = true;
    const auto fimPassagem = qScopeGuard([&estado] { estado.EmPassagem = false; });
    // A database client loaded or reconnected meanwhile may have taken the end signals.
    ombrix::ReinstalaEncerramentoPorSinal();
    if (!estado.Vigia.Verifica) {
        estado.Vigia.Verifica = [&f] { return VerificaConexao(f); };
        estado.Vigia.Reabre = [&f](QString *Erro) { return f.Sessao().Reconecta(Erro); };
    }
    bool falhou = false;
    const int reaberturas = estado.Vigia.Reaberturas();
    const bool conectado = estado.Vigia.Pronta();
    const bool reaberta = estado.Vigia.Reaberturas() != reaberturas;
    TBaseTarefasSQL base(f.Sessao().Conexao(), f.Contexto());
    base.Computador = f.Sessao().NomeComputador();
    base.FilialUsuario = f.Sessao().FILUSU();
    base.CodigoUsuario = f.Sessao().CODUSU();
    if (estado.TempoAbandonada == 0)
        estado.TempoAbandonada = LeTempoExecucaoAbandonada(f.ArquivoConfiguracao());
    base.IntervaloSinal = IntervaloSinalVida(estado.TempoAbandonada);
    // A connection lost during a run is opened again at once, under the limit and the end
    // signal: the run's end is written on it.
    base.Verifica = [&f] { return VerificaConexao(f); };
    base.Reabre = [&f](QString *Erro) {
        const bool ok = f.Sessao().Reconecta(Erro);
        ombrix::ReinstalaEncerramentoPorSinal();
        return ok;
    };
    QList<QTreeWidgetItem *> nos;
    TArvoreExecucao arvore;
    // The messages of the wizard's steps (boxes answered in the tree) go under the action
    // that runs, or under the task before its first action.
    TMensageiroArvore *mensageiro = TMensageiroArvore::DaArvore(f.ArvoreExecucao());
    arvore.IncluiTarefa = [&](const QString &t) {
        nos << item(nullptr, f.ArvoreExecucao(), t, ImagemAtiva::Tarefa);
        f.ArvoreExecucao()->scrollToItem(nos.last());
        mensageiro->DefineGrupo(nos.last());
        return int(nos.size() - 1);
    };
    arvore.IncluiMensagem = [&](int Pai, const QString &t, int Imagem) {
        nos << item(nos.value(Pai), f.ArvoreExecucao(), t, Imagem);
        if (Imagem < 0 && nos.value(Pai))
            mensageiro->DefineGrupo(nos.last());
        return int(nos.size() - 1);
    };
    arvore.DefineImagem = [&](int No, int Imagem) {
        if (QTreeWidgetItem *i = nos.value(No)) {
            i->setData(0, RoleImagemArvore, Imagem);
            i->setIcon(0, TfrmImage::Instancia().il_ImagensAtivas.value(Imagem));
        }
    };
    arvore.DefineTexto = [&](int No, const QString &t) {
        if (QTreeWidgetItem *i = nos.value(No))
            i->setText(0, t);
    };
    arvore.Progresso = [&](int p) {
        f.MostraProgressoTarefas(p);
        QApplication::processEvents();
    };

    TAcoesExecucao acoes = AcoesEstacao(f, Analise);
    TExecutorTarefas executor(base, acoes, arvore);
    executor.PastaTemporaria = ombrix::paths::privateTempDir();
    executor.PastaFormatosServidor = f.PastaFormatos();
    executor.Pendentes = &estado.Interrupcoes;
    executor.TempoAbandonada = estado.TempoAbandonada;
    // A claim that failed leaves its task aside: told in the run tree and the log (once
    // while the same fault lasts), and on standard error for the command-line run, whose
    // status then says that a task failed.
    executor.FalhaReserva = [&f, &estado](const QString &Chave, const QString &Texto) {
        if (f.Contexto().Flags->EXIT) {
            QString m = Texto;
            m.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QTextStream(stderr) << m << '\n';
        }
        if (estado.ReservasAvisadas.value(Chave) == Texto)
            return;
        estado.ReservasAvisadas.insert(Chave, Texto);
        GravaLog(QStringLiteral("TimerServerTimer - ") + Texto, true, true);
        item(nullptr, f.ArvoreExecucao(), Texto, ImagemAtiva::FalhaTarefa);
    };
    // The command-line run names each run that failed or was interrupted on standard error,
    // one line each with its cause (the interruption's text names its task).
    executor.ExecucaoComFalha = [&f](const QString &Titulo, const QString &Causa, bool Interrompida) {
        if (!f.Contexto().Flags->EXIT)
            return;
        const QString causa = Causa.simplified();
        QTextStream(stderr) << (Interrompida ? causa : QStringLiteral("Falha na tarefa ") + Titulo + QStringLiteral(": ") + causa)
                            << '\n';
    };
    // The end signal is known at once, also before the event loop hands it on.
    executor.Fechando = [&f] { return f.Fechando() || ombrix::EncerramentoPorSinalPedido(); };
    bool executou = false;
    executor.AntesDaTarefa = [&f, &executou] {
        executou = true;
        MostraJanelaServidor(f);
        // A platform without windows (the command-line run offscreen) has nothing to raise.
        if (!QGuiApplication::platformName().startsWith(QLatin1String("offscreen")) &&
            QGuiApplication::platformName() != QLatin1String("minimal"))
            f.raise();
        f.HabilitaOk(false);
        QApplication::processEvents();
    };
    if (conectado) {
        try {
            // Nobody sits at the server: a box the wizard's steps would show goes to the run
            // tree (the task's owner confirmed the analysis when scheduling it).
            TRespostasAutomaticas respostas([&f](const ombrix::MessageBoxRequest &req) {
                // A cancelled query is told by the failure of the action it cut, once.
                if (req.text.trimmed() == TextoConsultaCancelada())
                    return;
                f.MensagemLocal(req.text, req.icon == QMessageBox::Critical ? TTipoMensagem::Erro
                                          : req.icon == QMessageBox::Warning ? TTipoMensagem::Aviso
                                                                               : TTipoMensagem::Informacao);
            });
            // The runs that a crash or a kill cut short are told before anything runs anew:
            // at the start, once the connection is back, when this program kept one, and
            // every minute (a Dravik beside this one that was killed, or one of another
            // computer that gave no sign of life; sooner when that time is shorter).
            if (!estado.InterrompidasVistas || reaberta || estado.Interrupcoes.Novas ||
                estado.UltimaVerificacao.hasExpired(
                    std::min(IntervaloVerificacaoInterrompidas, qint64(estado.TempoAbandonada) * 1000))) {
                executor.VerificaInterrompidas();
                estado.InterrompidasVistas = true;
                estado.UltimaVerificacao.start();
            }
            executor.ExecutaPassagem();
        } catch (const ombrix::Erro &e) {
            // The pass could not run (a claim refused, a row held locked past the limit, the
            // database away): in the log, in the run tree, and on standard error for the
            // command-line run.
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
            item(nullptr, f.ArvoreExecucao(), e.mensagem(), ImagemAtiva::FalhaTarefa);
            if (f.Contexto().Flags->EXIT) {
                QString m = e.mensagem();
                m.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                QTextStream(stderr) << m << '\n';
            }
            falhou = true;
        }
    } else {
        falhou = true;
    }
    mensageiro->DefineGrupo(nullptr);
    f.HabilitaOk(true);
    // A pass that failed on the database: the connection is checked at once (a lost one is
    // logged with its cause), and the agenda is not read from a connection that is gone.
    const bool agendaLegivel = conectado && (!falhou || estado.Vigia.Pronta());
    auto *painel = dynamic_cast<TPainelTarefas *>(f.PainelTarefas());
    if (painel && agendaLegivel) {
        QList<QStringList> linhas;
        try {
            for (const TDadosAgenda &t : base.LeAgenda())
                linhas << QStringList{QDateTime(t.DataHora.Data, t.DataHora.Hora, Qt::UTC)
                                          .toString(QStringLiteral("dd/MM/yyyy hh:mm")),
                                      t.Titulo};
        } catch (const ombrix::Erro &e) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
        }
        painel->MostraAgenda(linhas);
    }
    f.MostraProgressoTarefas(-1);
    if (executou)
        ReapresentaJanela(f);
    // The status tells whether the last run of some task failed, or this pass could not
    // run (the database away): a failure mended by a later pass no longer counts.
    for (auto i = executor.UltimasExecucoes().cbegin(); i != executor.UltimasExecucoes().cend(); ++i)
        estado.UltimaFalhou.insert(i.key(), i.value());
    // A task claimed now is told again when its claim fails later.
    for (const QString &chave : executor.Reservadas())
        estado.ReservasAvisadas.remove(chave);
    bool alguma = falhou;
    for (const bool f2 : std::as_const(estado.UltimaFalhou))
        alguma = alguma || f2;
    f.setProperty(PropriedadeCodigoSaida, alguma ? CodigoSaidaFalhaTarefa : 0);
    ombrix::ReinstalaEncerramentoPorSinal();
    if (f.Contexto().Flags->EXIT) {
        try {
            ImprimeExecucao(f.ArvoreExecucao());
        } catch (const std::exception &e) {
            // The program closes all the same (nobody is there to see it stay).
            GravaLog(QStringLiteral("puFlags.EXIT - ") + QString::fromUtf8(e.what()), true, true);
            f.setProperty(PropriedadeCodigoSaida, CodigoSaidaFalhaTarefa);
        }
        Encerra(f, CodigoSaidaTarefas(f));
        return;
    }
    if (!f.Fechando())
        f.AtivaTimerTarefas(true);
}
} // namespace

QString MensagemOutraInstanciaServidor()
{
    return QStringLiteral("O Dravik deste usuário já está em execução; nenhuma tarefa foi executada.");
}

int CodigoSaidaTarefas(const QObject &Form) { return Form.property(PropriedadeCodigoSaida).toInt(); }

void SalteParaPagina(TServicosShell &Form, TAnalise &Analise, int Destino)
{
    static const TTipoPaginaTarefa tipos[] = {TTipoPaginaTarefa::Grade, TTipoPaginaTarefa::Relatorio,
                                              TTipoPaginaTarefa::Cubo, TTipoPaginaTarefa::Cubo,
                                              TTipoPaginaTarefa::RelatorioCubo};
    if (Destino < 0 || Destino >= int(std::size(tipos)))
        return;
    QString erro;
    if (!IrParaPagina(Form, Analise, tipos[Destino], &erro))
        return;
    if (Destino == 3) {
        if (auto *cubo = Form.Capacidade<TCuboDecisor>(TIdPagina::pgDecisor))
            cubo->MostreProximaAba();
    }
}

void AcrescenteExecutorTarefas(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises)
{
    Extensoes.Criacao.append([Analises](TfrmLogoAppForm &f) {
        if (!EhServidor()) {
            if (EhCliente())
                LigaEditorTarefasBiblioteca(f);
            return;
        }
        auto estado = std::make_shared<TEstadoServidor>();
        // Asked to end by the system (SIGTERM, Ctrl+C): as when the window is closed, no
        // question; a pass that runs ends its task where it stands (its query cancelled on
        // the server, the run told as interrupted) and then the program.
        ombrix::InstalaEncerramentoPorSinal([p = QPointer<TfrmLogoAppForm>(&f), estado](int Sinal) {
            if (!p)
                return;
            GravaLog(QStringLiteral("Encerramento pedido pelo sistema (") + QLatin1String(ombrix::NomeSinal(Sinal)) +
                         QLatin1Char(')'),
                     true, true);
            if (p->Contexto().Flags)
                p->Contexto().Flags->EXIT = true;
            p->DefineFechando(true);
            emit p->EncerramentoPedido();
            if (!estado->EmPassagem)
                Encerra(*p, CodigoSaidaTarefas(*p));
        });
        // The automatic login found no database: a command-line run ends at once with the
        // reason on standard error; the waiting program tries again at growing intervals,
        // as for a connection lost later.
        QObject::connect(&f, &TfrmLogoAppForm::LoginDesatendidoFalhou, &f,
                         [&f, estado](const QString &Mensagem, bool SemBanco) {
                             ombrix::ReinstalaEncerramentoPorSinal();
                             if (f.Contexto().Flags->EXIT || !SemBanco) {
                                 QString m = Mensagem;
                                 m.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                                 QTextStream(stderr) << m << '\n';
                                 f.setProperty(PropriedadeCodigoSaida, CodigoSaidaFalhaTarefa);
                                 Encerra(f, CodigoSaidaFalhaTarefa);
                                 return;
                             }
                             // Until a pass runs, the program's status says that none could.
                             f.setProperty(PropriedadeCodigoSaida, CodigoSaidaFalhaTarefa);
                             estado->EsperaLogin = TVigiaConexao::EsperaSeguinte(estado->EsperaLogin);
                             GravaLog(QStringLiteral("TrataSenha - Nova tentativa de login em ") +
                                          QString::number(estado->EsperaLogin) + QStringLiteral(" s."),
                                      true, true);
                             QTimer::singleShot(estado->EsperaLogin * 1000, &f, [&f] { f.RepeteLoginAutomatico(); });
                         });
        TAnalise *analise = &Analises->De(f);
        QObject::connect(&f, &TfrmLogoAppForm::TarefasLiberadas, &f, [&f, analise, estado] { TimerServerTimer(f, *analise, *estado); });
        QObject::connect(&f, &TfrmLogoAppForm::TimerTarefasDisparou, &f,
                         [&f, analise, estado] { TimerServerTimer(f, *analise, *estado); });
    });
}
