#pragma once
// The one error base of the suite. Engines (dataset, formats, cube, evaluator, statement
// builders, the cache, the query runner) throw an Erro or a class derived from it; the
// edges (a page, the query runner, the task runner, a command-line program) catch
// `const ombrix::Erro &` and show or log `mensagem()`. The kind says what failed, so an
// edge can decide without parsing the text.
#include <QByteArray>
#include <QString>
#include <exception>

namespace ombrix {

enum class TipoErro {
    Geral,        // anything without a kind of its own
    Dados,        // dataset and local-table operations
    Formato,      // stored texts, XML, saved formats, archives
    Conversao,    // a text that must be a number or a date and is not
    Cubo,         // the cube engine
    Expressao,    // the expression evaluator
    Banco,        // a database statement or connection
    Criptografia, // the text scrambler
    Configuracao, // configuration and key files
    Cancelado,    // the user or the runner cancelled the work
};

class Erro : public std::exception {
public:
    explicit Erro(QString mensagem, TipoErro tipo = TipoErro::Geral)
        : m_mensagem(std::move(mensagem)), m_utf8(m_mensagem.toUtf8()), m_tipo(tipo) {}
    // The message for the user, in Portuguese.
    const QString &mensagem() const { return m_mensagem; }
    TipoErro tipo() const { return m_tipo; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_mensagem;
    QByteArray m_utf8;
    TipoErro m_tipo;
};

} // namespace ombrix
