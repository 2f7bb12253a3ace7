#pragma once
// The two option records of the workstation's charts (the cube chart and the ABC chart),
// as plain values: the general record (legend, background, walls, 3-D, marks, theme,
// palette, titles, charted summaries) and the record of one chart kind. A saved analysis
// stores them as element/text lists (GRAFICO/SERIE and GRAFICO/GERAL): flags as "S"/"N",
// integers and colours as decimal text. Colours are 32-bit values laid out $00BBGGRR.
//
// Reading an element list takes what it can into the record: a missing element keeps the
// record's value, and an unknown element or a text that is not a value of its field is
// left out and named in the returned list ("NOME=texto"), so the caller can say so.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace ombrix::cube {

// Element name and text, in document order (the same type as the analysis document's).
using TValoresGrafico = QList<QPair<QString, QString>>;
// A colour as saved: $00BBGGRR.
using TCorGrafico = qint32;

inline constexpr TCorGrafico CorBrancaGrafico = 0x00FFFFFF;
inline constexpr TCorGrafico CorAmarelaGrafico = 0x0000FFFF;
inline constexpr TCorGrafico CorVermelhaGrafico = 0x000000FF;

// The chart kinds of the workstation's charts: one numbering for the cube chart and
// the ABC chart. A kind's value is the number the cube chart saves (TIPO); the ABC
// chart offers five of the kinds and saves them under numbers of its own (CodigoAbc).
enum class TTipoGrafico : quint8 {
    Pizza = 1,
    BarrasVerticais = 2,
    BarrasHorizontais = 3,
    LinhasVerticais = 4,
    LinhasHorizontais = 5,
    AreasVerticais = 6,
    AreasHorizontais = 7,
    Rosca = 8,
    Bolhas = 9,
    Pontos = 10,
};

// What a kind draws.
enum class TFormaGrafico { Setores, Barras, Linhas, Areas, Bolhas, Pontos };

// One row per kind, in the cube chart's list order.
struct TTipoGraficoInfo {
    TTipoGrafico Tipo;
    const char *Legenda;     // the cube chart's kind list
    TFormaGrafico Forma;
    bool Horizontal;         // categories on the left axis
    bool SerieUnica;         // charts one series (the column chosen in COLUNA)
    int Registro;            // the cube chart's settings record (lines and areas share one per pair)
    int CodigoAbc;           // the ABC chart's saved number; 0: the ABC chart does not offer it
    const char *LegendaAbc;  // the ABC chart's kind list
};

const std::vector<TTipoGraficoInfo> &TiposGrafico();
const TTipoGraficoInfo &InfoTipoGrafico(TTipoGrafico Tipo);
inline TFormaGrafico FormaGrafico(TTipoGrafico Tipo) { return InfoTipoGrafico(Tipo).Forma; }
// Pie and donut.
inline bool GraficoSetorial(TTipoGrafico Tipo) { return FormaGrafico(Tipo) == TFormaGrafico::Setores; }
// The kind a saved number stands for: the cube chart's and the ABC chart's numbers.
std::optional<TTipoGrafico> TipoGraficoDoCodigo(int Codigo);
std::optional<TTipoGrafico> TipoGraficoDoCodigoAbc(int Codigo);
// The kinds the ABC chart offers, in its list order.
const std::vector<TTipoGrafico> &TiposGraficoAbc();
// Position of a kind in the ABC chart's list; -1 when it does not offer it.
int PosicaoGraficoAbc(TTipoGrafico Tipo);

// The settings of one chart kind, in record order.
struct TGraficoOpcaoSerie {
    quint8 Tipo = 0;                 // TIPO: chart kind as the chart saves it (TipoGraficoDoCodigo[Abc])
    bool GraficoCircular = false;    // GRAFICOCIRCULAR: the pie stays circular
    qint32 Expandir = 0;             // EXPANDIR: the biggest slice pulled out, percent
    bool FundoComum = false;         // FUNDOCOMUM: patterns on a white circle
    bool Sombra = false;             // SOMBRA: 3-D shading
    qint32 Rotacao = 0;              // ROTACAO: 0 to 360
    quint8 EstiloBar = 0;            // ESTILOBAR: bar style
    quint8 EstiloPonto = 0;          // ESTILOPONTO: pointer style number
    quint8 DisposicaoBar = 0;        // DISPOSICAOBAR: multiple-bar mode
    quint8 DisposicaoArea = 0;       // DISPOSICAOAREA: multiple-area mode
    quint8 DisposicaoLin = 0;        // DISPOSICAOLIN: line stacking
    bool Margem = false;             // MARGEM
    qint32 Largura = 0;              // LARGURA: bar width, percent
    bool Stair = false;              // STAIR: stairs
    qint32 Percentual = 0;           // PERCENTUAL: donut hole, percent
    bool Gradiente = false;          // GRADIENTE
    bool AlturaVar = false;          // ALTURAVAR: slice heights follow the values
    qint32 MeioSetor = 0;            // MEIOSETOR: pie angle size (360 or 180)
    qint32 MeiaRosca = 0;            // MEIAROSCA: donut angle size (360 or 180)
    qint32 Transparencia = 0;        // TRANSPARENCIA: percent
    qint32 Tamanho = 0;              // TAMANHO: pointer size
    bool Bordas = false;             // BORDAS: pointer border drawn
    bool MostraLin = false;          // MOSTRALIN: bar tick lines
    qint32 ProfBar = 0;              // PROFBAR: bar depth, percent
    bool Contorno = false;           // CONTORNO: line outline
    bool Marcas = false;             // MARCAS: area dividing lines
    qint32 Coluna = 0;               // COLUNA: the charted column of a single-series kind
    bool UsaPonto = false;           // USAPONTO: line pointers shown
    quint8 SemOpcoes = 1;            // 1 while the record holds no saved options (not saved)
    bool Animacao = false;           // ANIMACAO: rotation animation running

    bool operator==(const TGraficoOpcaoSerie &) const = default;

    // The cube chart's defaults for a kind: every field the kind uses at its default,
    // the others as a fresh record holds them.
    static TGraficoOpcaoSerie PadraoCubo(TTipoGrafico Tipo);
    // The ABC chart's defaults for a kind it offers (Tipo holds its saved number).
    static TGraficoOpcaoSerie PadraoAbc(TTipoGrafico Tipo);

    // The elements of GRAFICO/SERIE, in the format's order: the cube's and the ABC chart's.
    TValoresGrafico ValoresCubo() const;
    TValoresGrafico ValoresAbc() const;
    // Takes an element list in (either chart's); returns what was left out.
    QStringList LeiaValores(const TValoresGrafico &Valores);
};

// The general settings, in record order.
struct TGraficoOpcaoGerais {
    qint32 LegLargura = 0;           // LEGLARGURA: legend colour-box width, percent
    quint8 LegOrientacao = 0;        // LEGORIENTACAO: 0 left, 1 right, 2 top, 3 bottom
    bool Fundo = false;              // FUNDO: background gradient shown
    TCorGrafico CorInicial = 0;      // CORINICIAL
    TCorGrafico CorFinal = 0;        // CORFINAL
    quint8 Direcao = 0;              // DIRECAO: gradient direction 0 to 6
    bool UsaCorParede = false;       // USACORPAREDE: walls take the wall colours
    TCorGrafico ParedeLateral = 0;   // PAREDELATERAL
    TCorGrafico ParedeEsquerda = 0;  // PAREDEESQUERDA
    TCorGrafico ParedeInferior = 0;  // PAREDEINFERIOR
    TCorGrafico ParedeDeFundo = 0;   // PAREDEDEFUNDO
    bool Ortogonal = false;          // ORTOGONAL
    bool View3D = false;             // VIEW3D
    qint32 Dimensao = 0;             // DIMENSAO: 3-D depth, percent
    qint32 Zoom = 0;                 // ZOOM
    qint32 Rotacao = 0;              // ROTACAO
    qint32 Elevacao = 0;             // ELEVACAO
    qint32 Perpectiva = 0;           // PERPECTIVA
    bool UsaMarca = false;           // USAMARCA: series marks shown
    quint8 EstiloMarca = 0;          // ESTILOMARCA: marks style
    bool UsaLegenda = false;         // USALEGENDA
    qint32 Theme = 0;                // THEME
    qint32 PaletaCores = 0;          // PALETACORES: 10 = shades of CorSeries
    bool UsaTitulo = false;          // USATITULO
    bool UsaDescricao = false;       // USADESCRICAO
    QString Titulo;                  // TITULO
    QString Descricao;               // DESCRICAO
    bool MultSumarios = false;       // SUMARIOS/MULTSUMARIOS
    QString SumarioColuna;           // SUMARIOS/SUMARIO/COLUNA (single mode)
    qint32 SumarioFuncao = 0;        // SUMARIOS/SUMARIO/FUNCAO
    QString SumarioSubFuncao;        // SUMARIOS/SUMARIO/SUBFUNCAO: "%col", "+col" or empty
    bool ExcluirGrade = false;       // EXCLUIRGRADE: axis grid lines hidden
    bool ExcluirEixo = false;        // EXCLUIREIXO: left and right axis titles hidden
    bool MostraParedes = true;       // MOSTRAPAREDES: back-wall border shown
    bool ExcluirNulo = false;        // EXCLUIRNULO: zero values become null points
    TCorGrafico CorSeries = 0;       // CORSERIES: base colour of palette 10
    qint32 LegInfAngulo = 0;         // LEGINFANGULO: bottom-axis label angle
    quint8 SemOpcoes = 1;            // 1 while the record holds no saved options (not saved)

    bool operator==(const TGraficoOpcaoGerais &) const = default;

    static TGraficoOpcaoGerais PadraoCubo();
    static TGraficoOpcaoGerais PadraoAbc();

    // The elements of GRAFICO/GERAL without SUMARIOS, in the format's order.
    TValoresGrafico ValoresCubo() const;
    TValoresGrafico ValoresAbc() const;
    // Takes an element list in (either chart's, SUMARIOS left aside); returns what was
    // left out.
    QStringList LeiaValores(const TValoresGrafico &Valores);

    // GRAFICO/GERAL/SUMARIOS/SUMARIO elements: with MultSumarios one per multi-summary
    // entry ("coluna;funcao;estilo[;sub]": COLUNA, FUNCAO, TIPOGRAFICO and SUBFUNCAO only
    // when there is a fourth part), otherwise the single summary (COLUNA, FUNCAO,
    // SUBFUNCAO).
    QList<TValoresGrafico> SumariosXml(const QStringList &Multi) const;
    // The reverse: sets MultSumarios and the single summary, fills Multi; returns what was
    // left out.
    QStringList LeiaSumarios(bool Mult, const QList<TValoresGrafico> &Sumarios, QStringList &Multi);
};

// $00BBGGRR <-> 0xRRGGBB (what QColor::fromRgb(uint) takes, without alpha).
quint32 RgbDeCorGrafico(TCorGrafico Cor);
TCorGrafico CorGraficoDeRgb(quint32 Rgb);

} // namespace ombrix::cube
