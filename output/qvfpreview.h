#pragma once
// The preview page: the pages of a laid-out report drawn at a zoom, the page buttons, the
// go-to-page prompt, the zoom buttons, the keys, and the structure tree of the groups.
#include "core/qvfpagina.h"
#include "output/qvurelpagina.h"

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QToolButton;
class QTreeWidget;

// What the rest of the workstation asks of the preview page (its capability): show a
// report, the report shown, and where leaving backwards goes.
class TVisorRelatorio
{
public:
    virtual ~TVisorRelatorio() = default;
    // One node of the structure tree: a group that starts on a page.
    struct TNo {
        int Nivel = 0;
        QString Texto;
        int Pagina = 1;
    };
    // Binds the preview to a report and shows its page 1; the tree is rebuilt from Nos and
    // shown only when some group starts after page 1. Leaving backwards goes to the grid.
    virtual void Mostre(std::shared_ptr<const ombrix::relatorio::TDocumentoRelatorio> Documento,
                        const QList<TNo> &Nos = {}) = 0;
    virtual std::shared_ptr<const ombrix::relatorio::TDocumentoRelatorio> Documento() const = 0;
    // Leaving backwards goes to Pagina instead (until the next Mostre).
    virtual void DefinaPaginaVolta(TIdPagina Pagina) = 0;
    // Where leaving backwards goes: the cube page while the report shown is the cube's.
    virtual TIdPagina PaginaDeVolta() const = 0;
};

class TPaginaPreview : public TPaginaWidget, public TVisorRelatorio
{
    Q_OBJECT
public:
    TPaginaPreview();

    void Mostre(std::shared_ptr<const ombrix::relatorio::TDocumentoRelatorio> Documento,
                const QList<TNo> &Nos = {}) override;
    std::shared_ptr<const ombrix::relatorio::TDocumentoRelatorio> Documento() const override { return m_doc; }
    void DefinaPaginaVolta(TIdPagina Pagina) override { PaginaVolta = Pagina; }
    TIdPagina PaginaDeVolta() const override { return PaginaVolta; }

    int PaginaAtual() const { return m_pagina; }
    int Paginas() const;
    int Zoom() const { return m_zoom; }
    // Ignores pages outside 1..Paginas() and zooms outside 2..2000.
    void IrPara(int Pagina);
    void DefinaZoom(int Zoom);

    void RepBotaoInicioClick();
    void RepBotaoVoltaClick();
    void RepBotaoAvancaClick();
    void RepBotaoFimClick();
    void NumPaginaClick();
    void RepZoomMais();
    void RepZoomMenos();
    void AtualizeBotoesPreview();

    // "Imprimir" on this page; leaving it backwards.
    std::function<void()> Imprime;
    std::function<void()> AoVoltar;
    // Where leaving backwards goes; Mostre sets it back to the grid page.
    TIdPagina PaginaVolta = TIdPagina::pgGrid;

    bool TrataAcao(TAcaoPagina Acao) override;
    std::optional<TIdPagina> Volta() override;
    // The report takes the focus; the page and zoom buttons follow the tool bar; the
    // "Wizard" target is the cube's report while the report shown is the cube's.
    QWidget *ControleFoco() override;
    void HabilitaNavegacao(bool Habilita) override;
    QString AlvoWizard() override;

protected:
    void *Oferta(std::type_index Tipo) override { return Se<TVisorRelatorio>(Tipo, this); }
    void keyPressEvent(QKeyEvent *Evento) override;
    // The preview's scroll area has the focus: the page keys reach the page before it.
    bool eventFilter(QObject *Objeto, QEvent *Evento) override;

private:
    bool trateTecla(QKeyEvent *Evento);
    void desenhe();

    QTreeWidget *tv_Estrutura = nullptr;
    QScrollArea *RepPreview = nullptr;
    QToolButton *RepBotaoInicio = nullptr, *RepBotaoVolta = nullptr, *RepBotaoAvanca = nullptr,
                *RepBotaoFim = nullptr, *NumPagina = nullptr, *ZoomMais = nullptr, *ZoomMenos = nullptr;

    std::shared_ptr<const ombrix::relatorio::TDocumentoRelatorio> m_doc;
    QLabel *m_imagem = nullptr;
    int m_pagina = 1;
    int m_zoom = 75;
};
