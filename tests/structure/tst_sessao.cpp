// A server session has one home (core/qvuesperabanco.h): one routine opens a connection to
// a server, one routine watches a caller's steps (ombrix::vigiado), and no unit of the
// session family is part of an include cycle. Fails on a second opener (a watched opening
// elsewhere, a connection opened by hand: a variable, a member of the class's header, a
// function's answer, one made in place, with or without a user and password; a connection
// fetched open), on a second watch routine (a function or lambda that makes a watched wait
// and runs a function its caller gave inside it, or any definition named vigiado), and on
// a cycle through the family. A local table file (SQLite) is no server: the connection
// opened, not the file, says so. A wait of a function's own around its own statements is
// no routine.
#include "tests/structure/fontes.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

using estrutura::semComentarios;
using estrutura::TFontes;

// The session family: the files of its units may open a connection; the units of the
// family and their users may sit in no include cycle.
const QStringList kFamilia = {"core/qvuesperabanco", "core/qvusessaotextos", "core/qvucomandosql",
                              "core/qvuexecconsulta", "core/qvusessao"};

// The unit of a file: its header's path without the extension. A source without a header
// of its own ("x_parte.cpp") belongs to the unit whose name it extends ("x").
QString unidade(const TFontes &Fontes, const QString &Caminho)
{
    const QString semExtensao = Caminho.left(Caminho.lastIndexOf(QLatin1Char('.')));
    QString raiz = semExtensao;
    for (;;) {
        if (Fontes.contains(raiz + QStringLiteral(".h")))
            return raiz;
        const qsizetype barra = raiz.lastIndexOf(QLatin1Char('/'));
        const qsizetype sub = raiz.lastIndexOf(QLatin1Char('_'));
        if (sub <= barra)
            return semExtensao;
        raiz = raiz.left(sub);
    }
}

// The unit whose routine opens a connection to a server.
bool daAbertura(const TFontes &Fontes, const QString &Caminho)
{
    return unidade(Fontes, Caminho) == QLatin1String("core/qvuesperabanco");
}

// The files a text includes that the sources hold.
QStringList incluidos(const TFontes &Fontes, const QString &Texto)
{
    static const QRegularExpression inclusao(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                             QRegularExpression::MultilineOption);
    QStringList r;
    for (auto m = inclusao.globalMatch(Texto); m.hasNext();)
        if (const QString f = m.next().captured(1); Fontes.contains(f))
            r << f;
    return r;
}

// The names a text gives connections: QSqlDatabase variables, members and parameters (by
// value, reference or pointer, or in a template), and "auto" ones made by QSqlDatabase.
QSet<QString> nomesDeConexao(const QString &Texto)
{
    static const QRegularExpression declaracao(QStringLiteral("\\bQSqlDatabase\\s*[&*>]*\\s*(\\w+)\\s*[=;({,)\\[]"));
    static const QRegularExpression automatica(QStringLiteral("\\bauto\\s*[&*]*\\s*(\\w+)\\s*=\\s*QSqlDatabase\\s*::"));
    QSet<QString> r;
    for (const QRegularExpression *rx : {&declaracao, &automatica})
        for (auto m = rx->globalMatch(Texto); m.hasNext();)
            r.insert(m.next().captured(1));
    return r;
}

// The functions of the sources that answer a connection ("QSqlDatabase Nome(...)").
QSet<QString> funcoesDeConexao(const TFontes &Fontes)
{
    static const QRegularExpression funcao(QStringLiteral("\\bQSqlDatabase\\s*&?\\s+(?:\\w+::)*(\\w+)\\s*\\("));
    QSet<QString> r;
    for (auto it = Fontes.cbegin(); it != Fontes.cend(); ++it)
        for (auto m = funcao.globalMatch(semComentarios(it.value())); m.hasNext();)
            r.insert(m.next().captured(1));
    return r;
}

// Whether the connection an expression gives is a local table file (SQLite, no server): a
// connection added with the SQLite driver, one fetched by a name the text adds with it,
// or the answer of a function of the text that returns such a one.
bool conexaoLocal(const QString &Expressao, const QString &Texto, int Nivel = 0)
{
    static const QRegularExpression sqlite(QStringLiteral("addDatabase\\s*\\([^;]*(?:\"QSQLITE\"|DriverAcessoDados)"));
    if (sqlite.match(Expressao).hasMatch())
        return true;
    static const QRegularExpression buscada(QStringLiteral("QSqlDatabase\\s*::\\s*database\\s*\\(\\s*(\\w+)"));
    if (const auto m = buscada.match(Expressao); m.hasMatch()) {
        const QRegularExpression adicionada(
            QStringLiteral("addDatabase\\s*\\([^;]*(?:\"QSQLITE\"|DriverAcessoDados)[^;]*\\b%1\\b").arg(m.captured(1)));
        return adicionada.match(Texto).hasMatch();
    }
    static const QRegularExpression chamada(QStringLiteral("(\\w+)\\s*\\(\\s*\\)\\s*$"));
    if (const auto m = chamada.match(Expressao.trimmed()); m.hasMatch() && Nivel < 3) {
        const QRegularExpression corpo(
            QStringLiteral("\\bQSqlDatabase\\s+(?:\\w+::)*%1\\s*\\([^)]*\\)\\s*(?:const\\s*)?\\{\\s*return\\s+([^;]+);")
                .arg(m.captured(1)));
        if (const auto c = corpo.match(Texto); c.hasMatch())
            return conexaoLocal(c.captured(1), Texto, Nivel + 1);
    }
    return false;
}

// The openings of a connection to a server outside the family's opening routine: on a
// name of a connection of the file or of a header it includes (a variable, a member, a
// parameter), on a function's answer, or on a connection made in place; open() with or
// without a user and password. An opening is local (not counted) when the connection it
// opens, as last given to its name before it, is a local table file.
QStringList aberturasForaDaFamilia(const TFontes &Fontes)
{
    QStringList erros;
    static const QRegularExpression abertura(QStringLiteral("TEsperaBanco::Tipo::Abertura"));
    static const QRegularExpression buscaAberta(QStringLiteral("QSqlDatabase::database\\(([^()]|\\([^()]*\\))*\\)"));
    static const QString argumentos = QStringLiteral("\\((?:[^()]|\\([^()]*\\))*\\)");
    static const QString abre = QStringLiteral("\\s*(?:\\.|->)\\s*open\\s*\\(");
    static const QRegularExpression emLugar(QStringLiteral("QSqlDatabase\\s*::\\s*\\w+\\s*") + argumentos + abre);
    const QSet<QString> funcoes = funcoesDeConexao(Fontes);
    for (auto it = Fontes.cbegin(); it != Fontes.cend(); ++it) {
        if (daAbertura(Fontes, it.key()))
            continue;
        const QString t = semComentarios(it.value());
        if (abertura.match(t).hasMatch())
            erros << it.key() + QStringLiteral(": watches an opening of its own (AbraConexaoVigiada opens)");
        QSet<QString> nomes = nomesDeConexao(t);
        for (const QString &h : incluidos(Fontes, it.value()))
            nomes.unite(nomesDeConexao(semComentarios(Fontes.value(h))));
        for (const QString &n : std::as_const(nomes)) {
            const QRegularExpression abreNome(QStringLiteral("\\b%1").arg(n) + abre);
            const QRegularExpression definicao(
                QStringLiteral("\\b%1\\s*(?:=(?!=)\\s*([^;]+)|\\(([^;]*)\\)\\s*;|\\{([^;]*)\\})").arg(n));
            for (auto m = abreNome.globalMatch(t); m.hasNext();) {
                const qsizetype onde = m.next().capturedStart();
                // What the name was last given before the opening.
                QString ultima;
                for (auto d = definicao.globalMatch(t.left(onde)); d.hasNext();) {
                    const auto x = d.next();
                    ultima = x.captured(1) + x.captured(2) + x.captured(3);
                }
                if (!conexaoLocal(ultima, t))
                    erros << it.key() + QStringLiteral(": opens ") + n + QStringLiteral(" by hand (AbraConexaoVigiada opens)");
            }
        }
        for (const QString &f : funcoes) {
            const QRegularExpression abreResposta(QStringLiteral("\\b%1\\s*").arg(f) + argumentos + abre);
            if (abreResposta.match(t).hasMatch() && !conexaoLocal(f + QStringLiteral("()"), t))
                erros << it.key() + QStringLiteral(": opens the connection ") + f + QStringLiteral("() answers by hand");
        }
        for (auto m = emLugar.globalMatch(t); m.hasNext();)
            if (const QString aberta = m.next().captured(0); !conexaoLocal(aberta, t))
                erros << it.key() + QStringLiteral(": opens a connection made in place (AbraConexaoVigiada opens)");
        for (auto m = buscaAberta.globalMatch(t); m.hasNext();) {
            const QString chamada = m.next().captured(0);
            if (!chamada.contains(QRegularExpression(QStringLiteral(",\\s*false\\s*\\)$"))))
                erros << it.key() + QStringLiteral(": ") + chamada +
                             QStringLiteral(" opens a closed connection unwatched (pass false)");
        }
    }
    return erros;
}

// The code of a text: no comments, and its string and character literals emptied (a brace
// or a name inside one is no code).
QString soCodigo(const QString &Texto)
{
    static const QRegularExpression literal(QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\"|'(?:[^'\\\\\\n]|\\\\.)*'"));
    return semComentarios(QString(Texto).replace(literal, QStringLiteral("\"\"")));
}

// A function or lambda defined in a code text: its name ("]" for a lambda), the names of
// its parameters, its body.
struct TDefinicao {
    QString Nome;
    QStringList Parametros;
    QString Corpo;
};

// The names in a parameter list: the last name of each parameter, before its default (a
// function pointer's own name).
QStringList nomesDeParametros(const QString &Lista)
{
    QStringList partes;
    int nivel = 0;
    QString atual;
    for (const QChar c : Lista) {
        if (c == QLatin1Char('(') || c == QLatin1Char('<') || c == QLatin1Char('[') || c == QLatin1Char('{'))
            ++nivel;
        else if (c == QLatin1Char(')') || c == QLatin1Char('>') || c == QLatin1Char(']') || c == QLatin1Char('}'))
            --nivel;
        if (c == QLatin1Char(',') && nivel == 0) {
            partes << atual;
            atual.clear();
        } else {
            atual += c;
        }
    }
    partes << atual;
    static const QRegularExpression ponteiro(QStringLiteral("\\(\\s*[*&]\\s*(\\w+)\\s*\\)\\s*\\("));
    static const QRegularExpression ultimo(QStringLiteral("(\\w+)\\W*$"));
    QStringList r;
    for (const QString &p : std::as_const(partes)) {
        if (const auto m = ponteiro.match(p); m.hasMatch()) {
            r << m.captured(1);
            continue;
        }
        const QString semPadrao = p.section(QLatin1Char('='), 0, 0);
        if (const auto m = ultimo.match(semPadrao); m.hasMatch() && m.captured(1) != QLatin1String("void"))
            r << m.captured(1);
    }
    return r;
}

// The functions and lambdas defined in a code text (those nested in another too).
QList<TDefinicao> definicoes(const QString &Codigo)
{
    static const QRegularExpression cabeca(
        QStringLiteral("(operator\\s*\\(\\s*\\)|\\w+|\\])\\s*\\(((?:[^(){};]|\\{[^{};]*\\}|\\((?:[^()]|\\([^()]*\\))*\\))*)\\)"
                       "\\s*(?:(?:const|noexcept|mutable|override|final)\\b\\s*)*(?:->[^{};=]+)?\\{"));
    static const QSet<QString> controle = {QStringLiteral("if"), QStringLiteral("for"), QStringLiteral("while"),
                                           QStringLiteral("switch"), QStringLiteral("catch"), QStringLiteral("return")};
    QList<TDefinicao> r;
    for (auto m = cabeca.globalMatch(Codigo); m.hasNext();) {
        const auto x = m.next();
        if (controle.contains(x.captured(1)))
            continue;
        qsizetype fim = x.capturedEnd();
        for (int nivel = 1; fim < Codigo.size() && nivel > 0; ++fim) {
            if (Codigo.at(fim) == QLatin1Char('{'))
                ++nivel;
            else if (Codigo.at(fim) == QLatin1Char('}'))
                --nivel;
        }
        r.append({x.captured(1), nomesDeParametros(x.captured(2)), Codigo.mid(x.capturedEnd(), fim - x.capturedEnd())});
    }
    return r;
}

// The second watch routines: outside the watcher's home, a definition named vigiado (a
// function, a lambda, a macro), or a function or lambda that makes a watched wait (a
// TEsperaBanco on its stack, in an optional or on the heap) and, after it, calls one of its
// own parameters: a function its caller gave, run inside the wait. ombrix::vigiado is the
// one routine; a caller passes its steps to it.
QStringList vigiasForaDaFamilia(const TFontes &Fontes)
{
    static const QRegularExpression espera(
        QStringLiteral("\\bTEsperaBanco\\s*(?:\\w+\\s*)?[({]|<\\s*TEsperaBanco\\s*>|\\bnew\\s+TEsperaBanco\\b"));
    static const QRegularExpression outroNome(
        QStringLiteral("\\bvigiado\\s*=\\s*\\[|#\\s*define\\s+vigiado\\b|\\bfunction\\s*<[^;]*>\\s*vigiado\\b"));
    QStringList erros;
    for (auto it = Fontes.cbegin(); it != Fontes.cend(); ++it) {
        if (daAbertura(Fontes, it.key()))
            continue;
        const QString codigo = soCodigo(it.value());
        if (outroNome.match(codigo).hasMatch())
            erros << it.key() + QStringLiteral(": defines a vigiado of its own (ombrix::vigiado watches)");
        for (const TDefinicao &d : definicoes(codigo)) {
            if (d.Nome == QLatin1String("vigiado")) {
                erros << it.key() + QStringLiteral(": defines a vigiado of its own (ombrix::vigiado watches)");
                continue;
            }
            const auto feita = espera.match(d.Corpo);
            if (!feita.hasMatch())
                continue;
            const QString depois = d.Corpo.mid(feita.capturedStart());
            for (const QString &p : d.Parametros) {
                const QRegularExpression chamada(
                    QStringLiteral("(?<![\\w.])(?<!->)(?<!::)%1\\s*(?:\\)\\s*)?\\(|\\binvoke\\s*\\(\\s*(?:[\\w:]*forward\\s*<[^>]*>\\s*\\(\\s*)?%1\\b")
                        .arg(QRegularExpression::escape(p)));
                if (chamada.match(depois).hasMatch()) {
                    erros << it.key() + QStringLiteral(": ") + (d.Nome == QLatin1String("]") ? QStringLiteral("a lambda") : d.Nome) +
                                 QStringLiteral(" runs its caller's ") + p +
                                 QStringLiteral(" inside a wait of its own (ombrix::vigiado watches)");
                    break;
                }
            }
        }
    }
    return erros;
}

// The include cycles (strongly connected units) that hold a unit of the family.
QStringList ciclosDaFamilia(const TFontes &Fontes)
{
    static const QRegularExpression inclusao(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                             QRegularExpression::MultilineOption);
    QMap<QString, QSet<QString>> grafo;
    for (auto it = Fontes.cbegin(); it != Fontes.cend(); ++it) {
        const QString u = unidade(Fontes, it.key());
        QSet<QString> &usa = grafo[u];
        for (auto m = inclusao.globalMatch(it.value()); m.hasNext();) {
            const QString incluido = m.next().captured(1);
            if (!Fontes.contains(incluido))
                continue;
            const QString v = unidade(Fontes, incluido);
            if (v != u)
                usa.insert(v);
        }
    }
    // The units that a family unit reaches, and those that reach it back.
    QStringList erros;
    for (const QString &u : kFamilia) {
        if (!grafo.contains(u))
            continue;
        QSet<QString> vistos;
        QStringList fila{u};
        QMap<QString, QString> veioDe;
        while (!fila.isEmpty()) {
            const QString a = fila.takeFirst();
            for (const QString &b : grafo.value(a)) {
                if (b == u) {
                    QStringList caminho{u};
                    for (QString p = a; p != u; p = veioDe.value(p))
                        caminho.insert(1, p);
                    erros << caminho.join(QStringLiteral(" -> ")) + QStringLiteral(" -> ") + u;
                    fila.clear();
                    break;
                }
                if (!vistos.contains(b)) {
                    vistos.insert(b);
                    veioDe.insert(b, a);
                    fila << b;
                }
            }
        }
    }
    return erros;
}

} // namespace

class TstSessao : public QObject
{
    Q_OBJECT
    TFontes m_fontes;

private slots:
    void initTestCase()
    {
        m_fontes = estrutura::leFontes();
        QVERIFY(m_fontes.contains(QStringLiteral("core/qvuesperabanco.h")));
        QVERIFY(m_fontes.contains(QStringLiteral("core/qvuesperabanco_conexao.cpp")));
    }

    void umaAbertura()
    {
        const QStringList erros = aberturasForaDaFamilia(m_fontes);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    void umaVigia()
    {
        const QStringList erros = vigiasForaDaFamilia(m_fontes);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    void semCicloNaFamilia()
    {
        const QStringList erros = ciclosDaFamilia(m_fontes);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // The checks refuse what they are there for.
    void aberturaPlantada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("recusa");
        QTest::newRow("watched opening") << QStringLiteral("TEsperaBanco e(db, TEsperaBanco::Tipo::Abertura);\nbool ok = db.open();") << true;
        QTest::newRow("by hand") << QStringLiteral("QSqlDatabase db = QSqlDatabase::addDatabase(\"QPSQL\", n);\ndb.open();") << true;
        QTest::newRow("by hand, reference") << QStringLiteral("void f(QSqlDatabase &k) { k.open(); }") << true;
        QTest::newRow("fetched open") << QStringLiteral("QSqlDatabase db = QSqlDatabase::database(nome);") << true;
        QTest::newRow("fetched open, default") << QStringLiteral("QSqlDatabase::database(Nome(x));") << true;
        QTest::newRow("fetched closed") << QStringLiteral("QSqlDatabase db = QSqlDatabase::database(Nome(x), false);") << false;
        QTest::newRow("local table") << QStringLiteral("QSqlDatabase db = QSqlDatabase::addDatabase(\"QSQLITE\", n);\ndb.open();") << false;
        // A local table beside a server connection: only the local one is exempt.
        QTest::newRow("local and server") << QStringLiteral("QSqlDatabase l = QSqlDatabase::addDatabase(\"QSQLITE\", a);\nl.open();\n"
                                                            "QSqlDatabase s = QSqlDatabase::addDatabase(\"QPSQL\", b);\ns.open();")
                                          << true;
        QTest::newRow("one name, local then server")
            << QStringLiteral("QSqlDatabase db = QSqlDatabase::addDatabase(\"QSQLITE\", a);\ndb.open();\n"
                              "db = QSqlDatabase::cloneDatabase(origem, b);\ndb.open();")
            << true;
        QTest::newRow("fetched by a local name") << QStringLiteral("struct L {\n  L() { QSqlDatabase::addDatabase(QStringLiteral(\"QSQLITE\"), m_nome); }\n"
                                                                   "  QSqlDatabase db() const { return QSqlDatabase::database(m_nome, false); }\n};\n"
                                                                   "void f(L &l) { QSqlDatabase db = l.db(); db.open(); }")
                                                 << false;
        QTest::newRow("user and password") << QStringLiteral("void f(QSqlDatabase db) { db.open(u, s); }") << true;
        QTest::newRow("made in place") << QStringLiteral("QSqlDatabase::addDatabase(\"QPSQL\", n).open();") << true;
        QTest::newRow("cloned in place") << QStringLiteral("QSqlDatabase::cloneDatabase(origem, n).open();") << true;
        QTest::newRow("auto") << QStringLiteral("auto db = QSqlDatabase::cloneDatabase(origem, n);\ndb.open();") << true;
        QTest::newRow("pointer") << QStringLiteral("void f(QSqlDatabase *p) { p->open(); }") << true;
        QTest::newRow("a function's answer") << QStringLiteral("QSqlDatabase TDados::SQLConnection() const;\n"
                                                               "void f(TDados &d) { d.SQLConnection().open(); }")
                                             << true;
        QTest::newRow("named in a comment") << QStringLiteral("// never QSqlDatabase db; db.open();\nint x;") << false;
        QTest::newRow("the opener") << QStringLiteral("QSqlError e;\nAbraConexaoVigiada(db, d, &e);") << false;
    }
    void aberturaPlantada()
    {
        QFETCH(QString, texto);
        QFETCH(bool, recusa);
        TFontes f{{QStringLiteral("tasks/qvuplantada.cpp"), texto}};
        QCOMPARE(!aberturasForaDaFamilia(f).isEmpty(), recusa);
    }

    // A member declared in the class's header, opened in its source.
    void membroPlantado()
    {
        TFontes f{{QStringLiteral("tasks/qvuplantada.h"), QStringLiteral("class T {\n    QSqlDatabase m_db;\n};")},
                  {QStringLiteral("tasks/qvuplantada.cpp"),
                   QStringLiteral("#include \"tasks/qvuplantada.h\"\nvoid T::f() { m_db.open(); }")}};
        QVERIFY(!aberturasForaDaFamilia(f).isEmpty());
        f.insert(QStringLiteral("tasks/qvuplantada.cpp"),
                 QStringLiteral("#include \"tasks/qvuplantada.h\"\nvoid T::f() { AbraConexaoVigiada(m_db, d, &e); }"));
        QVERIFY(aberturasForaDaFamilia(f).isEmpty());
    }

    // A second watch routine is refused; a wait around a function's own statements, and a
    // caller's steps given to the one routine, pass.
    void vigiaPlantada_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("recusa");
        const QString ferramenta = QStringLiteral("tools/qvuplantada.cpp");
        const QString propria = QStringLiteral("template <typename F>\nauto vigiado(QSqlDatabase db, F &&f, int Limite = 0)\n{\n"
                                               "    TEsperaBanco espera(db, TEsperaBanco::Tipo::Comando, Limite);\n"
                                               "    try {\n        return f();\n    } catch (const ombrix::Erro &) {\n"
                                               "        if (espera.Interrompida())\n            throw TFalhaSql(espera.Motivo());\n"
                                               "        throw;\n    }\n}");
        QTest::newRow("a vigiado of its own") << ferramenta << propria << true;
        QTest::newRow("in core, outside the home") << QStringLiteral("core/qvucache.cpp") << propria << true;
        QTest::newRow("the home") << QStringLiteral("core/qvuesperabanco.h") << propria << false;
        QTest::newRow("another name") << ferramenta
                                      << QStringLiteral("template <typename F>\nvoid vigiada(TQueryServidor &c, F &&Roda)\n{\n"
                                                        "    TEsperaBanco espera(c.Conexao());\n    Roda();\n}")
                                      << true;
        QTest::newRow("std::function") << ferramenta
                                       << QStringLiteral("bool roda(QSqlDatabase db, const std::function<bool()> &Passo) {\n"
                                                         "    TEsperaBanco e(db);\n    return Passo();\n}")
                                       << true;
        QTest::newRow("forwarded") << ferramenta
                                   << QStringLiteral("template <class F> void w(const QSqlDatabase &db, F &&f) "
                                                     "{ TEsperaBanco e{db}; std::forward<F>(f)(); }")
                                   << true;
        QTest::newRow("invoked") << ferramenta
                                 << QStringLiteral("template <class F> auto w(QSqlDatabase db, F f) -> decltype(f()) "
                                                   "{ TEsperaBanco e(db); return std::invoke(f); }")
                                 << true;
        QTest::newRow("generic lambda") << ferramenta
                                        << QStringLiteral("void T::g() {\n    auto vigia = [&](auto &&Passo) { TEsperaBanco e(m_db); "
                                                          "return Passo(); };\n    vigia([&] { q.exec(); });\n}")
                                        << true;
        QTest::newRow("optional wait") << ferramenta
                                       << QStringLiteral("template <typename F> void w(QSqlDatabase db, F f) {\n"
                                                         "    std::optional<TEsperaBanco> e;\n    e.emplace(db);\n    f();\n}")
                                       << true;
        QTest::newRow("function pointer") << ferramenta
                                          << QStringLiteral("void w(QSqlDatabase db, void (*Passo)(int)) "
                                                            "{ auto e = std::make_unique<TEsperaBanco>(db); Passo(1); }")
                                          << true;
        QTest::newRow("a functor") << ferramenta
                                   << QStringLiteral("struct V {\n    QSqlDatabase db;\n    template <typename F> auto operator()(F &&f) const "
                                                     "{ TEsperaBanco e(db); return f(); }\n};")
                                   << true;
        QTest::newRow("vigiado forwarding") << ferramenta
                                            << QStringLiteral("template <typename F>\nauto vigiado(QSqlDatabase db, F &&f) "
                                                              "{ return ombrix::vigiado(db, f); }")
                                            << true;
        QTest::newRow("vigiado, a lambda") << ferramenta
                                           << QStringLiteral("auto vigiado = [&](auto &&f) { return ombrix::vigiado(db, f); };")
                                           << true;
        QTest::newRow("vigiado, a macro") << ferramenta << QStringLiteral("#define vigiado(db, f) ombrix::vigiado(db, f)") << true;
        QTest::newRow("own statements") << ferramenta
                                        << QStringLiteral("bool f(QSqlDatabase db, const QString &s) {\n    TEsperaBanco espera(db);\n"
                                                          "    QSqlQuery q(db);\n    return q.exec(s);\n}")
                                        << false;
        QTest::newRow("own steps in a lambda") << ferramenta
                                               << QStringLiteral("void f(QSqlDatabase db, int n) {\n    TEsperaBanco e(db, TEsperaBanco::Tipo::Comando, n);\n"
                                                                 "    auto passo = [&] { q.exec(); };\n    passo();\n}")
                                               << false;
        QTest::newRow("a caller's function, no wait") << ferramenta
                                                      << QStringLiteral("template <typename F> void cada(const QList<int> &l, F &&f) "
                                                                        "{ for (int x : l) f(x); }")
                                                      << false;
        QTest::newRow("before the wait") << ferramenta
                                         << QStringLiteral("template <typename F> void w(QSqlDatabase db, F &&Antes) {\n"
                                                           "    Antes();\n    TEsperaBanco e(db);\n    q.exec();\n}")
                                         << false;
        QTest::newRow("the one routine") << ferramenta
                                         << QStringLiteral("using ombrix::vigiado;\nvoid f(QSqlDatabase db) "
                                                           "{ vigiado(db, [&](const TEsperaBanco &) { q.exec(); }); }")
                                         << false;
        QTest::newRow("steps given to it") << ferramenta
                                           << QStringLiteral("template <typename F>\nvoid vigiaPasso(const QSqlDatabase &db, F &&Passo)\n{\n"
                                                             "    ombrix::vigiado(db, [&] { Passo(); }, {.SeEncerrado = QStringLiteral(\"{\")});\n}")
                                           << false;
        QTest::newRow("a member call") << ferramenta
                                       << QStringLiteral("void f(QSqlDatabase db, TQuery &q) { TEsperaBanco e(db); q.exec(); m.q(); }")
                                       << false;
        QTest::newRow("in a comment or a text")
            << ferramenta
            << QStringLiteral("// template <typename F> auto vigiado(QSqlDatabase db, F &&f) { TEsperaBanco e(db); f(); }\n"
                              "const char *t = \"auto vigiado(F f) { TEsperaBanco e(db); f(); }\";")
            << false;
    }
    void vigiaPlantada()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, texto);
        QFETCH(bool, recusa);
        const TFontes f{{arquivo, texto}};
        const QStringList erros = vigiasForaDaFamilia(f);
        QVERIFY2(erros.isEmpty() != recusa, qPrintable(erros.join(QLatin1Char('\n'))));
    }

    void cicloPlantado()
    {
        TFontes f{{QStringLiteral("core/qvuesperabanco.h"), QString()},
                  {QStringLiteral("core/qvuesperabanco.cpp"), QStringLiteral("#include \"core/qvuexecconsulta.h\"")},
                  {QStringLiteral("core/qvuexecconsulta.h"), QStringLiteral("#include \"core/qvuesperabanco.h\"")}};
        QVERIFY(!ciclosDaFamilia(f).isEmpty());
        // A part of the unit in a file of its own is the unit.
        f.remove(QStringLiteral("core/qvuesperabanco.cpp"));
        f.insert(QStringLiteral("core/qvuesperabanco_conexao.cpp"), QStringLiteral("#include \"core/qvuexecconsulta.h\""));
        QVERIFY(!ciclosDaFamilia(f).isEmpty());
        f.insert(QStringLiteral("core/qvuexecconsulta.h"), QString());
        QVERIFY(ciclosDaFamilia(f).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstSessao)
#include "tst_sessao.moc"
