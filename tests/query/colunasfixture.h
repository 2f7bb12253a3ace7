#pragma once
// A data module with a fresh column work table OX_COL (user ANA, in a temporary folder)
// and the order choices over it, for the tests of the order, synthesis and ABC work and
// of the pages that use it.
#include "core/qvdmain.h"
#include "core/qvucache.h"
#include "core/qvumensageiro.h"
#include "query/qvuordem.h"

#include <QDir>
#include <QTemporaryDir>

namespace colunas {

// A checked field of table Arquivo named NomCpo.
inline TItemCampo campo(const QString &Arquivo, const QString &NomCpo, bool Totaliza = false,
                        const QString &TipoCampo = QStringLiteral("A"))
{
    TItemCampo c;
    c.Checked = true;
    c.Arquivo = Arquivo;
    c.Caption = NomCpo.toLower();
    c.CaptionFmt = c.Caption;
    c.NomCpo = NomCpo;
    c.NomCpoFis = NomCpo;
    c.Campo = NomCpo;
    c.Expres = NomCpo;
    c.TipoCampo = TipoCampo;
    c.Totaliza = Totaliza;
    return c;
}

struct TabelaColunas {
    QTemporaryDir base;
    TdmLogoAppForm dm;
    TCacheMetadados cache{dm};
    TMensageiroGravador mensagens;
    TContextoSessao contexto;
    TOrdemConsulta o;

    explicit TabelaColunas(TCodigoDialeto Dialeto = TCodigoDialeto::PostgreSQL)
    {
        contexto = ContextoDoDialeto(Dialeto);
        contexto.Mensagens = &mensagens;
        cache.PastaBase = base.path();
        cache.UsuarioLogado = QStringLiteral("ANA");
        QDir().mkpath(cache.DiretorioCache());
        cache.PrepareTabelaColunas();
        cache.AbraTabelasLocais();
        o.Contexto = &contexto;
        o.Tabelas = TTabelasColunas::DoCache(dm.Cache);
    }
};

} // namespace colunas
