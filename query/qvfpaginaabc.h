#pragma once
// The ABC page (FichaABC): the columns to classify, the bands, what to show; its help
// memo says how.
#include "core/qvfpagina.h"

class QPlainTextEdit;

class TPaginaABC : public TPaginaWidget
{
public:
    TPaginaABC();

private:
    QPlainTextEdit *MemoABC = nullptr;
};
