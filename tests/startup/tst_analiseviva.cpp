// Saving an analysis from the live screens of the workstation on PostgreSQL and opening it
// again: a calculated column, a named cube view, the customer-service key columns and the
// text-export options go into the file; reopened from the library and run, the grid has
// the same calculated values and the cube the same view. On the result page the save-as
// kinds (SYLK spreadsheet, XML data packet, text, last statement) each write a file that
// reads back, and the e-mail mode hands the file to the e-mail form.
#include "editions/workstation/analiseaberta.h"
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "editions/workstation/email.h"
#include "cube/qvfdimen.h"
#include "cube/qvfpaginadecisor.h"
#include "formats/qvubiblioteca.h"
#include "formats/qvuanalise.h"
#include "output/qvfemail.h"
#include "output/qvfmenusexportacao.h"
#include "output/qvfopex.h"
#include "output/qvfpaginas_saida.h"
#include "core/qvuenvioemail.h"
#include "output/qvuexportagrade.h"
#include "output/qvuexpsac.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "query/qvuassistente.h"
#include "query/qvucamposexpr.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>

using ombrix::test::Server;
using namespace ombrix::query;

namespace {
QByteArray conteudo(const QString &Caminho)
{
    QFile f(Caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace


namespace {
// Gives up the e-mail form as soon as it shows.
void fecheFormEmail()
{
    QTimer::singleShot(0, [] {
        if (auto *f = qobject_cast<TfrmEMail *>(QApplication::activeModalWidget()))
            f->btSair->click();
        else
            fecheFormEmail();
    });
}
} // namespace

class TstAnaliseViva : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home, m_dados;
    ombrix::TestResponder *m_resposta = nullptr;
    TfrmLogoAppForm *m_form = nullptr;

    // Opens a format from the library to run and runs it: the grid page.
    void abraEExecute(const QString &Caminho)
    {
        ombrix::test::abreEExecuta(*m_form, *m_resposta, Caminho);
        m_resposta->messages.clear();
    }
    // "Avançar" on the grid: the dimensions dialog (the state on rows unless the saved view
    // places it), the cube page.
    TPaginaDecisor *abraCubo(bool PoeUfNasLinhas)
    {
        bool viu = false;
        QTimer::singleShot(0, this, [&] {
            auto *d = m_form->findChild<TfrmDimensoesCUBO *>();
            if (!d)
                return;
            viu = true;
            QTableWidget *g = d->gd_Dimensao;
            for (int r = 0; PoeUfNasLinhas && r < g->rowCount(); ++r) {
                auto *grupo = qobject_cast<QComboBox *>(g->cellWidget(r, 3));
                const QString nome = g->item(r, 1)->text();
                grupo->setCurrentIndex(nome.contains(QStringLiteral("UF")) ? 2 : 0);
            }
            QTest::mouseClick(d->btOk, Qt::LeftButton);
        });
        QTest::mouseClick(ombrix::test::componente<QToolButton>(*m_form, "tbAvancar"), Qt::LeftButton);
        if (!viu || m_form->PaginaAtual() != TIdPagina::pgDecisor) {
            qWarning() << "cubo:" << viu << int(m_form->PaginaAtual())
                       << (m_resposta->messages.isEmpty() ? QString() : m_resposta->messages.last().text);
            return nullptr;
        }
        return dynamic_cast<TPaginaDecisor *>(m_form->Pagina(TIdPagina::pgDecisor));
    }
    // Triggers a save-menu item and answers the save dialog with Caminho. The dialog lists
    // the kinds in the filter's order (the analysis first) and opens on the item's kind.
    void salve(const char *Item, const QString &Caminho)
    {
        m_resposta->fileAnswers << Caminho;
        m_resposta->fileRequests.clear();
        auto *a = m_form->findChild<QAction *>(QString::fromLatin1(Item));
        QVERIFY(a);
        a->trigger();
        QVERIFY2(m_resposta->fileRequests.size() == 1, Item);
        const ombrix::FileDialogRequest &pedido = m_resposta->fileRequests.first();
        const QStringList entradas = pedido.filter.split(QStringLiteral(";;"));
        QCOMPARE(entradas.value(0), QStringLiteral("OMBRIX BI Formato (*.QVF)"));
        const QString tipo = QStringLiteral("(*.") + CodigoFormatoAcao(a) + u')';
        QVERIFY2(pedido.selectedFilter.endsWith(tipo) && entradas.contains(pedido.selectedFilter),
                 qPrintable(pedido.selectedFilter + QStringLiteral(" | ") + pedido.filter));
    }
    QStringList valoresVirtuais(const TfrmLogoAppForm &Form, const QString &Campo)
    {
        QStringList r;
        ombrix::dataset::DatasetRows linhas(*Form.ResultadoAberto()->qr_SQLGrid);
        const int f = linhas.fieldIndex(Campo);
        for (qint64 i = 0; f >= 0 && i < std::min<qint64>(5, linhas.rowCount()); ++i)
            r << linhas.text(i, f);
        return r;
    }

    // The field names of the virtual columns' rows in the column work table.
    QStringList virtuaisNaTabela(const TdmLogoAppForm &Dm)
    {
        QStringList r;
        const auto *t = Dm.Cache.tb_TodosCampos;
        for (int i = 0; i < t->rowCount(); ++i)
            if (t->value(i, QStringLiteral("VIRTUAL")).toString() == QLatin1String("T"))
                r << t->value(i, QStringLiteral("CAMPO")).toString();
        return r;
    }

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void gravaEReabre()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        m_resposta = &resposta;
        TdmLogoAppForm dm;
        // The e-mail sender of the moment (none at first).
        TEnvioEmail envio;
        ombrix::test::Estacao estacao;
        TExtensoesForm extensoes = estacao.Extensoes;
        extensoes.EnvioEmail = [&envio](QWidget *Pai, const TPedidoEmail &Pedido) { return envio && envio(Pai, Pedido); };
        TfrmLogoAppForm form(nullptr, &dm, extensoes);
        m_form = &form;
        QVERIFY(ombrix::test::entraNaEstacao(form, s));
        abraEExecute(ombrix::test::analiseExemplo());
        if (QTest::currentTestFailed())
            return;

        // A calculated column over the credit limit, the key columns, the text options.
        TPropriedadesColuna *limite = ObtemPropColuna(estacao.analise(form).Resultado.Propriedades.Colunas, QStringLiteral("CLI.LIMCRE"));
        QVERIFY(limite);
        TColunasVirtuais &cv = estacao.analise(form).ColunasVirtuais();
        cv.OxCol = dm.Cache.tb_TodosCampos;
        cv.Registro = &estacao.analise(form).Resultado.Propriedades.Colunas;
        cv.PrefixoExpressao = form.Contexto().Prefixos.Expressao;
        cv.SetValores(estacao.analise(form).Resultado.qr_SQLGrid);
        TFieldVirtual r;
        r.Descricao = QStringLiteral("Dobro limite");
        r.Expressao = QLatin1Char(' ') + limite->FIELDNAME + QStringLiteral("  * 2");
        r.Decimais = 2;
        r.Alinhamento = 1;
        r.Estado = 2;
        const QString calculada = cv.CrieColunaVirtual(r)->FieldName;
        const QStringList valores = valoresVirtuais(form, calculada);
        QCOMPARE(valores.size(), 5);
        QVERIFY(!valores[0].isEmpty());
        estacao.analise(form).ChavesSAC = QStringLiteral("CLI.NOMCLI;CLI.UF");
        estacao.analise(form).OpcoesTexto = {true, false};

        // The cube with the state on rows, kept as a named view; saved from the cube page.
        TPaginaDecisor *cubo = abraCubo(true);
        QVERIFY(cubo);
        QCOMPARE(cubo->Modelo().RowDims().size(), size_t(1));
        const int linhasCubo = cubo->Modelo().RowLeafCount();
        QVERIFY(linhasCubo > 1);
        QVERIFY(cubo->SalvaVisao(QStringLiteral("Por UF")));
        // A name with a dot is a name: the analysis gets its extension, keeps the whole name
        // in the title, and the library lists it.
        salve("pmQVF", m_dados.filePath(QStringLiteral("Viva v1.2")));
        const QString saida = m_dados.filePath(QStringLiteral("Viva v1.2.QVF"));
        QCOMPARE(resposta.messages.size(), 1);
        QCOMPARE(resposta.messages[0].text, QStringLiteral("Arquivo Gerado: ") + saida);
        QVERIFY(QFile::exists(saida));
        QVERIFY2(form.windowTitle().endsWith(QStringLiteral(" - Viva v1.2")), qPrintable(form.windowTitle()));
        QStringList listados;
        for (const TArquivoFormato &f : FormatosDaPasta(m_dados.path()))
            listados << f.Nome;
        QVERIFY2(listados.contains(QStringLiteral("Viva v1.2")), qPrintable(listados.join(u'|')));
        resposta.messages.clear();
        // A folder that takes no file: the analysis is not saved, said in Portuguese with the
        // file and the system's reason, and stays open as it was.
        {
            QFile naoPasta(m_dados.filePath(QStringLiteral("arquivo")));
            QVERIFY(naoPasta.open(QIODevice::WriteOnly));
            naoPasta.close();
            const QString recusado = m_dados.filePath(QStringLiteral("arquivo/Viva.QVF"));
            form.Alteracoes().MarcaFormatoAlterado(true);
            salve("pmQVF", recusado);
            QCOMPARE(resposta.messages.size(), 1);
            const QString texto = resposta.messages[0].text;
            QVERIFY2(texto.startsWith(QStringLiteral("Não foi possível gravar a análise em \"") + recusado
                                      + QStringLiteral("\":\r\n"))
                         && texto.size() > recusado.size() + 45,
                     qPrintable(texto));
            QCOMPARE(estacao.analise(form).Caminho, saida);
            QVERIFY(form.windowTitle().endsWith(QStringLiteral(" - Viva v1.2")));
            QVERIFY(form.Alteracoes().FormatoAlterado());
            QCOMPARE(form.PaginaAtual(), TIdPagina::pgDecisor);
            form.Alteracoes().MarcaFormatoAlterado(false);
            resposta.messages.clear();
        }
        // Saved as a viewer package: a copy, the analysis's own file did not receive the
        // changes, so they stay marked (leaving the result asks before they are lost).
        {
            TAlteracoes &marcas = form.Alteracoes();
            marcas.MarcaFormatoAlterado(true);
            marcas.MarcaCuboAlterado(true);
            const QString pacote = m_dados.filePath(QStringLiteral("Viva.QVD"));
            salve("pmQVD", pacote);
            QVERIFY(QFile::exists(pacote));
            QVERIFY(marcas.FormatoAlterado() && marcas.CuboAlterado());
            QCOMPARE(resposta.messages.size(), 1);
            resposta.messages.clear();
            marcas.MarcaFormatoAlterado(false);
            marcas.MarcaCuboAlterado(false);
        }

        TDocumentoAnalise d;
        QCOMPARE(LeiaArquivoAnalise(saida, {}, d, nullptr), ResultadoAnalise::Ok);
        const TTabelaAnalise *virtuais = d.Tabela(QStringLiteral("VIRTUAL"));
        QVERIFY(virtuais);
        QCOMPARE(virtuais->Virtuais.size(), 1);
        QCOMPARE(virtuais->Virtuais[0].Nome, ObtemNomeExpSave(calculada).toUpper());
        QCOMPARE(virtuais->Virtuais[0].Expressao.simplified(), QStringLiteral("\"CLI.LIMCRE\" * 2"));
        QCOMPARE(virtuais->Virtuais[0].Alinhamento, QStringLiteral("D"));
        QCOMPARE(d.ChavesSac, (QStringList{QStringLiteral("CLI.NOMCLI"), QStringLiteral("CLI.UF")}));
        QVERIFY(d.Configuracao.ExportaCab);
        QVERIFY(!d.Configuracao.ExportaNro);
        QVERIFY(d.Cubo);
        QCOMPARE(d.Cubo->Visoes.size(), 1);
        QCOMPARE(d.Cubo->Visoes[0].Nome, QStringLiteral("Por UF"));
        QCOMPARE(d.Cubo->VisaoSelecionada, QStringLiteral("Por UF"));

        // Forgotten, then reopened from the library and run: the same values and view.
        estacao.analise(form).ChavesSAC.clear();
        estacao.analise(form).OpcoesTexto = {};
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbVoltar")));
        QVERIFY(form.MudaPagina(TIdPagina::pgAbreFormato));
        abraEExecute(saida);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(estacao.analise(form).ChavesSAC, QStringLiteral("CLI.NOMCLI;CLI.UF"));
        QVERIFY(estacao.analise(form).OpcoesTexto.ExportaCabecalho);
        QVERIFY(!estacao.analise(form).OpcoesTexto.ExportaNumeroLinha);
        // The reopened analysis is a new one, with its own virtual columns.
        const TColunasVirtuais &cvReaberta = estacao.analise(form).ColunasVirtuais();
        QCOMPARE(cvReaberta.Quantidade(), 1);
        const QString reaberta = cvReaberta.Coluna(0)->FieldName;
        QCOMPARE(cvReaberta.Coluna(0)->DisplayLabel, QStringLiteral("Dobro limite"));
        QCOMPARE(valoresVirtuais(form, reaberta), valores);
        QCOMPARE(virtuaisNaTabela(dm), QStringList{reaberta});
        cubo = abraCubo(false);
        QVERIFY(cubo);
        QCOMPARE(cubo->VisaoAtual(), QStringLiteral("Por UF"));
        QCOMPARE(cubo->Modelo().RowDims().size(), size_t(1));
        QCOMPARE(cubo->Modelo().RowLeafCount(), linhasCubo);
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbVoltar")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);

        // The save-as kinds of the result page.
        const QString xls = m_dados.filePath(QStringLiteral("Resultado.XLS"));
        salve("pmXLS", xls);
        QCOMPARE(resposta.messages.value(0).text, QStringLiteral("Arquivo Gerado: ") + xls);
        QVERIFY(conteudo(xls).startsWith("ID;PWXL"));
        QVERIFY(conteudo(xls).trimmed().endsWith("\nE"));
        const QString xml = m_dados.filePath(QStringLiteral("Resultado.XML"));
        salve("pmXML", xml);
        QXmlStreamReader leitor(conteudo(xml));
        int linhas = 0;
        while (!leitor.atEnd())
            if (leitor.readNext() == QXmlStreamReader::StartElement && leitor.name() == QLatin1String("ROW"))
                ++linhas;
        QVERIFY2(!leitor.hasError(), qPrintable(leitor.errorString()));
        QCOMPARE(linhas, estacao.analise(form).Resultado.qr_SQLGrid->recordCount());
        const QString sql = m_dados.filePath(QStringLiteral("Ultima.SQL"));
        salve("pmSQL", sql);
        QVERIFY(QString::fromUtf8(conteudo(sql)).contains(QStringLiteral("SELECT"), Qt::CaseInsensitive));
        const QString txt = m_dados.filePath(QStringLiteral("Resultado.TXT"));
        QTimer::singleShot(0, this, [&] {
            if (auto *o = dynamic_cast<TfrmOpcoesExportacaoTexto *>(QApplication::activeModalWidget()))
                o->bt_OkClick();
        });
        salve("pmTXT", txt);
        const QStringList linhasTexto = QString::fromUtf8(conteudo(txt)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(linhasTexto.size(), estacao.analise(form).Resultado.qr_SQLGrid->recordCount() + 1); // with the header row
        QCOMPARE(resposta.messages.size(), 4);
        QCOMPARE(resposta.messages[3].text, QStringLiteral("Arquivo Gerado: ") + txt);

        // E-mail mode: a file named after the open analysis in the temporary folder,
        // written once the message is confirmed (the form comes first).
        TPedidoEmail enviado;
        bool antesDoForm = true;
        envio = [&](QWidget *, const TPedidoEmail &pedido) {
            enviado = pedido;
            antesDoForm = !QFile::exists(pedido.Anexos.value(0));
            return pedido.Prepara && pedido.Prepara();
        };
        form.findChild<QAction *>(QStringLiteral("pmEmailXLS"))->trigger();
        envio = {};
        QCOMPARE(enviado.Anexos.size(), 1);
        QCOMPARE(QFileInfo(enviado.Anexos[0]).fileName(), QStringLiteral("Viva v1.2.XLS"));
        QCOMPARE(enviado.Assunto, QStringLiteral("Relatório: Viva v1.2"));
        QVERIFY(conteudo(enviado.Anexos[0]).startsWith("ID;PWXL"));
        QCOMPARE(resposta.messages.size(), 4); // no closing message when mailed
        QVERIFY(enviado.AnexosTemporarios);
        QVERIFY(antesDoForm);
        QFile::remove(enviado.Anexos[0]);
        // The e-mail form given up: nothing is written, for an export and for the analysis.
        TExtensoesForm comEmail;
        AcrescenteEmail(comEmail);
        const TEnvioEmail real = comEmail.EnvioEmail;
        for (const char *item : {"pmEmailXLS", "pmEmailQVD"}) {
            QStringList escritos;
            envio = [&](QWidget *Pai, const TPedidoEmail &pedido) {
                enviado = pedido;
                fecheFormEmail();
                TPedidoEmail vigiado = pedido;
                vigiado.Prepara = [&escritos, &pedido] {
                    escritos << pedido.Anexos.value(0);
                    return pedido.Prepara();
                };
                return real(Pai, vigiado);
            };
            QAction *acao = form.findChild<QAction *>(QString::fromLatin1(item));
            QVERIFY2(acao, item);
            acao->trigger();
            envio = {};
            QCOMPARE(enviado.Anexos.size(), 1);
            QVERIFY2(escritos.isEmpty(), item);
            QVERIFY(!QFile::exists(enviado.Anexos[0]));
        }
        QCOMPARE(resposta.messages.size(), 4);

        // Run again from the run page: the calculated column is rebuilt on the new result
        // and stays one row of the column work table and one column of the grid. The second
        // time the table also holds the row an earlier result left under another name (a
        // result with more columns names its calculated column further on).
        for (int vez = 0; vez < 2; ++vez) {
            if (vez == 1) {
                auto *t = dm.Cache.tb_TodosCampos;
                t->append();
                t->setFieldValue(QStringLiteral("CAMPO"), cvReaberta.PrefixoExpressao + QStringLiteral("99"));
                t->setFieldValue(QStringLiteral("NOMCPO"), cvReaberta.PrefixoExpressao + QStringLiteral("99"));
                t->setFieldValue(QStringLiteral("NOMUSU"), QStringLiteral("Dobro limite"));
                t->setFieldValue(QStringLiteral("VIRTUAL"), QStringLiteral("T"));
                t->setFieldValue(QStringLiteral("ID"), t->rowCount() + 100);
                t->post();
                QCOMPARE(virtuaisNaTabela(dm).size(), 2);
            }
            QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbVoltar")));
            QCOMPARE(form.PaginaAtual(), TIdPagina::pgABC); // the analysis groups: its ABC page runs it
            resposta.messageAnswers << QMessageBox::Yes;
            QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbAvancar")));
            resposta.messageAnswers.clear();
            QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
            QCOMPARE(cvReaberta.Quantidade(), 1);
            QCOMPARE(valoresVirtuais(form, cvReaberta.Coluna(0)->FieldName), valores);
            QCOMPARE(virtuaisNaTabela(dm), QStringList{cvReaberta.Coluna(0)->FieldName});
            auto *g = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
            QVERIFY(g);
            int mostradas = 0;
            for (const auto &c : g->PlanoAtual().Colunas)
                mostradas += c.Rotulo == QStringLiteral("Dobro limite") ? 1 : 0;
            QCOMPARE(mostradas, 1);
        }
        form.Sessao().Desconecta();
    }
};

QTEST_MAIN(TstAnaliseViva)
#include "tst_analiseviva.moc"
