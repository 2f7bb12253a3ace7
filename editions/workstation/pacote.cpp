#include "editions/workstation/pacote.h"

#include <QString>

// Packages are not written or read by this build yet.
namespace {
bool indisponivel(QString *Erro)
{
    if (Erro)
        *Erro = QStringLiteral("Pacotes do OMBRIX Selvane ainda não estão disponíveis nesta versão.");
    return false;
}
} // namespace

bool GravePacoteAnalise(TfrmLogoAppForm &, const TAssistenteConsulta &, const TDocumentoAnalise &, const QString &,
                        QString *Erro)
{
    return indisponivel(Erro);
}

bool AbraPacoteAnalise(TfrmLogoAppForm &, TAssistenteConsulta &, const QString &, const QString &, QString *Erro)
{
    return indisponivel(Erro);
}
