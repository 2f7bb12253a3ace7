#pragma once
// The task runner of the server edition in the main form: its timer pass, the run tree,
// the gauge, and the actions that the workstation can carry out so far.
#include "platform/interaction.h"

#include <functional>

class QString;
class TfrmLogoAppForm;

void RegistraExecutorTarefas();

// Answers for a run without a person at the screen, installed for its life: each box is
// handed to Registra, a question is answered Yes and a file or text box is left as it
// stands.
class TRespostasAutomaticas : public ombrix::InteractionResponder
{
public:
    explicit TRespostasAutomaticas(std::function<void(const ombrix::MessageBoxRequest &)> Registra);
    ~TRespostasAutomaticas() override;
    QMessageBox::StandardButton messageBox(QWidget *, const ombrix::MessageBoxRequest &req) override;
    QString fileDialog(QWidget *, const ombrix::FileDialogRequest &) override { return {}; }
    QString inputText(QWidget *, const ombrix::InputTextRequest &req) override { return req.text; }

private:
    std::function<void(const ombrix::MessageBoxRequest &)> m_registra;
    ombrix::InteractionResponder *m_anterior;
};
