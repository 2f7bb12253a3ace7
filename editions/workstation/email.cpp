#include "editions/workstation/email.h"

#include "shell/qvfmain.h"
#include "core/qvudadossessao.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_email.h"
#include "output/qvfemail.h"
#include "output/qvuemail.h"
#include "core/qvuenvioemail.h"

#include <QFile>
#include <QScopeGuard>

void AcrescenteEmail(TExtensoesForm &Extensoes)
{
    // The form asks, then sends; a failed send says why and shows the same message again
    // (recipients and text kept) until it goes or the user gives up. The support form
    // mails the diagnostic log through the same form.
    Extensoes.EnvioEmail = [](QWidget *Pai, const TPedidoEmail &Pedido) {
        const auto apagaCopias = qScopeGuard([&Pedido] {
            if (Pedido.AnexosTemporarios)
                for (const QString &a : Pedido.Anexos)
                    QFile::remove(a);
        });
        // The SMTP server of the main form's session (of this message alone without one).
        TConfiguracaoSMTP avulso;
        TConfiguracaoSMTP &servidor = frmLogoAppForm ? frmLogoAppForm->DadosSessao().ServidorEmail : avulso;
        TMensagemConfirmada m;
        QString para;
        QString assunto = Pedido.Assunto, corpo = Pedido.Corpo;
        QStringList anexos = Pedido.Anexos;
        bool preparado = !Pedido.Prepara;
        for (;;) {
            if (!PrepareMensagem(servidor, m, Pai, QString(), QString(), assunto, corpo, anexos, false, para))
                return false;
            // The attachments are written once the message is confirmed, the first time.
            if (!preparado) {
                if (!Pedido.Prepara())
                    return false;
                preparado = true;
            }
            try {
                EnvieMensagem(servidor, m);
                MostraMensagem(QStringLiteral("Mensagem enviada."), QStringLiteral("Envio de mensagem"),
                               TTipoMensagem::Informacao);
                return true;
            } catch (const TErroEmail &e) {
                MostraMensagem(QStringLiteral("Não foi possível enviar a mensagem.\r\n") + e.mensagem(),
                               QStringLiteral("Envio de mensagem"), TTipoMensagem::Erro);
                para = m.Para;
                assunto = m.Assunto;
                corpo = m.Texto;
                anexos = m.Anexos;
            }
        }
    };
    // Every login forgets the mail password typed in the session, also one that fails.
    Extensoes.Criacao.append([](TfrmLogoAppForm &f) {
        f.Sessao().Ganchos.EsqueceSenhaEmail = [&f] { f.DadosSessao().ServidorEmail.SenhaSMTP.clear(); };
    });
}
