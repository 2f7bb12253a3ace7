#pragma once
// The connection-key file "db_conn_ombrix_bi.key": the database kind, address, user and
// password of the last connection that worked, as one line of scrambled JSON
// ({"db_conn":{"server_type":..,"server":..,"user":..,"pass":..}}).
//
// Where the file lives: beside the program when a file of that name is there, otherwise
// in the per-user configuration folder; never the process's current folder, so a file left
// in a shared working folder cannot point the login at another server. The file holds a
// password and is written readable by its owner only.
#include "platform/erro.h"

#include <QString>

struct TDadosConexao {
    bool Carregado = false;
    QString server_type;
    QString server;
    QString user;
    QString pass;
};

// An error while loading or saving the file.
class EConexaoArquivo : public ombrix::Erro
{
public:
    explicit EConexaoArquivo(const QString &Mensagem)
        : ombrix::Erro(Mensagem, ombrix::TipoErro::Configuracao) {}
};

class TAutenticacaoDB
{
public:
    TAutenticacaoDB() = delete;

    // The largest key file read: it holds one scrambled line of a few hundred bytes.
    static constexpr qint64 MaximoBytesArquivo = 64 * 1024;

    static QString NomeBaseArquivo(); // "db_conn_ombrix_bi.key"
    // The full path of a key file of the given bare name (default NomeBaseArquivo()).
    static QString NomeArquivoConexao(const QString &NomeBase = {});

    // Reads the file (default NomeArquivoConexao()). A missing or blank file, a JSON text
    // that is no object, or an object without "db_conn" give a record with Carregado false.
    // Throws EConexaoArquivo ("Ocorreu um erro ao carregar os dados de conexão: ...") when
    // the file cannot be read or its content is not a scrambled JSON text.
    static TDadosConexao CarregaConexao(const QString &Arquivo = {});
    // Writes the file, replacing it. Throws EConexaoArquivo ("Ocorreu um erro ao salvar os
    // dados de conexão: ...").
    static void SalvaConexao(const QString &Tipo, const QString &Endereco, const QString &Usuario,
                             const QString &Senha, const QString &Arquivo = {});
};
