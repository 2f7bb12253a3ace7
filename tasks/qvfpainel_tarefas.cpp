#include "tasks/qvfpainel_tarefas.h"

#include "core/qvfmain.h"

#include <QTableView>
#include <QTreeWidget>

TPainelTarefas::TPainelTarefas(TfrmLogoAppForm &Form)
{
    setObjectName(QStringLiteral("PageControl1"));
    gd_TarefasAgendadas = new QTableView;
    gd_TarefasAgendadas->setObjectName(QStringLiteral("gd_TarefasAgendadas"));
    addTab(gd_TarefasAgendadas, QStringLiteral("Tarefas Agendadas"));
    addTab(Form.TreeViewServer, QStringLiteral("Tarefas Executadas"));
}
