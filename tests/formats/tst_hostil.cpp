// Packages and saved analyses made to hurt the machine that opens them: each is refused
// with a message, in a process whose memory stays bounded (run under a limit, its peak
// measured), and nothing is written outside that process's temporary folder.
#include "formats/qvupacote.h"

#include "pacoteteste.h"
#include "tests/common/especiais.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sqlite3.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

using namespace ombrix::pacote;
using namespace teste;
using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;

namespace {

constexpr qint64 MB = 1024 * 1024;

QStringList tudo(const QString &pasta)
{
    return QDir(pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// One block of the text column as the writer lays it out: a null flag per row, then each
// text as its length (a varint) and its UTF-8 bytes.
QByteArray blocoTexto(int linhas, int tamanhoTexto)
{
    QByteArray b(linhas, '\0');
    QByteArray celula;
    for (quint64 v = quint64(tamanhoTexto); ; v >>= 7) {
        celula.append(char(v >= 0x80 ? (v & 0x7F) | 0x80 : v));
        if (v < 0x80)
            break;
    }
    celula += QByteArray(tamanhoTexto, 'x');
    b.reserve(linhas + qsizetype(linhas) * celula.size());
    for (int i = 0; i < linhas; ++i)
        b += celula;
    return b;
}

TConteudoPacote conteudo()
{
    TConteudoPacote c;
    c.OxCol = TabelaColunasPacote();
    c.OxCol->setValue(c.OxCol->appendRow(), c.OxCol->fieldIndex("CODTAB"), QStringLiteral("VEN"));
    c.Vetores = {{"VERSAO", {VersaoPacote()}}};
    c.Grade = std::make_shared<Dataset>();
    c.Grade->addField(Field("TEXTO", FieldKind::Memo));
    c.Grade->appendRow({QStringLiteral("um")});
    c.Grade->open();
    c.Formato = QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<FORMATO/>\n");
    return c;
}

} // namespace

class TstHostil : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;

private slots:
    void arquivoHostil_data()
    {
        QTest::addColumn<QString>("leitor");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<qint64>("picoMaximo");

        const QString bom = m_pasta.filePath("bom.QVD");
        QString erro;
        QVERIFY2(GravePacote(bom, conteudo(), &erro), qPrintable(erro));
        const Membros original = membros(bom);
        QCOMPARE(original.size(), 9);
        auto com = [&](const char *nome, const QByteArray &dados) {
            Membros m = original;
            membro(m, nome) = dados;
            return monte(m);
        };
        Membros copia = original;
        const QByteArray oxCol = membro(copia, "OX_COL.DAT"), grade = membro(copia, "GRID.DAT");
        const QString gigante = QStringLiteral("printf('%.*c', 900000000, 'x')");
        const qint64 pacote = 200 * MB;

        QTest::newRow("coluna gerada")
            << "pacote"
            << com("OX_COL.DAT", banco({"CREATE TABLE \"OX_COL\" (\"CODARQ\" VARCHAR(3), \"X\" TEXT GENERATED ALWAYS AS ("
                                            + gigante + "))",
                                        "INSERT INTO OX_COL (CODARQ) VALUES ('VEN')"}))
            << "coluna calculada" << pacote;
        QTest::newRow("gatilho")
            << "pacote"
            << com("OX_COL.DAT",
                   alterado(oxCol, {"CREATE TRIGGER T AFTER INSERT ON OX_COL BEGIN SELECT " + gigante + "; END"}))
            << "não grava: trigger \"T\"" << pacote;
        QTest::newRow("visão")
            << "pacote" << com("OX_COL.DAT", alterado(oxCol, {"CREATE VIEW V AS SELECT " + gigante + " AS X"}))
            << "não grava: view \"V\"" << pacote;
        // Four blocks of 65536 texts of 2000 bytes: about 130 KB each once packed, 125 MB
        // each unpacked, and more than a gigabyte in memory once decoded.
        const QByteArray bruto = blocoTexto(65536, 2000);
        const QByteArray bomba = compacte(bruto);
        QList<Bloco> blocos;
        for (int i = 0; i < 4; ++i)
            blocos << Bloco{i, 65536, bruto.size(), bomba};
        QTest::newRow("bomba") << "pacote" << com("GRID.DAT", alterado(grade, {"DELETE FROM GRID_BLOCOS"}, blocos))
                               << "grande demais" << pacote;
        QTest::newRow("tamanho declarado")
            << "pacote"
            << com("GRID.DAT", alterado(grade, {"DELETE FROM GRID_BLOCOS"}, {{0, 1, 200 * MB, compacte(QByteArray("\0\1x", 3))}}))
            << "mais do que os seus" << pacote;
        Membros repetido = original;
        repetido.append({"GRID.DAT", grade});
        QTest::newRow("membro repetido") << "pacote" << monte(repetido) << "mais de uma vez" << pacote;

        QByteArray atributos = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<FORMATO";
        for (int i = 0; i < 100000; ++i)
            atributos += " a" + QByteArray::number(i) + "=\"\"";
        atributos += "/>\n";
        QTest::newRow("atributos") << "analise" << atributos << "atributos demais" << 64 * MB + 4 * atributos.size();
        QByteArray elementos = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<FORMATO>";
        elementos += QByteArray(60 * MB, 'x').replace("xxxx", "<a/>");
        elementos += "</FORMATO>\n";
        QTest::newRow("elementos") << "analise" << elementos << "elementos demais" << 4 * elementos.size();
    }

    void arquivoHostil()
    {
        QFETCH(QString, leitor);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mensagem);
        QFETCH(qint64, picoMaximo);
        QTemporaryDir pasta(m_pasta.filePath("XXXXXX"));
        const QString arq = pasta.filePath(leitor == QLatin1String("pacote") ? "hostil.QVD" : "hostil.QVF");
        {
            QFile f(arq);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        bytes.clear();
        const TLeitura r = leia(leitor, arq);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(r.Linha.startsWith("RECUSADO\t") && r.Linha.contains(mensagem), qPrintable(r.Linha));
        QVERIFY2(r.Pico > 0 && r.Pico <= picoMaximo,
                 qPrintable(QStringLiteral("pico de %1 MB, limite %2 MB").arg(r.Pico / MB).arg(picoMaximo / MB)));
        QCOMPARE(tudo(pasta.path()), QStringList{QFileInfo(arq).fileName()});
    }

    // What is no regular file, under the name of a package or an analysis: a pipe nobody
    // writes to, a link to a device of endless zeros, a folder. Each is refused at once
    // (never waited on, never read), naming the file, the memory as a small file's.
    void arquivoEspecial_data()
    {
        QTest::addColumn<QString>("leitor");
        QTest::addColumn<QString>("especial");
        QTest::addColumn<QString>("motivo");
        for (const char *leitor : {"pacote", "analise"}) {
            QTest::addRow("%s, pipe", leitor) << leitor << "pipe" << "(é um pipe)";
            QTest::addRow("%s, ligação para /dev/zero", leitor) << leitor << "zero" << "(é um dispositivo)";
            QTest::addRow("%s, pasta", leitor) << leitor << "pasta" << "(é uma pasta)";
        }
    }
    void arquivoEspecial()
    {
        QFETCH(QString, leitor);
        QFETCH(QString, especial);
        QFETCH(QString, motivo);
        QTemporaryDir pasta(m_pasta.filePath("XXXXXX"));
        const QString arq = pasta.filePath(leitor == QLatin1String("pacote") ? "especial.QVD" : "especial.QVF");
        QVERIFY(ombrix::test::crieEspecial(especial, arq));
        const TLeitura r = leia(leitor, arq);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(r.Linha.startsWith("RECUSADO\t") && r.Linha.contains(arq) && r.Linha.contains(motivo), qPrintable(r.Linha));
        QVERIFY2(r.Tempo < 1000, qPrintable(QStringLiteral("%1 ms").arg(r.Tempo)));
        QVERIFY2(r.Pico > 0 && r.Pico <= 64 * MB, qPrintable(QStringLiteral("pico de %1 MB").arg(r.Pico / MB)));
    }

private:
    // What the reader of a process of its own said.
    struct TLeitura {
        QString Linha;    // "LIDO" or "RECUSADO<tab>message"
        qint64 Pico = 0;  // bytes
        qint64 Tempo = -1; // ms
    };

    // Reads Arquivo with the reader in a process of its own, under a ceiling on its memory,
    // with folders of its own: nothing may be left outside its private temporary folder,
    // which may stay, empty.
    TLeitura leia(const QString &Leitor, const QString &Arquivo)
    {
        TLeitura r;
        QTemporaryDir tmp(m_pasta.filePath("XXXXXX")), casa(m_pasta.filePath("XXXXXX")), trabalho(m_pasta.filePath("XXXXXX"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", tmp.path());
        env.remove("OMBRIX_HOME");
        env.insert("HOME", casa.path());
        env.insert("XDG_CACHE_HOME", casa.filePath(".cache"));
        env.insert("XDG_CONFIG_HOME", casa.filePath(".config"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(trabalho.path());
        // A hard ceiling on the reader's address space: a reader that tried to hold a bomb
        // fails instead of taking the machine's memory.
        p.setChildProcessModifier([] {
            const rlimit limite{rlim_t(3) << 30, rlim_t(3) << 30};
            setrlimit(RLIMIT_AS, &limite);
        });
        p.start(QStringLiteral(OMBRIX_LEITOR_HOSTIL), {Leitor, Arquivo});
        if (!p.waitForFinished(300000)) {
            p.kill();
            p.waitForFinished();
            QTest::qFail("the reader did not end", __FILE__, __LINE__);
            return r;
        }
        [&] {
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 0);
            const QStringList linhas = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            QCOMPARE(linhas.size(), 3);
            QVERIFY2(linhas[1].startsWith("PICO\t") && linhas[2].startsWith("TEMPO\t"), qPrintable(linhas.join(u'|')));
            r.Linha = linhas[0];
            r.Pico = linhas[1].mid(5).toLongLong() * 1024;
            r.Tempo = linhas[2].mid(6).toLongLong();
            const QString privada = QStringLiteral("ombrix-") + QString::number(geteuid());
            QStringList resto = tudo(tmp.path());
            resto.removeAll(privada);
            QCOMPARE(resto, QStringList());
            QCOMPARE(tudo(tmp.filePath(privada)), QStringList());
            QCOMPARE(tudo(casa.path()), QStringList());
            QCOMPARE(tudo(trabalho.path()), QStringList());
        }();
        return r;
    }
};

QTEST_GUILESS_MAIN(TstHostil)
#include "tst_hostil.moc"
