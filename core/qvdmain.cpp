#include "core/qvdmain.h"

TdmLogoAppForm::TdmLogoAppForm(QObject *parent)
    : QObject(parent), Sessao(*new TDadosSessao(this)), Cache(*new TTabelasCache(Sessao, this))
{
    setObjectName(QStringLiteral("dmLogoAppForm"));
}

TdmLogoAppForm::~TdmLogoAppForm()
{
    // The cache uses the session: it goes first.
    delete &Cache;
    delete &Sessao;
}
