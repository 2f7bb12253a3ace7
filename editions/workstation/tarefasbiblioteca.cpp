/*
 * Finds or creates the task editor inside the library page's task frame, and refreshes it each
 * time the scheduled-tasks node is shown. The editor is made on the first TarefasMostradas signal
 * and is found again later by scanning the frame's direct children, so every later show reuses the
 * same editor.
 */
#include "editions/workstation/tarefasbiblioteca.h"

#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "formats/qvfpaginas_formatos.h"
#include "tasks/qvftaref.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

TfrmTarefas *EditorTarefasBiblioteca(TMolduraTarefas &Pagina)
{
    QWidget *moldura = Pagina.Moldura();
    if (!moldura)
        return nullptr;
    // The editor is a plain widget class (no meta-object of its own): found by type.
    for (QWidget *w : moldura->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (auto *editor = dynamic_cast<TfrmTarefas *>(w))
            return editor;
    return nullptr;
}

void LigaEditorTarefasBiblioteca(TServicosShell &Form)
{
    // Null when the form's library page does not offer a task frame; nothing is wired then.
    auto *pagina = Form.Capacidade<TMolduraTarefas>(TIdPagina::pgAbreFormato);
    if (!pagina || !pagina->Moldura())
        return;
    TServicosShell *f = &Form;
    QObject::connect(&pagina->Avisos(), &TAvisosMolduraTarefas::TarefasMostradas, Form.Janela(), [f, pagina] {
        TfrmTarefas *editor = EditorTarefasBiblioteca(*pagina);
        if (!editor) {
            // HospedeEditor swaps the page's placeholder title field and tabs for the editor's, so
            // the page's later enable and disable calls act on the editor.
            editor = new TfrmTarefas(f->Sessao().Conexao(), f->Contexto(), f->Sessao().FILUSU(), f->Sessao().CODUSU(),
                                     pagina->Moldura());
            pagina->HospedeEditor(editor, editor->ed_Titulo, editor->pc_Principal);
        }
        editor->DefinaDiretorioFormatos(f->PastaFormatos());
        // The page disabled ed_Titulo and pc_Principal just before emitting. A disabled bt_Ok
        // means no edit is open, so FormShow reloads the editor.
        if (!editor->bt_Ok->isEnabled()) {
            editor->FormShow();
        } else {
            // A task being edited stays editable.
            editor->ed_Titulo->setEnabled(true);
            editor->pc_Principal->setEnabled(true);
        }
    });
}
