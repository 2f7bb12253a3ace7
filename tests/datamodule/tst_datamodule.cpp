// The main data module: result-set handlers (sums with their proportion companions,
// memo viewers, visible columns, calculated fields), the OX_COL views
// with their handlers, and the task list on the servers.
#include "core/qvdmain.h"
#include "core/qvfmensageiro.h"
#include "core/qvfvisoresmemo.h"
#include "core/qvuresultado.h"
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
// Reads the whole log file on each call, so a check sees every line written so far; if the file
// cannot be opened it returns an empty string, and a later contains check fails instead of
// throwing.
QString lerLog()
{
    QFile f(ArquivoLog());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Fills a closed dataset with fields and a few rows.
void monta(Dataset &d, const QList<Field> &campos, int linhas)
{
    // Closes the dataset and drops its fields through RecriaCampos, which leaves fieldCount at 0
    // (see campoCalculadoComFalha), so each call starts from the given field list alone.
    d.close();
    RecriaCampos(d);
    for (const Field &f : campos)
        d.addField(f);
    for (int r = 0; r < linhas; ++r) {
        // Row r gets r + 1 in numeric fields and "texto r+1" in the others; for 3 rows a numeric
        // column holds 1, 2, 3 and sums to 6. Calculated fields are skipped because their
        // calculator supplies the value.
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
    // The cache folder comes from the base folder and the logged user; mkpath also creates missing
    // parents, and its false result is caught by the callers' QVERIFY.
    cache.PastaBase = base;
    cache.UsuarioLogado = QStringLiteral("ANA");
    return QDir().mkpath(cache.DiretorioCache());
}
} // namespace

class TstDataModule : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    // Created once in initTestCase; tabelasDeColunas clears and reads its captured messages to see
    // the error box a refused post raises.
    std::unique_ptr<ombrix::TestResponder> m_resp;
    TContextoSessao m_contexto;  // the session the data modules read
    TMensageiroCaixa m_caixa;    // its messages: boxes, as in the workstation

private slots:
    void initTestCase()
    {
        // The home variable is set ahead of the log reset and before logging is switched on, so
        // every later step of the run uses the temporary folder.
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
        // Logging stays on because tabelasDeColunas looks for the BeforePost lines through lerLog.
        DefineLogAtivo(true);
        m_resp = std::make_unique<ombrix::TestResponder>();
    }

    void init()
    {
        // Runs before each test: prefixosMinusculos and listaDeTarefas replace m_contexto with
        // another dialect, and without this reset the next test would inherit it.
        m_contexto = ContextoDoDialeto(TCodigoDialeto::Oracle);
        DefinePrefixosColuna(m_contexto, false);
        m_contexto.Mensagens = &m_caixa;
    }

    // Looks for each named component as a direct child only, so a component parented one level
    // deeper fails with its name in the message.
    void componentes()
    {
        TdmLogoAppForm dm;
        dm.Sessao.Contexto = &m_contexto;
        // Each component belongs to its owner: the session, the cache tables, and the result
        // (the open analysis' own, over the session).
        TResultadoAnalise resultado(dm.Sessao);
        const QList<QPair<QObject *, QStringList>> donos{
            {&dm.Sessao, {"da_BaseOrigem", "qr_BaseOrigem", "da_Busca", "qr_Busca", "da_Agenda", "qr_Agenda",
                          "da_ListaVariavel", "qr_Select", "qr_Atualizacao"}},
            {&dm.Cache, {"tb_TodosCampos", "tb_PropriedadeColuna", "ds_PropriedadeColuna", "tb_Tabelas",
                         "tb_Relaciona", "tb_LayOut", "tb_Grupos", "tb_Dominios", "tb_ListaVariavel", "tb_IDF", "tb_Temp",
                         "tb_BatchMove"}},
            {&resultado, {"qr_SQLGrid", "qr_SqlEXP", "ds_SQLGrid"}}};
        for (const auto &[dono, nomes] : donos)
            for (const QString &n : nomes)
                QVERIFY2(dono->findChild<QObject *>(n, Qt::FindDirectChildrenOnly), qPrintable(n));
        // With PacoteVisualizador off the layout and files tables are tb_LayOut and tb_Tabelas;
        // once it is on, both lookups return tb_TodosCampos.
        QCOMPARE(dm.Cache.TabelaLayoutAtual(), dm.Cache.tb_LayOut);
        QCOMPARE(dm.Cache.TabelaArquivosAtual(), dm.Cache.tb_Tabelas);
        dm.Cache.PacoteVisualizador = true;
        QCOMPARE(dm.Cache.TabelaLayoutAtual(), dm.Cache.tb_TodosCampos);
        QCOMPARE(dm.Cache.TabelaArquivosAtual(), dm.Cache.tb_TodosCampos);
    }

    // Numeric data columns get a sum, over the proportion companion when there is one;
    // a column that comes back as text loses its sum; other columns are hidden.
    void agregadosEVisibilidade()
    {
        TdmLogoAppForm dm;
        dm.Sessao.Contexto = &m_contexto;
        TResultadoAnalise resultado(dm.Sessao);
        bool salvar = false;
        int trata = 0;
        // Abrindo is raised while the grid opens, and ColunasProntas exactly once per open, as the
        // counts after g.open() show.
        QObject::connect(&resultado, &TResultadoAnalise::Abrindo, [&] { salvar = true; });
        QObject::connect(&resultado, &TResultadoAnalise::ColunasProntas, [&] { ++trata; });
        resultado.OcultaProporcoes = true;
        Dataset &g = *resultado.qr_SQLGrid;
        monta(g, {Field("COLUNA1", FieldKind::Integer), Field("COLUNA2", FieldKind::String, 10),
                  Field("COLUNA3", FieldKind::FMTBcd, 12, 2), Field("PROPOR3", FieldKind::Float),
                  Field("EXPRES1", FieldKind::Float), Field("X1", FieldKind::Integer)},
              3);
        g.open();
        QVERIFY(salvar);
        QCOMPARE(trata, 1);
        // The integer COLUNA1 sums itself, while COLUNA3 sums its companion PROPOR3.
        QCOMPARE(g.aggregateExpression(QStringLiteral("Agg_COLUNA1")), QStringLiteral("SUM(COLUNA1)"));
        QCOMPARE(g.aggregateExpression(QStringLiteral("Agg_COLUNA3")), QStringLiteral("SUM(PROPOR3)"));
        // Only two sums exist: COLUNA2 is text, and PROPOR3, EXPRES1 and X1 get none of their own.
        QCOMPARE(g.aggregateNames().size(), 2);
        // PROPOR3 holds 1, 2, 3 from monta, so the COLUNA3 total is 6.
        QCOMPARE(g.aggregateValue(QStringLiteral("Agg_COLUNA3")).toDouble(), 6.0);
        QVERIFY(g.findField(QStringLiteral("COLUNA1"))->visible);
        QVERIFY(g.findField(QStringLiteral("EXPRES1"))->visible);
        // PROPOR3 is hidden only because OcultaProporcoes is on; X1 is hidden in either case,
        // while EXPRES1 stays visible.
        QVERIFY(!g.findField(QStringLiteral("PROPOR3"))->visible);
        QVERIFY(!g.findField(QStringLiteral("X1"))->visible);

        resultado.OcultaProporcoes = false;
        // monta closes the grid first, so the second open runs the handlers again over the new
        // fields: COLUNA1 is now text and gets no sum, and PROPOR3 shows because OcultaProporcoes
        // is off.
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
        // The dialect changes before the data module is built, so the result reads the lower-case
        // prefixes.
        m_contexto = ContextoDoDialeto(TCodigoDialeto::PostgreSQL);
        DefinePrefixosColuna(m_contexto, false);
        TdmLogoAppForm dm;
        dm.Sessao.Contexto = &m_contexto;
        TResultadoAnalise resultado(dm.Sessao);
        Dataset &g = *resultado.qr_SQLGrid;
        // Two rows give propor1 the values 1 and 2, and coluna1 sums propor1 rather than itself.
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
        dm.Sessao.Contexto = &m_contexto;
        TResultadoAnalise resultado(dm.Sessao);
        QWidget dono;
        // The viewers are parented to dono, as the parent check below confirms.
        TVisoresMemo visores(resultado, &dono);
        int limpezas = 0;
        // Counts NovoResultado, which fires once while the grid opens.
        QObject::connect(&resultado, &TResultadoAnalise::NovoResultado, [&] { ++limpezas; });
        resultado.Propriedades.Colunas.Clear();
        // COLUNA6 is marked "M" before the open and the registry is cleared right after it, so the
        // viewer for COLUNA6 depends only on what the registry held at open time.
        resultado.Propriedades.Colunas.Novo(QStringLiteral("COLUNA6"))->TIPCPO = QStringLiteral("M");
        Dataset &g = *resultado.qr_SQLGrid;
        Field memo("COLUNA3", FieldKind::Memo);
        // The tildes in the label come out as spaces in the viewer's window title.
        memo.displayLabel = QStringLiteral("Observação~do~pedido");
        // The memo COLUNA3 sits at index 2 and COLUNA6 at index 5, which gives the viewer names
        // RichParaGrid2 and RichParaGrid5.
        monta(g, {Field("COLUNA1", FieldKind::Integer), Field("COLUNA2", FieldKind::Integer), memo,
                  Field("COLUNA4", FieldKind::Integer), Field("COLUNA5", FieldKind::Integer),
                  Field("COLUNA6", FieldKind::String, 40)},
              2);
        g.open();
        resultado.Propriedades.Colunas.Clear();
        QCOMPARE(limpezas, 1);
        QCOMPARE(visores.ListaRich.size(), 2);
        QCOMPARE(visores.ListaRich[0]->objectName(), QStringLiteral("RichParaGrid2"));
        QCOMPARE(visores.ListaRich[1]->objectName(), QStringLiteral("RichParaGrid5"));
        QCOMPARE(visores.ListaRich[0]->parent(), &dono);
        QVERIFY(visores.ListaRich[0]->isReadOnly());
        QCOMPARE(visores.ListaRich[0]->windowTitle(), QStringLiteral("Observação do pedido"));
        // The viewer follows the current record: "texto 1" on the first row, then "texto 2" after
        // next().
        QCOMPARE(visores.ListaRich[0]->toPlainText(), QStringLiteral("texto 1"));
        g.next();
        QCOMPARE(visores.ListaRich[0]->toPlainText(), QStringLiteral("texto 2"));
        // Each memo column is listed twice in the cell editors, in column order.
        QCOMPARE(resultado.EditoresCelula,
                 QStringList({"COLUNA3;RichEdit;RichParaGrid2;F", "COLUNA3;RichEdit;RichParaGrid2;F",
                              "COLUNA6;RichEdit;RichParaGrid5;F", "COLUNA6;RichEdit;RichParaGrid5;F"}));
    }

    // A calculated column whose expression fails on a record is empty there alone.
    void campoCalculadoComFalha()
    {
        TdmLogoAppForm dm;
        dm.Sessao.Contexto = &m_contexto;
        TResultadoAnalise resultado(dm.Sessao);
        Dataset &g = *resultado.qr_SQLGrid;
        Field calc("EXPRES1", FieldKind::Float);
        calc.calculated = true;
        // Reads field 0 as an integer and throws on 2; over rows 1 to 4 the column holds 10, null,
        // 30 and 40.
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
        QVERIFY(g.isNull(1, 1));
        QCOMPARE(g.value(2, 1).toDouble(), 30.0);
        QCOMPARE(g.value(3, 1).toDouble(), 40.0);
        // RecriaCampos drops every field, the calculated one included, so no calculated field is
        // left.
        RecriaCampos(g);
        QCOMPARE(g.fieldCount(), 0);
        QVERIFY(!TemCampoCalculado(g));
    }

    // The OX_COL tables: the refusal of a text filter on a float column keeps the record in
    // edit; posting a row of all rows refreshes the properties table.
    void tabelasDeColunas()
    {
        QTemporaryDir base;
        TdmLogoAppForm dm;
        dm.Sessao.Contexto = &m_contexto;
        TCacheMetadados cache(dm);
        QVERIFY(preparaPasta(cache, base.path()));
        // After AbraTabelasLocais the all-columns table is open but the properties table is not,
        // so the test opens it itself.
        cache.PrepareTabelaColunas();
        cache.AbraTabelasLocais();
        QVERIFY(dm.Cache.tb_TodosCampos->isActive());
        QVERIFY(!dm.Cache.tb_PropriedadeColuna->isActive());
        LocalTable &prop = *dm.Cache.tb_PropriedadeColuna;
        prop.open();
        QCOMPARE(prop.recordCount(), 0);

        LocalTable &todos = *dm.Cache.tb_TodosCampos;
        // Posting a new column row writes "Inserindo..." and its CODTAB to the log and adds one
        // row to the properties table.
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
        QCOMPARE(prop.recordCount(), 1);

        todos.first();
        // An edit logs "Alterando...", and the new ORDEM shows in the properties table.
        todos.edit();
        todos.setFieldValue(QStringLiteral("ORDEM"), 1);
        todos.post();
        QVERIFY(lerLog().contains(QStringLiteral("tb_TodosCamposBeforePost - Alterando...")));
        prop.first();
        QCOMPARE(prop.fieldValue(QStringLiteral("ORDEM")).toInt(), 1);
        prop.edit();
        prop.setFieldValue(QStringLiteral("PP_TIPFIL"), QStringLiteral("A"));
        // Clearing the messages first makes the count of exactly one message belong to this post.
        m_resp->messages.clear();
        prop.post();
        // The refused post leaves the record in Edit, so the value can be corrected and posted
        // again, as happens with "I" below.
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
        dm.Sessao.Contexto = &m_contexto;
        TCacheMetadados cache(dm);
        QVERIFY(preparaPasta(cache, base.path()));
        TConsultaLocal q(cache.DiretorioCache());
        // Creates the three tables in the cache folder, each with a single CODIGO column, so the
        // reopen can find them there.
        for (const char *t : {"OX_SQL", "OX_LIS", "OX_DOM"})
            q.ExecSQL(QStringLiteral("CREATE TABLE \"%1\" (CODIGO CHAR(10))").arg(QLatin1String(t)));
        cache.PrepareTabelaColunas();
        // Points the all-columns and relation tables at files in a PACOTE folder;
        // AbraTabelasLocais moves them back to the cache's OX_SQL.DAT and OX_COL names.
        dm.Cache.tb_TodosCampos->setFileName(base.path() + QStringLiteral("/PACOTE/OX_COL_PACOTE.DAT"));
        dm.Cache.tb_Relaciona->setFileName(base.path() + QStringLiteral("/PACOTE/OX_SQL.DAT"));
        cache.AbraTabelasLocais();
        QVERIFY(dm.Cache.tb_Relaciona->isActive());
        // Both paths are made absolute so separators and relative parts do not affect the
        // comparison.
        QCOMPARE(QFileInfo(dm.Cache.tb_Relaciona->fileName()).absoluteFilePath(),
                 QFileInfo(cache.DiretorioCache() + QStringLiteral("/OX_SQL.DAT")).absoluteFilePath());
        QVERIFY(dm.Cache.tb_ListaVariavel->isActive());
        QVERIFY(dm.Cache.tb_Dominios->isActive());
        QCOMPARE(dm.Cache.tb_TodosCampos->baseName(), QStringLiteral("OX_COL"));
        QVERIFY(dm.Cache.tb_TodosCampos->isActive());
    }

    // The task list on the sample dictionary: active tasks by run time, with their owners.
    void listaDeTarefas_data()
    {
        QTest::addColumn<int>("servidor");
        // One data row per known server, kept as an int and turned back into a Server in
        // listaDeTarefas.
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }
    void listaDeTarefas()
    {
        QFETCH(int, servidor);
        const Server s = Server(servidor);
        // Opens this server's sample database or skips the row.
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("agenda%1").arg(servidor));
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);
        // The dialect's session commands run on the raw connection before the data module uses it;
        // their results are not checked.
        for (const QString &c : ComandosSessao(dialeto))
            QSqlQuery(db).exec(c);
        m_contexto = ContextoDoDialeto(dialeto);
        TdmLogoAppForm dm;
        dm.Sessao.Contexto = &m_contexto;
        dm.Sessao.NomeConexao = db.connectionName();
        dm.Sessao.DBGeralAfterConnect();
        // After the connect handler runs, IdSessao is still empty on these servers.
        QVERIFY(dm.Sessao.IdSessao.isEmpty());
        dm.Sessao.da_Agenda->Abre();
        QVERIFY(dm.Sessao.da_Agenda->SQL.contains(QStringLiteral("LEFT JOIN OX_USU USU")));
        Dataset &a = *dm.Sessao.qr_Agenda;
        // Exactly the two active sample tasks, with 46 columns each.
        QCOMPARE(a.rowCount(), 2);
        QCOMPARE(a.fieldCount(), 46);
        // Other tests run the sample tasks, which moves their next runs: the order is by run
        // time, whichever task that puts first.
        const int titulo = a.fieldIndex(QStringLiteral("TITTAR"));
        // semanal is the row holding the weekly task and 1 - semanal the other, so the checks
        // below work whichever task runs first.
        const int semanal = a.text(0, titulo) == QStringLiteral("Estoque semanal") ? 0 : 1;
        QCOMPARE(a.text(semanal, titulo), QStringLiteral("Estoque semanal"));
        QCOMPARE(a.text(1 - semanal, titulo), QStringLiteral("Vendas do dia"));
        QVERIFY(a.value(0, a.fieldIndex(QStringLiteral("DATHOR"))).toDateTime()
                <= a.value(1, a.fieldIndex(QStringLiteral("DATHOR"))).toDateTime());
        // Trimmed so padding in a fixed-width name column does not matter.
        QCOMPARE(a.text(semanal, a.fieldIndex(QStringLiteral("APEUSU"))).trimmed(), QStringLiteral("BETO"));
        QCOMPARE(a.text(1 - semanal, a.fieldIndex(QStringLiteral("E_MAIL_FROM"))), QStringLiteral("ana@aurora.example"));
    }
};

// QTEST_MAIN builds a full application here because the memo viewers are widgets.
QTEST_MAIN(TstDataModule)
#include "tst_datamodule.moc"
