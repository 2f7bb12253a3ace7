#include "editions/workstation/tarefasbiblioteca.h"

#include "core/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "formats/qvfpaginas_formatos.h"
#include "tasks/qvftaref.h"

#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

TfrmTarefas *EditorTarefasBiblioteca(TPaginaAbreFormato &Pagina)
{
    if (!Pagina.frmTarefas1)
        return nullptr;
    // The editor is a plain widget class (no meta-object of its own): found by type.
    for (QWidget *w : Pagina.frmTarefas1->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (auto *editor = dynamic_cast<TfrmTarefas *>(w))
            return editor;
    return nullptr;
}

void LigaEditorTarefasBiblioteca(TfrmLogoAppForm &Form)
{
    auto *pagina = dynamic_cast<TPaginaAbreFormato *>(Form.Pagina(TIdPagina::pgAbreFormato));
    if (!pagina || !pagina->AbreFormato || !pagina->frmTarefas1)
        return;
    TfrmLogoAppForm *f = &Form;
    // After the page's own handler, which shows the task page.
    QObject::connect(pagina->AbreFormato, &QTreeWidget::currentItemChanged, pagina,
                     [f, pagina](QTreeWidgetItem *No, QTreeWidgetItem *) {
                         if (!No || !No->data(0, TPaginaAbreFormato::RoleNoTarefas).toBool())
                             return;
                         TfrmTarefas *editor = EditorTarefasBiblioteca(*pagina);
                         if (!editor) {
                             editor = new TfrmTarefas(f->Sessao().Conexao(), f->Contexto(), f->Sessao().FILUSU(),
                                                      f->Sessao().CODUSU(), pagina->frmTarefas1);
                             // The editor's own title field and tabs take the place of the
                             // frame's, which the library enables and disables.
                             delete pagina->ed_Titulo;
                             delete pagina->pc_Principal;
                             pagina->ed_Titulo = editor->ed_Titulo;
                             pagina->pc_Principal = editor->pc_Principal;
                             pagina->frmTarefas1->layout()->addWidget(editor);
                         }
                         editor->DefinaDiretorioFormatos(f->PastaFormatos());
                         if (!editor->bt_Ok->isEnabled()) {
                             editor->FormShow();
                         } else {
                             // A task being edited stays editable.
                             editor->ed_Titulo->setEnabled(true);
                             editor->pc_Principal->setEnabled(true);
                         }
                     });
}
