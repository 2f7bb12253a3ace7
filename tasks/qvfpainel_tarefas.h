#pragma once
// The task pages of the server edition (PageControl1): the scheduled tasks, the executed
// ones, which are the main form's run tree, and the task editor (made when its page is
// first shown, after the login).
#include <QStringList>
#include <QTabWidget>

class QTableView;
class QStandardItemModel;
class TServicosShell;
class TfrmTarefas;

class TPainelTarefas : public QTabWidget
{
public:
    explicit TPainelTarefas(TServicosShell &Form);

    // The agenda's rows: next run ("Data da Execução") and title ("Título da Tarefa").
    void MostraAgenda(const QList<QStringList> &Linhas);

private:
    QTableView *gd_TarefasAgendadas = nullptr;
    QStandardItemModel *m_agenda = nullptr;
    QWidget *m_paginaEditor = nullptr;
    TfrmTarefas *m_editor = nullptr;
};
