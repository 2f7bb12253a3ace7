/*
 * Builds the printed listing of the result grid and drives the print command for the grid and
 * preview pages. Imprima is the entry point. On the grid page it refreshes the total levels and
 * opens the options dialog. It then has monteEntrada turn the grid's visible columns, totals,
 * break levels, header and colour rules into a TEntradaListagem, which MontaListagem renders into
 * a document shown on the preview page. On the preview page the same command prints that document.
 * The analysis's TOpcoesImpressao is the state shared by the dialog, the level functions and the
 * listing.
 */
#include "editions/workstation/relatorio.h"
#include "editions/workstation/analiseaberta.h"
#include "query/qvuordem.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvuresultado.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "core/qvusessao.h"
#include "output/qvfgrid.h"
#include "output/qvfimpr.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvfpreview.h"
#include "output/qvuimpressao.h"
#include "output/qvulistagem.h"
#include "output/qvuregras.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/rows.h"
#include "platform/fmt/formatfloat.h"
#include "platform/machine.h"
#include "query/qvuassistente.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QToolButton>
#include <QPlainTextEdit>

#include <optional>

using namespace ombrix::relatorio;
using ombrix::dataset::Dataset;
using ombrix::dataset::DatasetRows;
using ombrix::dataset::FieldKind;

namespace {
// Suffix added to the main form's caption to make the version line printed on the listing.
const QString kVersao = QStringLiteral(" - Versão ") + QStringLiteral("3.3") + QStringLiteral("a - R3");

// Unpacks a packed colour with red in the low byte, green in the next and blue in the third, so
// 0x0000FF gives pure red.
QColor corRef(qint32 c) { return QColor(c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff); }

// Callers test the result for null before use.
TResultadoGrid *grade(TServicosShell &Form) { return Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid); }

TVisorRelatorio *preview(TServicosShell &Form) { return Form.Capacidade<TVisorRelatorio>(TIdPagina::pgPreview); }

bool temLegenda(const TListaRegras &Regras)
{
    // The identity naming lambda is enough here, since only whether any legend text results
    // matters.
    return !LegendaRegras(Regras, [](const QString &c) { return c; }).isEmpty();
}

bool comecaCom(const QString &Nome, const QString &Prefixo)
{
    // An empty prefix never matches, so a grid without that prefix marks no column.
    return !Prefixo.isEmpty() && Nome.startsWith(Prefixo, Qt::CaseInsensitive);
}

// The total levels: the grid's dynamic sort levels, else the query's sort columns.
QList<QPair<QString, int>> niveisTotal(const TAnalise &Analise)
{
    GravaLog(QStringLiteral("AtualizeComboTotalizeAte - Inicio"));
    // Dynamic levels come from the grid's sort columns that belong to a table (non-empty CODTAB),
    // labelled "NOMUSU(NOMTAB)" and keyed by column ID.
    QList<QPair<QString, int>> dinamicos;
    for (TPropriedadesColuna *p : NiveisOrdenacao(Analise.Resultado.Propriedades.Colunas))
        if (p && !p->CODTAB.isEmpty())
            dinamicos.append({p->GetNOMUSU() + QStringLiteral("(") + p->NOMTAB + QStringLiteral(")"), p->ID});
    // The query's sort rows are fetched only when there is no dynamic level; otherwise ordem stays
    // null and NiveisTotalizar works from the dynamic list.
    std::unique_ptr<ombrix::dataset::MemoryRows> ordem;
    if (dinamicos.isEmpty())
        ordem = Analise.Ordem->LinhasOrdem();
    bool doBanco = false;
    // doBanco is set by NiveisTotalizar and only picks the log wording below.
    const QList<QPair<QString, int>> niveis = NiveisTotalizar(dinamicos, ordem.get(), &doBanco);
    GravaLog(QStringLiteral("AtualizeComboTotalizeAte - Montando lista \"TotalizarAte\" baseado na ") +
             (doBanco ? QStringLiteral("ordenacao de banco") : QStringLiteral("ordenacao dinamica")));
    GravaLog(QStringLiteral("AtualizeComboTotalizeAte - Fim"));
    return niveis;
}

// Linear search that answers the first column with this ID, or null when none has it.
TPropriedadesColuna *porId(const TRegistroPropColuna &Colunas, int Id)
{
    for (int i = 0; i < Colunas.Count(); ++i)
        if (TPropriedadesColuna *p = Colunas.Objects(i); p && p->ID == Id)
            return p;
    return nullptr;
}

// A sort column of the query by its ID in the column work table, when the column
// registry does not hold it.
std::optional<TColunaNivel> colunaTrabalho(const TTabelasCache &Tabelas, int Id)
{
    // Gives no column when the work table is missing, inactive or has no ID field; otherwise the
    // first row whose ID matches supplies CODTAB and CAMPO.
    const Dataset *t = Tabelas.tb_TodosCampos;
    if (!t || !t->isActive())
        return std::nullopt;
    const int id = t->fieldIndex(QStringLiteral("ID"));
    if (id < 0)
        return std::nullopt;
    for (int r = 0; r < t->rowCount(); ++r)
        if (t->value(r, id).toInt() == Id)
            return TColunaNivel{t->value(r, QStringLiteral("CODTAB")).toString(), t->value(r, QStringLiteral("CAMPO")).toString()};
    return std::nullopt;
}

// Result of monteEntrada: a non-empty Mensagem means the caller must not build the listing.
struct Montagem {
    TEntradaListagem Entrada;
    QString Mensagem;  // "Mova a coluna ..." : nothing is built
};

// Assembles the listing input from the grid's current plan. Each visible dataset column becomes a
// listing column with width, mask, style and footer total. The chosen total levels become break
// levels that claim the data columns they cover. Header fields, filters, legend and a per-cell
// rule styler follow.
Montagem monteEntrada(TServicosShell &Form, const TAnalise &Analise, TResultadoGrid &g)
{
    Montagem m;
    TEntradaListagem &e = m.Entrada;
    const Dataset &ds = *g.Dados();
    DatasetRows linhas(ds);
    const TPrefixosColuna pre = g.Prefixos();
    const TOpcoesImpressao &Opcoes = Analise.Impressao;
    const TListaRegras &lista = Analise.Regras;
    // The legend and comment flags tell the options whether those sections have anything to show.
    e.Opcoes = Opcoes.Listagem(g.FonteGrid(), temLegenda(lista), !g.Propriedades().Consulta.COMENTARIO.isEmpty());
    const TRegistroPropColuna &colunas = g.Propriedades().Colunas;
    // Totals are computed once over the whole dataset; their footer texts are looked up per column
    // below.
    const TTotaisGrid totais = CalculeTotais(ds, colunas, pre, g.TotaisColVirtual());

    bool textoAntes = false;
    QString primeiroTexto;
    // Plan columns are taken in plan order. Hidden ones and fields the dataset lacks are skipped,
    // so listing column indexes differ from plan indexes.
    for (const TColunaPlano &c : g.PlanoAtual().Colunas) {
        if (!c.Visivel)
            continue;
        const int f = linhas.fieldIndex(c.Campo);
        if (f < 0)
            continue;
        const auto &campo = linhas.field(f);
        TColunaListagem col;
        col.Campo = f;
        col.Nome = c.Campo;
        col.Rotulo = c.Rotulo.isEmpty() ? campo.label() : c.Rotulo;
        // A plan width of zero or less is still printed one character wide.
        col.Largura = g.PixelsDeCaracteres(std::max(1, c.Largura));
        col.Alinhamento = c.Alinhamento;
        col.Mascara = c.Mascara.isEmpty() ? campo.displayFormat : c.Mascara;
        col.Dado = comecaCom(c.Campo, pre.Coluna);
        col.Proporcao = comecaCom(c.Campo, pre.Proporcao);
        // Long strings (size 256 or more) are laid out like memos, but only true memo fields count
        // as rich text.
        col.Memo = campo.kind == FieldKind::Memo || (campo.kind == FieldKind::String && campo.size >= 256);
        col.Rico = campo.kind == FieldKind::Memo;
        if (TPropriedadesColuna *p = ObtemPropColuna(colunas, c.Campo)) {
            col.CodTab = p->CODTAB;
            col.Qualificado = ObtemNOMCPO_PropColuna(colunas, pre, c.Campo);
            col.TemPropriedades = p->TemPropriedades();
            if (col.TemPropriedades) {
                // The NULL flags mean "no colour set", leaving the listing's default colour in
                // place.
                if (!p->PP_CORFONNULL)
                    col.CorFonte = corRef(p->PP_CORFON);
                if (!p->PP_CORFUNNULL)
                    col.CorFundo = corRef(p->PP_CORFUN);
                col.Italico = p->PP_ITALICO == QStringLiteral("T");
                col.Negrito = p->PP_NEGRITO == QStringLiteral("T");
                col.TemAlinhamento = true;
                // "E" aligns left and "D" aligns right; any other value, including empty, centres.
                col.Alinhamento = p->PP_ALINHA == QStringLiteral("E")   ? Qt::AlignLeft
                                  : p->PP_ALINHA == QStringLiteral("D") ? Qt::AlignRight
                                                                        : Qt::AlignHCenter;
            }
        }
        const QString rodape = totais.Rodape.value(c.Campo);
        if (!rodape.isEmpty()) {
            col.Rodape = rodape;
            bool ok = false;
            // Turns the formatted footer into a number by dropping thousands dots and making the
            // comma decimal, so "1.234,56" becomes 1234.56; if parsing fails TotalGrid stays unset
            // but the footer text is kept.
            const double v = QString(rodape).remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (ok)
                col.TotalGrid = v;
            // By default the column sums itself. A data column that is not an expression sums its
            // proportion twin instead, the field named with the proportion prefix in place of the
            // column prefix, when that field exists.
            col.CampoSoma = f;
            if (!comecaCom(c.Campo, pre.Expressao) && comecaCom(c.Campo, pre.Coluna)) {
                const int gemeo = linhas.fieldIndex(pre.Proporcao + c.Campo.mid(pre.Coluna.size()));
                if (gemeo >= 0)
                    col.CampoSoma = gemeo;
            }
            // A footer over a non-numeric summing field is dropped.
            if (!ombrix::dataset::isNumericKind(linhas.field(col.CampoSoma).kind))
                col.Rodape.reset();
        }
        // Records the first memo-like column. If a normal column appears after it, a horizontal or
        // other non-vertical title layout cannot place it. For example, columns [Notes(memo),
        // Value] yield the message naming Notes, and mostreListagem then builds nothing.
        if (col.Memo && !textoAntes) {
            textoAntes = true;
            primeiroTexto = col.Rotulo;
        } else if (!col.Memo && textoAntes && m.Mensagem.isEmpty() &&
                   e.Opcoes.PosicaoTitulo != TPosicaoTitulo::Vertical) {
            m.Mensagem = QStringLiteral("Mova a coluna ") + primeiroTexto + QStringLiteral(" para o final no relatório!");
        }
        e.Colunas.push_back(col);
    }

    // Break levels from the chosen total levels.
    std::vector<TColunaNivel> cols;
    // Each chosen level ID is resolved in the column registry first, then in the work table. IDs
    // found in neither are skipped.
    for (int id : Opcoes.NiveisEscolhidos())
        if (TPropriedadesColuna *p = porId(colunas, id))
            cols.push_back({p->CODTAB, p->NOMCPO});
        else if (const auto c = colunaTrabalho(Form.TabelasCache(), id))
            cols.push_back(*c);
    // The unique keys of the tables come from the query's dictionary.
    const TAssistenteConsulta *assistente = Analise.Assistente;
    // The unique key of each table comes from the dictionary with carriage returns turned into
    // newlines. A missing assistant or table gives an empty key.
    QStringList niveis = NiveisQuebra(cols, [assistente](const QString &CodTab) {
        const TTabelaDicionario *t = assistente ? assistente->Dicionario.Tabela(CodTab) : nullptr;
        return t ? QString(t->ID_UNI).replace(QLatin1Char('\r'), QLatin1Char('\n')) : QString();
    });
    QHash<QString, QString> nomesTabela;
    for (const TColunaNivel &c : cols)
        if (const TTabelaDicionario *t = assistente ? assistente->Dicionario.Tabela(c.CodTab) : nullptr)
            nomesTabela.insert(c.CodTab, t->NOMTAB);
    QStringList dados;
    for (const TColunaListagem &c : e.Colunas)
        if (c.Dado)
            dados << c.Qualificado;
    // Only the leading levels that NiveisMantidos counts against the data columns' qualified names
    // are kept.
    niveis = niveis.mid(0, NiveisMantidos(niveis, dados));
    std::vector<bool> tomada(e.Colunas.size(), false);
    // A level whose text contains "..ID.." is a table key level and takes every data column
    // qualified with that table code plus a dot. Any other level takes only the column whose
    // qualified name equals its text, ignoring case. Each column goes to the first level that
    // claims it. Levels that claim nothing are dropped.
    for (const QString &n : niveis) {
        TNivelListagem nv;
        nv.Texto = n;
        nv.Chave = n.contains(QStringLiteral("..ID..,"));
        if (nv.Chave)
            nv.NomeTabela = nomesTabela.value(n.section(QStringLiteral("..ID..,"), 0, 0));
        const QStringList campos = CamposNivel(n);
        for (size_t i = 0; i < e.Colunas.size(); ++i) {
            const TColunaListagem &c = e.Colunas[i];
            if (tomada[i] || !c.Dado)
                continue;
            const bool deste = nv.Chave ? c.Qualificado.startsWith(n.section(QStringLiteral("..ID..,"), 0, 0) + QLatin1Char('.'),
                                                                  Qt::CaseInsensitive)
                                        : c.Qualificado.compare(n, Qt::CaseInsensitive) == 0;
            if (deste) {
                nv.Colunas.push_back(int(i));
                tomada[i] = true;
            }
        }
        if (!nv.Colunas.empty())
            e.Niveis.push_back(nv);
    }

    // Header, filters, comment, legend, zebra and rules.
    const TPropriedadesConsulta &q = g.Propriedades().Consulta;
    e.Titulo = q.TITULO;
    e.Comentario = q.COMENTARIO;
    e.Empresa = Form.Sessao().NomeEmpresa();
    e.Logotipo = Form.Sessao().LogoEmpresa();
    e.Versao = Form.CaptionSemArquivo() + kVersao;
    // Stamped when the listing is assembled, to the minute.
    e.DataHora = ombrix::fmt::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), ombrix::machine().now());
    // Blank lines of the grid's filter description are left out.
    for (const QString &l : g.TextoFiltros().split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            e.Filtros << l;
    e.Zebrado = q.ZEBRADO;
    e.CorZebra = corRef(q.CORZEBRADO);
    e.Legenda = LegendaRegras(lista, [&colunas](const QString &Campo) { return ObtemNOMUSU_PropColuna(colunas, Campo); });
    auto regras = std::make_shared<TAplicaRegras>(lista);
    const Dataset *fonte = &ds;
    std::vector<int> camposColuna;
    for (const TColunaListagem &c : e.Colunas)
        camposColuna.push_back(c.Campo);
    // The styler captures the rule set by shared pointer and the grid's dataset by raw pointer, so
    // it reads the dataset as it is at print time. The listing's row is mapped to the physical
    // row, and its column index to the dataset field through camposColuna. It returns false when
    // no rule applies, leaving the colours untouched.
    e.EstiloRegra = [regras, fonte, camposColuna](qint64 Linha, int Coluna, QColor &Fonte, QColor &Fundo, bool &Italico,
                                                 bool &Negrito) {
        const int fisica = DatasetRows(*fonte).physicalRow(Linha);
        const auto r = regras->ExpliqueRegras(*fonte, fisica, camposColuna[size_t(Coluna)], false);
        if (!r)
            return false;
        if (!r->ACAO_CORFONNULL)
            Fonte = corRef(r->ACAO_CORFON);
        if (!r->ACAO_CORFUNNULL)
            Fundo = corRef(r->ACAO_CORFUN);
        Italico = r->ACAO_ITALICO == QStringLiteral("T");
        Negrito = r->ACAO_NEGRITO == QStringLiteral("T");
        return true;
    };
    return m;
}

// Builds the listing into the preview page, reporting the column-order message instead when
// monteEntrada raised one.
void mostreListagem(TServicosShell &Form, const TAnalise &Analise, TResultadoGrid &g)
{
    Montagem m = monteEntrada(Form, Analise, g);
    if (!m.Mensagem.isEmpty()) {
        Form.MensagemLocal(m.Mensagem, TTipoMensagem::Erro);
        return;
    }
    QList<TVisorRelatorio::TNo> nos;
    if (EhCliente())
        m.Entrada.AoImprimirGrupo = [&nos](int Nivel, const QString &Chave, int Pagina) {
            nos.append({Nivel, Chave, Pagina});
        };
    QApplication::setOverrideCursor(Qt::WaitCursor);
    TListagem det;
    // The wait cursor is restored before any message is shown. Build log lines go to the log; an
    // error and each warning become messages, and the preview is still shown.
    auto doc = std::make_shared<TDocumentoRelatorio>(MontaListagem(m.Entrada, DatasetRows(*g.Dados()), &det));
    QApplication::restoreOverrideCursor();
    for (const QString &l : det.Log)
        GravaLog(l);
    if (!det.Erro.isEmpty())
        Form.MensagemLocal(det.Erro, TTipoMensagem::Erro);
    for (const QString &a : doc->Avisos)
        Form.MensagemLocal(a, TTipoMensagem::Aviso);
    TVisorRelatorio *p = preview(Form);
    if (!p)
        return;
    Form.MudaPagina(TIdPagina::pgPreview);
    p->Mostre(doc, nos);
}
} // namespace

// Two paths, chosen by the current page.
void Imprima(TServicosShell &Form, TAnalise &Analise, QObject *Sender, const QString &Impressora, int Copias)
{
    Q_UNUSED(Sender);
    TVisorRelatorio *p = preview(Form);
    if (Form.PaginaAtual() == TIdPagina::pgPreview) {
        if (!p || !p->Documento())
            return;
        // Client edition: prints through the set-up routine with at least one copy, and reports
        // only a failure that gives a reason.
        if (EhCliente()) {
            if (QString motivo; !ConfigureEImprima(*p->Documento(), std::max(1, Copias), Form.Janela(), &motivo)
                                && !motivo.isEmpty())
                Form.MensagemLocal(motivo, TTipoMensagem::Erro);
            return;
        }
        // The viewer's print commands name no printer: it prints one copy on the machine's
        // default printer, the one its start-up made sure of.
        QString impressora = Impressora;
        int copias = Copias;
        // With no printer named, the viewer uses the default printer and at least one copy; other
        // callers pass printer and copies through unchanged.
        if (EhVisualizador() && impressora.isEmpty()) {
            impressora = ombrix::machine().defaultPrinterName();
            copias = std::max(1, Copias);
        }
        const TResultadoImpressao r = ImprimaPorNome(*p->Documento(), impressora, copias, ImprimaNaImpressora);
        if (!r.Mensagem.isEmpty())
            Form.MensagemLocal(r.Mensagem, TTipoMensagem::Erro);
        return;
    }
    // A page with its own print routine takes the command and the grid path is skipped.
    if (Form.ImpressaoPropria(Form.PaginaAtual(), Sender, Impressora, Copias))
        return;
    TResultadoGrid *g = grade(Form);
    if (Form.PaginaAtual() != TIdPagina::pgGrid || !g || !g->Dados())
        return;
    TOpcoesImpressao &opcoes = Analise.Impressao;
    // Levels are refreshed right before the dialog so it lists the current sort columns.
    opcoes.DefinaNiveis(niveisTotal(Analise));
    const int resultado = EditeOpcoesImpressao(Form.Janela(), &Analise.Alteracoes, Form.TipoImpressao(), opcoes, false, temLegenda(Analise.Regras),
                                                !g->Propriedades().Consulta.COMENTARIO.isEmpty());
    // Cancel and Rejected both stop; the dialog's changes to the options still stand.
    if (resultado == TfrmImpressao::Cancela || resultado == QDialog::Rejected)
        return;
    mostreListagem(Form, Analise, *g);
    // The recursive call finds the preview page current and takes the printing branch, so it does
    // not reopen the dialog.
    if (resultado == TfrmImpressao::Imprime && Form.PaginaAtual() == TIdPagina::pgPreview)
        Imprima(Form, Analise, Sender, Impressora, Copias);
}

// Cubo switches the dialog to the cube report. The legend and comment boxes are only enabled or
// disabled for the grid listing.
int EditeOpcoesImpressao(QWidget *Pai, TAlteracoes *Alteracoes, int TipoImpressao, TOpcoesImpressao &Opcoes, bool Cubo,
                         bool TemLegenda, bool TemComentario)
{
    TfrmImpressao d(Pai);
    d.Alteracoes = Alteracoes;
    d.Carregue(Opcoes);
    d.ParaRelatorio(Cubo);
    if (!Cubo) {
        d.ck_MostreLegenda->setEnabled(TemLegenda);
        d.ck_MostreComentario->setEnabled(TemComentario);
    }
    d.TipoImpressao = TipoImpressao;
    const int resultado = d.Execute();
    // What was changed in the dialog stands, whatever button closed it.
    Opcoes = d.Opcoes();
    return resultado;
}

// Refreshes the levels into the options and answers their texts as the dialog lists them.
QStringList NiveisTotalImpressao(TAnalise &Analise)
{
    TOpcoesImpressao &opcoes = Analise.Impressao;
    opcoes.DefinaNiveis(niveisTotal(Analise));
    return opcoes.TextosNiveis();
}

// Keeps, in the order of Itens, the current levels whose text matches an item exactly; unknown
// items are dropped and a repeated item is added again.
void RestauraNiveisTotalImpressao(TAnalise &Analise, const QStringList &Itens)
{
    QList<QPair<QString, int>> niveis;
    const QList<QPair<QString, int>> todos = niveisTotal(Analise);
    for (const QString &t : Itens)
        for (const auto &n : todos)
            if (n.first == t) {
                niveis << n;
                break;
            }
    Analise.Impressao.DefinaNiveis(niveis);
}

::TPagina *CriaPaginaPreview(TServicosShell &Form, TAnalise &Analise)
{
    auto *p = new TPaginaPreview;
    TServicosShell *f = &Form;
    TAnalise *a = &Analise;
    // The page keeps raw pointers to the form and the analysis, which must outlive it. It prints
    // with no sender, no printer named and zero copies, so the default-printer rule above applies.
    p->Imprime = [f, a] { Imprima(*f, *a, nullptr, QString(), 0); };
    return p;
}
