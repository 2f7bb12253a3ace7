/*
 * Drives the table-choice steps of the query wizard over a dictionary snapshot and a query model.
 * The list of addable tables is rebuilt from scratch on each change: FontesGlobais fills it from
 * the starting tables, and MonteTabelasAlcancaveis fills it from the relations of the sources
 * already chosen. Each relation candidate passes through AvalieTabela and lands sorted by
 * incluiDisponivel, with a set of codes guarding against repeats. IncluaFonte and ExcluaFonte
 * change the model and then rebuild the list, while dictionary loads report unusable relations
 * only when they differ from the last report.
 */
#include "query/qvuassistente.h"

#include "core/qvufnger_log.h"
#include "platform/dataset/collation.h"
#include "platform/erro.h"

#include <algorithm>

namespace {

// The order of the list: the whole entry, case ignored, in the collation of the indexes.
bool antes(const QString &a, const QString &b)
{
    const int c = ombrix::dataset::TextCollation::get(true).compare(a, b);
    // Entries equal in the collation are ordered by plain comparison, so entries differing only in
    // case still get one fixed order.
    return c != 0 ? c < 0 : a < b;
}

} // namespace

// The default CriaListaCampos reads CriaCampos and CriaFiltros through this pointer when it runs,
// so callbacks assigned after construction are used; an empty callback is skipped.
TAssistenteConsulta::TAssistenteConsulta(QObject *parent) : QObject(parent)
{
    // The steps of building a source's sheets, as the support team reads them in the log.
    CriaListaCampos = [this](TFonteConsulta &Fonte) {
        auto log = [](const char *Passo) { GravaLog(QStringLiteral("CriaListaCampos - ") + QString::fromUtf8(Passo)); };
        log("Inicio");
        log("Cria a \"Sheet\" no NoteBook de Campos");
        log("Cria a \"Sheet\" no NoteBook de Filtros");
        log("Define se deve ou nao buscar filtro unico");
        log("Cria Filtro com LookUp se houver um");
        log("Cria CheckBox para Unico registro");
        log("Cria ComboBox Somente e Exceto");
        log("Cria o SpeedButon para busca");
        log("Cria botão remover buscas");
        log("Cria Memo para Unico registro");
        log("Verficando funcoes com parametro");
        log("Group box sem uso, apenas para que seja criado um antes do while");
        log("Cria um panel também na pagina de filtros");
        log("Joga lixo para ser diferente no primeiro campo");
        log("Loop de criação dos campos e dos filtros");
        if (CriaCampos)
            CriaCampos(Fonte);
        if (CriaFiltros)
            CriaFiltros(Fonte);
        log("Fim do Loop de criação dos campos e dos filtros");
        log("Loop para incluir evento de busca e check em campos e filtros");
        log("Fim");
    };
}

void TAssistenteConsulta::mensagem(TTipoMensagem Tipo, const QString &Texto) const
{
    if (Contexto)
        Contexto->Mensagem(Tipo, Texto);
}

void TAssistenteConsulta::reportaProblemas(const QStringList &Problemas)
{
    // A report goes out only for a non-empty list that differs from the last one. The list is
    // stored even when empty, so problems that vanish and later return are reported again.
    if (!Problemas.isEmpty() && Problemas != m_problemasReportados)
        mensagem(TTipoMensagem::Aviso,
                 QStringLiteral("O dicionário de dados tem relacionamentos que não podem ser usados:\r\n")
                     + Problemas.join(QStringLiteral("\r\n")));
    m_problemasReportados = Problemas;
}

void TAssistenteConsulta::CarregaDicionario(const TDicionario::TOrigem &Origem)
{
    reportaProblemas(Dicionario.Carrega(Origem));
}

void TAssistenteConsulta::DefineDicionario(const TDicionario &Novo)
{
    Dicionario = Novo;
    reportaProblemas(Dicionario.Conclui());
}

QString TAssistenteConsulta::TextoDaEntrada(const QString &Entrada)
{
    // Entries are text, tab, code: 'Clientes (C)\tCLI' gives 'Clientes (C)' and 'CLI'. Without a
    // tab both methods return the whole entry, with the code trimmed.
    const qsizetype tab = Entrada.indexOf(QLatin1Char('\t'));
    return tab < 0 ? Entrada : Entrada.left(tab);
}

QString TAssistenteConsulta::CodigoDaEntrada(const QString &Entrada)
{
    const qsizetype tab = Entrada.indexOf(QLatin1Char('\t'));
    return (tab < 0 ? Entrada : Entrada.mid(tab + 1)).trimmed();
}

void TAssistenteConsulta::limpaDisponiveis()
{
    m_disponiveis.clear();
    m_codigosDisponiveis.clear();
}

void TAssistenteConsulta::incluiDisponivel(const QString &Entrada, const QString &Codigo)
{
    // A code already listed is ignored, so a table reached through two relations appears once;
    // upper_bound keeps the list sorted, placing an entry after any equal ones.
    if (m_codigosDisponiveis.contains(Codigo))
        return;
    m_codigosDisponiveis.insert(Codigo);
    m_disponiveis.insert(std::upper_bound(m_disponiveis.begin(), m_disponiveis.end(), Entrada, antes), Entrada);
}

void TAssistenteConsulta::NovaConsulta()
{
    // The dictionary is reloaded before the model is reset and the starting tables are listed, so
    // the list comes from the new snapshot.
    if (OrigemDicionario)
        CarregaDicionario(OrigemDicionario());
    Modelo.Reinicia();
    emit OpcoesMudaram();
    FontesGlobais();
}

void TAssistenteConsulta::FontesGlobais()
{
    bool todas = false;
    // The flag is consumed: it widens this one listing to every table and is cleared for the next.
    if (MostraTodasTabelas) {
        todas = *MostraTodasTabelas;
        *MostraTodasTabelas = false;
    }
    limpaDisponiveis();
    for (const TTabelaDicionario &t : Dicionario.Tabelas())
        if (t.GERAL || todas)
            incluiDisponivel(t.Entrada(), t.CODTAB);
    emit FontesMudaram();
}

bool TAssistenteConsulta::MonteTabelasAlcancaveis()
{
    limpaDisponiveis();
    // One step from each chosen table: the walk follows no path, so cycles of relations
    // cannot make it loop.
    for (const QString &x : Modelo.CodigosFontes()) {
        // Relations are followed from either end. From the origin side the candidate is the
        // destination, judged by the destination's mark; from the destination side it is the
        // origin, judged by the origin's mark.
        for (const TRelacaoDicionario *r : Dicionario.RelacoesDeOrigem(x))
            AvalieTabela(r->CODDES, x, r->RELDES);
        for (const TRelacaoDicionario *r : Dicionario.RelacoesDeDestino(x))
            AvalieTabela(r->CODORI, x, r->RELORI);
    }
    emit FontesMudaram();
    return true;
}

bool TAssistenteConsulta::AvalieTabela(const QString &Candidata, const QString &Escolhida, const QString &Marca)
{
    const TTabelaDicionario *t = Dicionario.Tabela(Candidata);
    // Returns true both for a refused table and for one skipped as unknown, already a source or
    // already listed; it returns false only when the table was added.
    if (!t)
        return true;
    if (Modelo.TemFonte(t->CODTAB) || m_codigosDisponiveis.contains(t->CODTAB))
        return true;
    // From a chosen table at most one chosen table may hang on a many side: a second one
    // would multiply the rows of the first.
    if (Modelo.BLOQUEARCARTESIANO && TRelacaoDicionario::LadoMuitos(Marca)) {
        // The chosen table's relations are scanned both ways for a source already on a many side;
        // finding one refuses the candidate.
        for (const TRelacaoDicionario *r : Dicionario.RelacoesDeOrigem(Escolhida))
            if (TRelacaoDicionario::LadoMuitos(r->RELDES) && Modelo.TemFonte(r->CODDES))
                return true;
        for (const TRelacaoDicionario *r : Dicionario.RelacoesDeDestino(Escolhida))
            if (TRelacaoDicionario::LadoMuitos(r->RELORI) && Modelo.TemFonte(r->CODORI))
                return true;
    }
    incluiDisponivel(t->Entrada(), t->CODTAB);
    return false;
}

bool TAssistenteConsulta::IncluaFonte(const QString &Entrada, bool CriaFichas)
{
    const QString codigo = CodigoDaEntrada(Entrada);
    const TTabelaDicionario *t = Dicionario.Tabela(codigo);
    QString recusa;
    // The checks run in order, so only the first reason applies: unknown code, then no columns,
    // then already a source.
    if (!t)
        recusa = QStringLiteral("A tabela %1 não existe no dicionário de dados e não pode ser usada na consulta.").arg(codigo);
    else if (!Dicionario.TemColunas(t->CODTAB))
        recusa = QStringLiteral("A tabela %1 (%2) não tem colunas no dicionário de dados e não pode ser usada na consulta.")
                     .arg(t->NOMTAB, t->CODTAB);
    else if (Modelo.TemFonte(t->CODTAB))
        recusa = QStringLiteral("A tabela %1 (%2) já faz parte da consulta.").arg(t->NOMTAB, t->CODTAB);
    if (!recusa.isEmpty()) {
        GravaLog(QStringLiteral("IncluaFonte - ") + recusa, true, true);
        mensagem(TTipoMensagem::Erro, recusa);
        return false;
    }
    TFonteConsulta &f = Modelo.IncluaFonte(t->CODTAB, t->Texto());
    f.CriaFichas = CriaFichas;
    // The fields and filters are built before the list is rebuilt, so that whoever hears
    // of the change finds the new source complete.
    if (CriaFichas && CriaListaCampos)
        CriaListaCampos(Modelo.Fontes().last());
    MonteTabelasAlcancaveis();
    return true;
}

bool TAssistenteConsulta::ExcluaFonte()
{
    if (Modelo.QuantidadeFontes() == 0)
        return false;
    // The source's fields, filters and unique search go with it.
    for (const char *passo : {"Excluindo filtros", "Fechar Tabelas II", "Ecluindo campos", "Excluindo outros"})
        GravaLog(QString::fromLatin1(passo), true, true);
    Modelo.ExcluaFonte();
    // Once the model has dropped its source, the list is rebuilt either from the starting tables
    // or from the remaining sources.
    if (Modelo.QuantidadeFontes() == 0) {
        GravaLog(QStringLiteral("Muda página"), true, true);
        FontesGlobais();
    } else {
        GravaLog(QStringLiteral("Mostra base"), true, true);
        MonteTabelasAlcancaveis();
    }
    return true;
}

bool TAssistenteConsulta::FimEscolhaCampos()
{
    if (Modelo.CamposMarcados() > 0)
        return true;
    mensagem(TTipoMensagem::Erro, QStringLiteral("Escolha no mínimo um campo."));
    return false;
}

bool TAssistenteConsulta::MonteFrom()
{
    // Without a context the FROM side is built with the code of an empty session, kept static so
    // the reference stays valid.
    static const TContextoSessao semSessao;
    const TContextoSessao &c = Contexto ? *Contexto : semSessao;
    try {
        From = MontaFrom(Dicionario, Modelo, c.codigo());
        return true;
    } catch (const ombrix::Erro &e) {
        // On failure From is emptied, so the final statement builds the FROM side itself.
        From = TResultadoFrom{};
        mensagem(TTipoMensagem::Erro, e.mensagem());
        return false;
    }
}
