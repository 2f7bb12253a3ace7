#pragma once
// Mendrel's main window: one table definition of the dictionary at a time (its table
// row, columns, groups, relations and domain values), edited in the data module's sets
// and saved by OK in one transaction.
#include "tools/qvdconfi.h"
#include "tools/qvusenha.h"

#include <QMainWindow>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;
class TfrmAchaTabela;
class TfrmBuscaColuna;
class TfrmCopia;
class TfrmDuplicar;
class TfrmScript;
class TfrmDiaRelacionamento;

class TfrmQuorviaConfig : public QMainWindow
{
    Q_OBJECT
public:
    // IniFerramenta: the path of "Mendrel.Ini" written back on closing.
    TfrmQuorviaConfig(TSessaoFerramenta &Sessao, TdmQVConfig &Dados, const QString &IniFerramenta,
                      QWidget *parent = nullptr);

    // The application's help file, handed to the help program (F1).
    static QString ArquivoAjuda() { return QStringLiteral("Mendrel.hlp"); }

    // Shows the login dialog again (Trocar Base); true when it ended with OK. The program
    // sets it; without it Trocar Base only closes the window.
    std::function<bool()> Login;
    // The texts written back to the ini file on closing (the login dialog's fields).
    std::function<void(QString &Fonte, QString &Usuario, QString &Servidor)> CamposLogin;

    // Top bar
    QLineEdit *edCodTab = nullptr;
    QPushButton *btNovo = nullptr, *btBusca = nullptr, *btDesfaz = nullptr, *btOK = nullptr, *btExcluir = nullptr,
                *btAtualizar = nullptr, *btDiagnostico = nullptr, *btDuplicar = nullptr, *btScript = nullptr,
                *btTrocaBase = nullptr, *btSair = nullptr;
    QWidget *PanelGeral = nullptr;
    QTabWidget *PageControl = nullptr;
    QWidget *tsDados = nullptr, *tsColunas = nullptr, *tsRelacionamentos = nullptr;
    // "D&ados"
    QLineEdit *edNOMTAB = nullptr, *edCODFIS = nullptr, *edPATH = nullptr;
    QCheckBox *ckGERAL = nullptr;
    QCheckBox *ckEXPQUO = nullptr;
    QPlainTextEdit *mmFILBAS = nullptr, *mmID_UNI = nullptr;
    QTableView *gridSql = nullptr;
    QTabWidget *pcRegras = nullptr;
    QPlainTextEdit *mmREL_ON = nullptr, *mmRELON_DES = nullptr, *mmFILTRO = nullptr;
    // "&Colunas"
    QTableView *gridLay = nullptr, *gridGru = nullptr;
    QStackedWidget *pcDominios = nullptr;
    QWidget *tsListaVariavel = nullptr, *tsDominio = nullptr, *tsVazio = nullptr;
    QLineEdit *edARQLIS = nullptr, *edCODLIS = nullptr, *edDESLIS = nullptr;
    QCheckBox *ckOUJOIN = nullptr;
    QTableView *gridDomInt = nullptr, *gridDomChr = nullptr, *gridDomStr = nullptr;
    QPlainTextEdit *mmCLAFIL = nullptr;
    QPushButton *btExcluiGrade = nullptr, *btFiltro = nullptr, *btCopiar = nullptr, *btSugestao = nullptr,
                *btBuscaColuna = nullptr, *btExcluiGrupo = nullptr, *btExcluiDominio = nullptr;
    // "Re&lacionamentos"
    QLineEdit *edOwner = nullptr, *edNomeTabela = nullptr;
    QTableView *gridPais = nullptr, *gridFilhas = nullptr;
    QLabel *lbPais = nullptr, *lbFilhas = nullptr;

    bool NovaTabela() const { return m_novaTabela; }
    bool Editando() const { return m_dados.Aberta(); }

    // The actions of the buttons.
    void AbreTabela();
    void btNovoClick();
    void btBuscaClick();
    void btOKClick();
    void btDesfazClick();
    void btExcluirClick();
    void btDuplicarClick();
    // The columns of the physical table missing from the definition (catalogue import).
    void btAtualizarClick();
    // The open table's script, or (confirmed) the scripts of every table.
    void btScriptClick();
    void btTrocaBaseClick();
    void Sobre();
    // The column page's actions.
    void gridLayRowChanged();
    void HabilitaCampos();
    void btSugestaoClick();
    void btFiltroClick();
    void btExcluiGradeClick();
    void btExcluiGrupoClick();
    void btCopiarClick();
    void btBuscaColunaClick();
    void SugereListaVariavel();
    void CarregaRelacionamentos();
    // Computes the owner of the company's tables into edOwner.
    void Owner();
    // Closes as the close button does, without the question: the login values written
    // back, the open edit dropped.
    void EncerraSemPerguntar();

    // The current row of the column grid (-1 when none).
    int LinhaLay() const;
    // The table search (a hook for tests): the code chosen, or empty.
    std::function<QString()> ObtemTabela;
    // The duplication dialog (a hook for tests): origin and destination, or empty texts.
    std::function<std::pair<QString, QString>()> ObtemTabelasDuplicacao;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void montaTela();
    void estadoOcioso();
    void estadoEdicao(bool Existente);
    void mostraTabela();
    void ligaCampo(QLineEdit *ed, const QString &campo);
    void ligaMemo(QPlainTextEdit *ed, const QString &campo, TdmQVConfig::Rows &rows, std::function<int()> linha);
    void regrasRelacao();
    bool confirmaSaida(const QString &Texto, const QString &Titulo);
    void gravaIni();

    TSessaoFerramenta &m_sessao;
    TdmQVConfig &m_dados;
    QString m_ini;
    bool m_novaTabela = false;
    bool m_saindo = false;
    bool m_mostrando = false;
    TfrmAchaTabela *m_achaTabela = nullptr;
    TfrmDuplicar *m_duplicar = nullptr;
    TfrmScript *m_script = nullptr;
    TfrmDiaRelacionamento *m_diagnostico = nullptr;
    TfrmCopia *m_copia = nullptr;
    TfrmBuscaColuna *m_buscaColuna = nullptr;
};
