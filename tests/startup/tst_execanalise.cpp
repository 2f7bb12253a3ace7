// The run of a saved analysis without windows (the task runner's, the packer's) against
// the workstation's own run of the same analysis through its wizard: the same rows in the
// same order, the same dressing of the fields (captions, widths, masks, alignment,
// visibility), the same column registry and rules. Two runs in one process each keep
// their own result, and the open query's registry is left as it was.
#include "editions/workstation/analise.h"
#include "core/qvdmain.h"
#include "core/qvfmain.h"
#include "core/qvupropcol.h"
#include "formats/qvuanalise.h"
#include "formats/qvuexecanalise.h"
#include "formats/qvupacote.h"
#include "output/qvuregras.h"
#include "platform/interaction.h"
#include "query/qvudicionario.h"
#include "tests/common/estacao.h"
#include "tests/common/semjanela.h"
#include "tests/common/testdb.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;
using ombrix::test::executeSemJanela;
using ombrix::dataset::Dataset;

namespace {

// The fields as the grid shows them, then every record of the view.
QStringList linhas(const Dataset &d)
{
    QStringList r;
    for (int c = 0; c < d.fieldCount(); ++c) {
        const auto &f = d.field(c);
        r << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(f.name, f.label())
                 .arg(f.displayWidth)
                 .arg(f.visible)
                 .arg(f.displayFormat)
                 .arg(int(f.effectiveAlignment()));
    }
    for (int p = 0; p < d.recordCount(); ++p) {
        QStringList l;
        for (int c = 0; c < d.fieldCount(); ++c)
            l << d.displayText(d.rowAt(p), c);
        r << l.join(QLatin1Char('\t'));
    }
    return r;
}

QStringList registro(const TRegistroPropColuna &R)
{
    QStringList r;
    for (const auto &e : R)
        r << ombrix::pacote::LinhaPropriedade(*e.Objeto).join(QLatin1Char('|'));
    return r;
}

QStringList regras(const QList<TRegras> &Regras)
{
    QStringList r;
    for (const TRegras &g : Regras)
        r << LinhaRegraPacote(g).join(QLatin1Char('|'));
    return r;
}

} // namespace

class TstExecAnalise : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void comoNaJanela_data()
    {
        QTest::addColumn<int>("servidor");
        QTest::addColumn<QString>("analise");
        for (Server s : ombrix::test::allServers())
            for (const char *a : {"Clientes por UF", "Pedidos de venda", "Produtos e preços"})
                QTest::newRow(qPrintable(ombrix::test::serverName(s) + QStringLiteral(" ") + QString::fromUtf8(a)))
                    << int(s) << QString::fromUtf8(a);
    }
    void comoNaJanela()
    {
        QFETCH(int, servidor);
        QFETCH(QString, analise);
        const Server s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        ombrix::test::Estacao estacao;
        TfrmLogoAppForm form(nullptr, &dm, estacao.Extensoes);
        QVERIFY(ombrix::test::entraNaEstacao(form, s));
        const QString caminho = ombrix::test::analiseExemplo(analise);
        ombrix::test::abreEExecuta(form, resposta, caminho);
        if (QTest::currentTestFailed())
            return;
        const QStringList janela = linhas(*dm.Resultado.qr_SQLGrid);
        const QStringList registroJanela = registro(dm.Resultado.Propriedades.Colunas);
        QList<TRegras> regrasJanela;
        for (const auto &i : estacao.analise(form).Regras.Itens())
            regrasJanela << i.Regra;
        QVERIFY(janela.size() > dm.Resultado.qr_SQLGrid->fieldCount());
        QVERIFY(!regrasJanela.isEmpty());

        const TAnaliseExecutada r = executeSemJanela(form, caminho);
        QVERIFY2(r.Ok, qPrintable(r.Erro));
        QCOMPARE(linhas(*r.Dados), janela);
        QCOMPARE(registro(*r.Propriedades), registroJanela);
        QList<TRegras> regrasSemJanela;
        for (const TRegraAnalise &g : r.Regras)
            regrasSemJanela << RegraDaAnalise(g);
        QCOMPARE(regras(regrasSemJanela), regras(regrasJanela));
        QCOMPARE(r.Titulo, analise);
        // The open query of the window keeps its own registry.
        QCOMPARE(registro(dm.Resultado.Propriedades.Colunas), registroJanela);
    }

    // The package the packer writes from the run holds what the workstation's package of
    // its own run holds: rows, column properties, rules and the lists the viewer restores.
    void pacoteComoNaJanela()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        QTemporaryDir pasta;
        const QString caminho = ombrix::test::analiseExemplo(QStringLiteral("Pedidos de venda"));
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        TfrmLogoAppForm form(nullptr, &dm, ExtensoesEstacao());
        QVERIFY(ombrix::test::entraNaEstacao(form, s));
        ombrix::test::abreEExecuta(form, resposta, caminho);
        if (QTest::currentTestFailed())
            return;
        const QString daJanela = pasta.filePath(QStringLiteral("janela.QVD"));
        resposta.fileAnswers << daJanela;
        auto *salvar = form.findChild<QAction *>(QStringLiteral("pmQVD"));
        QVERIFY(salvar);
        salvar->trigger();
        QVERIFY2(QFile::exists(daJanela), qPrintable(ombrix::test::ultimaMensagem(resposta)));

        TDocumentoAnalise doc;
        OpcoesLeituraAnalise op;
        QVERIFY(LeiaArquivoAnalise(caminho, op, doc) == ResultadoAnalise::Ok);
        const TAnaliseExecutada r = executeSemJanela(form, caminho);
        QVERIFY2(r.Ok, qPrintable(r.Erro));
        const QString semJanela = pasta.filePath(QStringLiteral("semjanela.QVD"));
        QString erro;
        QVERIFY2(ombrix::pacote::GravePacote(
                     semJanela, ConteudoPacoteAnalise(doc, r, {dm.Cache.tb_Relaciona, dm.Cache.tb_ListaVariavel, dm.Cache.tb_Dominios},
                                                      form.Sessao().NomeEmpresa()),
                     &erro),
                 qPrintable(erro));

        ombrix::pacote::TConteudoPacote a, b;
        QVERIFY2(ombrix::pacote::LeiaPacote(daJanela, a, &erro), qPrintable(erro));
        QVERIFY2(ombrix::pacote::LeiaPacote(semJanela, b, &erro), qPrintable(erro));
        QCOMPARE(linhas(*b.Grade), linhas(*a.Grade));
        QCOMPARE(b.Propriedades, a.Propriedades);
        QCOMPARE(b.Regras, a.Regras);
        QVERIFY(!a.Regras.isEmpty());
        for (const char *v : {"STRCOD", "LBFONTES", "LABELGRID", "CNOMEEMPRESA", "CB_TOTALIZARATE", "CMEMOFILTRO", "VERSAO"})
            QCOMPARE(b.Vetor(QLatin1String(v)), a.Vetor(QLatin1String(v)));
        QCOMPARE(b.OxCol->rowCount(), a.OxCol->rowCount());
        QCOMPARE(b.OxSql->rowCount(), a.OxSql->rowCount());
        QCOMPARE(b.OxDom->rowCount(), a.OxDom->rowCount());
    }

    // Two analyses one after another in one process: each run its own rows and registry,
    // and a run again gives the same as the first time.
    void duasAnalisesNoMesmoProcesso()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        TdmLogoAppForm dm;
        TfrmLogoAppForm form(nullptr, &dm, ExtensoesEstacao());
        QVERIFY(ombrix::test::entraNaEstacao(form, s));
        dm.Resultado.Propriedades.Colunas.Clear();
        dm.Resultado.Propriedades.Colunas.Novo(QStringLiteral("ABERTA"))->PP_NOMUSU = QStringLiteral("da janela");
        const QStringList aberta = registro(dm.Resultado.Propriedades.Colunas);

        const TAnaliseExecutada clientes = executeSemJanela(form, ombrix::test::analiseExemplo(QStringLiteral("Clientes por UF")));
        const TAnaliseExecutada pedidos = executeSemJanela(form, ombrix::test::analiseExemplo(QStringLiteral("Pedidos de venda")));
        const TAnaliseExecutada outra = executeSemJanela(form, ombrix::test::analiseExemplo(QStringLiteral("Clientes por UF")));
        QVERIFY2(clientes.Ok && pedidos.Ok && outra.Ok, qPrintable(clientes.Erro + pedidos.Erro + outra.Erro));
        QVERIFY(linhas(*clientes.Dados) != linhas(*pedidos.Dados));
        QCOMPARE(linhas(*outra.Dados), linhas(*clientes.Dados));
        QCOMPARE(registro(*outra.Propriedades), registro(*clientes.Propriedades));
        QVERIFY(registro(*clientes.Propriedades) != registro(*pedidos.Propriedades));
        // Each rule names a column of its own result.
        for (const TAnaliseExecutada *x : {&clientes, &pedidos})
            for (const TRegraAnalise &g : x->Regras)
                QVERIFY2(x->Dados->fieldIndex(g.Coluna) >= 0, qPrintable(g.Coluna));
        QCOMPARE(registro(dm.Resultado.Propriedades.Colunas), aberta);
        QCOMPARE(clientes.Titulo, QStringLiteral("Clientes por UF"));
        QCOMPARE(pedidos.Titulo, QStringLiteral("Pedidos de venda"));
    }
};

QTEST_MAIN(TstExecAnalise)
#include "tst_execanalise.moc"
