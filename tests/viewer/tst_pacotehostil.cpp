// Packages made to hurt the viewer, opened by Selvane as a user opens them (the program's
// own start-up in a process of its own, offscreen, every question answered yes): each one
// opens or is refused with a message, none aborts, the process's peak memory stays within
// the configured budget over what a small package takes, and the private temporary folder
// holds nothing of the package afterwards; what opens shows its columns wide enough for
// their titles and asks once on quit. A package the suite writes always opens, the
// writer's empty column table included; asked to end (SIGTERM) a run removes its folder,
// and after a kill the next start removes what the killed run left.
#include "core/qvupropcol.h"
#include "editions/workstation/pacote.h"
#include "formats/qvupacote.h"
#include "platform/dataset/dataset.h"
#include "tests/common/especiais.h"
#include "tests/formats/pacoteteste.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <stdexcept>

using namespace ombrix::pacote;
using ombrix::dataset::Dataset;
using ombrix::dataset::Field;
using ombrix::dataset::FieldKind;
using teste::Membros;

namespace {

constexpr qint64 MB = 1024 * 1024;
// PACOTE_MAXIMO_MB of the runs: small, so that every case passes or meets it quickly.
constexpr int OrcamentoMB = 256;

// A saved analysis of the customers with their credit limit (Titulo may pad it; Virtuais
// are the COLUNA elements of its virtual columns).
QByteArray analise(const QByteArray &Titulo = "Limites", const QByteArray &Virtuais = {})
{
    return "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OMBRIXBI><CABECALHO><VERSAO>4</VERSAO>"
           "<DATA>13/12/2026 09:00:00</DATA><USUARIO>ANA</USUARIO><MODULO><NOME>Lumera</NOME>"
           "<VERSAO>3.3</VERSAO><RELEASE>a - R3</RELEASE></MODULO></CABECALHO>"
           "<PROPCONSULTA><TITULO>"
           + Titulo
           + "</TITULO></PROPCONSULTA><TABELAS>"
             "<TABELA><NOME>CLI</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS>"
             "<COLUNA><NOME>NOMCLI</NOME></COLUNA><COLUNA><NOME>LIMCRE</NOME></COLUNA></COLUNAS></TABELA>"
           + (Virtuais.isEmpty() ? QByteArray() : "<TABELA><NOME>VIRTUAL</NOME><COLUNAS>" + Virtuais + "</COLUNAS></TABELA>")
           + "</TABELAS></OMBRIXBI>\n";
}

QByteArray virtual_(int Numero, const QByteArray &Descricao, const QByteArray &Expressao, const QByteArray &Decimal = "2")
{
    return "<COLUNA><NOME>EXPSAVE" + QByteArray::number(Numero) + "</NOME><DESCRICAO>" + Descricao
           + "</DESCRICAO><EXPRESSAO>" + Expressao + "</EXPRESSAO><DECIMAL>" + Decimal + "</DECIMAL></COLUNA>";
}

QStringList regra(const QString &Valor)
{
    QStringList r(ColunasRegras().size());
    r[0] = r[5] = QStringLiteral("LIMCRE");
    r[1] = QStringLiteral("Maior que");
    r[2] = QStringLiteral("V");
    r[3] = Valor;
    r[6] = QStringLiteral("255");
    r[7] = QStringLiteral("0");
    r[8] = r[9] = QStringLiteral("N");
    return r;
}

// A small package as the suite writes it: three customers and their limits.
TConteudoPacote conteudo()
{
    TConteudoPacote c;
    c.OxCol = TabelaColunasPacote();
    for (const char *nome : {"NOMCLI", "LIMCRE"}) {
        const int r = c.OxCol->appendRow();
        c.OxCol->setValue(r, QStringLiteral("CODTAB"), QStringLiteral("CLI"));
        c.OxCol->setValue(r, QStringLiteral("NOMCPO"), QString::fromLatin1(nome));
        c.OxCol->setValue(r, QStringLiteral("ID"), r + 1);
    }
    c.Vetores = {{"STRCOD", {"CLI"}}, {"LABELGRID", {"Limites"}}, {"VERSAO", {VersaoPacote()}}};
    c.Grade = std::make_shared<Dataset>();
    Field nome("NOMCLI", FieldKind::String, 40);
    nome.displayLabel = QStringLiteral("Cliente");
    Field limite("LIMCRE", FieldKind::FMTBcd, 15, 2);
    limite.displayLabel = QStringLiteral("Limite de Crédito");
    c.Grade->addField(nome);
    c.Grade->addField(limite);
    c.Grade->appendRow({QStringLiteral("Alimentos Sul"), QStringLiteral("1500.50")});
    c.Grade->appendRow({QStringLiteral("Bazar Norte"), QStringLiteral("250.00")});
    c.Grade->appendRow({QStringLiteral("Casa Leste"), QStringLiteral("9999.99")});
    c.Grade->open();
    c.Formato = analise();
    return c;
}

// The GRID.DAT of the package with one field of the declared type and Blocos blocks of
// Linhas rows each, every block holding the same unpacked bytes.
QByteArray grade(const QByteArray &Grade, const QString &Tipo, int Blocos, int Linhas, const QByteArray &Bruto)
{
    const QByteArray z = teste::compacte(Bruto);
    QList<teste::Bloco> blocos;
    for (int b = 0; b < Blocos; ++b)
        blocos << teste::Bloco{b, Linhas, Bruto.size(), z};
    return teste::alterado(Grade,
                           {"DELETE FROM GRID_BLOCOS", "DELETE FROM GRID_CAMPOS WHERE POSICAO > 0",
                            "UPDATE GRID_CAMPOS SET TIPO = '" + Tipo + "'"},
                           blocos);
}

QStringList tudo(const QString &Pasta)
{
    return QDir(Pasta).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

struct TResultado {
    QString Linha;      // "ABERTO" or "RECUSADO\tmessage"
    int Avisos = -1;    // messages shown on the way to the window
    QString UltimoAviso;
    int Perguntas = -1; // questions asked on quit
    QString Estreitas = QStringLiteral("?"); // titles of columns too narrow for them
    qint64 Pico = 0;    // bytes
    QString Saida;
};

} // namespace

class TstPacoteHostil : public QObject {
    Q_OBJECT
    QTemporaryDir m_pasta;
    QString m_bom;
    qint64 m_base = 0;
    int m_avisosBase = 0;

    QProcessEnvironment ambiente(const QString &Casa) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("OMBRIX_HOME", Casa);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    // The files of the package a run may leave in the private temporary folder: none.
    static QStringList restos(const QString &Casa)
    {
        QStringList r;
        for (const QString &n : tudo(Casa + "/tmp"))
            if (n.startsWith("pacote-") || n.endsWith(".DAT", Qt::CaseInsensitive) || n.endsWith(".QVF", Qt::CaseInsensitive)
                || n.endsWith(".MMO", Qt::CaseInsensitive))
                r << n;
        return r;
    }

    // Selvane with the good package, staying open: true once its window is drawn.
    bool abraEsperando(QProcess &p, const QString &Casa)
    {
        p.setProcessEnvironment(ambiente(Casa));
        p.start(QStringLiteral(OMBRIX_ABRE_SELVANE), {m_bom, QString::number(OrcamentoMB), QStringLiteral("espera")});
        if (!p.waitForStarted())
            return false;
        QByteArray saida;
        while (!saida.contains("ESTREITAS") && p.waitForReadyRead(600000))
            saida += p.readAllStandardOutput();
        if (!saida.startsWith("ABERTO\n"))
            qWarning("%s", saida.constData());
        return saida.startsWith("ABERTO\n") && saida.contains("ESTREITAS");
    }

    TResultado abra(const QString &Pacote, const QString &Casa)
    {
        QProcess p;
        p.setProcessEnvironment(ambiente(Casa));
        p.start(QStringLiteral(OMBRIX_ABRE_SELVANE), {Pacote, QString::number(OrcamentoMB)});
        TResultado r;
        if (!p.waitForFinished(600000)) {
            p.kill();
            p.waitForFinished();
        }
        r.Saida = QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return r;
        for (const QString &l : QString::fromUtf8(r.Saida.toUtf8()).split(u'\n')) {
            if (l == QLatin1String("ABERTO") || l.startsWith(QLatin1String("RECUSADO\t")))
                r.Linha = l;
            else if (l.startsWith(QLatin1String("AVISOS\t"))) {
                r.Avisos = l.section(QLatin1Char('\t'), 1, 1).toInt();
                r.UltimoAviso = l.section(QLatin1Char('\t'), 2);
            } else if (l.startsWith(QLatin1String("ESTREITAS\t")))
                r.Estreitas = l.mid(10);
            else if (l.startsWith(QLatin1String("PERGUNTAS\t")))
                r.Perguntas = l.mid(10).toInt();
            else if (l.startsWith(QLatin1String("PICO\t")))
                r.Pico = l.mid(5).toLongLong() * 1024;
        }
        return r;
    }

private slots:
    void initTestCase()
    {
        m_bom = m_pasta.filePath("bom.QVD");
        QString erro;
        QVERIFY2(GravePacote(m_bom, conteudo(), &erro), qPrintable(erro));
        // The peak of the program with a small package: the base the budget comes on top of.
        QTemporaryDir casa(m_pasta.filePath("XXXXXX"));
        const TResultado r = abra(m_bom, casa.path());
        QVERIFY2(r.Linha == QLatin1String("ABERTO"), qPrintable(r.Saida));
        QVERIFY(r.Pico > 0);
        // Nothing changed in a viewer: quitting asks once.
        QCOMPARE(r.Perguntas, 1);
        QCOMPARE(r.Estreitas, QString());
        m_base = r.Pico;
        m_avisosBase = r.Avisos;
        qInfo("base: %lld MB", m_base / MB);
    }

    void pacoteHostil_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("esperado"); // "ABERTO", or a part of the refusal message
        QTest::addColumn<QString>("aviso");    // opened: a part of the one message shown, if any

        const Membros original = teste::membros(m_bom);
        QCOMPARE(original.size(), 9);
        auto com = [&](const char *nome, const QByteArray &dados) {
            Membros m = original;
            teste::membro(m, nome) = dados;
            return teste::monte(m);
        };
        auto escrito = [](const TConteudoPacote &c) {
            QTemporaryDir d;
            QString erro;
            if (!GravePacote(d.filePath("p.QVD"), c, &erro))
                qWarning("%s", qPrintable(erro));
            return teste::leia(d.filePath("p.QVD"));
        };
        // A package the writer refuses to write, made by hand: a member changed by statements.
        auto alterado = [](const QByteArray &Pacote, const char *Membro, const QStringList &Sql) {
            QTemporaryDir d;
            QFile f(d.filePath("p.QVD"));
            if (!f.open(QIODevice::WriteOnly) || f.write(Pacote) != Pacote.size())
                return QByteArray();
            f.close();
            Membros m = teste::membros(f.fileName());
            teste::membro(m, Membro) = teste::alterado(teste::membro(m, Membro), Sql);
            return teste::monte(m);
        };
        for (const char *valor : {"abc", "NaN", "1e309"}) {
            TConteudoPacote c = conteudo();
            c.Regras << regra(QStringLiteral("1"));
            QTest::addRow("regra %s", valor)
                << alterado(escrito(c), "REGRAS.DAT", {QStringLiteral("UPDATE REGRAS SET REGRA_VC_VALOR = '%1'").arg(valor)})
                << QStringLiteral("REGRAS.DAT") << QString();
        }
        {
            TConteudoPacote c = conteudo();
            c.Regras << regra(QString());
            QTest::newRow("regra sem valor") << escrito(c) << QStringLiteral("ABERTO") << QString();
        }
        {
            // No column table: the writer's empty form, CREATE TABLE "OX_COL" (VAZIO TEXT).
            TConteudoPacote c = conteudo();
            c.OxCol.reset();
            QTest::newRow("OX_COL vazio") << escrito(c) << QStringLiteral("ABERTO") << QString();
        }
        {
            TConteudoPacote c = conteudo();
            c.OxCol = std::make_shared<Dataset>();
            c.OxCol->addField(Field("X", FieldKind::String, 10));
            c.OxCol->appendRow({QStringLiteral("x")});
            c.OxCol->open();
            QTest::newRow("OX_COL de uma coluna X") << escrito(c) << QStringLiteral("OX_COL.DAT") << QString();
        }
        Membros copia = original;
        const QByteArray grid = teste::membro(copia, "GRID.DAT");
        QTest::newRow("precisão 2^31-1")
            << com("GRID.DAT", teste::alterado(grid, {"UPDATE GRID_CAMPOS SET TIPO = 'FMTBCD TEXT(2147483647,2147483647)' "
                                                      "WHERE NOME = 'LIMCRE'"}))
            << QStringLiteral("GRID.DAT") << QString();
        // 306 blocks of 65536 null rows: 20 million rows in a few kilobytes.
        QTest::newRow("20 M linhas nulas")
            << com("GRID.DAT", grade(grid, QStringLiteral("TEXT(40)"), 306, 65536, QByteArray(65536, '\1')))
            << QStringLiteral("grande demais") << QString();
        // What fits the budget opens, and its peak stays within it too: two million null
        // rows, and half a million texts of 100 characters.
        QTest::newRow("2 M linhas nulas") << com("GRID.DAT", grade(grid, QStringLiteral("TEXT(40)"), 31, 65536, QByteArray(65536, '\1')))
                                          << QStringLiteral("ABERTO") << QString();
        {
            QByteArray bruto(65536, '\0');
            for (int i = 0; i < 65536; ++i)
                bruto += char(100) + QByteArray(100, char('a' + i % 26));
            QTest::newRow("meio milhão de textos")
                << com("GRID.DAT", grade(grid, QStringLiteral("TEXT(100)"), 8, 65536, bruto)) << QStringLiteral("ABERTO") << QString();
        }
        // One text of 200 MB: its length as a varint after the cell's null flag.
        {
            const qint64 n = 200 * MB;
            QByteArray bruto("\0", 1);
            for (quint64 v = quint64(n);; v >>= 7) {
                bruto.append(char(v >= 0x80 ? (v & 0x7F) | 0x80 : v));
                if (v < 0x80)
                    break;
            }
            bruto += QByteArray(n, 'x');
            QTest::newRow("célula de 200 MB") << com("GRID.DAT", grade(grid, QStringLiteral("MEMO TEXT"), 1, 1, bruto))
                                              << QStringLiteral("grande demais") << QString();
        }
        {
            // An analysis of 64 MiB, most of it its title.
            const QByteArray base = analise();
            TConteudoPacote c = conteudo();
            c.Formato = analise(QByteArray(64 * MB - base.size() - 64, 'T'));
            QTest::newRow("análise de 64 MiB") << escrito(c) << QStringLiteral("grande demais") << QString();
        }
        {
            // Columns that cannot be built are named together, in one message.
            QByteArray v;
            for (int i = 1; i <= 300; ++i)
                v += virtual_(i, "Falha " + QByteArray::number(i), "\"PED.VALTOT\" / 0");
            TConteudoPacote c = conteudo();
            c.Formato = analise("Limites", v);
            QTest::newRow("300 colunas virtuais com erro")
                << escrito(c) << QStringLiteral("ABERTO")
                << QStringLiteral("as 300 colunas virtuais \"Falha 1\", \"Falha 2\"");
            c.Formato = analise("Limites", virtual_(1, "Enorme", " LIMCRE * 1" + QByteArray(400, '0'))
                                               + virtual_(2, "Dobro", " LIMCRE * 2"));
            QTest::newRow("número de 400 dígitos")
                << escrito(c) << QStringLiteral("ABERTO") << QStringLiteral("a coluna virtual \"Enorme\"");
            for (const char *d : {"-3", "2147483647"}) {
                c.Formato = analise("Limites", virtual_(1, "Dobro", " LIMCRE * 2", d));
                QTest::addRow("DECIMAL %s", d)
                    << escrito(c)
                    << QStringLiteral("o membro FORMATO.QVF não pode ser lido (Arquivo danificado: O elemento DECIMAL da "
                                      "coluna virtual \"Dobro\" contém \"%1\"")
                           .arg(QLatin1String(d))
                    << QString();
            }
            c.Formato = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\nnada de elementos";
            QTest::newRow("FORMATO.QVF danificado")
                << escrito(c) << QStringLiteral("o membro FORMATO.QVF não pode ser lido (Não foi possível abrir o arquivo: FORMATO.QVF Linha")
                << QString();
            // Read as the same file outside a package is.
            c.Formato = "\xEF\xBB\xBF" + analise();
            QTest::newRow("marca UTF-8 e ISO-8859-1") << escrito(c) << QStringLiteral("ABERTO") << QString();
        }
        {
            // The values of the virtual columns are charged to the budget before they are
            // worked out: 1,500 columns over 150,000 rows (a package of a few MB) are refused
            // naming it; 100 columns whose saved values are numbers, over 30,000 rows, open
            // within it.
            TConteudoPacote c = conteudo();
            c.Grade->close();
            for (int i = 0; i < 150000; ++i)
                c.Grade->appendRow({QStringLiteral("Cliente %1").arg(i), QStringLiteral("%1.00").arg(i % 1000)});
            c.Grade->open();
            QByteArray v;
            for (int i = 1; i <= 1500; ++i)
                v += virtual_(i, "V" + QByteArray::number(i), " LIMCRE * " + QByteArray::number(i));
            c.Formato = analise("Limites", v);
            QTest::newRow("1.500 colunas virtuais em 150.000 linhas")
                << escrito(c) << QStringLiteral("os valores das suas 1500 colunas virtuais em 150003 linhas ocupariam mais de 256 MB")
                << QString();
        }
        {
            TConteudoPacote c = conteudo();
            c.Grade->close();
            QByteArray v;
            for (int i = 1; i <= 100; ++i) {
                Field f(QStringLiteral("EXPRES%1").arg(i + 1), FieldKind::Float);
                f.displayLabel = QStringLiteral("V%1").arg(i);
                c.Grade->addField(f);
                v += virtual_(i, "V" + QByteArray::number(i), " LIMCRE * " + QByteArray::number(i));
            }
            for (int i = 0; i < 30000; ++i) {
                QVariantList l{QStringLiteral("Cliente %1").arg(i), QStringLiteral("%1.00").arg(i % 1000)};
                for (int k = 1; k <= 100; ++k)
                    l << double(i % 1000) * k;
                c.Grade->appendRow(l);
            }
            c.Grade->open();
            c.Formato = analise("Limites", v);
            QTest::newRow("100 colunas virtuais em 30.000 linhas") << escrito(c) << QStringLiteral("ABERTO") << QString();
        }
        {
            // A title of 40 MB is shown cut to what a screen shows.
            TConteudoPacote c = conteudo();
            c.Vetores[1].Itens = QStringList{QString(40 * MB, QLatin1Char('T'))};
            QTest::newRow("título de 40 MB") << escrito(c) << QStringLiteral("ABERTO") << QString();
        }
        // Column properties in descending key order: the most a package holds opens, one
        // more is refused naming the member and what was too many.
        for (const int n : {50000, 50001}) {
            TConteudoPacote c = conteudo();
            for (int i = 50000; i > 0; --i) {
                TPropriedadesColuna p;
                p.FIELDNAME = QStringLiteral("COLUNA%1").arg(i + 10, 7, 10, QLatin1Char('0'));
                c.Propriedades << LinhaPropriedade(p);
            }
            // One more than the writer writes: added by hand.
            QTest::addRow("%d propriedades", n)
                << (n == 50000 ? escrito(c)
                               : alterado(escrito(c), "PROPCONSULTA.DAT",
                                          {QStringLiteral("INSERT INTO PROPCONSULTA SELECT * FROM PROPCONSULTA LIMIT 1")}))
                << (n == 50000 ? QStringLiteral("ABERTO")
                               : QStringLiteral("o membro PROPCONSULTA.DAT não pode ser lido (propriedades de coluna "
                                                "demais: 50001; o máximo é 50000)"))
                << QString();
        }
        {
            // The synthesis chart beside 50,000 rows draws a bounded number of bars.
            TConteudoPacote c = conteudo();
            c.Grade->close();
            for (int i = 0; i < 50000; ++i)
                c.Grade->appendRow({QStringLiteral("Cliente %1").arg(i), QStringLiteral("%1.00").arg(i)});
            c.Grade->open();
            c.Vetores << TVetorPacote{QStringLiteral("PN_GRAFICOABC"), {QStringLiteral("SINTEZE")}}
                      << TVetorPacote{QStringLiteral("CGRAFICOCOLVALOR"), {QStringLiteral("LIMCRE")}}
                      << TVetorPacote{QStringLiteral("CANALISARABC"), {QStringLiteral("Limite")}};
            QTest::newRow("gráfico de 50.000 linhas") << escrito(c) << QStringLiteral("ABERTO") << QString();
        }
    }

    void pacoteHostil()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, esperado);
        QFETCH(QString, aviso);
        QTemporaryDir pasta(m_pasta.filePath("XXXXXX")), casa(m_pasta.filePath("XXXXXX"));
        const QString arq = pasta.filePath("hostil.QVD");
        {
            QFile f(arq);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        bytes.clear();
        const TResultado r = abra(arq, casa.path());
        QVERIFY2(!r.Linha.isEmpty(), qPrintable(r.Saida));
        qInfo("%s; pico de %lld MB", qPrintable(r.Linha), r.Pico / MB);
        if (esperado == QLatin1String("ABERTO")) {
            QVERIFY2(r.Linha == esperado, qPrintable(r.Linha));
            QCOMPARE(r.Avisos, m_avisosBase + (aviso.isEmpty() ? 0 : 1));
            QVERIFY2(r.UltimoAviso.contains(aviso), qPrintable(r.UltimoAviso));
            QCOMPARE(r.Perguntas, 1);
            QCOMPARE(r.Estreitas, QString());
        } else {
            QVERIFY2(r.Linha.startsWith("RECUSADO\t") && r.Linha.contains(esperado), qPrintable(r.Linha));
        }
        QVERIFY2(r.Pico <= m_base + OrcamentoMB * MB,
                 qPrintable(QStringLiteral("pico de %1 MB, base %2 MB").arg(r.Pico / MB).arg(m_base / MB)));
        QCOMPARE(restos(casa.path()), QStringList());
        QCOMPARE(tudo(pasta.path()), QStringList{"hostil.QVD"});
    }

    // Whatever a step of the open raises comes back as the reason of the refusal.
    void motivoDaFalha()
    {
        QCOMPARE(MotivoDaFalha([] {}), QString());
        QCOMPARE(MotivoDaFalha([] { throw ombrix::Erro(QStringLiteral("coluna sem nome")); }), QStringLiteral("coluna sem nome"));
        QCOMPARE(MotivoDaFalha([] { throw std::bad_alloc(); }), QStringLiteral("memória insuficiente"));
        QCOMPARE(MotivoDaFalha([] { throw std::runtime_error("vetor"); }), QStringLiteral("vetor"));
        QCOMPARE(MotivoDaFalha([] { throw ombrix::Erro(QString()); }), QStringLiteral("erro sem descrição"));
    }

    // Asked to end by the system, the run ends as when its window is closed, and its folder
    // goes with it.
    void terminadoPeloSistema()
    {
        QTemporaryDir casa(m_pasta.filePath("XXXXXX"));
        QProcess p;
        QVERIFY(abraEsperando(p, casa.path()));
        QCOMPARE(restos(casa.path()).size(), 1);
        p.terminate();
        QVERIFY(p.waitForFinished(600000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(restos(casa.path()), QStringList());
    }

    // Asked to end while it still reads the package, before its window: the reading stops,
    // the program ends as when its window is closed (exit status 0, no box to answer) and
    // nothing of the package stays in its folder.
    void terminadoDuranteALeitura()
    {
        // A package whose result member takes a while to extract: 400 MB of one byte, packed.
        QTemporaryDir fontes(m_pasta.filePath("XXXXXX"));
        TCompactFile pacote;
        pacote.MostreProgresso = false;
        for (const auto &[nome, dados] : teste::membros(m_bom)) {
            QFile f(fontes.filePath(QString::fromLatin1(nome)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (nome == "GRID.DAT")
                QVERIFY(f.resize(400 * MB));
            else
                QVERIFY(f.write(dados) == dados.size());
            f.close();
            pacote.Files << f.fileName();
            const QString base = QFileInfo(f).completeBaseName();
            pacote.FilesNovoNome << base + u'=' + base;
        }
        const QString grande = m_pasta.filePath("grande.QVD");
        QVERIFY2(pacote.CompactarArquivos(grande), qPrintable(pacote.MensagemErro()));

        QTemporaryDir casa(m_pasta.filePath("XXXXXX"));
        QProcess p;
        p.setProcessEnvironment(ambiente(casa.path()));
        p.start(QStringLiteral(OMBRIX_ABRE_SELVANE), {grande, QStringLiteral("2048")});
        QVERIFY(p.waitForStarted());
        // The reading has begun once its folder is there.
        QTRY_VERIFY_WITH_TIMEOUT(!restos(casa.path()).isEmpty() || p.state() == QProcess::NotRunning, 120000);
        QVERIFY2(p.state() == QProcess::Running, qPrintable(QString::fromUtf8(p.readAllStandardOutput())));
        p.terminate();
        QVERIFY(p.waitForFinished(120000));
        const QString saida = QString::fromUtf8(p.readAllStandardOutput());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY2(saida.startsWith("RECUSADO\t(sem mensagem)"), qPrintable(saida));
        QCOMPARE(restos(casa.path()), QStringList());
    }

    // The column table of the package shown lives in a locked folder of the run: killed,
    // the run leaves it behind, and the next start removes it.
    void mortoENovoInicio()
    {
        QTemporaryDir casa(m_pasta.filePath("XXXXXX"));
        QProcess p;
        QVERIFY(abraEsperando(p, casa.path()));
        const QStringList vivos = restos(casa.path());
        QCOMPARE(vivos.size(), 1);
        QVERIFY(vivos.first().startsWith("pacote-"));
        QCOMPARE(tudo(casa.filePath("tmp/" + vivos.first())), QStringList{"OX_COL.DAT"});
        QCOMPARE(QFile::permissions(casa.filePath("tmp/" + vivos.first() + "/OX_COL.DAT")),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        p.kill();
        QVERIFY(p.waitForFinished());
        QCOMPARE(restos(casa.path()), vivos);
        const TResultado r = abra(m_bom, casa.path());
        QCOMPARE(r.Linha, QStringLiteral("ABERTO"));
        QCOMPARE(restos(casa.path()), QStringList());
    }

    // What is no regular file under a package's name: a pipe nobody writes to, a link to a
    // device of endless zeros, a folder. Selvane refuses it at once (never waits on it,
    // never reads it) naming the file, its memory as with a small package.
    void pacoteEspecial_data()
    {
        ombrix::test::colunasDeArquivosEspeciais();
        ombrix::test::linhasDeArquivosEspeciais();
    }
    void pacoteEspecial()
    {
        QFETCH(QString, especial);
        QFETCH(QString, motivo);
        QTemporaryDir casa(m_pasta.filePath("XXXXXX")), pasta(m_pasta.filePath("XXXXXX"));
        const QString pacote = pasta.filePath("especial.QVD");
        QVERIFY(ombrix::test::crieEspecial(especial, pacote));
        const TResultado r = abra(pacote, casa.path());
        QVERIFY2(r.Linha.startsWith(QLatin1String("RECUSADO\t")) && r.Linha.contains(pacote) && r.Linha.contains(motivo),
                 qPrintable(r.Saida));
        QVERIFY2(r.Pico > 0 && r.Pico <= m_base + 32 * MB, qPrintable(QStringLiteral("pico de %1 MB").arg(r.Pico / MB)));
        QCOMPARE(restos(casa.path()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TstPacoteHostil)
#include "tst_pacotehostil.moc"
