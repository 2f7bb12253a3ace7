/*
 * Keeps the query's chosen columns as rows of one local table and places each row in up to three
 * lists (order, synthesis, ABC analysis) through a position field per list: a position above zero
 * puts the row in the list, zero leaves it on the available side, and a negative value keeps it
 * off both sides. FimEscolhaFiltros rebuilds the table from the model's checked fields and keeps
 * the placements made before, then rebuilds the counters, the ABC analysis combo and the break
 * combo from it. MovaLinhas, MovaTodas and DevolvaListaSalva move rows between sides, taking
 * positions from the per-list next-position counters that AbraVisoesColunas recomputes.
 * AjusteContadores then parks or restores the counter rows. Most public operations end by emitting
 * ListasMudaram.
 */
#include "query/qvuordem.h"

#include "core/qvupropcol.h"

#include "core/qvutabelascache.h"
#include "core/qvufnger_log.h"
#include "core/qvuregrasassistente.h"
#include "query/qvudicionario.h"
#include "query/qvuselecao.h"

#include <algorithm>
#include <cmath>
#include <tuple>

using ombrix::dataset::LocalTable;

namespace {
// The CAMPO, EXPRES and NOMCPO of every counter row; AjusteContadores and IncluaContador find
// counter rows by this value.
const QString kContador = QStringLiteral("BI_CONTADOR");
// CODTAB of the general counter row and its value in the counters combo ("\"Contador
// Geral\"\t_CON").
const QString kContadorGeral = QStringLiteral("_CON");
// A position no list hands out. On SINTEZE and ABC it keeps counter rows off both sides for good.
// On ORDEM it parks a counter that was on the available side (ORDEM 0), so AjusteContadores can
// tell it apart from an ordered one and set it back to 0.
constexpr int kEstacionado = -900000;

// The position field and the T/F mark field of one list; they are always written together.
struct CamposLista {
    QString Posicao, Marca;
};

// Any list other than Ordem and Sintese maps to the ABC fields, as posicaoNaLista does.
CamposLista camposLista(TListaColuna Lista)
{
    switch (Lista) {
    case TListaColuna::Ordem:
        return {QStringLiteral("ORDEM"), QStringLiteral("IS_ORDEM")};
    case TListaColuna::Sintese:
        return {QStringLiteral("SINTEZE"), QStringLiteral("IS_SINTEZE")};
    case TListaColuna::ABC:
        break;
    }
    return {QStringLiteral("ABC"), QStringLiteral("IS_ABC")};
}

// Trimmed, so comparisons with "T", "F", "ASC" and the codes ignore surrounding blanks.
QString texto(const ombrix::dataset::Dataset &d, int Linha, const QString &Campo)
{
    return d.value(Linha, Campo).toString().trimmed();
}

// The same list-to-field mapping as camposLista, read from a row already loaded.
int posicaoNaLista(const TLinhaColuna &l, TListaColuna Lista)
{
    switch (Lista) {
    case TListaColuna::Ordem:
        return l.ORDEM;
    case TListaColuna::Sintese:
        return l.SINTEZE;
    case TListaColuna::ABC:
        break;
    }
    return l.ABC;
}

// Whether a row is on a side of a list.
bool noLado(const TLinhaColuna &l, TListaColuna Lista, bool Destino)
{
    // A virtual row ("T") is on neither side of any list.
    if (l.VIRTUAL == QLatin1String("T"))
        return false;
    const int p = posicaoNaLista(l, Lista);
    // Destination side: position above zero. Available side: position exactly 0, so a parked
    // counter (negative or kEstacionado) is on neither side. The ABC list offers only rows whose
    // TOTAL is "N".
    if (Destino)
        return p > 0;
    return p == 0 && (Lista != TListaColuna::ABC || l.TOTAL == QLatin1String("N"));
}

// The selected side in its positions' order.
QList<TLinhaColuna> porPosicao(QList<TLinhaColuna> Linhas, TListaColuna Lista)
{
    // Lista yields rows in table order. The stable sort orders them by position and keeps table
    // order among equal positions. Gaps left by exclusions do no harm, because only the order
    // counts.
    std::stable_sort(Linhas.begin(), Linhas.end(), [Lista](const TLinhaColuna &a, const TLinhaColuna &b) {
        return posicaoNaLista(a, Lista) < posicaoNaLista(b, Lista);
    });
    return Linhas;
}

// Every step of FimEscolhaFiltros is logged under one prefix.
void log(const QString &Passo) { GravaLog(QStringLiteral("FimEscolhaFiltros - ") + Passo); }
} // namespace

TTabelasColunas TTabelasColunas::DoCache(const TTabelasCache &m) { return {m.tb_TodosCampos}; }

TOrdemConsulta::TOrdemConsulta(QObject *parent) : QObject(parent) {}

const TContextoSessao &TOrdemConsulta::contexto() const
{
    // Without a session a static empty context answers, so contexto() never dereferences a null
    // Contexto.
    static const TContextoSessao semSessao;
    return Contexto ? *Contexto : semSessao;
}

// The break combo and LimpeColunasPercentuais act only when this is true.
bool TOrdemConsulta::oracle() const { return contexto().codigo() == TCodigoDialeto::Oracle; }

// ---- texts of a row ---------------------------------------------------------------------------

QString TOrdemConsulta::TextoMsgTot()
{
    return QStringLiteral("Não foi possível totalizar esta consulta!\r\n"
                          "Somente colunas contendo valores numéricos podem ser do tipo totalizável.");
}

QString TOrdemConsulta::MsgTotCampo(const QString &TipoCampo, const QString &TipoFiltro)
{
    const QChar tipo = TipoCampo.isEmpty() ? QChar() : TipoCampo.at(0).toUpper();
    // An empty TipoCampo gives a null char, which is excluded apart from the contains test.
    const bool numerico = QStringLiteral("FGIS").contains(tipo) && !tipo.isNull();
    const QChar filtro = TipoFiltro.isEmpty() ? QChar() : TipoFiltro.at(0).toUpper();
    const bool listaOuDominio = filtro == QLatin1Char('D') || filtro == QLatin1Char('V');
    return numerico && !listaOuDominio ? QString() : TextoMsgTot();
}

QString TOrdemConsulta::ExpressaoCampo(const TDialetoSQL &Dialeto, const QString &Campo, const QString &CodTab,
                                       bool Totaliza)
{
    // A totalized column outside InterBase gets GetFuncaoNVL over CODTAB.Campo with default 0.
    // Every other column keeps the bare field.
    if (!Totaliza || Dialeto.Codigo == TCodigoDialeto::InterBase)
        return Campo;
    return GetFuncaoNVL(Dialeto, ExpressaoQualificada(CodTab, Campo), QStringLiteral("0"));
}

// Combo entries are "text\tvalue". ValorEntrada is everything after the first tab (empty when
// there is no tab); TextoEntrada is the part before it (the whole entry when there is no tab).
// Example: "\"Contador Geral\"\t_CON" gives "\"Contador Geral\"" and "_CON".
QString TOrdemConsulta::ValorEntrada(const QString &Entrada) { return Entrada.section(QLatin1Char('\t'), 1); }
QString TOrdemConsulta::TextoEntrada(const QString &Entrada) { return Entrada.section(QLatin1Char('\t'), 0, 0); }

// ---- rows ---------------------------------------------------------------------------------------

void TOrdemConsulta::novaLinha()
{
    LocalTable &t = *Tabelas.Todos;
    // ID is the row count before the append, so rows added to a cleared table get 0, 1, 2 and so
    // on.
    const int id = t.rowCount();
    t.append();
    // A new row starts ascending, at position 0 on all three lists (the available side), with
    // every mark "F" and VIRTUAL "F".
    t.setFieldValue(QStringLiteral("ORDERBY"), QStringLiteral("ASC"));
    for (const char *c : {"ORDEM", "SINTEZE", "ABC", "PP_LARGURA"})
        t.setFieldValue(QString::fromLatin1(c), 0);
    for (const char *c : {"IS_ORDEM", "IS_SINTEZE", "IS_ABC", "PP_ITALICO", "PP_NEGRITO", "PP_TIPFIL", "VIRTUAL"})
        t.setFieldValue(QString::fromLatin1(c), QStringLiteral("F"));
    t.setFieldValue(QStringLiteral("ID"), id);
    t.setFieldValue(QStringLiteral("PP_ALINHA"), QStringLiteral("E"));
    t.setFieldValue(QStringLiteral("PP_VISIVEL"), QStringLiteral("S"));
}

// Appends one row for a checked field. TIPFIL joins TipoCampo and TipoFiltro, so its first char is
// the field type (AceitaSinteseUm tests it for "@"). The three total fields all take "S" or "N"
// from Totaliza.
void TOrdemConsulta::MontaListas(const TItemCampo &Campo, const QString &CodTab, const QString &NomTab,
                                 const QString &IdUni, bool Totaliza)
{
    LocalTable &t = *Tabelas.Todos;
    const QString total = Totaliza ? QStringLiteral("S") : QStringLiteral("N");
    novaLinha();
    auto v = [&t](const char *c, const QVariant &x) { t.setFieldValue(QString::fromLatin1(c), x); };
    v("NOMTAB", NomTab);
    v("ID_UNI", IdUni);
    v("CAPTION", Campo.Caption);
    v("CODTAB", CodTab);
    v("CAMPO", Campo.NomCpo);
    v("EXPRES", Campo.Expres);
    v("NOMCPO", Campo.NomCpoFis);
    v("TOTAL", total);
    v("LAY_TOTAL", total);
    v("MSGTOT", MsgTotCampo(Campo.TipoCampo, Campo.TipoFiltro));
    v("TIPFIL", Campo.TipoCampo + Campo.TipoFiltro);
    v("TIPCPO", Campo.TipoCampo);
    v("TIPDAD", Campo.TipoDado);
    v("TAMCPO", Campo.TamCpo);
    v("NUMDEC", Campo.NumDec);
    v("NUMDOM", Campo.NumDom);
    v("CODLIS", Campo.CodLis);
    v("DESLIS", Campo.DesLis);
    v("ARQLIS", Campo.ArqLis);
    v("MASCARA", Campo.Mascara);
    v("NOMUSU", Campo.CaptionFmt);
    v("PP_NOMUSU", Campo.CaptionFmt);
    v("EXPRESSAO", ExpressaoCampo(contexto().dialeto(), Campo.Campo, CodTab, Totaliza));
    v("PP_TOTAL", total);
    v("PP_NUMDEC", Campo.NumDec);
    t.post();
    // A totalized column becomes an ABC analysis candidate "\"NomTab\".Caption\tCodTab.NomCpo", in
    // the text/value form that ValorEntrada splits. IncluaContador copies these into
    // ItensAnalisarABC.
    if (Totaliza)
        ColunasAnalisaveis << QLatin1Char('"') + NomTab + QStringLiteral("\".") + Campo.Caption + QLatin1Char('\t')
                                  + CodTab + QLatin1Char('.') + Campo.NomCpo;
}

// A counter row computes COUNT(*). Its SINTEZE and ABC are parked for good; ORDEM stays 0 from
// novaLinha, so it can be ordered unless AjusteContadores parks it.
void TOrdemConsulta::incluaLinhaContador(const QString &CodTab, const QString &NomTab, const QString &NomUsu)
{
    LocalTable &t = *Tabelas.Todos;
    novaLinha();
    auto v = [&t](const char *c, const QVariant &x) { t.setFieldValue(QString::fromLatin1(c), x); };
    for (const char *c : {"CAMPO", "EXPRES", "NOMCPO"})
        v(c, kContador);
    v("CAPTION", QStringLiteral("<Contador>"));
    v("EXPRESSAO", QStringLiteral("COUNT(*)"));
    for (const char *c : {"TOTAL", "LAY_TOTAL", "PP_TOTAL"})
        v(c, QStringLiteral("S"));
    v("TIPCPO", QStringLiteral("G"));
    v("TAMCPO", 10);
    v("NUMDEC", 0);
    v("NUMDOM", 0);
    v("MASCARA", QStringLiteral("##########"));
    v("SINTEZE", kEstacionado);
    v("ABC", kEstacionado);
    v("CODTAB", CodTab);
    v("NOMTAB", NomTab);
    v("NOMUSU", NomUsu);
    v("PP_NOMUSU", NomUsu);
    t.post();
}

// Finds the row by table code and CAMPO. Callers edit or delete the found row right after, so a
// false result must skip that edit.
bool TOrdemConsulta::localize(const QString &CodTab, const QString &Campo)
{
    return Tabelas.Todos->locate(QStringList{QStringLiteral("CODTAB"), QStringLiteral("CAMPO")},
                                 QVariantList{CodTab, Campo});
}

// The same lookup by NOMCPO, the key that FimEscolhaFiltros saves.
bool TOrdemConsulta::localizeNomCpo(const QString &CodTab, const QString &NomCpo)
{
    return Tabelas.Todos->locate(QStringList{QStringLiteral("CODTAB"), QStringLiteral("NOMCPO")},
                                 QVariantList{CodTab, NomCpo});
}

// ---- lists ---------------------------------------------------------------------------------------

void TOrdemConsulta::LimpeGridOrder()
{
    LocalTable &t = *Tabelas.Todos;
    if (!t.isActive())
        t.open();
    // Deletes every row by SQL on the table's base name, then resets the state derived from the
    // rows: the ABC combo is emptied with no choice, the break combo holds only "Nenhum", and all
    // next positions return to 1.
    t.execSql(QStringLiteral("DELETE FROM \"%1\"").arg(t.baseName()));
    ItensAnalisarABC.clear();
    IndiceAnalisarABC = -1;
    ItensQuebra = QStringList{QStringLiteral("Nenhum")};
    IndiceQuebra = 0;
    ProximaOrdem = ProximaSintese = ProximoABC = 1;
    emit ListasMudaram();
}

// The break combo is "Nenhum" plus, on Oracle only, the distinct break texts of the ordered
// columns in position order.
void TOrdemConsulta::refacaQuebras(const QString &Escolhida)
{
    ItensQuebra = QStringList{QStringLiteral("Nenhum")};
    if (oracle())
        for (const TLinhaColuna &l : porPosicao(Lista(TListaColuna::Ordem, true), TListaColuna::Ordem))
            if (const QString q = TextoQuebra(l); !ItensQuebra.contains(q))
                ItensQuebra << q;
    // A choice no longer in the combo gives indexOf -1 and falls back to 0 ("Nenhum").
    IndiceQuebra = std::max(0, int(ItensQuebra.indexOf(Escolhida)));
}

void TOrdemConsulta::EscolhaQuebra(const QString &Texto)
{
    refacaQuebras(Texto);
    emit ListasMudaram();
}

// A break index selects all items from 1 up to it. Example: with items "Nenhum", A, B, C and
// IndiceQuebra 2, the result is A and B. An item whose column left the order is logged and
// skipped. Non-Oracle dialects always get an empty list.
QStringList TOrdemConsulta::QuebrasEscolhidas() const
{
    QStringList r;
    if (!oracle())
        return r;
    QStringList ordem;
    for (const TLinhaColuna &l : Lista(TListaColuna::Ordem, true))
        ordem << TextoQuebra(l);
    for (int i = 1; i <= IndiceQuebra && i < ItensQuebra.size(); ++i)
        if (ordem.contains(ItensQuebra.at(i)))
            r << ItensQuebra.at(i);
        else
            GravaLog(QStringLiteral("FimGroups - Quebra sem coluna na ordem ignorada: ") + ItensQuebra.at(i));
    return r;
}

// Rows in table order, not position order. The result is empty when the table is missing or
// closed.
QList<TLinhaColuna> TOrdemConsulta::Lista(TListaColuna Lista, bool Destino) const
{
    QList<TLinhaColuna> linhas;
    if (!Tabelas.Todos || !Tabelas.Todos->isActive())
        return linhas;
    const LocalTable &t = *Tabelas.Todos;
    for (int r = 0; r < t.rowCount(); ++r)
        if (TLinhaColuna l = LinhaColuna(t, r); noLado(l, Lista, Destino))
            linhas << std::move(l);
    return linhas;
}

// The index is into Lista's table-ordered rows, matched on CODTAB and NOMCPO without case; -1 when
// absent.
int TOrdemConsulta::Posicao(TListaColuna Lista, bool Destino, const QString &CodTab, const QString &NomCpo) const
{
    const QList<TLinhaColuna> linhas = this->Lista(Lista, Destino);
    for (int p = 0; p < linhas.size(); ++p)
        if (linhas[p].CODTAB.compare(CodTab, Qt::CaseInsensitive) == 0
            && linhas[p].NOMCPO.compare(NomCpo, Qt::CaseInsensitive) == 0)
            return p;
    return -1;
}

int TOrdemConsulta::TamanhoLista(TListaColuna Lista) const { return int(this->Lista(Lista, true).size()); }

// Gives "CODTAB.CAMPO" (first ';' part of CAMPO) with its direction, in position order.
// DevolvaListaSalva reads this form back.
QList<QPair<QString, QString>> TOrdemConsulta::ColunasDaLista(TListaColuna Lista) const
{
    QList<QPair<QString, QString>> r;
    for (const TLinhaColuna &l : porPosicao(this->Lista(Lista, true), Lista))
        r << qMakePair(l.CODTAB + QLatin1Char('.') + l.CAMPO.section(QLatin1Char(';'), 0, 0), l.ORDERBY);
    return r;
}

// ID, CAPTION and NOMTAB of the ordered rows in table order, in a new row set the caller owns.
std::unique_ptr<ombrix::dataset::MemoryRows> TOrdemConsulta::LinhasOrdem() const
{
    using namespace ombrix::dataset;
    auto r = std::make_unique<MemoryRows>();
    r->addField(Field(QStringLiteral("ID"), FieldKind::Integer));
    r->addField(Field(QStringLiteral("CAPTION"), FieldKind::String, 100));
    r->addField(Field(QStringLiteral("NOMTAB"), FieldKind::String, 100));
    for (const TLinhaColuna &l : Lista(TListaColuna::Ordem, true))
        r->appendRow({l.ID, l.CAPTION, l.NOMTAB});
    return r;
}

void TOrdemConsulta::DevolvaListaSalva(TListaColuna Lista, const QList<QPair<QString, QString>> &Colunas)
{
    LocalTable &t = *Tabelas.Todos;
    if (!t.isActive())
        t.open();
    for (const auto &[nome, direcao] : Colunas) {
        // The name is split at its first dot. A name with no dot is logged and skipped below.
        const int ponto = nome.indexOf(QLatin1Char('.'));
        const QString codTab = nome.left(ponto), campo = nome.mid(ponto + 1);
        // A row the list's available side offers, as its page offers it.
        std::optional<TLinhaColuna> linha;
        // Only the available side is searched, so a column already in the list is not placed
        // twice. CAMPO is compared by its first ';' part, as ColunasDaLista wrote it.
        for (const TLinhaColuna &l : this->Lista(Lista, false))
            if (l.CODTAB.compare(codTab, Qt::CaseInsensitive) == 0
                && l.CAMPO.section(QLatin1Char(';'), 0, 0).compare(campo, Qt::CaseInsensitive) == 0) {
                linha = l;
                break;
            }
        // localize makes the found row the one that coloqueNaLista edits.
        if (ponto < 0 || !linha || !localize(linha->CODTAB, linha->CAMPO)) {
            GravaLog(QStringLiteral("FimEscolhaFiltros - Coluna salva nao encontrada: ") + nome);
            continue;
        }
        // Only the order list keeps a direction.
        coloqueNaLista(Lista, Lista == TListaColuna::Ordem ? direcao : QString());
    }
    // Next positions are recounted from the list sizes before the counters are parked or restored.
    AbraVisoesColunas();
    AjusteContadores();
    // The break combo is rebuilt from the restored order. It chooses QuebraSalva when one is set,
    // else the current choice.
    if (Lista == TListaColuna::Ordem)
        refacaQuebras(QuebraSalva.isEmpty() ? ItensQuebra.value(IndiceQuebra) : QuebraSalva);
    emit ListasMudaram();
}

void TOrdemConsulta::AbraVisoesColunas()
{
    if (Tabelas.Todos->isActive())
        Tabelas.Todos->refresh();
    else
        Tabelas.Todos->open();
    // Each next position is the list size plus 1.
    ProximaOrdem = TamanhoLista(TListaColuna::Ordem) + 1;
    ProximaSintese = TamanhoLista(TListaColuna::Sintese) + 1;
    ProximoABC = TamanhoLista(TListaColuna::ABC) + 1;
}

void TOrdemConsulta::MovaLinhas(TListaColuna Lista, bool Incluir, const QList<int> &Posicoes)
{
    // Posicoes index the source side in table order: the available side when including, the
    // destination side when excluding. Out-of-range indexes are ignored.
    const QList<TLinhaColuna> lado = this->Lista(Lista, !Incluir);
    // The keys first: every post changes the sides and their positions.
    QList<QPair<QString, QString>> chaves;
    for (int p : Posicoes)
        if (p >= 0 && p < lado.size())
            chaves.append({lado[p].CODTAB, lado[p].CAMPO});
    int *contador = Lista == TListaColuna::Ordem ? &ProximaOrdem
                    : Lista == TListaColuna::Sintese ? &ProximaSintese
                                                     : &ProximoABC;
    const CamposLista campos = camposLista(Lista);
    LocalTable &t = *Tabelas.Todos;
    for (const auto &c : chaves) {
        if (!localize(c.first, c.second))
            continue;
        // Including takes the next position. Excluding sets 0 and leaves the other positions as
        // they are.
        const int posicao = Incluir ? (*contador)++ : 0;
        t.edit();
        t.setFieldValue(campos.Posicao, posicao);
        t.setFieldValue(campos.Marca, posicao > 0 ? QStringLiteral("T") : QStringLiteral("F"));
        t.post();
    }
    // The break combo follows the order list; a break no longer ordered falls back to
    // "Nenhum".
    if (Lista == TListaColuna::Ordem)
        refacaQuebras(ItensQuebra.value(IndiceQuebra));
    // A user move in the synthesis list drops the stored synthesis. Emptying the ABC list brings
    // the stored synthesis back.
    if (Lista == TListaColuna::Sintese)
        m_sinteseDoUsuario.reset();  // the user's own choice from now on
    else if (Lista == TListaColuna::ABC && !Incluir && m_sinteseDoUsuario && TamanhoLista(TListaColuna::ABC) == 0)
        devolvaSinteseDoUsuario();
    AjusteContadores();
    emit ListasMudaram();
}

// Stores the synthesis keys only once. Later calls keep the first copy until MovaLinhas on
// Sintese, devolvaSinteseDoUsuario or RestaureOpcoesPadrao drop it.
void TOrdemConsulta::GuardeSinteseDoUsuario()
{
    if (m_sinteseDoUsuario)
        return;
    QList<QPair<QString, QString>> chaves;
    for (const TLinhaColuna &l : Lista(TListaColuna::Sintese, true))
        chaves.append({l.CODTAB, l.CAMPO});
    m_sinteseDoUsuario = chaves;
}

void TOrdemConsulta::devolvaSinteseDoUsuario()
{
    // Needs a stored synthesis; callers check it. The copy is reset before the edits. Every
    // synthesis row is cleared, then the stored keys are placed again from position 1 in stored
    // order; keys whose row is gone are skipped.
    const QList<QPair<QString, QString>> chaves = *m_sinteseDoUsuario;
    m_sinteseDoUsuario.reset();
    LocalTable &t = *Tabelas.Todos;
    for (const TLinhaColuna &l : Lista(TListaColuna::Sintese, true))
        if (localize(l.CODTAB, l.CAMPO)) {
            t.edit();
            t.setFieldValue(QStringLiteral("SINTEZE"), 0);
            t.setFieldValue(QStringLiteral("IS_SINTEZE"), QStringLiteral("F"));
            t.post();
        }
    ProximaSintese = 1;
    for (const auto &c : chaves)
        if (localize(c.first, c.second)) {
            t.edit();
            t.setFieldValue(QStringLiteral("SINTEZE"), ProximaSintese++);
            t.setFieldValue(QStringLiteral("IS_SINTEZE"), QStringLiteral("T"));
            t.post();
        }
}

void TOrdemConsulta::MovaTodas(TListaColuna Lista, bool Incluir)
{
    QList<int> todas;
    // Every index of the source side, handed to MovaLinhas in one call.
    for (int p = 0; p < this->Lista(Lista, !Incluir).size(); ++p)
        todas << p;
    if (!todas.isEmpty())
        MovaLinhas(Lista, Incluir, todas);
}

bool TOrdemConsulta::AceitaSinteseUm(int Posicao) const
{
    // Only InterBase restricts the synthesis. A row whose TIPFIL starts with "@" or whose
    // expression contains "(" shows an error and is refused; an index out of range is accepted.
    if (contexto().codigo() != TCodigoDialeto::InterBase)
        return true;
    const QList<TLinhaColuna> origem = Lista(TListaColuna::Sintese, false);
    if (Posicao < 0 || Posicao >= origem.size())
        return true;
    const TLinhaColuna &l = origem[Posicao];
    if (l.TIPFIL.startsWith(QLatin1Char('@')) || l.EXPRESSAO.contains(QLatin1Char('('))) {
        contexto().Mensagem(TTipoMensagem::Erro, QStringLiteral("Opção não suportada por esta versão do InterBase!"));
        return false;
    }
    return true;
}

// ---- counters ------------------------------------------------------------------------------------

void TOrdemConsulta::AjusteContadores()
{
    LocalTable &t = *Tabelas.Todos;
    // Counters are parked while the synthesis is empty or no counter is selected. Example: ORDEM 3
    // becomes -3 and 0 becomes kEstacionado; restoring turns -3 back into 3 and kEstacionado back
    // into 0.
    const bool estaciona = TamanhoLista(TListaColuna::Sintese) == 0 || ContadoresSelecionados.isEmpty();
    for (int r = 0; r < t.rowCount(); ++r) {
        if (texto(t, r, QStringLiteral("CAMPO")) != kContador)
            continue;
        const int ordem = t.value(r, QStringLiteral("ORDEM")).toInt();
        int nova = ordem;
        if (estaciona)
            nova = ordem == 0 ? kEstacionado : (ordem > 0 ? -ordem : ordem);
        else
            nova = ordem == kEstacionado ? 0 : std::abs(ordem);
        if (nova == ordem)
            continue;
        // The counter row is found again by its table code so the current row is the one edited.
        if (!localize(texto(t, r, QStringLiteral("CODTAB")), kContador))
            continue;
        t.edit();
        t.setFieldValue(QStringLiteral("ORDEM"), nova);
        t.post();
    }
}

void TOrdemConsulta::IncluaContador(const QStringList &Selecionados)
{
    // All counter rows are replaced. locate is repeated until none is left, then the general
    // counter is added even when it is not selected; AjusteContadores parks it when the selection
    // is empty.
    ContadoresSelecionados = Selecionados;
    LocalTable &t = *Tabelas.Todos;
    while (t.locate(QStringLiteral("CAMPO"), kContador))
        t.deleteRecord();
    incluaLinhaContador(kContadorGeral, QStringLiteral("\"Geral\""), QStringLiteral("Contador"));
    // The chosen analysis value is remembered so its index can be found again in the rebuilt
    // combo.
    const QString analisada = ValorEntrada(ItensAnalisarABC.value(IndiceAnalisarABC));
    ItensAnalisarABC = ColunasAnalisaveis;
    for (const QString &valor : Selecionados) {
        if (valor == kContadorGeral)
            continue;
        QString nome = valor;
        // The name comes from the last counters entry with this value; without one, the value
        // itself is the name.
        for (const QString &e : ItensContadores)
            if (ValorEntrada(e) == valor)
                nome = TextoEntrada(e);
        incluaLinhaContador(valor, nome, QStringLiteral("Contador~") + nome);
        ItensAnalisarABC << QLatin1Char('"') + nome + QStringLiteral("\".<Contador>\t") + valor + QLatin1Char('.')
                                + kContador;
    }
    IndiceAnalisarABC = -1;
    // Stays -1 when the remembered column is no longer offered.
    for (int i = 0; i < ItensAnalisarABC.size(); ++i)
        if (ValorEntrada(ItensAnalisarABC[i]) == analisada)
            IndiceAnalisarABC = i;
    AjusteContadores();
    emit ListasMudaram();
}

// ---- completion of the filter page ----------------------------------------------------------------

void TOrdemConsulta::coloqueNaLista(TListaColuna Lista, const QString &Direcao)
{
    // Edits the current row, so a localize must come first. The row takes the list's next
    // position, which is then increased.
    LocalTable &t = *Tabelas.Todos;
    int &contador = Lista == TListaColuna::Ordem ? ProximaOrdem
                    : Lista == TListaColuna::Sintese ? ProximaSintese
                                                     : ProximoABC;
    const CamposLista campos = camposLista(Lista);
    t.edit();
    t.setFieldValue(campos.Posicao, contador++);
    t.setFieldValue(campos.Marca, QStringLiteral("T"));
    if (!Direcao.isEmpty())
        t.setFieldValue(QStringLiteral("ORDERBY"), Direcao);
    t.post();
}

bool TOrdemConsulta::FimEscolhaFiltros(const TModeloConsulta &Modelo, const TDicionario &Dicionario,
                                       const std::function<bool()> &MontaFrom)
{
    log(QStringLiteral("Inicio"));
    log(QStringLiteral("Salvando as ordens, sintezes e abc"));
    LocalTable &t = *Tabelas.Todos;
    if (!t.isActive())
        t.open();
    QStringList crescentes, decrescentes, sinteses, abcs;
    // The placements are saved before LimpeGridOrder deletes the rows. Keys are CODTAB;NOMCPO of
    // non-virtual rows, and ordered rows are split into "ASC" and all others.
    for (int r = 0; r < t.rowCount(); ++r) {
        if (texto(t, r, QStringLiteral("VIRTUAL")) != QLatin1String("F"))
            continue;
        const QString chave = texto(t, r, QStringLiteral("CODTAB")) + QLatin1Char(';') + texto(t, r, QStringLiteral("NOMCPO"));
        if (texto(t, r, QStringLiteral("IS_ORDEM")) == QLatin1String("T"))
            (texto(t, r, QStringLiteral("ORDERBY")) == QLatin1String("ASC") ? crescentes : decrescentes) << chave;
        if (texto(t, r, QStringLiteral("IS_SINTEZE")) == QLatin1String("T"))
            sinteses << chave;
        if (texto(t, r, QStringLiteral("IS_ABC")) == QLatin1String("T"))
            abcs << chave;
    }
    // A previous analysis index is kept only when above 0.
    const int indiceABC = IndiceAnalisarABC > 0 ? IndiceAnalisarABC : 0;
    // An opened analysis chooses its saved break once its order is back; otherwise the
    // break chosen before is kept while its column stays ordered.
    const QString quebra = DoFormato ? QuebraSalva : ItensQuebra.value(IndiceQuebra);

    log(QStringLiteral("Execute LimpeGridOrder"));
    LimpeGridOrder();
    // The counters combo starts with the general counter, then adds one entry per distinct table
    // of the checked fields.
    ItensContadores = QStringList{QStringLiteral("\"Contador Geral\"\t_CON")};
    ColunasAnalisaveis.clear();

    log(QStringLiteral("Este loop traz os fields da SQL para o Grid do Order"));
    for (const TFonteConsulta &f : Modelo.Fontes())
        for (const TItemCampo &c : f.Campos) {
            if (!c.Checked)
                continue;
            // The field's own Arquivo overrides the source's code as the row's table.
            const QString codigo = c.Arquivo.isEmpty() ? f.Codigo : c.Arquivo;
            const TTabelaDicionario *tab = Dicionario.Tabela(codigo);
            const QString nome = tab ? tab->NOMTAB : codigo;
            MontaListas(c, codigo, nome, tab ? tab->ID_UNI : QString(), c.Totaliza);
            const QString entrada = nome + QLatin1Char('\t') + codigo;
            if (!ItensContadores.contains(entrada))
                ItensContadores << entrada;
        }

    // Saved counters of tables that are no sources would count tables outside the
    // statement: only the combo's own values are taken.
    QStringList salvos;
    // A saved counter is kept only when its value matches an entry of the rebuilt counters combo.
    for (const QString &v : ContadoresSalvos) {
        bool existe = false;
        for (const QString &e : ItensContadores)
            existe = existe || ValorEntrada(e) == v;
        if (existe)
            salvos << v;
        else
            GravaLog(QStringLiteral("FimEscolhaFiltros - Contador ignorado: ") + v);
    }
    IncluaContador(salvos);
    IndiceAnalisarABC = -1;
    // A saved ABC column wins (the last match). Otherwise the previous index is kept if it is in
    // range, else 0. The index stays -1 only when the combo is empty.
    for (int i = 0; i < ItensAnalisarABC.size(); ++i)
        if (!ColunaABCSalva.isEmpty() && ValorEntrada(ItensAnalisarABC[i]) == ColunaABCSalva)
            IndiceAnalisarABC = i;
    if (IndiceAnalisarABC < 0 && !ItensAnalisarABC.isEmpty())
        IndiceAnalisarABC = indiceABC < ItensAnalisarABC.size() ? indiceABC : 0;

    if (DoFormato)
        log(QStringLiteral("Monta a Ordem e os Grupos de acordo com o formato gravado"));
    log(QStringLiteral("Devolve situacao ordenacao, sinteze e abc salvos"));
    // A saved key whose column is no longer checked is not found and is dropped. The counters were
    // reset to 1, so restored positions are renumbered from 1 in the order of the calls below.
    auto devolve = [this](const QStringList &Chaves, TListaColuna Lista, const QString &Direcao) {
        for (const QString &k : Chaves)
            if (localizeNomCpo(k.section(QLatin1Char(';'), 0, 0), k.section(QLatin1Char(';'), 1)))
                coloqueNaLista(Lista, Direcao);
    };
    devolve(crescentes, TListaColuna::Ordem, QStringLiteral("ASC"));
    devolve(decrescentes, TListaColuna::Ordem, QStringLiteral("DESC"));
    devolve(sinteses, TListaColuna::Sintese, QString());
    devolve(abcs, TListaColuna::ABC, QString());
    // The break is chosen only once the order is back.
    refacaQuebras(quebra);

    bool fromMontado = true;
    // Without MontaFrom the result is true.
    if (MontaFrom) {
        log(QStringLiteral("Este loop traz o FROM e ON de relacionamento"));
        log(QStringLiteral("Loop chamando MontaFrom"));
        fromMontado = MontaFrom();
        if (fromMontado)
            log(QStringLiteral("Loop montaFrom concluido"));
    }

    log(QStringLiteral("Abra Tabelas OX_COL"));
    AbraVisoesColunas();
    // If the rebuilt ABC list is empty, the stored synthesis comes back.
    if (m_sinteseDoUsuario && TamanhoLista(TListaColuna::ABC) == 0)
        devolvaSinteseDoUsuario();
    AjusteContadores();
    log(QStringLiteral("Fim"));
    emit ListasMudaram();
    return fromMontado;
}

// ---- options ----------------------------------------------------------------------------------------

void TOrdemConsulta::RestaureOpcoesPadrao()
{
    // Drops the stored synthesis and the saved ABC column, counters and break. It also resets the
    // break combo and the ABC options to their defaults.
    m_sinteseDoUsuario.reset();
    IndiceAnalisarABC = -1;
    ColunaABCSalva.clear();
    ContadoresSalvos.clear();
    QuebraSalva.clear();
    ItensQuebra = QStringList{QStringLiteral("Nenhum")};
    IndiceQuebra = 0;
    Opcoes = TOpcoesABC{};
    RankingEscolhido(Opcoes.Ranking);
    emit ListasMudaram();
}

void TOrdemConsulta::RankingEscolhido(int Indice)
{
    Opcoes.Ranking = Indice;
    // Ranking 0 disables the ranking.
    Opcoes.RankingHabilitado = Indice != 0;
}

bool TOrdemConsulta::FaixasValidas() const { return FaixasSomamCem(Opcoes.FaixaA, Opcoes.FaixaB, Opcoes.FaixaC); }

bool TOrdemConsulta::VerifiqueABC() const
{
    // With an empty ABC list nothing is checked. Otherwise every check runs, and each failure
    // shows its own message.
    if (TamanhoLista(TListaColuna::ABC) == 0)
        return true;
    bool ok = true;
    auto falha = [this, &ok](const QString &Texto) {
        contexto().Mensagem(TTipoMensagem::Erro, Texto);
        ok = false;
    };
    if (ItensAnalisarABC.isEmpty())
        falha(QStringLiteral("Não existe nenhuma coluna que possa ser analisada!"));
    if (!FaixasValidas())
        falha(QStringLiteral("A soma das faixas têm que ser igual a 100%"));
    // Classifying by ABC conflicts with an order list already set.
    if (Opcoes.OrdemABC && TamanhoLista(TListaColuna::Ordem) > 0)
        falha(QStringLiteral("A classificação não pode ser feita pelo ABC, \r\nporque uma ordem para o relatório já foi "
                             "definida"));
    if (!Opcoes.FiltroA && !Opcoes.FiltroB && !Opcoes.FiltroC)
        falha(QStringLiteral("No mínimo um filtro ABC deve ser escolhido!"));
    return ok;
}

void TOrdemConsulta::DefineDirecao(int Posicao, const QString &Direcao)
{
    // Posicao indexes the ordered rows in table order, as Lista gives them. An index out of range
    // changes nothing.
    const QList<TLinhaColuna> destino = Lista(TListaColuna::Ordem, true);
    if (Posicao < 0 || Posicao >= destino.size() || !localize(destino[Posicao].CODTAB, destino[Posicao].CAMPO))
        return;
    Tabelas.Todos->edit();
    Tabelas.Todos->setFieldValue(QStringLiteral("ORDERBY"), Direcao);
    Tabelas.Todos->post();
    emit ListasMudaram();
}

QString TOrdemConsulta::OrdemColunasABC(const TRegistroPropColuna &Registro) const
{
    QStringList itens;
    for (const TLinhaColuna &l : porPosicao(Lista(TListaColuna::Ordem, true), TListaColuna::Ordem)) {
        const QString coluna = l.CODTAB + QLatin1Char('.') + l.NOMCPO;
        QString campo = ObtemFieldName_PropColuna(Registro, coluna);
        // the registry names a column by its field (CAMPO), which may differ from NOMCPO
        if (campo.isEmpty())
            campo = ObtemFieldName_PropColuna(Registro, l.CODTAB + QLatin1Char('.') + l.CAMPO.section(QLatin1Char(';'), 0, 0));
        if (campo.isEmpty()) {
            GravaLog(QStringLiteral("FimGroups - A coluna ") + coluna
                     + QStringLiteral(" não foi encontrada no select, por isso não foi incluida na ordenacao."));
            continue;
        }
        itens << campo + QLatin1Char(' ') + l.ORDERBY;
    }
    return itens.join(QStringLiteral(", "));
}

void TOrdemConsulta::LimpeColunasPercentuais()
{
    // Acts only on Oracle and on an open table.
    if (!oracle() || !Tabelas.Todos)
        return;
    LocalTable &t = *Tabelas.Todos;
    if (!t.isActive())
        return;
    // Rows are walked backwards, so a deletion does not shift rows still to be visited. locate
    // makes the "_PER" row current for deleteRecord.
    for (int r = t.rowCount() - 1; r >= 0; --r)
        if (texto(t, r, QStringLiteral("CODTAB")) == QLatin1String("_PER")
            && texto(t, r, QStringLiteral("NOMCPO")).contains(QStringLiteral("PER"))) {
            if (t.locate(QStringList{QStringLiteral("CODTAB"), QStringLiteral("NOMCPO")},
                         QVariantList{QStringLiteral("_PER"), t.value(r, QStringLiteral("NOMCPO"))}))
                t.deleteRecord();
        }
}
