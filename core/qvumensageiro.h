#pragma once
// Messages from logic to whoever shows them. Logic (the cache, statement builders, the
// query runner, the task runner) never opens a box or touches a tree widget: it tells a
// TMensageiro, which the session context carries. The workstation's window installs one
// that shows boxes or fills the run tree; Dravik's installs one that only logs; tests
// install one that records.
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

class TMensageiro
{
public:
    virtual ~TMensageiro() = default;
    // Shows or records a message. For questions: true when the answer is yes (or ok);
    // a sink that cannot ask answers true, as the run tree always has.
    virtual bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo = {}) = 0;
};
