#include "editions/workstation/tarefas.h"

#include "core/qvfimage.h"
#include "core/qvfmain.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/erro.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "tasks/qvuarquivoservidor.h"
#include "tasks/qvfpainel_tarefas.h"
#include "tasks/qvuexecutortarefas.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {
QTreeWidgetItem *item(QTreeWidgetItem *Pai, QTreeWidget *Arvore, const QString &Texto, int Imagem)
{
    auto *i = Pai ? new QTreeWidgetItem(Pai) : new QTreeWidgetItem(Arvore);
    i->setText(0, Texto);
    if (Imagem >= 0) {
        i->setData(0, RoleImagemArvore, Imagem);
        i->setIcon(0, TfrmImage::Instancia().il_ImagensAtivas.value(Imagem));
    }
    if (Pai)
        Pai->setExpanded(true);
    return i;
}

// The run tree's lines on standard output (the command line's EXT run), with the folder
// in which the program worked.
void ImprimeExecucao(QTreeWidget *Arvore)
{
    QTextStream s(stdout);
    for (QTreeWidgetItemIterator it(Arvore); *it; ++it) {
        int nivel = 0;
        for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
            ++nivel;
        s << QString(nivel * 2, QLatin1Char(' ')) << (*it)->text(0) << '\n';
    }
    s << "Pasta de trabalho: " << QDir::currentPath() << '\n';
}

// One timer pass over the due tasks (TimerServerTimer).
void TimerServerTimer(TfrmLogoAppForm &f)
{
    f.TimerServer->stop();
    TBaseTarefasSQL base(f.Sessao().Conexao(), f.Contexto());
    QList<QTreeWidgetItem *> nos;
    TArvoreExecucao arvore;
    arvore.IncluiTarefa = [&](const QString &t) {
        nos << item(nullptr, f.TreeViewServer, t, ImagemAtiva::Tarefa);
        f.TreeViewServer->scrollToItem(nos.last());
        return int(nos.size() - 1);
    };
    arvore.IncluiMensagem = [&](int Pai, const QString &t, int Imagem) {
        nos << item(nos.value(Pai), f.TreeViewServer, t, Imagem);
        return int(nos.size() - 1);
    };
    arvore.DefineImagem = [&](int No, int Imagem) {
        if (QTreeWidgetItem *i = nos.value(No)) {
            i->setData(0, RoleImagemArvore, Imagem);
            i->setIcon(0, TfrmImage::Instancia().il_ImagensAtivas.value(Imagem));
        }
    };
    arvore.Progresso = [&](int p) {
        if (!f.GaugeServer)
            return;
        f.GaugeServer->setVisible(p >= 0);
        f.GaugeServer->setValue(std::max(0, p));
        QApplication::processEvents();
    };

    // What the workstation offers the runner today; the rest answers "não está disponível"
    // in the run tree and the log (TAcoesExecucao).
    TAcoesExecucao acoes;
    const QString ini = f.ArquivoConfiguracao();
    acoes.ArquivaAnexo = [&f, ini](const QString &Arquivo) {
        ombrix::IniFile configuracao(ini);
        return ArquivaAnexoEmail(f.Sessao().Conexao(), f.Contexto(), configuracao, Arquivo);
    };

    TExecutorTarefas executor(base, acoes, arvore);
    executor.PastaTemporaria = ombrix::paths::privateTempDir();
    executor.PastaFormatosServidor = f.PastaFormatos();
    executor.Fechando = [&f] { return f.Fechando(); };
    executor.AntesDaTarefa = [&f] {
        f.showNormal();
        f.raise();
        if (f.bt_Ok)
            f.bt_Ok->setEnabled(false);
        QApplication::processEvents();
    };
    try {
        executor.ExecutaPassagem();
    } catch (const ombrix::Erro &e) {
        GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
    }
    if (f.bt_Ok)
        f.bt_Ok->setEnabled(true);
    if (auto *painel = dynamic_cast<TPainelTarefas *>(f.findChild<QTabWidget *>(QStringLiteral("PageControl1")))) {
        QList<QStringList> linhas;
        try {
            for (const TDadosAgenda &t : base.LeAgenda())
                linhas << QStringList{QDateTime(t.DataHora.Data, t.DataHora.Hora, Qt::UTC)
                                          .toString(QStringLiteral("dd/MM/yyyy hh:mm")),
                                      t.Titulo};
        } catch (const ombrix::Erro &e) {
            GravaLog(QStringLiteral("TimerServerTimer - ") + e.mensagem(), true, true);
        }
        painel->MostraAgenda(linhas);
    }
    if (f.GaugeServer)
        f.GaugeServer->setVisible(false);
    if (puFlags.EXIT) {
        ImprimeExecucao(f.TreeViewServer);
        f.DefineFechando(true);
        QTimer::singleShot(0, &f, [&f] { f.close(); });
        return;
    }
    if (!f.Fechando())
        f.TimerServer->start();
}
} // namespace

void RegistraExecutorTarefas()
{
    TfrmLogoAppForm::RegistraExtensaoFormCreate([](TfrmLogoAppForm &f) {
        if (!EhServidor())
            return;
        f.GanchosAssistente.TimerServerTimer = [&f] { TimerServerTimer(f); };
        QObject::connect(f.TimerServer, &QTimer::timeout, &f, [&f] { TimerServerTimer(f); });
    });
}
