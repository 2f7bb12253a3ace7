#pragma once
// The workstation's data, created first at start-up and split by owner: the server side
// of the session (core/qvudadossessao.h), the local tables of the metadata cache and the
// column work table (core/qvutabelascache.h), and the result of the open analysis
// (core/qvuresultado.h). The module only owns the three; the main form holds the running
// program's module and hands each part to whoever needs it.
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
