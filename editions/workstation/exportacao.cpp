#include "editions/workstation/exportacao.h"
#include "editions/workstation/analiseaberta.h"

#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "core/qvfmdac.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "editions/workstation/analiseaberta.h"
#include "formats/qvuanalise_aplica.h"
#include "output/qvfmenusexportacao.h"
#include "output/qvfopex.h"
#include "output/qvfpaginas_saida.h"
#include "core/qvuenvioemail.h"
#include "output/qvuformatosexportacao.h"
#include "output/qvugravacao.h"
#include "output/qvusaida.h"
#include "platform/interaction.h"
#include "platform/paths.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>

namespace {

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
    if (!salva || !email || salva->property("exportacoes").toBool())
        return;
    salva->setProperty("exportacoes", true);
    CrieMenusExportacao(salva, email);
    // The items follow the page in front each time a menu opens.
    for (QMenu *m : {salva, email}) {
        QObject::connect(m, &QMenu::aboutToShow, &f, [&f, salva, email] {
            AjusteMenusExportacao(salva, email, int(f.PaginaAtual()), f.TabelasCache().PacoteVisualizador,
                                  bool(f.Extensoes().EnvioEmail));
        });
        for (QAction *a : m->actions()) {
            // An item that already saves (the analysis item made before the menus) keeps
            // its one handler.
            if (a->isSeparator() || f.ItemProprioMenuSalvar(a) || a->property("ligada").toBool())
                continue;
            a->setProperty("ligada", true);
            QObject::connect(a, &QAction::triggered, &f, [&f, &Analise, a] { pmGeralClick(f, Analise, a); });
        }
    }
}

// The data-access check's answer for a target of a kind that asks for it (dBase): true
// on "Ok" (and for the other kinds).
bool acessoDadosLiberado(QWidget *Pai, const QString &Caminho, const QString &Tipo, QString *Erro)
{
    const TFormatoExportacao *f =
        Tipo.isEmpty() ? FormatosExportacao().DoArquivo(Caminho) : FormatosExportacao().DoCodigo(Tipo);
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
    QString base = Titulo.simplified();
    base.replace(QRegularExpression(QStringLiteral("[^\\w\\- ]")), QStringLiteral("_"));
    return base.isEmpty() ? QStringLiteral("Resultado") : base.left(60);
}

bool AcessoDadosLiberado(QWidget *Pai, const QString &Caminho, const QString &Tipo)
{
    QString erro;
    if (acessoDadosLiberado(Pai, Caminho, Tipo, &erro))
        return true;
    if (!erro.isEmpty())
        MostraMensagem(erro, QStringLiteral("Ombrix BI"), TTipoMensagem::Erro);
    return false;
}

void AcrescenteExportacoes(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises)
{
    Extensoes.Criacao.append([Analises](TfrmLogoAppForm &f) { ligue(f, Analises->De(f)); });
}

void pmGeralClick(TfrmLogoAppForm &Form, TAnalise &Analise, QAction *Item)
{
    const QString codigo = CodigoFormatoAcao(Item);
    const bool email = Item->parent() == Form.MenuExportacao(true) || Form.MenuExportacao(true)->actions().contains(Item);
    const QString legenda = QString(Item->text()).remove(QLatin1Char('&'));
    const int pagina = int(Form.PaginaAtual());
    TFonteExportacao f = fonte(Form, Analise, pagina);
    GravaLog(QStringLiteral("pmGeralClick - ") + legenda + QStringLiteral(" - ") + codigo);
    if (const auto &grava = Form.Extensoes().GravaFormato; grava || !ExportacaoDisponivel(pagina, codigo, f)) {
        if (grava)
            grava(Form, legenda, codigo, email);
        return;
    }
    if (FormatosExportacao().DoCodigo(codigo)->OpcoesTexto && !EhServidor()) {
        if (!PergunteOpcoesExportacaoTexto(&Form, Analise.OpcoesTexto))
            return;
        f.OpcoesTexto = Analise.OpcoesTexto;
    }

    const QString ext = codigo.toLower();
    QString caminho;
    if (email) {
        QString erro;
        const QString pasta = ombrix::paths::privateTempDir(&erro);
        if (pasta.isEmpty()) {
            MostraMensagem(MensagemFalhaArquivo(erro), Form.windowTitle(), TTipoMensagem::Erro);
            return;
        }
        caminho = pasta + NomeAnexoEmail(f.Titulo) + u'.' + ext;
    } else {
        caminho = ombrix::askSaveFileName(&Form, QString(), QString(),
                                          legenda + QStringLiteral(" (*.") + ext + QStringLiteral(")"));
        if (caminho.isEmpty())
            return;
        if (QFileInfo(caminho).suffix().isEmpty())
            caminho += u'.' + ext;
    }
    QString erro;
    const QString tipo = TipoDoAlvo(codigo, caminho, &erro);
    if (tipo.isEmpty()) {
        MostraMensagem(erro, Form.windowTitle(), TTipoMensagem::Erro);
        return;
    }
    if (!AcessoDadosLiberado(&Form, caminho, tipo))
        return;
    const QStringList escritos = ExporteArquivosDoTipo(pagina, tipo, caminho, f, &erro);
    if (escritos.isEmpty()) {
        MostraMensagem(MensagemFalhaArquivo(erro), Form.windowTitle(), TTipoMensagem::Erro);
        return;
    }
    GravaLog(QStringLiteral("pmGeralClick - Arquivos gerados: ") + escritos.join(QStringLiteral(", ")));
    if (email && Form.Extensoes().EnvioEmail) {
        TPedidoEmail pedido;
        pedido.Anexos = escritos;
        pedido.AnexosTemporarios = true;
        pedido.Assunto = QStringLiteral("Relatório: ") + f.Titulo;
        Form.Extensoes().EnvioEmail(&Form, pedido);
    }
}

QStringList ExportePaginaAtual(TfrmLogoAppForm &Form, const TAnalise &Analise, const QString &Caminho, QString *Erro,
                               const QString &Tipo)
{
    const int pagina = int(Form.PaginaAtual());
    QString erro;
    if (!acessoDadosLiberado(&Form, Caminho, Tipo, &erro)) {
        if (Erro)
            *Erro = erro;
        return {};
    }
    const QString tipo = Tipo.isEmpty() ? QFileInfo(Caminho).suffix() : Tipo;
    return ExporteArquivosDoTipo(pagina, tipo, Caminho, fonte(Form, Analise, pagina), Erro);
}
