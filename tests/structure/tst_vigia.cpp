// Every statement that Dravik runs for its tasks runs under the watcher (core/qvuesperabanco.h):
// its limit and the end signal. Reads the sources of tasks/ and of the functions elsewhere
// that run statements for them (the server archive, the workstation's task actions), cut
// into functions, and refuses a statement on the server outside a watched wait: a QSqlQuery's
// prepare, exec or fetch (next and its kin: Firebird fetches from the server), a
// transaction's start (a TransactionGuard), commit or rollback. A statement is watched when
// a TEsperaBanco declared before it in the function encloses it (its block has not closed),
// when it stands inside the call of ombrix::vigiado (its lambda), or when its function takes
// the caller's wait (a TEsperaBanco reference among its parameters). A function whose
// statements are not watched runs in its callers' waits: each call of it must be watched in
// turn (functions are told by name, a file's own ones, unnamed namespace or static, from
// its file alone). One that nothing calls (a slot, a callback) or that a function outside
// the list calls unwatched begins an unwatched chain: each statement at its end is refused,
// with where it is begun from.
#include "tests/structure/fontes.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using estrutura::fecho;
using estrutura::funcoesDoTexto;
using estrutura::soCodigo;
using estrutura::TFontes;
using estrutura::TFuncao;

// The files whose functions run Dravik's statements: every one of tasks/, and the ones of
// other folders that tasks/ calls for them.
bool daLista(const QString &Caminho)
{
    return Caminho.startsWith(QLatin1String("tasks/")) || Caminho == u"core/qvusalvaarqservidor.cpp" ||
           Caminho == u"editions/workstation/tarefas.cpp";
}

// Whether Pos, in the body of F, stands in a watched wait.
bool vigiada(const QString &T, const TFuncao &F, qsizetype Pos)
{
    static const QRegularExpression parametro(QStringLiteral("\\bTEsperaBanco\\s*&"));
    if (parametro.match(T.mid(F.Cabecalho, F.Abre - F.Cabecalho)).hasMatch())
        return true;
    const QString corpo = T.mid(F.Abre, F.Fecha - F.Abre + 1);
    const qsizetype onde = Pos - F.Abre;
    // A TEsperaBanco declared before, whose block has not closed.
    static const QRegularExpression espera(QStringLiteral("\\bTEsperaBanco\\s+\\w+\\s*[({;]"));
    for (auto m = espera.globalMatch(corpo); m.hasNext();) {
        const qsizetype d = m.next().capturedStart();
        if (d >= onde)
            break;
        // The innermost block that holds the declaration.
        int nivel = 0;
        qsizetype abre = -1;
        for (qsizetype i = d; i >= 0; --i) {
            if (corpo.at(i) == u'}')
                ++nivel;
            else if (corpo.at(i) == u'{' && nivel-- == 0) {
                abre = i;
                break;
            }
        }
        if (abre >= 0 && fecho(corpo, abre) > onde)
            return true;
    }
    // Inside the call of ombrix::vigiado.
    static const QRegularExpression vigiado(QStringLiteral("\\bvigiado\\s*(?:<[^<>;]*>)?\\s*\\("));
    for (auto m = vigiado.globalMatch(corpo); m.hasNext();) {
        const auto x = m.next();
        const qsizetype abre = x.capturedEnd() - 1;
        if (abre < onde && fecho(corpo, abre) > onde)
            return true;
    }
    return false;
}

// What runs a statement on the server, as the regular expressions that find it in a file
// (its names: the file's queries, connections and transaction guards, with those of the
// headers it includes; the functions that answer a connection).
struct TPadroes {
    QList<QRegularExpression> Instrucoes;
};

QSet<QString> nomes(const QString &Codigo, const QRegularExpression &Declaracao)
{
    QSet<QString> r;
    for (auto m = Declaracao.globalMatch(Codigo); m.hasNext();)
        r.insert(m.next().captured(1));
    return r;
}

TPadroes padroes(const TFontes &Codigos, const QString &Arquivo, const QSet<QString> &FuncoesDeConexao)
{
    static const QRegularExpression inclusao(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                             QRegularExpression::MultilineOption);
    static const QRegularExpression consulta(QStringLiteral("\\bQSqlQuery\\s*[&*]?\\s*(\\w+)\\s*[=;({,)]"));
    static const QRegularExpression conexao(QStringLiteral("\\bQSqlDatabase\\s*[&*]?\\s*(\\w+)\\s*[=;({,)\\[]"));
    static const QRegularExpression guarda(
        QStringLiteral("\\bTransactionGuard\\s*(?:<[^<>;]*>)?\\s*>*\\s*[&*]?\\s*(\\w+)\\s*[=;({]"));
    QStringList textos{Codigos.value(Arquivo)};
    for (auto m = inclusao.globalMatch(Codigos.value(Arquivo)); m.hasNext();)
        if (const QString h = m.next().captured(1); Codigos.contains(h))
            textos << Codigos.value(h);
    QSet<QString> consultas, conexoes, guardas;
    for (const QString &t : std::as_const(textos)) {
        consultas.unite(nomes(t, consulta));
        conexoes.unite(nomes(t, conexao));
        guardas.unite(nomes(t, guarda));
    }
    TPadroes p;
    const auto alternativas = [](const QSet<QString> &Nomes) {
        QStringList l(Nomes.cbegin(), Nomes.cend());
        l.sort();
        return l.join(u'|');
    };
    if (!consultas.isEmpty())
        p.Instrucoes << QRegularExpression(
            QStringLiteral("\\b(?:%1)\\s*(?:\\.|->)\\s*(?:prepare|exec|execBatch|next|previous|first|last|seek)\\s*\\(")
                .arg(alternativas(consultas)));
    p.Instrucoes << QRegularExpression(QStringLiteral("\\bQSqlQuery\\s*\\([^;]*\\)\\s*\\.\\s*(?:prepare|exec)\\s*\\("));
    QSet<QString> transacoes = conexoes;
    transacoes.unite(guardas);
    if (!transacoes.isEmpty())
        p.Instrucoes << QRegularExpression(QStringLiteral("\\b(?:%1)\\s*(?:\\.|->)\\s*(?:transaction|commit|rollback)\\s*\\(")
                                               .arg(alternativas(transacoes)));
    if (!FuncoesDeConexao.isEmpty())
        p.Instrucoes << QRegularExpression(
            QStringLiteral("\\b(?:%1)\\s*\\([^;]*\\)\\s*\\.\\s*(?:transaction|commit|rollback)\\s*\\(")
                .arg(alternativas(FuncoesDeConexao)));
    // A guard's start of its transaction: declared, or emplaced in an optional.
    p.Instrucoes << QRegularExpression(QStringLiteral("\\bTransactionGuard\\s*(?:<[^<>;]*>)?\\s+\\w+\\s*[({]"));
    if (!guardas.isEmpty())
        p.Instrucoes << QRegularExpression(QStringLiteral("\\b(?:%1)\\s*(?:\\.|->)\\s*emplace\\s*\\(").arg(alternativas(guardas)));
    return p;
}

// The line of a position.
int linha(const QString &T, qsizetype Pos) { return int(T.left(Pos).count(u'\n')) + 1; }

// A statement, or a call of a function that runs one, outside a watched wait.
struct TEvento {
    qsizetype Pos = 0;
    QString Texto;  // the statement's text, or the function called
    bool Chamada = false;
};

// The functions that run statements outside a watch of their own, by name: their
// definitions.
using TSem = QMap<QString, QList<TFuncao>>;

// Whether a call of Nome in Arquivo may be one of those functions (one seen from there).
bool alcanca(const TSem &Sem, const QString &Nome, const QString &Arquivo)
{
    for (const TFuncao &f : Sem.value(Nome))
        if (!f.Local || f.Arquivo == Arquivo)
            return true;
    return false;
}

// The statements and the calls of the functions of Sem outside a watched wait in the body
// of F.
QList<TEvento> eventos(const QString &T, const TFuncao &F, const TPadroes &P, const TSem &Sem)
{
    QList<TEvento> r;
    const QString corpo = T.mid(F.Abre, F.Fecha - F.Abre + 1);
    for (const QRegularExpression &rx : P.Instrucoes)
        for (auto m = rx.globalMatch(corpo); m.hasNext();) {
            const auto x = m.next();
            if (!vigiada(T, F, F.Abre + x.capturedStart()))
                r << TEvento{F.Abre + x.capturedStart(), x.captured(0).simplified(), false};
        }
    static const QRegularExpression chamada(QStringLiteral("\\b(\\w+)\\s*\\("));
    for (auto m = chamada.globalMatch(corpo); m.hasNext();) {
        const auto x = m.next();
        const QString n = x.captured(1);
        if (n != F.Nome && alcanca(Sem, n, F.Arquivo) && !vigiada(T, F, F.Abre + x.capturedStart()))
            r << TEvento{F.Abre + x.capturedStart(), n, true};
    }
    return r;
}

// The functions of the sources that answer a connection ("QSqlDatabase Nome(...)").
QSet<QString> funcoesDeConexao(const TFontes &Codigos)
{
    static const QRegularExpression funcao(QStringLiteral("\\bQSqlDatabase\\s*&?\\s+(?:\\w+::)*(\\w+)\\s*\\("));
    QSet<QString> r;
    for (const QString &t : Codigos)
        for (auto m = funcao.globalMatch(t); m.hasNext();)
            r.insert(m.next().captured(1));
    return r;
}

// The refusals: each function of the listed files that runs a statement outside a watched
// wait and is not itself called in one, with the chain down to the statement.
QStringList foraDaVigia(const TFontes &Fontes)
{
    TFontes codigos;
    for (auto it = Fontes.cbegin(); it != Fontes.cend(); ++it)
        codigos.insert(it.key(), soCodigo(it.value()));
    const QSet<QString> deConexao = funcoesDeConexao(codigos);
    QList<TFuncao> listadas, outras;
    QMap<QString, TPadroes> porArquivo;
    for (auto it = codigos.cbegin(); it != codigos.cend(); ++it) {
        const QList<TFuncao> f = funcoesDoTexto(it.value(), it.key());
        if (daLista(it.key())) {
            listadas << f;
            porArquivo.insert(it.key(), padroes(codigos, it.key(), deConexao));
        } else {
            outras << f;
        }
    }
    // The functions that run statements outside a watch of their own (a statement, or a
    // call of one of them), found until no more are, with those statements and calls.
    TSem sem;
    QMap<qsizetype, QList<TEvento>> fora; // by index in listadas
    for (bool mudou = true; mudou;) {
        mudou = false;
        for (qsizetype k = 0; k < listadas.size(); ++k) {
            const TFuncao &f = listadas.at(k);
            if (f.Nome.isEmpty() || fora.contains(k))
                continue;
            const QList<TEvento> e = eventos(codigos.value(f.Arquivo), f, porArquivo.value(f.Arquivo), sem);
            if (!e.isEmpty()) {
                fora.insert(k, e);
                sem[f.Nome] << f;
                mudou = true;
            }
        }
    }
    // Each one's calls of those found after it.
    for (auto k = fora.begin(); k != fora.end(); ++k) {
        const TFuncao &f = listadas.at(k.key());
        k.value() = eventos(codigos.value(f.Arquivo), f, porArquivo.value(f.Arquivo), sem);
    }
    // Their beginnings: each one that nothing calls (a slot, a callback), or that a function
    // outside the list calls unwatched (the listed callers are among them already).
    QMap<QString, QStringList> inicios; // name -> where it is begun from
    QList<TFuncao> todas = listadas;
    todas << outras;
    for (auto s = sem.cbegin(); s != sem.cend(); ++s) {
        const QString &n = s.key();
        const QRegularExpression chamada(QStringLiteral("\\b%1\\s*\\(").arg(n));
        bool chamada_ = false;
        for (const TFuncao &f : std::as_const(todas)) {
            if (f.Nome == n || !alcanca(sem, n, f.Arquivo))
                continue;
            const QString &t = codigos.value(f.Arquivo);
            const QString corpo = t.mid(f.Abre, f.Fecha - f.Abre + 1);
            for (auto m = chamada.globalMatch(corpo); m.hasNext();) {
                const qsizetype pos = f.Abre + m.next().capturedStart();
                chamada_ = true;
                if (!daLista(f.Arquivo) && !vigiada(t, f, pos))
                    inicios[n] << f.Arquivo + QLatin1Char(':') + QString::number(linha(t, pos)) + QLatin1Char(' ') + f.Nome;
            }
        }
        if (!chamada_)
            inicios[n] << QStringLiteral("no caller");
    }
    // From each beginning down its unwatched calls: the statements that run outside a
    // watched wait, each told once with where it is begun from.
    QMap<QString, QSet<QString>> instrucoes; // the statement -> its beginnings
    for (auto it = inicios.cbegin(); it != inicios.cend(); ++it) {
        QStringList fila{it.key()};
        QSet<QString> vistos{it.key()};
        while (!fila.isEmpty()) {
            const QString n = fila.takeFirst();
            for (auto k = fora.cbegin(); k != fora.cend(); ++k) {
                const TFuncao &f = listadas.at(k.key());
                if (f.Nome != n)
                    continue;
                for (const TEvento &e : k.value()) {
                    if (!e.Chamada) {
                        const QString onde = f.Arquivo + QLatin1Char(':') +
                                             QString::number(linha(codigos.value(f.Arquivo), e.Pos)) + QLatin1Char(' ') +
                                             f.Nome + QStringLiteral(": ") + e.Texto;
                        for (const QString &i : it.value())
                            instrucoes[onde].insert(i == u"no caller" ? it.key() + QStringLiteral(" (no caller)")
                                                                      : i + QStringLiteral(" -> ") + it.key());
                    } else if (!vistos.contains(e.Texto)) {
                        vistos.insert(e.Texto);
                        fila << e.Texto;
                    }
                }
            }
        }
    }
    QStringList erros;
    for (auto it = instrucoes.cbegin(); it != instrucoes.cend(); ++it) {
        QStringList de(it.value().cbegin(), it.value().cend());
        de.sort();
        erros << it.key() + QStringLiteral(" runs outside a watched wait (TEsperaBanco, ombrix::vigiado), begun from ") +
                     de.join(QStringLiteral(", "));
    }
    return erros;
}

} // namespace

class TstVigia : public QObject
{
    Q_OBJECT
    TFontes m_fontes;

private slots:
    void initTestCase()
    {
        m_fontes = estrutura::leFontes();
        QVERIFY(m_fontes.contains(QStringLiteral("tasks/qvuexecutortarefas.cpp")));
        QVERIFY(m_fontes.contains(QStringLiteral("tasks/qvubasetarefas.cpp")));
        QVERIFY(m_fontes.contains(QStringLiteral("core/qvusalvaarqservidor.cpp")));
    }

    void instrucoesDasTarefasVigiadas()
    {
        const QStringList erros = foraDaVigia(m_fontes);
        // Each one whole (a failure's message is cut short).
        for (const QString &e : erros)
            qWarning().noquote() << e;
        QVERIFY2(erros.isEmpty(), qPrintable(QString::number(erros.size()) + QStringLiteral(" statement(s) outside the watcher")));
    }

    // The functions of a file are told apart (a class, a namespace, an initializer, a lambda).
    void funcoesPlantadas()
    {
        const QString t = soCodigo(QStringLiteral(
            "#include \"x.h\"\n#define M(a) { a; }\nnamespace {\nconst QStringList L = {\"a{\", \"b\"};\n"
            "int f(int a) { if (a) { return 1; } return '{'; }\n}\n"
            "class C : public B {\n  Q_OBJECT\npublic:\n  void g() const override { h(); }\n};\n"
            "T::T(QSqlDatabase D) : m_d(std::move(D)), m_n{1} { abre(); }\n"
            "U::U() : m_u{2} {}\n"
            "auto k = [](int x) { return x; };\n"
            "template <typename F> auto vigiado(const QSqlDatabase &C, F &&P) { return P(); }\n"));
        QStringList nomes;
        for (const TFuncao &f : funcoesDoTexto(t, QStringLiteral("tasks/x.cpp"))) {
            nomes << f.Nome;
            if (f.Nome == u"T")
                QVERIFY(t.mid(f.Abre, f.Fecha - f.Abre).contains(QStringLiteral("abre()")));
        }
        QCOMPARE(nomes, (QStringList{"f", "g", "T", "U", "k", "vigiado"}));
    }

    // The check refuses what it is there for, and lets a watched statement be.
    void plantado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("recusa");
        QTest::newRow("exec") << QStringLiteral("void f(QSqlDatabase db) { QSqlQuery q(db); q.exec(s); }") << true;
        QTest::newRow("prepare") << QStringLiteral("void f(QSqlDatabase db) { QSqlQuery q(db); if (!q.prepare(s)) return; }")
                                 << true;
        QTest::newRow("next, the wait ended before")
            << QStringLiteral("void f(QSqlDatabase db) {\n  QSqlQuery q(db);\n  {\n    TEsperaBanco e(db);\n    q.exec(s);\n  }\n"
                              "  while (q.next()) {}\n}")
            << true;
        QTest::newRow("a query's reference") << QStringLiteral("void f(QSqlQuery &Q) { Q.exec(); }") << true;
        QTest::newRow("temporary") << QStringLiteral("void f(QSqlDatabase db) { QSqlQuery(db).exec(s); }") << true;
        QTest::newRow("transaction") << QStringLiteral("void f(QSqlDatabase db) { db.transaction(); }") << true;
        QTest::newRow("commit of a member")
            << QStringLiteral("class T { QSqlDatabase m_db; void f(); };\nvoid T::f() { m_db.commit(); }") << true;
        QTest::newRow("rollback of a function's connection")
            << QStringLiteral("QSqlDatabase Conexao();\nvoid f() { Conexao().rollback(); }") << true;
        QTest::newRow("guard") << QStringLiteral("void f(QSqlDatabase db) { ombrix::TransactionGuard t(db); }") << true;
        QTest::newRow("optional guard")
            << QStringLiteral("void f(QSqlDatabase db) { std::optional<ombrix::TransactionGuard<QSqlDatabase>> t;\n"
                              "  t.emplace(db); }")
            << true;
        QTest::newRow("the wait declared after")
            << QStringLiteral("void f(QSqlDatabase db) { QSqlQuery q(db); q.exec(s); TEsperaBanco e(db); }") << true;
        QTest::newRow("a wait of another function")
            << QStringLiteral("void g(QSqlDatabase db) { TEsperaBanco e(db); }\nvoid f(QSqlDatabase db) { QSqlQuery q(db); q.exec(s); }")
            << true;
        QTest::newRow("a helper called unwatched")
            << QStringLiteral("static void h(QSqlQuery &q) { q.exec(); }\nvoid f(QSqlDatabase db) { QSqlQuery q(db); h(q); }")
            << true;
        QTest::newRow("a helper of a helper called unwatched")
            << QStringLiteral("static void h(QSqlQuery &q) { q.exec(); }\nstatic void i(QSqlQuery &q) { h(q); }\n"
                              "void f(QSqlDatabase db) { QSqlQuery q(db); i(q); }")
            << true;
        QTest::newRow("a lambda that runs later")
            << QStringLiteral("void f(QSqlDatabase db, A &a) { a.Faz = [db] { QSqlQuery q(db); q.exec(s); }; }") << true;
        QTest::newRow("watched")
            << QStringLiteral("void f(QSqlDatabase db) { TEsperaBanco e(db); QSqlQuery q(db); q.exec(s); while (q.next()) {} }")
            << false;
        QTest::newRow("watched in an inner block")
            << QStringLiteral("void f(QSqlDatabase db) { TEsperaBanco e(db); if (x) { QSqlQuery q(db); q.exec(s); } }")
            << false;
        QTest::newRow("vigiado")
            << QStringLiteral("int f(QSqlDatabase db) {\n  return ombrix::vigiado(db, [&](const TEsperaBanco &) {\n"
                              "    ombrix::TransactionGuard t(db);\n    QSqlQuery q(db);\n    q.exec(s);\n"
                              "    t.commit();\n    return q.next() ? 1 : 0;\n  });\n}")
            << false;
        QTest::newRow("the caller's wait")
            << QStringLiteral("void f(QSqlQuery &q, const TEsperaBanco &Espera) { q.exec(); }") << false;
        QTest::newRow("a helper called watched")
            << QStringLiteral("static void h(QSqlQuery &q) { q.exec(); }\n"
                              "void f(QSqlDatabase db) { vigiado(db, [&](const TEsperaBanco &) { QSqlQuery q(db); h(q); }); }")
            << false;
        QTest::newRow("in a comment or a literal")
            << QStringLiteral("void f(QSqlDatabase db) { QSqlQuery q(db); // q.exec(s);\n Log(\"q.exec(s); db.commit();\"); }")
            << false;
        QTest::newRow("a dialog") << QStringLiteral("void f() { QDialog d; d.exec(); }") << false;
        QTest::newRow("a file's commit") << QStringLiteral("void f() { QSaveFile s(n); s.commit(); }") << false;
    }
    void plantado()
    {
        QFETCH(QString, texto);
        QFETCH(bool, recusa);
        const QStringList erros = foraDaVigia({{QStringLiteral("tasks/qvuplantada.cpp"), texto}});
        QVERIFY2(erros.isEmpty() != recusa, qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // A function of the list that runs its statements in its callers' waits, called by a
    // file outside the list: watched there, or refused.
    void chamadaDeFora()
    {
        TFontes f{{QStringLiteral("tasks/qvuplantada.cpp"), QStringLiteral("void h(QSqlDatabase db) { QSqlQuery q(db); q.exec(s); }")},
                  {QStringLiteral("editions/outra.cpp"), QStringLiteral("void g(QSqlDatabase db) { h(db); }")}};
        const QStringList erros = foraDaVigia(f);
        QCOMPARE(erros.size(), 1);
        // The statement, and where its chain begins.
        QVERIFY2(erros.first().startsWith(QStringLiteral("tasks/qvuplantada.cpp:1 h: q.exec(")), qPrintable(erros.first()));
        QVERIFY2(erros.first().endsWith(QStringLiteral("editions/outra.cpp:1 g -> h")), qPrintable(erros.first()));
        f.insert(QStringLiteral("editions/outra.cpp"), QStringLiteral("void g(QSqlDatabase db) { TEsperaBanco e(db); h(db); }"));
        QVERIFY2(foraDaVigia(f).isEmpty(), qPrintable(foraDaVigia(f).join(QLatin1Char('\n'))));
    }

    // A file's own helper (an unnamed namespace, static) is not another file's of that name.
    void ajudanteDoArquivo()
    {
        const QString ajudante = QStringLiteral("namespace {\nvoid executa(QSqlQuery &q) { q.exec(); }\n}\n");
        TFontes f{{QStringLiteral("tasks/qvuplantada.cpp"),
                   ajudante + QStringLiteral("void f(QSqlDatabase db) {\n  vigiado(db, [&](const TEsperaBanco &) { "
                                             "QSqlQuery q(db); executa(q); });\n}")},
                  {QStringLiteral("core/outra.cpp"), QStringLiteral("static void executa(int x) { conta(x); }\nvoid g() { executa(1); }")}};
        QVERIFY2(foraDaVigia(f).isEmpty(), qPrintable(foraDaVigia(f).join(QLatin1Char('\n'))));
        // Called unwatched in its own file: refused.
        f.insert(QStringLiteral("tasks/qvuplantada.cpp"),
                 ajudante + QStringLiteral("void f(QSqlDatabase db) { QSqlQuery q(db); executa(q); }"));
        QVERIFY(!foraDaVigia(f).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstVigia)
#include "tst_vigia.moc"
