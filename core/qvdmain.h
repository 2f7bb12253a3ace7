#pragma once
// The workstation's data, created first at start-up and split by owner: the server side
// of the session (core/qvudadossessao.h), the local tables of the metadata cache and the
// column work table (core/qvutabelascache.h), and the result of the open analysis
// (core/qvuresultado.h). The module only owns the three; everyone reaches the part it
// needs, and the running program's module is dmLogoAppForm.
#include "core/qvudadossessao.h"
#include "core/qvuresultado.h"
#include "core/qvutabelascache.h"

#include <QObject>

class TdmLogoAppForm : public QObject
{
    Q_OBJECT
public:
    explicit TdmLogoAppForm(QObject *parent = nullptr);
    ~TdmLogoAppForm() override;

    TDadosSessao &Sessao;
    TTabelasCache &Cache;
    TResultadoAnalise &Resultado;
};

// The data module of the running program (null before it exists).
extern TdmLogoAppForm *dmLogoAppForm;
