#include "editions/workstation/sac.h"
#include "editions/workstation/analiseaberta.h"

#include "shell/qvfmain.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "core/qvuultimasql.h"
#include "core/qvupropcol.h"
#include "output/qvfexpsa.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuexpsac.h"

#include <QAction>
#include <QListWidget>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

void pmSACClick(TServicosShell &Form, TAnalise &Analise)
{
    auto *g = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
    if (!g || !g->Dados())
        return;
    const ombrix::dataset::Dataset &ds = *g->Dados();
    // 1. The grid's visible columns, in grid order. Calculated (virtual) columns are not
    //    columns of the query's statement and stay out of the message.
    QStringList campos, titulos;
    for (const int coluna : g->ColunasVisiveis()) {
        const int f = g->Modelo()->fieldAt(coluna);
        if (f < 0 || ds.field(f).calculated)
            continue;
        campos << ds.field(f).name;
        titulos << ds.field(f).label();
    }
    QStringList chaves;
    for (const QString &qualificado : Analise.ChavesSAC.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (const TPropriedadesColuna *p = ObtemPropColuna(g->Propriedades().Colunas, qualificado); p && campos.contains(p->FIELDNAME))
            chaves << p->FIELDNAME;
    QString assunto = g->Propriedades().Consulta.TITULO;

    // 2. The dialog (not in the server edition, which takes the result as "Aplica").
    int resultado = TfrmHalvet::Aplica;
    if (!EhServidor()) {
        if (campos.size() != titulos.size()) {
            MostraMensagem(QStringLiteral("Número de colunas deve ser igual ao número de descritivos"),
                           QStringLiteral("Erro"), TTipoMensagem::Erro);
            return;
        }
        TfrmHalvet d(Form.Janela());
        for (int i = 0; i < campos.size(); ++i)
            if (!chaves.contains(campos.at(i)))
                d.SrcList->addItem(titulos.at(i));
        for (const QString &c : chaves)
            d.DstList->addItem(titulos.at(campos.indexOf(c)));
        d.EdAssunto->setText(assunto);
        resultado = d.exec();
        if (resultado == QDialog::Rejected)
            return;
        assunto = d.EdAssunto->text();
        chaves.clear();
        if (d.DstList->count() == 2)
            for (int i = 0; i < 2; ++i)
                chaves << campos.at(titulos.indexOf(d.DstList->item(i)->text()));
    }

    // 3. Only "Aplica" exports.
    if (resultado == TfrmHalvet::Aplica) {
        // The main form's messages: boxes, or the run tree in the server edition.
        QString titulo = assunto;
        ExporteRelatorioSAC(Form.Sessao().Conexao(), Form.Contexto(), UltimaSQL::Texto(), campos, titulos, chaves,
                            titulo);
    }
    // 4. The result page shows the query's own filters again; the chosen subject and keys
    //    belong to the analysis (the server edition keeps the query title).
    g->DefinaTextoFiltros(g->DescricaoDosFiltrosDaConsulta());
    if (!EhServidor())
        g->Propriedades().Consulta.TITULO = assunto;
    QStringList qualificados;
    for (const QString &c : chaves)
        qualificados << ObtemNOMCPO_PropColuna(g->Propriedades().Colunas, g->Prefixos(), c);
    Analise.ChavesSAC = qualificados.join(QLatin1Char(';'));
}

void AcrescenteExportacaoSAC(TExtensoesForm &Extensoes, const std::shared_ptr<TAnalisesAbertas> &Analises)
{
    Extensoes.Criacao.append([Analises](TfrmLogoAppForm &f) {
        TAnalise *analise = &Analises->De(f);
        QObject::connect(&f, &TfrmLogoAppForm::SACAcionado, &f, [form = &f, analise] { pmSACClick(*form, *analise); });
        auto *g = f.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);
        if (!g || EdicaoAtual() == TEdicao::Selvane)
            return;
        auto *b = new QToolButton;
        b->setObjectName(QStringLiteral("pmSAC"));
        b->setText(QStringLiteral("SAC"));
        b->setToolTip(QStringLiteral("Exportar para SAC"));
        b->setAutoRaise(true);
        g->AcrescenteAposAplicarFiltro(b);
        QObject::connect(b, &QToolButton::clicked, &f, [&f, analise] { pmSACClick(f, *analise); });
    });
}
