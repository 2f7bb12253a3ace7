#pragma once
// The local metadata cache: a copy of the dictionary tables (OX_ARQ, OX_SQL, OX_LAY,
// OX_GRU, OX_DOM, OX_IDF and the value lists OX_LIS) as local tables in a per-user
// folder, and the column work table OX_COL beside them.
//
// At login, TrataCache compares the dictionary version of the server with the copy's;
// equal and readable -> reused (value lists reloaded when their counts differ), otherwise
// rebuilt from the server. The tables are the data module's components (core/qvdmain.h).
//
// Wiring at login (after the password and use-right checks):
//     TCacheMetadados cache(<the session's data>, <the local tables>);
//     cache.Contexto = <the session context>; cache.Contexto.Schema = <schema prefix>;
//     cache.UsuarioLogado = ...;
//     cache.PastaBase = <per-user cache base>; cache.Digesto = <OX_USU without SENHA>;
//     cache.Endereco = <address typed on the login page>; cache.Status = <status bar>;
//     cache.ExporteTabelaLocal = ExecuteExporteParaTabelaLocal (output/qvuexporte.h);
//     if (!cache.TrataCache()) -> the login fails (the message went to the context's sink);
//     cache.PrepareTabelaColunas();
#include "platform/dataset/dataset.h"
#include "platform/dataset/localtable.h"
#include "core/qvucache_sql.h"
#include "core/qvucontexto.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QLockFile;
class TdmLogoAppForm;
class TDadosSessao;
class TTabelasCache;
class TConsultaLocal;

// How long a program waits, at most, for another program of the same user that brings
// the cache up to date (or reads it) before its login fails.
inline constexpr int LimiteEsperaCachePadrao = 300;

// The lock of a user's cache folder: one program of the user at a time brings the cache
// up to date or reads it whole (programs of one user often start together: a script's
// runs, Dravik and OmbrixBI); the others wait and then find it whole. A lock left by a
// program that is gone is taken over at once; one held by a running program is waited
// for, at most LimiteSegundos, and less when this program is asked to end.
class TTravaCache
{
public:
    // Takes the lock of the folder Pasta (created when missing); Aguardando runs once when
    // the lock must be waited for. Throws ombrix::Erro when it cannot be had.
    TTravaCache(const QString &Pasta, int LimiteSegundos, const std::function<void()> &Aguardando = {});
    ~TTravaCache();
    TTravaCache(const TTravaCache &) = delete;
    TTravaCache &operator=(const TTravaCache &) = delete;

private:
    std::unique_ptr<QLockFile> m_trava;
};

class TCacheMetadados
{
public:
    // Reads the server through the session's queries and keeps its copy in the tables.
    TCacheMetadados(TDadosSessao &Sessao, TTabelasCache &Tabelas);
    // Over the parts of a data module.
    explicit TCacheMetadados(TdmLogoAppForm &Modulo);

    // --- Inputs -----------------------------------------------------------------------
    // The session: its dialect, its Schema (prefix of the dictionary tables, "X." or
    // empty) and its message sink, which receives the errors of TrataCache.
    TContextoSessao Contexto;
    QString UsuarioLogado;  // names the user's folder
    QString PastaBase;      // per-user cache base folder
    bool Digesto = false;   // password scheme of OX_USU: digests (no column SENHA)
    bool UsaBatchMove = true;
    // The wait for another program of the user that holds the cache (TTravaCache).
    int LimiteEsperaTrava = LimiteEsperaCachePadrao;
    QString Endereco;       // title of the error message
    // Status bar: Tag 1 with a text while busy, Tag 0 with an empty text when done.
    std::function<void(int Tag, const QString &Texto)> Status;
    // Row-by-row copy of a dataset into a new local table file (used without batch move).
    std::function<void(ombrix::dataset::Dataset &Dados, const QString &Caminho)> ExporteTabelaLocal;

    // --- Results ------------------------------------------------------------------------
    QString RepEmpresa;       // company name
    QString LogoEmpresa;      // logo path (IMGFIL)
    QString VersaoServidor;
    QVariant DataCargaServidor;
    bool Reconstruido = false;  // the last TrataCache rebuilt the copy
    // The dictionary's SQL texts the last rebuild refused (core/qvudicionariosql.h): their
    // rows (tables, relations, columns) were left out of the copy, each named here and in
    // the log, and told in one warning.
    QStringList TextosRecusados;
    // Position counters of the order, synthesis and ABC lists (reset by PrepareTabelaColunas).
    int PosicaoOrdem = 1, PosicaoSintese = 1, PosicaoABC = 1;

    // The user's cache folder: the base, "/" and the user's name made safe for a folder name.
    QString DiretorioCache() const;
    static QString NomePastaUsuario(const QString &Usuario);

    // Version check, reuse or rebuild, under the lock of the user's folder. False when the
    // login must fail; the error "Não foi possível conectar o banco de dados:" then went to
    // the context's sink.
    bool TrataCache();
    // The rebuild alone (throws on failure).
    void ReconstroiCache();

    void AbreTabela(ombrix::dataset::LocalTable &Tabela, const QString &NomeCurto);
    void CriaBaseLocal(const QString &Arquivo, const QString &SQL, ombrix::dataset::LocalTable *Tabela);
    void CriaBaseLista(bool Forcar);
    TSelectDominios _Obtem_SELECT_DOMINIOS();
    // Runs the count statement on the server; when it fails, each list alone, and the
    // lists that fail are logged and left out (a broken list does not stop the login).
    void ValidaListas(TSelectDominios &Select);
    // Oracle only: regenerates the star-model rows of the server's OX_DOM in one
    // transaction. False (logged, rolled back) on failure.
    bool CarregueModeloEstrela();
    void AbraTabelasLocais();

    // The column work table OX_COL.
    void PrepareTabelaColunas();
    void CrieTabelaColunas(const QString &Pasta, const QString &Tabela);
    static void CrieIndicesColunas(TConsultaLocal &Consulta, const QString &Tabela);

private:
    bool trataCache();
    // Leaves out of a dictionary table's rows those whose SQL texts are refused.
    void recusaLinhas(const QString &Tabela, ombrix::dataset::Dataset &Dados);
    void verificaPasta(bool Criar) const;
    void criaIndices(ombrix::dataset::LocalTable &Tabela, const QString &Nome);
    QString caminho(const QString &Tabela) const;

    TDadosSessao &m_sessao;
    TTabelasCache &m_tabelas;
    // ValidaListas left the whole count statement open (qr_Select) for CriaBaseLista.
    bool m_contagemAberta = false;
};
