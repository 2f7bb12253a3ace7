/*
 * Keeps editable copies of a query's column attributes (Atributos), its formatting rules (Regras)
 * and its general options (Geral). The Preencha methods load them from the stored column
 * properties, a column dataset and the result dataset. The Defina methods check each edit, report
 * refusals through m_msg and return false. GraveAtributos and GraveRegras copy the rows back into
 * the stores. Rows are indexed directly by the Linha argument, so callers must pass an index that
 * exists.
 */
#include "output/qvupropriedade.h"
#include "output/qvugrid.h"

#include "core/qvufnger_geral.h"
#include "core/qvupropcol.h"
#include "platform/dataset/dataset.h"

#include <algorithm>

using ombrix::dataset::Dataset;
using ombrix::dataset::isNumericKind;

namespace {

QString texto(const Dataset &ds, int row, const char *campo)
{
    // A field missing from the dataset reads as empty text; values that are present are trimmed.
    const int f = ds.fieldIndex(QLatin1String(campo));
    return f < 0 ? QString() : ds.text(row, f).trimmed();
}

int inteiro(const Dataset &ds, int row, const char *campo, int padrao = 0)
{
    const int f = ds.fieldIndex(QLatin1String(campo));
    // A missing field or a null value gives padrao.
    return f < 0 || ds.isNull(row, f) ? padrao : int(ds.asInteger(row, f));
}

const QString T = QStringLiteral("T");

} // namespace

void PadraoLarguraAlinhamento(const QString &TIPFIL, const QString &TIPCPO, int TAMCPO, int &Largura,
                              QString &Alinha)
{
    // Builds a plan line with only the filter type, field type and size to get the default width
    // and alignment. Alignment maps to "D" when right-aligned (checked first), "C" when centred,
    // and "E" otherwise.
    TLinhaPlano l;
    l.TIPFIL = TIPFIL;
    l.TIPCPO = TIPCPO;
    l.TAMCPO = TAMCPO;
    const TAtributosPadrao p = AtributosPadraoColuna(l);
    Largura = p.Largura;
    Alinha = p.Alinhamento & Qt::AlignRight ? QStringLiteral("D")
             : p.Alinhamento & Qt::AlignHCenter ? QStringLiteral("C")
                                                 : QStringLiteral("E");
}

bool CorValida(qint32 Cor)
{
    // A non-negative value must be a 24-bit RGB. A negative value may set only the sign bit and
    // the low byte, with the low byte at most 30. So 0x80000005 passes, while 0x80000100 and
    // 0x1000000 fail.
    if (Cor >= 0)
        return Cor <= 0xFFFFFF;
    return (quint32(Cor) & 0x7FFFFF00u) == 0 && (Cor & 0xFF) <= 30;
}

bool TControlePropriedades::erro(const QString &Texto)
{
    // Returns false so that callers can write return erro(...).
    m_msg.Mensagem(TTipoMensagem::Erro, Texto, QStringLiteral("Erro"));
    return false;
}

// ---- filling ---------------------------------------------------------------------------

void TControlePropriedades::PreenchaAtributos(const TRegistroPropColuna &Registro, const Dataset &OxCol)
{
    Atributos.clear();
    for (int row = 0; row < OxCol.rowCount(); ++row) {
        TLinhaAtributo l;
        l.CODTAB = texto(OxCol, row, "CODTAB");
        l.NOMCPO = texto(OxCol, row, "NOMCPO");
        // Each row is matched by "CODTAB.NOMCPO" to a stored property. Rows without one, the
        // QV_CONTADOR column, and properties with an empty FIELDNAME are skipped.
        const QString nome = ObtemFieldName_PropColuna(Registro, l.CODTAB + QLatin1Char('.') + l.NOMCPO);
        const TPropriedadesColuna *p = nome.isEmpty() ? nullptr : Registro.Find(nome);
        if (!p || nome.compare(QLatin1String("QV_CONTADOR"), Qt::CaseInsensitive) == 0 || p->FIELDNAME.isEmpty())
            continue;
        l.NOMTAB = texto(OxCol, row, "NOMTAB");
        l.NOMUSU = texto(OxCol, row, "NOMUSU");
        l.TIPFIL = texto(OxCol, row, "TIPFIL");
        l.TIPCPO = texto(OxCol, row, "TIPCPO");
        l.TOTAL = texto(OxCol, row, "TOTAL");
        l.MSGTOT = texto(OxCol, row, "MSGTOT");
        l.VIRTUAL = texto(OxCol, row, "VIRTUAL");
        l.TAMCPO = inteiro(OxCol, row, "TAMCPO");
        l.NUMDEC = inteiro(OxCol, row, "NUMDEC");
        l.PP_TIPFIL = texto(OxCol, row, "PP_TIPFIL");

        l.PP_NOMUSU = p->PP_NOMUSU;
        l.PP_LARGURA = p->PP_LARGURA;
        l.PP_ALINHA = p->PP_ALINHA;
        // A column never dressed shows the decimals of its own mask.
        l.PP_NUMDEC = p->TemPropriedades() ? p->PP_NUMDEC : p->NUMDEC;
        // Colours flagged null in the property are not copied.
        if (!p->PP_CORFONNULL)
            l.PP_CORFON = p->PP_CORFON;
        if (!p->PP_CORFUNNULL)
            l.PP_CORFUN = p->PP_CORFUN;
        l.PP_ITALICO = p->PP_ITALICO;
        l.PP_NEGRITO = p->PP_NEGRITO;
        // A column with a MSGTOT is never totalled here.
        l.PP_TOTAL = l.MSGTOT.isEmpty() ? p->PP_TOTAL : QStringLiteral("N");
        l.PP_VISIVEL = p->PP_VISIVEL;
        l.PP_INDCOL = p->PP_INDCOL;
        l.PP_FIELDNAME = p->FIELDNAME;
        // Virtual columns take their filter type from the stored property; other columns keep the
        // dataset's.
        if (l.Virtual())
            l.PP_TIPFIL = p->PP_TIPFIL;
        // Rows with a negative PP_INDCOL are dropped. The stable sort orders the rest by
        // PP_INDCOL, so ties keep their dataset order.
        if (l.PP_INDCOL >= 0)
            Atributos.push_back(std::move(l));
    }
    std::stable_sort(Atributos.begin(), Atributos.end(),
                     [](const TLinhaAtributo &a, const TLinhaAtributo &b) { return a.PP_INDCOL < b.PP_INDCOL; });
}

void TControlePropriedades::PreenchaRegras(const TListaRegras &Lista, const Dataset &Resultado)
{
    ColunasNumericas.clear();
    ColunasAcao.clear();
    ColunasAcao.push_back({QStringLiteral("Todos"), QStringLiteral("Todos")});
    for (int f = 0; f < Resultado.fieldCount(); ++f) {
        const auto &campo = Resultado.field(f);
        if (!ComparaInicio(campo.name, QStringLiteral("EXPRES"), 6)
            && !ComparaInicio(campo.name, QStringLiteral("COLUNA"), 6))
            continue;
        const TOpcaoColuna opcao{LegendaRegra(campo), campo.name};
        if (isNumericKind(campo.kind))
            ColunasNumericas.push_back(opcao);
        ColunasAcao.push_back(opcao);
    }

    Regras.clear();
    int id = 0;
    for (const auto &item : Lista.Itens()) {
        const TRegras &r = item.Regra;
        TLinhaRegra l;
        // IDs rise by 10 in list order (10, 20, 30), the same step NovaRegra uses.
        l.ID = id += 10;
        l.REGRA_COLUNA = r.REGRA_COLUNA;
        l.REGRA_OPERADOR = r.REGRA_OPERADOR;
        l.REGRA_VAL_COL = r.REGRA_VAL_COL;
        l.REGRA_VC_VALOR = r.REGRA_VC_VALOR;
        l.REGRA_VC_COLUNA = r.REGRA_VC_COLUNA;
        l.ACAO_COLUNA = r.ACAO_COLUNA;
        if (!r.ACAO_CORFONNULL)
            l.ACAO_CORFON = r.ACAO_CORFON;
        if (!r.ACAO_CORFUNNULL)
            l.ACAO_CORFUN = r.ACAO_CORFUN;
        l.ACAO_ITALICO = r.ACAO_ITALICO;
        l.ACAO_NEGRITO = r.ACAO_NEGRITO;
        l.ACAO_TACHADO = r.ACAO_TACHADO;
        Regras.push_back(std::move(l));
    }
}

void TControlePropriedades::PreenchaGeral(const TGeralConsulta &Origem)
{
    Geral = Origem;
    // Whenever striping is off, its colour is replaced by 0xF0FBFF.
    if (!Geral.ZEBRADO)
        Geral.CORZEBRADO = 0xF0FBFF;
}

// ---- attributes -------------------------------------------------------------------------

bool TControlePropriedades::DefinaTotal(int Linha, bool Marcado)
{
    TLinhaAtributo &l = Atributos[size_t(Linha)];
    // Checking a column that has a MSGTOT shows that message, forces the total off and returns
    // false.
    if (Marcado && !l.MSGTOT.isEmpty()) {
        m_msg.Mensagem(TTipoMensagem::Informacao, l.MSGTOT, QStringLiteral("Aviso"));
        l.PP_TOTAL = QStringLiteral("N");
        return false;
    }
    l.PP_TOTAL = Marcado ? QStringLiteral("S") : QStringLiteral("N");
    return true;
}

bool TControlePropriedades::DefinaLargura(int Linha, int Largura)
{
    // Zero or negative widths are refused and the old width stays.
    if (Largura <= 0)
        return erro(QStringLiteral("A largura da coluna deve ser maior que zero!"));
    Atributos[size_t(Linha)].PP_LARGURA = Largura;
    return true;
}

bool TControlePropriedades::DefinaCor(int Linha, bool Fundo, std::optional<qint32> Cor)
{
    // An empty Cor clears the colour; an invalid one is refused before the row is touched.
    if (Cor && !CorValida(*Cor))
        return erro(QStringLiteral("Cor inválida!"));
    TLinhaAtributo &l = Atributos[size_t(Linha)];
    (Fundo ? l.PP_CORFUN : l.PP_CORFON) = Cor;
    return true;
}

bool TControlePropriedades::DefinaFiltro(int Linha, const QString &Tipo)
{
    TLinhaAtributo &l = Atributos[size_t(Linha)];
    // A non-virtual column refuses silently, without any message.
    if (!l.Virtual())
        return false;
    // Filter types "A" and "D" are refused when the field type is "F".
    if ((Tipo == QLatin1String("A") || Tipo == QLatin1String("D")) && l.TIPCPO == QLatin1String("F"))
        return erro(QStringLiteral("Filtro \"Alfanumético\" ou \"Domínio\" pode apenas ser usado com campos tipo "
                                   "\"Caracter\"!"));
    l.PP_TIPFIL = Tipo;
    return true;
}

void TControlePropriedades::RestaureAtributosPadrao()
{
    // Each row goes back to the dataset's name, total and decimals and to the computed width and
    // alignment, with colours cleared, italic and bold off, and the column visible. PP_INDCOL and
    // PP_TIPFIL are kept.
    for (TLinhaAtributo &l : Atributos) {
        l.PP_NOMUSU = l.NOMUSU;
        PadraoLarguraAlinhamento(l.TIPFIL, l.TIPCPO, l.TAMCPO, l.PP_LARGURA, l.PP_ALINHA);
        l.PP_CORFON.reset();
        l.PP_CORFUN.reset();
        l.PP_ITALICO = QStringLiteral("F");
        l.PP_NEGRITO = QStringLiteral("F");
        l.PP_TOTAL = l.TOTAL;
        l.PP_VISIVEL = QStringLiteral("S");
        l.PP_NUMDEC = l.NUMDEC;
    }
}

// ---- rules ---------------------------------------------------------------------------------

int TControlePropriedades::NovaRegra()
{
    // The new ID is one step past the largest, so IDs 10, 20, 35 give 45 and the rule sorts last.
    // The rule is appended and its index returned.
    int maior = 0;
    for (const auto &r : Regras)
        maior = std::max(maior, r.ID);
    TLinhaRegra l;
    l.ID = maior + 10;
    l.REGRA_VAL_COL = ValorVisivel ? QStringLiteral("V") : QStringLiteral("C");
    Regras.push_back(std::move(l));
    return int(Regras.size()) - 1;
}

bool TControlePropriedades::ValideRegra(TLinhaRegra &Regra, QString *Coluna)
{
    // falha puts the offending field's name into *Coluna when given, shows the message and returns
    // false.
    const auto falha = [&](const QString &Texto, const char *Campo) {
        if (Coluna)
            *Coluna = QLatin1String(Campo);
        return erro(Texto);
    };
    // Checks run in this order and the first failure wins. Whether a value or a column is required
    // depends on ValorVisivel.
    if (ValorVisivel && !Regra.REGRA_VC_VALOR)
        return falha(QStringLiteral("Informe um valor para a regra!"), "REGRA_VC_VALOR");
    if (!ValorVisivel && Regra.REGRA_VC_COLUNA.isEmpty())
        return falha(QStringLiteral("Informe um valor para a regra!"), "REGRA_VC_COLUNA");
    if (Regra.ACAO_COLUNA.isEmpty())
        return falha(QStringLiteral("Informe o campo da ação!"), "ACAO_COLUNA");
    // At least one action is required: a colour, or italic, bold or strike-through set to "T".
    if (!Regra.ACAO_CORFON && !Regra.ACAO_CORFUN && Regra.ACAO_ITALICO != T && Regra.ACAO_NEGRITO != T
        && Regra.ACAO_TACHADO != T)
        return falha(QStringLiteral("Informe ao menos uma ação!"), "ACAO_CORFON");
    // REGRA_VAL_COL is updated here even if a later check fails.
    Regra.REGRA_VAL_COL = ValorVisivel ? QStringLiteral("V") : QStringLiteral("C");
    // Required fields of the rule table, checked after the rule's own checks.
    if (Regra.REGRA_COLUNA.isEmpty())
        return falha(QStringLiteral("O campo 'REGRA_COLUNA' deve ter um valor"), "REGRA_COLUNA");
    if (Regra.REGRA_OPERADOR.isEmpty())
        return falha(QStringLiteral("O campo 'REGRA_OPERADOR' deve ter um valor"), "REGRA_OPERADOR");
    return true;
}

bool TControlePropriedades::DefinaValorRegra(int Linha, const QString &Texto)
{
    TLinhaRegra &l = Regras[size_t(Linha)];
    const QString t = Texto.trimmed();
    // Blank text clears the value. Text that TextoParaNumero rejects by throwing leaves the old
    // value and shows an error.
    if (t.isEmpty()) {
        l.REGRA_VC_VALOR.reset();
        return true;
    }
    try {
        l.REGRA_VC_VALOR = TextoParaNumero(t);
    } catch (const std::exception &) {
        return erro(QStringLiteral("'%1' não é um valor numérico válido").arg(t));
    }
    return true;
}

bool TControlePropriedades::DefinaCorRegra(int Linha, bool Fundo, std::optional<qint32> Cor)
{
    if (Cor && !CorValida(*Cor))
        return erro(QStringLiteral("Cor inválida!"));
    TLinhaRegra &l = Regras[size_t(Linha)];
    (Fundo ? l.ACAO_CORFUN : l.ACAO_CORFON) = Cor;
    return true;
}

void TControlePropriedades::MostreValor(int Linha, bool Valor)
{
    // ValorVisivel changes even for an out-of-range Linha such as -1; only a valid row gets its
    // REGRA_VAL_COL updated.
    ValorVisivel = Valor;
    if (Linha >= 0 && Linha < int(Regras.size()))
        Regras[size_t(Linha)].REGRA_VAL_COL = Valor ? QStringLiteral("V") : QStringLiteral("C");
}

void TControlePropriedades::OrdeneRegras()
{
    std::stable_sort(Regras.begin(), Regras.end(),
                     [](const TLinhaRegra &a, const TLinhaRegra &b) { return a.ID < b.ID; });
}

void TControlePropriedades::RenumereRegras()
{
    // After sorting, the IDs become 10, 20, 30 in order: IDs 5, 45, 30 sort to 5, 30, 45 and are
    // renumbered 10, 20, 30.
    OrdeneRegras();
    int id = 0;
    for (auto &r : Regras)
        r.IDII = id += 10;
    for (auto &r : Regras)
        r.ID = *r.IDII;
}

QString TControlePropriedades::LegendaColuna(const QString &Campo) const
{
    for (const auto &o : ColunasAcao)
        if (o.Campo.compare(Campo, Qt::CaseInsensitive) == 0)
            return o.Legenda;
    return {};
}

// ---- writing back ---------------------------------------------------------------------------

void TControlePropriedades::GraveAtributos(TRegistroPropColuna &Registro) const
{
    for (const TLinhaAtributo &l : Atributos) {
        TPropriedadesColuna *p = Registro.Find(l.PP_FIELDNAME);
        // Rows whose field is no longer in Registro are skipped.
        if (!p)
            continue;
        // The mask is made anew only when the decimals change: an untouched column keeps
        // its own (its thousands separator, its kind).
        const int decimais = p->TemPropriedades() ? p->PP_NUMDEC : p->NUMDEC;
        // The old decimals are read above, before PP_NUMDEC is overwritten here, so the comparison
        // below still sees them.
        p->PP_NOMUSU = l.PP_NOMUSU;
        p->PP_LARGURA = l.PP_LARGURA;
        p->PP_NUMDEC = l.PP_NUMDEC;
        p->PP_ALINHA = l.PP_ALINHA;
        // An empty optional colour is stored as a null flag with the value 0.
        p->PP_CORFONNULL = !l.PP_CORFON;
        p->PP_CORFON = l.PP_CORFON.value_or(0);
        p->PP_CORFUNNULL = !l.PP_CORFUN;
        p->PP_CORFUN = l.PP_CORFUN.value_or(0);
        p->PP_ITALICO = l.PP_ITALICO;
        p->PP_NEGRITO = l.PP_NEGRITO;
        p->PP_TOTAL = l.PP_TOTAL;
        p->PP_VISIVEL = l.PP_VISIVEL;
        p->PP_TIPFIL = l.PP_TIPFIL;
        p->PP_INDCOL = l.PP_INDCOL;
        if (l.PP_NUMDEC != decimais)
            p->MASCARA = MascaraPorDecimais(p->CODTAB, l.PP_NUMDEC);
    }
}

void TControlePropriedades::GraveRegras(TListaRegras &Lista) const
{
    // The rules are ordered through pointers, so Regras itself is not reordered. Lista is cleared
    // and refilled in ID order, and an empty REGRA_VC_VALOR is written as 0.
    std::vector<const TLinhaRegra *> ordem;
    for (const auto &l : Regras)
        ordem.push_back(&l);
    std::stable_sort(ordem.begin(), ordem.end(), [](auto *a, auto *b) { return a->ID < b->ID; });
    Lista.Clear();
    for (const TLinhaRegra *l : ordem) {
        TRegras r;
        r.REGRA_COLUNA = l->REGRA_COLUNA;
        r.REGRA_OPERADOR = l->REGRA_OPERADOR;
        r.REGRA_VAL_COL = l->REGRA_VAL_COL;
        r.REGRA_VC_VALOR = l->REGRA_VC_VALOR.value_or(0);
        r.REGRA_VC_COLUNA = l->REGRA_VC_COLUNA;
        r.ACAO_COLUNA = l->ACAO_COLUNA;
        r.ACAO_CORFONNULL = !l->ACAO_CORFON;
        r.ACAO_CORFON = l->ACAO_CORFON.value_or(0);
        r.ACAO_CORFUNNULL = !l->ACAO_CORFUN;
        r.ACAO_CORFUN = l->ACAO_CORFUN.value_or(0);
        r.ACAO_ITALICO = l->ACAO_ITALICO;
        r.ACAO_NEGRITO = l->ACAO_NEGRITO;
        r.ACAO_TACHADO = l->ACAO_TACHADO;
        Lista.Add(r.ACAO_COLUNA, r);
    }
}
