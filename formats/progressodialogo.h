#pragma once
// The progress window of the interactive programs for TCompactFile runs: a small dialog
// "Processando..." with one bar, advanced once per file. The unattended server edition
// never creates it.
#include "formats/ucompact.h"

#include <memory>

class QProgressDialog;
class QWidget;

class ProgressoDialogo : public ProgressoCompactacao {
public:
    explicit ProgressoDialogo(QWidget *pai = nullptr);
    ~ProgressoDialogo() override;

    void Abrir(int maximo) override;
    void DefinaMaximo(int maximo) override;
    void Avance() override;
    void Fechar() override;

    QProgressDialog *dialogo() const { return m_dialogo.get(); }

private:
    QWidget *m_pai;
    std::unique_ptr<QProgressDialog> m_dialogo;
};
