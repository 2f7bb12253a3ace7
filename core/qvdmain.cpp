#include "core/qvdmain.h"

TdmLogoAppForm::TdmLogoAppForm(QObject *parent)
    : QObject(parent), Sessao(*new TDadosSessao(this)), Cache(*new TTabelasCache(Sessao, this)),
      Resultado(*new TResultadoAnalise(Sessao, this))
{
    setObjectName(QStringLiteral("dmLogoAppForm"));
}

TdmLogoAppForm::~TdmLogoAppForm()
{
    // The result and the cache use the session: they go first.
    delete &Resultado;
    delete &Cache;
    delete &Sessao;
}
