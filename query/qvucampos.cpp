/*
 * Turns a table's dictionary columns into field items for the query wizard and works out where
 * each field's check box sits on the field sheet. MonteFichaCampos walks the columns once, in
 * dictionary order. It keeps running sheet-row and group-row counters and the current x, opens
 * group boxes as the group code changes, builds items through item, and appends each row's NUMDOM
 * to the last item's filter kind. CriaCampos keeps only the items.
 */
#include "query/qvucampos.h"

#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"

namespace {

const QString semGrupo = QStringLiteral("--");

QString semBrancosFinais(QString Texto)
{
    // Only trailing blanks are removed; leading ones in ARQLIS stay.
    while (!Texto.isEmpty() && Texto.back().isSpace())
        Texto.chop(1);
    return Texto;
}

TItemCampo item(const TColunaDicionario &c, bool Marcado, int Tag)
{
    TItemCampo i;
    // "~" becomes a blank in the shown caption, while CaptionFmt keeps it.
    i.Caption = QString(c.NOMUSU).replace(QLatin1Char('~'), QLatin1Char(' '));
    i.CaptionFmt = c.NOMUSU;
    i.Arquivo = c.CODTAB;
    i.Campo = c.EXPRES;
    i.NomCpo = c.NOMCPO;
    // A list column (kind "V") carries ";ARQLIS;CODLIS;DESLIS" after both Campo and NomCpo, while
    // Expres and NomCpoFis keep the bare names.
    if (c.TIPFIL == QLatin1String("V")) {
        const QString lista = QLatin1Char(';') + semBrancosFinais(c.ARQLIS) + QLatin1Char(';') + c.CODLIS
                            + QLatin1Char(';') + c.DESLIS;
        i.Campo += lista;
        i.NomCpo += lista;
    }
    i.Expres = c.EXPRES;
    i.NomCpoFis = c.NOMCPO;
    i.TipoFiltro = c.TIPFIL;
    i.TipoDado = c.TIPDAD;
    i.TipoCampo = c.TIPCPO;
    i.TamCpo = c.TAMCPO;
    i.NumDec = c.NUMDEC;
    i.NumDom = c.NUMDOM;
    i.CodLis = c.CODLIS;
    i.DesLis = c.DESLIS;
    i.ArqLis = c.ARQLIS;
    i.Totaliza = c.TOTALIZADO == QLatin1String("T");
    // Fractional numbers always carry their mask; whole numbers only when they are summed.
    const bool numero = c.TIPCPO == QLatin1String("F")
                     || (i.Totaliza && (c.TIPCPO == QLatin1String("G") || c.TIPCPO == QLatin1String("I")
                                        || c.TIPCPO == QLatin1String("S")));
    if (numero)
        i.Mascara = QString::number(c.NUMDEC) + QLatin1Char(';') + MontaMascaraNumerica(false, c.NUMDEC, c.TIPCPO);
    i.Hint = c.DESCPO;
    if (i.Totaliza)
        i.Hint += QStringLiteral("\r(Totalizável)");
    // Columns of TIPCPO "P" are listed but disabled.
    i.Enabled = c.TIPCPO != QLatin1String("P");
    i.Checked = Marcado;
    i.Tag = Tag;
    return i;
}

} // namespace

int TipoExpressao(const QString &Texto)
{
    // "(" is tested first, so "F(:X)" counts as a function, not a parameter.
    if (Texto.contains(QLatin1Char('(')))
        return 1;
    if (Texto.contains(QLatin1Char(':')))
        return 0;
    return 2;
}

TColunaMarcada MarcadasV1(const QStringList &Linhas)
{
    return [Linhas](const TColunaDicionario &c) {
        // The line list is copied into the function; a column is checked only when a line is
        // exactly "20;CODTAB;NOMCPO", case included.
        return Linhas.contains(QStringLiteral("20;") + c.CODTAB + QLatin1Char(';') + c.NOMCPO);
    };
}

TFichaCampos MonteFichaCampos(const TDicionario &Dicionario, const QString &CodTab, const TColunaMarcada &Marcada)
{
    TFichaCampos f;
    const QList<const TColunaDicionario *> colunas = Dicionario.Colunas(CodTab);
    // A table without dictionary columns gets no groups at all, not even the hidden frame.
    if (colunas.isEmpty())
        return f;

    // The invisible frame that is the current group until the first group opens.
    TGrupoCampos reserva;
    reserva.Visivel = false;
    reserva.Top = 0;
    f.Grupos.append(reserva);
    int grupoAtual = 0;

    int linhaCampo = 1, linhaGrupo = 1, coluna = 20;
    // A code no row has, so that the first row opens a group.
    QString grupoAnterior = QStringLiteral("??") + colunas.first()->CODGRU;
    bool aberto = false;
    bool emGrupo = false;
    int ultimo = -1;  // the last field built

    for (const TColunaDicionario *c : colunas) {
        if (c->EXPRES.isEmpty() || c->NOMUSU.isEmpty())
            continue;
        const int tipo = TipoExpressao(c->EXPRES);
        const bool funcaoComParametros = c->IS_FUNCAO == 1 && c->EXPRES.contains(QLatin1Char(':'));

        if (c->CODGRU != grupoAnterior) {
            // A function with parameters leaves grupoAnterior unchanged, so the row after it is
            // still compared with the group before it.
            if (!funcaoComParametros)
                grupoAnterior = c->CODGRU;
            bool abre = true;
            const TGrupoDicionario *g = nullptr;
            // A "--" code after a box has opened leaves all groups, and fields then go on the
            // sheet. Any other code opens a box when OX_GRU has it, or when nothing has opened
            // yet.
            if (c->CODGRU == semGrupo && aberto) {
                emGrupo = false;
                abre = false;
            } else {
                g = Dicionario.Grupo(CodTab, c->CODGRU);
                emGrupo = g != nullptr;
                abre = emGrupo || !aberto;
            }
            // A row holding ":" opens no box even when abre holds. aberto is still set, and fields
            // keep going to the previous box, which at first is the hidden frame.
            if (abre && !c->EXPRES.contains(QLatin1Char(':'))) {
                // A box that follows a partly filled row (coluna still above 20) starts three
                // sheet rows lower. After a full row, which has already wrapped coluna to 20, it
                // starts two rows lower.
                if (aberto)
                    linhaCampo += coluna > 20 ? 3 : 2;
                TGrupoCampos novo;
                novo.CodGru = c->CODGRU;
                novo.Caption = g && !g->DESGRU.isEmpty() ? g->DESGRU : QStringLiteral("Dados");
                novo.Top = linhaCampo * 20 + 10;
                f.Grupos.append(novo);
                grupoAtual = int(f.Grupos.size()) - 1;
                linhaGrupo = 1;
                coluna = 20;
            }
            if (abre)
                aberto = true;
            if (!emGrupo) {
                linhaGrupo = 1;
                coluna = 20;
                linhaCampo += 3;
            }
        }

        // Parameter rows (tipo 0) build no field. Tag is the field's 1-based place among the
        // fields.
        if (tipo != 0) {
            f.Campos.append(item(*c, Marcada && Marcada(*c), int(f.Campos.size()) + 1));
            TPosicaoCampo p;
            if (emGrupo) {
                p = {grupoAtual, coluna, linhaGrupo * 20 + 5};
                f.Grupos[grupoAtual].Altura = linhaGrupo * 20 + 30;
            } else {
                p = {-1, coluna + 10, linhaCampo * 20 + 10};
            }
            f.Posicoes.append(p);
            // Check boxes go at x 20, 200, 380 and 560. After 560 both row counters advance, so
            // the sheet row also counts rows used inside groups.
            if (coluna == 560) {
                coluna = 20;
                ++linhaCampo;
                ++linhaGrupo;
            } else {
                coluna += 180;
            }
            ultimo = int(f.Campos.size()) - 1;
        }

        // The filter kind of the last field built (a parameter's function) ends with the
        // domain number; without a filter row it goes to lower case first.
        if (ultimo >= 0) {
            // Every row from the first field on appends its NUMDOM to the last field built: its
            // own for a field row, its function's for a parameter row. Example: a memo column
            // (TIPCPO "M") of kind "N" with NUMDOM 2 gives "n2".
            QString &tipoFiltro = f.Campos[ultimo].TipoFiltro;
            const bool temFiltro = !c->TIPFIL.isEmpty() && c->TIPCPO != QLatin1String("M");
            if (!temFiltro)
                tipoFiltro = tipoFiltro.toLower();
            tipoFiltro += QString::number(c->NUMDOM);
        }
    }
    return f;
}

void CriaCampos(const TDicionario &Dicionario, TFonteConsulta &Fonte, const TColunaMarcada &Marcada)
{
    // Only the items are kept; the positions and group boxes are dropped.
    Fonte.Campos = MonteFichaCampos(Dicionario, Fonte.Codigo, Marcada).Campos;
}
