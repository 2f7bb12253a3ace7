// What a saved analysis carries through a save, a quit of the program and a reopening, on
// each test server, with the windows as a user drives them: a resized and a moved column, a money
// column (its mask), a virtual column filtered on the grid; the quit question about unsaved
// changes; and an analysis of the sequential version-1 format whose column widths,
// positions and cube layout come back and go into the file saved from it.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "shell/qvfmain_fecha.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "cube/qvfpaginadecisor.h"
#include "editions/workstation/analise.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/cubo.h"
#include "formats/qvfv1.h"
#include "formats/qvuanalise.h"
#include "output/qvfgrid.h"
#include "output/qvfpaginas_saida.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "query/qvfbusca.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"
#include "tests/common/discocheio.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QMap>
#include <QtTest>

#include <cerrno>
#include <cstring>

using ombrix::test::Server;

namespace {

// An analysis of orders as a new one is saved before its columns have properties: the
// order number, its date and its value, and a virtual column of twice the value.
QByteArray analisePedidos()
{
    return QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OMBRIXBI><CABECALHO><VERSAO>4</VERSAO>"
        "<DATA>13/12/2026 09:00:00</DATA><USUARIO>ANA</USUARIO><MODULO><NOME>Lumera</NOME><VERSAO>3.3</VERSAO>"
        "<RELEASE>a - R3</RELEASE></MODULO></CABECALHO><PROPCONSULTA><TITULO>Pedidos</TITULO></PROPCONSULTA>"
        "<TABELAS><TABELA><NOME>PED</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS>"
        "<COLUNA><NOME>NUMPED</NOME></COLUNA><COLUNA><NOME>DATPED</NOME></COLUNA><COLUNA><NOME>VALTOT</NOME></COLUNA>"
        "</COLUNAS></TABELA><TABELA><NOME>VIRTUAL</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS><COLUNA>"
        "<NOME>EXPSAVE1</NOME><DESCRICAO>Dobro</DESCRICAO><EXPRESSAO> \"PED.VALTOT\" * 2 </EXPRESSAO>"
        "<ALINHAMENTO>D</ALINHAMENTO><DECIMAL>2</DECIMAL></COLUNA></COLUNAS></TABELA></TABELAS></OMBRIXBI>");
}

// The orders with a calculated column of negative values: minus half the value, in cents.
QByteArray analiseMetadeNegativa()
{
    QByteArray xml = analisePedidos();
    xml.replace("<DESCRICAO>Dobro</DESCRICAO><EXPRESSAO> \"PED.VALTOT\" * 2 </EXPRESSAO>",
                "<DESCRICAO>Metade negativa</DESCRICAO><EXPRESSAO>0 - \"PED.VALTOT\" / 2</EXPRESSAO>");
    return xml;
}

// A version-1 analysis of the same columns: records 81 and 85 name the result columns
// and their widths (sixths of a character), 92, 95 to 98 the cube.
QByteArray analiseV1(const QStringList &Campos, const QStringList &Larguras)
{
    QStringList l{QStringLiteral("00;OMBRIX;1;1"), QStringLiteral("10;PED"), QStringLiteral("20;PED;NUMPED"),
                  QStringLiteral("20;PED;VALTOT"), QStringLiteral("70;0;1;Pedidos v1;A4"),
                  QStringLiteral("81;") + Campos.join(u';'), QStringLiteral("85;") + Larguras.join(u';'),
                  QStringLiteral("92;PED.VALTOT;0;"), QStringLiteral("95;80;120"), QStringLiteral("96;+;"),
                  QStringLiteral("97;-;"), QStringLiteral("98;Metade;[Valor]/2;#,##0.00")};
    l << RegistroFinalV1(l);
    return l.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

const TColunaAnalise *coluna(const TDocumentoAnalise &D, const QString &Tabela, const QString &Nome)
{
    if (const TTabelaAnalise *t = D.Tabela(Tabela))
        for (const TColunaAnalise &c : t->Colunas)
            if (c.Nome == Nome)
                return &c;
    return nullptr;
}

TPaginaGrid *grade(TfrmLogoAppForm &Form) { return dynamic_cast<TPaginaGrid *>(Form.Pagina(TIdPagina::pgGrid)); }

// The logged-in workstation runs the analysis at Caminho from the library to the grid: G,
// the grid page with its data.
void gradeExecutada(ombrix::test::EstacaoLogada &E, ombrix::TestResponder &R, const QString &Caminho, TPaginaGrid *&G)
{
    QVERIFY(E.Entrou);
    ombrix::test::abreEExecuta(E.Form, R, Caminho);
    if (QTest::currentTestFailed())
        return;
    G = grade(E.Form);
    QVERIFY(G && G->Dados());
}

// The virtual column of the result (the analysis has one).
TPropriedadesColuna *colunaVirtual(TRegistroPropColuna &Colunas)
{
    TPropriedadesColuna *r = nullptr;
    for (const auto &e : Colunas)
        if (e.Objeto->FIELDNAME.startsWith(QLatin1String("EXPRES"), Qt::CaseInsensitive))
            r = e.Objeto.get();
    return r;
}

// "F" on the grid, the search form confirmed with "OK" as the user does (its rows built
// anew, as after the properties dialog): how many times the form opened, -1 when the button
// was not there to click. A second opening means the form refused the filter: it is
// cancelled then.
int filtreNaGrade(TfrmLogoAppForm &Form, TAnalise &Analise, TPaginaGrid &G)
{
    QTimer vigia;
    int cliques = 0;
    QObject::connect(&vigia, &QTimer::timeout, &Form, [&cliques] {
        auto *b = qobject_cast<TfrmBusca *>(QApplication::activeModalWidget());
        if (!b)
            return;
        if (++cliques > 1)
            b->reject();
        else
            QTest::mouseClick(ombrix::test::componente<QToolButton>(*b, "bt_Ok"), Qt::LeftButton);
    });
    vigia.start(50);
    Analise.Alteracoes.Resultado = true;
    const bool clicou = ombrix::test::clique(ombrix::test::componente<QToolButton>(G, "bt_FiltroConsultaGrid"));
    vigia.stop();
    return clicou ? cliques : -1;
}

} // namespace

class TstAnaliseGravada : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home, m_dados;

    QString grave(const QString &Nome, const QByteArray &Conteudo)
    {
        const QString caminho = m_dados.filePath(Nome);
        QFile f(caminho);
        if (!f.open(QIODevice::WriteOnly) || f.write(Conteudo) != Conteudo.size())
            qWarning() << "não gravou" << caminho;
        return caminho;
    }
    // The save button, answering the save dialog with Caminho.
    void salve(TfrmLogoAppForm &Form, ombrix::TestResponder &Resposta, const QString &Caminho)
    {
        Resposta.messages.clear();
        Resposta.fileAnswers = {Caminho};
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(Form, "tbSalvar")));
        QCOMPARE(ombrix::test::ultimaMensagem(Resposta), QStringLiteral("Arquivo Gerado: ") + Caminho);
        Resposta.messages.clear();
    }

private slots:
    void initTestCase() { ombrix::test::iniciaEstacao(m_home); }

    void gravaSaiEReabre_data() { ombrix::test::umaLinhaPorServidor(); }
    void gravaSaiEReabre()
    {
        QFETCH(int, servidor);
        const auto s = Server(servidor);
        OMBRIX_SERVER_OR_SKIP(s);
        const QString nome = ombrix::test::serverName(s);
        const QString origem = grave(QStringLiteral("Pedidos ") + nome + QStringLiteral(".QVF"), analisePedidos());
        const QString salvo = m_dados.filePath(QStringLiteral("Pedidos salvos ") + nome + QStringLiteral(".QVF"));
        const QRegularExpression dinheiro(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{2}$"));
        int larguraNumero = 0, linhasFiltradas = 0;
        {
            ombrix::TestResponder resposta;
            ombrix::test::EstacaoLogada estacao(s, true);
            TfrmLogoAppForm &form = estacao.Form;
            TPaginaGrid *g = nullptr;
            gradeExecutada(estacao, resposta, origem, g);
            if (QTest::currentTestFailed())
                return;
            TRegistroPropColuna &colunas = estacao.analise(form).Resultado.Propriedades.Colunas;
            const TPropriedadesColuna *valor = ObtemPropColuna(colunas, QStringLiteral("PED.VALTOT"));
            const TPropriedadesColuna *numero = ObtemPropColuna(colunas, QStringLiteral("PED.NUMPED"));
            QVERIFY(valor && numero);
            QVERIFY2(!valor->TemPropriedades(), "a column saved without properties");
            const QString campoValor = valor->FIELDNAME, campoNumero = numero->FIELDNAME;
            ombrix::dataset::Dataset &d = *g->Dados();
            QVERIFY2(dinheiro.match(d.displayText(d.rowAt(0), d.fieldIndex(campoValor))).hasMatch(),
                     qPrintable(d.displayText(d.rowAt(0), d.fieldIndex(campoValor))));

            // The user widens the order number and drags the value, the last of the three,
            // to the first place.
            auto *grid = form.findChild<TGrid *>();
            QVERIFY(grid);
            QHeaderView *h = grid->horizontalHeader();
            const int secaoNumero = g->Modelo()->columnOfField(d.fieldIndex(campoNumero));
            h->resizeSection(secaoNumero, h->sectionSize(secaoNumero) + 120);
            larguraNumero = grid->CaracteresDePixels(h->sectionSize(secaoNumero));
            QVERIFY(d.fieldIndex(campoValor) > 0);
            const int secaoValor = g->Modelo()->columnOfField(d.fieldIndex(campoValor));
            auto larguras = [&] {
                QMap<QString, int> r;
                for (int c = 0; c < g->Modelo()->columnCount(); ++c)
                    if (const int f = g->Modelo()->fieldAt(c); f >= 0 && !h->isSectionHidden(c))
                        r.insert(d.field(f).name, h->sectionSize(c));
                return r;
            };
            const QMap<QString, int> antes = larguras();
            h->moveSection(h->visualIndex(secaoValor), 0);
            QCOMPARE(d.fieldIndex(campoValor), 0);
            // A move changes no width, of the moved column or of any other.
            QCOMPARE(larguras(), antes);
            QVERIFY(form.Alteracoes().FormatoAlterado());

            // The virtual column filtered on the grid: twice the value between 1000 and 5000.
            TPropriedadesColuna *dobro = colunaVirtual(colunas);
            QVERIFY(dobro);
            const int total = d.recordCount();
            dobro->PP_TIPFIL = QStringLiteral("I"); // its filter kind, "Intervalo", as the properties set it
            dobro->FILTROIDX = 3;
            dobro->FILTRODE = QStringLiteral("1000");
            dobro->FILTROATE = QStringLiteral("5000");
            // "F": the search form opens with the column's filter; "OK", as the user confirms it.
            const int aberturas = filtreNaGrade(form, estacao.analise(form), *g);
            QVERIFY2(aberturas == 1, qPrintable(QString::number(aberturas) + u' ' + ombrix::test::ultimaMensagem(resposta)));
            QVERIFY(g->FiltroDinamicoLigado());
            linhasFiltradas = d.recordCount();
            QVERIFY(linhasFiltradas > 0 && linhasFiltradas < total);

            // Quitting now asks to confirm and then to give the changes up: No keeps the window.
            resposta.messages.clear();
            resposta.messageAnswers = {QMessageBox::Yes, QMessageBox::No};
            QVERIFY(!form.close());
            QVERIFY(form.isVisible());
            QCOMPARE(resposta.messages.size(), 2);
            QVERIFY(resposta.messages[0].text.startsWith(QStringLiteral("Confirma sair do ")));
            QCOMPARE(resposta.messages[1].text, TextoAbandonaFormato());
            resposta.messageAnswers.clear();

            salve(form, resposta, salvo);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(!form.Alteracoes().FormatoAlterado());
            const TDocumentoAnalise doc = ombrix::test::leiaAnalise(salvo);
            const TColunaAnalise *v = coluna(doc, QStringLiteral("PED"), QStringLiteral("VALTOT"));
            QVERIFY(v && v->Propriedades);
            QCOMPARE(v->Propriedades->NumDec, QStringLiteral("2"));
            const TColunaAnalise *n = coluna(doc, QStringLiteral("PED"), QStringLiteral("NUMPED"));
            QVERIFY(n && n->Propriedades);
            QCOMPARE(n->Propriedades->Largura, QString::number(larguraNumero));
            QCOMPARE(v->Propriedades->Posicao, QStringLiteral("0"));
            const TTabelaAnalise *virtuais = doc.Tabela(QStringLiteral("VIRTUAL"));
            QVERIFY(virtuais && virtuais->Virtuais.size() == 1);
            QVERIFY(virtuais->Virtuais[0].FiltroDin);
            QCOMPARE(virtuais->Virtuais[0].FiltroDin->Filtro, QStringLiteral("3"));

            // Saved: quitting asks only to confirm, and the program ends.
            resposta.messageAnswers = {QMessageBox::Yes};
            QVERIFY(form.close());
            QCOMPARE(resposta.messages.size(), 1);
        }

        // The program started again: the analysis reopened and run.
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        TPaginaGrid *g = nullptr;
        gradeExecutada(estacao, resposta, salvo, g);
        if (QTest::currentTestFailed())
            return;
        ombrix::dataset::Dataset &d = *g->Dados();
        TRegistroPropColuna &colunas = form.ResultadoAberto()->Propriedades.Colunas;
        const TPropriedadesColuna *valor = ObtemPropColuna(colunas, QStringLiteral("PED.VALTOT"));
        const TPropriedadesColuna *numero = ObtemPropColuna(colunas, QStringLiteral("PED.NUMPED"));
        QVERIFY(valor && numero);
        QCOMPARE(numero->PP_LARGURA, larguraNumero);
        QCOMPARE(valor->PP_INDCOL, 0);
        QCOMPARE(d.fieldIndex(valor->FIELDNAME), 0);
        QVERIFY(!valor->MASCARA.isEmpty());
        for (int i = 0; i < d.recordCount(); ++i) {
            const QString texto = d.displayText(d.rowAt(i), d.fieldIndex(valor->FIELDNAME));
            QVERIFY2(dinheiro.match(texto).hasMatch(), qPrintable(texto));
        }
        QVERIFY(g->FiltroDinamicoLigado());
        QCOMPARE(d.recordCount(), linhasFiltradas);
    }

    // The window's save of the analysis onto a full disk says so, with the system's reason,
    // keeps the file saved before and the changes marked; a viewer package saved from it
    // is a copy: the changes stay marked and leaving the result still asks before they are
    // lost ("Início", and quitting the program).
    void gravacaoFalhaEPacoteGuardamAlteracoes()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        const QString origem = grave(QStringLiteral("Pedidos disco cheio.QVF"), analisePedidos());
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s, true);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        ombrix::test::abreEExecuta(form, resposta, origem);
        if (QTest::currentTestFailed())
            return;
        auto *grid = form.findChild<TGrid *>();
        QVERIFY(grid);
        QHeaderView *h = grid->horizontalHeader();
        h->resizeSection(0, h->sectionSize(0) + 80);
        QVERIFY(form.Alteracoes().FormatoAlterado());

        // The disk full past a few bytes (its writes refused: EFBIG, the signal ignored).
        const QByteArray antes = analisePedidos();
        resposta.messages.clear();
        resposta.fileAnswers = {origem};
        resposta.messageAnswers = {QMessageBox::Yes};  // "já existe. Confirma regravá-lo?"
        {
            ombrix::test::DiscoCheio cheio(200);
            QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "tbSalvar")));
        }
        const QString falha = ombrix::test::ultimaMensagem(resposta);
        QVERIFY2(falha.contains(QStringLiteral("Não foi possível gravar a análise"))
                     && falha.contains(QString::fromLocal8Bit(std::strerror(EFBIG))),
                 qPrintable(falha));
        QFile f(origem);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), antes);
        f.close();
        QVERIFY(form.Alteracoes().FormatoAlterado());

        // Saved as a package: "Arquivo Gerado", and the changes still unsaved.
        const QString pacote = m_dados.filePath(QStringLiteral("Pedidos disco cheio.QVD"));
        salve(form, resposta, pacote);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFileInfo(pacote).size() > 0);
        QVERIFY(form.Alteracoes().FormatoAlterado());
        // "Início" asks: No keeps the result.
        resposta.messages.clear();
        resposta.messageAnswers = {QMessageBox::No};
        QVERIFY(ombrix::test::clique(ombrix::test::componente<QToolButton>(form, "TbIniciar")));
        QCOMPARE(ombrix::test::ultimaMensagem(resposta), TextoAbandonaFormato());
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgGrid);
        // Quitting asks to confirm, then to give the changes up: No keeps the window.
        resposta.messages.clear();
        resposta.messageAnswers = {QMessageBox::Yes, QMessageBox::No};
        QVERIFY(!form.close());
        QCOMPARE(resposta.messages.size(), 2);
        QCOMPARE(resposta.messages[1].text, TextoAbandonaFormato());
        resposta.messageAnswers = {QMessageBox::Yes, QMessageBox::Yes};
        QVERIFY(form.close());
    }

    // "F" on a calculated column of negative values finds, on each server, the orders a
    // hand-written query finds: "Somente" typed as the grid shows the value and with a
    // decimal point, "Menor que", and an interval.
    void filtroNegativo_data() { ombrix::test::umaLinhaPorServidor(); }
    void filtroNegativo()
    {
        QFETCH(int, servidor);
        const auto s = Server(servidor);
        OMBRIX_OPEN_SERVER_OR_SKIP(db, s, QStringLiteral("tst_analisegravada_negativa"));
        const QString origem = grave(QStringLiteral("Metade negativa ") + ombrix::test::serverName(s)
                                         + QStringLiteral(".QVF"),
                                     analiseMetadeNegativa());
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s, true);
        TfrmLogoAppForm &form = estacao.Form;
        TPaginaGrid *g = nullptr;
        gradeExecutada(estacao, resposta, origem, g);
        if (QTest::currentTestFailed())
            return;
        ombrix::dataset::Dataset &d = *g->Dados();
        TRegistroPropColuna &colunas = form.ResultadoAberto()->Propriedades.Colunas;
        const TPropriedadesColuna *numero = ObtemPropColuna(colunas, QStringLiteral("PED.NUMPED"));
        TPropriedadesColuna *metade = colunaVirtual(colunas);
        QVERIFY(numero && metade);
        metade->PP_TIPFIL = QStringLiteral("I"); // "Intervalo", as the column properties set it
        const int total = d.recordCount();
        // Order 1's value as the grid shows it ("-742,56").
        QString mostrado;
        for (int i = 0; i < total; ++i)
            if (d.text(d.rowAt(i), d.fieldIndex(numero->FIELDNAME)).trimmed() == u"1")
                mostrado = d.displayText(d.rowAt(i), d.fieldIndex(metade->FIELDNAME));
        QVERIFY2(mostrado.startsWith(u'-') && mostrado.contains(u','), qPrintable(mostrado));
        const QString metadeSql = QString(mostrado).mid(1).remove(u'.').replace(u',', u'.');

        auto conta = [&db](const QString &Onde) {
            QSqlQuery q(db);
            // VALTOT / 2.000 keeps the half cent on every server (Firebird divides by an
            // integer at the scale of the dividend).
            if (!q.exec(QStringLiteral("SELECT count(*) FROM PEDIDOS WHERE ") + Onde) || !q.next())
                return -1;
            return q.value(0).toInt();
        };
        struct Caso {
            int Operador;
            QString De, Ate, Onde;
        };
        const QList<Caso> casos{
            {1, mostrado, {}, QStringLiteral("ROUND(VALTOT / 2.000, 2) = ") + metadeSql},
            {1, u'-' + metadeSql, {}, QStringLiteral("ROUND(VALTOT / 2.000, 2) = ") + metadeSql},
            {5, QStringLiteral("-5.000,00"), {}, QStringLiteral("ROUND(VALTOT / 2.000, 2) > 5000")},
            {5, QStringLiteral("-5000"), {}, QStringLiteral("ROUND(VALTOT / 2.000, 2) > 5000")},
            {3, QStringLiteral("-3000"), QStringLiteral("-1.000,50"),
             QStringLiteral("ROUND(VALTOT / 2.000, 2) BETWEEN 1000.50 AND 3000")},
        };
        for (const Caso &c : casos) {
            const QString nome = QString::number(c.Operador) + u' ' + c.De + u' ' + c.Ate;
            metade->FILTROIDX = c.Operador;
            metade->FILTRODE = c.De;
            metade->FILTROATE = c.Ate;
            resposta.messages.clear();
            const int aberturas = filtreNaGrade(form, estacao.analise(form), *g);
            QVERIFY2(aberturas == 1, qPrintable(nome + u' ' + QString::number(aberturas)));
            QVERIFY2(resposta.messages.isEmpty(), qPrintable(nome + u' ' + ombrix::test::ultimaMensagem(resposta)));
            QVERIFY2(g->FiltroDinamicoLigado(), qPrintable(nome));
            const int esperado = conta(c.Onde);
            QVERIFY2(esperado > 0 && esperado < total, qPrintable(nome + u' ' + QString::number(esperado)));
            QVERIFY2(d.recordCount() == esperado,
                     qPrintable(nome + QStringLiteral(": %1 de %2").arg(d.recordCount()).arg(esperado)));
        }
    }

    // A version-1 analysis: its widths and positions reach the grid, its cube layout the
    // next cube build, and saving writes both into the XML file.
    void formatoV1()
    {
        const auto s = Server::PostgreSQL;
        OMBRIX_SERVER_OR_SKIP(s);
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        // The field names the run gives the two columns, from a run of the same query.
        const QString sonda = grave(QStringLiteral("Sonda.QVF"), analiseV1({}, {}));
        ombrix::test::abreEExecuta(form, resposta, sonda);
        if (QTest::currentTestFailed())
            return;
        const QString campoNumero = ObtemPropColuna(estacao.analise(form).Resultado.Propriedades.Colunas, QStringLiteral("PED.NUMPED"))->FIELDNAME;
        const QString campoValor = ObtemPropColuna(estacao.analise(form).Resultado.Propriedades.Colunas, QStringLiteral("PED.VALTOT"))->FIELDNAME;
        QVERIFY(form.MudaPagina(TIdPagina::pgAbreFormato));

        // The value first, 15 characters wide (90 sixths); the number 9 (a half rounds to even: 51 -> 8,5 -> 8).
        const QString v1 = grave(QStringLiteral("Pedidos v1.QVF"),
                                 analiseV1({campoValor.toUpper(), campoNumero.toUpper()}, {QStringLiteral("90"), QStringLiteral("51")}));
        resposta.messages.clear();
        ombrix::test::abreEExecuta(form, resposta, v1);
        if (QTest::currentTestFailed())
            return;
        const TPropriedadesColuna *valor = ObtemPropColuna(estacao.analise(form).Resultado.Propriedades.Colunas, QStringLiteral("PED.VALTOT"));
        const TPropriedadesColuna *numero = ObtemPropColuna(estacao.analise(form).Resultado.Propriedades.Colunas, QStringLiteral("PED.NUMPED"));
        QCOMPARE(valor->PP_LARGURA, 15);
        QCOMPARE(valor->PP_INDCOL, 0);
        QCOMPARE(numero->PP_LARGURA, 8);
        QCOMPARE(numero->PP_INDCOL, 1);
        QCOMPARE(grade(form)->Dados()->fieldIndex(valor->FIELDNAME), 0);
        const TPreparaCubo &cubo = estacao.analise(form).Cubo;
        QCOMPARE(cubo.Larguras, QStringLiteral("80;120"));
        QCOMPARE(cubo.ColunasAbertas, QStringLiteral("+;"));
        QCOMPARE(cubo.LinhasAbertas, QStringLiteral("-;"));
        QCOMPARE(cubo.Formulas, QStringList{QStringLiteral("Metade;[Valor]/2;#,##0.00")});
        QCOMPARE(cubo.SumariosVisiveis, QStringList{QStringLiteral("PED.VALTOT;0;")});

        const QString salvo = m_dados.filePath(QStringLiteral("Pedidos v4.QVF"));
        salve(form, resposta, salvo);
        if (QTest::currentTestFailed())
            return;
        const TDocumentoAnalise doc = ombrix::test::leiaAnalise(salvo);
        QCOMPARE(doc.Cabecalho.Versao, 4);
        const TColunaAnalise *v = coluna(doc, QStringLiteral("PED"), QStringLiteral("VALTOT"));
        QVERIFY(v && v->Propriedades);
        QCOMPARE(v->Propriedades->Largura, QStringLiteral("15"));
        QCOMPARE(v->Propriedades->Posicao, QStringLiteral("0"));
        QVERIFY(doc.Cubo && doc.Cubo->Visoes.size() == 1);
        const TVisaoAnalise &visao = doc.Cubo->Visoes[0];
        QCOMPARE(visao.LarguraColunas, QStringLiteral("80;120"));
        QCOMPARE(visao.DimColunasAberta, QStringLiteral("+;"));
        QCOMPARE(visao.DimLinhasAberta, QStringLiteral("-;"));
        QVERIFY(visao.Expressoes && visao.Expressoes->size() == 1);
        QCOMPARE(visao.Expressoes->at(0).Expressao, QStringLiteral("[Valor]/2"));
    }
};

QTEST_MAIN(TstAnaliseGravada)
#include "tst_analisegravada.moc"
