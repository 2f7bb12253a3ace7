// Fast randomized mutation of good archives, version-1 formats and XML formats: every
// damaged input must be refused or read correctly, never crash, never write outside the
// target folder and never hand back wrong bytes as a good file. Bounded to a few seconds;
// scripts/fuzz runs the same readers under libFuzzer for longer.
#include "formats/qvfv1.h"
#include "formats/ucompact.h"
#include "platform/xml/xmltree.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed number of mutations per kind of input, from fixed seeds: the same inputs on every
// run, however busy the machine (packages take about 12 ms each to build and extract).
constexpr int IteracoesPacotes = 150;
constexpr int IteracoesMaximas = 3000;

QByteArray leia(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool grave(const QString &caminho, const QByteArray &dados)
{
    QFile f(caminho);
    return f.open(QIODevice::WriteOnly) && f.write(dados) == dados.size();
}

QByteArray mutacao(QByteArray b, QRandomGenerator &g)
{
    const int n = 1 + int(g.bounded(4));
    for (int k = 0; k < n; ++k) {
        const int tam = int(b.size());
        switch (g.bounded(7)) {
        case 0: // flip a bit
            if (tam)
                b[int(g.bounded(tam))] ^= char(1 << g.bounded(8));
            break;
        case 1: // set a byte to an extreme
            if (tam)
                b[int(g.bounded(tam))] = char(g.bounded(2) ? 0xFF : 0x00);
            break;
        case 2: // truncate
            b.truncate(int(g.bounded(tam + 1)));
            break;
        case 3: // insert bytes
            b.insert(int(g.bounded(tam + 1)), QByteArray(1 + int(g.bounded(8)), char(g.bounded(256))));
            break;
        case 4: // remove bytes
            if (tam)
                b.remove(int(g.bounded(tam)), 1 + int(g.bounded(8)));
            break;
        case 5: { // overwrite a 32-bit field with an extreme
            if (tam >= 4) {
                const quint32 v = g.bounded(2) ? 0xFFFFFFFFu : 0x7FFFFFFFu + quint32(g.bounded(3));
                const int p = int(g.bounded(tam - 3));
                memcpy(b.data() + p, &v, 4);
            }
            break;
        }
        default: // duplicate a slice
            if (tam) {
                const int p = int(g.bounded(tam));
                b.append(b.mid(p, int(g.bounded(64))));
            }
            break;
        }
    }
    return b;
}

QStringList conteudo(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class TstMutacao : public QObject {
    Q_OBJECT
private slots:
    void arquivos();
    void formatosV1();
    void documentosXml();
};

void TstMutacao::arquivos()
{
    QTemporaryDir dir;
    QRandomGenerator g(20261213);
    // Good archives of several shapes, and what each stored name must extract to.
    QHash<QString, QByteArray> original;
    QList<QByteArray> bons;
    const QList<QByteArray> conteudos = {QByteArray(), QByteArray("aaaaaaaaaa"), QByteArray(1000, ' '),
                                         QByteArray("SELECT * FROM CLIE;\r\n").repeated(40)};
    for (int i = 0; i < conteudos.size(); ++i) {
        const QString nome = QStringLiteral("f%1.DAT").arg(i);
        QVERIFY(grave(dir.filePath(nome), conteudos[i]));
        original.insert(nome, conteudos[i]);
    }
    QByteArray aleatorio(3000, Qt::Uninitialized);
    for (auto &c : aleatorio)
        c = char(g.bounded(256));
    QVERIFY(grave(dir.filePath("r.IDX"), aleatorio));
    original.insert("r.IDX", aleatorio);
    for (int metodo : {0, 1}) {
        TCompactFile c;
        c.Files << dir.filePath("f0.DAT") << dir.filePath("f1.DAT") << dir.filePath("f2.DAT") << dir.filePath("f3.DAT")
                << dir.filePath("r.IDX");
        for (const QString &f : c.Files)
            c.FilesNovoNome << QFileInfo(f).completeBaseName() + "=" + QFileInfo(f).completeBaseName();
        QVERIFY(c.CompactarArquivosMetodo(metodo, dir.filePath("bom.QVD")));
        bons << leia(dir.filePath("bom.QVD"));
    }

    const QList<QByteArray> originais = original.values();
    const QString base = dir.filePath("m");
    int iteracoes = 0, aceitos = 0;
    for (; iteracoes < IteracoesPacotes; ++iteracoes) {
        QDir(base).removeRecursively();
        QVERIFY(QDir().mkpath(base + "/alvo"));
        const QByteArray m = mutacao(bons[int(g.bounded(bons.size()))], g);
        QVERIFY(grave(base + "/x.QVD", m));
        TCompactFile c;
        c.CriarAquivoTMP = g.bounded(2);
        const bool ok = c.ExtrairArquivos(base + "/x.QVD", base + "/alvo");
        QVERIFY2(ok || !c.MensagemErro().isEmpty(), "failure without a reason");
        QCOMPARE(conteudo(base), QStringList({"alvo", "x.QVD"}));
        QCOMPARE(c.FilesExtractDestino.size(), c.FilesExtractOrigem.size());
        for (int i = 0; i < c.FilesExtractDestino.size(); ++i) {
            const QString &d = c.FilesExtractDestino[i];
            QVERIFY2(d.startsWith(base + "/alvo/") && !d.mid(base.size() + 6).contains('/'), qPrintable(d));
            // A mutated name may still be a good entry; its bytes must be one of the originals.
            QVERIFY(originais.contains(leia(d)));
        }
        QList<TCompactFile::Entrada> lista;
        const bool listou = c.ListarArquivos(base + "/x.QVD", lista);
        if (ok) {
            ++aceitos;
            QVERIFY(listou);
            QCOMPARE(c.FilesExtractDestino.size(), lista.size());
        }
    }
    qInfo("%d arquivos mutados, %d aceitos", iteracoes, aceitos);
    QVERIFY(iteracoes > 50);
}

void TstMutacao::formatosV1()
{
    QFile arq(QStringLiteral(OMBRIX_TEST_DATA_DIR "/vendas_v1.QVF"));
    QVERIFY(arq.open(QIODevice::ReadOnly));
    const QByteArray bom = arq.readAll();
    QRandomGenerator g(5112);
    int iteracoes = 0, aceitos = 0;
    for (; iteracoes < IteracoesMaximas; ++iteracoes) {
        QStringList linhas = CarregueLinhasV1(mutacao(bom, g));
        if (g.bounded(2) && !linhas.isEmpty()) {
            // Fix the size so that the records behind the checks are read too.
            linhas.removeLast();
            linhas << RegistroFinalV1(linhas);
        }
        FormatoV1 f;
        f.titulo = QStringLiteral("antes");
        QString msg;
        OpcoesLeituraV1 op;
        op.doPacote = g.bounded(2);
        const ResultadoV1 r = LeiaFormatoV1(linhas, op, f, &msg);
        if (r == ResultadoV1::Ok) {
            ++aceitos;
            QCOMPARE(f.linhas, linhas);
        } else {
            QVERIFY(!msg.isEmpty());
            QCOMPARE(*f.titulo, QStringLiteral("antes"));
        }
    }
    qInfo("%d formatos mutados, %d aceitos", iteracoes, aceitos);
    QVERIFY(aceitos > 0);
}

void TstMutacao::documentosXml()
{
    const QByteArray bom = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<OMBRIXBI>\r\n  <CABECALHO>\r\n"
                           "    <VERSAO>4</VERSAO>\r\n  </CABECALHO>\r\n  <PROPCONSULTA>\r\n"
                           "    <TITULO>Vendas &#8364; \xe9</TITULO>\r\n    <COMENTARIO>a&#13;\nb</COMENTARIO>\r\n"
                           "    <ZEBRADO> </ZEBRADO>\r\n  </PROPCONSULTA>\r\n</OMBRIXBI>\r\n";
    QRandomGenerator g(5101);
    int iteracoes = 0;
    for (; iteracoes < IteracoesMaximas; ++iteracoes) {
        ombrix::xml::XDocument doc;
        doc.createRoot("ANTES");
        QString erro;
        if (!doc.carregue(mutacao(bom, g), &erro)) {
            QVERIFY(!erro.isEmpty());
            QCOMPARE(doc.root()->name(), QStringLiteral("ANTES"));
            continue;
        }
        const QByteArray escrito = doc.salve();
        ombrix::xml::XDocument relido;
        QVERIFY2(relido.carregue(escrito, &erro), qPrintable(erro));
        QCOMPARE(relido.salve(), escrito);
    }
    QVERIFY(iteracoes > 50);
}

QTEST_GUILESS_MAIN(TstMutacao)
#include "tst_mutacao.moc"
