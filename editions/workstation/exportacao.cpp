/*
 * Wires the workstation's save and e-mail menus to the exports and writes a page's export.
 * AcrescenteExportacoes adds ligue as a creation step of the main form. ligue builds the items
 * from the format registry once per menu pair and connects each one to pmGeralClick, which hands
 * the item to the form's GravaFormato. ExportePaginaAtual runs the data-access check and then
 * calls ExportePagina, which builds the source with fonte and writes through
 * ExporteArquivosDoTipo.
 */
#include "editions/workstation/exportacao.h"
#include "editions/workstation/analiseaberta.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvfmdac.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/analiseaberta.h"
#include "formats/qvuanalise_aplica.h"
#include "output/qvfmenusexportacao.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuformatosexportacao.h"
#include "output/qvugravacao.h"
#include "output/qvusaida.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>

namespace {

// Gathers what an export reads: the grid page's rows and title when that page exists, the report
// of page pagina from the extensions' Documentos, and the analysis' text options and print
// options.
TFonteExportacao fonte(TfrmLogoAppForm &f, const TAnalise &Analise, int pagina)
{
    TFonteExportacao r;
    if (auto *g = f.Capacidade<TResultadoGrid>(TIdPagina::pgGrid)) {
        r.Resultado = g->Dados();
        r.Titulo = g->Titulo();
    }
    const auto &documentos = f.Extensoes().Documentos;
    if (auto it = documentos.find(TIdPagina(pagina)); it != documentos.end() && it->second)
        r.Documento = it->second(f);
    // The grid's title wins; the report's title is used only when the grid gave none.
    if (r.Titulo.isEmpty() && r.Documento)
        r.Titulo = r.Documento->Titulo;
    r.OpcoesTexto = Analise.OpcoesTexto;
    // The engines take the options of the open analysis' file.
    if (const auto &d = Analise.Documento)
        r.Opcoes = OpcoesDocumentoAnalise(d->Impressao, EhServidor());
    return r;
}

void ligue(TfrmLogoAppForm &f, TAnalise &Analise)
{
    QMenu *salva = f.MenuExportacao(false), *email = f.MenuExportacao(true);
    // The "exportacoes" mark makes any later call return here, so the items are neither built nor
    // connected twice.
    if (!salva || !email || salva->property("exportacoes").toBool())
        return;
    salva->setProperty("exportacoes", true);
    QHash<QString, QAction *> existentes = f.ItensPropriosMenuSalvar();
    // The analysis item kept as a property of the save menu is passed as the existing "pmQVF"
    // item, so the menus reuse it.
    if (auto *analise = qobject_cast<QAction *>(salva->property(ItemAnaliseMenuSalvar).value<QObject *>()))
        existentes.insert(QStringLiteral("pmQVF"), analise);
    CrieMenusExportacao(salva, email, FormatosExportacao(), existentes);
    // The items follow the page in front each time a menu opens.
    for (QMenu *m : {salva, email}) {
        // The items are adjusted on every opening, from the current page, the viewer package table
        // and whether e-mail sending is set.
        QObject::connect(m, &QMenu::aboutToShow, &f, [&f, salva, email] {
            AjusteMenusExportacao(salva, email, int(f.PaginaAtual()), f.TabelasCache().PacoteVisualizador,
                                  bool(f.Extensoes().EnvioEmail));
        });
        for (QAction *a : m->actions()) {
            // An item that already saves (the analysis item made before the menus) keeps
            // its one handler.
            if (a->isSeparator() || f.ItemProprioMenuSalvar(a) || a->property("ligada").toBool())
                continue;
            // "ligada" marks an action already connected, so no pass gives it a second handler.
            a->setProperty("ligada", true);
            QObject::connect(a, &QAction::triggered, &f, [&f, a] { pmGeralClick(f, a); });
        }
    }
}

// The data-access check's answer for a target of a kind that asks for it (dBase): true
// on "Ok" (and for the other kinds).
bool acessoDadosLiberado(QWidget *Pai, const QString &Caminho, const QString &Tipo, QString *Erro)
{
    // A given Tipo is looked up as a code; without one, the format comes from Caminho's file name.
    const TFormatoExportacao *f =
        Tipo.isEmpty() ? FormatosExportacao().DoArquivo(Caminho) : FormatosExportacao().DoCodigo(Tipo);
    // An unknown kind, or a kind without AcessoDados, passes without the check.
    if (!f || !f->AcessoDados)
        return true;
    const QString r = VerifiqueMDAC(Pai);
    if (r == QLatin1String("Ok"))
        return true;
    *Erro = r;
    return false;
}

} // namespace

QString NomeAnexoEmail(const QString &Titulo)
{
    // For example, "Vendas/Q1 (SP)" becomes "Vendas_Q1 _SP_": each character that is not a word
    // character, hyphen or space is replaced.
    QString base = Titulo.simplified();
    base.replace(QRegularExpression(QStringLiteral("[^\\w\\- ]")), QStringLiteral("_"));
    // Nothing left after cleaning gives "Resultado"; otherwise only the first 60 characters are
    // kept.
    return base.isEmpty() ? QStringLiteral("Resultado") : base.left(60);
}

bool AcessoDadosLiberado(QWidget *Pai, const QString &Caminho, const QString &Tipo)
{
    QString erro;
    if (acessoDadosLiberado(Pai, Caminho, Tipo, &erro))
        return true;
    // An empty refusal text shows no box; the call still answers false.
    if (!erro.isEmpty())
        MostraMensagem(erro, QStringLiteral("Ombrix BI"), TTipoMensagem::Erro);
    return false;
}

void AcrescenteExportacoes(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises)
{
    Extensoes.Criacao.append([Analises](TfrmLogoAppForm &f) { ligue(f, Analises->De(f)); });
}

void pmGeralClick(TfrmLogoAppForm &Form, QAction *Item)
{
    const QString codigo = CodigoFormatoAcao(Item);
    // The item counts as an e-mail item when its parent is the mail menu or that menu lists it
    // among its actions.
    const bool email = Item->parent() == Form.MenuExportacao(true) || Form.MenuExportacao(true)->actions().contains(Item);
    // The "&" mnemonic marks are dropped, so the log and the save routine get the plain caption.
    const QString legenda = QString(Item->text()).remove(QLatin1Char('&'));
    GravaLog(QStringLiteral("pmGeralClick - ") + legenda + QStringLiteral(" - ") + codigo);
    // The save routine asks for the target and writes the kind of the item (ExportePagina
    // for what the page shows).
    if (const auto &grava = Form.Extensoes().GravaFormato)
        grava(Form, legenda, codigo, email);
}

QStringList ExportePagina(TfrmLogoAppForm &Form, const TAnalise &Analise, TIdPagina Pagina, const QString &Tipo, const QString &Caminho,
                          QString *Erro)
{
    const int pagina = int(Pagina);
    return ExporteArquivosDoTipo(pagina, Tipo, Caminho, fonte(Form, Analise, pagina), Erro);
}

QStringList ExportePaginaAtual(TfrmLogoAppForm &Form, const TAnalise &Analise, const QString &Caminho, QString *Erro,
                               const QString &Tipo)
{
    QString erro;
    // The check comes before any writing. A refusal returns no files and copies its text only when
    // Erro is given.
    if (!acessoDadosLiberado(Form.Janela(), Caminho, Tipo, &erro)) {
        if (Erro)
            *Erro = erro;
        return {};
    }
    // Without Tipo, "rel.htm" gives the kind "htm".
    const QString tipo = Tipo.isEmpty() ? QFileInfo(Caminho).suffix() : Tipo;
    return ExportePagina(Form, Analise, Form.PaginaAtual(), tipo, Caminho, Erro);
}
