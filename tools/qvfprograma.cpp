#include "tools/qvfprograma.h"

#include "core/qvfmensageiro.h"
#include "core/qvuesperabanco.h"
#include "core/qvufnger_tipos.h"
#include "core/qvufnger_log.h"
#include "platform/paths.h"
#include "platform/sinais.h"
#include "tools/qvfsenha.h"

#include <QApplication>
#include <QDialog>

#include <QComboBox>
#include <QLineEdit>

TInicioFerramenta::TInicioFerramenta(const QString &NomeIni, bool LeSchema)
    : Ini(ArquivoIniFerramenta(NomeIni)), Config(LeConfigFerramenta(Ini, LeSchema))
{
    // The limit of the watched waits on the database (TEMPO_LIMITE_BANCO of "GERAL").
    LeLimiteEsperaBanco(Ini);
    if (Plugin.Carrega() == TPluginCliente::Estado::SemFuncao)
        MostraMensagem(QStringLiteral("Função GetUsuario não encontrada na biblioteca QVCustom.dll!"), QStringLiteral("Aviso"),
                       TTipoMensagem::Aviso);
    Sessao.SetValores(Config.Schema, false, &Plugin);
}

void TInicioFerramenta::GravaLogin(const TfrmSenha &Senha)
{
    if (Sessao.Conectado())
        GravaConfigFerramenta(Ini, Senha.cb_FonteDados->currentText(), Senha.ed_Usuario->text(), Senha.ed_Servidor->text());
}

void InstalaEncerramentoFerramenta(std::function<void()> Fecha)
{
    // Every tool calls this as it starts: the work folders that killed runs of any program
    // left behind go first.
    ombrix::paths::removeAbandonedWorkFolders();
    ombrix::InstalaEncerramentoPorSinal([Fecha = std::move(Fecha)](int Sinal) {
        GravaLog(QStringLiteral("Encerramento pedido pelo sistema (") + QLatin1String(ombrix::NomeSinal(Sinal)) +
                     QLatin1Char(')'),
                 true, true);
        // Each dismissed window leaves the modal stack at once; its event loop ends when
        // control gets back to it. A window that refuses to go ends the walk.
        QWidget *anterior = nullptr;
        while (QWidget *m = QApplication::activeModalWidget()) {
            if (m == anterior)
                break;
            anterior = m;
            if (auto *d = qobject_cast<QDialog *>(m))
                d->reject();
            else
                m->close();
        }
        if (Fecha)
            Fecha();
    });
}

void ReinstalaEncerramentoFerramenta()
{
    ombrix::ReinstalaEncerramentoPorSinal();
}
