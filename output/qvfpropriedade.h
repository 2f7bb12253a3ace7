#pragma once
// The "Propriedades da Consulta" dialog: general display settings, the display properties
// of the result columns and the colouring rules of the open query. The dialog edits a
// TControlePropriedades (output/qvupropriedade.h) and writes it back on OK.
//
// The grid page keeps one (TPaginaGrid::DialogoPropriedades); Execute(oRegras,
// bt_FiltroRegras, context) returns true when the dialog was closed with OK, and the
// caller then dresses the grid again.
#include "output/qvupropriedade.h"

#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <functional>
#include <memory>
#include <optional>

class QAbstractTableModel;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;

// A colour combo: the named colours (value $BBGGRR) with a swatch, and optionally an empty
// first item that stands for "no colour". A colour without a name is added as its own item.
class TComboCor : public QComboBox
{
    Q_OBJECT
public:
    explicit TComboCor(bool PermiteVazio, QWidget *Pai = nullptr);
    std::optional<qint32> Cor() const;
    void DefinaCor(std::optional<qint32> Cor);

private:
    bool m_permiteVazio;
};

// The comment memo: at most a number of characters, and the Enter key does not break lines.
class TMemoLimitado : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TMemoLimitado(int Maximo, QWidget *Pai = nullptr);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    int m_maximo;
};

// What the dialog reads and writes besides the rule list.
struct TContextoPropriedades {
    const ombrix::dataset::Dataset *OxCol = nullptr;      // work rows of OX_COL
    const ombrix::dataset::Dataset *Resultado = nullptr;  // the result (qr_SQLGrid)
    TGeralConsulta *Geral = nullptr;                       // the query display settings
    TRegistroPropColuna *Colunas = nullptr;                // the query's column registry
    // Called on OK (the open format has changed).
    std::function<void()> FormatoAlterado;
};

class TfrmPropriedadeConsulta : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPropriedadeConsulta(QWidget *Pai = nullptr);
    ~TfrmPropriedadeConsulta() override;

    // Fills the pages from the registry, the rule list and the settings and shows the
    // dialog; true when closed with OK. Remembers the rule list and the button (enabled
    // exactly when rules exist after OK). The page that shows the dialog keeps it, and each
    // opening starts again from the registry and the rules.
    bool Execute(TListaRegras &Regras, QWidget *bt_FiltroRegras, const TContextoPropriedades &Contexto);

    TControlePropriedades &Controle() { return m_ctrl; }

    QTabWidget *pc_Paginas = nullptr;
    QLineEdit *ed_Titulo = nullptr;
    QSpinBox *ed_NroCongelado = nullptr;
    QCheckBox *ck_VerOrigem = nullptr;
    QCheckBox *ck_Zebrado = nullptr;
    TComboCor *cb_CorZebrado = nullptr;
    TMemoLimitado *ed_comentario = nullptr;
    QCheckBox *ck_MembrosSelecionados = nullptr;
    QTableView *gd_PropriedadeColuna = nullptr;
    QTableView *gd_Regras = nullptr;
    QMenu *mn_Valor_Coluna = nullptr;
    QAction *im_Valor = nullptr;
    QAction *im_Coluna = nullptr;
    QPushButton *bt_Ok = nullptr;
    QPushButton *bt_Cancel = nullptr;
    QPushButton *bt_Limpar = nullptr;

    // Actions of the rules page, also reached by keys (Insert, Ctrl+Delete) and titles.
    void NovaRegra();
    void ExcluaRegra();
    void RenumereRegras();  // the "Nr" title
    // Posts the rule row in edit; false (message shown, grid on the column) when refused.
    bool GraveRegraEmEdicao();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void bt_OkClick();
    void bt_LimparClick();
    void MostreValor(bool Valor);
    void LinhaRegraMudou(int Anterior, int Atual);
    void ComparacaoNaLinha(int Linha);
    void RecarregueRegras(int LinhaAtual);

    std::unique_ptr<TMensageiro> m_mensageiro;  // message boxes
    TControlePropriedades m_ctrl;
    QAbstractTableModel *m_atributos = nullptr;
    QAbstractTableModel *m_regras = nullptr;
    TListaRegras *m_lista = nullptr;
    QWidget *m_botao = nullptr;
    TContextoPropriedades m_ctx;
    int m_emEdicao = -1;  // the rule row in edit or being inserted
    bool m_voltando = false;
};
