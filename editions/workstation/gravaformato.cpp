#include "editions/workstation/gravaformato.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "core/qvuultimasql.h"
#include "cube/qvfpaginadecisor.h"
#include "editions/workstation/analise.h"
#include "editions/workstation/exportacao.h"
#include "editions/workstation/pacote.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvuanalise_grava.h"
#include "formats/qvusalvarcomo.h"
#include "output/qvfopex.h"
#include "output/qvfpaginas_saida.h"
#include "core/qvuenvioemail.h"
#include "output/qvugravacao.h"
#include "output/qvumenusexportacao.h"
#include "output/qvusaida.h"
#include "platform/dataset/dataset.h"
#include "platform/gravacao.h"
#include "platform/interaction.h"
#include "platform/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

void log(const QString &Linha) { GravaLog(Linha); }

void falha(TServicosShell &Form, const QString &Erro)
{
    MostraMensagem(MensagemFalhaArquivo(Erro), Form.Janela()->windowTitle(), TTipoMensagem::Erro);
}

// Where the save dialog opens for an analysis not saved yet: the library folder selected
// on the library page (the page lists the formats of its folders only), else the
// library's first folder, else the library itself.
QString pastaBiblioteca(TServicosShell &Form)
{
    const QString raiz = Form.PastaFormatos();
    auto *b = Form.Capacidade<TBibliotecaFormatos>(TIdPagina::pgAbreFormato);
    const std::optional<QString> selecionada = b ? b->PastaSelecionada() : std::nullopt;
    if (!selecionada || raiz.isEmpty())
        return raiz;
    const QString pasta = QDir(raiz).filePath(*selecionada);
    return QFileInfo(pasta).isDir() ? QDir::cleanPath(pasta) + u'/' : raiz;
}

// The name a mailed file and its subject take: the open analysis's file name, or for an
// analysis never saved its query title.
QString nomeEmail(TServicosShell &Form, const TAnalise &Analise)
{
    const QString aberto = QFileInfo(Analise.Caminho).completeBaseName();
    if (!aberto.isEmpty())
        return aberto;
    auto *g = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
    return NomeAnexoEmail(g ? g->Titulo() : QString());
}

// The target of the save, or empty when the user gave up.
QString escolhaAlvo(TServicosShell &Form, const TAnalise &Analise, const QString &Descricao, const QString &Extensao,
                    bool ParaEmail)
{
    const QString aberto = Analise.Caminho;
    if (ParaEmail) {
        QString erro;
        const QString pasta = ombrix::paths::privateTempDir(&erro);
        if (pasta.isEmpty()) {
            falha(Form, erro);
            return {};
        }
        return pasta + nomeEmail(Form, Analise) + u'.' + Extensao;
    }
    QString alvo;
    if (EhServidor()) {
        alvo = Descricao + u'.' + Extensao;
    } else {
        const bool pacote = Form.TabelasCache().PacoteVisualizador;
        const QString filtro = FiltroSalvarFormato(int(Form.PaginaAtual()), Descricao, Extensao, pacote);
        const QStringList entradas = EntradasFiltroDialogo(filtro);
        // The entries keep the filter's order; the dialog opens on the kind asked for
        // (the filter index of its extension; none found: the first entry).
        const int indice = IndiceFiltro(filtro, Extensao);
        const QString escolhida = indice > 0 ? entradas.value(indice - 1) : QString();
        const QString pasta = aberto.isEmpty() ? pastaBiblioteca(Form) : aberto.left(aberto.size() - 4);
        alvo = ombrix::askSaveFileName(Form.Janela(), QString(), pasta, entradas.join(QStringLiteral(";;")), escolhida);
        if (alvo.isEmpty())
            return {};
        alvo = AlvoDoDialogo(Extensao, alvo);
    }
    if (QFileInfo::exists(alvo)
        && !Form.MensagemLocal(QStringLiteral("Arquivo \"") + alvo + QStringLiteral("\" já existe. Confirma regravá-lo?"),
                               TTipoMensagem::SimNao))
        return {};
    return alvo;
}

bool graveTexto(const QString &Caminho, const QString &Texto, QString *Erro)
{
    return ombrix::GraveArquivo(Caminho, Texto.toUtf8(), Erro);
}

// Asks before a spreadsheet of more rows than the program that reads it takes.
bool planilhaAceita(TServicosShell &Form, qint64 Linhas)
{
    log(QStringLiteral("GravaFormato - Quantidade de linhas na consulta: ") + QString::number(Linhas));
    return !PerguntaPlanilhaGrande(Linhas) || Form.MensagemLocal(TextoPlanilhaGrande(), TTipoMensagem::SimNao);
}

// The analysis itself. False when nothing was written.
bool graveAnalise(TServicosShell &Form, TAnalise &Analise, const QString &Alvo, bool Pacote, bool ParaEmail)
{
    log(QStringLiteral("GravaFormato - Exportando Formato"));
    // The grid's widths and positions go into the column properties before they are written;
    // a column never given properties keeps the decimals it shows.
    if (auto *g = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid); g && g->Dados()) {
        DecimaisPadraoPropColuna(g->Propriedades().Colunas);
        g->AtualizarPropriedadeConsultaMemoria();
    }
    const TDocumentoAnalise d = AnaliseAtual(Form, Analise);
    QString erro;
    if (Pacote) {
        if (!GravePacoteAnalise(Form, Analise, d, Alvo, &erro)) {
            log(QStringLiteral("GravaFormato - ") + erro);
            Form.MensagemLocal(erro, TTipoMensagem::Erro);
            return false;
        }
        // The package is a copy: the open analysis's own file did not receive the changes,
        // so they stay marked and leaving the result still asks before they are lost.
        return true;
    }
    if (!GraveArquivoAnalise(Alvo, d, &erro)) {
        // The analysis stays open as it was, not saved.
        log(QStringLiteral("GravaFormato - ") + erro);
        Form.MensagemLocal(erro, TTipoMensagem::Erro);
        return false;
    }
    Analise.Alteracoes.MarcaFormatoAlterado(false);
    Analise.Alteracoes.MarcaCuboAlterado(false);
    // A copy mailed from the temporary folder does not become the open analysis.
    if (!ParaEmail) {
        Analise.GuardeArquivo(Alvo, d);
        Form.MostraNomeNoTitulo(QFileInfo(Alvo).completeBaseName());
    }
    log(QStringLiteral("GravaFormato - Refresh na lista de arquivos"));
    if (auto *b = Form.Capacidade<TBibliotecaFormatos>(TIdPagina::pgAbreFormato))
        b->RelejaSelecionada();
    return true;
}

// The export the page and the extension ask for. False when nothing was written (the
// user declined, or the failure was told).
bool exporte(TfrmLogoAppForm &Form, TAnalise &Analise, TAcaoSalvar Acao, const QString &Alvo, const QString &Tipo)
{
    auto *g = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
    ombrix::dataset::Dataset *ds = g ? g->Dados() : nullptr;
    // The action names a kind of the registry (the analysis aside).
    const TFormatoExportacao *formato = FormatosExportacao().DoCodigo(Tipo);
    QString erro;
    QStringList escritos;
    switch (Acao) {
    case TAcaoSalvar::Formato: return false;
    case TAcaoSalvar::UltimaSql:
        log(QStringLiteral("GravaFormato - Executando SalveSQL"));
        if (!graveTexto(Alvo, UltimaSQL::Texto(), &erro)) {
            falha(Form, erro);
            return false;
        }
        return true;
    case TAcaoSalvar::PlanilhaCubo: {
        log(QStringLiteral("GravaFormato - Executando ExporteParaExcel"));
        auto *p = Form.Capacidade<TCuboDecisor>(TIdPagina::pgDecisor);
        erro = p ? p->ExporteParaExcel(Alvo) : QString();
        if (!erro.isEmpty()) {
            Form.MensagemLocal(erro, TTipoMensagem::Erro);
            return false;
        }
        return p != nullptr;
    }
    case TAcaoSalvar::GraficoCuboJpeg: {
        auto *p = Form.Capacidade<TCuboDecisor>(TIdPagina::pgDecisor);
        const QImage grafico = p ? p->ImagemGraficoAtual() : QImage();
        if (grafico.isNull()) {
            falha(Form, QStringLiteral("JPEG"));
            return false;
        }
        if (!ombrix::GraveArquivo(Alvo, [&grafico](QIODevice &d) { return grafico.save(&d, "JPEG", 95); }, &erro)) {
            falha(Form, erro);
            return false;
        }
        return true;
    }
    case TAcaoSalvar::Relatorio:
        log(QStringLiteral("GravaFormato - Preparando para exportar Relatorio de Consultas"));
        if (formato->AvisoPlanilha && !planilhaAceita(Form, ds ? ds->recordCount() : 0))
            return false;
        if (!AcessoDadosLiberado(Form.Janela(), Alvo, Tipo))
            return false;
        log(QStringLiteral("GravaFormato - Exportando..."));
        escritos = ExportePagina(Form, Analise, Form.PaginaAtual(), Tipo, Alvo, &erro);
        break;
    case TAcaoSalvar::Grade: {
        log(QStringLiteral("GravaFormato - Exportando consulta..."));
        if (!ds) {
            falha(Form, QStringLiteral("Não há resultado para exportar."));
            return false;
        }
        if (formato->AvisoPlanilha && !planilhaAceita(Form, ds->recordCount()))
            return false;
        TAnalise &analise = Analise;
        if (formato->OpcoesTexto && !EhServidor() && !PergunteOpcoesExportacaoTexto(Form.Janela(), analise.OpcoesTexto))
            return false;
        if (!AcessoDadosLiberado(Form.Janela(), Alvo, Tipo))
            return false;
        escritos = ExportePagina(Form, Analise, TIdPagina::pgGrid, Tipo, Alvo, &erro);
        break;
    }
    }
    if (escritos.isEmpty()) {
        falha(Form, erro);
        return false;
    }
    return true;
}

} // namespace

void GravaFormato(TfrmLogoAppForm &Form, TAnalise &Analise, const QString &Descricao, const QString &Extensao,
                  bool ParaEmail)
{
    log(QStringLiteral("GravaFormato - Inicio"));
    log(QStringLiteral("GravaFormato - Configuracoes de propriedades"));
    const QString alvo = escolhaAlvo(Form, Analise, Descricao, Extensao, ParaEmail);
    if (alvo.isEmpty())
        return;
    if (Form.PaginaAtual() == TIdPagina::pgGrid)
        log(QStringLiteral("GravaFormato - Executando LarguraColunas.."));
    // What is written is the kind of the item chosen: an extension typed in the dialog
    // never turns an export into the analysis (nor renames the open analysis after it).
    QString erro;
    const QString tipo = TipoDoAlvo(Extensao, alvo, &erro);
    if (tipo.isEmpty()) {
        log(QStringLiteral("GravaFormato - ") + erro);
        Form.MensagemLocal(erro, TTipoMensagem::Erro);
        return;
    }
    const TAcaoSalvar acao = AcaoSalvarComo(int(Form.PaginaAtual()), u'.' + tipo);
    auto escreva = [&] {
        const bool escrito = acao == TAcaoSalvar::Formato
                                 ? graveAnalise(Form, Analise, alvo, tipo == QLatin1String("QVD"), ParaEmail)
                                 : exporte(Form, Analise, acao, alvo, tipo);
        if (escrito && acao != TAcaoSalvar::Formato)
            log(QStringLiteral("GravaFormato - Exportacao concluida"));
        return escrito;
    };
    if (ParaEmail) {
        // The e-mail form first: the file is written once the message is confirmed, and
        // a cancelled form leaves nothing behind.
        if (const TEnvioEmail &envio = Form.Extensoes().EnvioEmail) {
            TPedidoEmail pedido;
            pedido.Anexos = {alvo};
            pedido.AnexosTemporarios = true;
            pedido.Assunto = QStringLiteral("Relatório: ") + nomeEmail(Form, Analise);
            pedido.Prepara = escreva;
            envio(Form.Janela(), pedido);
        }
    } else {
        if (!escreva())
            return;
        Form.MensagemLocal(acao == TAcaoSalvar::Formato ? QStringLiteral("Arquivo Gerado: ") + alvo
                                                         : TextoArquivoGerado(alvo),
                           TTipoMensagem::Informacao);
    }
    log(QStringLiteral("GravaFormato - FIM"));
}
