/*
 * Writes the open analysis and its result rows into a viewer package, and reads one back onto the
 * screen. Writing cuts the metadata tables down to the query's sources and collects the column
 * properties and rules as rows. It adds named vectors (codes, total levels, sources, filter text,
 * caption, company, date form, version, ABC chart), then the grid and the analysis XML, and passes
 * all of it to pk::GravePacote under the configured memory limit. Opening reads the package under
 * the same limit, parses its FORMATO.QVF member and checks the virtual columns before it changes
 * any state; it then replaces the column table, properties, grid rows, rules and page settings.
 * The vector names written in GravePacoteAnalise must match those that abraPacote reads back.
 */
#include "editions/workstation/pacote.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/analiseviva.h"
#include "editions/workstation/cubo.h"
#include "editions/workstation/graficoabc.h"
#include "editions/workstation/relatorio.h"
#include "editions/workstation/secoesanalise.h"

#include "core/qvdmain.h"
#include "core/qvuconfig.h"
#include "shell/qvfmain.h"
#include "core/qvuresultado.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "core/qvusessao.h"
#include "formats/qvuanalise.h"
#include "formats/qvuanalise_aplica.h"
#include "formats/qvuanalise_grava.h"
#include "formats/qvuexecanalise.h"
#include "formats/qvupacoteanalise.h"
#include "formats/qvupacote.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuexpsac.h"
#include "output/qvuexportagrade.h"
#include "output/qvugrid.h"
#include "output/qvuregras.h"
#include "platform/dataset/localtable.h"
#include "platform/dataset/sqlitebind.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "query/qvfpaginas_assistente.h"
#include "query/qvuassistente.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>

using ombrix::dataset::Dataset;
using ombrix::dataset::LocalTable;
namespace pk = ombrix::pacote;

namespace {

// Builds a rule from one package row by position, in the order 0 to 17. A short row gives empty
// strings for the missing positions, because QStringList::value returns a default. Colours that
// are not integers become 0. Flags 8 and 9 are true only for exactly "S". Example: a row of 5
// entries leaves ACAO_COLUNA empty and both colours 0.
TRegras regraDaLinha(const QStringList &l)
{
    TRegras r;
    r.REGRA_COLUNA = l.value(0);
    r.REGRA_OPERADOR = l.value(1);
    r.REGRA_VAL_COL = l.value(2);
    r.REGRA_VC_VALOR = TextoParaNumero(l.value(3));
    r.REGRA_VC_COLUNA = l.value(4);
    r.ACAO_COLUNA = l.value(5);
    r.ACAO_CORFON = l.value(6).trimmed().toInt();
    r.ACAO_CORFUN = l.value(7).trimmed().toInt();
    r.ACAO_CORFONNULL = l.value(8) == QLatin1String("S");
    r.ACAO_CORFUNNULL = l.value(9) == QLatin1String("S");
    r.ACAO_ITALICO = l.value(10);
    r.ACAO_NEGRITO = l.value(11);
    r.ACAO_TACHADO = l.value(12);
    r.REGRA_ACAO_CORFON = l.value(13);
    r.REGRA_ACAO_CORFUN = l.value(14);
    r.REGRA_ACAO_ITALICO = l.value(15);
    r.REGRA_ACAO_NEGRITO = l.value(16);
    r.REGRA_ACAO_TACHADO = l.value(17);
    return r;
}

// The work folder of the column table of the package shown, when no metadata cache holds
// one (Selvane): a locked folder of this run, removed with the table when another package
// takes its place and when the form goes (the next start removes it after a kill).
class TPastaColunasPacote : public QObject
{
public:
    explicit TPastaColunasPacote(QObject *Pai) : QObject(Pai) {}
    // Owns the current package folder: resetting it lets go of the previous folder before a new
    // one takes its place.
    std::unique_ptr<pk::TPastaPacote> Pasta;
};

// Replaces the rows of the column work table by the package's (fields matched by name).
void restaureColunas(TTabelasCache &Cache, TAnalise &Analise, const Dataset &Origem)
{
    // With no column table in the cache, there is nothing to restore.
    LocalTable *t = Cache.tb_TodosCampos;
    if (!t)
        return;
    t->close();
    std::unique_ptr<pk::TPastaPacote> &pasta = Analise.Servico<TPastaColunasPacote>().Pasta;
    // "propria" means the table already lives in this analysis's own package folder; the paths are
    // compared after cleanPath, so "a/./b" equals "a/b". Then, or when the table file is missing,
    // a fresh folder is made. Otherwise the table in place is reused and only its rows are
    // replaced.
    const bool propria = pasta && QDir::cleanPath(t->databaseName()) == QDir::cleanPath(pasta->Caminho());
    if (propria || !t->exists()) {
        // Every column table is closed before the old folder is reset, since the folder is removed
        // with the table.
        for (LocalTable *x : Cache.TabelasColunas())
            x->close();
        pasta.reset();
        pasta = std::make_unique<pk::TPastaPacote>();
        // This throws ombrix::Erro; abraPacote catches it, logs it and carries on with the open.
        if (!pasta->Valida())
            throw ombrix::Erro(pasta->Erro());
        // Every column table is pointed at the new folder's OX_COL table, so all of them see the
        // same rows.
        for (LocalTable *x : Cache.TabelasColunas()) {
            x->close();
            x->setDatabaseName(pasta->Caminho());
            x->setTableName(QStringLiteral("OX_COL"));
        }
        // The new table takes the package's field list as its schema, with no indexes.
        t->fieldDefs.clear();
        for (int f = 0; f < Origem.fieldCount(); ++f)
            t->fieldDefs << Origem.field(f);
        t->indexDefs.clear();
        t->createTable();
        // Only the owner may read or write the new table file.
        QFile::setPermissions(t->fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    t->open();
    // Empties the table, new or reused, before the package's rows go in.
    t->execSql(QStringLiteral("DELETE FROM ") + ombrix::dataset::sqlite::quoteIdent(t->baseName()));
    // Maps each table field to the package column with the same name; -1 when the package lacks
    // it, which stores a null. Example: table A,B,C over package C,A gives {1,-1,0}.
    QList<int> origem;
    for (int f = 0; f < t->fieldCount(); ++f)
        origem << Origem.fieldIndex(t->field(f).name);
    // All rows go in within one transaction.
    t->beginTransaction();
    for (int r = 0; r < Origem.rowCount(); ++r) {
        QVariantList v;
        for (int f : origem)
            v << (f >= 0 ? Origem.value(r, f) : QVariant());
        t->appendRecord(v);
    }
    t->commit();
    // Other open column tables are refreshed so that they show the new rows.
    for (LocalTable *x : Cache.TabelasColunas())
        if (x->isActive())
            x->refresh();
}

// The form's grid page, or null when it has none; every caller checks for null.
TResultadoGrid *paginaGrid(TServicosShell &Form) { return Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid); }

// Those fields go, and the virtual columns are built again from the analysis, live, as in
// the program that made the package.
void retireVirtuaisGravadas(Dataset &Grade, const std::vector<int> &Gravadas)
{
    // Names are collected first because removing by index inside the loop would shift the later
    // indices. Negative indices are skipped.
    QStringList nomes;
    for (const int i : Gravadas)
        if (i >= 0)
            nomes << Grade.field(i).name;
    for (const QString &n : nomes)
        Grade.removeField(n);
}

// The values the virtual columns will hold are charged to the package's limit before
// anything of it is shown.
bool cabemVirtuais(pk::TConteudoPacote &C, const std::vector<int> &Gravadas, const pk::TLimitesPacote &Limites,
                   QString *Erro)
{
    ContaVirtuaisPacote(C, Gravadas);
    if (pk::CabemColunasVirtuais(C, Limites, Erro))
        return true;
    // The refusal is logged only when the caller asked for a message.
    if (Erro)
        GravaLog(QStringLiteral("LeFormatoViewer - ") + *Erro);
    return false;
}

} // namespace

ombrix::pacote::TLimitesPacote LimitesPacoteConfigurados()
{
    // "PACOTE_MAXIMO_MB" of section "GERAL": the most memory, in MB, a package may need.
    pk::TLimitesPacote limites;
    const ombrix::IniFile configuracao(ArquivoConfiguracao());
    // A value below 1 is raised to 1, and a missing key uses MaximoPadraoMB. The widening to
    // qint64 comes before the multiplication, so large values do not overflow int. Example: 512
    // gives 536870912 bytes; 0 or -5 gives 1048576.
    limites.MaximoBytes = qint64(std::max(1, configuracao.ReadInteger(QStringLiteral("GERAL"),
                                                                      QStringLiteral("PACOTE_MAXIMO_MB"),
                                                                      int(pk::TLimitesPacote::MaximoPadraoMB))))
                          * 1024 * 1024;
    return limites;
}

bool GravePacoteAnalise(TServicosShell &Form, TAnalise &Analise, const TDocumentoAnalise &Doc,
                        const QString &Caminho, QString *Erro)
{
    const TAssistenteConsulta &A = *Analise.Assistente;
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Início"));
    // Without a grid result, it fails before anything is written.
    if (!Analise.Resultado.qr_SQLGrid) {
        if (Erro)
            *Erro = QStringLiteral("Não há resultado para gravar.");
        return false;
    }
    pk::TConteudoPacote c;
    // The query's distinct source codes, in first-seen order; they filter the metadata tables and
    // are stored as STRCOD.
    QStringList codigos;
    for (const TFonteConsulta &f : A.Modelo.Fontes())
        if (!codigos.contains(f.Codigo))
            codigos << f.Codigo;
    try {
        // A closed column table whose file exists is opened, so that its value lists and rows can
        // be copied.
        LocalTable *oxCol = Form.TabelasCache().tb_TodosCampos;
        if (oxCol && !oxCol->isActive() && oxCol->exists())
            oxCol->open();
        GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela OX_SQL"));
        // Each metadata table is passed with the key columns named and the codes given, so only
        // the part tied to this query travels.
        c.OxSql = SubconjuntoTabela(Form.TabelasCache().tb_Relaciona, {QStringLiteral("CODORI"), QStringLiteral("CODDES")}, codigos);
        GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela OX_LIS"));
        c.OxLis = SubconjuntoTabela(Form.TabelasCache().tb_ListaVariavel, {QStringLiteral("ARQUIVO")}, ListasDeValoresColunas(oxCol));
        GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela DOM"));
        c.OxDom = SubconjuntoTabela(Form.TabelasCache().tb_Dominios, {QStringLiteral("CODARQ")}, codigos);
        GravaLog(QStringLiteral("CriaTabelasVDD_TMP - ExecuteExporteTabela OX_COL"));
        c.OxCol = std::make_shared<Dataset>();
        if (oxCol && oxCol->isActive())
            c.OxCol->copyFrom(*oxCol);
    } catch (const ombrix::Erro &e) {
        if (Erro)
            *Erro = e.mensagem();
        return false;
    }
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo registros em PROPCONSULTA"));
    // Properties and rules travel as rows; abraPacote turns them back with PropriedadeDaLinha and
    // regraDaLinha.
    for (const auto &e : Analise.Resultado.Propriedades.Colunas)
        c.Propriedades << pk::LinhaPropriedade(*e.Objeto);
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo registros em REGRAS"));
    for (const auto &item : Analise.Regras.Itens())
        c.Regras << LinhaRegraPacote(item.Regra);
    // When there is no grid page, the filter vector is empty and the caption falls back to the
    // query's title.
    TResultadoGrid *g = paginaGrid(Form);
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo StrCod"));
    c.Vetores << pk::TVetorPacote{QStringLiteral("STRCOD"), codigos};
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo cb_TotalizarAte"));
    c.Vetores << pk::TVetorPacote{QStringLiteral("CB_TOTALIZARATE"), NiveisTotalImpressao(Analise)};
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo lbFontes"));
    QStringList fontes;
    for (const TFonteConsulta &f : A.Modelo.Fontes())
        fontes << f.Texto;
    c.Vetores << pk::TVetorPacote{QStringLiteral("LBFONTES"), fontes};
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo MemoFiltro"));
    c.Vetores << pk::TVetorPacote{QStringLiteral("CMEMOFILTRO"),
                                  g ? g->TextoFiltros().split(QLatin1Char('\n')) : QStringList()};
    c.Vetores << pk::TVetorPacote{QStringLiteral("LABELGRID"),
                                  {g ? g->Titulo() : Analise.Resultado.Propriedades.Consulta.TITULO}};
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo cNomEmpresa"));
    c.Vetores << pk::TVetorPacote{QStringLiteral("CNOMEEMPRESA"), {Form.Sessao().NomeEmpresa()}};
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo cSQLDiaMesAno"));
    // Written only when non-empty; the reader joins an absent vector into an empty string, which
    // gives the same result.
    if (const QString dma = Analise.DiaMesAno; !dma.isEmpty())
        c.Vetores << pk::TVetorPacote{QStringLiteral("CSQLDIAMESANO"), {dma}};
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo Versão"));
    c.Vetores << pk::TVetorPacote{QStringLiteral("VERSAO"), {pk::VersaoPacote()}};
    // The ABC chart travels only while it is shown beside the grid.
    if (const std::optional<TGraficoABCPacote> abc = GraficoABCPacote(Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid), Analise)) {
        GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo pn_GraficoABC"));
        c.Vetores << pk::TVetorPacote{QStringLiteral("PN_GRAFICOABC"),
                                      {abc->Abc ? QStringLiteral("ABC") : QStringLiteral("SINTEZE")}};
        GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo cGraficoColValor"));
        c.Vetores << pk::TVetorPacote{QStringLiteral("CGRAFICOCOLVALOR"), {abc->CampoValor}};
        GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Incluindo cAnalisarABC"));
        c.Vetores << pk::TVetorPacote{QStringLiteral("CANALISARABC"), {abc->Analisado}};
    }
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Exportando Grid de Consultas"));
    // The package shares the live grid through a no-op deleter: it never frees qr_SQLGrid, and the
    // pointer is valid only during this call.
    c.Grade = std::shared_ptr<Dataset>(Analise.Resultado.qr_SQLGrid, [](Dataset *) {});
    c.Formato = EscrevaAnaliseXml(Doc);
    // The virtual columns are counted as the reader counts them, so writing and opening apply the
    // same limit.
    ContaVirtuaisPacote(c, VirtuaisGravadasPacote(*c.Grade, Doc));
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - CompacteFin"));
    // GravePacote fills *Erro on refusal.
    if (!pk::GravePacote(Caminho, c, Erro, LimitesPacoteConfigurados()))
        return false;
    GravaLog(QStringLiteral("CriaTabelasVDD_TMP - Fim"));
    return true;
}

namespace {
bool abraPacote(TServicosShell &Form, TAnalise &Analise, const QString &Caminho, const QString &Titulo, QString *Erro)
{
    // The package's rows are moved into the existing grid dataset, so one must already exist.
    if (!Analise.Resultado.qr_SQLGrid) {
        if (Erro)
            *Erro = QStringLiteral("O resultado não está disponível.");
        return false;
    }
    pk::TConteudoPacote c;
    const pk::TLimitesPacote limites = LimitesPacoteConfigurados();
    // A refusal here, by LeiaAnalise or by cabemVirtuais, leaves the open analysis untouched:
    // every state change comes after these three checks pass.
    if (!pk::LeiaPacote(Caminho, c, Erro, [](const QString &l) { GravaLog(l); }, limites))
        return false;
    // The analysis member is read as a file of its own is (a byte-order mark, the
    // encodings, the version-1 form), and a refusal names it.
    OpcoesLeituraAnalise op;
    op.caminho = QStringLiteral("FORMATO.QVF");
    op.doPacote = true;
    op.log = [](const QString &l) { GravaLog(l); };
    TDocumentoAnalise d;
    if (QString motivo; LeiaAnalise(c.Formato, op, d, &motivo) != ResultadoAnalise::Ok) {
        if (Erro)
            *Erro = pk::TextoMembroDanificado(op.caminho, QString(motivo).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).simplified());
        return false;
    }

    // These are computed on the package grid before any field is removed, so the limit check and
    // the removal use the same indices.
    const std::vector<int> gravadas = VirtuaisGravadasPacote(*c.Grade, d);
    if (!cabemVirtuais(c, gravadas, limites, Erro))
        return false;

    // From here on the open analysis is the package's.
    Form.TabelasCache().PacoteVisualizador = true;
    // Without a login nothing has tied the data module to the form's session context yet:
    // the result's totals read the column prefixes from it.
    Form.DadosSessao().Contexto = &Form.Contexto();
    DefinePrefixosColuna(Form.Contexto(), true);
    Form.EstadoAssistente().Situacao = 2;
    // The analysis is the package's: saving proposes it; no analysis file's document
    // applies to it.
    Analise.GuardeArquivo(Caminho, std::nullopt);
    // A failure to restore the column table is only logged; the grid still opens.
    try {
        restaureColunas(Form.TabelasCache(), Analise, *c.OxCol);
    } catch (const ombrix::Erro &e) {
        GravaLog(QStringLiteral("LeFormatoViewer - ") + e.mensagem());
    }
    TPropriedadesResultado &propriedades = Analise.Resultado.Propriedades;
    // The column properties are replaced wholesale and keyed by FIELDNAME.
    propriedades.Colunas.Clear();
    std::vector<TRegistroPropColuna::Entrada> entradas;
    entradas.reserve(size_t(c.Propriedades.size()));
    for (const QStringList &l : c.Propriedades) {
        auto p = std::make_unique<TPropriedadesColuna>(pk::PropriedadeDaLinha(l));
        entradas.push_back({p->FIELDNAME, std::move(p)});
    }
    propriedades.Colunas.AddObjects(std::move(entradas));
    AplicaPropriedadesConsultaAnalise(d, propriedades.Consulta);
    // The text-export options, the key columns and the print options the package carries.
    Analise.OpcoesTexto = {d.Configuracao.ExportaCab, d.Configuracao.ExportaNro};
    Analise.ChavesSAC = d.TextoChavesSac();
    ConfigureTelaImpressao(Analise, d.Impressao);
    const auto &pc = propriedades.Consulta;
    // The vector's lines are joined with '\n'; an absent vector gives an empty string.
    Analise.DiaMesAno = c.Vetor(QStringLiteral("CSQLDIAMESANO")).join(QLatin1Char('\n'));

    GravaLog(QStringLiteral("LeFormato - Limpando lista de expressao"));
    GravaLog(QStringLiteral("LeFormato - Recriando objetos de colunas"));
    // The grid is closed while it takes the package's data and is reopened afterwards.
    Analise.Resultado.qr_SQLGrid->close();
    retireVirtuaisGravadas(*c.Grade, gravadas);
    Analise.Resultado.qr_SQLGrid->takeData(*c.Grade);
    GravaLog(QStringLiteral("LeFormato - Abrindo Query"));
    Analise.Resultado.qr_SQLGrid->open();
    // The rules name the result's columns as the machine that made the package wrote them
    // (lower case from PostgreSQL); they take the names of the columns of the grid.
    auto campoDaGrade = [&Analise](const QString &Nome) {
        for (int i = 0; i < Analise.Resultado.qr_SQLGrid->fieldCount(); ++i)
            if (Analise.Resultado.qr_SQLGrid->field(i).name.compare(Nome, Qt::CaseInsensitive) == 0)
                return Analise.Resultado.qr_SQLGrid->field(i).name;
        return Nome;
    };
    TListaRegras &regras = Analise.Regras;
    regras.Clear();
    for (const QStringList &l : c.Regras) {
        TRegras r = regraDaLinha(l);
        r.REGRA_COLUNA = campoDaGrade(r.REGRA_COLUNA);
        r.REGRA_VC_COLUNA = campoDaGrade(r.REGRA_VC_COLUNA);
        r.ACAO_COLUNA = campoDaGrade(r.ACAO_COLUNA);
        // Each rule is keyed by its action column after renaming.
        regras.Add(r.ACAO_COLUNA, r);
    }
    GravaLog(QStringLiteral("LeFormato - Query Aberta"));
    GravaLog(QStringLiteral("LeFormato - TrateColunasVirtuais"));
    // The virtual columns are rebuilt only after the grid is open and its rules are set.
    TrateColunasVirtuais(Form, Analise, d);
    Analise.Resultado.Selecionados = TextoSelecionados(Analise.Resultado.qr_SQLGrid->recordCount());
    if (TResultadoGrid *g = paginaGrid(Form)) {
        g->DefinaAgrupamento(QStringLiteral(" "));
        g->DefinaDescricaoFiltros(c.Vetor(QStringLiteral("CMEMOFILTRO")).join(QStringLiteral("\r\n")));
        g->HabilitaAplicarFiltro(false);
        g->HabilitaFiltroRegras(!regras.isEmpty());
        g->TrataColunas();
        g->DefinaTextoSelecionados(Analise.Resultado.Selecionados);
        const QString rotulo = c.Vetor(QStringLiteral("LABELGRID")).value(0);
        // The caption comes from LABELGRID first, then the query title, then the Titulo argument.
        g->DefinaTitulo(rotulo.isEmpty() ? (pc.TITULO.isEmpty() ? Titulo : pc.TITULO) : rotulo);
    }
    GravaLog(QStringLiteral("LeFormato - Execute MudaPagina"));
    Form.MudaPagina(Form.PaginaAtual(), TIdPagina::pgGrid);

    GravaLog(QStringLiteral("LeFormato - Execute ConfigureTelaImpressao"));
    GravaLog(QStringLiteral("LeFormatoViewer - cb_TotalizarAte"));
    if (c.TemVetor(QStringLiteral("CB_TOTALIZARATE")))
        RestauraNiveisTotalImpressao(Analise, c.Vetor(QStringLiteral("CB_TOTALIZARATE")));
    GravaLog(QStringLiteral("LeFormatoViewer - LbFontes"));
    if (auto *fontes = Form.Capacidade<TTextosFontes>(TIdPagina::pgNova); fontes && c.TemVetor(QStringLiteral("LBFONTES")))
        fontes->DefinaTextosFontes(c.Vetor(QStringLiteral("LBFONTES")));
    // The report's company label shows the company the package was made for.
    GravaLog(QStringLiteral("LeFormatoViewer - cNomeEmpresa"));
    if (c.TemVetor(QStringLiteral("CNOMEEMPRESA"))) {
        TSessaoBanco &s = Form.Sessao();
        // Only the company name changes; the server version, load date and logo are kept.
        s.DefineDadosVersao(s.VersaoServidor(), c.Vetor(QStringLiteral("CNOMEEMPRESA")).value(0), s.DataCargaServidor(),
                            s.LogoEmpresa());
    }
    GravaLog(QStringLiteral("LeFormatoViewer - pn_GraficoABC"));
    std::optional<TGraficoABCPacote> abc;
    // The flag is true only for "ABC"; missing companion vectors give empty strings. Without
    // PN_GRAFICOABC, an empty optional goes to RestauraGraficoABCPacote.
    if (c.TemVetor(QStringLiteral("PN_GRAFICOABC")))
        abc = TGraficoABCPacote{c.Vetor(QStringLiteral("PN_GRAFICOABC")).value(0) == QLatin1String("ABC"),
                                c.Vetor(QStringLiteral("CGRAFICOCOLVALOR")).value(0),
                                c.Vetor(QStringLiteral("CANALISARABC")).value(0)};
    GravaLog(QStringLiteral("LeFormato - Execute PrepareAmbiente"));
    if (abc)
        GravaLog(abc->Abc ? QStringLiteral("LeFormato - Execute PrepareGrafico ABC")
                          : QStringLiteral("LeFormato - Execute PrepareGrafico Sinteze"));
    RestauraGraficoABCPacote(Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid), Analise, abc);
    // The analysis document's saved ABC settings are applied after the package's chart.
    AplicaGraficoABCSalvo(Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid), Analise, d.Abc);

    // The window title changes only when a Titulo is given.
    if (!Titulo.isEmpty())
        Form.MostraNomeNoTitulo(Titulo);
    GravaLog(QStringLiteral("LeFormato - Fim"));
    return true;
}
} // namespace

// Every failure on the way from the file to the screen, whatever raised it, ends here in
// the refusal of the package: the open is one guarded step.
bool AbraPacoteAnalise(TServicosShell &Form, TAnalise &Analise, const QString &Caminho, const QString &Titulo,
                       QString *Erro)
{
    bool aberto = false;
    // An empty reason means no exception was raised, so abraPacote's own answer stands, and on
    // refusal it has already filled *Erro.
    const QString motivo = MotivoDaFalha([&] { aberto = abraPacote(Form, Analise, Caminho, Titulo, Erro); });
    if (motivo.isEmpty())
        return aberto;
    GravaLog(QStringLiteral("LeFormatoViewer - ") + motivo);
    if (Erro)
        *Erro = QStringLiteral("O pacote está danificado: %1").arg(motivo);
    return false;
}
