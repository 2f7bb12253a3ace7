/*
 * Keeps an ordered registry of filter operators and turns a combo index of a filter row into the
 * operator chosen and the editors it needs. Each definition carries a predicate that decides which
 * rows list it. A row's list is the registry filtered by those predicates, in registry order,
 * separators included, so a combo index means the position in that filtered list. EscolhaOperador
 * then derives the editor, period and "até" settings from that operator and the row. Operators
 * registered later are appended after the built-in ones.
 */
#include "query/qvuoperadores.h"

#include "core/qvufnger_periodo.h"

namespace {

using O = TOperadorFiltro;
using Tipo = TTipoLinhaFiltro;

// Empty text gives false, so an empty type never counts as a multiple-choice row.
bool IniciaCom(const QString &Texto, QChar Letra) { return !Texto.isEmpty() && Texto.front() == Letra; }

// The row groups of the list, in the list's order.
bool Sempre(const Tipo &) { return true; }
bool LinhaTexto(const Tipo &t)
{
    // The empty check matters because contains("") is true. With it, only "A", "L" and "AL" as
    // TipoFiltro match, and only with Filtro "A".
    return t.Filtro == u"A" && !t.TipoFiltro.isEmpty() && QStringLiteral("AL").contains(t.TipoFiltro);
}
bool LinhaSimNao(const Tipo &t) { return !LinhaTexto(t) && t.TipoFiltro == u"Y"; }
bool LinhaSomente(const Tipo &t) { return !LinhaTexto(t) && t.TipoFiltro != u"Y"; }
bool LinhaData(const Tipo &t) { return FiltroData(t.Filtro); }
bool LinhaIntervalo(const Tipo &t) { return !FiltroData(t.Filtro) && t.TipoFiltro == u"I"; }
// Filtro "H", parameter rows and rows computed on the result get no "Preenchido"/"Vazio" choice.
bool LinhaVazios(const Tipo &t) { return t.Filtro != u"H" && !t.Parametro && !t.CalculadaResultado; }
// Any type starting with D or V offers the multiple inclusion and exclusion operators.
bool LinhaMultipla(const Tipo &t) { return IniciaCom(t.TipoFiltro, u'D') || IniciaCom(t.TipoFiltro, u'V'); }

// The defaults make an operator that uses the value editors, has no period and is not a single
// date.
TDefinicaoOperador Def(O Operador, const char16_t *Texto, bool (*Aparece)(const Tipo &),
                       TUsoValor Uso = TUsoValor::Editores, int Periodo = -1, bool DataUnica = false)
{
    TDefinicaoOperador d;
    d.Operador = Operador;
    d.Texto = QString::fromUtf16(Texto);
    d.Aparece = Aparece;
    d.Uso = Uso;
    d.Periodo = Periodo;
    d.DataUnica = DataUnica;
    return d;
}

// Every separator shares O::Separador, so a row may list several entries with the same operator
// value.
TDefinicaoOperador Separador(bool (*Aparece)(const Tipo &))
{
    TDefinicaoOperador d;
    d.Operador = O::Separador;
    d.Texto = SeparadorOperadores;
    d.Aparece = Aparece;
    d.Uso = TUsoValor::Nenhum;
    return d;
}

TDefinicaoOperador Periodo(O Operador, const char16_t *Texto, int Codigo)
{
    return Def(Operador, Texto, LinhaData, TUsoValor::Periodo, Codigo);
}

// A single date: "Diário" takes the user's date, the others a period of one day.
TDefinicaoOperador Dia(O Operador, const char16_t *Texto, int Codigo, TUsoValor Uso = TUsoValor::Periodo)
{
    return Def(Operador, Texto, LinhaData, Uso, Codigo, true);
}

// The order below is the combo order of every row. Adding an entry that shows on date rows ahead
// of or among the periods shifts the indices and breaks the match between index and period code.
QList<TDefinicaoOperador> RegistroInicial()
{
    using U = TUsoValor;
    return {
        Def(O::Todos, u"Todos", Sempre, U::Nenhum),
        Def(O::SoIniciaCom, u"Só se Inicia com", LinhaTexto),
        Def(O::SoContem, u"Só se Contém", LinhaTexto),
        Def(O::NaoIniciaCom, u"Não Inicia com", LinhaTexto),
        Def(O::NaoContem, u"Não Contém", LinhaTexto),
        Def(O::Sim, u"Sim", LinhaSimNao),
        Def(O::Nao, u"Não", LinhaSimNao),
        Def(O::Somente, u"Somente", LinhaSomente),
        Def(O::Exceto, u"Exceto", LinhaSomente),
        // Items 3 to 46 of a date row: the index of a period is its period code.
        Separador(LinhaData),
        Periodo(O::EstaSemana, u"Esta Semana", cpEstaSemana),
        Periodo(O::EstaQuinzena, u"Esta Quinzena", cpEstaQuinzena),
        Periodo(O::EsteMes, u"Este Mês", cpEsteMes),
        Periodo(O::EsteBimestre, u"Este Bimestre", cpEsteBimestre),
        Periodo(O::EsteTrimestre, u"Este Trimestre", cpEsteTrimestre),
        Periodo(O::EsteQuadrimestre, u"Este Quadrimestre", cpEsteQuadrimestre),
        Periodo(O::EsteSemestre, u"Este Semestre", cpEsteSemestre),
        Periodo(O::EsteAno, u"Este Ano", cpEsteAno),
        Separador(LinhaData),
        Periodo(O::UltimaSemana, u"Última Semana", cpUltimaSemana),
        Periodo(O::UltimaQuinzena, u"Última Quinzena", cpUltimaQuinzena),
        Periodo(O::UltimoMes, u"Último Mês", cpUltimoMes),
        Periodo(O::UltimoBimestre, u"Último Bimestre", cpUltimoBimestre),
        Periodo(O::UltimoTrimestre, u"Último Trimestre", cpUltimoTrimestre),
        Periodo(O::UltimoQuadrimestre, u"Último Quadrimestre", cpUltimoQuadrimestre),
        Periodo(O::UltimoSemestre, u"Último Semestre", cpUltimoSemestre),
        Periodo(O::UltimoAno, u"Último Ano", cpUltimoAno),
        Separador(LinhaData),
        Periodo(O::ProximaSemana, u"Próxima Semana", cpProximaSemana),
        Periodo(O::ProximaQuinzena, u"Próxima Quinzena", cpProximaQuinzena),
        Periodo(O::ProximoMes, u"Próximo Mês", cpProximoMes),
        Periodo(O::ProximoBimestre, u"Próximo Bimestre", cpProximoBimestre),
        Periodo(O::ProximoTrimestre, u"Próximo Trimestre", cpProximoTrimestre),
        Periodo(O::ProximoQuadrimestre, u"Próximo Quadrimestre", cpProximoQuadrimestre),
        Periodo(O::ProximoSemestre, u"Próximo Semestre", cpProximoSemestre),
        Periodo(O::ProximoAno, u"Próximo Ano", cpProximoAno),
        Separador(LinhaData),
        Dia(O::Diario, u"Diário", cpDiario, U::Editores),
        Separador(LinhaData),
        Dia(O::Hoje, u"Hoje", cpHoje),
        Dia(O::Ontem, u"Ontem", cpOntem),
        Dia(O::Amanha, u"Amanhã", cpAmanha),
        Separador(LinhaData),
        Dia(O::MenorQueData, u"Menor que data", cpMenorQueData, U::DataUnica),
        Dia(O::MaiorQueData, u"Maior que data", cpMaiorQueData, U::DataUnica),
        Separador(LinhaData),
        Dia(O::MenorQueHoje, u"Menor que Hoje", cpMenorQueHoje),
        Dia(O::MenorQueOntem, u"Menor que Ontem", cpMenorQueOntem),
        Dia(O::MenorQueAmanha, u"Menor que Amanhã", cpMenorQueAmanha),
        Separador(LinhaData),
        Dia(O::MaiorQueHoje, u"Maior que Hoje", cpMaiorQueHoje),
        Dia(O::MaiorQueOntem, u"Maior que Ontem", cpMaiorQueOntem),
        Dia(O::MaiorQueAmanha, u"Maior que Amanhã", cpMaiorQueAmanha),
        Def(O::SomenteIntervalo, u"Somente Intervalo", LinhaIntervalo),
        Def(O::ExcetoIntervalo, u"Exceto Intervalo", LinhaIntervalo),
        Def(O::MenorQue, u"Menor que", LinhaIntervalo),
        Def(O::MaiorQue, u"Maior que", LinhaIntervalo),
        Separador(LinhaVazios),
        Def(O::Preenchido, u"Preenchido", LinhaVazios, U::Nenhum),
        Def(O::Vazio, u"Vazio", LinhaVazios, U::Nenhum),
        Separador(LinhaMultipla),
        Def(O::MultiplaInclusao, u"Múltipla Inclusão", LinhaMultipla),
        Def(O::MultiplaExclusao, u"Múltipla Exclusão", LinhaMultipla),
    };
}

// The registry: the operators above, then those registered later.
QList<TDefinicaoOperador> &Registro()
{
    // Built on first use; RegistreOperador appends to this same list for the rest of the run.
    static QList<TDefinicaoOperador> r = RegistroInicial();
    return r;
}

} // namespace

// Linear search returning the first match. The pointer refers into the registry, and an append or
// removal on the QList may invalidate it.
const TDefinicaoOperador *DefinicaoOperador(TOperadorFiltro Operador)
{
    for (const TDefinicaoOperador &d : Registro())
        if (d.Operador == Operador)
            return &d;
    return nullptr;
}

QString TextoOperador(TOperadorFiltro Operador)
{
    const TDefinicaoOperador *d = DefinicaoOperador(Operador);
    // An unknown operator gives an empty caption.
    return d ? d->Texto : QString();
}

bool RegistreOperador(const TDefinicaoOperador &Definicao)
{
    // Separators, operators already present and definitions without a predicate are refused. A
    // refused definition leaves the registry unchanged.
    if (Definicao.Operador == O::Separador || DefinicaoOperador(Definicao.Operador) || !Definicao.Aparece)
        return false;
    // An appended operator comes after all built-in items in every row whose predicate accepts it.
    Registro().append(Definicao);
    return true;
}

void RemovaOperador(TOperadorFiltro Operador)
{
    // Built-in operators, those below O::Registrados, cannot be removed. removeIf drops every
    // entry carrying the operator.
    if (int(Operador) < int(O::Registrados))
        return;
    Registro().removeIf([Operador](const TDefinicaoOperador &d) { return d.Operador == Operador; });
}

bool FiltroData(const QString &Filtro) { return Filtro == u"D" || Filtro == u"@"; }

QList<TOperadorFiltro> OperadoresDaLinha(const TTipoLinhaFiltro &Linha)
{
    QList<TOperadorFiltro> r;
    // The list is rebuilt from the predicates on each call, so registrations take effect at once.
    for (const TDefinicaoOperador &d : Registro())
        if (d.Aparece(Linha))
            r << d.Operador;
    return r;
}

QStringList TextosOperadores(const QList<TOperadorFiltro> &Operadores)
{
    QStringList r;
    r.reserve(Operadores.size());
    for (TOperadorFiltro o : Operadores)
        r << TextoOperador(o);
    return r;
}

QStringList ItensOperadores(const TTipoLinhaFiltro &Linha) { return TextosOperadores(OperadoresDaLinha(Linha)); }

bool IndiceOperadorValido(const TTipoLinhaFiltro &Linha, int Indice)
{
    return OperadorDoIndice(Linha, Indice).has_value();
}

std::optional<TOperadorFiltro> OperadorDoIndice(const TTipoLinhaFiltro &Linha, int Indice)
{
    // The row's list is rebuilt here, so the index is checked against the registry as it stands
    // now.
    const QList<TOperadorFiltro> lista = OperadoresDaLinha(Linha);
    if (Indice < 0 || Indice >= lista.size())
        return std::nullopt;
    return lista.at(Indice);
}

int IndiceDoOperador(const TTipoLinhaFiltro &Linha, TOperadorFiltro Operador)
{
    // Several separators share O::Separador, so indexOf would only find the first one. -1 is
    // returned instead.
    if (Operador == O::Separador)
        return -1;
    // indexOf gives -1 when the row does not list the operator.
    return int(OperadoresDaLinha(Linha).indexOf(Operador));
}

bool OperadorDataUnica(TOperadorFiltro Operador)
{
    const TDefinicaoOperador *d = DefinicaoOperador(Operador);
    return d && d->DataUnica;
}

bool OperadorDataDiaria(TOperadorFiltro Operador)
{
    // This set is fixed here and does not look at the registry.
    return Operador == O::Diario || Operador == O::Hoje || Operador == O::Ontem || Operador == O::Amanha;
}

bool OperadorMultiplo(TOperadorFiltro Operador)
{
    return Operador == O::MultiplaInclusao || Operador == O::MultiplaExclusao;
}

bool MostraAte(const QString &Filtro, TOperadorFiltro Operador)
{
    // Date rows show the end date unless the operator takes a single date. Other rows show it only
    // for the two interval operators.
    if (FiltroData(Filtro))
        return !OperadorDataUnica(Operador);
    return Operador == O::SomenteIntervalo || Operador == O::ExcetoIntervalo;
}

int IndiceInicialParametro(const TTipoLinhaFiltro &Linha, const QString &Campo, const QString &TipoCampo)
{
    // A field list with a comma, or a field that is not a date, starts at index 1. A date field
    // starts at "Diário" if the row lists it, else at index 1 as well.
    const int diario = Campo.contains(u',') || !FiltroData(TipoCampo) ? -1 : IndiceDoOperador(Linha, O::Diario);
    return diario >= 0 ? diario : 1;
}

TEscolhaOperador EscolhaOperador(const TTipoLinhaFiltro &Linha, int Indice)
{
    const O escolhido = OperadorDoIndice(Linha, Indice).value_or(O::Todos);
    const TDefinicaoOperador *d = DefinicaoOperador(escolhido);

    TEscolhaOperador e;
    // A separator goes back to "Todos".
    e.Operador = escolhido == O::Separador ? O::Todos : escolhido;
    // A separator, or an operator without a definition, resets the choice to index 0.
    e.Indice = escolhido == O::Separador || !d ? 0 : Indice;
    e.Editores = e.Indice > 0 && d && d->Uso != TUsoValor::Nenhum;
    // The comparison of the index with a period code relies on the index/code match of date rows.
    // "Diário" is excluded so that its editors stay open for the user's date.
    if (FiltroData(Linha.Filtro) && e.Indice > cpSeparadorPeriodos && e.Operador != O::Diario) {
        // Past the first items of a date row the period fills both dates (an operator
        // without a period of its own gives the last period again); only the two "... que
        // data" operators leave the start date to the user.
        e.DefinePeriodo = true;
        e.Periodo = d->Periodo;
        // Only operators with Uso DataUnica ("Menor que data", "Maior que data") keep the editors
        // here.
        e.Editores = d->Uso == TUsoValor::DataUnica;
    }
    e.MostraAte = MostraAte(Linha.Filtro, e.Operador);
    // Multiple choice needs both a D/V row type and one of the two multiple operators.
    e.MultiplaEscolha = LinhaMultipla(Linha) && OperadorMultiplo(e.Operador);
    return e;
}
