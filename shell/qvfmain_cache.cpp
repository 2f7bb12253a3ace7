/*
 * Keeps one metadata cache per main form as a child object, made on the first login hook that
 * needs it, and wires the form's session hooks and closing steps to the data module. The hook
 * AtualizaCache copies the session's connection, schema, user, folder and copy routine into the
 * cache before TrataCache runs, and hands the server's version data back to the session only when
 * it succeeds. Closing steps are chained onto any step already set, so earlier ones still run
 * first.
 */
#include "shell/qvfmain_cache.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "shell/qvfmain_fecha.h"
#include "core/qvucache.h"
#include "core/qvuresultado.h"
#include "core/qvufnger_tipos.h"

#include <memory>

namespace {

// One cache per main form, kept as a child object of the form.
class GuardaCache : public QObject
{
public:
    GuardaCache(TfrmLogoAppForm &Form, TDadosSessao &Sessao, TTabelasCache &Tabelas)
        : QObject(&Form), cache(Sessao, Tabelas)
    {
        setObjectName(QStringLiteral("CacheMetadados"));
    }
    TCacheMetadados cache;
};

// The holder is known by its class (it has no meta-object of its own: a cast per child).
GuardaCache *guarda(TfrmLogoAppForm &Form)
{
    // A linear scan with a cast per child; there is at most one holder, because cacheDoForm makes
    // one only when this finds none.
    for (QObject *filho : Form.children())
        if (auto *g = dynamic_cast<GuardaCache *>(filho))
            return g;
    return nullptr;
}

TCacheMetadados &cacheDoForm(TfrmLogoAppForm &Form)
{
    if (GuardaCache *g = guarda(Form))
        return g->cache;
    // Made lazily on the first hook call and parented to the form, so Qt deletes it with the form;
    // until then CacheMetadados returns null.
    return (new GuardaCache(Form, Form.DadosSessao(), Form.TabelasCache()))->cache;
}

} // namespace

TCacheMetadados *CacheMetadados(TfrmLogoAppForm &Form)
{
    GuardaCache *g = guarda(Form);
    return g ? &g->cache : nullptr;
}

void LigaCacheAoFormPrincipal(TfrmLogoAppForm &Form)
{
    TfrmLogoAppForm *f = &Form;
    // Every cache setting is rewritten on each call, so a later login with another connection or
    // user replaces the earlier values.
    Form.Sessao().Ganchos.AtualizaCache = [f] {
        TCacheMetadados &c = cacheDoForm(*f);
        TSessaoBanco &s = f->Sessao();
        TDadosSessao &dados = f->DadosSessao();
        dados.NomeConexao = s.NomeConexao();
        dados.Contexto = &f->Contexto();
        dados.DBGeralAfterConnect();
        c.Contexto = f->Contexto();
        // Set after the whole context is copied, so the form's schema prefix replaces the one the
        // context held.
        c.Contexto.Schema = f->PrefixoSchema();
        c.UsuarioLogado = s.UsuarioLogado();
        c.PastaBase = f->PastaCache();
        c.Digesto = s.EsquemaDigesto();
        c.UsaBatchMove = puConfiguracoes.UsaBTM;
        c.Endereco = s.Endereco();
        c.ExporteTabelaLocal = f->Extensoes().ExporteLinhaALinha;
        c.Status = [f](int Tag, const QString &Texto) { f->MostraEstadoCache(Tag, Texto); };
        const bool ok = c.TrataCache();
        // On failure the session keeps its previous version data and the login hook gets false.
        if (ok)
            s.DefineDadosVersao(c.VersaoServidor, c.RepEmpresa, c.DataCargaServidor, c.LogoEmpresa);
        return ok;
    };
    Form.Sessao().Ganchos.PreparaTabelaColunas = [f] { cacheDoForm(*f).PrepareTabelaColunas(); };
}

void LigaModuloDadosAoFechamento(TfrmLogoAppForm &Form)
{
    auto junta = [&Form](TPassoFechamento p, std::function<void()> f) {
        // operator[] inserts an empty function when the step is absent; the wrapper skips it, so
        // the first junta for a step runs f alone.
        std::function<void()> anterior = Form.Fechamento.Passos[p];
        Form.Fechamento.Passos[p] = [anterior, f] {
            if (anterior)
                anterior();
            f();
        };
    };
    TfrmLogoAppForm *f = &Form;
    // The open analysis' result, when the form has one, is closed with the module.
    junta(TPassoFechamento::FechaResultado, [f] {
        if (TResultadoAnalise *r = f->ResultadoAberto())
            r->qr_SQLGrid->close();
    });
    junta(TPassoFechamento::DesligaControles, [f] {
        if (TResultadoAnalise *r = f->ResultadoAberto())
            r->qr_SQLGrid->disableControls();
    });
    junta(TPassoFechamento::FechaTabelas, [f] {
        // Closed by name before the scan; the scan then closes every Dataset and TQueryServidor
        // among the children of the session data, the local tables and the open result.
        f->TabelasCache().tb_Temp->close();
        // Every open dataset and server query of the module's two parts and the result.
        QList<QObject *> partes{&f->DadosSessao(), &f->TabelasCache()};
        if (TResultadoAnalise *r = f->ResultadoAberto())
            partes << r;
        for (QObject *parte : std::as_const(partes)) {
            for (ombrix::dataset::Dataset *d : parte->findChildren<ombrix::dataset::Dataset *>())
                d->close();
            for (TQueryServidor *q : parte->findChildren<TQueryServidor *>())
                q->Fecha();
        }
    });
}

void AcrescenteCacheMetadados(TExtensoesForm &Extensoes)
{
    Extensoes.Criacao.append([](TfrmLogoAppForm &f) {
        LigaCacheAoFormPrincipal(f);
        LigaModuloDadosAoFechamento(f);
    });
}
