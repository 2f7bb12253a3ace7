#pragma once
// The task editor (TfrmTarefas): the task list of the user's circle and the record of one
// task with its repetition, outputs and e-mail. Storage and checks are the logic of
// qvudadostarefas.h; this frame gathers the values and shows the messages.
#include <QSqlDatabase>
#include <QVariantMap>
#include <QWidget>
#include <functional>

struct TContextoSessao;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTableWidget;
class QTabWidget;
class QGroupBox;

class TfrmTarefas : public QWidget
{
public:
    // Conexao and Contexto: the session; Filial and Codigo: the logged user.
    TfrmTarefas(QSqlDatabase Conexao, const TContextoSessao &Contexto, const QString &Filial, const QString &Codigo,
                QWidget *Parent = nullptr);

    // The folder against which NOMCON is resolved.
    void DefinaDiretorioFormatos(const QString &Pasta);
    // Reopens the task list and shows its first task.
    void FormShow();
    // Where messages go (title, text); default: the message wrapper of the workstation.
    std::function<void(const QString &Titulo, const QString &Texto)> Mensagem;
    // The file dialog of the format; default: QFileDialog.
    std::function<QString(const QString &Pasta)> EscolheFormato;

    void bt_NovoClick();
    bool bt_OkClick();
    // The save dialog of the save path: its filter from the save format, starting in the
    // folder of the current path; the chosen file becomes the path.
    void ed_SalvarEmCustomDlg();
    void bt_DesfazClick();
    void bt_ExcluiClick();

    QTableWidget *gd_Principal = nullptr;
    QLineEdit *ed_Titulo = nullptr, *ed_Consulta = nullptr, *ed_SalvarEm = nullptr, *ed_EmailErro = nullptr;
    QDateTimeEdit *ed_DataHora = nullptr, *ed_DataMaxima = nullptr;
    QCheckBox *ck_DataMaxima = nullptr;
    QComboBox *cb_Situacao = nullptr, *cb_FormatoSalvar = nullptr, *cb_FormatoEmail = nullptr, *cb_Impressora = nullptr;
    QComboBox *cb_DiaMes = nullptr, *cb_Semana = nullptr, *cb_DiaSemana = nullptr;
    QRadioButton *rb_Diaria = nullptr, *rb_Semanal = nullptr, *rb_Mensal = nullptr, *rb_TodoDia = nullptr,
                 *rb_Somente = nullptr;
    QSpinBox *ed_RepeteDias = nullptr, *ed_RepeteSemanas = nullptr, *ed_Copias = nullptr;
    QCheckBox *ck_Dias[8] = {};
    QCheckBox *ck_Meses[13] = {};
    QCheckBox *ck_Consulta = nullptr, *ck_Decisor = nullptr, *ck_SAC = nullptr, *ck_Link = nullptr;
    QPlainTextEdit *ed_Email = nullptr;
    QStackedWidget *pg_Repeticao = nullptr;
    QTabWidget *pc_Principal = nullptr;
    QGroupBox *gb_Salvar = nullptr;
    QPushButton *bt_Novo = nullptr, *bt_Exclui = nullptr, *bt_Desfaz = nullptr, *bt_Ok = nullptr, *bt_Consulta = nullptr,
                *bt_SalvarEm = nullptr;

private:
    void carregaGrid();
    void carregaRegistro(int Linha);
    void mostra(const QVariantMap &Valores);
    QVariantMap colhe() const;
    void editando(bool Sim);
    // A field the user changed: the record goes into editing ("Ok" and "Desfaz" enabled).
    void alterado();
    void avisa(const QString &Titulo, const QString &Texto);

    QSqlDatabase m_conexao;
    const TContextoSessao &m_contexto;
    QString m_filial, m_codigo, m_pasta;
    QVariantMap m_registro;          // as read (or the new task's defaults)
    bool m_novo = false;
    bool m_editando = false;
    bool m_mostrando = false;        // the fields are being filled from a record
};
