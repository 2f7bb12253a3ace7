/*
 * Reads an analysis file into a TDocumentoAnalise from either of its two forms, the XML document
 * or the sequential version-1 text. LeiaArquivoAnalise reads the bytes within a size bound, and
 * LeiaAnalise then sorts them. It strips a UTF-8 mark, refuses UTF-16 and compacted packages, and
 * sends "<?xml" input to the XML reader. Anything else goes to LeiaFormatoV1 and then AnaliseDeV1.
 * Each path fills a local document and moves it into the output only on success; otherwise the
 * refusal text goes to mensagem. The XML walk uses small path helpers over XNode and strict number
 * checks. The file also builds a new document's defaults, lists dictionary columns that no longer
 * exist, and encodes and reapplies tilde/blank differences in captions.
 */
#include "formats/qvuanalise.h"
#include "platform/leitura.h"
#include "core/qvupropcol.h"
#include "formats/qvuanalise_estado.h"
#include "formats/ucompact.h"

#include "platform/xml/erros.h"
#include "platform/xml/valores.h"
#include "platform/xml/xmltree.h"

#include <cmath>
#include <QFile>
#include <QRegularExpression>

using ombrix::xml::XNode;

QString NomeModuloFormato(TEdicaoFormato Edicao)
{
    // Each of the three editions maps to its module name; any other value gives an empty text.
    switch (Edicao) {
    case TEdicaoFormato::Dravik:
        return QStringLiteral("Dravik");
    case TEdicaoFormato::Lumera:
        return QStringLiteral("Lumera");
    case TEdicaoFormato::Selvane:
        return QStringLiteral("Selvane");
    }
    return {};
}

QString ValorDe(const TValoresXml &Valores, const QString &Nome)
{
    // The first pair with that name wins, and later duplicates are ignored. A missing name gives
    // an empty text, the same as an empty value.
    for (const auto &p : Valores)
        if (p.first == Nome)
            return p.second;
    return {};
}

QString TAbcAnalise::Faixa(int i) const
{
    // i must be 0, 1 or 2, since both tables have three entries.
    static const char *const padrao[] = {"70", "20", "10"};
    static const char *const nomes[] = {"Os Primeiros", "Os Seguintes", "Os Últimos"};
    const QString &t = i == 0 ? FaixaA : i == 1 ? FaixaB : FaixaC;
    // A blank band falls back to its default, so band A becomes "70".
    if (t.trimmed().isEmpty())
        return QString::fromLatin1(padrao[i]);
    const std::optional<double> v = LeDecimal(t);
    // A text that is no number, or is infinite or NaN, refuses the analysis with an ombrix::Erro
    // of type Formato that names the band.
    if (!v || !std::isfinite(*v))
        throw ombrix::Erro(QStringLiteral("Número inválido na faixa %1 do ABC (\"%2\"): \"%3\"")
                               .arg(QChar(u'A' + i), QString::fromUtf8(nomes[i]), t),
                           ombrix::TipoErro::Formato);
    // The number comes back with up to 15 significant digits and a decimal comma, so a value of
    // 12.5 yields "12,5".
    return QString::number(*v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
}

QStringList TDocumentoAnalise::TabelasDicionario() const
{
    QStringList r;
    // Skips the three pseudo tables and keeps the dictionary tables in document order.
    for (const auto &t : Tabelas)
        if (t.Nome != QLatin1String("_CON") && t.Nome != QLatin1String("_PER") && t.Nome != QLatin1String("VIRTUAL"))
            r << t.Nome;
    return r;
}

const TTabelaAnalise *TDocumentoAnalise::Tabela(const QString &Nome) const
{
    // The pointer points into Tabelas and is valid only until that list changes.
    for (const auto &t : Tabelas)
        if (t.Nome == Nome)
            return &t;
    return nullptr;
}

TTabelaAnalise &TDocumentoAnalise::TabelaOuNova(const QString &Nome)
{
    // An existing table is returned as is, so repeated calls never add a duplicate.
    for (auto &t : Tabelas)
        if (t.Nome == Nome)
            return t;
    // Dictionary tables go before the pseudo tables, which keep their order.
    int pos = int(Tabelas.size());
    const bool pseudo = Nome == QLatin1String("_CON") || Nome == QLatin1String("_PER") || Nome == QLatin1String("VIRTUAL");
    for (int i = 0; i < Tabelas.size(); ++i) {
        const QString &n = Tabelas[i].Nome;
        // A dictionary table goes before the first pseudo table, and _PER goes before VIRTUAL; any
        // other new pseudo table is appended. From [_CON, VIRTUAL], adding VENDAS gives [VENDAS,
        // _CON, VIRTUAL], and then adding _PER gives [VENDAS, _CON, _PER, VIRTUAL].
        if ((!pseudo && (n == QLatin1String("_CON") || n == QLatin1String("_PER") || n == QLatin1String("VIRTUAL")))
            || (Nome == QLatin1String("_PER") && n == QLatin1String("VIRTUAL"))) {
            pos = i;
            break;
        }
    }
    TTabelaAnalise t;
    t.Nome = Nome;
    Tabelas.insert(pos, t);
    // The reference is into the list, so a later insertion can move the element it names.
    return Tabelas[pos];
}

namespace {
// Children in the format's order; the names of the flags among them.
TValoresXml opcoesPadrao(const char *ordem, const QStringList &flags, const QStringList &textos = {})
{
    TValoresXml r;
    for (const QString &n : QString::fromLatin1(ordem).split(QLatin1Char(' ')))
        r << qMakePair(n, flags.contains(n) ? QStringLiteral("N") : textos.contains(n) ? QString() : QStringLiteral("0"));
    return r;
}
} // namespace

TValoresXml OpcoesSerieAbcPadrao()
{
    // These are the default ABC series options; the five named options are flags and every other
    // option is "0".
    return opcoesPadrao("TIPO GRAFICOCIRCULAR EXPANDIR FUNDOCOMUM SOMBRA ROTACAO ESTILOBAR DISPOSICAOBAR "
                        "DISPOSICAOAREA MARGEM LARGURA STAIR",
                        {QStringLiteral("GRAFICOCIRCULAR"), QStringLiteral("FUNDOCOMUM"), QStringLiteral("SOMBRA"),
                         QStringLiteral("MARGEM"), QStringLiteral("STAIR")});
}

TValoresXml OpcoesGeraisAbcPadrao()
{
    return opcoesPadrao("LEGLARGURA LEGORIENTACAO FUNDO CORINICIAL CORFINAL DIRECAO PAREDELATERAL PAREDEINFERIOR "
                        "PAREDEDEFUNDO ORTOGONAL DIMENSAO ZOOM ROTACAO ELEVACAO PERPECTIVA USAMARCA ESTILOMARCA "
                        "USALEGENDA",
                        {QStringLiteral("FUNDO"), QStringLiteral("ORTOGONAL"), QStringLiteral("USAMARCA"),
                         QStringLiteral("USALEGENDA")});
}

TValoresXml OpcoesSerieCuboPadrao()
{
    // The cube series list extends the ABC one, and the second list names its flags.
    return opcoesPadrao("TIPO GRAFICOCIRCULAR EXPANDIR FUNDOCOMUM SOMBRA ROTACAO ESTILOBAR DISPOSICAOBAR "
                        "DISPOSICAOAREA MARGEM LARGURA STAIR ESTILOPONTO USAPONTO DISPOSICAOLIN PERCENTUAL GRADIENTE "
                        "ALTURAVAR MEIOSETOR MEIAROSCA TRANSPARENCIA TAMANHO BORDAS PROFBAR CONTORNO MARCAS "
                        "MOSTRALIN COLUNA ANIMACAO",
                        QString::fromLatin1("GRAFICOCIRCULAR FUNDOCOMUM SOMBRA MARGEM STAIR USAPONTO GRADIENTE "
                                            "ALTURAVAR BORDAS CONTORNO MARCAS MOSTRALIN ANIMACAO")
                            .split(QLatin1Char(' ')));
}

TValoresXml OpcoesGeraisCuboPadrao()
{
    // The cube general options; TITULO and DESCRICAO are texts and start empty.
    return opcoesPadrao("LEGLARGURA LEGORIENTACAO LEGINFANGULO FUNDO CORINICIAL CORFINAL DIRECAO USACORPAREDE "
                        "MOSTRAPAREDES CORSERIES EXCLUIRNULO PAREDELATERAL PAREDEESQUERDA PAREDEINFERIOR "
                        "PAREDEDEFUNDO ORTOGONAL VIEW3D EXCLUIRGRADE EXCLUIREIXO DIMENSAO ZOOM ROTACAO ELEVACAO "
                        "PERPECTIVA USAMARCA ESTILOMARCA USALEGENDA THEME PALETACORES USATITULO USADESCRICAO "
                        "TITULO DESCRICAO",
                        QString::fromLatin1("FUNDO USACORPAREDE MOSTRAPAREDES EXCLUIRNULO ORTOGONAL VIEW3D "
                                            "EXCLUIRGRADE EXCLUIREIXO USAMARCA USALEGENDA USATITULO USADESCRICAO")
                            .split(QLatin1Char(' ')),
                        {QStringLiteral("TITULO"), QStringLiteral("DESCRICAO")});
}

TDocumentoAnalise NovaAnalise(TEdicaoFormato Edicao)
{
    // A fresh document holds the module name, the _CON and VIRTUAL tables, an Arial 8 print font,
    // and one group per export engine, in the order HTML, PDF, RTF, XLS, GIF, JPEG, BMP, EMF, WMF.
    TDocumentoAnalise d;
    d.Cabecalho.Modulo = NomeModuloFormato(Edicao);
    d.TabelaOuNova(QStringLiteral("_CON"));
    d.TabelaOuNova(QStringLiteral("VIRTUAL"));
    d.Impressao.Fonte = TFonteAnalise{QStringLiteral("Arial"), QStringLiteral("8")};
    auto par = [](const char *n, const char *v) { return qMakePair(QString::fromLatin1(n), QString::fromLatin1(v)); };
    TValoresXml html{par("EXPORTIMAGES", "S")};
    if (Edicao != TEdicaoFormato::Dravik)
        html << par("SINGLEFILE", "S");
    // The HTML options keep this order after EXPORTIMAGES and the optional SINGLEFILE.
    html << par("OPTIMIZEFORIE", "N") << par("OUTPUTIMAGEFORMAT", "1") << par("JPEGQUALITY", "100")
         << par("EXPORTTEXT", "S") << par("PAGEENDLINES", "S") << par("NAVIGATORTYPE", "0") << par("TITLE", "")
         << par("SUBJECT", "") << par("SOURCEDPI", "-1") << par("IMAGEPIXELFORMAT", "6");
    auto &e = d.Impressao.Exportacao;
    e << qMakePair(QStringLiteral("HTML"), html);
    e << qMakePair(QStringLiteral("PDF"),
                   TValoresXml{par("EXPORTIMAGES", "S"), par("EXPORTTEXT", "S"), par("JPEGQUALITY", "100"),
                               par("SOURCEDPI", "-1"), par("OUTPUTIMAGEFORMAT", "1"), par("IMAGEPIXELFORMAT", "6"),
                               par("SUBJECT", ""), par("COMPRESSED", "S")});
    e << qMakePair(QStringLiteral("RTF"),
                   TValoresXml{par("EXPORTIMAGES", "S"), par("EXPORTTEXT", "S"), par("OUTPUTIMAGEFORMAT", "1"),
                               par("JPEGQUALITY", "100"), par("SOURCEDPI", "-1"), par("IMAGEPIXELFORMAT", "6"),
                               par("SUBJECT", "")});
    e << qMakePair(QStringLiteral("XLS"), TValoresXml{par("EXPORTTEXT", "S"), par("EXPORTIMAGES", "S")});
    e << qMakePair(QStringLiteral("GIF"), TValoresXml{par("MONOCHROME", "N"), par("PIXELFORMAT", "6")});
    e << qMakePair(QStringLiteral("JPEG"), TValoresXml{par("MONOCHROME", "N"), par("PIXELFORMAT", "6"),
                                                       par("PROGRESSIVEENCODING", "N"), par("QUALITY", "100")});
    e << qMakePair(QStringLiteral("BMP"), TValoresXml{par("MONOCHROME", "N"), par("PIXELFORMAT", "6")});
    e << qMakePair(QStringLiteral("EMF"), TValoresXml{});
    e << qMakePair(QStringLiteral("WMF"), TValoresXml{});
    return d;
}

QString TextoNaoFoiPossivelAbrir(const QString &caminho, const QString &erro)
{
    return QStringLiteral("Não foi possível abrir o arquivo:\r\n") + caminho + QStringLiteral("\r\n") + erro;
}

QStringList ColunasDesconhecidasAnalise(const TDocumentoAnalise &Doc,
                                        const std::function<bool(const QString &, const QString &)> &Existe)
{
    QStringList r;
    // Only columns of dictionary tables are asked about, since the pseudo tables are not in this
    // list.
    const QStringList tabelas = Doc.TabelasDicionario();
    auto pergunta = [&](const QString &Tabela, const QString &Campo) {
        // A day, month or year of a date is listed as "TAB.COLUNA(DIA)".
        const QString Coluna = Campo.section(QLatin1Char('('), 0, 0).trimmed();
        const QString nome = Tabela + QLatin1Char('.') + Coluna;
        // A column is skipped when it is empty, when its table is not a dictionary table, when it
        // is BI_CONTADOR in any case, or when it is already listed. Existe is asked only after all
        // of these checks, so it is never asked twice about a listed column.
        if (Coluna.isEmpty() || !tabelas.contains(Tabela) || Coluna.compare(QLatin1String("BI_CONTADOR"), Qt::CaseInsensitive) == 0
            || r.contains(nome) || Existe(Tabela, Coluna))
            return;
        r << nome;
    };
    for (const TTabelaAnalise &t : Doc.Tabelas)
        for (const TColunaAnalise &c : t.Colunas)
            pergunta(t.Nome, c.Nome);
    auto lista = [&](const std::optional<QList<TColunaListaAnalise>> &L) {
        // The list names are "TAB.COLUNA" split at the first dot. A name with no dot, or one that
        // starts with a dot, is skipped, and an unset list counts as empty.
        for (const TColunaListaAnalise &c : L.value_or(QList<TColunaListaAnalise>()))
            if (const int ponto = int(c.Nome.indexOf(QLatin1Char('.'))); ponto > 0)
                pergunta(c.Nome.left(ponto), c.Nome.mid(ponto + 1));
    };
    lista(Doc.Ordem);
    lista(Doc.Sinteze);
    lista(Doc.Abc.Colunas);
    return r;
}

QString TextoColunasDesconhecidas(const QStringList &Colunas)
{
    // No columns give an empty text; one column and several columns get singular and plural
    // wording.
    if (Colunas.isEmpty())
        return {};
    return (Colunas.size() == 1 ? QStringLiteral("A coluna %1 da análise não existe no dicionário e foi deixada de fora.")
                                : QStringLiteral("As colunas %1 da análise não existem no dicionário e foram deixadas "
                                                 "de fora."))
        .arg(Colunas.join(QStringLiteral(", ")));
}

QString TextoTabelaExcluidaXml(const QString &codigo)
{
    return QStringLiteral("Este formato não pode ser aberto! \r\nA tabela \"") + codigo
           + QStringLiteral("\" foi excluída do metadados.");
}

namespace {

// A path "A|B|C" below a node: each step the first child of that name.
const XNode *no(const XNode *n, QStringView caminho)
{
    for (const auto parte : caminho.split(QLatin1Char('|'))) {
        if (!n)
            return nullptr;
        // Each step takes the first child with that name, so "FONTE|COR" is the first COR under
        // the first FONTE. A missing step makes every later step, and the result, null.
        n = n->firstChild(parte.toString());
    }
    return n;
}

// Its text: empty for a missing element or one holding elements.
QString valor(const XNode *n, QStringView caminho)
{
    const XNode *e = no(n, caminho);
    // A missing element and an empty one both give an empty text; opcional is the way to tell them
    // apart.
    return e && !e->hasChildElements() ? e->text() : QString();
}

std::optional<QString> opcional(const XNode *n, QStringView caminho)
{
    const XNode *e = no(n, caminho);
    // A missing element gives nullopt, while an element holding other elements gives an empty
    // text, which is still present.
    if (!e)
        return std::nullopt;
    return e->hasChildElements() ? QString() : e->text();
}

// The list walk: the first element of the name, then every following sibling.
QList<const XNode *> lista(const XNode *n, QStringView caminho)
{
    QList<const XNode *> r;
    // A path that does not resolve gives an empty list.
    for (const XNode *e = no(n, caminho); e; e = e->nextSibling())
        r << e;
    return r;
}

// A rule's value: a number, or the analysis is refused naming the element and the text.
double decimalEstrito(const QString &Texto, const QString &Elemento)
{
    try {
        // On failure the generic conversion message is replaced by one naming the element and its
        // text.
        return LeDecimalEstrito(Texto);
    } catch (const ombrix::ErroConversao &) {
        throw ombrix::ErroConversao(
            QStringLiteral("O elemento %1 contém \"%2\", que não é um número.").arg(Elemento, Texto));
    }
}

// A virtual column's decimals are a byte: an integer outside 0 to 255 refuses the analysis,
// naming the element and the column (a text that is no integer gives 0).
void confiraDecimaisVirtual(const QString &Texto, const QString &Descricao)
{
    const QString t = Texto.trimmed();
    static const QRegularExpression inteiro(QStringLiteral("^[+-]?[0-9]+$"));
    // A text that is no integer passes silently. Only an integer written outside 0 to 255, such as
    // "300", or one LeInteiro cannot hold refuses the analysis.
    if (!inteiro.match(t).hasMatch())
        return;
    if (const std::optional<int> n = LeInteiro(t); n && *n >= 0 && *n <= 255)
        return;
    throw ombrix::ErroConversao(
        QStringLiteral("O elemento DECIMAL da coluna virtual \"%1\" contém \"%2\"; as casas decimais vão de 0 a 255.")
            .arg(Descricao, t.size() > 40 ? t.left(40) + QChar(0x2026) : t));
}

int estrito(const XNode *n, QStringView caminho)
{
    const QString t = valor(n, caminho);
    try {
        // The message names the whole path passed in, for example "FONTE|COR".
        return LeInteiroEstrito(t);
    } catch (const ombrix::ErroConversao &) {
        throw ombrix::ErroConversao(
            QStringLiteral("O elemento %1 contém \"%2\", que não é um número inteiro.").arg(caminho.toString(), t));
    }
}

// The children of an element as name/text pairs, in order.
TValoresXml valores(const XNode *e)
{
    TValoresXml r;
    // Only leaf children are kept, so nested elements drop out of the pairs. e must not be null.
    for (int i = 0; i < e->childCount(); ++i)
        if (!e->child(i)->hasChildElements())
            r << qMakePair(e->child(i)->name(), e->child(i)->text());
    return r;
}

// Chart options: the elements the reader takes as strict integers must be integers.
TValoresXml grafico(const XNode *e, const QStringList &inteiros)
{
    // Each listed element is checked only for its integer form, and the first bad one throws. The
    // values returned are still the plain texts of all leaf children.
    for (const QString &n : inteiros)
        estrito(e, n);
    return valores(e);
}

const QStringList kSerieAbcInteiros = {QStringLiteral("TIPO"), QStringLiteral("EXPANDIR"), QStringLiteral("ROTACAO"),
                                       QStringLiteral("ESTILOBAR"), QStringLiteral("DISPOSICAOBAR"),
                                       QStringLiteral("DISPOSICAOAREA"), QStringLiteral("LARGURA")};
const QStringList kGeralAbcInteiros = {
    QStringLiteral("LEGLARGURA"),    QStringLiteral("LEGORIENTACAO"), QStringLiteral("CORINICIAL"),
    QStringLiteral("CORFINAL"),      QStringLiteral("DIRECAO"),       QStringLiteral("PAREDELATERAL"),
    QStringLiteral("PAREDEINFERIOR"), QStringLiteral("PAREDEDEFUNDO"), QStringLiteral("DIMENSAO"),
    QStringLiteral("ZOOM"),          QStringLiteral("ROTACAO"),       QStringLiteral("ELEVACAO"),
    QStringLiteral("PERPECTIVA"),    QStringLiteral("ESTILOMARCA")};
const QStringList kSerieCuboInteiros = {
    QStringLiteral("TIPO"),          QStringLiteral("EXPANDIR"),       QStringLiteral("ROTACAO"),
    QStringLiteral("ESTILOBAR"),     QStringLiteral("ESTILOPONTO"),    QStringLiteral("DISPOSICAOBAR"),
    QStringLiteral("DISPOSICAOAREA"), QStringLiteral("DISPOSICAOLIN"), QStringLiteral("LARGURA"),
    QStringLiteral("PERCENTUAL"),    QStringLiteral("MEIOSETOR"),      QStringLiteral("MEIAROSCA"),
    QStringLiteral("TRANSPARENCIA"), QStringLiteral("TAMANHO"),        QStringLiteral("PROFBAR"),
    QStringLiteral("COLUNA")};
const QStringList kGeralCuboInteiros = {
    QStringLiteral("LEGLARGURA"),    QStringLiteral("LEGORIENTACAO"),  QStringLiteral("CORINICIAL"),
    QStringLiteral("CORFINAL"),      QStringLiteral("DIRECAO"),        QStringLiteral("PAREDELATERAL"),
    QStringLiteral("PAREDEESQUERDA"), QStringLiteral("PAREDEINFERIOR"), QStringLiteral("PAREDEDEFUNDO"),
    QStringLiteral("DIMENSAO"),      QStringLiteral("ZOOM"),           QStringLiteral("ROTACAO"),
    QStringLiteral("ELEVACAO"),      QStringLiteral("PERPECTIVA"),     QStringLiteral("ESTILOMARCA"),
    QStringLiteral("THEME"),         QStringLiteral("PALETACORES")};

std::optional<TFiltroAnalise> filtro(const XNode *e)
{
    // A null node gives no filter. ATE stays optional so that an absent ATE differs from an empty
    // one.
    if (!e)
        return std::nullopt;
    TFiltroAnalise f;
    f.Nome = valor(e, u"NOME");
    f.Filtro = valor(e, u"FILTRO");
    f.De = valor(e, u"DE");
    f.Ate = opcional(e, u"ATE");
    return f;
}

TColunaAnalise coluna(const XNode *c)
{
    TColunaAnalise col;
    col.Nome = valor(c, u"NOME");
    col.SoFiltro = valor(c, u"SOFILTRO") == QLatin1String("S");
    // Elements after SOFILTRO belong to the filter-only form.
    bool depoisSoFiltro = false;
    for (int i = 0; i < c->childCount(); ++i) {
        const XNode *f = c->child(i);
        const QString &n = f->name();
        if (n == QLatin1String("SOFILTRO")) {
            depoisSoFiltro = true;
        } else if (n == QLatin1String("FILTROSQL")) {
            // f is never null here, so filtro always returns a value.
            col.Filtros << *filtro(f);
        } else if (n == QLatin1String("PARAMETROS")) {
            QList<TFiltroAnalise> ps;
            for (int k = 0; k < f->childCount(); ++k)
                if (f->child(k)->name() == QLatin1String("PARAMETRO"))
                    ps << *filtro(f->child(k));
            // When a column has several PARAMETROS elements, the last one wins.
            col.Parametros = ps;
        } else if (n == QLatin1String("ALINHAMENTO") && depoisSoFiltro) {
            // An ALINHAMENTO before SOFILTRO is the column's own alignment and is read below
            // through valor.
            col.AlinhamentoFiltro = f->text();
        }
    }
    // Display properties exist only for a column that is not filter-only and holds LARGURA,
    // DESCRICAO or EhVISIVEL.
    if (!col.SoFiltro && (c->firstChild(QStringLiteral("LARGURA")) || c->firstChild(QStringLiteral("DESCRICAO"))
                          || c->firstChild(QStringLiteral("EhVISIVEL")))) {
        TPropriedadesAnalise p;
        p.Descricao = valor(c, u"DESCRICAO");
        p.Alinhamento = valor(c, u"ALINHAMENTO");
        p.Cor = opcional(c, u"FONTE|COR");
        p.Negrito = valor(c, u"FONTE|NEGRITO");
        p.Italico = valor(c, u"FONTE|ITALICO");
        p.CorFundo = opcional(c, u"CORFUNDO");
        p.Posicao = valor(c, u"POSICAO");
        p.Largura = valor(c, u"LARGURA");
        p.NumDec = valor(c, u"NUMDEC");
        p.Totalizavel = valor(c, u"EhTOTALIZAVEL");
        p.Visivel = valor(c, u"EhVISIVEL");
        p.TipFil = valor(c, u"TIPFIL");
        p.OrdemPosicao = valor(c, u"ORDEM|POSICAO");
        p.OrdemDirecao = valor(c, u"ORDEM|DIRECAO");
        p.FiltroDin = filtro(no(c, u"FILTRODIN"));
        // The names of the dynamic filter and of each filter are cleared, so only their criteria
        // are kept.
        if (p.FiltroDin)
            p.FiltroDin->Nome.clear();
        col.Propriedades = p;
    }
    for (auto &f : col.Filtros)
        f.Nome.clear();
    return col;
}

QList<TColunaListaAnalise> listaColunas(const XNode *n)
{
    QList<TColunaListaAnalise> r;
    for (const XNode *c : lista(n, u"COLUNAS|COLUNA"))
        r << TColunaListaAnalise{valor(c, u"NOME"), valor(c, u"POSICAO"), valor(c, u"DIRECAO")};
    return r;
}

QStringList membros(const XNode *e)
{
    QStringList r;
    for (const XNode *m : lista(e, u"MEMBRO"))
        r << m->text();
    return r;
}

TVisaoAnalise visao(const XNode *v, int versao)
{
    TVisaoAnalise r;
    // A version-2 view has no NOME element and gets the fixed name of the single view.
    r.Nome = versao == 2 ? QStringLiteral("<SEM VISAO>") : valor(v, u"NOME");
    for (const XNode *c : lista(v, u"COLUNAS|COLUNA")) {
        TColunaCuboAnalise col;
        col.Nome = valor(c, u"NOME");
        // A "ZZZZ" prefix is replaced by "_CON", so "ZZZZ.QTD" becomes "_CON.QTD".
        if (col.Nome.startsWith(QLatin1String("ZZZZ")))
            col.Nome = QStringLiteral("_CON") + col.Nome.mid(4);
        col.Tipo = valor(c, u"TIPO");
        // VerTotal is set only when the element exists; otherwise it keeps its default.
        if (const auto vt = opcional(c, u"VERTOTAL"))
            col.VerTotal = *vt == QLatin1String("S");
        // A SUMARIO column carries its function and subfunction; every other column carries its
        // order, visible and hidden members, and groups.
        if (col.Tipo == QLatin1String("SUMARIO")) {
            col.Funcao = valor(c, u"FUNCAO");
            col.SubFuncao = valor(c, u"SUBFUNCAO");
        } else {
            col.Ordem = opcional(c, u"ORDEM");
            if (const XNode *m = no(c, u"MEMBROSVISIVEIS"))
                col.MembrosVisiveis = membros(m);
            if (const XNode *m = no(c, u"MEMBROSINVISIVEIS"))
                col.MembrosInvisiveis = membros(m);
            if (const XNode *gs = no(c, u"GRUPOS")) {
                QList<TGrupoCuboAnalise> grupos;
                for (const XNode *g : lista(gs, u"GRUPO")) {
                    TGrupoCuboAnalise gr;
                    gr.Nome = valor(g, u"NOME");
                    gr.Visivel = valor(g, u"VISIVEL") == QLatin1String("S");
                    if (const XNode *m = no(g, u"MEMBROS"))
                        gr.Membros = membros(m);
                    if (const XNode *m = no(g, u"MEMBROSINVISIVEIS"))
                        gr.MembrosInvisiveis = membros(m);
                    grupos << gr;
                }
                col.Grupos = grupos;
            }
        }
        r.Colunas << col;
    }
    r.LarguraColunas = valor(v, u"LARGURACOLUNAS");
    r.DimColunasAberta = valor(v, u"DIM_COLUNAS_ABERTA");
    r.DimLinhasAberta = valor(v, u"DIM_LINHAS_ABERTA");
    if (const XNode *ex = no(v, u"EXPRESSOES")) {
        QList<TExpressaoCuboAnalise> es;
        for (const XNode *e : lista(ex, u"EXPRESSAO"))
            es << TExpressaoCuboAnalise{valor(e, u"NOME"), valor(e, u"EXPRESSAO"), opcional(e, u"MASCARA")};
        r.Expressoes = es;
    }
    // The chart elements are checked against the cube's integer lists before their texts are kept.
    if (const XNode *s = no(v, u"GRAFICO|SERIE"))
        r.GraficoSerie = grafico(s, kSerieCuboInteiros);
    if (const XNode *g = no(v, u"GRAFICO|GERAL")) {
        TValoresXml vs = grafico(g, kGeralCuboInteiros);
        r.GraficoGeral = vs;
        if (const XNode *ss = no(g, u"SUMARIOS")) {
            r.MultSumarios = valor(ss, u"MULTSUMARIOS") == QLatin1String("S");
            // Each SUMARIO child becomes one list of name/text pairs, in file order.
            for (int i = 0; i < ss->childCount(); ++i)
                if (ss->child(i)->name() == QLatin1String("SUMARIO"))
                    r.Sumarios << valores(ss->child(i));
        }
    }
    return r;
}

void leiaDocumento(const XNode *raiz, const OpcoesLeituraAnalise &op, TDocumentoAnalise &d, QString *recusa)
{
    auto log = [&](const QString &t) {
        if (op.log)
            op.log(t);
    };
    // Header and version.
    d.Cabecalho.Versao = LeInteiroPadrao(valor(raiz, u"CABECALHO|VERSAO"), 0);
    d.Cabecalho.Data = valor(raiz, u"CABECALHO|DATA");
    d.Cabecalho.Usuario = valor(raiz, u"CABECALHO|USUARIO");
    d.Cabecalho.Modulo = valor(raiz, u"CABECALHO|MODULO|NOME");
    if (const auto v = opcional(raiz, u"CABECALHO|MODULO|VERSAO"))
        d.Cabecalho.ModuloVersao = *v;
    if (const auto v = opcional(raiz, u"CABECALHO|MODULO|RELEASE"))
        d.Cabecalho.ModuloRelease = *v;
    const int versao = d.Cabecalho.Versao;
    if (versao == 0)
        log(QStringLiteral("AbraFormatoXML - Erro: Versao do formato não pode ser identificada!"));
    // A refusal is reported through recusa and the walk stops; d is then partly filled and the
    // caller discards it.
    if (versao > 4) {
        *recusa = TextoVersaoMaisRecente();
        return;
    }

    // Query properties.
    auto &c = d.Consulta;
    c.Titulo = valor(raiz, u"PROPCONSULTA|TITULO");
    c.Comentario = valor(raiz, u"PROPCONSULTA|COMENTARIO");
    c.Zebrado = LeFlagS(valor(raiz, u"PROPCONSULTA|ZEBRADO"));
    c.CorZebrado = LeInteiroPadrao(valor(raiz, u"PROPCONSULTA|CORZEBRADO"), c.CorZebrado);
    c.ColunasCongeladas = quint8(LeInteiroPadrao(valor(raiz, u"PROPCONSULTA|QTDCOLUNASCONGELADAS"), 0));
    c.MostrarOrigem = LeFlagS(valor(raiz, u"PROPCONSULTA|MOSTRARORIGEM"));
    c.BloquearCartesiano = LeFlagNaoN(valor(raiz, u"PROPCONSULTA|BLOQUEARCARTESIANO"));
    c.DominioOuterJoin = LeFlagS(valor(raiz, u"PROPCONSULTA|DOMINIOOUTERJOIN"));
    c.MsgCartesiano = valor(raiz, u"PROPCONSULTA|MSGCARTESIANO");
    c.Wizard = valor(raiz, u"PROPCONSULTA|WIZARD");
    c.MembrosSelecionados = LeFlagS(valor(raiz, u"PROPCONSULTA|MEMBROSSELECIONADOS"));

    // Tables.
    log(QStringLiteral("AbraFormatoXML - Carregando tabelas..."));
    d.Tabelas.clear();
    for (const XNode *t : lista(raiz, u"TABELAS|TABELA")) {
        QString nome = valor(t, u"NOME");
        // Up to version 3, the table names "*" and "CALC" stand for _CON and _PER, so the checks
        // below see the new names.
        if (versao <= 3 && nome == QLatin1String("*"))
            nome = QStringLiteral("_CON");
        else if (versao <= 3 && nome == QLatin1String("CALC"))
            nome = QStringLiteral("_PER");
        const bool pseudo =
            nome == QLatin1String("_CON") || nome == QLatin1String("_PER") || nome == QLatin1String("VIRTUAL");
        // Only dictionary tables outside a package are checked, and only when tabelaExiste is set.
        if (!pseudo && !op.doPacote && op.tabelaExiste && !op.tabelaExiste(nome)) {
            *recusa = TextoTabelaExcluidaXml(nome);
            return;
        }
        if (!pseudo && !op.doPacote)
            log(QStringLiteral("AbraFormatoXML - Execute CriaBase"));
        TTabelaAnalise tab;
        tab.Nome = nome;
        tab.BuscaUnica = valor(t, u"BUSCAUNICA") == QLatin1String("S");
        const XNode *cols = t->firstChild(QStringLiteral("COLUNAS"));
        for (int i = 0; cols && i < cols->childCount(); ++i) {
            const XNode *col = cols->child(i);
            // Children other than COLUNA are skipped.
            if (col->name() != QLatin1String("COLUNA"))
                continue;
            if (nome == QLatin1String("_PER")) {
                TColunaPercentualAnalise p;
                p.NomeOrigem = valor(col, u"NOMEORIGEM");
                p.Descricao = valor(col, u"DESCRICAO");
                p.Alinhamento = valor(col, u"ALINHAMENTO");
                p.Cor = opcional(col, u"COR");
                p.CorFundo = opcional(col, u"CORFUNDO");
                p.Negrito = valor(col, u"NEGRITO");
                p.Italico = valor(col, u"ITALICO");
                // The width and decimals must be strict integers but are kept as text; a bad value
                // throws and stops the read.
                estrito(col, u"LARGURA");
                estrito(col, u"NUMDEC");
                p.Largura = valor(col, u"LARGURA");
                p.NumDec = valor(col, u"NUMDEC");
                p.Totalizavel = valor(col, u"EhTOTALIZAVEL");
                p.Visivel = valor(col, u"EhVISIVEL");
                p.TipFil = valor(col, u"TIPFIL");
                // The colours are checked only when they are present and not empty.
                if (p.Cor && !p.Cor->isEmpty())
                    estrito(col, u"COR");
                if (p.CorFundo && !p.CorFundo->isEmpty())
                    estrito(col, u"CORFUNDO");
                tab.Percentuais << p;
            } else if (nome == QLatin1String("VIRTUAL")) {
                TColunaVirtualAnalise v;
                v.Nome = valor(col, u"NOME");
                v.Descricao = valor(col, u"DESCRICAO");
                v.Expressao = valor(col, u"EXPRESSAO");
                v.Alinhamento = valor(col, u"ALINHAMENTO");
                v.Decimal = valor(col, u"DECIMAL");
                confiraDecimaisVirtual(v.Decimal, v.Descricao);
                v.Cor = opcional(col, u"FONTE|COR");
                v.Negrito = valor(col, u"FONTE|NEGRITO");
                v.Italico = valor(col, u"FONTE|ITALICO");
                v.CorFundo = opcional(col, u"CORFUNDO");
                v.Posicao = valor(col, u"POSICAO");
                v.Largura = valor(col, u"LARGURA");
                v.Totalizavel = valor(col, u"EhTOTALIZAVEL");
                v.Visivel = valor(col, u"EhVISIVEL");
                v.TipFil = valor(col, u"TIPFIL");
                v.OrdemPosicao = valor(col, u"ORDEM|POSICAO");
                v.OrdemDirecao = valor(col, u"ORDEM|DIRECAO");
                v.FiltroDin = filtro(no(col, u"FILTRODIN"));
                if (v.FiltroDin)
                    v.FiltroDin->Nome.clear();
                tab.Virtuais << v;
            } else {
                tab.Colunas << coluna(col);
            }
        }
        d.Tabelas << tab;
    }

    // Configuration.
    log(QStringLiteral("AbraFormatoXML - Carregando Configuracoes..."));
    auto &cf = d.Configuracao;
    cf.Cone = opcional(raiz, u"CONFIGURACAO|CONE");
    cf.MostrarProporcao = LeInteiroPadrao(valor(raiz, u"CONFIGURACAO|MOSTRARPROPORCAO"), 0);
    cf.PlanoPorRegra = LeFlagS(valor(raiz, u"CONFIGURACAO|PLANOPORREGRA"));
    cf.ExportaCab = LeFlagNaoN(valor(raiz, u"CONFIGURACAO|EXPORTA_CAB"));
    cf.ExportaNro = LeFlagNaoN(valor(raiz, u"CONFIGURACAO|EXPORTA_NRO"));
    cf.ApresentarQuebraAte = opcional(raiz, u"CONFIGURACAO|APRESENTARQUEBRAATE");
    d.ChavesSac.clear();
    for (const XNode *k : lista(raiz, u"CHAVESAC|COLUNAS|COLUNA"))
        d.ChavesSac << (k->hasChildElements() ? valor(k, u"NOME") : k->text());

    // Order, synthesis, ABC.
    if (const XNode *o = no(raiz, u"ORDEM"))
        d.Ordem = listaColunas(o);
    if (const XNode *s = no(raiz, u"SINTEZE")) {
        QStringList cont;
        for (const XNode *ct : lista(s, u"CONTADORES|CONTADOR"))
            for (int i = 0; i < ct->childCount(); ++i)
                if (ct->child(i)->name() == QLatin1String("TABELA")) {
                    const QString t = ct->child(i)->text();
                    // A "*" counter table is stored as _CON, matching the table renaming above.
                    cont << (t == QLatin1String("*") ? QStringLiteral("_CON") : t);
                }
        d.Contadores = cont;
        d.Sinteze = listaColunas(s);
    }
    auto &a = d.Abc;
    if (const XNode *abc = no(raiz, u"ABC")) {
        a.FaixaA = valor(abc, u"FAIXA|A");
        a.FaixaB = valor(abc, u"FAIXA|B");
        a.FaixaC = valor(abc, u"FAIXA|C");
        a.FiltroA = LeFlagS(valor(abc, u"FILTRO|A"));
        a.FiltroB = LeFlagS(valor(abc, u"FILTRO|B"));
        a.FiltroC = LeFlagS(valor(abc, u"FILTRO|C"));
        a.OrdenarPorAbc = LeFlagS(valor(abc, u"ORDENARPORABC"));
        a.Sumario = opcional(abc, u"SUMARIO|COLUNA");
        // The ABC columns and ranking are set only when their elements exist, so an absent element
        // leaves them unset.
        if (no(abc, u"COLUNAS"))
            a.Colunas = listaColunas(abc);
        if (no(abc, u"RANKING"))
            a.Ranking = qMakePair(valor(abc, u"RANKING|COMBO"), valor(abc, u"RANKING|RANKING"));
        if (const XNode *g = no(abc, u"GRAFICO")) {
            // TemGrafico is set by the GRAFICO element alone, even when it holds no SERIE or
            // GERAL.
            a.TemGrafico = true;
            if (const XNode *s = no(g, u"SERIE"))
                a.GraficoSerie = grafico(s, kSerieAbcInteiros);
            if (const XNode *s = no(g, u"GERAL"))
                a.GraficoGeral = grafico(s, kGeralAbcInteiros);
        }
    }
    log(QStringLiteral("AbraFormatoXML - Carregando Grafico ABC - Opcoes da Serie..."));
    log(QStringLiteral("AbraFormatoXML - Carregando Grafico ABC - Opcoes Gerais..."));

    // Print options.
    log(QStringLiteral("AbraFormatoXML - Carregando opcoes de impressao..."));
    auto &im = d.Impressao;
    im.Orientacao = valor(raiz, u"IMPRESSAO|ORIENTACAO");
    im.QtdColuna = valor(raiz, u"IMPRESSAO|QTDCOLUNA");
    im.Folha = valor(raiz, u"IMPRESSAO|FOLHA");
    im.PosicaoTitulo = valor(raiz, u"IMPRESSAO|POSICAOTITULO");
    im.PosicaoTotal = valor(raiz, u"IMPRESSAO|POSICAOTOTAL");
    im.TotalizarAte = valor(raiz, u"IMPRESSAO|TOTALIZARATE");
    im.HideFuncoesCab = LeFlagS(valor(raiz, u"IMPRESSAO|HIDEFUNCOESCAB"));
    im.MostrarPercentual = LeFlagS(valor(raiz, u"IMPRESSAO|MOSTRARPERCENTUAL"));
    // The break colour falls back to the same default as version 1 when it is absent or not an
    // integer.
    im.CorQuebra = LeInteiroPadrao(valor(raiz, u"IMPRESSAO|CORQUEBRA"), 12632256);
    if (const XNode *f = no(raiz, u"IMPRESSAO|FONTE")) {
        TFonteAnalise fo;
        fo.Nome = valor(f, u"NOME");
        fo.Tamanho = valor(f, u"TAMANHO");
        fo.Cor = valor(f, u"COR");
        fo.Negrito = LeFlagS(valor(f, u"NEGRITO"));
        fo.Italico = LeFlagS(valor(f, u"ITALICO"));
        fo.Sublinhado = LeFlagS(valor(f, u"SUBLINHADO"));
        fo.Tachado = LeFlagS(valor(f, u"TACHADO"));
        im.Fonte = fo;
    } else {
        // Without a FONTE element the print font is reset, so a value from NovaAnalise does not
        // survive.
        im.Fonte.reset();
    }
    im.Exportacao.clear();
    if (const XNode *ex = no(raiz, u"IMPRESSAO|OPCOESEXPORTACAO"))
        for (int i = 0; i < ex->childCount(); ++i)
            im.Exportacao << qMakePair(ex->child(i)->name(), valores(ex->child(i)));

    // Rules.
    d.Regras.clear();
    for (const XNode *r : lista(raiz, u"REGRAS|REGRA")) {
        TRegraAnalise g;
        g.Coluna = valor(r, u"REGRA_COLUNA");
        g.Operador = valor(r, u"REGRA_OPERADOR");
        g.ValCol = valor(r, u"REGRA_VAL_COL");
        // An empty value is 0; any other text that is no number refuses the analysis.
        if (const QString v = valor(r, u"REGRA_VC_VALOR"); !v.trimmed().isEmpty())
            g.Valor = decimalEstrito(v, QStringLiteral("REGRA_VC_VALOR"));
        g.VcColuna = valor(r, u"REGRA_VC_COLUNA");
        g.AcaoColuna = valor(r, u"ACAO_COLUNA");
        // Each colour is read only when its text is not empty, and then it must be a strict
        // integer.
        if (!valor(r, u"ACAO_CORFON").isEmpty())
            g.CorFonte = estrito(r, u"ACAO_CORFON");
        if (!valor(r, u"ACAO_CORFUN").isEmpty())
            g.CorFundo = estrito(r, u"ACAO_CORFUN");
        g.Italico = valor(r, u"ACAO_ITALICO");
        g.Negrito = valor(r, u"ACAO_NEGRITO");
        g.Tachado = valor(r, u"ACAO_TACHADO");
        d.Regras << g;
    }

    // Cube.
    log(QStringLiteral("AbraFormatoXML - Carregando opcoes do cubo..."));
    if (const XNode *cubo = no(raiz, u"CUBO")) {
        TCuboAnalise cb;
        cb.OrdenacaoID = valor(cubo, u"ORDENACAO|ID");
        cb.OrdenacaoFuncao = valor(cubo, u"ORDENACAO|FUNCAO");
        cb.OrdenacaoSubFuncao = valor(cubo, u"ORDENACAO|SUBFUNCAO");
        cb.OrdenacaoTipo = valor(cubo, u"ORDENACAO|TIPO");
        cb.VisaoSelecionada = valor(cubo, u"VISOES|VISAOSELECIONADA");
        // For version 2 the walk starts at the CUBO element itself rather than at VISOES|VISAO.
        const XNode *primeira = versao == 2 ? cubo : no(cubo, u"VISOES|VISAO");
        for (const XNode *v = primeira; v; v = v->nextSibling()) {
            cb.Visoes << visao(v, versao);
            log(QStringLiteral("AbraFormatoXML - Carregando Grafico Cubo - Opcoes da Serie..."));
            log(QStringLiteral("AbraFormatoXML - Carregando Grafico Cubo - Opcoes Geral..."));
            log(QStringLiteral("AbraFormatoXML - Carregando Layout do cubo..."));
        }
        d.Cubo = cb;
    }
    log(QString::fromUtf8("AbraFormatoXML - Carregando Ordenação do Grid"));
    // The export engines' groups, each logged when the format holds it.
    for (const char *grupo : {"HTML", "PDF", "RTF", "XLS", "GIF", "JPEG", "BMP", "EMF", "WMF"})
        for (const auto &e : std::as_const(im.Exportacao))
            if (e.first == QLatin1String(grupo)) {
                log(QStringLiteral("AbraFormatoXML - Carregando opcoes de exportacao %1...").arg(QLatin1String(grupo)));
                break;
            }
}

} // namespace

ResultadoAnalise LeiaAnaliseXml(const QByteArray &bytes, const OpcoesLeituraAnalise &opcoes, TDocumentoAnalise &saida,
                                QString *mensagem)
{
    auto recuse = [&](const QString &m) {
        if (mensagem)
            *mensagem = m;
        return ResultadoAnalise::Recusado;
    };
    // The size is checked before any parsing, so an oversized input is refused without being
    // loaded.
    if (bytes.size() > ombrix::xml::XDocument::TamanhoMaximoArquivo)
        return recuse(TextoNaoFoiPossivelAbrir(opcoes.caminho,
                                               QStringLiteral("Arquivo XML grande demais (%1 bytes).").arg(bytes.size())));
    ombrix::xml::XDocument doc;
    QString erro;
    if (!doc.carregue(bytes, &erro))
        return recuse(TextoNaoFoiPossivelAbrir(opcoes.caminho, erro));
    // A document that loads but has another root element counts as damaged, not as unreadable.
    if (doc.isEmpty() || doc.root()->name() != QLatin1String("OMBRIXBI"))
        return recuse(TextoArquivoDanificado(QStringLiteral("O arquivo não é um formato do Ombrix BI.")));
    TDocumentoAnalise d;
    QString recusa;
    try {
        leiaDocumento(doc.root(), opcoes, d, &recusa);
    } catch (const ombrix::ErroFormato &e) {
        return recuse(TextoArquivoDanificado(e.mensagem()));
    }
    // A refusal set by leiaDocumento is reported as is.
    if (!recusa.isEmpty())
        return recuse(recusa);
    saida = std::move(d);
    if (mensagem)
        mensagem->clear();
    return ResultadoAnalise::Ok;
}

TDocumentoAnalise AnaliseDeV1(const FormatoV1 &v1)
{
    TDocumentoAnalise d;
    d.Cabecalho.Versao = 1;
    // The tables from record 10 come first, in file order. _CON and VIRTUAL then go after them,
    // because TabelaOuNova places dictionary tables before the pseudo tables.
    for (const QString &t : v1.tabelas)
        d.TabelaOuNova(t);
    d.TabelaOuNova(QStringLiteral("_CON"));
    d.TabelaOuNova(QStringLiteral("VIRTUAL"));
    // Records 20 (shown columns), 25 (unique search) and 30 (filter rows).
    for (const QString &l : v1.linhas) {
        // Reading starts at position 1, so the first field is the record type.
        int pos = 1;
        QString tipo, tab, cpo;
        LeLinhaFormato(l, pos, tipo);
        if (tipo != QLatin1String("20") && tipo != QLatin1String("25") && tipo != QLatin1String("30"))
            continue;
        LeLinhaFormato(l, pos, tab);
        // The table name is trimmed, but the column name is not.
        tab = tab.trimmed();
        if (tipo == QLatin1String("25")) {
            // Record 25 only marks the table for unique search and adds no column.
            d.TabelaOuNova(tab).BuscaUnica = true;
            continue;
        }
        LeLinhaFormato(l, pos, cpo);
        auto &cols = d.TabelaOuNova(tab).Colunas;
        TColunaAnalise *col = nullptr;
        // The column is matched by exact name, and the last match wins.
        for (auto &c : cols)
            if (c.Nome == cpo)
                col = &c;
        if (!col) {
            cols << TColunaAnalise{};
            col = &cols.last();
            col->Nome = cpo;
            // A column first seen through record 30 is filter-only; any record 20 for it clears
            // that flag, in either order.
            col->SoFiltro = tipo == QLatin1String("30");
        }
        if (tipo == QLatin1String("20")) {
            col->SoFiltro = false;
        } else {
            TFiltroAnalise f;
            LeLinhaFormato(l, pos, f.Filtro);
            LeLinhaFormato(l, pos, f.De);
            // Ate is set only when text remains after the value, so a record ending after De
            // leaves Ate unset.
            if (pos <= l.size()) {
                QString ate;
                LeLinhaFormato(l, pos, ate);
                f.Ate = ate;
            }
            col->Filtros << f;
        }
    }
    for (const auto &v : v1.virtuais) {
        TColunaVirtualAnalise cv;
        cv.Nome = v.nome;
        cv.Descricao = v.descricao;
        cv.Expressao = v.expressao;
        // Alignment 2 becomes "C", 1 becomes "D", and any other value becomes "E".
        cv.Alinhamento = v.alinhamento == 2 ? QStringLiteral("C") : v.alinhamento == 1 ? QStringLiteral("D")
                                                                                         : QStringLiteral("E");
        cv.Decimal = QString::number(v.decimais);
        // Decimals outside 0 to 255 refuse the conversion, just as in the XML path.
        confiraDecimaisVirtual(cv.Decimal, cv.Descricao);
        d.TabelaOuNova(QStringLiteral("VIRTUAL")).Virtuais << cv;
    }
    auto lista = [](const QList<ColunaTabelaV1> &l, bool comDirecao) {
        QList<TColunaListaAnalise> r;
        for (const auto &c : l)
            r << TColunaListaAnalise{c.tabela + QLatin1Char('.') + c.campo, QString::number(r.size() + 1),
                                     comDirecao ? (c.descendente ? QStringLiteral("DESC") : QStringLiteral("ASC"))
                                                : QString()};
        return r;
    };
    if (!v1.ordem.isEmpty())
        d.Ordem = lista(v1.ordem, true);
    if (!v1.sinteze.isEmpty())
        d.Sinteze = lista(v1.sinteze, false);
    if (!v1.abc.isEmpty())
        d.Abc.Colunas = lista(v1.abc, false);
    // An empty search start is not copied.
    if (v1.inicioBusca && !v1.inicioBusca->isEmpty())
        d.Configuracao.Cone = *v1.inicioBusca;
    if (v1.chavesSAC)
        d.ChavesSac = v1.chavesSAC->split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (v1.mostraProporcao)
        d.Configuracao.MostrarProporcao = *v1.mostraProporcao;
    if (v1.buscaPorRegra)
        d.Configuracao.PlanoPorRegra = *v1.buscaPorRegra;
    if (v1.faixaA)
        d.Abc.FaixaA = *v1.faixaA;
    if (v1.faixaB)
        d.Abc.FaixaB = *v1.faixaB;
    if (v1.faixaC)
        d.Abc.FaixaC = *v1.faixaC;
    if (v1.filtrosABC) {
        d.Abc.FiltroA = (*v1.filtrosABC)[0];
        d.Abc.FiltroB = (*v1.filtrosABC)[1];
        d.Abc.FiltroC = (*v1.filtrosABC)[2];
        d.Abc.OrdenarPorAbc = (*v1.filtrosABC)[3];
    }
    if (v1.colunaABC)
        d.Abc.Sumario = *v1.colunaABC;
    // A ranking is set only when record 66 is above 0, and its value defaults to 10 when record 67
    // is absent.
    if (v1.ranking && *v1.ranking > 0)
        d.Abc.Ranking = qMakePair(QString::number(*v1.ranking), QString::number(v1.valorRanking.value_or(10)));
    if (v1.titulo)
        d.Consulta.Titulo = *v1.titulo;
    if (v1.orientacao)
        d.Impressao.Orientacao = *v1.orientacao;
    if (v1.colunas)
        d.Impressao.QtdColuna = *v1.colunas;
    if (v1.papel)
        d.Impressao.Folha = *v1.papel;
    if (v1.posicaoTitulo)
        d.Impressao.PosicaoTitulo = *v1.posicaoTitulo;
    if (v1.posicaoTotal)
        d.Impressao.PosicaoTotal = *v1.posicaoTotal;
    if (v1.totalizarAte)
        d.Impressao.TotalizarAte = *v1.totalizarAte;
    if (v1.percentual)
        d.Impressao.MostrarPercentual = *v1.percentual;
    if (v1.corQuebra)
        d.Impressao.CorQuebra = *v1.corQuebra;
    if (v1.fonte) {
        TFonteAnalise f;
        f.Nome = v1.fonte->nome;
        // The size and colour are stored as decimal texts, as the XML form keeps them.
        f.Tamanho = QString::number(v1.fonte->tamanho);
        f.Negrito = v1.fonte->negrito;
        f.Italico = v1.fonte->italico;
        f.Sublinhado = v1.fonte->sublinhado;
        f.Tachado = v1.fonte->tachado;
        f.Cor = QString::number(v1.fonte->cor);
        d.Impressao.Fonte = f;
    }
    // Records 81 and 85: the result columns' order and widths.
    d.DoFormatoV1 = true;
    if (!v1.ordemColunas.isEmpty())
        d.CamposV1 = v1.ordemColunas.join(QLatin1Char(';')).split(QLatin1Char(';'));
    if (!v1.largurasColunas.isEmpty())
        d.LargurasV1 = v1.largurasColunas.join(QLatin1Char(';')).split(QLatin1Char(';'));
    // Records 92 and 95 to 98: the cube's visible and formula summaries and its layout, as
    // the single view of a format without named views.
    if (!v1.sumariosVisiveis.isEmpty() || !v1.sumariosFormula.isEmpty() || v1.largurasCubo || v1.colunasCuboAbertas
        || v1.linhasCuboAbertas) {
        TLayoutVisaoCubo layout;
        layout.Nome = QStringLiteral("<SEM VISAO>");
        layout.SumariosVisiveis = v1.sumariosVisiveis;
        layout.Formulas = v1.sumariosFormula;
        layout.Larguras = v1.largurasCubo.value_or(QString());
        layout.ColunasAbertas = v1.colunasCuboAbertas.value_or(QString());
        layout.LinhasAbertas = v1.linhasCuboAbertas.value_or(QString());
        TVisaoAnalise v;
        v.Nome = layout.Nome;
        AcrescenteLayoutCubo(v, layout);
        TCuboAnalise cubo;
        cubo.Visoes << v;
        d.Cubo = cubo;
    }
    // Record 22: a low and a high threshold, each a font-colour rule on the column.
    int linha = 0;
    for (const QString &l : v1.regras) {
        int pos = 1;
        QString col, baixo, corBaixo, alto, corAlto;
        LeLinhaFormato(l, pos, col);
        LeLinhaFormato(l, pos, baixo);
        LeLinhaFormato(l, pos, corBaixo);
        LeLinhaFormato(l, pos, alto);
        LeLinhaFormato(l, pos, corAlto);
        auto regra = [&](const QString &op, const QString &valor, const QString &cor, int numero) {
            // An empty threshold adds no rule.
            if (valor.isEmpty())
                return;
            TRegraAnalise r;
            r.NumeroV1 = numero;
            r.Coluna = r.AcaoColuna = col;
            r.Operador = op;
            r.ValCol = QStringLiteral("V");
            const auto v = LeDecimal(valor);
            // A threshold that is no number, or is not finite, refuses the conversion and names
            // the column.
            if (!v || !std::isfinite(*v))
                throw ombrix::ErroConversao(
                    QStringLiteral("O valor \"%1\" da regra da coluna %2 não é um número.").arg(valor, col));
            r.Valor = *v;
            // A blank colour is 0; any other text must be an integer.
            const auto c = cor.trimmed().isEmpty() ? std::optional<int>(0) : LeInteiro(cor);
            if (!c)
                throw ombrix::ErroConversao(
                    QStringLiteral("A cor \"%1\" da regra da coluna %2 não é um número inteiro.").arg(cor, col));
            r.CorFonte = *c;
            d.Regras << r;
        };
        regra(QStringLiteral("<"), baixo, corBaixo, 2 * linha + 1);
        regra(QStringLiteral(">"), alto, corAlto, 2 * linha + 2);
        ++linha;
    }
    return d;
}

ResultadoAnalise LeiaAnalise(const QByteArray &bytes, const OpcoesLeituraAnalise &opcoes, TDocumentoAnalise &saida,
                             QString *mensagem)
{
    // An editor that saved the file as UTF-8 may have put a byte-order mark before it.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return LeiaAnalise(bytes.mid(3), opcoes, saida, mensagem);
    // A file saved as UTF-16 (with its byte-order mark, or "<?" in two bytes a character).
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith(QByteArray("<\0?\0", 4))
        || bytes.startsWith(QByteArray("\0<\0?", 4))) {
        if (mensagem)
            *mensagem = QStringLiteral("Não foi possível abrir o arquivo:\r\n\r\n") + opcoes.caminho
                        + QStringLiteral("\r\n\r\nA codificação UTF-16 não é suportada: grave a análise em UTF-8 ou ISO-8859-1.");
        return ResultadoAnalise::Recusado;
    }
    if (opcoes.log)
        opcoes.log(QStringLiteral("LeFormato - Valindando formato"));
    // Only input that begins exactly with "<?xml" goes to the XML reader; XML without that
    // declaration falls through to the checks below.
    if (bytes.startsWith("<?xml")) {
        if (opcoes.log)
            opcoes.log(QStringLiteral("LeFormato - Abrindo formato XML"));
        return LeiaAnaliseXml(bytes, opcoes, saida, mensagem);
    }
    // A viewer package or any other file that is no analysis says so, before the
    // sequential reader would call it damaged.
    if (EhArquivoCompactado(bytes)) {
        if (mensagem)
            *mensagem = TextoNaoFoiPossivelAbrir(opcoes.caminho, QStringLiteral("O arquivo é um pacote do Selvane, não "
                                                                                 "uma análise: abra-o no Selvane."));
        return ResultadoAnalise::Recusado;
    }
    const QStringList linhas = CarregueLinhasV1(bytes);
    // An input with no lines at all, such as an empty file, is reported as corrupted.
    if (linhas.isEmpty()) {
        if (mensagem)
            *mensagem = QStringLiteral("Não foi possível abrir o arquivo:\r\n\r\n") + opcoes.caminho
                        + QStringLiteral("\r\n\r\nO arquivo está corrompido!");
        return ResultadoAnalise::Recusado;
    }
    // A file whose first line does not start with "00;" is reported as not an analysis rather than
    // as damaged.
    if (!linhas.first().startsWith(QLatin1String("00;"))) {
        if (mensagem)
            *mensagem = TextoNaoFoiPossivelAbrir(opcoes.caminho, QStringLiteral("O arquivo não é uma análise do Ombrix BI."));
        return ResultadoAnalise::Recusado;
    }
    if (opcoes.log)
        opcoes.log(QString::fromUtf8("LeFormato - Abrindo formato sequencial versão 1"));
    // edicao is not forwarded, so it keeps its default.
    OpcoesLeituraV1 op1;
    op1.doPacote = opcoes.doPacote;
    op1.tabelaExiste = opcoes.tabelaExiste;
    op1.log = opcoes.log;
    FormatoV1 v1;
    QString msg;
    // Any refusal or conversion error from the reader is passed on with its own message.
    if (LeiaFormatoV1(linhas, op1, v1, &msg) != ResultadoV1::Ok) {
        if (mensagem)
            *mensagem = msg;
        return ResultadoAnalise::Recusado;
    }
    TDocumentoAnalise d;
    try {
        d = AnaliseDeV1(v1);
    } catch (const ombrix::ErroFormato &e) {
        if (mensagem)
            *mensagem = TextoArquivoDanificado(e.mensagem());
        return ResultadoAnalise::Recusado;
    }
    saida = std::move(d);
    if (mensagem)
        mensagem->clear();
    return ResultadoAnalise::Ok;
}

ResultadoAnalise LeiaArquivoAnalise(const QString &caminho, const OpcoesLeituraAnalise &opcoes,
                                    TDocumentoAnalise &saida, QString *mensagem)
{
    OpcoesLeituraAnalise op = opcoes;
    // The copied options carry the path, so every message further down can name the file.
    op.caminho = caminho;
    // A file from anyone: a regular file within the format's bound, or refused at once (a
    // pipe would wait for a writer, a device never end).
    ombrix::LeituraArquivo f(caminho, ombrix::xml::XDocument::TamanhoMaximoArquivo);
    const std::optional<QByteArray> bytes = f.LeiaTudo();
    if (!bytes) {
        if (mensagem)
            *mensagem = TextoNaoFoiPossivelAbrir(caminho, f.Motivo() + QLatin1Char('.'));
        return ResultadoAnalise::Recusado;
    }
    return LeiaAnalise(*bytes, op, saida, mensagem);
}

QString CalculaDiferencasTexto(const QString &D, const QString &U)
{
    // An empty or unchanged user caption gives an empty text.
    if (U.isEmpty() || U == D)
        return {};
    // A caption of another length is stored whole.
    if (U.size() != D.size())
        return U;
    QString r;
    int tils = 0, brancos = 0;
    for (int i = 0; i < D.size(); ++i) {
        // The counts are raised before the comparison, so they include the current character. D =
        // "A~B C" and U = "A B~C" give "{01:~:b}{01:b:~}", meaning the first tilde becomes a blank
        // and the first blank becomes a tilde.
        if (D[i] == QLatin1Char('~'))
            ++tils;
        if (D[i] == QLatin1Char(' '))
            ++brancos;
        if (D[i] == U[i])
            continue;
        if (D[i] == QLatin1Char('~') && U[i] == QLatin1Char(' '))
            r += QStringLiteral("{%1:~:b}").arg(tils, 2, 10, QLatin1Char('0'));
        else if (D[i] == QLatin1Char(' ') && U[i] == QLatin1Char('~'))
            r += QStringLiteral("{%1:b:~}").arg(brancos, 2, 10, QLatin1Char('0'));
        else
            return U;
    }
    return r;
}

QString AplicaDiferencasTexto(const QString &Salvo, const QString &Atual)
{
    // Well-formed: a run of 8-character groups "{NN:c:r}" (NN two digits).
    if (Salvo.size() < 8 || Salvo.size() % 8 != 0 || !Salvo.startsWith(QLatin1Char('{'))
        || !Salvo.endsWith(QLatin1Char('}')))
        return Salvo;
    struct Troca {
        int n;
        QChar c, r;
    };
    QList<Troca> trocas;
    // Each 'b' becomes a blank, so "{01:~:b}" reads as: the first tilde becomes a blank.
    const QString t = QString(Salvo).replace(QLatin1Char('b'), QLatin1Char(' '));
    // At most 63 groups are read, and a malformed group returns Salvo unchanged.
    for (int g = 0; g + 8 <= t.size() && g < 63 * 8; g += 8) {
        const QStringView grupo = QStringView(t).mid(g, 8);
        if (grupo[0] != QLatin1Char('{') || grupo[3] != QLatin1Char(':') || grupo[5] != QLatin1Char(':')
            || grupo[7] != QLatin1Char('}') || !grupo[1].isDigit() || !grupo[2].isDigit())
            return Salvo;
        trocas << Troca{grupo.mid(1, 2).toInt(), grupo[4], grupo[6]};
    }
    // Every position is found on the caption as it was, then replaced.
    QString r = Atual;
    QList<QPair<int, QChar>> feitas;
    for (const auto &tr : trocas) {
        int visto = 0;
        // The nth occurrence is counted on the unchanged caption, so one swap cannot shift
        // another's position. An occurrence that is not found is skipped. For example, "A~B C"
        // with the groups above becomes "A B~C".
        for (int i = 0; i < Atual.size(); ++i)
            if (Atual[i] == tr.c && ++visto == tr.n) {
                feitas << qMakePair(i, tr.r);
                break;
            }
    }
    for (const auto &f : feitas)
        r[f.first] = f.second;
    return r;
}

QString NomeSalvoVirtual(const QString &Nome)
{
    QString t = Nome;
    // Every "EXPRES", in any case, is replaced, so "Expres1" becomes "EXPSAVE1".
    return t.replace(QStringLiteral("EXPRES"), QStringLiteral("EXPSAVE"), Qt::CaseInsensitive);
}

void AcrescenteLayoutCubo(TVisaoAnalise &v, const TLayoutVisaoCubo &Layout)
{
    for (const QString &s : Layout.SumariosVisiveis) {
        // Each visible summary is "name;function;subfunction", and any missing part comes out
        // empty.
        const QStringList p = s.split(QLatin1Char(';'));
        TColunaCuboAnalise c;
        c.Nome = NomeSalvoVirtual(p.value(0));
        c.Tipo = QStringLiteral("SUMARIO");
        c.Funcao = p.value(1);
        c.SubFuncao = p.value(2);
        v.Colunas << c;
    }
    v.LarguraColunas = Layout.Larguras;
    v.DimColunasAberta = Layout.ColunasAbertas;
    v.DimLinhasAberta = Layout.LinhasAbertas;
    // The view's expressions are replaced only when there are formulas.
    if (!Layout.Formulas.isEmpty()) {
        QList<TExpressaoCuboAnalise> ex;
        for (const QString &f : Layout.Formulas) {
            const QStringList p = f.split(QLatin1Char(';'));
            TExpressaoCuboAnalise x{p.value(0), p.value(1), std::nullopt};
            // A formula's mask, its third part, is set only when it is not empty.
            if (!p.value(2).isEmpty())
                x.Mascara = p.value(2);
            ex << x;
        }
        v.Expressoes = ex;
    }
}
