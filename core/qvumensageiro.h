#pragma once
// Messages from logic to whoever shows them. Logic (the cache, statement builders, the
// query runner, the task runner) never opens a box or touches a tree widget: it tells a
// TMensageiro, which the session context carries. The workstation's window installs one
// that shows boxes or fills the run tree (core/qvfmensageiro.h); Dravik's engines install
// one that only logs; tests install one that records.
#include <QList>
#include <QString>

// The kinds of message, with the numbers the workstation has always used for them.
enum class TTipoMensagem : int {
    Grupo = -1,        // a group heading (run tree only)
    Erro = 0,
    Aviso = 1,
    Informacao = 2,
    SimNao = 3,
    SimNaoCancela = 4,
    OkCancela = 5,
};

// Errors and warnings: the kinds that count as the current operation's error (RegistraErro).
constexpr bool EhErro(TTipoMensagem Tipo) { return Tipo == TTipoMensagem::Erro || Tipo == TTipoMensagem::Aviso; }
// Questions: the kinds that have an answer.
constexpr bool EhPergunta(TTipoMensagem Tipo)
{
    return Tipo == TTipoMensagem::SimNao || Tipo == TTipoMensagem::SimNaoCancela || Tipo == TTipoMensagem::OkCancela;
}

class TMensageiro
{
public:
    virtual ~TMensageiro() = default;
    // Shows or records a message. For questions: true when the answer is yes (or ok);
    // a sink that cannot ask answers true, as the run tree always has.
    virtual bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo = {}) = 0;
};

// For programs without anyone to ask (Dravik's engines, command-line tools): errors and
// warnings are written to the diagnostic log (always) and collected as the current
// operation's error (RegistraErro); information goes to the log as an ordinary line;
// questions and group headings are logged too, and questions are answered yes.
class TMensageiroLog : public TMensageiro
{
public:
    bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo = {}) override;
};

// Keeps every message, for tests. Questions take the next of Respostas (yes when none is
// left); other kinds answer true.
class TMensageiroGravador : public TMensageiro
{
public:
    struct TRegistro {
        TTipoMensagem Tipo;
        QString Texto;
        QString Titulo;
    };
    QList<TRegistro> Registros;
    QList<bool> Respostas;

    bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo = {}) override;
    // The texts of the messages of one kind, in order.
    QStringList Textos(TTipoMensagem Tipo) const;
};
