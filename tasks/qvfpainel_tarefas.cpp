/*
 * Builds a three-tab panel of scheduled tasks, executed tasks and the task editor. The agenda tab
 * is a read-only two-column table backed by m_agenda, and MostraAgenda refills it. The executed
 * tab shows the run tree that the shell form supplies. The editor is built on the first switch to
 * its page and wrapped in a scroll area. Each later switch to that page works out its format
 * folder again and reloads it unless it is editing.
 */
#include "tasks/qvfpainel_tarefas.h"

#include "core/qvfservicosshell.h"
#include "core/qvucontexto.h"
#include "core/qvusessao.h"
#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "tasks/qvftaref.h"
#include "tasks/qvudadostarefas.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

TPainelTarefas::TPainelTarefas(TServicosShell &Form)
{
    setObjectName(QStringLiteral("PageControl1"));
    gd_TarefasAgendadas = new QTableView;
    gd_TarefasAgendadas->setObjectName(QStringLiteral("gd_TarefasAgendadas"));
    // Zero rows and two columns; parented to the panel, so it lives as long as the tab widget, and
    // the table only views it.
    m_agenda = new QStandardItemModel(0, 2, this);
    m_agenda->setHorizontalHeaderLabels({QStringLiteral("Data da Execução"), QStringLiteral("Título da Tarefa")});
    gd_TarefasAgendadas->setModel(m_agenda);
    gd_TarefasAgendadas->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gd_TarefasAgendadas->horizontalHeader()->setStretchLastSection(true);
    gd_TarefasAgendadas->verticalHeader()->hide();
    addTab(gd_TarefasAgendadas, QStringLiteral("Tarefas Agendadas"));
    // The run tree comes from the shell form, and adding it as a tab puts it inside this tab
    // widget.
    addTab(Form.ArvoreExecucao(), QStringLiteral("Tarefas Executadas"));
    m_paginaEditor = new QWidget;
    m_paginaEditor->setObjectName(QStringLiteral("FichaArvoreAgendador"));
    // The layout starts empty with the page as its parent; the editor's scroll area is added later
    // through layout().
    new QVBoxLayout(m_paginaEditor);
    addTab(m_paginaEditor, QStringLiteral("Agendamento"));
    // The lambda runs long after the constructor returns, so it keeps a pointer to the form; the
    // form must outlive this panel.
    TServicosShell *f = &Form;
    connect(this, &QTabWidget::currentChanged, this, [this, f](int Indice) {
        // Only the editor page triggers work; switching to the other two tabs does nothing here.
        if (widget(Indice) != m_paginaEditor)
            return;
        // Built once, on the first visit, with the session's connection, branch and user as they
        // are at that moment.
        if (!m_editor) {
            m_editor = new TfrmTarefas(f->Sessao().Conexao(), f->Contexto(), f->Sessao().FILUSU(),
                                       f->Sessao().CODUSU());
            // The server's window is small: the editor keeps the size its labels need and
            // scrolls inside the page instead of cutting them.
            auto *rolagem = new QScrollArea;
            rolagem->setObjectName(QStringLiteral("sb_Agendamento"));
            rolagem->setWidgetResizable(true);
            rolagem->setFrameShape(QFrame::NoFrame);
            rolagem->setWidget(m_editor);
            m_paginaEditor->layout()->addWidget(rolagem);
        }
        // The owner's format folder, as the runner resolves it (the session keeps none
        // when PATQVB is relative, as the sample's "Formatos/<user>" are).
        QString pasta = f->PastaFormatos();
        // If PastaFormatosDono throws, the error is logged and the shell form's folder already in
        // pasta is kept.
        try {
            QSqlDatabase conexao = f->Sessao().Conexao();
            pasta = PastaFormatosDono(conexao, f->Contexto(), f->Sessao().FILUSU(), f->Sessao().CODUSU(), pasta);
        } catch (const ombrix::Erro &e) {
            GravaLog(QStringLiteral("Agendamento - ") + e.mensagem(), true, true);
        }
        // The folder is passed on every visit, not only when the editor is created.
        m_editor->DefinaDiretorioFormatos(pasta);
        // Ok is enabled only while the editor is editing, so an unsaved edit survives leaving the
        // page and coming back; otherwise the list and record are reloaded.
        if (!m_editor->bt_Ok->isEnabled())
            m_editor->FormShow();
    });
}

void TPainelTarefas::MostraAgenda(const QList<QStringList> &Linhas)
{
    // Clearing first makes each call replace the agenda instead of adding to it.
    m_agenda->setRowCount(0);
    for (const QStringList &l : Linhas) {
        QList<QStandardItem *> itens;
        for (const QString &t : l)
            itens << new QStandardItem(t);
        m_agenda->appendRow(itens);
    }
    // Only the date column is sized to its contents; the title column fills the rest as the last
    // section.
    gd_TarefasAgendadas->resizeColumnToContents(0);
}
