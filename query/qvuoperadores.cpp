#include "query/qvuoperadores.h"

#include "core/qvufnger_periodo.h"

#include <iterator>

namespace {

// The date items from index 3 on; an empty entry is a separator.
const char16_t *const ItensData[] = {
    u"",
    u"Esta Semana", u"Esta Quinzena", u"Este Mês", u"Este Bimestre", u"Este Trimestre",
    u"Este Quadrimestre", u"Este Semestre", u"Este Ano",
    u"",
    u"Última Semana", u"Última Quinzena", u"Último Mês", u"Último Bimestre", u"Último Trimestre",
    u"Último Quadrimestre", u"Último Semestre", u"Último Ano",
    u"",
    u"Próxima Semana", u"Próxima Quinzena", u"Próximo Mês", u"Próximo Bimestre", u"Próximo Trimestre",
    u"Próximo Quadrimestre", u"Próximo Semestre", u"Próximo Ano",
    u"",
    u"Diário",
    u"",
    u"Hoje", u"Ontem", u"Amanhã",
    u"",
    u"Menor que data", u"Maior que data",
    u"",
    u"Menor que Hoje", u"Menor que Ontem", u"Menor que Amanhã",
    u"",
    u"Maior que Hoje", u"Maior que Ontem", u"Maior que Amanhã",
};
static_assert(std::size(ItensData) == QuantidadeCodigosPeriodo - cpSeparadorPeriodos);

bool IniciaCom(const QString &Texto, QChar Letra) { return !Texto.isEmpty() && Texto.front() == Letra; }

} // namespace

bool FiltroData(const QString &Filtro) { return Filtro == u"D" || Filtro == u"@"; }

QStringList ItensOperadores(const TTipoLinhaFiltro &Linha)
{
    const QString &tipfil = Linha.TipoFiltro;
    QStringList itens{QStringLiteral("Todos")};

    if (Linha.Filtro == u"A" && !tipfil.isEmpty() && QStringLiteral("AL").contains(tipfil))
        itens << QStringLiteral("Só se Inicia com") << QStringLiteral("Só se Contém") << QStringLiteral("Não Inicia com")
              << QStringLiteral("Não Contém");
    else if (tipfil == u"Y")
        itens << QStringLiteral("Sim") << QStringLiteral("Não");
    else
        itens << QStringLiteral("Somente") << QStringLiteral("Exceto");

    if (FiltroData(Linha.Filtro)) {
        for (const char16_t *texto : ItensData)
            itens << (*texto ? QString::fromUtf16(texto) : SeparadorOperadores);
    } else if (tipfil == u"I") {
        itens << QStringLiteral("Somente Intervalo") << QStringLiteral("Exceto Intervalo") << QStringLiteral("Menor que")
              << QStringLiteral("Maior que");
    }

    if (Linha.Filtro != u"H" && !Linha.Parametro && !Linha.CalculadaResultado)
        itens << SeparadorOperadores << TextoPreenchido << TextoVazio;

    if (IniciaCom(tipfil, u'D') || IniciaCom(tipfil, u'V'))
        itens << SeparadorOperadores << TextoMultiplaInclusao << TextoMultiplaExclusao;
    return itens;
}

bool IndiceOperadorValido(const TTipoLinhaFiltro &Linha, int Indice)
{
    return Indice >= 0 && Indice < ItensOperadores(Linha).size();
}

bool EhSeparadorOperador(const QString &Texto) { return Texto == SeparadorOperadores; }

bool IndiceDataUnica(int Indice)
{
    switch (Indice) {
    case cpDiario:
    case cpHoje:
    case cpOntem:
    case cpAmanha:
    case cpMenorQueData:
    case cpMaiorQueData:
    case cpMenorQueHoje:
    case cpMenorQueOntem:
    case cpMenorQueAmanha:
    case cpMaiorQueHoje:
    case cpMaiorQueOntem:
    case cpMaiorQueAmanha: return true;
    default: return false;
    }
}

bool IndiceDataDiaria(int Indice)
{
    return Indice == cpDiario || Indice == cpHoje || Indice == cpOntem || Indice == cpAmanha;
}

bool MostraAte(const QString &Filtro, int Indice)
{
    if (FiltroData(Filtro))
        return !IndiceDataUnica(Indice);
    // "Somente Intervalo" and "Exceto Intervalo" of an interval row.
    return Indice == 3 || Indice == 4;
}

int IndiceInicialParametro(const QString &Campo, const QString &TipoCampo)
{
    if (Campo.contains(u',') || !FiltroData(TipoCampo))
        return cpSomente;
    return cpDiario;
}

TEscolhaOperador EscolhaOperador(const TTipoLinhaFiltro &Linha, int Indice)
{
    const QStringList itens = ItensOperadores(Linha);
    const QString texto = Indice >= 0 && Indice < itens.size() ? itens.at(Indice) : QString();

    TEscolhaOperador e;
    e.Indice = EhSeparadorOperador(texto) ? 0 : Indice;
    e.Editores = e.Indice > 0 && texto != TextoPreenchido && texto != TextoVazio && !EhSeparadorOperador(texto);
    if (FiltroData(Linha.Filtro) && e.Indice > cpSeparadorPeriodos && texto != TextoDiario) {
        // The period fills both dates; only the two "... que data" operators leave the
        // start date to the user.
        e.DefinePeriodo = true;
        e.Editores = e.Indice == cpMenorQueData || e.Indice == cpMaiorQueData;
    }
    e.MostraAte = MostraAte(Linha.Filtro, e.Indice);
    e.MultiplaEscolha = (IniciaCom(Linha.TipoFiltro, u'D') || IniciaCom(Linha.TipoFiltro, u'V'))
                        && (texto == TextoMultiplaInclusao || texto == TextoMultiplaExclusao);
    return e;
}
