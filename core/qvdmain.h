#pragma once
// The workstation's session data, created first at start-up and split by owner: the server
// side of the session (core/qvudadossessao.h) and the local tables of the metadata cache
// and the column work table (core/qvutabelascache.h). The module only owns the two; the
// main form holds the running program's module and hands each part to whoever needs it.
// The result of the open analysis (core/qvuresultado.h) is the analysis' own, not the
// session's.
#include "core/qvudadossessao.h"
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
};
