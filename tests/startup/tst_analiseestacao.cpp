// Saved analyses in the workstation on PostgreSQL: a sample analysis opened from the
// library goes to the run page with its table and columns; the run shows the grid with
// the saved captions, widths, positions and rule; saving writes the same back; a file
// the library cannot open is reported and the open analysis stays; a column saved with a
// result filter has that filter applied to the result of the run.
#include "editions/workstation/analise.h"
#include "core/qvdmain.h"
#include "core/qvfimage.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvuanalise.h"
#include "output/qvfmenusexportacao.h"
#include "output/qvfpaginas_saida.h"
#include "output/qvuregras.h"
#include "platform/interaction.h"
#include "query/qvfbusca.h"
#include "query/qvuassistente.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using ombrix::test::Server;

class TstAnaliseEstacao : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home, m_dados;

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void abreExecutaGrava()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
        auto *a = estacao.analise(form).Assistente;
        QVERIFY(biblioteca && a);

        ombrix::test::abreDaBiblioteca(form, resposta, ombrix::test::analiseExemplo());
        QVERIFY2(resposta.messages.isEmpty(), qPrintable(resposta.messages.value(0).text));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(a->Modelo.CodigosFontes(), QStringList{QStringLiteral("CLI")});
        QStringList marcados;
        for (const TItemCampo &c : a->Modelo.Fontes()[0].Campos)
            if (c.Checked)
                marcados << c.NomCpo;
        QCOMPARE(marcados.size(), 4);
        QVERIFY(marcados.contains(QStringLiteral("LIMCRE")));

        // the run: the grid with the saved properties and the rule
        ombrix::test::executaAteGrade(form, resposta);
        QCOMPARE(resposta.messages.size(), 1);
        resposta.messages.clear();
        TPropriedadesColuna *limite = ObtemPropColuna(estacao.analise(form).Resultado.Propriedades.Colunas, QStringLiteral("CLI.LIMCRE"));
        QVERIFY(limite);
        QCOMPARE(limite->PP_NOMUSU, QStringLiteral("Limite de Crédito"));
        QCOMPARE(limite->PP_LARGURA, 14);
        QCOMPARE(limite->PP_INDCOL, 3);
        QCOMPARE(ObtemPropColuna(estacao.analise(form).Resultado.Propriedades.Colunas, QStringLiteral("CLI.NOMCLI"))->PP_LARGURA, 40);
        QCOMPARE(estacao.analise(form).Regras.Count(), 1);
        QCOMPARE(estacao.analise(form).Regras.Objects(0).REGRA_COLUNA, limite->FIELDNAME);
        QCOMPARE(estacao.analise(form).Regras.Objects(0).ACAO_CORFUN, 65535);

        // saving writes the same table, columns and rule
        const QString saida = m_dados.filePath(QStringLiteral("Copia.QVF"));
        resposta.fileAnswers << saida;
        auto *salvar = form.findChild<QAction *>(QStringLiteral("pmQVF"));
        QVERIFY(salvar);
        // The export menus kept the analysis' own item as the item of its kind: one, with
        // its format.
        QCOMPARE(form.findChildren<QAction *>(QStringLiteral("pmQVF")).size(), 1);
        QCOMPARE(CodigoFormatoAcao(salvar), QStringLiteral("QVF"));
        // The form hands its tool bar in the order of the bar's images.
        ColocaImagensBarra(form.BotoesBarra());
        for (const auto &[botao, imagem] : {std::pair{"tb_Conexao", ImagemAtiva::Conexao}, std::pair{"tbSalvar", ImagemAtiva::Salvar},
                                            std::pair{"bt_Wizard", ImagemAtiva::Wizard}, std::pair{"tbImprimir", ImagemAtiva::Imprimir}})
            QCOMPARE(ombrix::test::componente<QToolButton>(form, botao)->icon().pixmap(16, 16).toImage(),
                     TfrmImage::Instancia().ImagemBarra(imagem).pixmap(16, 16).toImage());
        salvar->trigger();
        QCOMPARE(resposta.messages.size(), 1);
        QCOMPARE(resposta.messages[0].text, QStringLiteral("Arquivo Gerado: ") + saida);
        TDocumentoAnalise gravado;
        QString msg;
        QCOMPARE(LeiaArquivoAnalise(saida, {}, gravado, &msg), ResultadoAnalise::Ok);
        QCOMPARE(gravado.TabelasDicionario(), QStringList{QStringLiteral("CLI")});
        QCOMPARE(gravado.Tabela(QStringLiteral("CLI"))->Colunas.size(), 4);
        QCOMPARE(gravado.Regras.size(), 1);
        QCOMPARE(gravado.Regras[0].Coluna, QStringLiteral("CLI.LIMCRE"));
        QCOMPARE(gravado.Consulta.Titulo, QStringLiteral("Clientes por UF"));

        // a file naming a table the dictionary does not have is refused; the open query stays
        const QString ruim = m_dados.filePath(QStringLiteral("Ruim.QVF"));
        QFile f(ruim);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?><OMBRIXBI><CABECALHO><VERSAO>4</VERSAO></CABECALHO><TABELAS><TABELA>"
                "<NOME>XYZ</NOME></TABELA></TABELAS></OMBRIXBI>");
        f.close();
        biblioteca->LeFormato(ruim, QStringLiteral("Ruim"));
        QCOMPARE(resposta.messages.size(), 2);
        QVERIFY(resposta.messages[1].text.contains(QStringLiteral("A tabela \"XYZ\" foi excluída do metadados.")));
        QCOMPARE(a->Modelo.CodigosFontes(), QStringList{QStringLiteral("CLI")});
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
    }

    // An export item writes its own kind under a name with one of its extensions; the open
    // analysis keeps its name; a name with an extension the kind does not write (another
    // kind's, or ".xlsx" for the SYLK sheet, ".html" for the text) is refused, naming the
    // kind's extensions, and nothing is written.
    void exportaComOutraExtensao()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        ombrix::test::abreEExecuta(form, resposta, ombrix::test::analiseExemplo());
        if (QTest::currentTestFailed())
            return;
        resposta.messages.clear();
        const QString titulo = form.windowTitle(), aberto = estacao.analise(form).Caminho;
        QCOMPARE(aberto, ombrix::test::analiseExemplo());

        struct Caso {
            const char *Item, *Arquivo;
            QByteArray Contem;  // a piece of the kind's own content
        };
        struct Recusa {
            const char *Item, *Arquivo, *Extensoes;
        };
        const Caso casos[] = {{"pmHTM", "pedidos.html", "<td"}, {"pmTXT", "farm.csv", ""}, {"pmXLS", "ped2.XLS", "ID;"}};
        const Recusa recusas[] = {{"pmDBF", "ped3.dat", ".DBF para"},
                                  {"pmXLS", "c6.xlsx", ".XLS para"},
                                  {"pmTXT", "c6_texto.html", ".TXT ou .CSV para"}};
        for (const Recusa &c : recusas) {
            const QString alvo = m_dados.filePath(QString::fromLatin1(c.Arquivo));
            resposta.fileAnswers << alvo;
            auto *item = form.findChild<QAction *>(QString::fromLatin1(c.Item));
            QVERIFY(item);
            item->trigger();
            QVERIFY2(!resposta.messages.isEmpty(), c.Item);
            QCOMPARE(resposta.messages.last().icon, QMessageBox::Critical);
            QVERIFY2(resposta.messages.last().text.contains(QString::fromLatin1(c.Extensoes)),
                     qPrintable(resposta.messages.last().text));
            QVERIFY(!QFile::exists(alvo));
        }
        for (const Caso &c : casos) {
            const QString alvo = m_dados.filePath(QString::fromLatin1(c.Arquivo));
            resposta.fileAnswers << alvo;
            if (QByteArray(c.Item) == "pmTXT")
                QTimer::singleShot(0, [] {
                    for (QWidget *w : QApplication::topLevelWidgets())
                        if (auto *d = qobject_cast<QDialog *>(w);
                            d && d->objectName() == QLatin1String("frmOpcoesExportacaoTexto"))
                            d->accept();
                });
            auto *item = form.findChild<QAction *>(QString::fromLatin1(c.Item));
            QVERIFY(item);
            item->trigger();
            QVERIFY2(!resposta.messages.isEmpty(), c.Item);
            QCOMPARE(resposta.messages.last().text, QStringLiteral("Arquivo Gerado: ") + alvo);
            QFile f(alvo);
            QVERIFY2(f.open(QIODevice::ReadOnly), c.Arquivo);
            const QByteArray bytes = f.readAll();
            QVERIFY2(!bytes.contains("<OMBRIXBI") && !bytes.startsWith("<?xml"), c.Arquivo);
            QVERIFY2(bytes.contains(c.Contem), c.Arquivo);
            // The sheet's money cells carry the column's mask as their picture.
            if (QByteArray(c.Item) == "pmXLS")
                QVERIFY2(bytes.contains(",##0.00\r\n") && bytes.contains(";FG0G;"), bytes.left(400).constData());
        }
        QCOMPARE(form.windowTitle(), titulo);
        QCOMPARE(estacao.analise(form).Caminho, aberto);
    }

    void filtroSalvoAplicado()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(form.Pagina(TIdPagina::pgAbreFormato));
        QVERIFY(biblioteca);

        // the sample with its UF column saved filtered on "starts with S"
        QFile origem(ombrix::test::analiseExemplo());
        QVERIFY(origem.open(QIODevice::ReadOnly));
        QByteArray xml = origem.readAll();
        const QByteArray uf = "<NOME>UF</NOME>";
        QVERIFY(xml.contains(uf));
        xml.replace(uf, uf + "<FILTRODIN><FILTRO>1</FILTRO><DE>S</DE></FILTRODIN>");
        const QString caminho = m_dados.filePath(QStringLiteral("Filtrada.QVF"));
        QFile destino(caminho);
        QVERIFY(destino.open(QIODevice::WriteOnly));
        destino.write(xml);
        destino.close();

        ombrix::test::abreEExecuta(form, resposta, caminho);
        QCOMPARE(resposta.messages.size(), 1); // the question only: the search form stays hidden

        auto *g = dynamic_cast<TPaginaGrid *>(form.Pagina(TIdPagina::pgGrid));
        QVERIFY(g && g->Dados());
        const TPropriedadesColuna *p = ObtemPropColuna(form.ResultadoAberto()->Propriedades.Colunas, QStringLiteral("CLI.UF"));
        QVERIFY(p);
        QCOMPARE(p->FILTROIDX, 1);
        auto *aplicar = ombrix::test::componente<QToolButton>(*g, "bt_AplicarFiltro");
        QVERIFY(aplicar->isChecked());
        QVERIFY(g->FiltroGrid().Dinamico);
        auto *d = g->Dados();
        const int campo = d->fieldIndex(p->FIELDNAME);
        QVERIFY(campo >= 0);
        const int filtrados = d->recordCount();
        QVERIFY(filtrados > 0);
        for (int i = 0; i < filtrados; ++i)
            QVERIFY2(d->text(d->rowAt(i), campo).startsWith(QLatin1Char('S')), qPrintable(d->text(d->rowAt(i), campo)));

        // the button switches the filter off: every record again
        QTest::mouseClick(aplicar, Qt::LeftButton);
        QVERIFY(!g->FiltroGrid().Dinamico);
        QVERIFY(d->recordCount() > filtrados);
        QCOMPARE(resposta.messages.size(), 1);

        // "Abrir" (to edit), then "Avançar" through every page: the last step reaches the
        // result with the filter applied, and no search form shows over the wizard's page.
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "TbIniciar")));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgAbreFormato);
        form.Assistente.Situacao = 1;
        biblioteca->LeFormato(caminho, QStringLiteral("Filtrada"));
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgExistente);
        QStringList formsVistos;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&formsVistos] {
            if (auto *busca = qobject_cast<TfrmBusca *>(QApplication::activeModalWidget())) {
                formsVistos << busca->windowTitle();
                busca->reject();
            }
        });
        vigia.start(20);
        resposta.messageAnswers << QMessageBox::Yes << QMessageBox::Yes;
        for (int passo = 0; passo < 20 && form.PaginaAtual() != TIdPagina::pgGrid; ++passo) {
            const TIdPagina antes = form.PaginaAtual();
            QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbAvancar")));
            QVERIFY2(form.PaginaAtual() != antes, qPrintable(ombrix::test::ultimaMensagem(resposta)));
        }
        vigia.stop();
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
        QVERIFY2(formsVistos.isEmpty(), qPrintable(formsVistos.join(u',')));
        QVERIFY(aplicar->isChecked());
        QCOMPARE(g->Dados()->recordCount(), filtrados);
    }
};

QTEST_MAIN(TstAnaliseEstacao)
#include "tst_analiseestacao.moc"
