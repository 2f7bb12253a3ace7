#include "tasks/qvuarquivoservidor.h"

#include "formats/ucompact.h"
#include "platform/inifile.h"

ToxSalvaArqServidor::TEmpacotador EmpacotadorArquivoServidor()
{
    return [](const QString &Origem, const QString &Destino, QString *Erro) {
        TCompactFile c;
        c.MostreProgresso = false;
        c.Files = QStringList{Origem};
        if (c.CompactarArquivos(Destino))
            return true;
        if (Erro)
            *Erro = c.MensagemErro();
        return false;
    };
}

QString ArquivaAnexoEmail(QSqlDatabase Conexao, const TContextoSessao &Contexto, const ombrix::IniFile &Ini,
                          const QString &Arquivo)
{
    ToxSalvaArqServidor a(std::move(Conexao), QStringLiteral("Emails"), Arquivo, true, true);
    a.Schema = Contexto.Schema;
    a.LeConfiguracao(Ini);
    a.Empacota = EmpacotadorArquivoServidor();
    return a.SalvaArquivo(false);
}
