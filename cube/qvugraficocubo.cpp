/*
 * Turns the pivot model into chart data and keeps the cube chart's settings. SumariosDoGrafico
 * lists the visible summaries as chart values of the form "FIELD;function[;sub]".
 * CarregueVetorDados reads the grid cells whose columns carry the chosen values into a
 * category-by-series table, with masks, titles and warnings. TConfiguracaoGraficoCubo holds eight
 * series records plus the general record; its Carrega and Obtem calls copy only the fields a chart
 * shape uses and reject out-of-range widths and dimensions. The remaining functions back the look
 * controls: menu cycles, the pie rotation step, the lookup of a remembered summary and the
 * decimals of a mask.
 */
#include "cube/qvugraficocubo.h"

#include "cube/xhconsts.h"
#include "cube/xhgridinfo.h"

#include <QCoreApplication>
#include <algorithm>

namespace ombrix::cube {

namespace {

// The sub-function indexes the chart shows: the plain value, the percentage of the column and the
// running total of the column. Columns with any other sub are skipped.
constexpr int SubValor = 0, SubPercentualColuna = 4, SubAcumuladoColuna = 8;

// For example, field X with function 2 and sub 4 becomes "X;2;%col", while sub 0 adds nothing and
// gives "X;2".
QString sufixo(int Sub)
{
    return Sub == SubPercentualColuna ? QStringLiteral(";%col")
         : Sub == SubAcumuladoColuna ? QStringLiteral(";+col")
                                     : QString();
}

// The chart value of a data column ("FIELD;function[;sub]"), empty for a sub-function the
// chart does not show.
QString valorDaColuna(TGridInfo &m, int dataColumn)
{
    int settings = 0, sub = 0, funcao = 0;
    // Fills the settings index, the sub and the function of the column; a column without a summary
    // gives an empty value.
    if (!m.GetColumnSummary(dataColumn, settings, sub, funcao))
        return {};
    if (sub != SubValor && sub != SubPercentualColuna && sub != SubAcumuladoColuna)
        return {};
    const TSummaryInfo *s = m.SummarySettings().FindBySettingsIndex(settings);
    if (!s)
        return {};
    // A calculated summary is named by its field alone, the same form SumariosDoGrafico lists.
    if (s->IsCalculated())
        return s->FieldName;
    return s->FieldName + QLatin1Char(';') + QString::number(funcao) + sufixo(sub);
}

// The mask the pivot shows a chart value ("FIELD;function[;sub]") with.
QString mascaraDoValor(TGridInfo &m, const QString &Valor)
{
    const QStringList p = Valor.split(QLatin1Char(';'));
    const TSummaryInfo *s = m.SummarySettings().FindByFieldName(p.value(0));
    if (!s)
        return {};
    if (s->IsCalculated() || p.size() < 2)
        return s->Functions[0].Sub[SubValor].FormatString;
    // A bad function number is clamped to the first or last function, and sub text it does not
    // recognise falls back to the plain value's mask.
    const int f = std::clamp(p.at(1).toInt(), 0, FunctionCount - 1);
    const int sub = p.value(2) == QLatin1String("%col")   ? SubPercentualColuna
                  : p.value(2) == QLatin1String("+col") ? SubAcumuladoColuna
                                                        : SubValor;
    return s->Functions[size_t(f)].Sub[size_t(sub)].FormatString;
}

// A label qualifies when it is an outermost member, or the subtotal of an opened
// outermost member.
bool qualifica(const TLabelNode *l)
{
    // A member qualifies only at the outermost level; a total qualifies only when its parent is
    // outermost. A null label never qualifies.
    if (!l)
        return false;
    if (!l->IsTotal())
        return l->Parent == nullptr;
    return l->Parent && l->Parent->Parent == nullptr;
}

QString dimCaption(TGridInfo &m, int dim)
{
    const TDimensionState *s = m.DimState(dim);
    return s ? s->DisplayName() : QString();
}

} // namespace

QList<TSumarioGrafico> SumariosDoGrafico(TGridInfo &Modelo)
{
    QList<TSumarioGrafico> r;
    TSummarySettings &ss = Modelo.SummarySettings();
    for (int i = 0; i < ss.Count(); ++i) {
        const TSummaryInfo *s = ss.Items(i);
        if (!s->Visible())
            continue;
        // Falls back to the field name when no display name is set.
        const QString nome = s->DisplayName.isEmpty() ? s->FieldName : s->DisplayName;
        if (s->IsCalculated()) {
            r << TSumarioGrafico{nome, s->FieldName};
            continue;
        }
        for (int f = 0; f < FunctionCount; ++f) {
            const TFunctionInfo &fi = s->Functions[size_t(f)];
            const QString base = s->FieldName + QLatin1Char(';') + QString::number(f);
            if (fi.Sub[SubValor].Visible)
                r << TSumarioGrafico{(f < Modelo.FunctionDefs().Count() ? Modelo.FunctionDefs().Items(f).DisplayName
                                                                         : FunctionName(TFunction(f)))
                                         + QStringLiteral(" de ") + nome,
                                     base};
            if (fi.Sub[SubPercentualColuna].Visible)
                r << TSumarioGrafico{QStringLiteral("% de ") + nome, base + sufixo(SubPercentualColuna)};
            if (fi.Sub[SubAcumuladoColuna].Visible)
                r << TSumarioGrafico{QStringLiteral("Acumulado de ") + nome, base + sufixo(SubAcumuladoColuna)};
        }
    }
    return r;
}

TDadosGrafico CarregueVetorDados(TGridInfo &Modelo, const QStringList &Valores, const QStringList &Textos)
{
    TDadosGrafico d;
    // With no values there is nothing to read: the data stays empty and only the warning is
    // returned.
    if (Valores.isEmpty()) {
        d.Avisos << QStringLiteral("Nenhum sumário numérico para o gráfico.");
        return d;
    }
    // With several values each one becomes a series named by the matching entry of Textos, and the
    // column members are not used as series.
    const bool multi = Valores.size() > 1;
    for (const QString &v : Valores)
        d.Mascaras << mascaraDoValor(Modelo, v);
    const bool temLinhas = !Modelo.RowDims().empty(), temColunas = !Modelo.ColumnDims().empty();

    // The qualifying grid rows and data columns.
    std::vector<int> linhas;
    if (temLinhas) {
        for (int r = 0; r < Modelo.RowLeafCount(); ++r) {
            const TLabelNode *l = Modelo.RowLeaf(r);
            // Skips the grand total, which is a total without a parent. A subtotal row is
            // captioned with its member, not with the total.
            if (qualifica(l) && !(l->IsTotal() && l->Parent == nullptr)) {
                // An opened member shows as its subtotal row.
                const TLabelNode *membro = l->IsTotal() ? l->Parent : l;
                d.Categorias << Modelo.LabelCaption(membro);
                linhas.push_back(r);
            }
        }
    } else {
        // Without row dimensions only row 0 is read and Categorias stays empty, which the swap
        // further down relies on.
        linhas.push_back(0);
    }
    // With one value and column dimensions, each outermost non-total column member becomes a
    // series.
    if (temColunas && !multi)
        for (const auto &c : Modelo.ColumnTree())
            if (!c->IsTotal())
                d.Series << Modelo.LabelCaption(c.get());
    if (multi)
        d.Series = Textos.mid(0, Valores.size());

    // At least 1 by 1, so a grid without rows or column members still has one cell to fill.
    const int nCat = std::max<qsizetype>(1, d.Categorias.size());
    const int nSer = std::max<qsizetype>(1, d.Series.size());
    d.Valores.assign(size_t(nCat), std::vector<double>(size_t(nSer), 0.0));
    d.Tem.assign(size_t(nCat), std::vector<char>(size_t(nSer), 0));

    // In single-value mode k counts the qualifying columns that carry the chosen value, and the
    // k-th such column fills series k. Columns past nSer are skipped.
    int k = 0;
    for (int c = 0; c < Modelo.DataColumnCount(); ++c) {
        if (temColunas && !qualifica(Modelo.DataColumnLeaf(c)))
            continue;
        const QString valor = valorDaColuna(Modelo, c);
        // In multi mode the series is the column value's position in Valores, or -1 when the
        // column carries none of them.
        const int serie = multi ? int(Valores.indexOf(valor)) : (valor == Valores[0] ? k : -1);
        if (serie < 0 || serie >= nSer)
            continue;
        for (size_t r = 0; r < linhas.size() && r < size_t(nCat); ++r) {
            double v = 0;
            // A cell that gives no value leaves 0 with Tem at 0, so a missing cell can be told
            // apart from a real zero.
            if (Modelo.GetDataCellValue(linhas[r], c, v)) {
                d.Valores[r][size_t(serie)] = v;
                d.Tem[r][size_t(serie)] = 1;
            }
        }
        if (!multi)
            ++k;
    }

    // The category title is the first row dimension, or the first column dimension when there are
    // no rows.
    if (!Modelo.RowDims().empty())
        d.TituloCategorias = dimCaption(Modelo, Modelo.RowDims().front());
    else if (temColunas)
        d.TituloCategorias = dimCaption(Modelo, Modelo.ColumnDims().front());
    d.TituloValores = multi ? Textos.join(QStringLiteral(", ")) : Textos.value(0);

    // Without rows the series become the categories, one value each.
    if (d.Categorias.isEmpty() && !d.Series.isEmpty() && !multi) {
        d.Categorias = d.Series;
        std::vector<std::vector<double>> v;
        std::vector<std::vector<char>> t;
        for (int s = 0; s < d.Series.size(); ++s) {
            v.push_back({d.Valores[0][size_t(s)]});
            t.push_back({d.Tem[0][size_t(s)]});
        }
        d.Valores = std::move(v);
        d.Tem = std::move(t);
        d.Series.clear();
    }
    d.SeriePorColuna = !d.Series.isEmpty() && !d.Categorias.isEmpty();
    // Several summaries can be offered when the series do not come from columns, or already come
    // from values, and the grid lacks row or column dimensions.
    d.MultiSumarioPossivel = (!d.SeriePorColuna || multi) && (!temLinhas || !temColunas);

    // For example, with LimiteCategoriasGrafico + 5 categories only the first
    // LimiteCategoriasGrafico are kept, and the warning reports 5 left out.
    if (d.Categorias.size() > LimiteCategoriasGrafico) {
        const qsizetype fora = d.Categorias.size() - LimiteCategoriasGrafico;
        d.Categorias.resize(LimiteCategoriasGrafico);
        d.Valores.resize(size_t(LimiteCategoriasGrafico));
        d.Tem.resize(size_t(LimiteCategoriasGrafico));
        d.Avisos << QStringLiteral("O gráfico mostra as primeiras %1 categorias; %2 ficaram de fora.")
                        .arg(LimiteCategoriasGrafico)
                        .arg(fora);
    }
    return d;
}

// ---- the settings -------------------------------------------------------------------------

namespace {

// Copies the fields kind Tipo uses.
void copieCampos(TGraficoOpcaoSerie &a, const TGraficoOpcaoSerie &b, TTipoGrafico Tipo)
{
    // Copies only the fields of the shape Tipo belongs to, so the settings of other shapes stay
    // untouched. Among sector charts, Pizza takes MeioSetor while the others take Percentual and
    // MeiaRosca.
    switch (FormaGrafico(Tipo)) {
    case TFormaGrafico::Setores:
        a.GraficoCircular = b.GraficoCircular;
        a.Expandir = b.Expandir;
        a.FundoComum = b.FundoComum;
        a.Sombra = b.Sombra;
        a.Rotacao = b.Rotacao;
        a.Gradiente = b.Gradiente;
        a.AlturaVar = b.AlturaVar;
        a.Coluna = b.Coluna;
        a.Animacao = b.Animacao;
        if (Tipo == TTipoGrafico::Pizza) {
            a.MeioSetor = b.MeioSetor;
        } else {
            a.Percentual = b.Percentual;
            a.MeiaRosca = b.MeiaRosca;
        }
        break;
    case TFormaGrafico::Barras:
        a.EstiloBar = b.EstiloBar;
        a.DisposicaoBar = b.DisposicaoBar;
        a.Margem = b.Margem;
        a.Largura = b.Largura;
        a.MostraLin = b.MostraLin;
        a.ProfBar = b.ProfBar;
        a.Sombra = b.Sombra;
        break;
    case TFormaGrafico::Linhas:
        a.Stair = b.Stair;
        a.Sombra = b.Sombra;
        a.Contorno = b.Contorno;
        a.DisposicaoLin = b.DisposicaoLin;
        a.EstiloPonto = b.EstiloPonto;
        a.UsaPonto = b.UsaPonto;
        break;
    case TFormaGrafico::Areas:
        a.Stair = b.Stair;
        a.DisposicaoArea = b.DisposicaoArea;
        a.Transparencia = b.Transparencia;
        a.Marcas = b.Marcas;
        break;
    case TFormaGrafico::Bolhas:
        a.Margem = b.Margem;
        a.Gradiente = b.Gradiente;
        a.Transparencia = b.Transparencia;
        a.Coluna = b.Coluna;
        break;
    case TFormaGrafico::Pontos:
        a.Tamanho = b.Tamanho;
        a.Gradiente = b.Gradiente;
        a.Margem = b.Margem;
        a.Transparencia = b.Transparencia;
        a.EstiloPonto = b.EstiloPonto;
        a.Sombra = b.Sombra;
        a.Bordas = b.Bordas;
        a.Coluna = b.Coluna;
        break;
    }
}

// The kind each settings record is read and defaulted as (its first kind).
TTipoGrafico tipoDoRegistro(int Registro)
{
    // Takes the first kind listed for the register; a register with no listed kind is read as
    // BarrasVerticais.
    for (const TTipoGraficoInfo &t : TiposGrafico())
        if (t.Registro == Registro)
            return t.Tipo;
    return TTipoGrafico::BarrasVerticais;
}

} // namespace

TConfiguracaoGraficoCubo::TConfiguracaoGraficoCubo()
{
    for (int i = 0; i < 8; ++i)
        m_series[size_t(i)] = TGraficoOpcaoSerie::PadraoCubo(tipoDoRegistro(i));
    Gerais = TGraficoOpcaoGerais::PadraoCubo();
}

TGraficoOpcaoSerie &TConfiguracaoGraficoCubo::Serie(TTipoGrafico T)
{
    // Kinds that share a register also share one settings record.
    return m_series[size_t(IndiceRegistroSerie(T))];
}

const TGraficoOpcaoSerie &TConfiguracaoGraficoCubo::Serie(TTipoGrafico T) const
{
    return m_series[size_t(IndiceRegistroSerie(T))];
}

void TConfiguracaoGraficoCubo::Padrao()
{
    for (int i = 0; i < 8; ++i) {
        TGraficoOpcaoSerie &s = m_series[size_t(i)];
        // Animacao is kept for every record, and Coluna for the record read as Bolhas, because
        // copieCampos would otherwise reset them to the defaults.
        const bool animacao = s.Animacao;
        const int coluna = s.Coluna;
        const TTipoGrafico tipo = tipoDoRegistro(i);
        copieCampos(s, TGraficoOpcaoSerie::PadraoCubo(tipo), tipo);
        s.Animacao = animacao;
        if (tipo == TTipoGrafico::Bolhas)
            s.Coluna = coluna;
    }
    const TGraficoOpcaoGerais p = TGraficoOpcaoGerais::PadraoCubo();
    TGraficoOpcaoGerais &g = Gerais;
    g.LegLargura = p.LegLargura;
    g.LegOrientacao = p.LegOrientacao;
    g.LegInfAngulo = p.LegInfAngulo;
    g.CorInicial = p.CorInicial;
    g.CorFinal = p.CorFinal;
    g.Direcao = p.Direcao;
    g.ParedeEsquerda = p.ParedeEsquerda;
    g.ParedeInferior = p.ParedeInferior;
    g.ParedeDeFundo = p.ParedeDeFundo;
    // The axis and grid exclusions are switched off instead of taken from the defaults; general
    // fields not listed here keep their current values.
    g.ExcluirEixo = g.ExcluirGrade = false;
    g.CorSeries = p.CorSeries;
    g.Zoom = p.Zoom;
    g.Rotacao = p.Rotacao;
    g.Elevacao = p.Elevacao;
    g.Perpectiva = p.Perpectiva;
    g.Dimensao = p.Dimensao;
    g.UsaMarca = p.UsaMarca;
    g.EstiloMarca = p.EstiloMarca;
}

QStringList TConfiguracaoGraficoCubo::CarregaConfiguracoes(const TGraficoOpcaoSerie &Registro)
{
    QStringList omitidos;
    const std::optional<TTipoGrafico> lido = TipoGraficoDoCodigo(Registro.Tipo);
    // For an unknown code nothing changes, not even Tipo, and the code is reported as omitted.
    if (!lido) {
        omitidos << QStringLiteral("TIPO=%1").arg(Registro.Tipo);
        return omitidos;
    }
    const TTipoGrafico t = *lido;
    Tipo = t;
    TGraficoOpcaoSerie &s = Serie(t);
    // The width is kept so that a value outside 1..100 can be put back. For example, a record
    // width of 0 reports "LARGURA=0" and restores the previous width.
    const qint32 largura = s.Largura;
    copieCampos(s, Registro, t);
    if (FormaGrafico(t) == TFormaGrafico::Barras && (s.Largura < 1 || s.Largura > 100)) {
        omitidos << QStringLiteral("LARGURA=%1").arg(s.Largura);
        s.Largura = largura;
    }
    return omitidos;
}

QStringList TConfiguracaoGraficoCubo::CarregaConfiguracoesGerais(const TGraficoOpcaoGerais &Registro,
                                                                 const QStringList &Multi,
                                                                 const std::function<void(const QString &)> &Log)
{
    auto log = [&Log](const QString &Passo) {
        if (Log)
            Log(QStringLiteral("CarregaConfiguracoesGerais - ") + Passo);
    };
    log(QStringLiteral("Inicio"));
    QStringList omitidos;
    // The left wall always stays the current one, and the dimension stays the current one when the
    // record's value is outside 1..100.
    const TCorGrafico esquerda = Gerais.ParedeEsquerda;
    const qint32 dimensao = Gerais.Dimensao;
    Gerais = Registro;
    Gerais.ParedeEsquerda = esquerda;
    if (Registro.Dimensao < 1 || Registro.Dimensao > 100) {
        omitidos << QStringLiteral("DIMENSAO=%1").arg(Registro.Dimensao);
        Gerais.Dimensao = dimensao;
    }
    SumariosGrafico.clear();
    EstilosSumario.clear();
    // Each entry reads as "FIELD;function;style[;sub]". For example, "X;1;2;%col" stores the value
    // "X;1;%col" with style "2", and a missing style defaults to "0". Entries with an empty field,
    // or past MaxSumariosGrafico, are reported as omitted.
    for (const QString &e : Multi) {
        log(QStringLiteral("Convertendo ") + e + QStringLiteral(" para vetor de tres posicoes"));
        const QStringList p = e.split(QLatin1Char(';'));
        log(QStringLiteral("Substituindo NOMCPO por FieldName"));
        log(QStringLiteral("Alimentando Lista de Sumario e Tipos usadas no Grafico"));
        if (p.value(0).isEmpty()) {
            log(QStringLiteral("Coluna: ") + p.value(0) + QStringLiteral(" nao foi encontrada."));
            omitidos << QStringLiteral("SUMARIO=") + e;
            continue;
        }
        QString v = p.value(0) + QLatin1Char(';') + p.value(1);
        if (!p.value(3).isEmpty())
            v += QLatin1Char(';') + p.value(3);
        if (SumariosGrafico.size() >= MaxSumariosGrafico) {
            omitidos << QStringLiteral("SUMARIO=") + e;
            continue;
        }
        SumariosGrafico << v;
        EstilosSumario << p.value(2, QStringLiteral("0"));
    }
    // Multiple summaries are switched on whenever at least one entry was loaded.
    Gerais.MultSumarios = !SumariosGrafico.isEmpty();
    log(QStringLiteral("Execute AtualizePanelGeral"));
    log(QStringLiteral("Fim"));
    return omitidos;
}

void TConfiguracaoGraficoCubo::ObtemConfiguracoes(TGraficoOpcaoSerie &Registro) const
{
    // Stores the kind as its enum value in one byte, the code TipoGraficoDoCodigo reads back.
    Registro.Tipo = quint8(Tipo);
    copieCampos(Registro, Serie(Tipo), Tipo);
    Registro.SemOpcoes = 0;
}

void TConfiguracaoGraficoCubo::ObtemConfiguracoesGerais(TGraficoOpcaoGerais &Registro, QStringList &Multi,
                                                        const QString &SumarioAtual) const
{
    // The caller's left wall is kept, matching CarregaConfiguracoesGerais, which never takes it
    // from a record.
    const TCorGrafico esquerda = Registro.ParedeEsquerda;
    Registro = Gerais;
    Registro.ParedeEsquerda = esquerda;
    Registro.SemOpcoes = 0;
    Multi.clear();
    if (Gerais.MultSumarios) {
        for (int i = 0; i < SumariosGrafico.size(); ++i) {
            const QStringList p = SumariosGrafico[i].split(QLatin1Char(';'));
            // Writes the same layout that is read. For example, "X;1;%col" with style "2" gives
            // "X;1;2;%col", with the sub cut to 4 characters.
            Multi << p.value(0) + QLatin1Char(';') + p.value(1) + QLatin1Char(';') + EstilosSumario.value(i, QStringLiteral("0"))
                         + QLatin1Char(';') + p.value(2).left(4);
        }
        return;
    }
    const QStringList p = SumarioAtual.split(QLatin1Char(';'));
    // Without multiple summaries the current chart value fills the single-summary fields. An empty
    // value or an empty field stores "Erro_Interno", and the sub text is cut to 10 characters.
    if (SumarioAtual.isEmpty() || p.value(0).isEmpty()) {
        Registro.SumarioColuna = QStringLiteral("Erro_Interno");
        return;
    }
    Registro.SumarioColuna = p.value(0);
    Registro.SumarioFuncao = p.value(1).toInt();
    Registro.SumarioSubFuncao = p.value(2).left(10);
}

// ---- the look controls ------------------------------------------------------------------

int ProximaPosicaoLegenda(int Atual) { return Atual >= 0 && Atual < 3 ? Atual + 1 : 0; }

const std::array<TItemMenuGrafico, 4> &MenuLegendaGrafico()
{
    // Each item is a caption and its value; menu order differs from value order.
    static const std::array<TItemMenuGrafico, 4> m{{{"Direita", 1}, {"Esquerda", 0}, {"Superior", 2}, {"Inferior", 3}}};
    return m;
}

// Cycles through 0..6, and any value outside that range restarts at 0.
int ProximaDirecaoFundo(int Atual) { return Atual >= 0 && Atual < 6 ? Atual + 1 : 0; }

const std::array<TItemMenuGrafico, 7> &MenuDirecaoFundo()
{
    static const std::array<TItemMenuGrafico, 7> m{{{"De cima para baixo", 1},
                                                    {"De baixo para cima", 0},
                                                    {"Da direita para a esquerda", 2},
                                                    {"Da esquerda para a direita", 3},
                                                    {"Do centro para as bordas", 4},
                                                    {"De cima para a esquerda", 6},
                                                    {"De baixo para a esquerda", 5}}};
    return m;
}

void AvancaAnimacao(TConfiguracaoGraficoCubo &Config, int Velocidade)
{
    // Each call turns both the pie record and the donut record by Velocidade.
    Config.Serie(TTipoGrafico::Pizza).Rotacao += Velocidade;
    Config.Serie(TTipoGrafico::Rosca).Rotacao += Velocidade;
}

bool OcultarParedesHabilitado(TTipoGrafico Tipo, bool Ortogonal)
{
    // Hiding the walls is offered only for non-orthogonal charts that are neither sector nor
    // bubble charts.
    return !Ortogonal && !GraficoSetorial(Tipo) && Tipo != TTipoGrafico::Bolhas;
}

int PosicaoSumarioLembrado(const QStringList &Valores, const QString &Lembrado, const QString &PrefixoColuna,
                           const QString &PrefixoProporcao)
{
    if (Lembrado.isEmpty())
        return -1;
    // An exact match wins. Failing that, the first occurrence of PrefixoColuna, ignoring case, is
    // replaced with PrefixoProporcao and the result is searched again; -1 means not found.
    int at = int(Valores.indexOf(Lembrado));
    if (at >= 0 || PrefixoColuna.isEmpty())
        return at;
    const qsizetype p = Lembrado.indexOf(PrefixoColuna, 0, Qt::CaseInsensitive);
    if (p < 0)
        return -1;
    QString outro = Lembrado;
    outro.replace(p, PrefixoColuna.size(), PrefixoProporcao);
    return int(Valores.indexOf(outro));
}

int DecimaisMascara(const QString &Mascara)
{
    // Only the first section of the mask counts. Inside it, the digits ('0' or '#') right after
    // the first '.' outside quotes are counted. For example, "#,##0.00;-#,##0.00" gives 2, and "0"
    // gives 0.
    const QString secao = Mascara.section(QLatin1Char(';'), 0, 0);
    bool aspas = false;
    for (int i = 0; i < secao.size(); ++i) {
        if (secao.at(i) == QLatin1Char('"'))
            aspas = !aspas;
        if (aspas || secao.at(i) != QLatin1Char('.'))
            continue;
        int n = 0;
        while (i + 1 + n < secao.size() && (secao.at(i + 1 + n) == QLatin1Char('0') || secao.at(i + 1 + n) == QLatin1Char('#')))
            ++n;
        return n;
    }
    return 0;
}

} // namespace ombrix::cube
