/*
 * Implements the chart-kind table and the copying of the two option records to and from
 * element/text lists. One visitor per record (camposSerie, camposGerais) calls a functor with each
 * saved field's element name and a reference to the field, in saved order. valores turns every
 * visited field into a ("NOME", text) pair through the texto overloads, optionally keeping only
 * the names in an ABC list. leiaValores matches each incoming element to a field through the same
 * visitor and parses it with the leia overload for the field's type, collecting what fails. The
 * summaries bypass both visitors and go through SumariosXml and LeiaSumarios.
 */
#include "cube/qvugraficoopcoes.h"

#include <algorithm>
#include <limits>

namespace ombrix::cube {

namespace {

// Every saved field of a record, visited in the cube format's order as (element, field).
// The ABC chart saves a subsequence of the same order.
template <class R, class F> void camposSerie(R &r, F &&f)
{
    // This order is the saved order. ValoresAbc filters by name but still emits in this visit
    // order, so a field added here is saved and read for the cube chart, and for the ABC chart
    // only if nomesSerieAbc also names it.
    f("TIPO", r.Tipo);
    f("GRAFICOCIRCULAR", r.GraficoCircular);
    f("EXPANDIR", r.Expandir);
    f("FUNDOCOMUM", r.FundoComum);
    f("SOMBRA", r.Sombra);
    f("ROTACAO", r.Rotacao);
    f("ESTILOBAR", r.EstiloBar);
    f("DISPOSICAOBAR", r.DisposicaoBar);
    f("DISPOSICAOAREA", r.DisposicaoArea);
    f("MARGEM", r.Margem);
    f("LARGURA", r.Largura);
    f("STAIR", r.Stair);
    f("ESTILOPONTO", r.EstiloPonto);
    f("USAPONTO", r.UsaPonto);
    f("DISPOSICAOLIN", r.DisposicaoLin);
    f("PERCENTUAL", r.Percentual);
    f("GRADIENTE", r.Gradiente);
    f("ALTURAVAR", r.AlturaVar);
    f("MEIOSETOR", r.MeioSetor);
    f("MEIAROSCA", r.MeiaRosca);
    f("TRANSPARENCIA", r.Transparencia);
    f("TAMANHO", r.Tamanho);
    f("BORDAS", r.Bordas);
    f("PROFBAR", r.ProfBar);
    f("CONTORNO", r.Contorno);
    f("MARCAS", r.Marcas);
    f("MOSTRALIN", r.MostraLin);
    f("COLUNA", r.Coluna);
    f("ANIMACAO", r.Animacao);
}

// The summary fields and SemOpcoes are not visited, so neither valores nor leiaValores touches
// them. ROTACAO also appears in the series visitor, but each record is read through its own
// visitor, so the two never clash.
template <class R, class F> void camposGerais(R &r, F &&f)
{
    f("LEGLARGURA", r.LegLargura);
    f("LEGORIENTACAO", r.LegOrientacao);
    f("LEGINFANGULO", r.LegInfAngulo);
    f("FUNDO", r.Fundo);
    f("CORINICIAL", r.CorInicial);
    f("CORFINAL", r.CorFinal);
    f("DIRECAO", r.Direcao);
    f("USACORPAREDE", r.UsaCorParede);
    f("MOSTRAPAREDES", r.MostraParedes);
    f("CORSERIES", r.CorSeries);
    f("EXCLUIRNULO", r.ExcluirNulo);
    f("PAREDELATERAL", r.ParedeLateral);
    f("PAREDEESQUERDA", r.ParedeEsquerda);
    f("PAREDEINFERIOR", r.ParedeInferior);
    f("PAREDEDEFUNDO", r.ParedeDeFundo);
    f("ORTOGONAL", r.Ortogonal);
    f("VIEW3D", r.View3D);
    f("EXCLUIRGRADE", r.ExcluirGrade);
    f("EXCLUIREIXO", r.ExcluirEixo);
    f("DIMENSAO", r.Dimensao);
    f("ZOOM", r.Zoom);
    f("ROTACAO", r.Rotacao);
    f("ELEVACAO", r.Elevacao);
    f("PERPECTIVA", r.Perpectiva);
    f("USAMARCA", r.UsaMarca);
    f("ESTILOMARCA", r.EstiloMarca);
    f("USALEGENDA", r.UsaLegenda);
    f("THEME", r.Theme);
    f("PALETACORES", r.PaletaCores);
    f("USATITULO", r.UsaTitulo);
    f("USADESCRICAO", r.UsaDescricao);
    f("TITULO", r.Titulo);
    f("DESCRICAO", r.Descricao);
}

// Names must match the visitor's exactly; a misspelt name silently drops that field from the ABC
// output, and this list's own order does not matter.
const QStringList &nomesSerieAbc()
{
    static const QStringList n = QString::fromLatin1("TIPO GRAFICOCIRCULAR EXPANDIR FUNDOCOMUM SOMBRA ROTACAO ESTILOBAR "
                                                     "DISPOSICAOBAR DISPOSICAOAREA MARGEM LARGURA STAIR")
                                     .split(QLatin1Char(' '));
    return n;
}

const QStringList &nomesGeraisAbc()
{
    static const QStringList n =
        QString::fromLatin1("LEGLARGURA LEGORIENTACAO FUNDO CORINICIAL CORFINAL DIRECAO PAREDELATERAL PAREDEINFERIOR "
                            "PAREDEDEFUNDO ORTOGONAL DIMENSAO ZOOM ROTACAO ELEVACAO PERPECTIVA USAMARCA ESTILOMARCA "
                            "USALEGENDA")
            .split(QLatin1Char(' '));
    return n;
}

// The generic lambda in valores picks the overload by the field's static type, so each visited
// field must be bool, qint32, quint8 or QString; colours are TCorGrafico, which is qint32.
QString texto(bool v) { return v ? QStringLiteral("S") : QStringLiteral("N"); }
QString texto(qint32 v) { return QString::number(v); }
QString texto(quint8 v) { return QString::number(v); }
QString texto(const QString &v) { return v; }

// Only the exact texts "S" and "N" are accepted; "s", "1" or " S" fail and leave the field
// unchanged.
bool leia(const QString &t, bool &v)
{
    if (t == QLatin1String("S"))
        v = true;
    else if (t == QLatin1String("N"))
        v = false;
    else
        return false;
    return true;
}

// The accepted range spans qint32's minimum to quint32's maximum, so "4294967295" becomes
// 0xFFFFFFFF and is stored as -1; a failed parse leaves v untouched.
bool leia(const QString &t, qint32 &v)
{
    bool ok = false;
    const qlonglong n = t.trimmed().toLongLong(&ok);
    // Colours written unsigned ($FFxxxxxx) still fit the 32 bits.
    if (!ok || n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<quint32>::max())
        return false;
    v = qint32(quint32(n));
    return true;
}

// For example "256" or "-1" is refused and the field keeps its value.
bool leia(const QString &t, quint8 &v)
{
    bool ok = false;
    const int n = t.trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 255)
        return false;
    v = quint8(n);
    return true;
}

// The text is taken verbatim (not trimmed), so a string element never fails.
bool leia(const QString &t, QString &v)
{
    v = t;
    return true;
}

// A null filtro keeps every visited field.
template <class R, class Visita> TValoresGrafico valores(const R &r, Visita visita, const QStringList *filtro)
{
    TValoresGrafico v;
    visita(r, [&](const char *nome, const auto &campo) {
        const QString n = QString::fromLatin1(nome);
        if (!filtro || filtro->contains(n))
            v << qMakePair(n, texto(campo));
    });
    return v;
}

// For each element the visitor walks every field, and achou keeps only the first match. An unknown
// name leaves ok false and is reported as "NOME=texto", like an unparsable text, and the field
// keeps its value. When an element repeats, its last valid text wins. SemOpcoes is cleared even
// for an empty list or one where every element was left out.
template <class R, class Visita> QStringList leiaValores(R &r, Visita visita, const TValoresGrafico &vs)
{
    QStringList omitidos;
    for (const auto &[nome, valor] : vs) {
        bool achou = false, ok = false;
        visita(r, [&](const char *n, auto &campo) {
            if (!achou && nome == QLatin1String(n)) {
                achou = true;
                ok = leia(valor, campo);
            }
        });
        if (!ok)
            omitidos << nome + QLatin1Char('=') + valor;
    }
    r.SemOpcoes = 0;
    return omitidos;
}

// These wrappers turn the visitor templates into values that can be passed along; the auto&
// parameter lets one wrapper serve const records (writing) and non-const ones (reading).
const auto visitaSerie = [](auto &r, auto &&f) { camposSerie(r, f); };
const auto visitaGerais = [](auto &r, auto &&f) { camposGerais(r, f); };

// Returns the first element with that name; a missing one yields an empty QString.
QString valorDe(const TValoresGrafico &vs, const char *nome)
{
    for (const auto &p : vs)
        if (p.first == QLatin1String(nome))
            return p.second;
    return {};
}

} // namespace

// Registro indexes the cube settings' eight records, and each pair of vertical and horizontal
// lines or areas shares one; CodigoAbc 0 marks the kinds the ABC chart does not offer.
const std::vector<TTipoGraficoInfo> &TiposGrafico()
{
    using T = TTipoGrafico;
    using F = TFormaGrafico;
    static const std::vector<TTipoGraficoInfo> tipos{
        {T::Pizza, "Pizza", F::Setores, false, true, 0, 1, "Setores"},
        {T::BarrasVerticais, "Barras Verticais", F::Barras, false, false, 1, 2, "Barras verticais"},
        {T::BarrasHorizontais, "Barras Horizontais", F::Barras, true, false, 2, 3, "Barras horizontais"},
        {T::LinhasVerticais, "Linhas Verticais", F::Linhas, false, false, 3, 4, "Linhas"},
        {T::LinhasHorizontais, "Linhas Horizontais", F::Linhas, true, false, 3, 0, nullptr},
        {T::AreasVerticais, "Areas Verticais", F::Areas, false, false, 4, 5, "Area"},
        {T::AreasHorizontais, "Areas Horizontais", F::Areas, true, false, 4, 0, nullptr},
        {T::Rosca, "Rosca", F::Setores, false, true, 5, 0, nullptr},
        {T::Bolhas, "Bolhas", F::Bolhas, false, true, 6, 0, nullptr},
        {T::Pontos, "Pontos", F::Pontos, false, true, 7, 0, nullptr},
    };
    return tipos;
}

const TTipoGraficoInfo &InfoTipoGrafico(TTipoGrafico Tipo)
{
    const auto &tipos = TiposGrafico();
    const auto it = std::find_if(tipos.begin(), tipos.end(), [&](const auto &t) { return t.Tipo == Tipo; });
    // A value not in the table falls back to the second row, BarrasVerticais.
    return it != tipos.end() ? *it : tipos[1];
}

// Matches the enum value itself, so only 1 to 10 yield a kind.
std::optional<TTipoGrafico> TipoGraficoDoCodigo(int Codigo)
{
    for (const TTipoGraficoInfo &t : TiposGrafico())
        if (int(t.Tipo) == Codigo)
            return t.Tipo;
    return std::nullopt;
}

// The CodigoAbc != 0 test keeps a saved 0 from matching one of the five kinds the ABC chart does
// not offer.
std::optional<TTipoGrafico> TipoGraficoDoCodigoAbc(int Codigo)
{
    for (const TTipoGraficoInfo &t : TiposGrafico())
        if (t.CodigoAbc != 0 && t.CodigoAbc == Codigo)
            return t.Tipo;
    return std::nullopt;
}

// Built once and sorted by CodigoAbc, giving Pizza, BarrasVerticais, BarrasHorizontais,
// LinhasVerticais, AreasVerticais.
const std::vector<TTipoGrafico> &TiposGraficoAbc()
{
    static const std::vector<TTipoGrafico> tipos = [] {
        std::vector<const TTipoGraficoInfo *> abc;
        for (const TTipoGraficoInfo &t : TiposGrafico())
            if (t.CodigoAbc != 0)
                abc.push_back(&t);
        std::sort(abc.begin(), abc.end(), [](auto *a, auto *b) { return a->CodigoAbc < b->CodigoAbc; });
        std::vector<TTipoGrafico> out;
        for (const auto *t : abc)
            out.push_back(t->Tipo);
        return out;
    }();
    return tipos;
}

// For example AreasVerticais gives 4 and Rosca gives -1.
int PosicaoGraficoAbc(TTipoGrafico Tipo)
{
    const auto &abc = TiposGraficoAbc();
    const auto it = std::find(abc.begin(), abc.end(), Tipo);
    return it == abc.end() ? -1 : int(it - abc.begin());
}

// Starts from a fresh record (every field zero or false, SemOpcoes 1) and sets only what the
// kind's shape uses; bubbles keep the fresh values, and Tipo holds the enum value.
TGraficoOpcaoSerie TGraficoOpcaoSerie::PadraoCubo(TTipoGrafico Tipo)
{
    TGraficoOpcaoSerie r;
    r.Tipo = quint8(Tipo);
    switch (FormaGrafico(Tipo)) {
    case TFormaGrafico::Setores:
        r.MeioSetor = 360;
        r.MeiaRosca = 360;
        r.Percentual = 35;
        break;
    case TFormaGrafico::Barras:
        r.Margem = true;
        r.Largura = 70;
        r.ProfBar = 70;
        r.Sombra = true;
        break;
    case TFormaGrafico::Linhas:
        r.Sombra = true;
        r.EstiloPonto = 1;
        break;
    case TFormaGrafico::Areas:
        r.Marcas = true;
        break;
    case TFormaGrafico::Bolhas:
        break;
    case TFormaGrafico::Pontos:
        r.EstiloPonto = 1;
        r.Margem = true;
        r.Tamanho = 15;
        r.Bordas = true;
        r.Sombra = true;
        break;
    }
    return r;
}

// Tipo holds the ABC number, which is 0 for a kind the ABC chart does not offer; only bars and
// lines change any field.
TGraficoOpcaoSerie TGraficoOpcaoSerie::PadraoAbc(TTipoGrafico Tipo)
{
    TGraficoOpcaoSerie r;
    r.Tipo = quint8(InfoTipoGrafico(Tipo).CodigoAbc);
    switch (FormaGrafico(Tipo)) {
    case TFormaGrafico::Barras:
        r.Sombra = true;
        r.Margem = true;
        r.Largura = 70;
        break;
    case TFormaGrafico::Linhas:
        r.Sombra = true;
        break;
    default:
        break;
    }
    return r;
}

TValoresGrafico TGraficoOpcaoSerie::ValoresCubo() const { return valores(*this, visitaSerie, nullptr); }
TValoresGrafico TGraficoOpcaoSerie::ValoresAbc() const { return valores(*this, visitaSerie, &nomesSerieAbc()); }
QStringList TGraficoOpcaoSerie::LeiaValores(const TValoresGrafico &Valores)
{
    return leiaValores(*this, visitaSerie, Valores);
}

namespace {
// The general defaults both charts share.
TGraficoOpcaoGerais geraisComuns()
{
    TGraficoOpcaoGerais r;
    r.LegOrientacao = 1;
    r.CorInicial = r.CorFinal = CorBrancaGrafico;
    r.Direcao = 2;
    r.ParedeInferior = r.ParedeDeFundo = CorBrancaGrafico;
    r.Ortogonal = true;
    r.Dimensao = 15;
    r.Zoom = 100;
    r.Rotacao = 360;
    r.Elevacao = 360;
    return r;
}
} // namespace

TGraficoOpcaoGerais TGraficoOpcaoGerais::PadraoCubo()
{
    TGraficoOpcaoGerais r = geraisComuns();
    r.LegLargura = 25;
    r.ParedeEsquerda = CorAmarelaGrafico;
    r.UsaMarca = true;
    r.UsaLegenda = true;
    r.UsaTitulo = true;
    r.MostraParedes = true;
    r.CorSeries = CorVermelhaGrafico;
    return r;
}

TGraficoOpcaoGerais TGraficoOpcaoGerais::PadraoAbc()
{
    TGraficoOpcaoGerais r = geraisComuns();
    r.LegLargura = 10;
    r.ParedeLateral = CorAmarelaGrafico;
    return r;
}

TValoresGrafico TGraficoOpcaoGerais::ValoresCubo() const { return valores(*this, visitaGerais, nullptr); }
TValoresGrafico TGraficoOpcaoGerais::ValoresAbc() const { return valores(*this, visitaGerais, &nomesGeraisAbc()); }
// SUMARIOS is dropped first because no visitor names it, so leiaValores would otherwise report it
// as left out; LeiaSumarios reads it instead.
QStringList TGraficoOpcaoGerais::LeiaValores(const TValoresGrafico &Valores)
{
    TValoresGrafico semSumarios;
    for (const auto &p : Valores)
        if (p.first != QLatin1String("SUMARIOS"))
            semSumarios << p;
    return leiaValores(*this, visitaGerais, semSumarios);
}

// Each entry is split on ';', one trailing empty part is dropped and at most four parts are kept,
// so "VALOR;0;3;%col" gives COLUNA VALOR, FUNCAO 0, TIPOGRAFICO 3 and SUBFUNCAO %col, while
// "VALOR;0;3;" stops after TIPOGRAFICO. Single mode always emits all three elements, even when
// they are empty.
QList<TValoresGrafico> TGraficoOpcaoGerais::SumariosXml(const QStringList &Multi) const
{
    QList<TValoresGrafico> r;
    auto par = [](const char *n, const QString &v) { return qMakePair(QString::fromLatin1(n), v); };
    if (MultSumarios) {
        static const char *const nomes[] = {"COLUNA", "FUNCAO", "TIPOGRAFICO", "SUBFUNCAO"};
        for (const QString &e : Multi) {
            QStringList partes = e.split(QLatin1Char(';'));
            if (partes.size() > 1 && partes.last().isEmpty())
                partes.removeLast();
            TValoresGrafico s;
            for (int i = 0; i < partes.size() && i < 4; ++i)
                s << par(nomes[i], partes[i]);
            r << s;
        }
    } else {
        r << TValoresGrafico{par("COLUNA", SumarioColuna), par("FUNCAO", QString::number(SumarioFuncao)),
                             par("SUBFUNCAO", SumarioSubFuncao)};
    }
    return r;
}

// A FUNCAO that is not an integer drops that entry as "SUMARIO=coluna;funcao". Multi entries are
// rebuilt with the parsed number (" 07" becomes "7"), and a missing TIPOGRAFICO leaves the third
// part empty. In single mode each valid entry overwrites the last, and with none the earlier
// single summary stays; Multi is cleared in both modes.
QStringList TGraficoOpcaoGerais::LeiaSumarios(bool Mult, const QList<TValoresGrafico> &Sumarios, QStringList &Multi)
{
    QStringList omitidos;
    MultSumarios = Mult;
    Multi.clear();
    for (const TValoresGrafico &s : Sumarios) {
        const QString coluna = valorDe(s, "COLUNA"), funcao = valorDe(s, "FUNCAO"), sub = valorDe(s, "SUBFUNCAO");
        qint32 f = 0;
        if (!leia(funcao, f)) {
            omitidos << QStringLiteral("SUMARIO=") + coluna + QLatin1Char(';') + funcao;
            continue;
        }
        if (Mult) {
            QString e = coluna + QLatin1Char(';') + QString::number(f) + QLatin1Char(';') + valorDe(s, "TIPOGRAFICO");
            if (!sub.isEmpty())
                e += QLatin1Char(';') + sub;
            Multi << e;
        } else {
            SumarioColuna = coluna;
            SumarioFuncao = f;
            SumarioSubFuncao = sub;
        }
    }
    return omitidos;
}

// Swaps the low and high colour bytes and drops the top byte: CorAmarelaGrafico 0x0000FFFF becomes
// 0xFFFF00.
quint32 RgbDeCorGrafico(TCorGrafico Cor)
{
    const quint32 c = quint32(Cor);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The same byte swap in reverse; any alpha byte in Rgb is dropped.
TCorGrafico CorGraficoDeRgb(quint32 Rgb)
{
    return TCorGrafico(((Rgb & 0xFF) << 16) | (Rgb & 0xFF00) | ((Rgb >> 16) & 0xFF));
}

} // namespace ombrix::cube
