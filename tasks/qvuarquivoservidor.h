#pragma once
// The server file archive as the task runner uses it: the archive packer for ".cpt", and
// the filing of an e-mail attachment ("Emails", dated folders, compressed).
#include "core/qvucontexto.h"
#include "core/qvusalvaarqservidor.h"

namespace ombrix { class IniFile; }

// Packs one file with TCompactFile (progress off).
ToxSalvaArqServidor::TEmpacotador EmpacotadorArquivoServidor();

// Files Arquivo for an e-mail and answers its path relative to the public folder; the
// settings come from Ini (section "GERAL"). Raises ombrix::Erro.
QString ArquivaAnexoEmail(QSqlDatabase Conexao, const TContextoSessao &Contexto, const ombrix::IniFile &Ini,
                          const QString &Arquivo);

// Removes an attachment filed above (its path relative to the public folder) whose mail
// was not queued. Raises ombrix::Erro.
void RemoveAnexoEmail(QSqlDatabase Conexao, const TContextoSessao &Contexto, const QString &Guardado);
