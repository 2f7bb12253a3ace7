/*
 * Connects the server file archive to the task runner: a packer built on TCompactFile, the filing
 * of an e-mail attachment, and its removal when the mail is not queued. Filing sets up the archive
 * for "Emails" with the session's schema, the Ini settings and the packer. Removal takes the
 * relative path that filing answered.
 */
#include "tasks/qvuarquivoservidor.h"

#include "formats/ucompact.h"
#include "platform/erro.h"
#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

ToxSalvaArqServidor::TEmpacotador EmpacotadorArquivoServidor()
{
    // True when the archive was written. Otherwise the compressor's message goes to Erro when one
    // is given.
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

void RemoveAnexoEmail(QSqlDatabase Conexao, const TContextoSessao &Contexto, const QString &Guardado)
{
    QString relativo = Guardado;
    relativo.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only a relative path with no ".." part is accepted, so the removed file lies below the
    // public folder.
    if (relativo.isEmpty() || QDir::isAbsolutePath(relativo) || relativo.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        throw ombrix::Erro(QStringLiteral("Caminho de anexo inválido: ") + Guardado);
    const QString publica =
        ToxSalvaArqServidor::LePastaPublica(Conexao, Contexto.Schema).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // With no public folder, or a relative one, nothing is removed and nothing is raised.
    if (publica.isEmpty() || QDir::isRelativePath(publica))
        return;
    const QString arquivo = QDir(publica).filePath(relativo);
    // A file that is already gone is no error; only a failed removal raises.
    if (QFileInfo::exists(arquivo) && !QFile::remove(arquivo))
        throw ombrix::Erro(QStringLiteral("Não foi possível apagar o anexo ") + arquivo);
}
