/*
 * Reads, checks and writes the filter rows of a query's sources. CriaFiltrosFonte walks a source's
 * dictionary columns and builds rows through CriaListaFiltros: one row per column, or for a
 * date-time column a "@" row followed at once by its "H" row. CriaListaFiltros takes the saved
 * line (split by FiltroDaLinha and LeFiltroSalvo), rewrites its values through LeValoresFiltro,
 * and fills items, pickers and the operator index. ComboBoxFiltroCloseUp then applies each row's
 * operator to its editors, its hour row and its function's parameter rows; DefinaValorFiltro
 * checks typed values, and ValorFiltro and LinhaFiltroSalva turn a row back into text.
 * VerifiqueLinhasExecucao runs ErroValoresFiltro, VerifiqueFiltros and VerifiqueParametros in that
 * order and stops at the first failure. Refused values travel as a TValorRecusado exception, which
 * each public entry point catches and returns as a message.
 */
#include "query/qvufiltros.h"

#include <algorithm>

#include "core/qvucontexto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_periodo.h"
#include "platform/xml/valores.h"
#include "query/qvuassistente.h"
#include "query/qvucampos.h"

#include <QRegularExpression>

namespace {

// Line break used inside the messages that VerifiqueFiltros and VerifiqueParametros build.
const QString CrLf = QStringLiteral("\r\n");

// Letra is matched as a substring of Conjunto, so it is usually a one-letter code; an empty Letra
// is rejected first, so a row with no code matches no set.
bool Contem(const QString &Conjunto, const QString &Letra)
{
    return !Letra.isEmpty() && Conjunto.contains(Letra);
}

// The first character of a dictionary code, or an empty string for empty text.
QString Primeira(const QString &Texto) { return Texto.left(1); }

// Rows whose filter code is D, @ or H are edited through date, date-time or time pickers; callers
// pair this with TipoFiltro "I" wherever it matters.
bool RowPicker(const TLinhaFiltro &l)
{
    return l.Filtro == u"D" || l.Filtro == u"@" || l.Filtro == u"H";
}

// A picker's value from a saved text: a date, date-time or time; null when unreadable.
QVariant ValorPicker(const QString &Filtro, const QString &Texto)
{
    QDate d;
    QTime t(0, 0);
    // Blank text gives a null value of the row's own kind: QTime for "H", QDateTime for "@", QDate
    // otherwise. ValorAusente and TextoDataFiltro treat these as no value.
    if (Texto.trimmed().isEmpty())
        return Filtro == u"H" ? QVariant(QTime()) : Filtro == u"@" ? QVariant(QDateTime()) : QVariant(QDate());
    if (Filtro == u"H") {
        // The hour row holds only a time, so a fixed day is put in front to let LeDataHora parse
        // text such as "14:30"; only the time part is kept.
        if (LeDataHora(QStringLiteral("30/12/1899 ") + Texto.trimmed(), &d, &t))
            return t;
        return QTime();
    }
    // Unreadable text gives a null value of the row's kind instead of an error; callers that must
    // refuse bad text run DataLida first.
    if (!LeDataHora(Texto.trimmed(), &d, &t))
        return Filtro == u"@" ? QVariant(QDateTime()) : QVariant(QDate());
    // On a date-time row a typed time is the moment typed, midnight included; a date
    // alone is the day.
    if (Filtro == u"@" && Texto.contains(u':'))
        return QDateTime(d, t);
    // A "D" row, or an "@" row whose text has no ':', stores just the day as a QDate.
    return d;
}


// Any other variant type, including QTime and an empty variant, gives a null QDate.
QDate DataDe(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return {};
}

// A picker of the row as DefinePeriodo fills it: a date-time keeps its time of day.
class TPickerLinha : public TEditorDataPeriodo
{
public:
    // Holds a reference to a row's value, so an instance must not outlive that TLinhaFiltro;
    // ComboBoxFiltroCloseUp creates and uses its two pickers within a single call.
    explicit TPickerLinha(QVariant &Valor) : m_valor(Valor) {}
    // DefinePeriodo reads the current day here; a QTime or empty value reads as no day.
    QDate DataPeriodo() const override { return DataDe(m_valor); }
    // Example: a value holding a day at 14:30 that is moved to another day keeps 14:30. An invalid
    // Data clears a date-time to a null QDateTime. Any other value is replaced by the QDate, which
    // may itself be invalid.
    void DefineDataPeriodo(const QDate &Data) override
    {
        // A moment keeps its time on the new day; a day (or no value) stays a day.
        if (m_valor.typeId() == QMetaType::QDateTime && m_valor.toDateTime().isValid())
            m_valor = Data.isValid() ? QVariant(QDateTime(Data, m_valor.toDateTime().time())) : QVariant(QDateTime());
        else
            m_valor = Data;
    }

private:
    // Points into the row's ValorDe or ValorAte; writes go straight to the row.
    QVariant &m_valor;
};

// The item chosen and the chosen list of a domain or value-list row from a saved DE.
void EscolheItens(TLinhaFiltro &l, const QString &De, bool Lista)
{
    // Reset first, so an empty De leaves the row with no chosen item and an empty selection.
    l.ItemEscolhido = -1;
    l.Selecionados.clear();
    if (De.isEmpty())
        return;
    // Only the first comma-separated entry can pick the single choice. For example, De "3,7" picks
    // the item whose value is "3".
    const QString primeiro = De.section(QLatin1Char(','), 0, 0);
    // Each item is "caption<TAB>value" or a bare value; ValorDoItem returns the part compared.
    for (int i = 0; i < l.Itens.size(); ++i) {
        const QString v = ValorDoItem(l.Itens.at(i));
        bool escolhido, naLista;
        if (l.Origem == u"F") {
            // A result column keeps the drop-down's caption (older analyses its value), or
            // "," + value + "," per value of the dialog.
            escolhido = v == De || l.Itens.at(i).section(u'\t', 0, 0) == De;
            // Both sides are wrapped in commas so that a value "1" does not match inside "11":
            // ",11,2," does not contain ",1,".
            naLista = (u',' + De + u',').contains(u',' + v + u',');
        } else if (Lista) {
            escolhido = v == primeiro;
            // Value-list item values are bracketed conditions that may hold commas. The test only
            // requires the value to be followed by ',' in De + ",".
            naLista = (De + u',').contains(v + u',');
        } else {
            escolhido = v == primeiro;
            naLista = (u',' + De + u',').contains(u',' + v + u',');
        }
        // When several items qualify, only the first sets ItemEscolhido.
        if (escolhido && l.ItemEscolhido < 0)
            l.ItemEscolhido = i;
        // Selecionados follows item order, not the order of the entries in De.
        if (naLista)
            l.Selecionados << v;
    }
}

// A row is numeric when its filter code is N, 0 or 9, or when its column type is S, N, G or F.
bool EhNumerico(const TLinhaFiltro &l)
{
    return Contem(QStringLiteral("N09"), l.Filtro) || Contem(QStringLiteral("SNGF"), l.TipoCampo);
}

// A value the column cannot hold: the message names the column (caption and name) and
// the value as given.
struct TValorRecusado {
    // The full text shown to the user. Recusa throws it; LeValoresFiltro, LeNumeroFiltro and
    // DefinaValorFiltro catch it and return it.
    QString Mensagem;
};

// Example: NOMUSU "Valor~Total", CODTAB "PED" and NOMCPO "VLTOT" give "Valor Total" in double
// quotes followed by " (PED.VLTOT)"; '~' always stands for a space in captions.
QString RotuloColuna(const TColunaDicionario &c)
{
    return u'"' + QString(c.NOMUSU).replace(u'~', u' ') + QStringLiteral("\" (") + c.CODTAB + u'.' + c.NOMCPO + u')';
}

// Builds "<Motivo> em <row label>: "<value>"" and throws. Because it never returns, the code after
// a refusal runs only for accepted values.
[[noreturn]] void Recusa(const QString &Motivo, const TLinhaFiltro &Linha, const QString &Valor)
{
    throw TValorRecusado{Motivo + QStringLiteral(" em ") + RotuloLinhaFiltro(Linha) + QStringLiteral(": \"")
                         + Valor.trimmed() + u'"'};
}

// A date (or date and time) as the rows read it, dd/mm/yyyy [hh:mm[:ss[.zzz]]]; the form
// the programs print, yyyy-mm-dd [hh:mm[:ss[.zzz]]], is taken too. Empty stays empty. On
// a date-time column the moment typed is kept, fractions of a second and a typed 00:00
// included; a date without a time stays one (the row reads it as the whole day).
QString DataLida(const QString &Texto, const TLinhaFiltro &Linha)
{
    // Leading and trailing blanks are dropped before parsing, but a refusal quotes the text as
    // given.
    const QString t = Texto.trimmed();
    if (t.isEmpty())
        return t;
    // Matches year-month-day with an optional time, separated by a space or 'T', and fractions of
    // up to three digits after '.' or ','.
    static const QRegularExpression iso(QStringLiteral(
        "^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,3}))?)?)?$"));
    QString regional = t;
    if (const auto m = iso.match(t); m.hasMatch()) {
        // Captures 3, 2 and 1 are reordered into d/m/yyyy so that LeDataHora reads one format
        // only; the time parts are appended unchanged, with a '.' before the fraction.
        regional = m.captured(3) + u'/' + m.captured(2) + u'/' + m.captured(1);
        if (m.hasCaptured(4))
            regional += u' ' + m.captured(4) + u':' + m.captured(5)
                        + (m.hasCaptured(6) ? u':' + m.captured(6) : QString())
                        + (m.hasCaptured(7) ? u'.' + m.captured(7) : QString());
    }
    QDate d;
    QTime h;
    // Refuses when LeDataHora fails or gives an invalid day, for example a thirteenth month.
    if (!LeDataHora(regional, &d, &h) || !d.isValid())
        Recusa(QStringLiteral("Data inválida"), Linha, Texto);
    // A time is kept only if one was typed (the text has a ':') and the column or row is
    // date-time, or the time is not midnight. So "... 00:00" on a date column collapses to the
    // day, while "... 10:30" keeps its time; on a "D" row LeValoresFiltro then refuses it.
    const bool comHora = regional.contains(u':') && (Linha.TipoCampo == u"@" || Linha.Filtro == u"@" || h != QTime(0, 0));
    if (!comHora)
        return d.toString(QStringLiteral("dd/MM/yyyy"));
    // Milliseconds are printed only when present, so a moment typed to the second round-trips
    // without a ".000" suffix.
    return QDateTime(d, h).toString(h.msec() != 0 ? QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")
                                                   : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The entries of a domain or value-list row, separated by ",": each an item's value, its
// caption or (for a value list) the one code its condition compares with. A caption that
// two items share stands for both. An entry that names no item is refused; a caption
// holding "," is taken whole. Varios tells whether the entries named more than one item.
QString EscolhasLidas(const QString &Texto, const QStringList &Itens, bool Lista, const TLinhaFiltro &Linha,
                      bool &Varios)
{
    // Captures each double-quoted piece; ItensLista writes a list item's codes into its condition
    // in this form.
    static const QRegularExpression aspas(QStringLiteral("\"([^\"]*)\""));
    // Lookup order for one entry: an exact item value returns that item; otherwise every item
    // whose caption matches is returned; value lists then try an item whose condition holds
    // exactly one quoted code equal to the entry.
    auto valoresDe = [&](const QString &Entrada) -> QStringList {
        const QString e = Entrada.trimmed();
        for (const QString &item : Itens)
            if (ValorDoItem(item) == e)
                return {ValorDoItem(item)};
        QStringList r;
        for (const QString &item : Itens)
            if (item.section(u'\t', 0, 0).trimmed() == e)
                r << ValorDoItem(item);
        // Domain rows stop after the caption search; only value lists go on to the quoted-code
        // search.
        if (!r.isEmpty() || !Lista)
            return r;
        for (const QString &item : Itens) {
            QStringList codigos;
            for (auto it = aspas.globalMatch(ValorDoItem(item)); it.hasNext();)
                codigos << it.next().captured(1);
            if (codigos.size() == 1 && codigos.constFirst().trimmed() == e)
                return {ValorDoItem(item)};
        }
        return {};
    };
    Varios = false;
    if (Texto.trimmed().isEmpty())
        return {};
    // Commas split entries, but a caption or condition may hold commas too; the inner loop joins
    // parts back together.
    const QStringList partes = Texto.split(u',');
    QStringList valores;
    for (int i = 0; i < partes.size(); ++i) {
        QString entrada = partes[i];
        QStringList v = valoresDe(entrada);
        // An entry that names nothing is grown with the following parts until the joined text
        // names an item. For example, parts "Sim" and " com nota" join into "Sim, com nota"; i
        // then jumps past the consumed parts.
        for (int j = i + 1; v.isEmpty() && j < partes.size(); ++j) {
            entrada += u',' + partes[j];
            v = valoresDe(entrada);
            if (!v.isEmpty())
                i = j;
        }
        // Blank parts, such as one left by a trailing comma, are skipped. Any other unmatched part
        // is refused on its own, because i did not advance.
        if (v.isEmpty()) {
            if (partes[i].trimmed().isEmpty())
                continue;
            // An empty item list gets its own message, since no entry could ever match it.
            Recusa(Itens.isEmpty() ? QStringLiteral("Lista sem itens") : QStringLiteral("Valor inexistente"), Linha,
                   partes[i].trimmed());
        }
        // Duplicates are dropped and first-seen order is kept. A caption naming two items plus one
        // of those items by value still yields two values.
        for (const QString &x : v)
            if (!valores.contains(x))
                valores << x;
    }
    // Varios counts distinct values, so a shared caption alone can make it true.
    Varios = valores.size() > 1;
    return valores.join(u',');
}

// The digits a number may have before its point in the row's numeric column (TAMCPO less
// NUMDEC); 0 when the column is no number or has no size.
int DigitosInteirosDoCampo(const TLinhaFiltro &Linha)
{
    // Example: TamCpo 10 and NumDec 2 give 8 integer digits. A negative NumDec counts as 0, and a
    // non-positive result means no limit.
    const int inteiros = Linha.TamCpo - std::max(Linha.NumDec, 0);
    return Contem(QStringLiteral("SNGF"), Linha.TipoCampo) && Linha.TamCpo > 0 && inteiros > 0 ? inteiros : 0;
}

// A number typed, saved or given for a row: refused when it is none (NumeroDigitado), when
// a row of digits holds anything else, or when the column cannot hold it.
TNumeroSQL NumeroLido(const TLinhaFiltro &Linha, const QString &Texto)
{
    const QString t = Texto.trimmed();
    // NumeroDigitado accepts a decimal comma with optional thousand dots, as well as the plain
    // form that NumeroSQL reads.
    const auto n = NumeroDigitado(t);
    // Rows coded "0" or "9" take digits only, so "12.5", "-3" and "1,0" are all refused there even
    // though they are numbers.
    if (!n || (Contem(QStringLiteral("09"), Linha.Filtro) && t.contains(QRegularExpression(QStringLiteral("\\D")))))
        Recusa(QStringLiteral("Número inválido"), Linha, Texto);
    const int inteiros = DigitosInteirosDoCampo(Linha);
    // With an 8-digit limit, "123456789" has 9 integer digits (as TNumeroSQL::DigitosInteiros
    // counts them) and is refused.
    if (inteiros > 0 && n->DigitosInteiros() > inteiros)
        Recusa(QStringLiteral("Número grande demais (até %1 dígitos antes da vírgula)").arg(inteiros), Linha, Texto);
    return *n;
}

// An hour typed for the hour row of a date-time column: hh:mm (seconds allowed).
QTime HoraLida(const QString &Texto, const TLinhaFiltro &Linha)
{
    // Accepts h:mm or hh:mm with optional seconds; nothing else may surround it.
    static const QRegularExpression hora(QStringLiteral("^(\\d{1,2}):(\\d{2})(:\\d{2})?$"));
    const auto m = hora.match(Texto.trimmed());
    // The regex fixes only the digit counts; the range check refuses "24:00" and "9:75".
    if (!m.hasMatch() || m.captured(1).toInt() > 23 || m.captured(2).toInt() > 59)
        Recusa(QStringLiteral("Hora inválida"), Linha, Texto);
    // Seconds are matched but dropped; the hour row compares hours and minutes.
    return QTime(m.captured(1).toInt(), m.captured(2).toInt());
}

// The row reads numbers in its edits (not a text or a date row).
bool LeNumeros(const TLinhaFiltro &Linha)
{
    // Numeric rows read numbers from their edits, except text-filtered ("A") rows and "I" rows
    // whose editors are date or time pickers.
    return EhNumerico(Linha) && Linha.Filtro != u"A" && !(Linha.TipoFiltro == u"I" && RowPicker(Linha));
}

// The operator takes values from the row's editors (not "Todos", a separator, "Vazio",
// "Preenchido" or a period that fills its own dates).
bool UsaValores(TOperadorFiltro Operador)
{
    // An operator with no definition takes no values. Sim and Nao are excluded by name, whatever
    // their definition says.
    const TDefinicaoOperador *d = DefinicaoOperador(Operador);
    if (!d || Operador == TOperadorFiltro::Sim || Operador == TOperadorFiltro::Nao)
        return false;
    return d->Uso == TUsoValor::Editores || d->Uso == TUsoValor::DataUnica;
}

} // namespace

// Rewrites the saved De and Ate into the column's form: item values, dd/MM/yyyy dates, or numbers
// checked but kept as text. Operador may move from single to multiple choice. Returns the refusal
// message, or an empty string when the values are accepted; on a refusal De and Ate are left as
// they were.
QString LeValoresFiltro(const TDicionario &Dicionario, const TColunaDicionario &Coluna, const TLinhaFiltro &Linha,
                        int &Operador, QString &De, QString &Ate, int VersaoFormato)
{
    const TOperadorFiltro op = Linha.Operadores.value(Operador, TOperadorFiltro::Todos);
    // Hour rows, logical rows ("Y") and logic columns ("L") carry no value to rewrite.
    if (!UsaValores(op) || Linha.Filtro == u"H" || Linha.TipoFiltro == u"Y" || Linha.TipoCampo == u"L")
        return {};
    try {
        // The kind comes from the column's TIPFIL rather than from the row, so the check matches
        // the dictionary.
        const QString tipo = Primeira(Coluna.TIPFIL);
        if (tipo == u"D" || tipo == u"V") {
            const QStringList itens = tipo == u"D" ? ItensDominio(Dicionario, Coluna)
                                                   : ItensLista(Dicionario, Coluna.ARQLIS, Coluna.CODLIS);
            bool varios = false;
            // In format version 2, value lists are first normalized by NormalizaDeLista so that
            // their bracket spacing matches the items ItensLista builds.
            De = EscolhasLidas(VersaoFormato == 2 && tipo == u"V" ? NormalizaDeLista(De) : De, itens, tipo == u"V",
                               Linha, varios);
            // Domain and list rows keep one value string; Ate mirrors De.
            Ate = De;
            // A caption that stands for several items takes them all: the single choice
            // becomes the multiple one.
            const TOperadorFiltro multipla = op == TOperadorFiltro::Somente   ? TOperadorFiltro::MultiplaInclusao
                                             : op == TOperadorFiltro::Exceto ? TOperadorFiltro::MultiplaExclusao
                                                                              : op;
            // The switch happens only when the row actually offers the multiple operator;
            // otherwise the single choice keeps the first matching item.
            if (varios && multipla != op && Linha.Operadores.contains(multipla))
                Operador = int(Linha.Operadores.indexOf(multipla));
        } else if (tipo == u"I" && RowPicker(Linha)) {
            // MostraAte tells whether the row shows an "Até" end for this operator; an unused Ate
            // is not tested for a time.
            const bool ateUsado = MostraAte(Linha.Filtro, op);
            // Copies of the raw texts, so the "Hora em filtro por dia" message quotes what was
            // saved.
            const QString de = De, ate = Ate;
            De = DataLida(De, Linha);
            Ate = DataLida(Ate, Linha);
            // A date column's filter takes whole days: a time typed would be left out.
            // Ends typed in reverse order are taken in ascending order.
            if (Linha.Filtro == u"D")
                for (const auto &[lido, dado] : {std::pair{De, de}, std::pair{ateUsado ? Ate : QString(), ate}})
                    if (lido.contains(u':'))
                        Recusa(QStringLiteral("Hora em filtro por dia"), Linha, dado);
        } else if (LeNumeros(Linha)) {
            // Each end a number the column holds; ends in reverse order are taken in
            // ascending order by the condition.
            if (!De.trimmed().isEmpty())
                NumeroLido(Linha, De);
            // Ate is checked only on "I" rows where it is shown; otherwise it is ignored.
            if (MostraAte(Linha.Filtro, op) && tipo == u"I" && !Ate.trimmed().isEmpty())
                NumeroLido(Linha, Ate);
        }
    } catch (const TValorRecusado &r) {
        return r.Mensagem;
    }
    return {};
}

QString ValorAusente(const TLinhaFiltro &Linha)
{
    // Works on the operator the row currently shows, so it reflects any single-to-multiple switch.
    const TOperadorFiltro op = Linha.OperadorEscolhido();
    // Rows with no editor, logical rows and logic columns can never miss a value.
    if (!UsaValores(op) || Linha.SemEditor || Linha.TipoFiltro == u"Y" || Linha.TipoCampo == u"L")
        return {};
    bool tem = false;
    const QString tipo = Primeira(Linha.TipoFiltro);
    if (tipo == u"D" || tipo == u"V")
        tem = Linha.MultiplaEscolha ? !Linha.Selecionados.isEmpty() : Linha.ItemEscolhido >= 0;
    else if (tipo == u"I" && RowPicker(Linha))
        tem = Linha.Filtro == u"H" ? Linha.ValorDe.toTime().isValid() : DataDe(Linha.ValorDe).isValid();
    else
        tem = !Linha.ValorDe.toString().trimmed().isEmpty();
    // Typed ranges (not pickers) that show "Até" need both ends, for example "Entre" with only De
    // filled is missing a value.
    if (tem && tipo == u"I" && !RowPicker(Linha) && MostraAte(Linha.Filtro, op))
        tem = !Linha.ValorAte.toString().trimmed().isEmpty();
    if (tem)
        return {};
    // The message names the operator's text and the row label, so the user can tell which end or
    // choice is missing.
    return QStringLiteral("Valor ausente para \"") + TextoOperador(op) + QStringLiteral("\" em ")
           + RotuloLinhaFiltro(Linha);
}

QString ConfiraFiltroDado(const TFonteConsulta &Fonte, const TColunaDicionario &Coluna, const QString &Operador)
{
    // The first non-hour row for the column is used. Table and field names are compared without
    // regard to case, as given from outside.
    const TLinhaFiltro *linha = nullptr;
    for (const TLinhaFiltro &l : Fonte.Filtros)
        if (l.Filtro != u"H" && l.Arquivo.compare(Coluna.CODTAB, Qt::CaseInsensitive) == 0
            && l.NomCpo.compare(Coluna.NOMCPO, Qt::CaseInsensitive) == 0) {
            linha = &l;
            break;
        }
    const QString campo = Coluna.CODTAB + u'.' + Coluna.NOMCPO;
    if (!linha)
        return QStringLiteral("O campo %1 não tem filtro.").arg(campo);
    bool numero = false;
    // Operador is a decimal index into the row's operator list, as given from outside; blanks
    // around it are allowed.
    const int pedido = Operador.trimmed().toInt(&numero);
    if (!numero || pedido < 0 || pedido >= linha->Operadores.size()
        || linha->Operadores.value(pedido) == TOperadorFiltro::Separador)
    {
        // The operators this row really offers, by index (separators are none).
        QStringList oferecidos;
        for (int i = 0; i < linha->Operadores.size(); ++i)
            if (linha->Operadores[i] != TOperadorFiltro::Separador)
                oferecidos << QStringLiteral("%1 = %2").arg(i).arg(TextoOperador(linha->Operadores[i]));
        return QStringLiteral("Operador inexistente (operadores deste campo: %1) em ").arg(oferecidos.join(QStringLiteral(", ")))
               + RotuloColuna(Coluna) + QStringLiteral(": \"") + Operador + u'"';
    }
    // Index 0 asks for no filter, so there is nothing to confirm.
    if (pedido == 0)
        return {};
    // A value refused while reading the saved line is reported before any other check.
    if (!linha->ErroValor.isEmpty())
        return linha->ErroValor;
    // A row with no editor that is also disabled offers no filter at all; this is the case of a
    // value list without items.
    if (linha->SemEditor && !linha->Enabled)
        return QStringLiteral("Filtro indisponível em ") + RotuloColuna(Coluna);
    // A caption of several items turned the single choice into the multiple one.
    const TOperadorFiltro dado = linha->Operadores.value(pedido);
    // A caption shared by several items turns Somente into MultiplaInclusao (and Exceto into
    // MultiplaExclusao), so the row's index differs from the one asked for without an error.
    const bool multipla = (dado == TOperadorFiltro::Somente && linha->OperadorEscolhido() == TOperadorFiltro::MultiplaInclusao)
                          || (dado == TOperadorFiltro::Exceto
                              && linha->OperadorEscolhido() == TOperadorFiltro::MultiplaExclusao);
    // Any other difference means the row fell back to a different operator, typically index 0
    // after empty values, so the given value counts as missing.
    if (linha->Operador != pedido && !multipla)
        return QStringLiteral("Valor ausente para \"") + TextoOperador(dado) + QStringLiteral("\" em ")
               + RotuloColuna(Coluna);
    return ValorAusente(*linha);
}

QString ErroValoresFiltro(const TModeloConsulta &Modelo, int *Fonte, int *Linha)
{
    // Sources and rows are scanned in order, and the first error found is returned.
    for (int f = 0; f < Modelo.QuantidadeFontes(); ++f) {
        const TFonteConsulta &fonte = Modelo.Fontes().at(f);
        for (int i = 0; i < fonte.Filtros.size(); ++i) {
            const TLinhaFiltro &l = fonte.Filtros.at(i);
            // Rows left on index 0 filter nothing and are never reported.
            if (l.Operador == 0)
                continue;
            // A value is missing where the row filters by itself: not a function's
            // parameter (the parameter check names those), not the hour beside a date, not
            // a table that the unique search fixes.
            const QString erro = !l.ErroValor.isEmpty()                                    ? l.ErroValor
                                 : l.Parametro || l.Filtro == u"H" || fonte.BuscaUnica.Checked ? QString()
                                                                                             : ValorAusente(l);
            if (erro.isEmpty())
                continue;
            // The out-parameters are optional and are written only when an error is returned.
            if (Fonte)
                *Fonte = f;
            if (Linha)
                *Linha = i;
            return erro;
        }
    }
    return {};
}

TTipoLinhaFiltro TipoDaLinha(const TLinhaFiltro &Linha)
{
    TTipoLinhaFiltro t;
    t.TipoFiltro = Linha.TipoFiltro;
    t.Filtro = Linha.Filtro;
    t.Parametro = Linha.Parametro;
    // A result-origin row with no table is a calculated result column.
    t.CalculadaResultado = Linha.Origem == u"F" && Linha.Arquivo.isEmpty();
    return t;
}

TFiltroSalvo LeFiltroSalvo(const QString &Linha)
{
    TFiltroSalvo s;
    // Reads the fields in the order LinhaFiltroSalva writes them after its "30;" head: table,
    // field, operator index, De and Ate. LeLinhaFormato moves pos on after each field.
    int pos = 4;
    LeLinhaFormato(Linha, pos, s.CodTab);
    LeLinhaFormato(Linha, pos, s.NomCpo);
    LeLinhaFormato(Linha, pos, s.Filtro);
    LeLinhaFormato(Linha, pos, s.De);
    LeLinhaFormato(Linha, pos, s.Ate);
    return s;
}

std::optional<TFiltroSalvo> FiltroDaLinha(const QString &Linha)
{
    // Empty lines, "99" and "00" carry no filter, so the row is built as if nothing was saved.
    if (Linha.isEmpty() || Linha == u"99" || Linha == u"00")
        return std::nullopt;
    return LeFiltroSalvo(Linha);
}

TFiltroSalvo FiltroDado(const TColunaDicionario &Coluna, const QString &Filtro, const QString &De,
                        const std::optional<QString> &Ate)
{
    // When no Ate is given, both ends take De, as a one-value filter needs.
    return {Coluna.CODTAB, Coluna.NOMCPO, Filtro, De, Ate.value_or(De)};
}

QStringList ItensDominio(const TDicionario &Dicionario, const TColunaDicionario &Coluna)
{
    QStringList itens;
    // A column with no domains yields an empty list, and its row has nothing to choose.
    if (Coluna.NUMDOM <= 0)
        return itens;
    GravaLog(QStringLiteral("CriaListaFiltros - Le os dominios"));
    for (const TDominioDicionario *d : Dicionario.Dominios(Coluna.CODTAB, Coluna.NOMCPO)) {
        // Each item starts with the trimmed caption; the code is appended after a tab only for the
        // column types handled below.
        QString item = d->DESDOM.trimmed();
        // Integer code for numeric columns without decimals, CODCHR for one-character text, CODSTR
        // for longer text. Other types keep the bare caption, which ValorDoItem then returns as
        // the value.
        if (Contem(QStringLiteral("FGNS"), Coluna.TIPCPO) && Coluna.NUMDEC == 0)
            item += u'\t' + QString::number(d->CODINT);
        else if (Coluna.TIPCPO == u"A" && Coluna.TAMCPO == 1)
            item += u'\t' + d->CODCHR;
        else if (Coluna.TIPCPO == u"A" && Coluna.TAMCPO > 1)
            item += u'\t' + d->CODSTR;
        itens << item;
    }
    return itens;
}

QString ValorDoItem(const QString &Item)
{
    // Everything after the first tab, so a value may itself contain tabs; an item with no tab is
    // its own value.
    const qsizetype tab = Item.indexOf(u'\t');
    return tab < 0 ? Item : Item.mid(tab + 1);
}

QString NormalizaDeLista(const QString &De)
{
    QString s = De;
    // Drops one space after "(" and three, four or five spaces before ")". Longer runs are
    // replaced first, so "( X     )" becomes "(X)" rather than "(X  )".
    s.replace(QStringLiteral("( "), QStringLiteral("("));
    s.replace(QStringLiteral("     )"), QStringLiteral(")"));
    s.replace(QStringLiteral("    )"), QStringLiteral(")"));
    s.replace(QStringLiteral("   )"), QStringLiteral(")"));
    return s;
}

QStringList ColunasDaLista(const QString &CodLis, const QString &ArqLis)
{
    // Outer-join marks "(+)" are removed and the text is uppercased, so the returned column names
    // are uppercase.
    QString cond = CodLis;
    cond.remove(QStringLiteral("(+)"));
    cond = cond.toUpper();
    const QString prefixo = ArqLis.trimmed().toUpper() + u'.';
    QStringList colunas;
    // Every occurrence of "TABLE." is taken. Example: CodLis "CLI.COD = P.CODCLI AND CLI.FIL =
    // P.FIL" with ArqLis "cli" gives ["COD", "FIL"].
    for (qsizetype i = cond.indexOf(prefixo); i >= 0; i = cond.indexOf(prefixo, i + 1)) {
        qsizetype fim = i + prefixo.size();
        // A name runs until a space or '=', or until the end of the text.
        while (fim < cond.size() && cond.at(fim) != u' ' && cond.at(fim) != u'=')
            ++fim;
        colunas << cond.mid(i + prefixo.size(), fim - i - prefixo.size());
    }
    return colunas;
}

QStringList ItensLista(const TDicionario &Dicionario, const QString &ArqLis, const QString &CodLis)
{
    const QString arquivo = ArqLis.trimmed();
    const QStringList colunas = ColunasDaLista(CodLis, arquivo);
    QString base = CodLis;
    base.remove(QStringLiteral("(+)"));
    base = base.trimmed();
    QStringList itens;
    for (const TItemListaDicionario *item : Dicionario.ItensLista(arquivo)) {
        QString cond = base;
        int pos = 2;  // the first character of CODIGO is skipped
        for (const QString &coluna : colunas) {
            QString valor;
            // Each column takes the next field of the item's CODIGO, in the order the columns
            // appear in the condition.
            LeLinhaFormato(item->CODIGO, pos, valor);
            const QString alvo = arquivo + u'.' + coluna;
            // Only the first case-insensitive occurrence of "TABLE.COLUMN" is replaced, by the
            // quoted value. For example, "CLI.COD = P.CODCLI" becomes "\"12\" = P.CODCLI" for an
            // item whose code is 12.
            const qsizetype i = cond.indexOf(alvo, 0, Qt::CaseInsensitive);
            if (i >= 0)
                cond.replace(i, alvo.size(), u'"' + valor + u'"');
        }
        // The item is caption, tab, then the bracketed condition, so ValorDoItem returns "(...)".
        // EscolheItens and EscolhasLidas compare with this form.
        itens << item->NOME + u'\t' + u'(' + cond + u')';
    }
    return itens;
}

TLinhaFiltro CriaListaFiltros(const TDicionario &Dicionario, const TColunaDicionario &Coluna, const QString &Filtro,
                              const QString &LinhaSalva, const TContextoFiltro &Contexto, const QString &NomeFuncao,
                              const QString &FuncaoPai)
{
    // Parses the saved text into a TFiltroSalvo (or none) and builds the row from that.
    return CriaListaFiltros(Dicionario, Coluna, Filtro, FiltroDaLinha(LinhaSalva), Contexto, NomeFuncao, FuncaoPai);
}

TLinhaFiltro CriaListaFiltros(const TDicionario &Dicionario, const TColunaDicionario &Coluna, const QString &Filtro,
                              const std::optional<TFiltroSalvo> &Salvo, const TContextoFiltro &Contexto,
                              const QString &NomeFuncao, const QString &FuncaoPai)
{
    GravaLog(QStringLiteral("CriaListaFiltros - Inicio"));
    TLinhaFiltro l;
    l.Origem = Contexto.Origem;
    l.TipoFiltro = Coluna.TIPFIL;
    l.TipoCampo = Primeira(Coluna.TIPCPO);
    l.Filtro = Filtro;
    l.Arquivo = Coluna.CODTAB;
    l.Campo = Coluna.EXPRES;
    l.NomCpo = Coluna.NOMCPO;
    l.TamCpo = Coluna.TAMCPO;
    l.NumDec = Coluna.NUMDEC;
    QString nomusu = Coluna.NOMUSU;
    nomusu.replace(u'~', u' ');
    l.Hint = nomusu;
    // The hour row shows no label of its own; it sits beside its date row and keeps the caption
    // only as hint.
    l.Label = Filtro == u"H" ? QString() : nomusu;
    // Columns whose expression TipoExpressao rates 0 are function parameters, and only they keep
    // FuncaoPai.
    l.Parametro = TipoExpressao(Coluna.EXPRES) == 0;
    l.NomeFuncao = NomeFuncao;
    l.FuncaoPai = l.Parametro ? FuncaoPai : QString();
    const TTipoLinhaFiltro tipo = TipoDaLinha(l);
    l.Operadores = OperadoresDaLinha(tipo);

    const int inicialParametro = IndiceInicialParametro(tipo, l.Campo, l.TipoCampo);
    // Starting index before any saved line: a parameter's initial operator, 1 for "B" origin, 0
    // otherwise.
    l.Operador = l.Parametro ? inicialParametro : (l.Origem == u"B" ? 1 : 0);

    // The saved values.
    const bool salva = Salvo.has_value();
    TFiltroSalvo s;
    if (salva) {
        s = *Salvo;
        // An empty FILTRO is "Todos"; anything but an index of the list is logged and read
        // as "Todos".
        const QString filtro = s.Filtro.trimmed();
        // An empty FILTRO means index 0; any other text must be a whole number.
        const std::optional<int> lido = filtro.isEmpty() ? std::optional<int>(0) : LeInteiro(filtro);
        int f = lido.value_or(0);
        if (!lido || !IndiceOperadorValido(tipo, f)) {
            GravaLog(QStringLiteral("CriaListaFiltros - Nao encontrado índice ") + s.Filtro
                         + QStringLiteral(" no combo de opcoes de filtro. Assumido o valor \"0\", TipDad = ") + Filtro,
                     true, true);
            f = 0;
        }
        // The values as the column holds them (dates, codes, numbers): a value it cannot
        // hold keeps the row's operator and marks the row.
        if (l.Origem != u"F" && f > 0)
            l.ErroValor = LeValoresFiltro(Dicionario, Coluna, l, f, s.De, s.Ate, Contexto.VersaoFormato);
        s.Filtro = QString::number(f);
        const TOperadorFiltro salvo = l.Operadores.value(f, TOperadorFiltro::Todos);
        // Logic columns ("L") keep their saved index even without values.
        const bool excecao = l.TipoCampo == u"L";
        // "Vazio" and "Preenchido" take no value: neither a date nor a time.
        const bool semValores = salvo == TOperadorFiltro::Vazio || salvo == TOperadorFiltro::Preenchido;
        // Vazio and Preenchido are exempt here because they need no value.
        const bool semValor = s.De.isEmpty() && s.Ate.isEmpty() && !semValores;
        const QString valores = s.De + u';' + s.Ate;
        // Looks for a ':' anywhere in the raw saved fields, so a time in either end marks the line
        // as holding one.
        const bool hora = (Salvo->CodTab + Salvo->NomCpo + Salvo->Filtro + valores).contains(u':');
        if (!excecao && semValor && l.ErroValor.isEmpty())
            s.Filtro = QStringLiteral("0");
        // A date-time row whose values have no '/' holds no date, and an hour row with no ':'
        // holds no time; both fall back to "0".
        if (!excecao && !semValores && l.ErroValor.isEmpty()
            && ((Filtro == u"@" && !valores.contains(u'/')) || (Filtro == u"H" && !hora)))
            s.Filtro = QStringLiteral("0");
    }

    // Result-origin rows take values from the context; its index is used only when the row's list
    // accepts it.
    if (l.Origem == u"F") {
        s.De = Contexto.FiltroDe;
        s.Ate = Contexto.FiltroAte;
        if (IndiceOperadorValido(tipo, Contexto.FiltroIdx))
            l.Operador = Contexto.FiltroIdx;
    }

    // The editors.
    const int posicao = QStringLiteral("DVIAL").indexOf(Primeira(l.TipoFiltro));
    if (posicao == 0 || posicao == 1) {
        if (posicao == 0) {
            l.Itens = ItensDominio(Dicionario, Coluna);
            EscolheItens(l, s.De, false);
        } else {
            l.ArqLista = Coluna.ARQLIS;
            // A refused value list keeps the saved text as is; otherwise version-2 spacing is
            // normalized before matching items.
            const QString de = Contexto.VersaoFormato == 2 && l.ErroValor.isEmpty() ? NormalizaDeLista(s.De) : s.De;
            l.Itens = ItensLista(Dicionario, Coluna.ARQLIS, Coluna.CODLIS);
            EscolheItens(l, de, true);
            // A value list with no items cannot be used: the row is disabled and has no editor.
            if (l.Itens.isEmpty()) {
                l.Enabled = false;
                l.SemEditor = true;
            }
        }
    } else if (posicao == 2) {
        if (RowPicker(l)) {
            // The hour row always starts empty; saved values of the line feed only the date row.
            if (Filtro == u"H" || s.De.isEmpty()) {
                l.ValorDe = ValorPicker(Filtro, QString());
                l.ValorAte = ValorPicker(Filtro, QString());
            } else {
                l.ValorDe = ValorPicker(Filtro, s.De);
                l.ValorAte = ValorPicker(Filtro, s.Ate);
            }
        } else {
            // Typed rows that are not pickers keep the saved text unchanged.
            l.ValorDe = s.De;
            l.ValorAte = s.Ate;
        }
    } else if (posicao == 3 || posicao == 4) {
        // A blank text becomes an empty string, so ValorAusente sees no value.
        l.ValorDe = s.De.trimmed().isEmpty() ? QString() : s.De;
    } else {
        bool ok = false;
        const int f = s.Filtro.toInt(&ok);
        // Only a logical row saved with a non-zero operator gets an editor; every other unknown
        // kind has none.
        l.SemEditor = !(l.TipoFiltro == u"Y" && salva && ok && f != 0);
    }

    // The operator from the saved line.
    if (salva) {
        GravaLog(QStringLiteral("CriaListaFiltros - Liga um filtro se for leitura de formatos"));
        GravaLog(QStringLiteral("De: ") + s.De + QStringLiteral(" Ate: ") + s.Ate + QStringLiteral(" Situacao: ")
                 + QString::number(Contexto.Situacao));
        const int f = s.Filtro.toInt();
        // The saved index is used when the line holds a value, a non-zero index, or when Situacao
        // is 2; otherwise the row starts on index 1.
        if (!s.De.isEmpty() || !s.Ate.isEmpty() || f != 0 || Contexto.Situacao == 2)
            l.Operador = f;
        else
            l.Operador = 1;
        if (l.Parametro && l.Operador == 0)
            l.Operador = inicialParametro;
        // An index the row's list does not offer falls back to 0.
        if (!IndiceOperadorValido(tipo, l.Operador))
            l.Operador = 0;
    }

    // Enabling: the editors wait for an operator; a parameter's are enabled unless a
    // saved format is run with a value in them.
    l.EditoresHabilitados = l.Parametro && !(Contexto.Situacao == 2 && salva && !s.De.isEmpty());
    // Outside editing, a domain or list row whose item is already chosen is locked.
    if (!Contexto.Edicao && (posicao == 0 || posicao == 1) && l.ItemEscolhido >= 0)
        l.Enabled = false;
    // A refused value stays open to mending.
    if (Contexto.Situacao == 2 && posicao == 2 && !s.De.isEmpty() && s.Filtro != u"0" && l.Origem != u"F"
        && l.ErroValor.isEmpty())
        l.Enabled = false;
    // A "B" origin row with a single item has it chosen by default.
    if (l.Origem == u"B" && (posicao == 0 || posicao == 1) && l.Itens.size() == 1)
        l.ItemEscolhido = 0;
    // A disabled row never has enabled editors, whatever was decided above.
    if (!l.Enabled)
        l.EditoresHabilitados = false;

    GravaLog(QStringLiteral("CriaListaFiltros - ComboPrincipal: ") + l.Arquivo + u'.' + l.NomCpo + QStringLiteral("-> ")
             + TextoOperador(l.OperadorEscolhido()));
    GravaLog(QStringLiteral("CriaListaFiltros - Fim"));
    return l;
}

void CriaFiltrosFonte(const TDicionario &Dicionario, TFonteConsulta &Fonte, const TContextoFiltro &Contexto,
                      const TFiltroDaColuna &Salvo)
{
    // funcao and captionFuncao carry over from a function column to the parameter columns that
    // follow it in dictionary order.
    QString funcao, captionFuncao, grupoFuncoes;
    bool primeiroGrupo = true;
    for (const TColunaDicionario *c : Dicionario.Colunas(Fonte.Codigo)) {
        // Columns with no expression or no caption are skipped before any group or function
        // bookkeeping.
        if (c->EXPRES.isEmpty() || c->NOMUSU.isEmpty())
            continue;
        const int tipo = TipoExpressao(c->EXPRES);
        // A function column with a ':' in its expression has parameters; its parameter rows are
        // grouped under "Funcões" and take its caption.
        const bool comParametros = c->IS_FUNCAO == 1 && c->EXPRES.contains(u':');
        // A function column starts a function; any later non-parameter column ends it; parameter
        // columns (type 0) keep it.
        if (c->IS_FUNCAO == 1) {
            funcao = c->NOMCPO;
            captionFuncao = comParametros ? QString(c->NOMUSU).replace(u'~', u' ') : QString();
        } else if (tipo != 0) {
            funcao.clear();
            captionFuncao.clear();
        }

        // The group the row lies in.
        QString codGrupo = c->CODGRU, grupo;
        if (comParametros) {
            grupo = QStringLiteral("Funcões");
            codGrupo = QStringLiteral("Funcões");
        } else if (const TGrupoDicionario *g = Dicionario.Grupo(c->CODTAB, c->CODGRU);
                   g && !(c->CODGRU == u"--" && !primeiroGrupo)) {
            grupo = g->DESGRU.isEmpty() ? QStringLiteral("Dados") : g->DESGRU;
        }
        // Cleared after the first column with an expression, whether or not that column gets a
        // row.
        primeiroGrupo = false;

        // Columns with no filter kind, or memo columns ("M"), get no row, but they have already
        // updated the function and group state.
        if (c->TIPFIL.isEmpty() || c->TIPCPO == u"M")
            continue;
        std::optional<TFiltroSalvo> salvo = Salvo ? Salvo(*c) : std::nullopt;
        // A format run without a saved line shows parameters only, each with an empty saved line,
        // so every parameter is present.
        if (!salvo && !Contexto.Edicao) {
            // A format run shows the rows it filters, and every parameter.
            if (tipo != 0)
                continue;
            salvo = TFiltroSalvo{c->CODTAB, c->NOMCPO, {}, {}, {}};
        }

        // The query field with the same physical name and table, or -1 when the column is not
        // among the fields.
        int campo = -1;
        for (int i = 0; i < Fonte.Campos.size(); ++i)
            if (Fonte.Campos.at(i).NomCpoFis == c->NOMCPO && Fonte.Campos.at(i).Arquivo == c->CODTAB) {
                campo = i;
                break;
            }

        // A date-time column yields a "@" row followed at once by its "H" row;
        // ComboBoxFiltroCloseUp relies on that adjacency.
        const QStringList filtros = c->TIPDAD == u"@" ? QStringList{QStringLiteral("@"), QStringLiteral("H")}
                                                      : QStringList{c->TIPDAD};
        for (const QString &f : filtros) {
            TLinhaFiltro l = CriaListaFiltros(Dicionario, *c, f, salvo, Contexto,
                                              tipo == 0 || comParametros ? captionFuncao : QString(), funcao);
            l.CodGrupo = codGrupo;
            l.Grupo = grupo;
            // Parameter rows have no field of their own.
            l.IndiceCampo = tipo == 0 ? -1 : campo;
            if (l.Parametro && !grupo.isEmpty())
                l.CapParametro = grupo;
            // A field's IndiceFiltro points at its date row, never at the hour row.
            if (campo >= 0 && f != u"H")
                Fonte.Campos[campo].IndiceFiltro = int(Fonte.Filtros.size());
            // A value list without items leaves nothing to choose from the field either.
            if (campo >= 0 && l.SemEditor && !l.Enabled)
                Fonte.Campos[campo].Enabled = false;
            Fonte.Filtros << l;
        }
    }
    // After every row exists, each non-hour row applies its operator; hour rows are handled
    // through the date row before them.
    for (int i = 0; i < Fonte.Filtros.size(); ++i)
        if (Fonte.Filtros.at(i).Filtro != u"H")
            ComboBoxFiltroCloseUp(Fonte, i);
}

namespace {
// The parameter rows of the function of row Linha follow its operator and its field.
void habiliteGrupoDaFuncao(TFonteConsulta &Fonte, int Linha)
{
    const TLinhaFiltro &funcao = Fonte.Filtros.at(Linha);
    // Only function rows that are not parameters drive a group; other rows leave their parameters
    // untouched.
    if (funcao.Parametro || funcao.NomeFuncao.isEmpty())
        return;
    const bool marcado = funcao.IndiceCampo >= 0 && funcao.IndiceCampo < Fonte.Campos.size()
                         && Fonte.Campos.at(funcao.IndiceCampo).Checked;
    // Parameters are enabled when the function's field is checked or when the function row filters
    // (operator index not 0).
    const bool habilita = marcado || funcao.Operador != 0;
    const QString nome = funcao.NomCpo;
    // Parameters are matched to their function by FuncaoPai equal to the function column's field
    // name.
    for (TLinhaFiltro &l : Fonte.Filtros)
        if (l.Parametro && l.FuncaoPai == nome)
            l.GrupoHabilitado = habilita;
}
} // namespace

void HabiliteGrupoFiltro(TFonteConsulta &Fonte, int IndiceCampo)
{
    // Field indexes out of range, and fields with no filter row, are ignored.
    if (IndiceCampo < 0 || IndiceCampo >= Fonte.Campos.size())
        return;
    const int linha = Fonte.Campos.at(IndiceCampo).IndiceFiltro;
    if (linha >= 0 && linha < Fonte.Filtros.size())
        habiliteGrupoDaFuncao(Fonte, linha);
}

void ComboBoxFiltroCloseUp(TFonteConsulta &Fonte, int Indice, bool Escolhido)
{
    // Out-of-range indexes and unconfirmed choices do nothing, not even the function group update.
    if (!Escolhido || Indice < 0 || Indice >= Fonte.Filtros.size())
        return;
    // Every path that gets past the first check ends by updating the function's parameter group.
    const auto fim = [&] { habiliteGrupoDaFuncao(Fonte, Indice); };
    {
        TLinhaFiltro &l = Fonte.Filtros[Indice];
        // Logic columns and rows with no editor keep their index; only the group is updated.
        if (l.TipoCampo == u"L" || l.SemEditor) {
            fim();
            return;
        }
    }
    TLinhaFiltro &l = Fonte.Filtros[Indice];
    const TTipoLinhaFiltro tipo = TipoDaLinha(l);
    // EscolhaOperador settles the index and tells which editors, ends and period the operator
    // uses; the row takes the settled index.
    TEscolhaOperador e = EscolhaOperador(tipo, l.Operador);
    l.Operador = e.Indice;

    if (FiltroData(l.Filtro)) {
        // For a table-origin date-time row, the hour row after it follows the operator: it is
        // enabled and updated recursively, or turned off for Vazio and Preenchido.
        if (l.Filtro == u"@" && l.Origem == u"T" && Indice + 1 < Fonte.Filtros.size()
            && Fonte.Filtros.at(Indice + 1).Filtro == u"H") {
            TLinhaFiltro &hora = Fonte.Filtros[Indice + 1];
            if (e.Operador != TOperadorFiltro::Vazio && e.Operador != TOperadorFiltro::Preenchido) {
                hora.Enabled = true;
                ComboBoxFiltroCloseUp(Fonte, Indice + 1);
            } else {
                hora.Enabled = false;
                hora.EditoresHabilitados = false;
                if (hora.TipoFiltro == u"I")
                    hora.AteHabilitado = false;
            }
        }
        TLinhaFiltro &d = Fonte.Filtros[Indice];
        // A period operator fills both pickers itself; TPickerLinha writes straight into ValorDe
        // and ValorAte, keeping any time of day. The source's last period is passed along.
        if (e.DefinePeriodo) {
            TPickerLinha inicio(d.ValorDe), fimPeriodo(d.ValorAte);
            DefinePeriodo(e.Periodo, inicio, fimPeriodo, Fonte.UltimoPeriodo);
        }
    }
    TLinhaFiltro &r = Fonte.Filtros[Indice];
    if (Primeira(r.TipoFiltro) == u"D" || Primeira(r.TipoFiltro) == u"V")
        r.MultiplaEscolha = e.MultiplaEscolha;
    // Editors are on only when the operator uses them and the row is enabled.
    r.EditoresHabilitados = e.Editores && r.Enabled;
    if (r.TipoFiltro == u"I") {
        r.MostraAte = e.MostraAte;
        // Date rows always have their "Até" end usable when editors are on; other typed rows only
        // when the operator shows it.
        r.AteHabilitado = (FiltroData(r.Filtro) || e.MostraAte) && r.EditoresHabilitados;
    }
    fim();
}

void ValorFiltro(const TLinhaFiltro &Linha, const QString &Padrao, QString &De, QString &Ate)
{
    // Fills De and Ate in the text form that is saved; Padrao fills Ate where a row has no second
    // end. Kinds not handled leave De and Ate as passed.
    const QString kind = Primeira(Linha.TipoFiltro);
    if (kind == u"D" || kind == u"V") {
        if (!Linha.MultiplaEscolha && Linha.ItemEscolhido < 0)
            De.clear();
        else if (Linha.MultiplaEscolha && !Linha.Selecionados.isEmpty())
            De = Linha.Selecionados.join(u',').remove(u' ');
        else if (!Linha.MultiplaEscolha && !Linha.Itens.value(Linha.ItemEscolhido).trimmed().isEmpty())
            De = ValorDoItem(Linha.Itens.at(Linha.ItemEscolhido));
        else
            De.clear();
        Ate = Padrao;
    } else if (kind == u"I") {
        // Picker rows on a date column print their values; the hour row prints HH:mm, and null
        // values print as empty.
        if (FiltroData(Linha.TipoCampo) && RowPicker(Linha)) {
            if (Linha.Filtro != u"H") {
                De = TextoDataFiltro(Linha.ValorDe);
                Ate = TextoDataFiltro(Linha.ValorAte);
            } else {
                const QTime de = Linha.ValorDe.toTime(), ate = Linha.ValorAte.toTime();
                De = de.isValid() ? de.toString(QStringLiteral("HH:mm")) : QString();
                Ate = ate.isValid() ? ate.toString(QStringLiteral("HH:mm")) : QString();
            }
        } else if (Linha.Filtro.isEmpty() || Contem(QStringLiteral("AN09"), Linha.Filtro)) {
            De = Linha.ValorDe.toString();
            Ate = Linha.ValorAte.toString();
        }
    } else if (kind == u"A" || kind == u"L") {
        De = Linha.ValorDe.toString();
        Ate = Padrao;
    }
}

QString LinhaFiltroSalva(const TLinhaFiltro &Linha, const QString &Padrao)
{
    QString de, ate = Padrao;
    ValorFiltro(Linha, Padrao, de, ate);
    // Example: table "PED", field "VLTOT", operator 3, De "10" and Ate "20" give
    // "30;PED;VLTOT;3;10;20", which LeFiltroSalvo reads back.
    return QStringLiteral("30;") + Linha.Arquivo + u';' + Linha.NomCpo + u';' + QString::number(Linha.Operador) + u';'
           + de + u';' + ate;
}

std::optional<TNumeroSQL> NumeroDigitado(const QString &Texto)
{
    QString t = Texto.trimmed();
    // Without a comma the text goes to NumeroSQL unchanged, so "1.5" is read with a decimal point.
    if (t.contains(QLatin1Char(','))) {
        // Beside the decimal comma a "." only groups thousands, in threes before it.
        static const QRegularExpression grupos(QStringLiteral("^[+-]?\\d{1,3}(\\.\\d{3})+,\\d*$"));
        // With a comma, dots must group thousands in threes: "1.234,5" becomes "1234.5", while
        // "1.23,4" and "12.345.6,0" are refused.
        if (t.contains(QLatin1Char('.')) && !grupos.match(t).hasMatch())
            return std::nullopt;
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    return NumeroSQL(t);
}

QString RotuloLinhaFiltro(const TLinhaFiltro &Linha)
{
    // Label first, then Hint (the hour row has only a hint), then the field name.
    QString nome = Linha.Label.isEmpty() ? Linha.Hint : Linha.Label;
    if (nome.isEmpty())
        nome = Linha.NomCpo;
    QString r = u'"' + nome + u'"';
    if (!Linha.Arquivo.isEmpty())
        r += QStringLiteral(" (") + Linha.Arquivo + u'.' + Linha.NomCpo + u')';
    return r;
}

QString LeNumeroFiltro(const TLinhaFiltro &Linha, const QString &Texto, TNumeroSQL *Numero)
{
    try {
        // The number is written only when it is accepted and a pointer was given.
        const TNumeroSQL n = NumeroLido(Linha, Texto);
        if (Numero)
            *Numero = n;
    } catch (const TValorRecusado &r) {
        return r.Mensagem;
    }
    return {};
}

QString DefinaValorFiltro(TLinhaFiltro &Linha, bool Ate, const QString &Texto)
{
    const QString t = Texto.trimmed();
    // The raw text is the default value, so non-picker rows store what was typed.
    QVariant novo = Texto;
    try {
        if (Linha.TipoFiltro == u"I" && RowPicker(Linha)) {
            if (t.isEmpty())
                novo = ValorPicker(Linha.Filtro, QString());
            else if (Linha.Filtro == u"H")
                novo = HoraLida(t, Linha);
            else
                novo = ValorPicker(Linha.Filtro, DataLida(t, Linha));
            // "Até" before "De" is taken in ascending order by the condition.
        } else if (!t.isEmpty() && LeNumeros(Linha)) {
            // Numbers are only checked; the row stores the text as typed.
            NumeroLido(Linha, t);
        }
    } catch (const TValorRecusado &r) {
        return r.Mensagem;
    }
    (Ate ? Linha.ValorAte : Linha.ValorDe) = novo;
    return {};
}

bool VerifiqueFiltros(TModeloConsulta &Modelo, const std::function<bool(const QString &)> &Pergunta, bool *FiltroLogico)
{
    // FiltroLogico reports whether any logical ("Y") row has a non-zero operator.
    if (FiltroLogico)
        *FiltroLogico = false;
    for (TFonteConsulta &f : Modelo.Fontes()) {
        for (TLinhaFiltro &l : f.Filtros) {
            // Rows with no editor are skipped, except logical rows, which are counted above.
            if (l.SemEditor && l.TipoFiltro != u"Y")
                continue;
            if (l.TipoFiltro == u"Y") {
                if (l.Operador > 0 && FiltroLogico)
                    *FiltroLogico = true;
                continue;
            }
            const TOperadorFiltro operador = l.OperadorEscolhido();
            // A daily filter reads one day: Ate is set to the day of De, with any time dropped.
            if (operador == TOperadorFiltro::Diario) {
                l.ValorAte = l.ValorDe.typeId() == QMetaType::QDateTime ? QVariant(l.ValorDe.toDateTime().date())
                                                                          : l.ValorDe;
                continue;
            }
            // A memo column ("4") with typed text asks for confirmation before "starts with" style
            // operators.
            if (l.TipoCampo == u"4" && l.ValorDe.typeId() == QMetaType::QString && !l.ValorDe.toString().isEmpty()) {
                QString pergunta;
                const QString inicio = QStringLiteral("O campo ") + l.Label + QStringLiteral(" é do tipo memo, ") + CrLf
                                       + QStringLiteral("e pode conter caracteres de controle misturados com o texto")
                                       + CrLf;
                const QString fimTexto = CrLf + CrLf + QStringLiteral("Deseja continuar mesmo assim?");
                if (operador == TOperadorFiltro::SoIniciaCom)
                    pergunta = inicio + QStringLiteral("Por isso talvez você não encontre dado algum.") + CrLf + CrLf
                               + QStringLiteral("Recomendável usar contém ao invéz de Inicia com.") + fimTexto;
                else if (operador == TOperadorFiltro::NaoIniciaCom)
                    pergunta = inicio + QStringLiteral("Por isso talvez o resultado não seja o esperado.") + CrLf + CrLf
                               + QStringLiteral("Recomendável usar não contém ao invéz de Não Inicia com.") + fimTexto;
                // The first question ends the scan; its answer, or true when no callback is given,
                // is the result.
                if (!pergunta.isEmpty())
                    return Pergunta ? Pergunta(pergunta) : true;
            }
        }
    }
    return true;
}

bool VerifiqueParametros(const TModeloConsulta &Modelo, QString &Erros)
{
    Erros.clear();
    // A De equal to this day's text counts as missing, the same as an empty one.
    const QString dataZero = DataHoraParaTexto(QDate(1899, 12, 30));
    for (const TFonteConsulta &f : Modelo.Fontes()) {
        for (const TItemCampo &c : f.Campos) {
            // value() returns an empty row for an index out of range (including -1), whose empty
            // NomeFuncao means no function.
            const TLinhaFiltro *funcao = f.Filtros.value(c.IndiceFiltro).NomeFuncao.isEmpty()
                                             ? nullptr
                                             : &f.Filtros.at(c.IndiceFiltro);
            // Parameters are checked only for functions that are used: field checked or function
            // row filtering.
            if (!funcao || !(c.Checked || funcao->Operador != 0))
                continue;
            for (const TLinhaFiltro &l : f.Filtros) {
                if (!l.Parametro || l.FuncaoPai != c.NomCpoFis)
                    continue;
                const TOperadorFiltro operador = l.OperadorEscolhido();
                const QString opcao = QStringLiteral("Opção: ") + TextoOperador(operador);
                // "Todos" and the second operator of the list ("Exceto", "Só se Contém",
                // "Não") give a parameter no value.
                using O = TOperadorFiltro;
                // These operators give a parameter no value, so choosing one is an error on its
                // own.
                if (operador == O::Todos || operador == O::Exceto || operador == O::SoContem || operador == O::Nao) {
                    Erros += opcao + QStringLiteral(" é inválida para campo tipo parâmetro!") + CrLf;
                } else if (!l.Campo.contains(u',') && FiltroData(l.TipoCampo) && !OperadorDataDiaria(operador)) {
                    Erros += opcao + QStringLiteral(" é inválida para campo tipo parâmetro de data diária!") + CrLf;
                } else if ((l.TipoFiltro == u"V" || l.TipoFiltro == u"D") && OperadorMultiplo(operador)) {
                    Erros += opcao + QStringLiteral(" é inválida para campo tipo parâmetro!") + CrLf;
                } else {
                    QString de, ate;
                    ValorFiltro(l, QStringLiteral("Nulo"), de, ate);
                    // ValorFiltro is called with "Nulo" as Padrao, and only De is tested; every
                    // missing parameter adds one line naming the function's caption.
                    if (de.isEmpty() || de == dataZero)
                        Erros += QStringLiteral("Informe todos os parâmetros para : ") + c.Caption + CrLf;
                }
            }
        }
    }
    return Erros.isEmpty();
}

void InstalaCriaFiltros(TAssistenteConsulta &Assistente)
{
    // The callback keeps a pointer, so the assistant must outlive it; rows are built with the
    // default context and no saved lines.
    TAssistenteConsulta *a = &Assistente;
    Assistente.CriaFiltros = [a](TFonteConsulta &Fonte) { CriaFiltrosFonte(a->Dicionario, Fonte); };
}

int FonteComBuscaUnicaVazia(const TModeloConsulta &Modelo)
{
    for (int f = 0; f < Modelo.QuantidadeFontes(); ++f) {
        const TBuscaUnica &b = Modelo.Fontes().at(f).BuscaUnica;
        // The first source with unique search on and no fragment chosen, or -1 if there is none.
        if (b.Checked && b.Fragmento.trimmed().isEmpty())
            return f;
    }
    return -1;
}

namespace {
QString tabelaDaBusca(const TFonteConsulta &Fonte, const TDicionario &Dicionario)
{
    const TTabelaDicionario *t = Dicionario.Tabela(Fonte.Codigo);
    // Shows the table name from the dictionary when it is known, otherwise the source code in both
    // places.
    return QStringLiteral("\"%1\" (%2)").arg(t ? t->NOMTAB.trimmed() : Fonte.Codigo, Fonte.Codigo);
}
} // namespace

QString TextoBuscaUnicaVazia(const TFonteConsulta &Fonte, const TDicionario &Dicionario)
{
    return QStringLiteral("Escolha em \"Busca único(a)\" os registros da busca única de %1, ou desmarque \"Único\".")
        .arg(tabelaDaBusca(Fonte, Dicionario));
}

QString TextoBuscaUnicaSemPessoa(const TFonteConsulta &Fonte, const TDicionario &Dicionario)
{
    return QStringLiteral("A análise fixa %1 em registros escolhidos na busca única, que o arquivo não guarda: "
                          "execute-a na janela e escolha os registros.")
        .arg(tabelaDaBusca(Fonte, Dicionario));
}

bool VerifiqueLinhasExecucao(TModeloConsulta &Modelo, const TContextoSessao *Sessao)
{
    // With no session, an empty context is used for messages.
    const TContextoSessao semSessao;
    const TContextoSessao &Contexto = Sessao ? *Sessao : semSessao;
    // Value errors come first, then memo confirmations, then parameters; the run stops at the
    // first failure.
    if (const QString erro = ErroValoresFiltro(Modelo); !erro.isEmpty()) {
        Contexto.Mensagem(TTipoMensagem::Erro, erro, QStringLiteral("Erro"));
        return false;
    }
    if (!VerifiqueFiltros(Modelo, [&](const QString &Pergunta) {
            return Contexto.Mensagem(TTipoMensagem::SimNao, Pergunta);
        }))
        return false;
    QString erros;
    if (!VerifiqueParametros(Modelo, erros)) {
        Contexto.Mensagem(TTipoMensagem::Erro, erros, QStringLiteral("Erro"));
        return false;
    }
    return true;
}

QString TextoDataFiltro(const QVariant &Valor)
{
    // A date-time prints with seconds, and with milliseconds only when it has some; a null one
    // prints empty.
    if (Valor.typeId() == QMetaType::QDateTime) {
        const QDateTime d = Valor.toDateTime();
        if (!d.isValid())
            return {};
        return d.toString(d.time().msec() != 0 ? QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")
                                               : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    const QDate d = Valor.toDate();
    // Other values are read as a day; anything that is not a valid date prints empty.
    return d.isValid() ? DataHoraParaTexto(d) : QString();
}
