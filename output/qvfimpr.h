#pragma once
// The print options dialog "Impressão" (orientation, titles, page columns, paper, total
// level, percentages, break colour, report font, legend and comment), which edits a copy
// of the analysis's print options, and printing a laid-out report on a QPrinter.
#include "output/qvulistagem.h"
#include "output/qvuopcoesimpressao.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QSpinBox;
class QToolButton;
class QWidget;

struct TAlteracoes;

class TfrmImpressao : public QDialog
{
    Q_OBJECT
public:
    // The results of the dialog's buttons.
    enum TResultado { Cancela = 2, Visualiza = 6, Imprime = 8 };

    explicit TfrmImpressao(QWidget *Pai = nullptr);

    // The open analysis' change marks, where an option changed while the dialog is up is
    // marked (null: nowhere).
    TAlteracoes *Alteracoes = nullptr;

    QButtonGroup *Orientacao = nullptr, *PosicaoTitulo = nullptr, *PosicaoTotal = nullptr;
    QSpinBox *UpDownColunas = nullptr, *ed_Size = nullptr;
    QComboBox *Papel = nullptr, *cb_TotalizarAte = nullptr, *cb_QuebrarEm = nullptr, *cb_Fonte = nullptr;
    QCheckBox *ck_MostrePercentual = nullptr, *ck_MostreLegenda = nullptr, *ck_MostreComentario = nullptr,
              *ck_HideFuncoesCab = nullptr;
    QToolButton *bt_CorQuebra = nullptr, *bt_Bold = nullptr, *bt_Italic = nullptr, *bt_Underline = nullptr,
                *bt_Color = nullptr;
    QLabel *pn_FonteRep = nullptr, *pn_FonteDec = nullptr;
    QWidget *pn_DiversosCubo = nullptr;
    QColor ColorDialogQuebra = QColor(192, 192, 192);
    QColor ColorDialogFont = Qt::black;
    // 1 preview only, 2 printing only, 3 both (the print tool button's tag).
    int TipoImpressao = 3;

    // The options into the controls, and the options as the controls stand (the dialog
    // edits a copy of the analysis's options; its caller writes them back).
    void Carregue(const TOpcoesImpressao &Opcoes);
    TOpcoesImpressao Opcoes() const;

    // The options of the grid listing (false) or of the cube report (true): the other
    // report's own options are disabled or hidden, and the font controls edit its sample.
    void ParaRelatorio(bool Cubo);
    // What FormShow does (Dravik runs it without showing the dialog).
    void PrepareExibicao();
    // The dialog as the edition wants it: OmbrixBI shows it modally and answers the button
    // pressed; Dravik only prepares it and answers Visualiza, with nothing shown.
    int Execute();
    // The visible sample's font into the controls, and back.
    void AtualizeFonte();
    void MostreFonteEscolhida();
    void cb_TotalizarAteCloseUp();

    int Resultado() const { return m_resultado; }

private:
    void alterado();  // marks the open analysis changed while the dialog is up
    QWidget *RepColunas = nullptr;
    QPushButton *BtnImprime = nullptr, *btnVisualiza = nullptr;
    void preenchaNiveis(const TOpcoesImpressao &Opcoes);
    // What the controls do not show of the options loaded (the levels' IDs, the level
    // remembered).
    TOpcoesImpressao m_carregadas;
    int m_resultado = Cancela;
    bool m_carregando = false;
    bool m_rastreia = false;  // changes are tracked: from showing to closing
};

namespace ombrix::relatorio {
// Prints the document on the printer of that name with that many copies (QPrinter, the
// same renderer). False, with the reason in *Motivo, when the job did not reach the print
// service: the service does not answer (not running) or does not know the printer, or it
// refused the job.
bool ImprimaNaImpressora(const TDocumentoRelatorio &Documento, const QString &Impressora, int Copias,
                         QString *Motivo = nullptr);
// Prints the document with what a print dialog chose. "Imprimir para arquivo (PDF)" (a
// PDF file as the output) is written as every file the suite writes: through the one writer
// (platform/gravacao.h), with the printer's resolution, PDF version, title and creator; so
// a full disk keeps the earlier PDF and a pipe, a device or a link to one is refused at
// once. False, with the reason in *Motivo, when the file could not be written.
bool ImprimaComoEscolhido(QPrinter &Impressora, const TDocumentoRelatorio &Documento, QString *Motivo = nullptr);
// The printer set-up of the interactive edition (where "Imprimir para arquivo (PDF)" gives
// a PDF), then printing with what it chose (ImprimaComoEscolhido). False when cancelled or
// when the file could not be written (the reason in *Motivo, empty when cancelled).
bool ConfigureEImprima(const TDocumentoRelatorio &Documento, int Copias, QWidget *Pai, QString *Motivo = nullptr);
} // namespace ombrix::relatorio
