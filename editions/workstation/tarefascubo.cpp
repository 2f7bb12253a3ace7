#include "editions/workstation/tarefascubo.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/cubo.h"

#include "shell/qvfmain.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvulogconsulta.h"
#include "core/qvupropcol.h"
#include "cube/qvcgradepivo.h"
#include "cube/qvfpaginadecisor.h"
#include "formats/qvuanalise.h"
#include "output/qvuformatosexportacao.h"
#include "platform/errosregistrados.h"
#include "tasks/qvuexecutortarefas.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>
#include <optional>

namespace {
TCuboDecisor *paginaCubo(TServicosShell &f) { return f.Capacidade<TCuboDecisor>(TIdPagina::pgDecisor); }

// The cube the saved analysis keeps (its views, the open nodes, widths and formulas of
// its first view, the visible summaries), as the build restores it; empty when the file
// has none or cannot be read.
TPreparaCubo CuboDoArquivo(const QString &Formato)
{
    TPreparaCubo p;
    TDocumentoAnalise d;
    OpcoesLeituraAnalise op;
    op.caminho = Formato;
    if (LeiaArquivoAnalise(Formato, op, d) != ResultadoAnalise::Ok || !d.Cubo || d.Cubo->Visoes.isEmpty())
        return p;
    TListaCamposCubo lista;
    PreenchaListaCamposCubo(*d.Cubo, lista, p.SumariosVisiveis);
    p.Campos = CamposDaLista(lista);
    p.Versao = d.Cabecalho.Versao;
    const TVisaoAnalise &v = d.Cubo->Visoes.first();
    p.LinhasAbertas = v.DimLinhasAberta;
    p.ColunasAbertas = v.DimColunasAberta;
    p.Larguras = v.LarguraColunas;
    for (const TExpressaoCuboAnalise &x : v.Expressoes.value_or(QList<TExpressaoCuboAnalise>()))
        p.Formulas << x.Nome + QLatin1Char(';') + x.Expressao + QLatin1Char(';') + x.Mascara.value_or(QString());
    return p;
}
} // namespace

void CompleteAcoesCubo(TServicosShell &f, TAnalise &Analise, TAcoesExecucao &acoes)
{
    // Each task's analysis brings its own saved cube to the build (none: a plain cube);
    // the run log takes the record of this run only; a damaged file or a query the
    // server refuses adds why (the errors its steps reported) to the runner's line.
    const auto abre = acoes.AbreFormato;
    acoes.AbreFormato = [&f, &Analise, abre](const QString &Formato, QString *Erro) {
        // The result's column prefixes, which the cube build counts its fields by, are
        // otherwise only set by a new query.
        if (f.Contexto().Prefixos.Coluna.isEmpty())
            DefinePrefixosColuna(f.Contexto());
        LogConsulta().RegistraExecucao(QDateTime(), QString(), 0, 0, QString());
        bool aberto = false;
        const std::optional<ombrix::Erro> registrado =
            ombrix::errosRegistrados().durante([&] { aberto = abre && abre(Formato, Erro); });
        if (!aberto) {
            // Each text once: a step that told the run's own reason (a cancelled query) adds
            // nothing to it.
            if (registrado) {
                QStringList vistos = Erro->split(QRegularExpression(QStringLiteral("\\r?\\n")));
                for (QString &t : vistos)
                    t = t.trimmed();
                for (const QString &l : registrado->mensagem().split(QRegularExpression(QStringLiteral("\\r?\\n")))) {
                    const QString t = l.trimmed();
                    if (t.isEmpty() || vistos.contains(t))
                        continue;
                    vistos << t;
                    *Erro += QLatin1Char(' ') + t;
                }
            }
            return false;
        }
        Analise.Cubo = CuboDoArquivo(Formato);
        return true;
    };

    // The names of the views that the current cube action goes through.
    auto visoes = std::make_shared<QStringList>();
    acoes.VisoesCubo = [&Analise, visoes] {
        const ombrix::cube::TCamposCubo &c = Analise.Cubo.Campos;
        QList<bool> comDimensoes;
        for (const ombrix::cube::TVisaoCubo &v : c.Visoes)
            comDimensoes << (!v.Linhas.isEmpty() || !v.Colunas.isEmpty());
        *visoes = VisoesGravaveisCubo(c.NomesVisao, comDimensoes);
        return *visoes;
    };

    // The cube is built (or kept) and the saved view of the pass is applied to it: by its
    // name among the grid's saved views, the first one when the name is not there.
    const auto irPara = acoes.IrParaPagina;
    acoes.RestauraVisao = [&f, visoes, irPara](int Indice, QString *Erro) {
        GravaLog(QStringLiteral("InicializaServer - Abre a página do Cubo"));
        if (!irPara || !irPara(TTipoPaginaTarefa::Cubo, Erro))
            return false;
        TCuboDecisor *p = paginaCubo(f);
        if (!p) {
            *Erro = QStringLiteral("A página do cubo não está disponível.");
            return false;
        }
        const QString nome = visoes->value(Indice);
        GravaLog(QStringLiteral("InicializaServer - Restaura a Visão conforme o Índice autal do Cubo para poder "
                                "gravar com os campos posicionados ") +
                 nome);
        ombrix::cube::TPivotStates &estados = p->Modelo().PivotStates();
        int indice = estados.IndexOf(nome);
        GravaLog(QStringLiteral("InicializaServer - Quando o Cubo não tem nenhuma Visão salva, o índice retornará "
                                "-1. Mas é importante lembrar que podem haver dimensões posicionadas no Cubo mesmo "
                                "assim"));
        if (estados.Count() > 0) {
            GravaLog(QStringLiteral("InicializaServer - Posiciona o Cubo"));
            p->Modelo().ApplyPivotState(estados.Items(indice < 0 ? 0 : indice));
        }
        GravaLog(QStringLiteral("InicializaServer - CubeGrid.Perform"));
        p->RefacaGrade();
        return true;
    };

    // On the cube page the pivot grid is written as a spreadsheet; elsewhere (the cube
    // report in the preview included) the page's own export.
    const auto salva = acoes.Salva;
    acoes.Salva = [&f, salva](const QString &Arquivo, const QString &Extensao, QStringList *Gerados, QString *Erro) {
        TCuboDecisor *p = paginaCubo(f);
        if (f.PaginaAtual() != TIdPagina::pgDecisor || !p)
            return salva && salva(Arquivo, Extensao, Gerados, Erro);
        const TFormatoExportacao *formato = FormatosExportacao().DoCodigo(Extensao);
        if (!formato || formato->Cubo != TEscritaCubo::Planilha) {
            *Erro = QStringLiteral("O cubo é gravado como planilha (XLS); o formato ") + Extensao +
                    QStringLiteral(" não se aplica ao cubo.");
            return false;
        }
        const QString caminho = Arquivo + QLatin1Char('.') + Extensao;
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        const QString erro = p->ExporteParaExcel(caminho);
        if (!erro.isEmpty()) {
            *Erro = erro;
            return false;
        }
        return true;
    };

    // The run log gets the record of the query that the task ran (its end, name, length,
    // rows and statement) with the logged user; the runner fills a default record when
    // the run left none.
    acoes.LogConsulta = [&f] {
        TLogConsulta log = LogConsulta();
        log.FilialUsuario = f.Sessao().FILUSU();
        log.CodigoUsuario = f.Sessao().CODUSU();
        log.Servidor = true;
        log.NomeComputador = f.Sessao().NomeComputador();
        return log;
    };
}
