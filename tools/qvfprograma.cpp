#include "tools/qvfprograma.h"

#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "tools/qvfsenha.h"

#include <QComboBox>
#include <QLineEdit>

TInicioFerramenta::TInicioFerramenta(const QString &NomeIni, bool LeSchema)
    : Ini(ArquivoIniFerramenta(NomeIni)), Config(LeConfigFerramenta(Ini, LeSchema))
{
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
