/*
 * Keeps an expression in two forms for the expression builder. The internal text is the one that
 * gets edited, and each change derives the display text again from it through TraduzaParaDisplay,
 * using the column names set by DefinaDataSet. DefinaDataSet therefore comes before any expression
 * that names columns. Each button appends a piece through AdicioneTexto, which first pushes the
 * former text onto a newest-first history that Volte pops. DiagnosticoExpressao compiles an
 * internal expression with the evaluator, over an optional dataset, and turns a conversion or
 * parse error into a message with its position.
 */
#include "query/qvumonex.h"

#include "platform/dataset/dataset.h"

#include <algorithm>

namespace ombrix::query {

QStringList TMontadorExpressao::Categorias()
{
    return {QStringLiteral("Todos"),      QStringLiteral("Data & Hora"), QStringLiteral("Matem. & Trig."),
            QStringLiteral("Lógico"),     QStringLiteral("Informação"),  QStringLiteral("Funções"),
            QStringLiteral("Faixa")};
}

void TMontadorExpressao::DefinaDataSet(const dataset::Dataset *DataSet)
{
    // Both name lists are cleared first, so a null dataset leaves no columns offered.
    m_nomes = {};
    if (!DataSet)
        return;
    for (int i = 0; i < DataSet->fieldCount(); ++i) {
        const dataset::Field &f = DataSet->field(i);
        // The test takes the first six letters in any case, so "coluna3" gives "COLUNA" and is
        // offered, while "ID" is skipped.
        const QString prefixo = f.name.left(6).toUpper();
        if (prefixo != QLatin1String("COLUNA") && prefixo != QLatin1String("EXPRES") && prefixo != QLatin1String("PROPOR"))
            continue;
        // The internal name gets a blank on each side, the form field names take in the internal
        // expression. The display list is filled in the same pass, so both lists stay parallel by
        // index.
        m_nomes.NomesInternos << QLatin1Char(' ') + f.name + QLatin1Char(' ');
        QString rotulo = f.label();
        m_nomes.NomesDisplay << rotulo.replace(QLatin1Char('~'), QLatin1Char(' '));
    }
}

void TMontadorExpressao::DefinaExpressao(const QString &Display)
{
    m_display = Display;
    // Only the internal form is derived here and the display text is kept as given; EditeDisplay
    // then derives the display again from the internal form.
    m_interna = TraduzaParaInterno(Display, m_nomes);
}

void TMontadorExpressao::EditeDisplay(const QString &Display)
{
    DefinaExpressao(Display);
    atualize();
}

void TMontadorExpressao::atualize() { m_display = TraduzaParaDisplay(m_interna, m_nomes); }

void TMontadorExpressao::AdicioneTexto(const QString &Pedaco)
{
    // The text before the piece is saved at the front of the history, the entry Volte takes back
    // first.
    m_historico.prepend(m_interna);
    m_interna += Pedaco;
    atualize();
}

void TMontadorExpressao::AdicioneConstante(const QString &Texto, bool Numerica)
{
    // A non-numeric constant is wrapped in single quotes, so abc becomes 'abc', while 12 stays 12.
    AdicioneTexto(Numerica ? Texto : QLatin1Char('\'') + Texto + QLatin1Char('\''));
}

void TMontadorExpressao::AdicioneColuna(int Indice)
{
    // An index outside the offered columns appends nothing and records no history.
    if (Indice >= 0 && Indice < m_nomes.NomesInternos.size())
        AdicioneTexto(m_nomes.NomesInternos[Indice]);
}

void TMontadorExpressao::Volte()
{
    if (m_historico.isEmpty())
        return;
    // The newest saved text is restored and the undone text is not kept anywhere.
    m_interna = m_historico.takeFirst();
    atualize();
}

void TMontadorExpressao::Apague()
{
    // Nothing is pushed on the history here, so a Volte after Apague brings back the text as it
    // was before the last append.
    m_interna.clear();
    atualize();
}

QList<const TPSLibraryEntry *> TMontadorExpressao::Funcoes(int Categoria)
{
    QList<const TPSLibraryEntry *> lista;
    const TPSFunctionLibrary &b = FunctionLibrary();
    for (int i = 0; i < b.Count(); ++i) {
        const TPSLibraryEntry *e = b.GetEntry(i);
        // Category 0 takes every entry. Otherwise the first character of ArgumentCodes, read as a
        // number, must equal the index in Categorias; a code starting with "2" falls under "Matem.
        // & Trig.".
        if (Categoria == 0 || e->ArgumentCodes.left(1).toInt() == Categoria)
            lista << e;
    }
    // A stable sort keeps the library order among entries with equal names.
    std::stable_sort(lista.begin(), lista.end(),
                     [](const TPSLibraryEntry *a, const TPSLibraryEntry *b) { return a->Name < b->Name; });
    return lista;
}

QPair<QString, QString> TMontadorExpressao::DescricaoFuncao(const TPSLibraryEntry &Entrada)
{
    const int barra = Entrada.Description.indexOf(QLatin1Char('|'));
    if (barra < 0)
        return {Entrada.Description, QString()};
    return {Entrada.Description.left(barra), Entrada.Description.mid(barra + 1)};
}

bool TMontadorExpressao::AdicioneFuncao(const TPSLibraryEntry &Entrada, const TPergunta &Pergunta)
{
    // ArgumentCodes holds the category character first, so a code shorter than two characters
    // means no arguments and the bare name is appended. "2ab" asks two arguments.
    if (Entrada.ArgumentCodes.size() < 2) {
        AdicioneTexto(Entrada.Name);
        return true;
    }
    const int n = int(Entrada.ArgumentCodes.size()) - 1;
    QString argumentos;
    for (int i = 0; i < n; ++i) {
        QString arg;
        // Each question shows the call built so far, for example "ROUND(x, <Expr>". A cancel
        // returns before anything is appended, so the expression and the history stay unchanged.
        if (!Pergunta(Entrada.Name + QLatin1Char('(') + argumentos + QStringLiteral("<Expr>"), arg))
            return false;
        argumentos += arg;
        if (i < n - 1)
            argumentos += QStringLiteral(", ");
    }
    // The arguments arrive in display form, so the whole call is translated to internal form once
    // it is assembled.
    AdicioneTexto(TraduzaParaInterno(Entrada.Name + QLatin1Char('(') + argumentos + QLatin1Char(')'), m_nomes));
    return true;
}

bool TMontadorExpressao::AdicioneParenteses(const TPergunta &Pergunta)
{
    QString dentro;
    if (!Pergunta(m_interna + QStringLiteral("(<Expression>)"), dentro))
        return false;
    AdicioneTexto(QLatin1Char('(') + TraduzaParaInterno(dentro, m_nomes) + QLatin1Char(')'));
    return true;
}

} // namespace ombrix::query

namespace ombrix::query {
QString DiagnosticoExpressao(const QString &Interna, const dataset::Dataset *DataSet)
{
    // A blank expression gives no message instead of a parse error.
    if (Interna.trimmed().isEmpty())
        return {};
    TPSEvaluator av;
    std::unique_ptr<TPSEvDadosResultado> fonte;
    TPSEvDatasetList lista;
    // Without a dataset the evaluator gets no dataset list. The wrapper and the list live until
    // the return, which covers the SetExpression call that reads them.
    if (DataSet) {
        fonte = std::make_unique<TPSEvDadosResultado>(*DataSet);
        lista << fonte.get();
        av.Datasets = &lista;
    }
    try {
        // A conversion error thrown here and a parse error reported afterwards both come back as
        // "Posição n: message".
        av.SetExpression(Interna);
    } catch (const TPSEvConvertError &e) {
        return QStringLiteral("Posição %1: %2").arg(e.Position).arg(e.mensagem());
    }
    if (av.HasParseError())
        return QStringLiteral("Posição %1: %2").arg(av.ErrorPosition()).arg(av.ErrorMessage());
    return {};
}
} // namespace ombrix::query
