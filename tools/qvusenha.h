#pragma once
// The login of the administration tools (Mendrel, Quiros, Tarnel, Pellux), without widgets:
// the dialog's fields go in; an open connection "GERAL" with the user's metadata right, or
// the refusal (its message and the field that gets the focus), comes out.
//
// What the tools keep after a login lives in one TSessaoFerramenta: the connection, the
// dialect, the schema prefix, the metadata right and the password generation of OX_USU
// (no SENHA column: the newer generation, whose long texts the editor reads through
// TRATACARACTER).
#include "core/qvufnger_dialeto.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>

class TPluginCliente;

// The data sources of the dialog's list, in its order.
QStringList FontesDados();
// The list item selected for a configured source name: an empty name selects "SQL Server";
// a name not in the list selects none (-1).
int IndiceFonteDados(const QString &Nome);
// The caption of the server field's label for a source.
QString RotuloEndereco(const QString &Fonte);
// The dialect of a source text ("Oracle" 0, "InterBase" 1, "SQL Server" 2, "PostgreSQL" 3,
// "MySQL" 4, anything else 5).
TCodigoDialeto DialetoDaFonte(const QString &Fonte);
// The remote database text: the first "/" becomes ":".
QString EnderecoRemoto(const QString &Servidor);
// The database user of the typed user: as typed on MySQL, upper-cased elsewhere.
QString UsuarioBancoDe(const QString &Fonte, const QString &Usuario);
// True when the server's error says that the user or password is wrong: by its text
// (upper-cased) or by the driver's error code (PostgreSQL 28P01/28000, MariaDB 1045,
// Firebird 335544472).
bool EhUsuarioSenhaInvalida(const QSqlError &Erro);

// The four configuration values of a tool ("GERAL" of its ini file).
struct TConfigFerramenta {
    QString FonteDados = QStringLiteral("Oracle");
    QString Usuario;
    QString Servidor;
    QString Schema;  // prefix: empty or ending in "."
};
// Reads "<Nome>.Ini" (beside the program when there, else in the per-user folder).
// LeSchema false: the tool reads no schema (Pellux).
TConfigFerramenta LeConfigFerramenta(const QString &ArquivoIni, bool LeSchema = true);
// Writes back the source, user and server (never the schema, never a password).
bool GravaConfigFerramenta(const QString &ArquivoIni, const QString &Fonte, const QString &Usuario,
                           const QString &Servidor, QString *Erro = nullptr);
// The path of a tool's ini file of that exact name ("Mendrel.Ini").
QString ArquivoIniFerramenta(const QString &Nome);

struct TEntradaSenha {
    QString Fonte;
    QString Servidor;
    QString Usuario;
    QString Senha;
};

enum class TResultadoSenha {
    Ok,
    FaltaFonte,       // "Informe Fonte de Dados!"
    FaltaServidor,    // "Informe o nome do Servidor!"
    FaltaUsuario,     // "Informe o Usuario!"
    SemPermissao,
    VersaoLGPD,       // the dictionary's VERBAS below 240
    VersaoAntiga,     // OX_ARQ without GERAL
    SenhaInvalida,
    FonteInvalida,    // any other failure
};

// What a SELECT of one table's rows ends with to lock them until the transaction ends
// (" FOR UPDATE"); empty where the server has no such clause at the end or needs none
// (Firebird's snapshot transactions refuse to write over a row committed after them).
QString SufixoBloqueioLinhas(TCodigoDialeto Dialeto);

class TSessaoFerramenta
{
public:
    explicit TSessaoFerramenta(const QString &NomeConexao = QStringLiteral("GERAL"));
    ~TSessaoFerramenta();
    TSessaoFerramenta(const TSessaoFerramenta &) = delete;
    TSessaoFerramenta &operator=(const TSessaoFerramenta &) = delete;

    // The schema prefix ("" or ending in "."); ChecaVersao: the dictionary editor's
    // generation check (OX_IDF.VERBAS); the optional customer plug-in.
    void SetValores(const QString &Schema, bool ChecaVersao, const TPluginCliente *Plugin = nullptr);

    // The login steps; on a refusal the connection is left closed (or as the failed
    // connect left it) and Mensagem()/Titulo() say why.
    TResultadoSenha Entra(const TEntradaSenha &Entrada);
    QString Mensagem() const { return m_mensagem; }
    QString Titulo() const { return m_titulo; }

    QSqlDatabase Conexao() const;
    QString NomeConexao() const { return m_nome; }
    bool Conectado() const;
    void Desconecta();

    TCodigoDialeto Dialeto() const { return m_dialeto; }
    const TDialetoSQL &dialeto() const { return DialetoSQL(m_dialeto); }
    QString Schema() const { return m_schema; }
    QString UsuarioBanco() const { return m_usuarioBanco; }
    bool PodeAlterarMetadados() const { return m_usaQvc; }
    bool GeracaoNova() const { return m_geracaoNova; }

private:
    TResultadoSenha recusa(TResultadoSenha r, const QString &msg, const QString &titulo);
    QString m_nome, m_schema, m_mensagem, m_titulo, m_usuarioBanco;
    bool m_checaVersao = true;
    const TPluginCliente *m_plugin = nullptr;
    TCodigoDialeto m_dialeto = TCodigoDialeto::Outro;
    bool m_usaQvc = false, m_geracaoNova = false;
};
