// The save and e-mail menus per page, the format code of an item, the save dialog's
// filter index, the customer key choice and the text-export options dialog.
#include "core/qvumensageiro.h"
#include "output/qvfmenusexportacao.h"
#include "output/qvfopex.h"
#include "output/qvumenusexportacao.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Walks the menu's actions in order and keeps only the visible ones, writing each separator as
// "-", so that a case can compare what the user would see as one plain list. Hidden separators
// drop out the same way hidden items do.
QStringList visiveis(QMenu &m)
{
    QStringList r;
    for (QAction *a : m.actions())
        if (a->isVisible())
            r << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return r;
}

} // namespace

// Each *_data slot fills a QTest table, and the slot of the same name without the suffix runs once
// per row, reading the columns with QFETCH.
class TestMenusExportacao : public QObject
{
    Q_OBJECT
private slots:
    void paginas_data();
    void paginas();
    void itensExistentes();
    void codigos_data();
    void codigos();
    void indiceFiltro_data();
    void indiceFiltro();
    void colunasChave_data();
    void colunasChave();
    void opcoesTexto();
};

// Each row gives a page number, the package flag and the e-mail flag, then the visible save and
// e-mail items expected after the adjustment, in menu order.
void TestMenusExportacao::paginas_data()
{
    QTest::addColumn<int>("pagina");
    QTest::addColumn<bool>("pacote");
    QTest::addColumn<bool>("comEmail");
    QTest::addColumn<QStringList>("salva");
    QTest::addColumn<QStringList>("email");
    // Page 8 shows nine save items and six e-mail items. The e-mail XML entry is expected with the
    // text exactly as written here, leading space included.
    QTest::newRow("grid") << 8 << false << true
                          << QStringList{"Ombrix BI Formato", "Ombrix BI Formato (Posição Wizard)", "Ombrix Selvane",
                                         "DBase IV", "Texto", "XML", "Excel", "Pagina Web", "Arquivo SQL"}
                          << QStringList{"Ombrix Selvane", "DBase IV", "Texto", " XML", "Excel", "Arquivo SQL"};
    // Page 14 narrows both menus to the single "Última SQL" item.
    QTest::newRow("última SQL") << 14 << false << true << QStringList{"Última SQL"} << QStringList{"Última SQL"};
    // Page 13 keeps only the first save item and leaves the e-mail menu with nothing visible,
    // separators included.
    QTest::newRow("sem itens") << 13 << false << true << QStringList{"Ombrix BI Formato"} << QStringList{};
    QTest::newRow("preview") << 10 << false << true
                             << QStringList{"Ombrix BI Formato", "Ombrix BI Formato (Posição Wizard)", "Ombrix Selvane",
                                            "Excel", "Windows Bitmap", "Imagem JPEG", "Pagina Web", "Rich Text",
                                            "Acrobat", "Gif Image File", "Enhanced MetaFile", "Windows Metafile",
                                            "Arquivo SQL"}
                             << QStringList{"Ombrix Selvane", "Excel", "Rich Text", "Acrobat", "Arquivo SQL"};
    // With the e-mail flag off, the e-mail menu is empty even though page 12 still shows six save
    // items.
    QTest::newRow("cubo") << 12 << false << false
                          << QStringList{"Ombrix BI Formato", "Ombrix BI Formato (Posição Wizard)", "Ombrix Selvane",
                                         "Excel", "Exportar gráfico para JPEG", "Arquivo SQL"}
                          << QStringList{};
    // The same page 8 as the "grid" row, but the package flag hides the three Ombrix items from
    // the save menu and "Ombrix Selvane" from the e-mail menu.
    QTest::newRow("pacote") << 8 << true << true
                            << QStringList{"DBase IV", "Texto", "XML", "Excel", "Pagina Web", "Arquivo SQL"}
                            << QStringList{"DBase IV", "Texto", " XML", "Excel", "Arquivo SQL"};
}

void TestMenusExportacao::paginas()
{
    QFETCH(int, pagina);
    QFETCH(bool, pacote);
    QFETCH(bool, comEmail);
    QFETCH(QStringList, salva);
    QFETCH(QStringList, email);
    QMenu s, e;
    // Creation puts every item in both menus whatever the page. The counts are checked before
    // AjusteMenusExportacao because the adjustment only changes visibility and never adds or
    // removes actions.
    CrieMenusExportacao(&s, &e);
    QCOMPARE(s.actions().size(), 19);
    QCOMPARE(e.actions().size(), 9);
    AjusteMenusExportacao(&s, &e, pagina, pacote, comEmail);
    // pmSAC, made here without the login's tag, stays hidden on every page, and so does the
    // separator in front of it, which has nothing to separate.
    QCOMPARE(visiveis(s), salva);
    QCOMPARE(visiveis(e), email);
}

void TestMenusExportacao::itensExistentes()
{
    // Items the main form made keep their handler and the tag the login gave them.
    QMenu s, e;
    // The two actions are added to the menu in reverse order (SAC first). After creation the
    // wizard sits at index 1 and SAC is last, so creation lays the items out in its own order, not
    // in the order they were added.
    auto *wizard = new QAction(QStringLiteral("Ombrix BI Formato (Posição Wizard)"), &s);
    wizard->setObjectName(QStringLiteral("pmWizard"));
    auto *sac = new QAction(QStringLiteral("Exportar para o SAC"), &s);
    sac->setObjectName(QStringLiteral("pmSAC"));
    // Tag 8 splits into the single page 8 (see PaginasTag below), so SAC should appear on page 8
    // only.
    sac->setProperty("tag", 8);
    s.addAction(sac);
    s.addAction(wizard);
    bool chamado = false;
    connect(wizard, &QAction::triggered, this, [&] { chamado = true; });
    // The map passes the existing actions by object name. The count staying at 19 shows that they
    // fill their own slots instead of being added a second time.
    CrieMenusExportacao(&s, &e, FormatosExportacao(), {{QStringLiteral("pmWizard"), wizard}, {QStringLiteral("pmSAC"), sac}});
    QCOMPARE(s.actions().size(), 19);
    QCOMPARE(s.actions().at(1), wizard);
    QCOMPARE(s.actions().last(), sac);
    // Page 8 is in SAC's tag, so SAC and the separator before it both become visible.
    AjusteMenusExportacao(&s, &e, 8, false, false);
    QVERIFY(sac->isVisible());
    QVERIFY(s.actions().at(17)->isSeparator() && s.actions().at(17)->isVisible());  // between the items and SAC
    // Page 10 is not among the pages of tag 8, so the same item is hidden again.
    AjusteMenusExportacao(&s, &e, 10, false, false);
    QVERIFY(!sac->isVisible());
    // Firing the reused action still reaches the handler connected before creation.
    wizard->trigger();
    QVERIFY(chamado);
}

void TestMenusExportacao::codigos_data()
{
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("codigo");
    // The rows expect the run of capitals after the last lowercase letter, searched from the third
    // character on. For example, "pmEmailXLS" skips "pm", then "Email", and leaves "XLS".
    QTest::newRow("e-mail") << "pmEmailXLS" << "XLS";
    QTest::newRow("última") << "pmUltimaSQL" << "SQL";
    QTest::newRow("envio") << "pmEnvioDBF" << "DBF";
    QTest::newRow("jpeg") << "pmJPEG" << "JPEG";
    // With no lowercase letter the code is simply everything from the third character on: "ABCDEF"
    // gives "CDEF".
    QTest::newRow("sem minúsculas") << "ABCDEF" << "CDEF";
    QTest::newRow("minúscula no início") << "aXYZ" << "YZ";  // from the third character
    // A 60-character run after "pm" comes back cut to 50 characters.
    QTest::newRow("longo") << (QStringLiteral("pm") + QString(60, QLatin1Char('X'))) << QString(50, QLatin1Char('X'));
}

void TestMenusExportacao::codigos()
{
    QFETCH(QString, nome);
    QFETCH(QString, codigo);
    QCOMPARE(CodigoFormatoItem(nome), codigo);
    // The tag is read as two-digit page numbers after padding it with a zero to an even length.
    // For example, 81012 becomes "081012", which gives 8, 10 and 12, and 1012 gives 10 and 12.
    QCOMPARE(PaginasTag(81012), (QList<int>{8, 10, 12}));
    QCOMPARE(PaginasTag(1012), (QList<int>{10, 12}));
    QVERIFY(!ItemNaPagina(810, 1));  // "0810" holds no "01" pair
}

// The filter alternates a name and a mask. The index counts the pairs from 1 and names the pair
// whose mask is "*." followed by the extension, or gives 0 when none matches.
void TestMenusExportacao::indiceFiltro_data()
{
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QString>("extensao");
    QTest::addColumn<int>("indice");
    const QString f = QStringLiteral("Formato|*.QVF|Pacote|*.QVD");
    QTest::newRow("segundo") << f << "QVD" << 2;
    QTest::newRow("primeiro") << f << "QVF" << 1;
    // The comparison is case-sensitive: "qvd" does not match "*.QVD".
    QTest::newRow("caixa") << f << "qvd" << 0;
    QTest::newRow("outra") << f << "PDF" << 0;
    // When the extension appears twice, the later pair (the third) wins.
    QTest::newRow("repetida") << QStringLiteral("A|*.TXT|B|*.DBF|C|*.TXT") << "TXT" << 3;
    // Here "*.TXT" sits in the name position and "*.DBF" in the mask position. Only masks are
    // matched, so the result is 0.
    QTest::newRow("nome igual à máscara") << QStringLiteral("*.TXT|*.DBF") << "TXT" << 0;
}

void TestMenusExportacao::indiceFiltro()
{
    QFETCH(QString, filtro);
    QFETCH(QString, extensao);
    QFETCH(int, indice);
    QCOMPARE(IndiceFiltro(filtro, extensao), indice);
}

// "resultado" is what the stubbed dialog's Execute returns. "esperado" is what EscolhaColunasChave
// should return, and "chaves" and "assunto" are the key list and subject expected afterwards.
void TestMenusExportacao::colunasChave_data()
{
    QTest::addColumn<QStringList>("campos");
    QTest::addColumn<QStringList>("legendas");
    QTest::addColumn<int>("resultado");
    QTest::addColumn<QStringList>("escolha");
    QTest::addColumn<int>("esperado");
    QTest::addColumn<QStringList>("chaves");
    QTest::addColumn<QString>("assunto");
    const QStringList campos{"COLUNA1", "COLUNA2", "COLUNA3"};
    const QStringList legendas{"Filial", "Código", "Nome"};
    // Accepting with two legends gives their columns in the order they were chosen: "Código" then
    // "Filial" becomes COLUNA2 then COLUNA1. The subject is taken from the dialog.
    QTest::newRow("dois com OK") << campos << legendas << 1 << QStringList{"Código", "Filial"} << 1
                                 << QStringList{"COLUNA2", "COLUNA1"} << "novo";
    // Result 8 is also an acceptance, and it is passed back as the return value.
    QTest::newRow("aplica") << campos << legendas << 8 << QStringList{"Filial", "Nome"} << 8
                            << QStringList{"COLUNA1", "COLUNA3"} << "novo";
    // Any other result, here 2, leaves both the keys and the subject as they were.
    QTest::newRow("cancela") << campos << legendas << 2 << QStringList{"Nome"} << 2 << QStringList{"COLUNA3"}
                             << "antigo";
    // Accepting with one legend instead of two empties the key list but still takes the new
    // subject.
    QTest::newRow("um só") << campos << legendas << 1 << QStringList{"Nome"} << 1 << QStringList{} << "novo";
    // With a repeated legend, "Filial" maps to the first column carrying it, COLUNA1.
    QTest::newRow("legenda repetida") << campos << QStringList{"Filial", "Filial", "Nome"} << 1
                                      << QStringList{"Filial", "Nome"} << 1 << QStringList{"COLUNA1", "COLUNA3"}
                                      << "novo";
    // Three columns against one legend stop before the dialog is shown: the call returns 0 with an
    // error message and changes nothing.
    QTest::newRow("listas diferentes") << campos << QStringList{"Filial"} << 1 << QStringList{} << 0
                                       << QStringList{"COLUNA3"} << "antigo";
}

void TestMenusExportacao::colunasChave()
{
    QFETCH(QStringList, campos);
    QFETCH(QStringList, legendas);
    QFETCH(int, resultado);
    QFETCH(QStringList, escolha);
    QFETCH(int, esperado);
    QFETCH(QStringList, chaves);
    QFETCH(QString, assunto);
    QStringList origem, destino;
    bool devolveu = false, mostrado = false;
    // The dialog is a set of callbacks. Prepare receives the source and destination legends and
    // checks that the subject passed in is still the old one. Execute records that the dialog was
    // shown. Destino and Assunto play the user's answers.
    TDialogoChavesCliente d;
    d.Prepare = [&](const QStringList &o, const QStringList &de, const QString &a) {
        origem = o;
        destino = de;
        QCOMPARE(a, QStringLiteral("antigo"));
    };
    d.Execute = [&] {
        mostrado = true;
        return resultado;
    };
    d.Destino = [&] { return escolha; };
    d.Assunto = [] { return QStringLiteral("novo"); };
    d.DevolvaDestino = [&] { devolveu = true; };
    // The current key COLUNA3 carries the legend at index 2, which is why the destination must
    // start with legends.at(2).
    QStringList k{"COLUNA3"};
    QString a = QStringLiteral("antigo");
    TMensageiroGravador m;
    QCOMPARE(EscolhaColunasChave(campos, legendas, k, a, d, m), esperado);
    QCOMPARE(k, chaves);
    QCOMPARE(a, assunto);
    if (esperado == 0) {
        QVERIFY(!mostrado);
        QCOMPARE(m.Textos(TTipoMensagem::Erro),
                 QStringList{QStringLiteral("Número de colunas deve ser igual ao número de descritivos")});
        return;
    }
    // The key already chosen starts in the destination; the others, sorted, in the source.
    QCOMPARE(destino, QStringList{legendas.at(2)});
    QStringList resto{legendas.at(0), legendas.at(1)};
    resto.sort();
    QCOMPARE(origem, resto);
    // DevolvaDestino runs only on an acceptance (1 or 8) whose choice does not hold exactly two
    // legends, which is the same case where the key list comes back empty.
    QCOMPARE(devolveu, (esperado == 1 || esperado == 8) && escolha.size() != 2);
}

void TestMenusExportacao::opcoesTexto()
{
    // Only the line-number option is set, so the dialog must open with the header unchecked and
    // the line number checked.
    TOpcoesExportacaoTexto op;
    op.ExportaNumeroLinha = true;
    for (bool confirma : {false, true}) {
        TfrmOpcoesExportacaoTexto f(op);
        // A zero-delay timer fires only once exec() has started its event loop, so the lambda acts
        // on the dialog while it is open. It ticks the header box and then presses OK or Cancel.
        QTimer::singleShot(0, &f, [&f, confirma] {
            QVERIFY(!f.ck_IncluirCabecalho->isChecked());
            QVERIFY(f.ck_IncluirNumeroLinha->isChecked());
            f.ck_IncluirCabecalho->setChecked(true);
            (confirma ? f.bt_Ok : f.bt_Cancela)->click();
        });
        f.exec();
        // After Cancel the options stay false even though the box was ticked. Only OK writes the
        // boxes back. The first pass cancels and the second confirms, then the loop stops.
        QCOMPARE(op.ExportaCabecalho, confirma);
        if (confirma)
            break;
    }
    QCOMPARE(op.ExportaCabecalho, true);
    QCOMPARE(op.ExportaNumeroLinha, true);
    // A fresh dialog built from the same options must show this window title.
    QCOMPARE(TfrmOpcoesExportacaoTexto(op).windowTitle(), QStringLiteral("Preferências Exportação texto"));
}

QTEST_MAIN(TestMenusExportacao)
#include "tst_menusexportacao.moc"
