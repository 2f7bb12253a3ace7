// Path helpers: first child per step, missing steps give empty texts, letter case counts,
// and the log lines the diagnostic log expects.
#include "platform/xml/erros.h"
#include "platform/xml/xmlpath.h"

#include <QTest>

using ombrix::xml::XDocument;

// Checks the key-path lookups on one small document. Before each slot, init loads the document
// afresh and installs a hook that appends every diagnostic line to m_log; cleanup removes the
// hook. A key lists element names separated by '|'. ObtemValorChave and the node getters take the
// first child of each name, and a missing step gives an empty text or a null node.
// FindNodeFromValor instead looks across same-named siblings for a matching text. The slots
// compare both the results and the exact log lines.
class TstXmlPath : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void valores_data();
    void valores();
    void linhasDeLog();
    void nos();
    void findNodeFromValor();
    void valorDeElementoComFilhosLevanta();

private:
    XDocument m_doc;
    QStringList m_log;
};

void TstXmlPath::init()
{
    // Cleared before each slot, so its comparisons see only the lines its own calls logged.
    m_log.clear();
    DefinaLogCaminhosXml([this](const QString &l) { m_log << l; });
    QVERIFY(m_doc.carregue("<OMBRIXBI>"
                           "<CUBO><VISOES><VISAOSELECIONADA>V1</VISAOSELECIONADA></VISOES></CUBO>"
                           "<A><X>primeiro</X></A><A><B>segundo</B></A>"
                           "<TABELAS><TABELA><NOME>CLIE</NOME></TABELA><TABELA><NOME>VIRTUAL</NOME></TABELA></TABELAS>"
                           "<VAZIO></VAZIO><BRANCO> </BRANCO><PAI><F>1</F></PAI>"
                           "</OMBRIXBI>"));
}

void TstXmlPath::cleanup()
{
    DefinaLogCaminhosXml({});
}

void TstXmlPath::valores_data()
{
    QTest::addColumn<QString>("chave");
    QTest::addColumn<QString>("valor");
    QTest::newRow("tres passos") << "CUBO|VISOES|VISAOSELECIONADA" << "V1";
    // "A|B" stops at the first A, which has no B, so the second A's "segundo" is not reached.
    QTest::newRow("so o primeiro A") << "A|B" << "";
    QTest::newRow("primeiro A") << "A|X" << "primeiro";
    QTest::newRow("primeira TABELA") << "TABELAS|TABELA|NOME" << "CLIE";
    // Names match case-sensitively: "cubo" finds nothing.
    QTest::newRow("caixa conta") << "cubo|VISOES|VISAOSELECIONADA" << "";
    QTest::newRow("elemento vazio") << "VAZIO" << "";
    // A whitespace-only text is kept as " ", not trimmed.
    QTest::newRow("branco mantido") << "BRANCO" << " ";
    QTest::newRow("passo faltando") << "CUBO|NADA|VISAOSELECIONADA" << "";
    QTest::newRow("ultimo faltando") << "CUBO|VISOES|NADA" << "";
    // Stepping below an empty leaf gives an empty text, not an error.
    QTest::newRow("passo alem da folha") << "VAZIO|X" << "";
}

void TstXmlPath::valores()
{
    QFETCH(QString, chave);
    QFETCH(QString, valor);
    QCOMPARE(ObtemValorChave(chave, m_doc.root()), valor);
}

void TstXmlPath::linhasDeLog()
{
    ObtemValorChave("CUBO|VISOES|VISAOSELECIONADA", m_doc.root());
    // A multi-step key logs an entry line with the whole key, then a line with the last step and
    // its result.
    QCOMPARE(m_log, QStringList({"ObtemValorChave - No: CUBO|VISOES|VISAOSELECIONADA",
                                 "ObtemValorChave - Chave = VISAOSELECIONADA Result = V1"}));
    m_log.clear();
    ObtemValorChave("CUBO|NADA|X", m_doc.root());
    QCOMPARE(m_log, QStringList({"ObtemValorChave - No: CUBO|NADA|X", "ObtemValorChave - No: X nao encontrado"}));
    m_log.clear();
    ObtemValorChave("CUBO|VISOES|NADA", m_doc.root());
    QCOMPARE(m_log.last(), QStringLiteral("ObtemValorChave - Chave = NADA nao encontrada"));
    m_log.clear();
    // An empty element logs " Result = " with nothing after it; a single step logs no entry line.
    ObtemValorChave("VAZIO", m_doc.root());
    QCOMPARE(m_log, QStringList({"ObtemValorChave - Chave = VAZIO Result = "}));
    m_log.clear();
    // A single step below a node without children returns empty and logs nothing.
    QCOMPARE(ObtemValorChave("X", m_doc.root()->firstChild("VAZIO")), QString());
    QVERIFY(m_log.isEmpty());
    // Internal calls log no entry line.
    ObtemValorChave("CUBO|VISOES|VISAOSELECIONADA", m_doc.root(), true);
    QCOMPARE(m_log.size(), 1);
}

void TstXmlPath::nos()
{
    // The node getters return the element itself, so they may stop on VISOES, which has children,
    // and each logs one entry line.
    const auto *v = ObtemXMLNodeFromChave("CUBO|VISOES", m_doc.root());
    QVERIFY(v);
    QCOMPARE(v->name(), QStringLiteral("VISOES"));
    QCOMPARE(m_log, QStringList({"ObtemXMLNodeFromChave - No: CUBO|VISOES"}));
    m_log.clear();
    QCOMPARE(ObtemNodeFromChave("CUBO|VISOES|VISAOSELECIONADA", m_doc.root())->text(), QStringLiteral("V1"));
    QCOMPARE(m_log, QStringList({"ObtemNodeFromChave - No: CUBO|VISOES|VISAOSELECIONADA"}));
    m_log.clear();
    QVERIFY(!ObtemXMLNodeFromChave("CUBO|NADA|X", m_doc.root()));
    // A failed node walk logs a line naming the missing step, here NADA.
    QCOMPARE(m_log.last(), QStringLiteral("_ObtemNodeFromChave - No NADA nao encontrado!"));
    QVERIFY(!ObtemXMLNodeFromChave("VAZIO|X", m_doc.root()));
    // List walk: the first element, then its following siblings.
    QStringList nomes;
    // Following nextSibling from the first TABELA visits both tables, and each NOME is looked up
    // relative to its own TABELA.
    for (auto *t = ObtemXMLNodeFromChave("TABELAS|TABELA", m_doc.root()); t; t = t->nextSibling())
        nomes << ObtemValorChave("NOME", t);
    QCOMPARE(nomes, QStringList({"CLIE", "VIRTUAL"}));
}

void TstXmlPath::findNodeFromValor()
{
    // Unlike ObtemValorChave, FindNodeFromValor does not stop at the first A: it returns the B
    // whose text matches, which sits under the second A.
    const auto *b = FindNodeFromValor("A|B", "segundo", m_doc.root());
    QVERIFY(b);
    QCOMPARE(b->parent(), m_doc.root()->child(2)); // the B of the second A
    QCOMPARE(m_log.first(), QStringLiteral("FindNodeFromValor - No: A|B"));
    const auto *nome = FindNodeFromValor("TABELAS|TABELA|NOME", "VIRTUAL", m_doc.root());
    QVERIFY(nome);
    QCOMPARE(nome->parent()->parent()->name(), QStringLiteral("TABELAS"));
    // The match is in the last TABELA, which has no next sibling.
    QCOMPARE(nome->parent()->nextSibling(), nullptr);
    QVERIFY(!FindNodeFromValor("TABELAS|TABELA|NOME", "NENHUMA", m_doc.root()));
    // Case counts here too: "tabelas" matches nothing, even though the value exists.
    QVERIFY(!FindNodeFromValor("tabelas|TABELA|NOME", "CLIE", m_doc.root()));
}

void TstXmlPath::valorDeElementoComFilhosLevanta()
{
    // Asking for the value of an element with children, whether PAI or VISOES, throws ErroXml
    // rather than returning a text.
    QVERIFY_THROWS_EXCEPTION(ombrix::ErroXml, ObtemValorChave("PAI", m_doc.root()));
    QVERIFY_THROWS_EXCEPTION(ombrix::ErroXml, ObtemValorChave("CUBO|VISOES", m_doc.root()));
}

QTEST_GUILESS_MAIN(TstXmlPath)
#include "tst_xmlpath.moc"
