#pragma once
// The login of a program without windows (the command-line query, the packer): its own
// session and data module, the local metadata cache brought up to date as the main
// form's login does, and the session context that the statement builders and the
// analysis run receive.
#include "core/qvucontexto.h"

#include <QString>
#include <functional>
#include <memory>

class TCacheMetadados;
class TdmLogoAppForm;
class TSessaoBanco;
class TMensageiro;
namespace ombrix::dataset {
class Dataset;
}

struct TLoginSemJanela {
    // The system user and password.
    QString Usuario, Senha;
    // The connection: the key file (empty: the workstation's), unless Tipo is given with
    // the fields of the login page.
    QString ArquivoChave;
    QString Tipo, Endereco, UsuarioBanco, SenhaBanco;
};

class TSessaoSemJanela
{
public:
    // Mensagens receives what the login and the runs report (kept by the context).
    TSessaoSemJanela(const QString &NomeConexao, TMensageiro *Mensagens);
    ~TSessaoSemJanela();
    TSessaoSemJanela(const TSessaoSemJanela &) = delete;
    TSessaoSemJanela &operator=(const TSessaoSemJanela &) = delete;

    // The row-by-row copy of the cache rebuild when batch moves are off (USABTM).
    std::function<void(ombrix::dataset::Dataset &Dados, const QString &Caminho)> ExporteTabelaLocal;

    // Logs in with the configuration read (puConfiguracoes). Throws ombrix::Erro with the
    // refusal.
    void Entra(const TLoginSemJanela &Login);

    TSessaoBanco &Sessao() { return *m_sessao; }
    TdmLogoAppForm &Modulo() { return *m_modulo; }
    TCacheMetadados &Cache() { return *m_cache; }
    TContextoSessao &Contexto() { return m_contexto; }

private:
    TFlags m_flags;
    TContextoSessao m_contexto;
    std::unique_ptr<TdmLogoAppForm> m_modulo;
    std::unique_ptr<TCacheMetadados> m_cache;
    std::unique_ptr<TSessaoBanco> m_sessao;
};
