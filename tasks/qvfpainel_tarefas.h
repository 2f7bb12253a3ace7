#pragma once
// The task pages of the server edition (PageControl1): the scheduled tasks, and the
// executed ones, which are the main form's run tree.
#include <QTabWidget>

class QTableView;
class TfrmLogoAppForm;

class TPainelTarefas : public QTabWidget
{
public:
    explicit TPainelTarefas(TfrmLogoAppForm &Form);

private:
    QTableView *gd_TarefasAgendadas = nullptr;
};
