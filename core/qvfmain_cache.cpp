/*
 * Keeps one metadata cache per main form and hooks it into the form's session and closing steps.
 * RegistraCacheMetadados adds, once per process, a FormCreate step that fills the session's
 * AtualizaCache and PreparaTabelaColunas hooks and chains data-module clean-up onto
 * Fechamento.Passos. The cache sits in a GuardaCache child of the form and is only created the
 * first time one of those hooks runs, so CacheMetadados returns null before that. The exporter set
 * through DefineExporteLinhaALinha is process-wide and is copied into the cache at each refresh.
 */
#include "core/qvfmain_cache.h"

#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "core/qvfmain_fecha.h"
#include "core/qvucache.h"
#include "core/qvufnger_tipos.h"

#include <memory>

namespace {

// Function-local static holding the exporter; it stays empty until DefineExporteLinhaALinha sets
// it.
std::function<void(ombrix::dataset::Dataset &, const QString &)> &exporteLinhaALinha()
{
    static std::function<void(ombrix::dataset::Dataset &, const QString &)> f;
    return f;
}

// One cache per main form, kept as a child object of the form.
class GuardaCache : public QObject
{
public:
    // Parented to the form, so Qt deletes the cache along with the form; the object name is the
    // key that guarda searches for.
    explicit GuardaCache(TfrmLogoAppForm &Form, TdmLogoAppForm &Modulo) : QObject(&Form), cache(Modulo)
    {
        setObjectName(QStringLiteral("CacheMetadados"));
    }
    TCacheMetadados cache;
};

// Searches direct children only, by the fixed name; returns null until cacheDoForm has created the
// holder.
GuardaCache *guarda(TfrmLogoAppForm &Form) { return Form.findChild<GuardaCache *>(QStringLiteral("CacheMetadados"), Qt::FindDirectChildrenOnly); }

TCacheMetadados &cacheDoForm(TfrmLogoAppForm &Form)
{
    if (GuardaCache *g = guarda(Form))
        return g->cache;
    // Uses the global data module when there is one; otherwise creates a module parented to the
    // form.
    TdmLogoAppForm *dm = dmLogoAppForm ? dmLogoAppForm : new TdmLogoAppForm(&Form);
    return (new GuardaCache(Form, *dm))->cache;
}

} // namespace

void DefineExporteLinhaALinha(std::function<void(ombrix::dataset::Dataset &, const QString &)> Exporte)
{
    exporteLinhaALinha() = std::move(Exporte);
}

// Unlike cacheDoForm this never creates anything, so callers must handle null.
TCacheMetadados *CacheMetadados(TfrmLogoAppForm &Form)
{
    GuardaCache *g = guarda(Form);
    return g ? &g->cache : nullptr;
}

void LigaCacheAoFormPrincipal(TfrmLogoAppForm &Form)
{
    TfrmLogoAppForm *f = &Form;
    Form.Sessao().Ganchos.AtualizaCache = [f] {
        TCacheMetadados &c = cacheDoForm(*f);
        TSessaoBanco &s = f->Sessao();
        // Only when a global data module exists: point its session at this form's connection name
        // and context, then run its after-connect step.
        if (dmLogoAppForm) {
            dmLogoAppForm->Sessao.NomeConexao = s.NomeConexao();
            dmLogoAppForm->Sessao.Contexto = &f->Contexto();
            dmLogoAppForm->Sessao.DBGeralAfterConnect();
        }
        c.Contexto = f->Contexto();
        // The schema comes from the PrefixoSchema seam when set, otherwise from
        // puConfiguracoes.Schema, replacing the one copied with the context.
        c.Contexto.Schema = f->PrefixoSchema ? f->PrefixoSchema() : puConfiguracoes.Schema;
        c.UsuarioLogado = s.UsuarioLogado();
        c.PastaBase = f->PastaCache();
        c.Digesto = s.EsquemaDigesto();
        c.UsaBatchMove = puConfiguracoes.UsaBTM;
        c.Endereco = s.Endereco();
        // Copied at every refresh, so an exporter set later takes effect on the next AtualizaCache
        // call.
        c.ExporteTabelaLocal = exporteLinhaALinha();
        c.Status = [f](int Tag, const QString &Texto) { f->MostraEstadoCache(Tag, Texto); };
        // Version data goes to the session only when TrataCache succeeds; its result is returned
        // to the hook's caller.
        const bool ok = c.TrataCache();
        if (ok)
            s.DefineDadosVersao(c.VersaoServidor, c.RepEmpresa, c.DataCargaServidor, c.LogoEmpresa);
        return ok;
    };
    Form.Sessao().Ganchos.PreparaTabelaColunas = [f] { cacheDoForm(*f).PrepareTabelaColunas(); };
}

void LigaModuloDadosAoFechamento(TfrmLogoAppForm &Form)
{
    // Wraps the step already present: the new step runs the previous one first, then f, but only
    // if a global data module exists when closing runs.
    auto junta = [&Form](TPassoFechamento p, std::function<void(TdmLogoAppForm &)> f) {
        std::function<void()> anterior = Form.Fechamento.Passos[p];
        Form.Fechamento.Passos[p] = [anterior, f] {
            if (anterior)
                anterior();
            if (dmLogoAppForm)
                f(*dmLogoAppForm);
        };
    };
    junta(TPassoFechamento::FechaResultado, [](TdmLogoAppForm &dm) { dm.Resultado.qr_SQLGrid->close(); });
    junta(TPassoFechamento::DesligaControles, [](TdmLogoAppForm &dm) { dm.Resultado.qr_SQLGrid->disableControls(); });
    junta(TPassoFechamento::FechaTabelas, [](TdmLogoAppForm &dm) {
        dm.Cache.tb_Temp->close();
        for (ombrix::dataset::Dataset *d : dm.findChildren<ombrix::dataset::Dataset *>())
            d->close();
        for (TQueryServidor *q : dm.findChildren<TQueryServidor *>())
            q->Fecha();
    });
}

void RegistraCacheMetadados()
{
    // Once per process.
    static const bool registrado = [] {
        TfrmLogoAppForm::RegistraExtensaoFormCreate([](TfrmLogoAppForm &f) {
            LigaCacheAoFormPrincipal(f);
            LigaModuloDadosAoFechamento(f);
        });
        return true;
    }();
    Q_UNUSED(registrado);
}
