// The local metadata cache against the sample dictionary on PostgreSQL, MariaDB and
// Firebird: rebuild, reuse, damaged files, value lists, refused folders, OX_COL.
#include "core/qvdmain.h"
#include "core/qvucache.h"
#include "core/qvucache_local.h"
#include "core/qvucontexto.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "output/qvuexporte.h"
#include "platform/interaction.h"
#include "tests/common/testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace ombrix::dataset;
using ombrix::test::Server;

namespace {

QString lerLog()
{
    QFile f(ArquivoLog());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// A table's rows as texts: columns by name (sorted), rows sorted.
QStringList conteudo(const QString &arquivo)
{
    LocalTable t;
    t.setFileName(arquivo);
    t.open();
    QStringList nomes = t.fieldNames();
    for (QString &n : nomes)
        n = n.toUpper();
    nomes.sort();
    QStringList linhas;
    for (int r = 0; r < t.rowCount(); ++r) {
        QStringList l;
        for (const QString &n : nomes) {
            const int f = t.fieldIndex(n);
            QString v = t.isNull(r, f) ? QStringLiteral("<nulo>") : t.text(r, f);
            if (isNumericKind(t.field(f).kind) && !t.isNull(r, f))
                v = QString::number(t.asFloat(r, f), 'g', 12);
            l << n + u'=' + v.trimmed();
        }
        linhas << l.join(u'|');
    }
    linhas.sort();
    return linhas;
}

} // namespace

class TstCache : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;
    std::unique_ptr<ombrix::TestResponder> m_resp;
    int m_conexoes = 0;

    struct Ambiente {
        std::unique_ptr<TdmLogoAppForm> dm;
        std::unique_ptr<TCacheMetadados> cache;
        QString conexao;
        QList<QPair<int, QString>> status;
        TMensageiroGravador mensagens;
    };

    // Opens the server and prepares a data module and a cache over it.
    bool prepara(Server s, const QString &base, const QString &usuario, Ambiente &a)
    {
        if (!ombrix::test::serverConfigured(s)) {
            if (ombrix::test::serversRequired())
                qFatal("servidor não configurado");
            return false;
        }
        a.conexao = QStringLiteral("cache%1").arg(++m_conexoes);
        QString erro;
        QSqlDatabase db = ombrix::test::openServer(s, a.conexao, &erro);
        if (!db.isOpen())
            qFatal("%s", qPrintable(erro));
        const TCodigoDialeto dialeto = ombrix::test::dialectCode(s);
        for (const QString &c : ComandosSessao(dialeto))
            QSqlQuery(db).exec(c);
        a.dm = std::make_unique<TdmLogoAppForm>();
        a.dm->Sessao.NomeConexao = a.conexao;
        a.cache = std::make_unique<TCacheMetadados>(*a.dm);
        a.cache->Contexto = ContextoDoDialeto(dialeto);
        a.cache->Contexto.Mensagens = &a.mensagens;
        a.dm->Sessao.Contexto = &a.cache->Contexto;
        a.cache->UsuarioLogado = usuario;
        a.cache->PastaBase = base;
        a.cache->Endereco = QStringLiteral("127.0.0.1");
        a.cache->Status = [&a](int tag, const QString &t) { a.status << qMakePair(tag, t); };
        a.cache->ExporteTabelaLocal = [](Dataset &d, const QString &c) { ExecuteExporteParaTabelaLocal(d, c); };
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("OMBRIX_HOME", m_home.path().toUtf8());
        ombrix::log::reiniciaParaTeste();
        DefineLogAtivo(true);
        m_resp = std::make_unique<ombrix::TestResponder>();
    }

    void servidores_data()
    {
        QTest::addColumn<int>("servidor");
        for (Server s : ombrix::test::allServers())
            QTest::newRow(qPrintable(ombrix::test::serverName(s))) << int(s);
    }

    // First login builds every table with its indexes; the second reuses them; a changed
    // version, a deleted and a damaged file each lead to a rebuild.
    void reconstroiEReusa_data() { servidores_data(); }
    void reconstroiEReusa()
    {
        QFETCH(int, servidor);
        QTemporaryDir base;
        Ambiente a;
        if (!prepara(Server(servidor), base.path(), QStringLiteral("ANA"), a))
            QSKIP("servidor não configurado");
        TCacheMetadados &c = *a.cache;
        QVERIFY(c.TrataCache());
        QVERIFY(c.Reconstruido);
        QCOMPARE(c.RepEmpresa, QStringLiteral("Comercial Aurora Ltda."));
        QVERIFY(a.status.contains(qMakePair(1, QStringLiteral("Atualizando Cache..."))));
        QCOMPARE(a.status.last(), qMakePair(0, QString()));
        for (const TTabelaCache &t : TabelasCache()) {
            const QString arq = c.DiretorioCache() + u'/' + QLatin1String(t.Nome) + QStringLiteral(".DAT");
            QVERIFY2(LocalTable::isLocalTable(arq), t.Nome);
            LocalTable lt;
            lt.setFileName(arq);
            lt.open();
            for (const TIndiceCache &i : t.Indices)
                QVERIFY2(lt.findIndex(QLatin1String(i.Nome)), i.Nome);
        }
        QVERIFY(a.dm->Cache.tb_LayOut->isActive());
        QVERIFY(a.dm->Cache.tb_LayOut->rowCount() >= 40);
        QVERIFY(a.dm->Cache.tb_ListaVariavel->isActive());
        // IS_FUNCAO and the right-trims: codes are bare after the copy
        a.dm->Cache.tb_Tabelas->setIndexName(QStringLiteral("OX_ARQ_CODTAB"));
        QVERIFY(a.dm->Cache.tb_Tabelas->findKey({QStringLiteral("CLI")}));
        QVERIFY(a.dm->Cache.tb_LayOut->fieldIndex(QStringLiteral("IS_FUNCAO")) >= 0);

        a.status.clear();
        QVERIFY(c.TrataCache());
        QVERIFY(!c.Reconstruido);
        QVERIFY(a.status.isEmpty());
        QVERIFY(lerLog().contains(QStringLiteral("TrataSenha - Tabelas do Metadados foram abertas com sucesso")));

        // the copy says another version
        {
            LocalTable idf;
            idf.setFileName(c.DiretorioCache() + QStringLiteral("/OX_IDF.DAT"));
            idf.open();
            idf.first();
            idf.edit();
            idf.setFieldValue(QStringLiteral("VERMET"), 0.5);
            idf.post();
        }
        QVERIFY(c.TrataCache());
        QVERIFY(c.Reconstruido);
        QVERIFY(lerLog().contains(QStringLiteral("Metadados está desatualizado e será reconstruído")));

        // a deleted OX_GRU and a damaged one
        for (bool danificado : {false, true}) {
            for (LocalTable *t : {a.dm->Cache.tb_Grupos})
                t->close();
            const QString gru = c.DiretorioCache() + QStringLiteral("/OX_GRU.DAT");
            QVERIFY(QFile::remove(gru));
            if (danificado) {
                QFile f(gru);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write("isto não é uma tabela");
            }
            a.status.clear();
            QVERIFY(c.TrataCache());
            QVERIFY(c.Reconstruido);
            QVERIFY(a.status.contains(qMakePair(1, QStringLiteral("Atualizando Cache..."))));
            QVERIFY(LocalTable::isLocalTable(gru));
        }
    }

    // A rebuild stopped halfway (here the copy of the value lists fails, as when the
    // program is killed or the disk fills there) leaves no copy of the version: the next
    // login rebuilds the cache instead of reading it.
    void reconstrucaoInterrompidaNaoEhLida_data() { servidores_data(); }
    void reconstrucaoInterrompidaNaoEhLida()
    {
        QFETCH(int, servidor);
        QTemporaryDir base;
        Ambiente a;
        if (!prepara(Server(servidor), base.path(), QStringLiteral("ANA"), a))
            QSKIP("servidor não configurado");
        TCacheMetadados &c = *a.cache;
        QVERIFY(c.TrataCache());
        const QString versao = c.DiretorioCache() + QStringLiteral("/OX_IDF.DAT");
        QVERIFY(QFile::exists(versao));

        c.UsaBatchMove = false;
        QStringList copiadas;
        c.ExporteTabelaLocal = [&copiadas](Dataset &d, const QString &caminho) {
            copiadas << QFileInfo(caminho).fileName();
            if (copiadas.last() == QLatin1String("OX_LIS"))
                throw DatasetError(QStringLiteral("disco cheio"));
            ExecuteExporteParaTabelaLocal(d, caminho);
        };
        QVERIFY_THROWS_EXCEPTION(DatasetError, c.ReconstroiCache());
        QVERIFY2(copiadas.contains(QStringLiteral("OX_LIS")), qPrintable(copiadas.join(u',')));
        QVERIFY(!QFile::exists(versao));

        c.ExporteTabelaLocal = [](Dataset &d, const QString &caminho) { ExecuteExporteParaTabelaLocal(d, caminho); };
        QVERIFY(c.TrataCache());
        QVERIFY(c.Reconstruido);
        QVERIFY(QFile::exists(versao));
        QVERIFY(c.TrataCache());
        QVERIFY(!c.Reconstruido);
    }

    // Another program of the same user that holds the cache is waited for, up to the
    // limit: past it the login fails and the cache is not touched; once it lets go, the
    // login goes on.
    void cacheEmUsoPorOutroPrograma()
    {
        const Server s = ombrix::test::allServers().first();
        QTemporaryDir base;
        Ambiente a;
        if (!prepara(s, base.path(), QStringLiteral("ANA"), a))
            QSKIP("servidor não configurado");
        TCacheMetadados &c = *a.cache;
        c.LimiteEsperaTrava = 1;
        {
            const TTravaCache outro(c.DiretorioCache(), 0);
            QVERIFY(!c.TrataCache());
        }
        QCOMPARE(a.mensagens.Registros.size(), 1);
        QVERIFY2(a.mensagens.Registros[0].Texto.contains(QStringLiteral("está em uso por outro programa")),
                 qPrintable(a.mensagens.Registros[0].Texto));
        QVERIFY(a.status.contains(qMakePair(1, QStringLiteral("Aguardando o cache de metadados..."))));
        QCOMPARE(a.status.last(), qMakePair(0, QString()));
        QVERIFY(!QFile::exists(c.DiretorioCache() + QStringLiteral("/OX_ARQ.DAT")));
        QVERIFY(c.TrataCache());
        QVERIFY(c.Reconstruido);
    }

    // The same dictionary gives the same cache on every server.
    void conteudoIgualNosServidores()
    {
        QMap<QString, QMap<QString, QStringList>> porServidor;
        QList<QTemporaryDir *> pastas;
        for (Server s : ombrix::test::allServers()) {
            auto *base = new QTemporaryDir;
            pastas << base;
            Ambiente a;
            if (!prepara(s, base->path(), QStringLiteral("ANA"), a))
                continue;
            QVERIFY(a.cache->TrataCache());
            for (const TTabelaCache &t : TabelasCache()) {
                const QString nome = QLatin1String(t.Nome);
                QStringList linhas = conteudo(a.cache->DiretorioCache() + u'/' + nome + QStringLiteral(".DAT"));
                // PostgreSQL (as Oracle) also lists the installation's own columns of TP_LAY
                if (nome == QLatin1String("OX_LAY"))
                    linhas.removeIf([](const QString &l) { return l.contains(QStringLiteral("|CODTAB=MET|")); });
                porServidor[ombrix::test::serverName(s)][nome] = linhas;
            }
        }
        qDeleteAll(pastas);
        if (porServidor.size() < 2)
            QSKIP("menos de dois servidores");
        const auto primeiro = porServidor.first();
        for (auto it = std::next(porServidor.cbegin()); it != porServidor.cend(); ++it) {
            for (auto t = primeiro.cbegin(); t != primeiro.cend(); ++t) {
                const QStringList &outro = it.value().value(t.key());
                QVERIFY2(outro.size() == t.value().size(), qPrintable(it.key() + " " + t.key()));
                for (int i = 0; i < outro.size(); ++i)
                    QCOMPARE(outro[i], t.value()[i]);
            }
        }
    }

    // Value lists: one key column gives ";n;", the list's own prefix disappears from its
    // base filter (PRO.ATIVO), and a three-column key gives ";a;b;c;".
    void listasVariaveis_data() { servidores_data(); }
    void listasVariaveis()
    {
        QFETCH(int, servidor);
        QTemporaryDir base;
        Ambiente a;
        if (!prepara(Server(servidor), base.path(), QStringLiteral("ANA"), a))
            QSKIP("servidor não configurado");
        QVERIFY(a.cache->TrataCache());
        TConsultaLocal q(a.cache->DiretorioCache());
        QSqlDatabase db = QSqlDatabase::database(a.conexao);
        QSqlQuery filial(db);
        QVERIFY(filial.exec(QStringLiteral("SELECT NOMFIL FROM FILIAIS WHERE CODFIL = 1")) && filial.next());
        QCOMPARE(q.Valor(QStringLiteral("SELECT NOME FROM OX_LIS WHERE ARQUIVO = 'FIL' AND CODIGO = ';1;'")).toString().trimmed(),
                 filial.value(0).toString());
        QCOMPARE(q.Valor(QStringLiteral("SELECT COUNT(*) FROM OX_LIS WHERE ARQUIVO = 'FIL'")).toInt(), 5);
        QSqlQuery ativos(db);
        QVERIFY(ativos.exec(QStringLiteral("SELECT COUNT(*) FROM PRODUTOS WHERE ATIVO = 'T'")) && ativos.next());
        QCOMPARE(q.Valor(QStringLiteral("SELECT COUNT(*) FROM OX_LIS WHERE ARQUIVO = 'PRO'")).toInt(), ativos.value(0).toInt());

        TLinhaListaVariavel tres{QStringLiteral("XXX"), QStringLiteral("CAMPO"), QStringLiteral("PED"),
                                 QStringLiteral("PED.STATUS"),
                                 QStringLiteral("PED.NUMPED = X.NUMPED AND PED.CODCLI = X.CODCLI AND PED.CODFIL = X.CODFIL"),
                                 QStringLiteral("PEDIDOS"), QStringLiteral("A"), QStringLiteral("PED.NUMPED = 1")};
        const TSelectDominios sel = MontaSelectDominios(a.cache->Contexto.codigo(), {tres});
        QSqlQuery l(db);
        QVERIFY2(l.exec(sel.Lista), qPrintable(l.lastError().text() + "\n" + sel.Lista));
        QVERIFY(l.next());
        QSqlQuery item(db);
        QVERIFY(item.exec(QStringLiteral("SELECT CODCLI, CODFIL FROM PEDIDOS WHERE NUMPED = 1")) && item.next());
        QCOMPARE(l.value(2).toString().trimmed(),
                 QStringLiteral(";1;%1;%2;").arg(item.value(0).toInt()).arg(item.value(1).toInt()));
        QVERIFY(!l.next());
        QSqlQuery n(db);
        QVERIFY2(n.exec(sel.Contagem), qPrintable(n.lastError().text()));
        QVERIFY(n.next());
        QCOMPARE(n.value(1).toInt(), 1);

        // without any list the placeholder statements run too
        const TSelectDominios vazio = MontaSelectDominios(a.cache->Contexto.codigo(), {});
        QSqlQuery p(db);
        QVERIFY2(p.exec(vazio.Lista), qPrintable(p.lastError().text()));
        QVERIFY(p.exec(vazio.Contagem));
    }

    // A list whose table is missing, or whose code OX_ARQ does not know, is logged and
    // left out; the other lists still load.
    void listaQuebradaIgnorada_data() { servidores_data(); }
    void listaQuebradaIgnorada()
    {
        QFETCH(int, servidor);
        QTemporaryDir base;
        Ambiente a;
        if (!prepara(Server(servidor), base.path(), QStringLiteral("ANA"), a))
            QSKIP("servidor não configurado");
        QList<TLinhaListaVariavel> linhas = {
            {"CLI", "CODFIL", "FIL", "FIL.NOMFIL", "FIL.CODFIL = CLI.CODFIL", "FILIAIS", "N", ""},
            {"PED", "CODXXX", "NAO", "NAO.NOME", "NAO.COD = PED.CODXXX", "NAO_EXISTE", "N", ""},
        };
        TSelectDominios sel = MontaSelectDominios(a.cache->Contexto.codigo(), linhas);
        a.cache->ValidaListas(sel);
        QCOMPARE(sel.Partes.size(), 1);
        QCOMPARE(sel.Ignoradas.size(), 1);
        QVERIFY(sel.Ignoradas[0].startsWith(QStringLiteral("NAO: ")));
        QSqlDatabase db = QSqlDatabase::database(a.conexao);
        QSqlQuery q(db);
        QVERIFY2(q.exec(sel.Lista), qPrintable(q.lastError().text()));

        // A value-list column of an unknown list table, seen inside a transaction only. The
        // cache's reads run read-only: PostgreSQL reads inside the suite's transaction
        // through a read-only savepoint and sees the row; MariaDB refuses a read inside a
        // transaction that can write; Firebird reads in a read-only transaction of its own,
        // which sees what is committed.
        QVERIFY(db.transaction());
        QSqlQuery ins(db);
        QVERIFY2(ins.exec(QStringLiteral("INSERT INTO OX_LAY (CODTAB, NOMCPO, TIPFIL, ARQLIS, CODLIS, DESLIS) "
                                         "VALUES ('CLI', 'ZZTEST', 'V', 'ZZZ', 'ZZZ.A = CLI.ZZTEST', 'ZZZ.B')")),
                 qPrintable(ins.lastError().text()));
        TSelectDominios todas;
        QString recusa;
        try {
            todas = a.cache->_Obtem_SELECT_DOMINIOS();
        } catch (const ombrix::Erro &e) {
            recusa = e.mensagem();
        }
        QVERIFY(db.rollback());
        const QString ignorada = QStringLiteral("ZZZ (tabela CLI, campo ZZTEST): tabela da lista desconhecida");
        switch (Server(servidor)) {
        case Server::PostgreSQL:
            QVERIFY2(recusa.isEmpty(), qPrintable(recusa));
            QVERIFY(todas.Ignoradas.contains(ignorada));
            QCOMPARE(todas.Partes.size(), 3);
            QVERIFY(lerLog().contains(QStringLiteral("_Obtem_SELECT_DOMINIOS - Lista variavel ignorada: ZZZ")));
            break;
        case Server::MariaDB: QVERIFY2(recusa.contains(QStringLiteral("dentro de uma transação")), qPrintable(recusa)); break;
        case Server::Firebird:
            QVERIFY2(recusa.isEmpty(), qPrintable(recusa));
            QVERIFY(!todas.Ignoradas.contains(ignorada));
            QCOMPARE(todas.Partes.size(), 3);
            break;
        }
    }

    // The value lists are reloaded only when the counts differ.
    void listasRecarregadasPelaContagem()
    {
        const Server s = ombrix::test::allServers().first();
        QTemporaryDir base;
        Ambiente a;
        if (!prepara(s, base.path(), QStringLiteral("ANA"), a))
            QSKIP("servidor não configurado");
        QVERIFY(a.cache->TrataCache());
        QVERIFY(a.cache->TrataCache());
        QVERIFY(lerLog().contains(QStringLiteral("CriaBaseLista - Lista variavel nao precisou ser recarregada...")));
        a.dm->Cache.tb_ListaVariavel->close();
        TConsultaLocal q(a.cache->DiretorioCache());
        q.ExecSQL(QStringLiteral("DELETE FROM OX_LIS WHERE ARQUIVO = 'FIL'"));
        QCOMPARE(q.Valor(QStringLiteral("SELECT COUNT(*) FROM OX_LIS WHERE ARQUIVO = 'FIL'")).toInt(), 0);
        QVERIFY(a.cache->TrataCache());
        QVERIFY(!a.cache->Reconstruido);
        QCOMPARE(q.Valor(QStringLiteral("SELECT COUNT(*) FROM OX_LIS WHERE RTRIM(ARQUIVO) = 'FIL'")).toInt(), 5);
        const QString log = lerLog();
        QVERIFY(log.contains(QStringLiteral("CriaBaseLista - Tabela local, relatorio detalhado:")));
        QVERIFY(log.contains(QStringLiteral("CriaBaseLista - Carregando lista variavel...")));
    }

    // The star model is regenerated only when the load date changed, and the new date is
    // kept after it ran (Oracle's path, run here on PostgreSQL, where its statements also run).
    void modeloEstrelaPelaDataDeCarga()
    {
        QTemporaryDir base;
        Ambiente a;
        if (!prepara(Server::PostgreSQL, base.path(), QStringLiteral("ANA"), a))
            QSKIP("servidor não configurado");
        QVERIFY(a.cache->TrataCache());
        a.cache->Contexto.Dialeto = &DialetoSQL(TCodigoDialeto::Oracle);
        const auto execucoesEstrela = [] { return lerLog().count(QStringLiteral("_Obtem_SELECT_DOMINIOS_ESTRELA - Inicio")); };
        const int antes = execucoesEstrela();
        QVERIFY(a.cache->TrataCache());
        QVERIFY(!a.cache->Reconstruido);
        QCOMPARE(execucoesEstrela(), antes);
        a.dm->Cache.tb_IDF->close();
        {
            LocalTable idf;
            idf.setFileName(a.cache->DiretorioCache() + QStringLiteral("/OX_IDF.DAT"));
            idf.open();
            idf.first();
            idf.edit();
            idf.setFieldValue(QStringLiteral("DATCAR"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
            idf.post();
        }
        QVERIFY(a.cache->TrataCache());
        QVERIFY(!a.cache->Reconstruido);
        QCOMPARE(execucoesEstrela(), antes + 1);
        QVERIFY(a.cache->TrataCache());
        QCOMPARE(execucoesEstrela(), antes + 1);
    }

    // Without batch move the rows are copied one by one: same contents.
    void copiaLinhaALinha()
    {
        const Server s = ombrix::test::allServers().first();
        QTemporaryDir b1, b2;
        Ambiente a1, a2;
        if (!prepara(s, b1.path(), QStringLiteral("ANA"), a1) || !prepara(s, b2.path(), QStringLiteral("ANA"), a2))
            QSKIP("servidor não configurado");
        a2.cache->UsaBatchMove = false;
        QVERIFY(a1.cache->TrataCache());
        QVERIFY(a2.cache->TrataCache());
        for (const TTabelaCache &t : TabelasCache()) {
            const QString n = QLatin1String(t.Nome) + QStringLiteral(".DAT");
            QCOMPARE(conteudo(a2.cache->DiretorioCache() + u'/' + n), conteudo(a1.cache->DiretorioCache() + u'/' + n));
        }
    }

    // Two users, two folders; a user name cannot leave the cache base.
    void pastasPorUsuario()
    {
        TdmLogoAppForm dm;
        TCacheMetadados c(dm);
        c.PastaBase = QStringLiteral("/base/");
        c.UsuarioLogado = QStringLiteral("ANA");
        QCOMPARE(c.DiretorioCache(), QStringLiteral("/base/ANA"));
        c.UsuarioLogado = QStringLiteral("BETO");
        QCOMPARE(c.DiretorioCache(), QStringLiteral("/base/BETO"));
        c.UsuarioLogado = QStringLiteral("../X/Y");
        QCOMPARE(c.DiretorioCache(), QStringLiteral("/base/%2E.%2FX%2FY"));
        c.UsuarioLogado = QStringLiteral("..");
        QVERIFY(!c.DiretorioCache().endsWith(QStringLiteral("/..")));
    }

    // A cache folder of another user is refused with the login's message.
    void pastaDeOutroUsuarioRecusada()
    {
        const Server s = ombrix::test::allServers().first();
        QTemporaryDir base;
        Ambiente a;
        if (!prepara(s, base.path(), QStringLiteral("ANA"), a))
            QSKIP("servidor não configurado");
        if (geteuid() == 0) {
            const QString pasta = a.cache->DiretorioCache();
            QVERIFY(QDir().mkpath(pasta));
            QCOMPARE(::chown(QFile::encodeName(pasta).constData(), 65534, 65534), 0);
        } else {
            // Only root gives a folder away; without root the base folder is one that
            // belongs to root already.
            a.cache->PastaBase = QStringLiteral("/usr/share");
        }
        const QString pasta = a.cache->DiretorioCache();
        QVERIFY(!a.cache->TrataCache());
        // The error goes to the session's sink (a box in the workstation), titled with the address.
        QCOMPARE(a.mensagens.Registros.size(), 1);
        QCOMPARE(a.mensagens.Registros[0].Tipo, TTipoMensagem::Erro);
        QVERIFY(a.mensagens.Registros[0].Texto.startsWith(QStringLiteral("Não foi possível conectar o banco de dados:\r\n")));
        QCOMPARE(a.mensagens.Registros[0].Titulo, QStringLiteral("127.0.0.1"));
        QVERIFY(!QFile::exists(pasta + QStringLiteral("/OX_ARQ.DAT")));
    }

    // OX_COL: created without a drop in an empty folder, dropped and created again later,
    // its eleven indexes in order, the unique key refuses a second (CODTAB, CAMPO).
    void tabelaColunas()
    {
        QTemporaryDir base;
        TdmLogoAppForm dm;
        TCacheMetadados c(dm);
        c.PastaBase = base.path();
        c.UsuarioLogado = QStringLiteral("ANA");
        QVERIFY(QDir().mkpath(c.DiretorioCache()));
        c.PosicaoOrdem = c.PosicaoSintese = c.PosicaoABC = 7;
        c.PrepareTabelaColunas();
        QCOMPARE(c.PosicaoOrdem + c.PosicaoSintese + c.PosicaoABC, 3);
        LocalTable &t = *dm.Cache.tb_TodosCampos;
        t.open();
        QCOMPARE(t.fieldCount(), 44);
        QCOMPARE(t.indexNames(), QStringList({"OX_COL_CODTAB_CAMPO", "OX_COL_ORDEM", "OX_COL_SINTEZE", "OX_COL_ABC",
                                              "OX_COL_ID", "OX_COL_PP_INDCOL", "OX_COL_CODTAB_NOMCPO", "OX_COL_CODTAB",
                                              "OX_COL_IS_ORDEM", "OX_COL_IS_SINTEZE", "OX_COL_IS_ABC"}));
        QCOMPARE(t.findIndex(QStringLiteral("OX_COL_IS_ABC"))->fields, QStringList({"IS_ABC", "VIRTUAL"}));
        QVERIFY(t.findIndex(QStringLiteral("OX_COL_CODTAB_CAMPO"))->unique);
        t.append();
        t.setFieldValue(QStringLiteral("CODTAB"), QStringLiteral("CLI"));
        t.setFieldValue(QStringLiteral("CAMPO"), QStringLiteral("NOMCLI"));
        t.post();
        t.append();
        t.setFieldValue(QStringLiteral("CODTAB"), QStringLiteral("CLI"));
        t.setFieldValue(QStringLiteral("CAMPO"), QStringLiteral("NOMCLI"));
        QVERIFY_THROWS_EXCEPTION(DatasetError, t.post());
        t.cancel();
        QCOMPARE(t.rowCount(), 1);
        c.PrepareTabelaColunas();
        t.open();
        QCOMPARE(t.rowCount(), 0);
        // a package's copy gets its indexes named after its own base name
        TConsultaLocal q(base.path());
        q.ExecSQL(QStringLiteral("CREATE TABLE \"PACOTE\" (CODTAB CHAR(004), CAMPO CHAR(200), ORDEM INTEGER, SINTEZE INTEGER, "
                                 "ABC INTEGER, ID INTEGER, PP_INDCOL INTEGER, NOMCPO CHAR(030), IS_ORDEM CHAR(1), "
                                 "IS_SINTEZE CHAR(1), IS_ABC CHAR(1), VIRTUAL CHAR(001))"));
        TCacheMetadados::CrieIndicesColunas(q, base.path() + QStringLiteral("/PACOTE.DAT"));
        LocalTable p;
        p.setFileName(base.path() + QStringLiteral("/PACOTE.DAT"));
        p.open();
        QCOMPARE(p.indexNames().first(), QStringLiteral("PACOTE_CODTAB_CAMPO"));
        QCOMPARE(p.indexNames().size(), 11);
    }
};

QTEST_MAIN(TstCache)
#include "tst_cache.moc"
