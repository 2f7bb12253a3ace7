#pragma once
// The logic of the query properties dialog: the general display settings, the display
// properties of the result columns and the colouring rules, copied in from the column
// registry of the query, the rule list and the settings when the dialog opens, edited
// here, validated, and copied back on OK. Cancel simply drops this object's copies.
#include "core/qvumensageiro.h"
#include "core/qvupropcol.h"
#include "output/qvuregras.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ombrix::dataset {
class Dataset;
}

// The general display settings of the open query (the settings every part reads).
using TGeralConsulta = TPropriedadesConsulta;

// One column of the "Atributos" page: what the dialog shows of a work row of OX_COL.
struct TLinhaAtributo {
    // from the dictionary (read only)
    QString CODTAB, NOMCPO, NOMTAB, NOMUSU, TIPFIL, TIPCPO, TOTAL, MSGTOT, VIRTUAL;
    int TAMCPO = 0, NUMDEC = 0;
    // edited
    QString PP_NOMUSU;
    int PP_LARGURA = 0;
    QString PP_ALINHA;
    std::optional<qint32> PP_CORFON, PP_CORFUN;  // empty: no colour
    QString PP_ITALICO, PP_NEGRITO, PP_TOTAL, PP_VISIVEL, PP_TIPFIL;
    int PP_NUMDEC = 0;
    int PP_INDCOL = -1;
    QString PP_FIELDNAME;
    bool Virtual() const { return VIRTUAL == QLatin1String("T"); }
};

// One row of the "Regras" page.
struct TLinhaRegra {
    int ID = 0;
    std::optional<int> IDII;
    QString REGRA_COLUNA, REGRA_OPERADOR, REGRA_VAL_COL;
    std::optional<double> REGRA_VC_VALOR;
    QString REGRA_VC_COLUNA, ACAO_COLUNA;
    std::optional<qint32> ACAO_CORFON, ACAO_CORFUN;
    QString ACAO_ITALICO = QStringLiteral("F"), ACAO_NEGRITO = QStringLiteral("F"), ACAO_TACHADO = QStringLiteral("F");
};

// An item of the column combos of the rules page: caption shown, field name stored.
struct TOpcaoColuna {
    QString Legenda;
    QString Campo;
};

// The default width and alignment of a column: a domain or value-list filter ("?D",
// "?V") is left-aligned with 20 characters; otherwise the field's size, right for the
// number types "F", "G", "I", "S", centred for "@" and "D", left for the rest.
void PadraoLarguraAlinhamento(const QString &TIPFIL, const QString &TIPCPO, int TAMCPO, int &Largura,
                              QString &Alinha);

// A colour the dialog can hold: $BBGGRR, or a system colour (negative, index up to 30).
bool CorValida(qint32 Cor);

class TControlePropriedades
{
public:
    explicit TControlePropriedades(TMensageiro &Mensageiro) : m_msg(Mensageiro) {}

    // ---- filling -------------------------------------------------------------------
    // The columns: every work row of OX_COL whose field name (ObtemFieldName_PropColuna of
    // CODTAB "." NOMCPO) is in the registry with a FIELDNAME, except the counter column,
    // in PP_INDCOL order. Other rows are not shown (and not written back).
    void PreenchaAtributos(const TRegistroPropColuna &Registro, const ombrix::dataset::Dataset &OxCol);
    // The rules, numbered 10, 20, 30...; the column combos from the result's fields whose
    // names begin with "EXPRES" or "COLUNA".
    void PreenchaRegras(const TListaRegras &Lista, const ombrix::dataset::Dataset &Resultado);
    void PreenchaGeral(const TGeralConsulta &Geral);

    // ---- the pages ---------------------------------------------------------------------
    std::vector<TLinhaAtributo> Atributos;
    std::vector<TLinhaRegra> Regras;  // in ID order after each post and renumbering
    TGeralConsulta Geral;
    // Combos: numeric columns (tested and compared); "Todos" and every column (action).
    std::vector<TOpcaoColuna> ColunasNumericas, ColunasAcao;
    // The comparison place shows the value ("Valor") or the column variant.
    bool ValorVisivel = true;

    // ---- attribute edits (false: refused with a message, nothing changed) ------------
    bool DefinaTotal(int Linha, bool Marcado);  // a column that cannot be totalled stays "N"
    bool DefinaLargura(int Linha, int Largura);
    bool DefinaCor(int Linha, bool Fundo, std::optional<qint32> Cor);
    bool DefinaFiltro(int Linha, const QString &Tipo);  // only virtual columns; "A"/"D" not on "F"
    // "Limpar" on "Atributos": dictionary caption, default width and alignment, no colours,
    // normal font, dictionary total flag and decimals, visible.
    void RestaureAtributosPadrao();

    // ---- rules ---------------------------------------------------------------------------
    // A new row at the end: ID = highest ID + 10, the comparison variant shown, no styles.
    int NovaRegra();
    // The checks before a row is kept; on failure the error box and the name of the column
    // to go to (REGRA_VC_VALOR, REGRA_VC_COLUNA, ACAO_COLUNA, ACAO_CORFON, REGRA_COLUNA,
    // REGRA_OPERADOR). On success REGRA_VAL_COL follows the variant shown.
    bool ValideRegra(TLinhaRegra &Regra, QString *Coluna = nullptr);
    // The comparison value typed as text (decimal comma); a text that is not a number is
    // refused with a message.
    bool DefinaValorRegra(int Linha, const QString &Texto);
    bool DefinaCorRegra(int Linha, bool Fundo, std::optional<qint32> Cor);
    // Switches the comparison place and the row's variant ("V" value, "C" column).
    void MostreValor(int Linha, bool Valor);
    // Rows in ID order (stable).
    void OrdeneRegras();
    // "Nr": 10, 20, 30... in the present ID order.
    void RenumereRegras();
    void LimpeRegras() { Regras.clear(); }
    // The caption of a field name, from the combos ("" when unknown).
    QString LegendaColuna(const QString &Campo) const;

    // ---- writing back (OK) -----------------------------------------------------------
    void GraveAtributos(TRegistroPropColuna &Registro) const;
    void GraveRegras(TListaRegras &Lista) const;
    void GraveGeral(TGeralConsulta &Destino) const { Destino = Geral; }

private:
    bool erro(const QString &Texto);

    TMensageiro &m_msg;
};
