// The main data module: result-set handlers (sums with their proportion companions,
// memo viewers, visible columns, calculated fields, record filter), the OX_COL views
// with their handlers, and the task list on the servers.
#include "core/qvdmain.h"
#include "core/qvfmensageiro.h"
#include "core/qvfvisoresmemo.h"
#include "core/qvucontexto.h"
#include "core/qvucache.h"
#include "core/qvucache_local.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tabelas.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "platform/interaction.h"
#include "tests/common/testdb.h"

#include <QDir>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace ombrix::dataset;
using ombrix::test::Server;

namespace {
QString lerLog()
{
    QFile f(ArquivoLog());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Fills a closed dataset with fields and a few rows.
void monta(Dataset &d, const QList<Field> &campos, int linhas)
{
    d.close();
    RecriaCampos(d);
    for (const Field &f : campos)
        d.addField(f);
    for (int r = 0; r < linhas; ++r) {
        const int l = d.appendRow();
        for (int f = 0; f < d.fieldCount(); ++f) {
            if (d.field(f).calculated)
                continue;
            if (isNumericKind(d.field(f).kind))
                d.setValue(l, f, r + 1);
            else
                d.setValue(l, f, QStringLiteral("texto %1").arg(r + 1));
        }
    }
}
// A cache of user ANA in a folder of its own.
bool preparaPasta(TCacheMetadados &cache, const QString &base)
{
    cache.PastaBase = base;
    cache.UsuarioLogado = QStringLiteral("ANA");
    return QDir().mkpath(cache.DiretorioCache());
}
} // namespace

class TstDataModule : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    std::unique_ptr<ombrix::TestResponder> m_resp;
    TContextoSessao m_contexto;  // the session the data modules read
    TMensageiroCaixa m_caixa;    // its messages: boxes, as in the workstation

private slots:
    void initTestCase()
    {
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
        puFlags.LogAtivo = true;
        m_resp = std::make_unique<ombrix::TestResponder>();
    }

    void init()
    {
        m_contexto = ContextoDoDialeto(TCodigoDialeto::Oracle);
        DefinePrefixosColuna(m_contexto, false);
        m_contexto.Mensagens = &m_caixa;
        puFlags.SOREGRAS = puFlags.FILTRODINAMICO = false;
    }

    void componentes()
    {
        TdmLogoAppForm dm;
        dm.Contexto = &m_contexto;
        QCOMPARE(dmLogoAppForm, &dm);
        for (const char *n : {"qr_SQLGrid", "qr_SqlEXP", "ds_SQLGrid", "da_BaseOrigem", "qr_BaseOrigem", "da_Busca", "qr_Busca",
                              "da_Agenda", "qr_Agenda", "da_ListaVariavel", "qr_Select", "qr_Atualizacao", "tb_TodosCampos",
                              "tb_OrdemOrigem", "tb_OrdemDestino", "tb_GrupoOrigem", "tb_GrupoDestino", "tb_ABCOrigem",
                              "tb_ABCDestino", "tb_PropriedadeColuna", "ds_PropriedadeColuna", "tb_Tabelas", "tb_Relaciona",
                              "tb_LayOut", "tb_Grupos", "tb_Dominios", "tb_ListaVariavel", "tb_IDF", "tb_Temp", "tb_BatchMove"})
            QVERIFY2(dm.findChild<QObject *>(QLatin1String(n)), n);
        QCOMPARE(dm.TabelaLayoutAtual(), dm.tb_LayOut);
        QCOMPARE(dm.TabelaArquivosAtual(), dm.tb_Tabelas);
        dm.PacoteVisualizador = true;
        QCOMPARE(dm.TabelaLayoutAtual(), dm.tb_TodosCampos);
        QCOMPARE(dm.TabelaArquivosAtual(), dm.tb_TodosCampos);
    }

    // Numeric data columns get a sum, over the proportion companion when there is one;
    // a column that comes back as text loses its sum; other columns are hidden.
    void agregadosEVisibilidade()
    {
        TdmLogoAppForm dm;
        dm.Contexto = &m_contexto;
        bool salvar = false;
        int trata = 0;
        bool ocultaProporcoes = true;
        dm.Ligacoes.HabilitaSalvar = [&](bool h) { salvar = h; };
        dm.Ligacoes.TrataColunas = [&] { ++trata; };
        dm.Ligacoes.OcultaProporcoes = [&] { return ocultaProporcoes; };
        Dataset &g = *dm.qr_SQLGrid;
        monta(g, {Field("COLUNA1", FieldKind::Integer), Field("COLUNA2", FieldKind::String, 10),
                  Field("COLUNA3", FieldKind::FMTBcd, 12, 2), Field("PROPOR3", FieldKind::Float),
                  Field("EXPRES1", FieldKind::Float), Field("X1", FieldKind::Integer)},
              3);
        g.open();
        QVERIFY(salvar);
        QCOMPARE(trata, 1);
        QCOMPARE(g.aggregateExpression(QStringLiteral("Agg_COLUNA1")), QStringLiteral("SUM(COLUNA1)"));
        QCOMPARE(g.aggregateExpression(QStringLiteral("Agg_COLUNA3")), QStringLiteral("SUM(PROPOR3)"));
        QCOMPARE(g.aggregateNames().size(), 2);
        QCOMPARE(g.aggregateValue(QStringLiteral("Agg_COLUNA3")).toDouble(), 6.0);
        QVERIFY(g.findField(QStringLiteral("COLUNA1"))->visible);
        QVERIFY(g.findField(QStringLiteral("EXPRES1"))->visible);
        QVERIFY(!g.findField(QStringLiteral("PROPOR3"))->visible);
        QVERIFY(!g.findField(QStringLiteral("X1"))->visible);

        ocultaProporcoes = false;
        monta(g, {Field("COLUNA1", FieldKind::String, 10), Field("COLUNA3", FieldKind::Float),
                  Field("PROPOR3", FieldKind::Float)},
              2);
        g.open();
        QVERIFY(!g.hasAggregate(QStringLiteral("Agg_COLUNA1")));
        QCOMPARE(g.aggregateExpression(QStringLiteral("Agg_COLUNA3")), QStringLiteral("SUM(PROPOR3)"));
        QVERIFY(g.findField(QStringLiteral("PROPOR3"))->visible);
    }

    // On PostgreSQL the prefixes are lower case: coluna1 is shown and summed.
    void prefixosMinusculos()
    {
        m_contexto = ContextoDoDialeto(TCodigoDialeto::PostgreSQL);
        DefinePrefixosColuna(m_contexto, false);
        TdmLogoAppForm dm;
        dm.Contexto = &m_contexto;
        Dataset &g = *dm.qr_SQLGrid;
        monta(g, {Field("coluna1", FieldKind::Integer), Field("propor1", FieldKind::Float), Field("x1", FieldKind::Integer)}, 2);
        g.open();
        QVERIFY(g.findField(QStringLiteral("coluna1"))->visible);
        QVERIFY(!g.findField(QStringLiteral("x1"))->visible);
        QCOMPARE(g.aggregateExpression(QStringLiteral("Agg_coluna1")), QStringLiteral("SUM(propor1)"));
    }

    // Memo columns at positions 2 and 5 get plain-text viewers RichParaGrid2 and
    // RichParaGrid5, registered twice as cell editors; a column the registry calls "M"
    // is a memo too.
    void editoresDeMemo()
    {
        TdmLogoAppForm dm;
        dm.Contexto = &m_contexto;
        QWidget dono;
        TVisoresMemo visores(dm, &dono);
        int limpezas = 0;
        dm.Ligacoes.LimpaColunasGrid = [&] { ++limpezas; };
        puPropConsulta.Clear();
        puPropConsulta.Novo(QStringLiteral("COLUNA6"))->TIPCPO = QStringLiteral("M");
        Dataset &g = *dm.qr_SQLGrid;
        Field memo("COLUNA3", FieldKind::Memo);
        memo.displayLabel = QStringLiteral("Observação~do~pedido");
        monta(g, {Field("COLUNA1", FieldKind::Integer), Field("COLUNA2", FieldKind::Integer), memo,
                  Field("COLUNA4", FieldKind::Integer), Field("COLUNA5", FieldKind::Integer),
                  Field("COLUNA6", FieldKind::String, 40)},
              2);
        g.open();
        puPropConsulta.Clear();
        QCOMPARE(limpezas, 1);
        QCOMPARE(visores.ListaRich.size(), 2);
        QCOMPARE(visores.ListaRich[0]->objectName(), QStringLiteral("RichParaGrid2"));
        QCOMPARE(visores.ListaRich[1]->objectName(), QStringLiteral("RichParaGrid5"));
        QCOMPARE(visores.ListaRich[0]->parent(), &dono);
        QVERIFY(visores.ListaRich[0]->isReadOnly());
        QCOMPARE(visores.ListaRich[0]->windowTitle(), QStringLiteral("Observação do pedido"));
        QCOMPARE(visores.ListaRich[0]->toPlainText(), QStringLiteral("texto 1"));
        g.next();
        QCOMPARE(visores.ListaRich[0]->toPlainText(), QStringLiteral("texto 2"));
        QCOMPARE(dm.EditoresCelula,
                 QStringList({"COLUNA3;RichEdit;RichParaGrid2;F", "COLUNA3;RichEdit;RichParaGrid2;F",
                              "COLUNA6;RichEdit;RichParaGrid5;F", "COLUNA6;RichEdit;RichParaGrid5;F"}));
    }

    // A calculated column whose expression fails gives 0 on that row and every later one.
    void campoCalculadoComFalha()
    {
        TdmLogoAppForm dm;
        dm.Contexto = &m_contexto;
        Dataset &g = *dm.qr_SQLGrid;
        Field calc("EXPRES1", FieldKind::Float);
        calc.calculated = true;
        calc.calculator = [](const Dataset &d, int linha) -> QVariant {
            const qint64 v = d.asInteger(linha, 0);
            if (v == 2)
                throw std::runtime_error("divisão por zero");
            return double(v) * 10;
        };
        monta(g, {Field("COLUNA1", FieldKind::Integer), calc}, 4);
        QVERIFY(TemCampoCalculado(g));
        g.open();
        QCOMPARE(g.value(0, 1).toDouble(), 10.0);
        QCOMPARE(g.value(1, 1).toDouble(), 0.0);
        QCOMPARE(g.value(2, 1).toDouble(), 0.0);
        QCOMPARE(g.value(3, 1).toDouble(), 0.0);
        QCOMPARE(g.field(1).tag, kCalcFailureTag);
        RecriaCampos(g);
        QCOMPARE(g.fieldCount(), 0);
        QVERIFY(!TemCampoCalculado(g));
    }

    void filtroDeRegistros()
    {
        TdmLogoAppForm dm;
        dm.Contexto = &m_contexto;
        dm.Ligacoes.RegistroComRegra = [](const Dataset &, int linha) { return linha % 2 == 0; };
        dm.Ligacoes.CheckFiltroVirtual = [](const Dataset &, int linha) { return linha < 3; };
        Dataset &g = *dm.qr_SQLGrid;
        monta(g, {Field("COLUNA1", FieldKind::Integer)}, 6);
        g.open();
        g.setFiltered(true);
        QCOMPARE(g.recordCount(), 6);
        puFlags.SOREGRAS = true;
        g.refreshView();
        QCOMPARE(g.recordCount(), 3);
        puFlags.FILTRODINAMICO = true;
        g.refreshView();
        QCOMPARE(g.recordCount(), 2);
        puFlags.SOREGRAS = false;
        g.refreshView();
        QCOMPARE(g.recordCount(), 3);
    }

    // The OX_COL views: the refusal of a text filter on a float column keeps the record in
    // edit; posting a row refreshes the views and the move buttons follow them.
    void tabelasDeColunas()
    {
        QTemporaryDir base;
        TdmLogoAppForm dm;
        dm.Contexto = &m_contexto;
        TCacheMetadados cache(dm);
        QVERIFY(preparaPasta(cache, base.path()));
        cache.PrepareTabelaColunas();
        cache.AbraTabelasLocais();
        QVERIFY(dm.tb_TodosCampos->isActive());
        QVERIFY(!dm.tb_PropriedadeColuna->isActive());
        QMap<QString, bool> botoes;
        bool abc = false;
        dm.Ligacoes.HabilitaBotao = [&](const QString &b, bool h) { botoes[b] = h; };
        dm.Ligacoes.TemColunasABC = [&] { return abc; };
        for (LocalTable *t : {dm.tb_OrdemOrigem, dm.tb_OrdemDestino, dm.tb_GrupoOrigem, dm.tb_GrupoDestino, dm.tb_ABCOrigem,
                              dm.tb_ABCDestino})
            t->open();

        LocalTable &todos = *dm.tb_TodosCampos;
        todos.append();
        todos.setFieldValue(QStringLiteral("CODTAB"), QStringLiteral("CLI"));
        todos.setFieldValue(QStringLiteral("CAMPO"), QStringLiteral("NOMCLI"));
        todos.setFieldValue(QStringLiteral("ORDEM"), 0);
        todos.setFieldValue(QStringLiteral("SINTEZE"), 0);
        todos.setFieldValue(QStringLiteral("ABC"), 0);
        todos.setFieldValue(QStringLiteral("TOTAL"), QStringLiteral("N"));
        todos.setFieldValue(QStringLiteral("VIRTUAL"), QStringLiteral("F"));
        todos.setFieldValue(QStringLiteral("TIPCPO"), QStringLiteral("F"));
        todos.post();
        QVERIFY(lerLog().contains(QStringLiteral("tb_TodosCamposBeforePost - Inserindo...")));
        QVERIFY(lerLog().contains(QStringLiteral("tb_TodosCamposBeforePost - CODTAB: CLI")));
        QCOMPARE(dm.tb_OrdemOrigem->recordCount(), 1);
        QCOMPARE(botoes.value(QStringLiteral("OrdIncluiUm")), true);
        QCOMPARE(botoes.value(QStringLiteral("OrdExcluiTodos")), false);
        QCOMPARE(botoes.value(QStringLiteral("GrpIncluiTodos")), true);
        QVERIFY(!botoes.contains(QStringLiteral("ABCIncluiUm")));

        abc = true;
        todos.first();
        todos.edit();
        todos.setFieldValue(QStringLiteral("ORDEM"), 1);
        todos.post();
        QVERIFY(lerLog().contains(QStringLiteral("tb_TodosCamposBeforePost - Alterando...")));
        QCOMPARE(dm.tb_OrdemOrigem->recordCount(), 0);
        QCOMPARE(dm.tb_OrdemDestino->recordCount(), 1);
        QCOMPARE(botoes.value(QStringLiteral("OrdIncluiUm")), false);
        QCOMPARE(botoes.value(QStringLiteral("OrdExcluiUm")), true);
        QCOMPARE(botoes.value(QStringLiteral("ABCIncluiUm")), true);

        LocalTable &prop = *dm.tb_PropriedadeColuna;
        prop.open();
        prop.first();
        prop.edit();
        prop.setFieldValue(QStringLiteral("PP_TIPFIL"), QStringLiteral("A"));
        m_resp->messages.clear();
        prop.post();
        QVERIFY(prop.state() == LocalTable::State::Edit);
        QCOMPARE(m_resp->messages.size(), 1);
        QCOMPARE(m_resp->messages[0].title, QStringLiteral("Erro"));
        QCOMPARE(m_resp->messages[0].text, QStringLiteral("Filtro \"Alfanumético\" ou \"Domínio\" pode apenas ser usado com "
                                                         "campos tipo \"Caracter\"!"));
        prop.setFieldValue(QStringLiteral("PP_TIPFIL"), QStringLiteral("I"));
        prop.post();
        QVERIFY(prop.state() == LocalTable::State::Browse);
        QCOMPARE(prop.fieldValue(QStringLiteral("PP_TIPFIL")).toString(), QStringLiteral("I"));
    }

    // After a viewer package, the list, relation and domain tables go back to the cache.
    void tabelasLocaisDepoisDoPacote()
    {
        QTemporaryDir base;
        TdmLogoAppForm dm;
        dm.Contexto = &m_contexto;
        TCacheMetadados cache(dm);
        QVERIFY(preparaPasta(cache, base.path()));
        TConsultaLocal q(cache.DiretorioCache());
        for (const char *t : {"OX_SQL", "OX_LIS", "OX_DOM"})
            q.ExecSQL(QStringLiteral("CREATE TABLE \"%1\" (CODIGO CHAR(10))").arg(QLatin1String(t)));
        cache.PrepareTabelaColunas();
        dm.tb_TodosCampos->setFileName(base.path() + QStringLiteral("/PACOTE/OX_COL_PACOTE.DAT"));
        dm.tb_Relaciona->setFileName(base.path() + QStringLiteral("/PACOTE/OX_SQL.DAT"));
        cache.AbraTabelasLocais();
        QVERIFY(dm.tb_Relaciona->isActive());
        QCOMPARE(QFileInfo(dm.tb_Relaciona->fileName()).absoluteFilePath(),
                 QFileInfo(cache.DiretorioCache() + QStringLiteral("/OX_SQL.DAT")).absoluteFilePath());
        QVERIFY(dm.tb_ListaVariavel->isActive());
        QVERIFY(dm.tb_Dominios->isActive());
        QCOMPARE(dm.tb_TodosCampos->baseName(), QStringLiteral("OX_COL"));
        QVERIFY(dm.tb_TodosCampos->isActive());
    }

    // The task list on the sample dictionary: active tasks by run time, with their owners.
    void listaDeTarefas_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void listaDeTarefas()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("agenda%1").arg(servidor));
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);
        for (const QString &c : ComandosSessao(dialeto))
            QSqlQuery(db).exec(c);
        m_contexto = ContextoDoDialeto(dialeto);
        TdmLogoAppForm dm;
        dm.Contexto = &m_contexto;
        dm.NomeConexao = db.connectionName();
        dm.DBGeralAfterConnect();
        QVERIFY(dm.IdSessao.isEmpty());
        dm.da_Agenda->Abre();
        QVERIFY(dm.da_Agenda->SQL.contains(QStringLiteral("LEFT JOIN OX_USU USU")));
        Dataset &a = *dm.qr_Agenda;
        QCOMPARE(a.rowCount(), 2);
        QCOMPARE(a.fieldCount(), 46);
        // Other tests run the sample tasks, which moves their next runs: the order is by run
        // time, whichever task that puts first.
        const int titulo = a.fieldIndex(QStringLiteral("TITTAR"));
        const int semanal = a.text(0, titulo) == QStringLiteral("Estoque semanal") ? 0 : 1;
        QCOMPARE(a.text(semanal, titulo), QStringLiteral("Estoque semanal"));
        QCOMPARE(a.text(1 - semanal, titulo), QStringLiteral("Vendas do dia"));
        QVERIFY(a.value(0, a.fieldIndex(QStringLiteral("DATHOR"))).toDateTime()
                <= a.value(1, a.fieldIndex(QStringLiteral("DATHOR"))).toDateTime());
        QCOMPARE(a.text(semanal, a.fieldIndex(QStringLiteral("APEUSU"))).trimmed(), QStringLiteral("BETO"));
        QCOMPARE(a.text(1 - semanal, a.fieldIndex(QStringLiteral("E_MAIL_FROM"))), QStringLiteral("ana@aurora.example"));
    }
};

QTEST_MAIN(TstDataModule)
#include "tst_datamodule.moc"
