/*
 * Logs a program without windows into the database. The constructor builds the data module, then
 * the metadata cache over it, then the database session, and hands the session a context that
 * holds the edition, the flags and the message sink. Entra builds a login entry from the explicit
 * connection fields or from the key file, installs the session's cache-update hook and
 * authenticates. On success it completes the context; otherwise it throws.
 */
#include "core/qvusessaosemjanela.h"

#include "core/qvdmain.h"
#include "core/qvuautenticacaodb.h"
#include "core/qvucache.h"
#include "core/qvuconfig.h"
#include "core/qvupreferencias.h"
#include "core/qvufnger_tipos.h"
#include "core/qvusessao.h"
#include "platform/erro.h"
#include "platform/inifile.h"
#include "platform/paths.h"

using ombrix::Erro;
using ombrix::TipoErro;

TSessaoSemJanela::TSessaoSemJanela(const QString &NomeConexao, TMensageiro *Mensagens)
    : m_modulo(std::make_unique<TdmLogoAppForm>()), m_cache(std::make_unique<TCacheMetadados>(*m_modulo)),
      m_sessao(std::make_unique<TSessaoBanco>(NomeConexao))
{
    m_contexto.Edicao = EdicaoAtual();
    m_contexto.Flags = &m_flags;
    m_contexto.Mensagens = Mensagens;
    m_sessao->DefineContexto(m_contexto);
}

TSessaoSemJanela::~TSessaoSemJanela()
{
    // The data module's tables go before the connection they may still name.
    m_cache.reset();
    m_modulo.reset();
    m_sessao.reset();
}

void TSessaoSemJanela::Entra(const TLoginSemJanela &Login)
{
    TSessaoBanco &Sessao = *m_sessao;
    TdmLogoAppForm &Modulo = *m_modulo;
    TCacheMetadados &Cache = *m_cache;
    TEntradaLogin e;
    e.UsuarioSistema = Login.Usuario;
    e.SenhaSistema = Login.Senha;
    e.CamposBancoVisiveis = false;
    // A non-empty Tipo means the caller gave the whole connection. Otherwise the key file supplies
    // the type, the address and the database credentials, and the credentials also go to the
    // session.
    if (!Login.Tipo.isEmpty()) {
        e.Tipo = Login.Tipo;
        e.Endereco = Login.Endereco;
        e.UsuarioBanco = Login.UsuarioBanco;
        e.SenhaBanco = Login.SenhaBanco;
    } else {
        const TDadosConexao d = TAutenticacaoDB::CarregaConexao(Login.ArquivoChave);
        if (!d.Carregado)
            throw Erro(QStringLiteral("Sem dados de conexão: informe --tipo, --endereco, --usuario-banco e "
                                      "--senha-banco, ou o arquivo de chave (--chave)."),
                       TipoErro::Configuracao);
        e.Tipo = d.server_type;
        e.Endereco = d.server;
        e.UsuarioBanco = d.user;
        e.SenhaBanco = d.pass;
        Sessao.DefineCredenciais(d.user, d.pass);
    }
    // This check comes after the connection is resolved, so a missing key file is reported before
    // a missing system user or password.
    if (e.UsuarioSistema.isEmpty() || e.SenhaSistema.isEmpty())
        throw Erro(QStringLiteral("Informe o usuário e a senha do sistema (--usuario, --senha)."), TipoErro::Configuracao);

    Sessao.DefinePrefixo(puConfiguracoes.Schema);
    Sessao.DefineFormatoData(puConfiguracoes.UsaFormatoData, puConfiguracoes.FormatoData);
    // The session runs this hook while authenticating. It points the data module at this
    // connection, copies the session context into the cache with the configured schema, and
    // refreshes the cache. Version and company data go back to the session only after a successful
    // refresh, and the flag is returned to the session.
    Sessao.Ganchos.AtualizaCache = [&] {
        Modulo.Sessao.NomeConexao = Sessao.NomeConexao();
        Modulo.Sessao.Contexto = &Sessao.Contexto();
        Modulo.Sessao.DBGeralAfterConnect();
        Cache.Contexto = Sessao.Contexto();
        Cache.Contexto.Schema = puConfiguracoes.Schema;
        Cache.UsuarioLogado = Sessao.UsuarioLogado();
        Cache.PastaBase = ombrix::paths::cacheDir() + QStringLiteral("CACHE");
        Cache.Digesto = Sessao.EsquemaDigesto();
        Cache.UsaBatchMove = puConfiguracoes.UsaBTM;
        Cache.ExporteTabelaLocal = ExporteTabelaLocal;
        Cache.Endereco = Sessao.Endereco();
        const bool ok = Cache.TrataCache();
        if (ok)
            Sessao.DefineDadosVersao(Cache.VersaoServidor, Cache.RepEmpresa, Cache.DataCargaServidor, Cache.LogoEmpresa);
        return ok;
    };
    const TResultadoLogin r = Sessao.Autentica(e);
    if (r == TResultadoLogin::Ok) {
        DefinePrefixosColuna(m_contexto);
        // Text filters as in the user's workstation.
        m_contexto.DiferenciarMaiusculas =
            LePreferenciasUsuario(ombrix::IniFile(ArquivoConfiguracao()), Sessao.UsuarioLogado()).MnDiferenciar;
        return;
    }
    QString motivo = Sessao.Mensagem();
    // A cache failure replaces the session's message. Any other refusal keeps that message, or a
    // generic text when it is empty.
    if (r == TResultadoLogin::FalhaCache)
        motivo = QStringLiteral("O cache de metadados não pôde ser atualizado.");
    else if (motivo.isEmpty())
        motivo = QStringLiteral("Acesso recusado.");
    throw Erro(motivo, TipoErro::Banco);
}
