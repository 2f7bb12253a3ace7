// The layers of the suite: every source file's includes, and every library's links,
// against the one table of cmake/layers.txt. A new upward include (core -> query, a logic
// file -> a form, a logic library -> Qt Widgets) fails here.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>

namespace {

// The table: file rules in order (first match owns a file), uses, and the libraries
// that may use widgets.
struct TTabela {
    struct Regra {
        QString biblioteca;
        QRegularExpression padrao;
    };
    QList<Regra> regras;
    QMap<QString, QStringList> usa;
    QSet<QString> comWidgets;

    QString bibliotecaDe(const QString &caminho) const
    {
        for (const Regra &r : regras)
            if (r.padrao.match(caminho).hasMatch())
                return r.biblioteca;
        return {};
    }

    // The library and every library it reaches through its uses.
    QSet<QString> alcance(const QString &biblioteca) const
    {
        QSet<QString> vistos{biblioteca};
        QStringList fila{biblioteca};
        while (!fila.isEmpty())
            for (const QString &u : usa.value(fila.takeFirst()))
                if (!vistos.contains(u)) {
                    vistos.insert(u);
                    fila << u;
                }
        return vistos;
    }
};

QRegularExpression padraoDe(const QString &glob)
{
    QString rx = QRegularExpression::escape(glob);
    rx.replace(QStringLiteral("\\*"), QStringLiteral("[^/]*"));
    return QRegularExpression(QLatin1Char('^') + rx + QLatin1Char('$'));
}

TTabela leTabela(const QString &texto)
{
    TTabela t;
    for (QString linha : texto.split(QLatin1Char('\n'))) {
        linha = linha.trimmed();
        if (linha.startsWith(QLatin1Char('[')))
            break; // the sections after the libraries (the allow-list of globals)
        if (linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        QStringList toks = linha.split(QRegularExpression(QStringLiteral("\\s+")));
        const QString lib = toks.takeFirst();
        QStringList &usa = t.usa[lib];
        for (const QString &tok : std::as_const(toks)) {
            if (tok.contains(QLatin1Char('/')))
                t.regras.append({lib, padraoDe(tok)});
            else if (tok == QLatin1String("widgets"))
                t.comWidgets.insert(lib);
            else if (!usa.contains(tok))
                usa << tok;
        }
    }
    return t;
}

// Headers of Qt Widgets and of the modules built on it.
QSet<QString> cabecalhosWidgets()
{
    QSet<QString> h;
    const QString base = QLibraryInfo::path(QLibraryInfo::HeadersPath);
    for (const char *modulo : {"QtWidgets", "QtPrintSupport", "QtCharts"}) {
        const QString m = QString::fromLatin1(modulo);
        h.insert(m);
        for (const QString &f : QDir(base + QLatin1Char('/') + m).entryList(QDir::Files)) {
            h.insert(f);
            h.insert(m + QLatin1Char('/') + f);
        }
    }
    return h;
}

// What breaks the table in one file: "file: include (library -> library)".
QStringList violacoes(const TTabela &t, const QString &arquivo, const QString &texto, const QSet<QString> &widgets)
{
    static const QRegularExpression inclusao(QStringLiteral("^\\s*#\\s*include\\s*([\"<])([^\">]+)[\">]"),
                                             QRegularExpression::MultilineOption);
    QStringList erros;
    const QString lib = t.bibliotecaDe(arquivo);
    if (lib.isEmpty())
        return erros;
    const QSet<QString> alcance = t.alcance(lib);
    for (auto it = inclusao.globalMatch(texto); it.hasNext();) {
        const auto m = it.next();
        const QString alvo = m.captured(2);
        if (m.captured(1) == QLatin1String("\"")) {
            const QString destino = t.bibliotecaDe(alvo);
            if (!destino.isEmpty() && !alcance.contains(destino))
                erros << QStringLiteral("%1: \"%2\" (%3 -> %4)").arg(arquivo, alvo, lib, destino);
        } else if (!t.comWidgets.contains(lib) && widgets.contains(alvo)) {
            erros << QStringLiteral("%1: <%2> (%3 is logic: no widgets)").arg(arquivo, alvo, lib);
        }
    }
    return erros;
}

// What breaks the table in the links ("library dep dep ..." per line).
QStringList violacoesLigacao(const TTabela &t, const QString &ligacoes)
{
    static const QSet<QString> qtWidgets{QStringLiteral("Qt6::Widgets"), QStringLiteral("Qt6::PrintSupport"),
                                         QStringLiteral("Qt6::Charts")};
    QStringList erros;
    for (const QString &linha : ligacoes.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList toks = linha.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString lib = toks.takeFirst();
        const QSet<QString> alcance = t.alcance(lib);
        for (const QString &dep : std::as_const(toks)) {
            if (dep.startsWith(QLatin1String("ombrix_")) && !alcance.contains(dep))
                erros << QStringLiteral("%1 links %2").arg(lib, dep);
            if (qtWidgets.contains(dep) && !t.comWidgets.contains(lib))
                erros << QStringLiteral("%1 links %2 (logic: no widgets)").arg(lib, dep);
        }
    }
    return erros;
}

QString le(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

const QString kRaiz = QStringLiteral(OMBRIX_SOURCE_DIR);

// The programs that run a saved analysis without a person (the task runner, the packer,
// the command-line query) and the run they share: their files, and the headers of the
// main form and of the workstation's shell that none of them may include. They run an
// analysis without building or driving the main window.
struct TSemJanela {
    const char *programa;
    QStringList arquivos;
};
const QList<TSemJanela> &semJanela()
{
    static const QList<TSemJanela> l = {
        {"task runner",
         {QStringLiteral("tasks/qvuexecutortarefas.*"), QStringLiteral("tasks/qvuexecutortarefas_comum.h"),
          QStringLiteral("tasks/qvubasetarefas.*"), QStringLiteral("tasks/qvuexecucaotarefa.*"),
          QStringLiteral("tasks/qvuconclusaotarefa.*")}},
        {"analysis run", {QStringLiteral("formats/qvuexecanalise.*"), QStringLiteral("formats/qvupacoteanalise.*"),
                          QStringLiteral("core/qvusessaosemjanela.*")}},
        {"packer", {QStringLiteral("editions/empacota/*"), QStringLiteral("editions/workstation/empacota.*")}},
        {"command-line query", {QStringLiteral("editions/consulta/*"), QStringLiteral("query/qvuconsultacli.*")}},
    };
    return l;
}
const QStringList kJanelaPrincipal = {QStringLiteral("shell/qvfmain.h"), QStringLiteral("core/qvfpagina.h"),
                                      QStringLiteral("editions/workstation/estacao.h"),
                                      QStringLiteral("editions/workstation/paginas.h"),
                                      QStringLiteral("editions/workstation/tarefas.h")};

// The includes of the main form or the shell in a file of those programs.
QStringList inclusoesDaJanela(const QString &arquivo, const QString &texto)
{
    static const QRegularExpression inclusao(QStringLiteral("^\\s*#\\s*include\\s*\"([^\"]+)\""),
                                             QRegularExpression::MultilineOption);
    QStringList erros;
    for (const TSemJanela &p : semJanela()) {
        bool dele = false;
        for (const QString &a : p.arquivos)
            dele = dele || padraoDe(a).match(arquivo).hasMatch();
        if (!dele)
            continue;
        for (auto it = inclusao.globalMatch(texto); it.hasNext();) {
            const QString alvo = it.next().captured(1);
            if (kJanelaPrincipal.contains(alvo))
                erros << QStringLiteral("%1 (%2): \"%3\"").arg(arquivo, QLatin1String(p.programa), alvo);
        }
    }
    return erros;
}

// ---------------------------------------------------------------------------------------
// Mutable globals: variables at namespace scope, and variables declared `static` or
// `thread_local` in a class or a function, that are not const. Every one lives in the
// allow-list of cmake/layers.txt (its section "[globais]": "<file> <name> <name>...").

// The text with comments, string and character literals and preprocessor lines blanked
// (a literal keeps its quotes, so braces and semicolons inside it never count).
QString codigoSemTexto(const QString &t)
{
    QString r;
    r.reserve(t.size());
    const qsizetype n = t.size();
    qsizetype i = 0;
    bool inicioLinha = true;
    while (i < n) {
        const QChar c = t[i];
        if (c == QLatin1Char('/') && i + 1 < n && t[i + 1] == QLatin1Char('/')) {
            while (i < n && t[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && t[i + 1] == QLatin1Char('*')) {
            const qsizetype f = t.indexOf(QLatin1String("*/"), i + 2);
            i = f < 0 ? n : f + 2;
            r += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('R') && i + 1 < n && t[i + 1] == QLatin1Char('"')) {
            const qsizetype abre = t.indexOf(QLatin1Char('('), i + 2);
            if (abre > 0) {
                const QString fim = QLatin1Char(')') + t.mid(i + 2, abre - i - 2) + QLatin1Char('"');
                const qsizetype f = t.indexOf(fim, abre);
                i = f < 0 ? n : f + fim.size();
                r += QLatin1String("\"\"");
                continue;
            }
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && t[j] != c && t[j] != QLatin1Char('\n'))
                j += t[j] == QLatin1Char('\\') ? 2 : 1;
            i = j + 1;
            r += c;
            r += c;
            continue;
        }
        if (c == QLatin1Char('#') && inicioLinha) {
            while (i < n && t[i] != QLatin1Char('\n'))
                i += t[i] == QLatin1Char('\\') ? 2 : 1;
            continue;
        }
        if (c == QLatin1Char('\n'))
            inicioLinha = true;
        else if (!c.isSpace())
            inicioLinha = false;
        r += c;
        ++i;
    }
    return r;
}

// The names one declaration makes mutable, or none (a function, a type, a constant).
// EmFuncao: the declaration stands in a function body, where "static T x(args);" can only
// be a variable built with parentheses (a function declared there is never static).
QStringList nomesMutaveis(QString d, bool soEstaticas, bool EmFuncao = false)
{
    static const QRegularExpression espacos(QStringLiteral("\\s+"));
    static const QRegularExpression naoVariavel(QStringLiteral(
        "^(using|typedef|template|class|struct|enum|union|namespace|friend|static_assert|extern|return|goto|case|"
        "default|public|private|protected|signals|slots|Q_[A-Z_]+|QT_[A-Z_]+)\\b"));
    static const QRegularExpression armazenamento(QStringLiteral("^((static|inline|thread_local|constinit|mutable)\\s+)+"));
    static const QRegularExpression constante(QStringLiteral("\\b(const|constexpr)\\b"));
    static const QRegularExpression estatica(QStringLiteral("^(static|thread_local|inline\\s+static)\\b"));
    static const QRegularExpression nome(QStringLiteral("([A-Za-z_][\\w:]*)\\s*(\\[[^\\]]*\\]\\s*)*$"));
    static const QRegularExpression rotulo(QStringLiteral("^\\s*((public|private|protected)(\\s+(slots|Q_SLOTS))?|signals|Q_SIGNALS)\\s*:(?!:)"));
    d = d.remove(rotulo).replace(espacos, QStringLiteral(" ")).trimmed();
    if (d.isEmpty() || naoVariavel.match(d).hasMatch() || (soEstaticas && !estatica.match(d).hasMatch()))
        return {};
    d.remove(armazenamento);
    // The declarators, up to an initializer; split at the commas outside brackets.
    // In a function body a declarator's arguments in parentheses are its initializer too.
    QStringList partes{QString()};
    int fundo = 0;
    bool argumentosIniciais = false;
    for (const QChar c : std::as_const(d)) {
        if (fundo == 0 && (c == QLatin1Char('=') || c == QLatin1Char('{')))
            break;
        if (EmFuncao && fundo == 0 && c == QLatin1Char('('))
            argumentosIniciais = true;
        if (c == QLatin1Char('(') || c == QLatin1Char('<') || c == QLatin1Char('['))
            ++fundo;
        else if (c == QLatin1Char(')') || c == QLatin1Char('>') || c == QLatin1Char(']'))
            --fundo;
        if (fundo == 0 && c == QLatin1Char(',')) {
            partes << QString();
            argumentosIniciais = false;
        } else if (!argumentosIniciais) {
            partes.last() += c;
        }
    }
    // Elsewhere a function, or a variable built with parentheses (not told apart there:
    // taken as a function), has parentheses outside its template arguments.
    static const QRegularExpression argumentos(QStringLiteral("<[^<>]*>"));
    QString tipo = partes.first();
    while (tipo.contains(argumentos))
        tipo.remove(argumentos);
    if (constante.match(tipo).hasMatch() || tipo.contains(QLatin1Char('(')))
        return {};
    QStringList nomes;
    for (int k = 0; k < partes.size(); ++k) {
        const QString p = partes[k].trimmed();
        const auto m = nome.match(p);
        // The first declarator needs a type before its name.
        if (!m.hasMatch() || (k == 0 && m.capturedStart(1) == 0))
            continue;
        nomes << m.captured(1);
    }
    return nomes;
}

// Whether the text before a "{" opens the body of a class (struct, union): the rest open
// a function body, a lambda's, a statement's or an initializer.
bool abreCorpoDeClasse(const QString &Cabeca)
{
    static const QRegularExpression classe(QStringLiteral("\\b(class|struct|union)\\b[^()=]*$"));
    return classe.match(Cabeca).hasMatch();
}

// The mutable statics declared in a body (without its braces), in its nested bodies too.
QStringList estaticasDoCorpo(const QString &Corpo, bool DeClasse)
{
    QStringList nomes;
    QString instrucao;
    const qsizetype n = Corpo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Corpo[i];
        if (c == QLatin1Char('{')) {
            // What comes before it may declare a variable with a braced initializer.
            nomes << nomesMutaveis(instrucao, true, !DeClasse);
            int fundo = 1;
            qsizetype j = i + 1;
            for (; j < n && fundo > 0; ++j)
                fundo += Corpo[j] == QLatin1Char('{') ? 1 : Corpo[j] == QLatin1Char('}') ? -1 : 0;
            nomes << estaticasDoCorpo(Corpo.mid(i + 1, j - i - 2), abreCorpoDeClasse(instrucao));
            instrucao.clear();
            i = j - 1;
        } else if (c == QLatin1Char(';') || c == QLatin1Char('}')) {
            nomes << nomesMutaveis(instrucao, true, !DeClasse);
            instrucao.clear();
        } else {
            instrucao += c;
        }
    }
    nomes << nomesMutaveis(instrucao, true, !DeClasse);
    return nomes;
}

// The mutable globals of one source file, by name.
QStringList globaisMutaveis(const QString &fonte)
{
    static const QRegularExpression cabecaNamespace(
        QStringLiteral("(^|[\\s;])(namespace(\\s+[\\w:]+)?|extern\\s*\"\")\\s*$"));
    const QString t = codigoSemTexto(fonte);
    QStringList nomes;
    QString declaracao;
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = t[i];
        if (c == QLatin1Char('{')) {
            if (cabecaNamespace.match(declaracao).hasMatch()) {
                declaracao.clear();
                ++i;
                continue;
            }
            // A body (class, function, initializer): its own statements are looked at for
            // statics only.
            int fundo = 1;
            qsizetype j = i + 1;
            for (; j < n && fundo > 0; ++j)
                fundo += t[j] == QLatin1Char('{') ? 1 : t[j] == QLatin1Char('}') ? -1 : 0;
            nomes << estaticasDoCorpo(t.mid(i + 1, j - i - 2), abreCorpoDeClasse(declaracao));
            declaracao += QLatin1String(" {} ");
            i = j;
            while (i < n && t[i].isSpace())
                ++i;
            // Only an initializer or a type ends in ";" or "," after its body.
            if (i >= n || !QStringLiteral(";,=)").contains(t[i]))
                declaracao.clear();
            continue;
        }
        if (c == QLatin1Char('}')) {
            declaracao.clear();
        } else if (c == QLatin1Char(';')) {
            nomes << nomesMutaveis(declaracao, false);
            declaracao.clear();
        } else {
            declaracao += c;
        }
        ++i;
    }
    return nomes;
}

// An allow-list of cmake/layers.txt (its section Secao, "[globais]" or "[nomes]"): file ->
// names. An entry ends with its reason ("# ..."); the files of the entries without one go
// to SemMotivo.
QMap<QString, QStringList> leListaPermitidos(const QString &texto, const QString &Secao, QStringList *SemMotivo = nullptr)
{
    QMap<QString, QStringList> l;
    bool naSecao = false;
    for (QString linha : texto.split(QLatin1Char('\n'))) {
        linha = linha.trimmed();
        if (linha.startsWith(QLatin1Char('['))) {
            naSecao = linha == Secao;
            continue;
        }
        if (!naSecao || linha.isEmpty() || linha.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype motivo = linha.indexOf(QLatin1Char('#'));
        if (motivo < 0 || linha.mid(motivo + 1).trimmed().isEmpty()) {
            if (SemMotivo)
                *SemMotivo << linha.section(QLatin1Char(' '), 0, 0);
        }
        if (motivo >= 0)
            linha = linha.left(motivo).trimmed();
        QStringList toks = linha.split(QRegularExpression(QStringLiteral("\\s+")));
        const QString arquivo = toks.takeFirst();
        l[arquivo] << toks;
    }
    return l;
}
QMap<QString, QStringList> leGlobaisPermitidos(const QString &texto, QStringList *SemMotivo = nullptr)
{
    return leListaPermitidos(texto, QStringLiteral("[globais]"), SemMotivo);
}

// ---------------------------------------------------------------------------------------
// Lookups of a child by its object name (findChild or findChildren, or a comparison with
// objectName(), by a name in quotes, from a table or in a loop over the children; see
// buscasPorNome). A name is the component's name for people and tests: code that needs an object
// keeps a pointer to it, asks the page (TPagina and its capabilities) or finds the child by
// its class, so renaming a widget never silently turns a step off. The few kept are in the
// allow-list of cmake/layers.txt (its section "[nomes]": "<file> <name> <name>...").

// At most this many lookups by name stay in the whole code (pairs of file and name).
constexpr int kMaximoBuscasPorNome = 5;

// The names looked up in one source file, one per lookup, in order. A lookup is a
// findChild or findChildren, or a comparison with objectName(); its name is
// - the literal, when the name is in quotes;
// - the expression ("b.nome", "l.*Destino"), when it is a field of a record: a row of a
//   table of names;
// - the variable, for a comparison inside a loop over the children or actions of an
//   object: a walk over a list of names.
// A name held in a variable of its own (an object's own child by a name it gave) is not a
// lookup by name. Lines that are comments are skipped.
QStringList buscasPorNome(const QString &Fonte)
{
    // What may wrap the name: QStringLiteral(, QLatin1String(, QString::fromLatin1(, ...
    const QString envolto = QStringLiteral(
        "(?:(?:QStringLiteral|QLatin1String(?:View)?|QString(?:::fromLatin1|::fromUtf8)?)\\s*\\(\\s*|u8?(?=\"))?");
    const QString literal = QStringLiteral("\"([^\"]*)\"");
    const QString campo = QStringLiteral("(\\w+\\s*(?:\\.\\*?|->\\*?)\\s*\\w+)\\b(?!\\s*\\()");
    const QString busca = QStringLiteral("\\bfindChild(?:ren)?\\s*<[^>]*>\\s*\\(\\s*");
    const QString nome = QStringLiteral("objectName\\s*\\(\\s*\\)");
    static const QRegularExpression porNome(
        QStringLiteral("%1%2(?:%3|%4)|%5\\s*[!=]=\\s*%2(?:%3|%4|(\\w+)\\b(?!\\s*(?:[.(]|->)))|%2(?:%3|%4)\\s*\\)?\\s*[!=]=\\s*[\\w.>-]*%5")
            .arg(busca, envolto, literal, campo, nome));
    static const QRegularExpression laco(
        QStringLiteral("\\bfor\\s*\\([^;]*:[^;]*\\b(?:actions|children|findChildren)\\b"));
    QStringList nomes;
    const QStringList linhas = Fonte.split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < linhas.size(); ++n) {
        const QString &linha = linhas.at(n);
        const QString t = linha.trimmed();
        if (t.startsWith(QLatin1String("//")) || t.startsWith(QLatin1Char('*')) || t.startsWith(QLatin1String("/*")))
            continue;
        for (auto it = porNome.globalMatch(linha); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            for (int g : {1, 2, 3, 4, 6, 7})
                if (m.capturedStart(g) >= 0)
                    nomes << m.captured(g).remove(QLatin1Char(' '));
            // A plain variable counts only inside a loop over the children (this line or
            // the two before).
            if (m.capturedStart(5) >= 0) {
                bool emLaco = false;
                for (qsizetype k = std::max<qsizetype>(0, n - 2); k <= n; ++k)
                    emLaco = emLaco || laco.match(linhas.at(k)).hasMatch();
                if (emLaco)
                    nomes << m.captured(5);
            }
        }
    }
    return nomes;
}


// The shell and its pages, read as text: the components of the main form, the page
// classes, and the uses of both from elsewhere.
const QRegularExpression &membroPonteiro()
{
    // "QToolButton *a = nullptr, *b;" or "TGrid *Grid = nullptr;": a pointer data member.
    static const QRegularExpression rx(QStringLiteral("^\\s*(?:const\\s+)?([A-Z]\\w*)\\s*\\*\\s*(\\w+)\\s*(?:=[^;,()]*)?"
                                                      "((?:,\\s*\\*\\s*\\w+\\s*(?:=[^;,()]*)?)*);"),
                                       QRegularExpression::MultilineOption);
    return rx;
}

// The body of class Classe in a header (empty when the header has none).
QString corpoDaClasse(const QString &Texto, const QString &Classe)
{
    const QRegularExpression inicio(QStringLiteral("\\bclass\\s+%1\\b[^;{]*\\{").arg(Classe));
    const auto m = inicio.match(Texto);
    if (!m.hasMatch())
        return {};
    int nivel = 1;
    for (qsizetype i = m.capturedEnd(); i < Texto.size(); ++i) {
        if (Texto.at(i) == QLatin1Char('{'))
            ++nivel;
        else if (Texto.at(i) == QLatin1Char('}') && --nivel == 0)
            return Texto.mid(m.capturedEnd(), i - m.capturedEnd());
    }
    return {};
}

// The pointer data members to Qt or widget classes of a class body, by access: the
// public ones and the others. Nested braces (inline bodies, nested types) are skipped.
struct TMembrosPonteiro {
    QStringList publicos, outros;
};
TMembrosPonteiro membrosPonteiro(const QString &Corpo, bool ComecaPublico = false)
{
    TMembrosPonteiro r;
    QString plano;
    int nivel = 0;
    for (const QChar c : Corpo) {
        if (c == QLatin1Char('{'))
            ++nivel;
        else if (c == QLatin1Char('}'))
            --nivel, plano += QLatin1Char(';');
        else if (nivel == 0)
            plano += c;
    }
    static const QRegularExpression acesso(QStringLiteral("^\\s*(public|protected|private|signals|public slots|private slots)\\s*:"),
                                           QRegularExpression::MultilineOption);
    bool publico = ComecaPublico;
    qsizetype pos = 0;
    auto trecho = [&](qsizetype fim) {
        static const QRegularExpression comentario(QStringLiteral("//[^\n]*"));
        QString t = plano.mid(pos, fim - pos);
        t.remove(comentario);
        // "QToolButton *a, *b;" and "QList<QLabel *> a, b;" (a list of widgets is as open as
        // the widgets): the type, the first name, then the others.
        static const QRegularExpression lista(
            QStringLiteral("^\\s*(?:QList|QVector|std::vector)\\s*<\\s*(?:const\\s+)?([A-Z]\\w*)\\s*\\*\\s*>\\s*(\\w+)"
                           "((?:\\s*,\\s*\\w+)*)\\s*(?:\\{[^;]*|=[^;]*)?;"),
            QRegularExpression::MultilineOption);
        static const QRegularExpression outroPonteiro(QStringLiteral("\\*\\s*(\\w+)")), outroNome(QStringLiteral("(\\w+)"));
        for (const auto &[rx, outro] : {std::pair{&membroPonteiro(), &outroPonteiro}, std::pair{&lista, &outroNome}})
            for (auto it = rx->globalMatch(t); it.hasNext();) {
                const auto m = it.next();
                if (!m.captured(1).startsWith(QLatin1Char('Q')) && !m.captured(1).startsWith(QLatin1Char('T')))
                    continue;
                QStringList nomes{m.captured(2)};
                for (auto o = outro->globalMatch(m.captured(3)); o.hasNext();)
                    nomes << o.next().captured(1);
                (publico ? r.publicos : r.outros) << nomes;
            }
    };
    for (auto it = acesso.globalMatch(plano); it.hasNext();) {
        const auto m = it.next();
        trecho(m.capturedStart());
        publico = m.captured(1) == QLatin1String("public") || m.captured(1) == QLatin1String("signals");
        pos = m.capturedEnd();
    }
    trecho(plano.size());
    return r;
}

// The classes that are pages: TPagina, TPaginaWidget and what derives from them.
QSet<QString> classesDePagina(const QMap<QString, QString> &Cabecalhos)
{
    static const QRegularExpression heranca(QStringLiteral("\\bclass\\s+(\\w+)\\s*(?:final\\s*)?:\\s*([^{;]+)\\{"));
    QSet<QString> paginas{QStringLiteral("TPagina"), QStringLiteral("TPaginaWidget")};
    QList<QPair<QString, QString>> bases;
    for (const QString &texto : Cabecalhos)
        for (auto it = heranca.globalMatch(texto); it.hasNext();) {
            const auto m = it.next();
            bases.append({m.captured(1), m.captured(2)});
        }
    for (bool mudou = true; mudou;) {
        mudou = false;
        for (const auto &b : std::as_const(bases)) {
            if (paginas.contains(b.first))
                continue;
            for (const QString &p : std::as_const(paginas))
                if (QRegularExpression(QStringLiteral("\\b%1\\b").arg(p)).match(b.second).hasMatch()) {
                    paginas.insert(b.first);
                    mudou = true;
                    break;
                }
        }
    }
    return paginas;
}

// The conversions to a page class in one file.
QStringList conversoesParaPagina(const QString &Arquivo, const QString &Texto, const QSet<QString> &Paginas)
{
    static const QRegularExpression conversao(QStringLiteral("dynamic_cast\\s*<\\s*(?:const\\s+)?(\\w+)\\s*[*&]"));
    QStringList erros;
    for (auto it = conversao.globalMatch(Texto); it.hasNext();) {
        const QString alvo = it.next().captured(1);
        if (Paginas.contains(alvo))
            erros << QStringLiteral("%1: dynamic_cast to %2").arg(Arquivo, alvo);
    }
    return erros;
}

// The components of the main form that a file reaches: through a name that holds the form
// (a variable or parameter of the form's type, or the global form), by member or by
// findChild with the component's name.
QStringList acessosAJanela(const QString &Arquivo, const QString &Texto, const QStringList &Componentes)
{
    static const QRegularExpression declaracao(QStringLiteral("\\bTfrmLogoAppForm\\s*(?:const\\s*)?[&*]\\s*(\\w+)"));
    QStringList nomes{QStringLiteral("frmLogoAppForm")};
    for (auto it = declaracao.globalMatch(Texto); it.hasNext();)
        nomes << it.next().captured(1);
    nomes.removeDuplicates();
    const QString quem = QStringLiteral("\\b(?:%1)\\s*(?:\\.|->)\\s*").arg(nomes.join(QLatin1Char('|')));
    const QString quais = Componentes.join(QLatin1Char('|'));
    const QRegularExpression membro(quem + QStringLiteral("(%1)\\b").arg(quais));
    const QRegularExpression achado(quem + QStringLiteral("findChild\\s*<[^>]*>\\s*\\(\\s*(?:QStringLiteral\\s*\\(|QLatin1String\\s*\\()?\\s*\"(%1)\"").arg(quais));
    QStringList erros;
    for (const QRegularExpression *rx : {&membro, &achado})
        for (auto it = rx->globalMatch(Texto); it.hasNext();)
            erros << QStringLiteral("%1: the main form's %2").arg(Arquivo, it.next().captured(1));
    return erros;
}

// The main form's components: its pointer data members (none of them public).
TMembrosPonteiro componentesDaJanela()
{
    return membrosPonteiro(corpoDaClasse(le(kRaiz + QStringLiteral("/shell/qvfmain.h")), QStringLiteral("TfrmLogoAppForm")));
}

// The headers and sources of the suite's code folders, by path from the root.
QMap<QString, QString> arquivosDoCodigo(const QStringList &Filtros)
{
    QMap<QString, QString> r;
    for (const char *pasta : {"platform", "core", "shell", "query", "output", "cube", "formats", "tasks", "editions", "tools"}) {
        QDirIterator it(kRaiz + QLatin1Char('/') + QLatin1String(pasta), Filtros, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            r.insert(QDir(kRaiz).relativeFilePath(caminho), le(caminho));
        }
    }
    return r;
}

// The open analysis (editions/workstation/analiseaberta.*) is the one owner of its result
// and its change marks, and its Recomece the one place that starts a result over: the
// places elsewhere, comments and literals aside, that make a result (new, or a variable or
// member of the type itself rather than a pointer or reference), hold change marks of their
// own, or start a result over.
QStringList donosDaAnalise(const QString &Arquivo, const QString &Texto)
{
    if (Arquivo.startsWith(QLatin1String("editions/workstation/analiseaberta.")))
        return {};
    static const QRegularExpression dono(QStringLiteral(
        "\\bnew\\s+TResultadoAnalise\\b|\\b(?:TResultadoAnalise|TAlteracoes)\\s+[A-Za-z_]\\w*\\s*[;({=]"));
    static const QRegularExpression recomeco(
        QStringLiteral("\\bResultado\\s*(?:\\(\\s*\\))?\\s*(?:\\.|->)\\s*Recomece\\s*\\("));
    // The editions reach the result through their analysis, never through the form.
    static const QRegularExpression pelaJanela(
        QStringLiteral("(?:\\.|->)\\s*(?:Resultado\\s*\\(\\s*\\)|ResultadoAberto\\b)"));
    QStringList r;
    const QString codigo = codigoSemTexto(Texto);
    QList<const QRegularExpression *> regras{&dono, &recomeco};
    if (Arquivo.startsWith(QLatin1String("editions/")))
        regras << &pelaJanela;
    for (const QRegularExpression *rx : std::as_const(regras))
        for (auto it = rx->globalMatch(codigo); it.hasNext();) {
            const auto m = it.next();
            const int linha = int(codigo.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
            r << QStringLiteral("%1:%2: %3").arg(Arquivo).arg(linha).arg(m.captured().simplified());
        }
    return r;
}

// A saved analysis runs through one pipeline (formats/qvuexecanalise.*): its steps read
// the document, apply it to the query (sources, ticked columns, filter rows, the order,
// synthesis and ABC lists and choices), build and run the statement, and apply it to the
// rows (virtual columns, column properties, rules, the kept record filter, the sort). The
// places elsewhere, comments and literals aside, that take a second road: a run of a query
// of their own (only the query built from the command line's options, which no analysis
// holds, runs one directly), a piece of the analysis applied to the query or to a result by
// hand (a saved list put back, the Oracle percent columns read, virtual columns made, rows
// sorted). The owners named below are the pieces' own homes, and: the grid page's sort on
// a title click, and the package's rows, which no run makes (their saved virtual columns).
QStringList segundaEstrada(const QString &Arquivo, const QString &Texto)
{
    static const QRegularExpression pipeline(QStringLiteral("^formats/qvuexecanalise\\.[^/]*$"));
    if (pipeline.match(Arquivo).hasMatch())
        return {};
    struct TPasso {
        const char *chamada;
        QStringList donos;  // the files that define it (and, for a run, the options' query)
    };
    static const QList<TPasso> passos = {
        {"MonteEExecuteConsulta",
         {QStringLiteral("query/qvuexecucaofinal.*"), QStringLiteral("query/qvuconsultacli.cpp"),
          QStringLiteral("editions/consulta/consulta.cpp")}},
        {"AplicaPropriedadesAnalise", {QStringLiteral("formats/qvuanalise_aplica.*")}},
        {"AplicaColunasV1", {QStringLiteral("formats/qvuanalise_aplica.*")}},
        {"RegrasAplicaveis", {QStringLiteral("formats/qvuanalise_aplica.*")}},
        {"AplicaPropriedadesSalvas", {}},
        {"CampoVirtualSalvo", {}},
        {"FiltroGuardadoResultado", {QStringLiteral("query/qvufiltroresultado.*")}},
        {"FiltroDasLinhas", {QStringLiteral("query/qvufiltroresultado.*")}},
        {"ApliqueColunasVirtuaisSalvas", {QStringLiteral("editions/workstation/analiseviva.cpp")}},
        {"AddExpressao", {QStringLiteral("query/qvucamposexpr.*")}},
        {"OrdeneDados", {QStringLiteral("output/qvugrid.*"), QStringLiteral("output/qvfpaginas_saida.cpp")}},
        {"DevolvaListaSalva", {QStringLiteral("query/qvuordem.*")}},
        {"PropriedadesQuebraAnalise", {QStringLiteral("formats/qvuanalise_aplica.*")}},
    };
    QStringList r;
    const QString codigo = codigoSemTexto(Texto);
    for (const TPasso &p : passos) {
        if (std::any_of(p.donos.cbegin(), p.donos.cend(),
                        [&](const QString &d) { return padraoDe(d).match(Arquivo).hasMatch(); }))
            continue;
        const QRegularExpression chamada(QStringLiteral("\\b") + QLatin1String(p.chamada) + QStringLiteral("\\s*\\("));
        for (auto it = chamada.globalMatch(codigo); it.hasNext();) {
            const auto m = it.next();
            const int linha = int(codigo.left(m.capturedStart()).count(QLatin1Char('\n'))) + 1;
            r << QStringLiteral("%1:%2: %3").arg(Arquivo).arg(linha).arg(QLatin1String(p.chamada));
        }
    }
    return r;
}

// The declarations of a header that take the main form by reference (a parameter or a
// member of type TfrmLogoAppForm &, const or not), comments aside: one a line.
int declaracoesComJanela(const QString &Texto)
{
    static const QRegularExpression comJanela(QStringLiteral("\\bTfrmLogoAppForm\\s*&"));
    int n = 0;
    for (const QString &linha : Texto.split(QLatin1Char('\n'))) {
        const QString codigo = linha.section(QStringLiteral("//"), 0, 0);
        n += codigo.contains(comJanela);
    }
    return n;
}

// The most production headers' declarations that may take the main form by reference (the
// form's own header apart): the glue takes the narrow objects it uses (the analysis, the
// session context, the shell's services). The number only goes down.
constexpr int kMaximoDeclaracoesComJanela = 15;

// The public std::function data members of a class body (a parameter of that type is
// not one). Nested braces (inline bodies, nested types) are skipped.
QStringList ganchosPublicos(const QString &Corpo)
{
    QString plano;
    int nivel = 0;
    for (const QChar c : Corpo) {
        if (c == QLatin1Char('{'))
            ++nivel;
        else if (c == QLatin1Char('}'))
            --nivel, plano += QLatin1Char(';');
        else if (nivel == 0)
            plano += c;
    }
    static const QRegularExpression comentario(QStringLiteral("//[^\n]*"));
    plano.remove(comentario);
    static const QRegularExpression acesso(QStringLiteral("^\\s*(public|protected|private|signals|public slots|private slots)\\s*:"),
                                           QRegularExpression::MultilineOption);
    static const QRegularExpression gancho(QStringLiteral("std::function\\s*<[^;]*>\\s*(\\w+)\\s*[=;]"));
    QStringList r;
    bool publico = false;
    qsizetype pos = 0;
    auto trecho = [&](qsizetype fim) {
        if (!publico)
            return;
        for (auto it = gancho.globalMatch(plano.mid(pos, fim - pos)); it.hasNext();)
            r << it.next().captured(1);
    };
    for (auto it = acesso.globalMatch(plano); it.hasNext();) {
        const auto m = it.next();
        trecho(m.capturedStart());
        publico = m.captured(1) == QLatin1String("public");
        pos = m.capturedEnd();
    }
    trecho(plano.size());
    return r;
}

} // namespace

class TstCamadas : public QObject
{
    Q_OBJECT
    TTabela m_tabela;
    QSet<QString> m_widgets;

private slots:
    void initTestCase()
    {
        const QString texto = le(kRaiz + QStringLiteral("/cmake/layers.txt"));
        QVERIFY(!texto.isEmpty());
        m_tabela = leTabela(texto);
        m_widgets = cabecalhosWidgets();
        QVERIFY(m_widgets.contains(QStringLiteral("QWidget")));
    }

    // Every library named as used is in the table, and no logic library reaches one
    // with widgets.
    void tabelaCoerente()
    {
        QStringList erros;
        for (auto it = m_tabela.usa.cbegin(); it != m_tabela.usa.cend(); ++it) {
            for (const QString &u : it.value())
                if (!m_tabela.usa.contains(u))
                    erros << it.key() + QStringLiteral(" uses unknown ") + u;
            if (m_tabela.comWidgets.contains(it.key()))
                continue;
            for (const QString &u : m_tabela.alcance(it.key()))
                if (m_tabela.comWidgets.contains(u))
                    erros << it.key() + QStringLiteral(" (logic) reaches ") + u;
        }
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    void arvoreRespeitaCamadas()
    {
        QStringList erros;
        int arquivos = 0;
        QDirIterator it(kRaiz, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            const QString rel = QDir(kRaiz).relativeFilePath(caminho);
            if (m_tabela.bibliotecaDe(rel).isEmpty()) {
                // The folders of the suite's code hold no file outside the table.
                static const QRegularExpression pastasDoCodigo(
                    QStringLiteral("^(platform|core|query|output|cube|formats|tasks|editions)/"));
                if (pastasDoCodigo.match(rel).hasMatch())
                    erros << rel + QStringLiteral(": in no library of the table");
                continue;
            }
            ++arquivos;
            erros << violacoes(m_tabela, rel, le(caminho), m_widgets);
        }
        QVERIFY(arquivos > 0);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    void ligacoesRespeitamTabela()
    {
        const QString ligacoes = le(QStringLiteral(OMBRIX_LAYER_LINKS));
        QVERIFY(ligacoes.contains(QLatin1String("ombrix_core ")));
        const QStringList erros = violacoesLigacao(m_tabela, ligacoes);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // The task runner, the packer and the command-line query run an analysis without the
    // main form: none of their files includes it or the shell; and the workstation's step
    // that runs a task's analysis opens no format into the wizard and presses no button.
    void semJanelaPrincipal()
    {
        QStringList erros;
        int arquivos = 0;
        for (const TSemJanela &p : semJanela())
            for (const QString &padrao : p.arquivos) {
                const QFileInfo f(kRaiz + QLatin1Char('/') + padrao);
                const QDir pasta(f.absolutePath());
                for (const QString &nome : pasta.entryList({f.fileName()}, QDir::Files)) {
                    const QString rel = QDir(kRaiz).relativeFilePath(pasta.filePath(nome));
                    ++arquivos;
                    erros << inclusoesDaJanela(rel, le(pasta.filePath(nome)));
                }
            }
        QVERIFY(arquivos >= 8);
        const QString passo = le(kRaiz + QStringLiteral("/editions/workstation/execucaoanalise.cpp"));
        QVERIFY(passo.contains(QLatin1String("ExecuteAnalise(")));
        for (const char *acao : {"tbAvancarClick", "LeFormato", "pgExecutaFormato", "findChild"})
            if (passo.contains(QLatin1String(acao)))
                erros << QStringLiteral("editions/workstation/execucaoanalise.cpp drives the wizard: ") + QLatin1String(acao);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }
    void semJanelaPlantada_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("packer -> main form") << "editions/workstation/empacota.cpp" << "#include \"shell/qvfmain.h\"\n" << false;
        QTest::newRow("packer main -> shell") << "editions/empacota/main.cpp"
                                              << "  # include \"editions/workstation/estacao.h\"\n" << false;
        QTest::newRow("query -> pages") << "query/qvuconsultacli.cpp" << "#include \"editions/workstation/paginas.h\"\n"
                                        << false;
        QTest::newRow("runner -> main form") << "tasks/qvuexecutortarefas.h" << "#include \"shell/qvfmain.h\"\n" << false;
        QTest::newRow("packer -> run") << "editions/workstation/empacota.cpp"
                                       << "#include \"formats/qvuexecanalise.h\"\n#include \"core/qvusessao.h\"\n" << true;
        QTest::newRow("other workstation file") << "editions/workstation/grade.cpp" << "#include \"shell/qvfmain.h\"\n" << true;
    }
    void semJanelaPlantada()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, texto);
        QFETCH(bool, aceita);
        QCOMPARE(inclusoesDaJanela(arquivo, texto).isEmpty(), aceita);
    }

    // The check itself, on files planted for it (not in the tree).
    void inclusaoPlantada_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("core -> query") << "core/qvuplantado.cpp" << "#include \"query/qvuexpre.h\"\n" << false;
        QTest::newRow("logic -> form") << "core/qvuplantado.cpp" << "#include \"shell/qvfmain.h\"\n" << false;
        QTest::newRow("logic -> QWidget") << "query/qvuplantado.h" << "#include <QWidget>\n" << false;
        QTest::newRow("logic -> QtWidgets/") << "cube/xhplantado.cpp" << "  #  include <QtWidgets/QTableView>\n" << false;
        QTest::newRow("logic -> widget seam") << "platform/dataset/plantado.cpp" << "#include \"platform/interaction.h\"\n"
                                              << false;
        QTest::newRow("logic exception -> ui") << "formats/qvfv1.cpp" << "#include \"formats/progressodialogo.h\"\n"
                                               << false;
        QTest::newRow("output -> cube") << "output/qvfplantado.cpp" << "#include \"cube/xhpivotcube.h\"\n" << false;
        QTest::newRow("form -> logic and widgets") << "core/qvfplantado.cpp"
                                                   << "#include \"core/qvusessao.h\"\n#include <QWidget>\n" << true;
        QTest::newRow("logic -> lower logic") << "query/qvuplantado.cpp"
                                              << "#include \"core/qvdmain.h\"\n#include <QString>\n" << true;
        QTest::newRow("workstation -> pages") << "editions/workstation/plantado.cpp"
                                              << "#include \"cube/qvfpaginadecisor.h\"\n" << true;
    }
    void inclusaoPlantada()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, texto);
        QFETCH(bool, aceita);
        QCOMPARE(violacoes(m_tabela, arquivo, texto, m_widgets).isEmpty(), aceita);
    }

    void ligacaoPlantada()
    {
        const QStringList erros = violacoesLigacao(
            m_tabela, QStringLiteral("ombrix_core ombrix_platform Qt6::Core\nombrix_query ombrix_output Qt6::Widgets\n"));
        QCOMPARE(erros.size(), 2);
    }

    // No mutable global outside the allow-list, and no entry of the list without its global.
    void globaisSoDaLista()
    {
        QStringList semMotivo;
        const QMap<QString, QStringList> permitidos =
            leGlobaisPermitidos(le(kRaiz + QStringLiteral("/cmake/layers.txt")), &semMotivo);
        QVERIFY(!permitidos.isEmpty());
        QStringList erros;
        for (const QString &arquivo : std::as_const(semMotivo))
            erros << QStringLiteral("%1: its [globais] entry gives no reason (\"# ...\" at the end)").arg(arquivo);
        QMap<QString, QStringList> achados;
        QDirIterator it(kRaiz, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            const QString rel = QDir(kRaiz).relativeFilePath(caminho);
            if (m_tabela.bibliotecaDe(rel).isEmpty())
                continue;
            for (const QString &g : globaisMutaveis(le(caminho))) {
                achados[rel] << g;
                if (!permitidos.value(rel).contains(g))
                    erros << QStringLiteral("%1: mutable global %2 (not in [globais] of cmake/layers.txt)").arg(rel, g);
            }
        }
        for (auto p = permitidos.cbegin(); p != permitidos.cend(); ++p)
            for (const QString &g : p.value())
                if (!achados.value(p.key()).contains(g))
                    erros << QStringLiteral("%1: %2 is in [globais] but no longer a mutable global there").arg(p.key(), g);
        for (const QString &e : std::as_const(erros))
            qWarning("%s", qPrintable(e)); // every one (a long message is cut)
        QVERIFY2(erros.isEmpty(), qPrintable(QStringLiteral("%1 mutable globals out of the list").arg(erros.size())));
    }
    // No lookup of a child by a literal name outside the allow-list, no entry of the list
    // without its lookup or its reason, and no more entries than the maximum.
    void buscasPorNomeSoDaLista()
    {
        QStringList semMotivo;
        const QMap<QString, QStringList> permitidos =
            leListaPermitidos(le(kRaiz + QStringLiteral("/cmake/layers.txt")), QStringLiteral("[nomes]"), &semMotivo);
        QStringList erros;
        for (const QString &arquivo : std::as_const(semMotivo))
            erros << QStringLiteral("%1: its [nomes] entry gives no reason (\"# ...\" at the end)").arg(arquivo);
        int entradas = 0;
        for (const QStringList &nomes : permitidos)
            entradas += int(QSet<QString>(nomes.begin(), nomes.end()).size());
        if (entradas > kMaximoBuscasPorNome)
            erros << QStringLiteral("[nomes] lists %1 lookups by name, more than %2: keep a pointer or ask the page")
                         .arg(entradas)
                         .arg(kMaximoBuscasPorNome);
        QMap<QString, QStringList> achados;
        int arquivos = 0;
        QDirIterator it(kRaiz, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            const QString rel = QDir(kRaiz).relativeFilePath(caminho);
            if (m_tabela.bibliotecaDe(rel).isEmpty())
                continue;
            ++arquivos;
            for (const QString &n : buscasPorNome(le(caminho))) {
                achados[rel] << n;
                if (!permitidos.value(rel).contains(n))
                    erros << QStringLiteral("%1: lookup by the name \"%2\" (not in [nomes] of cmake/layers.txt)").arg(rel, n);
            }
        }
        QVERIFY(arquivos > 100);
        for (auto p = permitidos.cbegin(); p != permitidos.cend(); ++p)
            for (const QString &n : p.value())
                if (!achados.value(p.key()).contains(n))
                    erros << QStringLiteral("%1: \"%2\" is in [nomes] but no longer looked up by name there").arg(p.key(), n);
        for (const QString &e : std::as_const(erros))
            qWarning("%s", qPrintable(e));
        QVERIFY2(erros.isEmpty(), qPrintable(QStringLiteral("%1 lookups by name out of the list").arg(erros.size())));
    }
    void buscaPlantada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("nomes");
        QTest::newRow("literal") << "auto *a = Form.findChild<TAnalise *>(QStringLiteral(\"Analise\"), Qt::FindDirectChildrenOnly);"
                                 << QStringList{"Analise"};
        QTest::newRow("plain and latin-1") << "w->findChild<QWidget *>(\"Grid\");\nfindChildren< QAction * >( QLatin1String(\"N6\") );"
                                           << QStringList{"Grid", "N6"};
        QTest::newRow("several on a line") << "f(findChild<A *>(u\"x\"), findChild<B *>(QString(\"y\")));"
                                           << QStringList{"x", "y"};
        QTest::newRow("by class or variable") << "findChild<TGuarda *>();\nfindChild<QObject *>(QString(), Qt::FindDirectChildrenOnly);\n"
                                                 "findChild<QWidget *>(QLatin1String(nome));"
                                              << QStringList{};
        QTest::newRow("comment") << "// findChild<QWidget *>(QStringLiteral(\"RepPreview\"))\n" << QStringList{};
        // Names kept in a table or walked in a loop are lookups by name as well.
        QTest::newRow("row of a table") << "for (const auto &b : botoes)\n    Form->findChild<QAbstractButton *>(QString::fromLatin1(b.nome));\n"
                                           "Raiz.findChild<QWidget *>(QLatin1String(l.*Destino));\nw->findChild<QWidget *>(p->Nome);"
                                        << QStringList{"b.nome", "l.*Destino", "p->Nome"};
        QTest::newRow("objectName compared") << "if (ativo->objectName() == QLatin1String(\"lt_Arquivos\"))\n"
                                                "if (QStringLiteral(\"pmWizard\") != a->objectName())\nif (a->objectName() == i.Nome)"
                                             << QStringList{"lt_Arquivos", "pmWizard", "i.Nome"};
        QTest::newRow("loop over the children") << "for (QAction *a : m->actions())\n    if (a->objectName() == nome)\n        return a;"
                                                << QStringList{"nome"};
        QTest::newRow("own name in a variable") << "if (auto *d = janela->findChild<QDialog *>(nome))\n"
                                                   "findChild<QObject *>(QLatin1String(NomeRegistro), Qt::FindDirectChildrenOnly);\n"
                                                   "for (QObject *dono = parent(); dono; dono = dono->parent())\n"
                                                   "    if (s->objectName() == nome)\nif (a->objectName() == b->objectName())\n"
                                                   "findChild<QWidget *>(QStringLiteral(\"Grid\") + Grid->objectName());"
                                                << QStringList{"Grid"};
    }
    void buscaPlantada()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, nomes);
        QCOMPARE(buscasPorNome(texto), nomes);
    }
    void listaNomesPlantada()
    {
        QStringList sem;
        const QMap<QString, QStringList> l = leListaPermitidos(
            QStringLiteral("[globais]\ncore/g.cpp x # why\n[nomes]\n# comment\ncore/a.cpp Analise  # the holder\ncore/b.cpp Grid\n"),
            QStringLiteral("[nomes]"), &sem);
        QCOMPARE(l.keys(), (QStringList{QStringLiteral("core/a.cpp"), QStringLiteral("core/b.cpp")}));
        QCOMPARE(sem, QStringList{QStringLiteral("core/b.cpp")});
    }

    void globalPlantado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("globais");
        QTest::newRow("namespace scope") << "int a = 0;\nQString b;\nstatic QList<int> c{1, 2};" << QStringList{"a", "b", "c"};
        QTest::newRow("anonymous namespace") << "namespace {\nbool g_feito = false;\n}\nnamespace x::y { T *p = nullptr; }"
                                             << QStringList{"g_feito", "p"};
        QTest::newRow("constants") << "const int a = 1;\nconstexpr int b = 2;\nstatic const QString c;\nconst char *const d = \"x;\";"
                                   << QStringList{};
        QTest::newRow("functions and types") << "int f(int a = 1);\nstatic void g() { int x = 0; }\nstruct S { int m; };\n"
                                                "enum class E { A, B };\nusing T = int;\nextern int e;\ntemplate <class T> T h(T);"
                                             << QStringList{};
        QTest::newRow("statics in bodies") << "QString &f() { static QString s; static const int k = 1; return s; }\n"
                                              "class C { static int n; static inline std::function<void()> cb; void m(); };\n"
                                              "int C::n = 0;"
                                           << QStringList{"s", "n", "cb", "C::n"};
        QTest::newRow("statics built with parentheses") << "QString f() { static QStringEncoder e(\"x\"), g(1, 2); "
                                                          "static const QImage k(1, 1); if (a) { static QImage i(1, 1); } }\n"
                                                          "class C { static int m(int a); int n() { static T v(a); return 0; } };\n"
                                                          "static T h(int a);"
                                                       << QStringList{"e", "g", "i", "v"};
        QTest::newRow("lambda initializer") << "auto f = [] { return 1; };" << QStringList{"f"};
        QTest::newRow("after an access label") << "class C {\npublic:\n    static bool b;\nprivate slots:\n    void s();\n};"
                                               << QStringList{"b"};
        QTest::newRow("text is not code") << "// int a;\n/* int b; */\nQString c = \"{ int d; }\";\n#define X int e;\n"
                                          << QStringList{"c"};
        QTest::newRow("several declarators") << "thread_local std::unique_ptr<T> a, b;" << QStringList{"a", "b"};
    }
    void globalPlantado()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, globais);
        QCOMPARE(globaisMutaveis(texto), globais);
    }
    // An entry of the allow-list names its globals and ends with its reason.
    void listaPlantada_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QStringList>("nomes");
        QTest::addColumn<bool>("semMotivo");
        QTest::newRow("with its reason") << "core/a.cpp   g_x g_y  # the log of the process" << QStringList{"g_x", "g_y"}
                                         << false;
        QTest::newRow("reason right after the name") << "core/a.cpp g_x# why" << QStringList{"g_x"} << false;
        QTest::newRow("no reason") << "core/a.cpp   g_x" << QStringList{"g_x"} << true;
        QTest::newRow("empty reason") << "core/a.cpp   g_x   #  " << QStringList{"g_x"} << true;
    }
    void listaPlantada()
    {
        QFETCH(QString, linha);
        QFETCH(QStringList, nomes);
        QFETCH(bool, semMotivo);
        QStringList sem;
        const QMap<QString, QStringList> l =
            leGlobaisPermitidos(QStringLiteral("[outra]\nx y\n[globais]\n# comment\n") + linha, &sem);
        QCOMPARE(l.keys(), QStringList{QStringLiteral("core/a.cpp")});
        QCOMPARE(l.value(QStringLiteral("core/a.cpp")), nomes);
        QCOMPARE(sem.size(), semMotivo ? 1 : 0);
    }

    // The main form is a shell with a typed surface: its components are its own.
    void janelaSemComponentesPublicos()
    {
        const TMembrosPonteiro m = componentesDaJanela();
        QVERIFY2(m.outros.contains(QStringLiteral("tbAvancar")) && m.outros.contains(QStringLiteral("PagPassos")),
                 qPrintable(m.outros.join(QLatin1Char(' '))));
        QVERIFY2(m.publicos.isEmpty(), qPrintable(m.publicos.join(QLatin1Char(' '))));
    }
    void componentesPlantados_data()
    {
        QTest::addColumn<QString>("corpo");
        QTest::addColumn<QStringList>("publicos");
        QTest::newRow("public widget") << "public:\n    QToolButton *tbNovo = nullptr, *tbEditar = nullptr;\n"
                                       << QStringList{"tbNovo", "tbEditar"};
        QTest::newRow("private widget") << "public:\n    void f();\nprivate:\n    QMenu *Menu = nullptr;\n" << QStringList{};
        QTest::newRow("public accessor") << "public:\n    QMenu *Menu(bool Email) const { return m_menu; }\nprivate:\n"
                                            "    QMenu *m_menu = nullptr;\n"
                                         << QStringList{};
        QTest::newRow("signals then public") << "signals:\n    void Mudou();\npublic:\n    TGrid *Grid;\n" << QStringList{"Grid"};
        QTest::newRow("inside a nested type") << "public:\n    struct X {\n        QLabel *l;\n    };\n" << QStringList{};
        QTest::newRow("public list of widgets") << "public:\n    QList<QLabel *> Paineis, Rotulos;\n    QList<int> Larguras;\n"
                                                << QStringList{"Paineis", "Rotulos"};
        QTest::newRow("private list of widgets") << "private:\n    std::vector<QToolButton *> m_botoes;\n" << QStringList{};
    }
    void componentesPlantados()
    {
        QFETCH(QString, corpo);
        QFETCH(QStringList, publicos);
        QCOMPARE(membrosPonteiro(corpo).publicos, publicos);
    }

    // The shell tells the rest of the workstation what happened through signals and
    // named methods, not through hooks that the workstation fills in.
    void janelaSemGanchosPublicos()
    {
        const QString corpo = corpoDaClasse(le(kRaiz + QStringLiteral("/shell/qvfmain.h")), QStringLiteral("TfrmLogoAppForm"));
        QVERIFY(!corpo.isEmpty());
        const QStringList g = ganchosPublicos(corpo);
        QVERIFY2(g.isEmpty(), qPrintable(g.join(QLatin1Char(' '))));
    }
    void ganchosPlantados_data()
    {
        QTest::addColumn<QString>("corpo");
        QTest::addColumn<QStringList>("ganchos");
        QTest::newRow("public hooks") << "public:\n    std::function<bool()> Pergunta = [] { return true; };\n"
                                         "    QList<std::function<void()>> Passos;\n"
                                      << QStringList{"Pergunta", "Passos"};
        QTest::newRow("parameter") << "public:\n    static void Registra(std::function<void(TForm &)> Passo);\n" << QStringList{};
        QTest::newRow("private hook") << "public:\n    void f();\nprivate:\n    std::function<void()> m_f;\n" << QStringList{};
        QTest::newRow("signal then public") << "signals:\n    void Mudou();\npublic:\n    std::function<void(int)> Salto;\n"
                                            << QStringList{"Salto"};
        QTest::newRow("inside a nested type") << "public:\n    struct X {\n        std::function<void()> f;\n    };\n" << QStringList{};
    }
    void ganchosPlantados()
    {
        QFETCH(QString, corpo);
        QFETCH(QStringList, ganchos);
        QCOMPARE(ganchosPublicos(corpo), ganchos);
    }

    // What the workstation asks of a page goes through the page interface and the
    // capabilities pages offer, not through a conversion to the page's class.
    void semConversaoParaPagina()
    {
        const QMap<QString, QString> cabecalhos = arquivosDoCodigo({QStringLiteral("*.h")});
        const QSet<QString> paginas = classesDePagina(cabecalhos);
        QVERIFY2(paginas.contains(QStringLiteral("TPaginaGrid")) && paginas.contains(QStringLiteral("TPaginaDecisor")),
                 qPrintable(QStringList(paginas.values()).join(QLatin1Char(' '))));
        QStringList erros;
        const QMap<QString, QString> arquivos = arquivosDoCodigo({QStringLiteral("*.cpp"), QStringLiteral("*.h")});
        for (auto it = arquivos.cbegin(); it != arquivos.cend(); ++it)
            erros << conversoesParaPagina(it.key(), it.value(), paginas);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }
    void conversaoPlantada_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("to a page") << "auto *g = dynamic_cast<TPaginaGrid *>(Form.Pagina(TIdPagina::pgGrid));" << false;
        QTest::newRow("to a const page") << "dynamic_cast< const TPaginaDecisor*>(p)" << false;
        QTest::newRow("to a derived page") << "dynamic_cast<TPaginaFilha *>(p)" << false;
        QTest::newRow("to something else") << "dynamic_cast<TPainelTarefas *>(w)" << true;
        QTest::newRow("capability") << "auto *g = Form.Capacidade<TResultadoGrid>(TIdPagina::pgGrid);" << true;
    }
    void conversaoPlantada()
    {
        QFETCH(QString, texto);
        QFETCH(bool, aceita);
        const QMap<QString, QString> cabecalhos{
            {QStringLiteral("core/qvfpagina.h"), QStringLiteral("class TPaginaWidget : public QWidget, public TPagina\n{\n};")},
            {QStringLiteral("output/a.h"), QStringLiteral("class TPaginaGrid : public TPaginaWidget\n{\n};")},
            {QStringLiteral("cube/b.h"), QStringLiteral("class TPaginaDecisor final : public TPaginaWidget {};")},
            {QStringLiteral("cube/c.h"), QStringLiteral("class TPaginaFilha : public TPaginaDecisor {};")},
            {QStringLiteral("tasks/d.h"), QStringLiteral("class TPainelTarefas : public QTabWidget {};")}};
        QCOMPARE(conversoesParaPagina(QStringLiteral("editions/x.cpp"), texto, classesDePagina(cabecalhos)).isEmpty(), aceita);
    }

    // The workstation's editions and the subsystems reach no component of the main form,
    // by member or by name.
    void edicoesSemComponentesDaJanela()
    {
        const QStringList componentes = componentesDaJanela().outros;
        QVERIFY(componentes.size() > 50);
        QStringList erros;
        const QMap<QString, QString> arquivos = arquivosDoCodigo({QStringLiteral("*.cpp"), QStringLiteral("*.h")});
        int vistos = 0;
        for (auto it = arquivos.cbegin(); it != arquivos.cend(); ++it) {
            // The shell's own files and its login page.
            if (it.key().startsWith(QLatin1String("shell/qvfmain")) || it.key().startsWith(QLatin1String("shell/qvfpaginasenha")))
                continue;
            ++vistos;
            erros << acessosAJanela(it.key(), it.value(), componentes);
        }
        QVERIFY(vistos > 100);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }
    void acessoPlantado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("member") << "void f(TfrmLogoAppForm &Form) { Form.tbSalvar->setEnabled(true); }" << false;
        QTest::newRow("member of a pointer") << "TfrmLogoAppForm *f = &Form;\nf -> StatusBar->showMessage(t);" << false;
        QTest::newRow("global form") << "frmLogoAppForm->pm_SalvaFormato->addAction(a);" << false;
        QTest::newRow("by name") << "void g(TfrmLogoAppForm &F) { F.findChild<QToolButton *>(QStringLiteral(\"tbAvancar\")); }"
                                 << false;
        QTest::newRow("named command") << "void f(TfrmLogoAppForm &Form) { Form.HabilitaSalvarEEnviar(); }" << true;
        QTest::newRow("another form's button") << "void f(TfrmLogoAppForm &Form, TfrmTarefas *e) { e->bt_Ok->click(); }"
                                               << true;
        QTest::newRow("own child by name") << "void f(TfrmLogoAppForm &Form) { Form.findChild<QAction *>(QStringLiteral(\"pmQVF\")); }"
                                           << true;
    }
    void acessoPlantado()
    {
        QFETCH(QString, texto);
        QFETCH(bool, aceita);
        const QStringList componentes{QStringLiteral("tbSalvar"), QStringLiteral("StatusBar"), QStringLiteral("pm_SalvaFormato"),
                                      QStringLiteral("tbAvancar"), QStringLiteral("bt_Ok")};
        QCOMPARE(acessosAJanela(QStringLiteral("editions/x.cpp"), texto, componentes).isEmpty(), aceita);
    }

    // The result and the change marks of an analysis have one owner, the open analysis,
    // which alone starts its result over ("Novo" and every opening reset it in one place).
    void analiseDonaDoResultado()
    {
        const QMap<QString, QString> arquivos = arquivosDoCodigo({QStringLiteral("*.cpp"), QStringLiteral("*.h")});
        const QString analise = arquivos.value(QStringLiteral("editions/workstation/analiseaberta.cpp"));
        QVERIFY(analise.contains(QLatin1String("new TResultadoAnalise")));
        QVERIFY(analise.contains(QLatin1String("Resultado.Recomece()")));
        QStringList erros;
        for (auto it = arquivos.cbegin(); it != arquivos.cend(); ++it)
            erros << donosDaAnalise(it.key(), it.value());
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }
    void donoPlantado_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("result made") << "shell/qvfmain.cpp" << "m_resultado = new TResultadoAnalise(Sessao, this);" << false;
        QTest::newRow("result member") << "core/qvdmain.h" << "class M {\n    TResultadoAnalise Resultado{s};\n};" << false;
        QTest::newRow("marks of its own") << "core/qvfpagina.h" << "struct E {\n    TAlteracoes Alteracoes;\n};" << false;
        QTest::newRow("result started over") << "editions/workstation/analise.cpp" << "Form.Resultado().Recomece();" << false;
        QTest::newRow("through a pointer") << "editions/workstation/x.cpp" << "Analise->Resultado -> Recomece ( );" << false;
        QTest::newRow("in the analysis") << "editions/workstation/analiseaberta.cpp"
                                         << "TAnalise::TAnalise() : Resultado(*new TResultadoAnalise(s, this)) {}" << true;
        QTest::newRow("references") << "shell/qvfmain.h"
                                    << "TResultadoAnalise &Resultado() const override;\nTAlteracoes *m_alteracoes = nullptr;"
                                    << true;
        QTest::newRow("the type itself") << "core/qvufnger_alteracoes.h" << "struct TAlteracoes {\n    bool Formato = false;\n};"
                                         << true;
        QTest::newRow("comment") << "shell/a.cpp" << "// new TResultadoAnalise(s) was here; Resultado.Recomece() too" << true;
        QTest::newRow("the analysis started over") << "editions/workstation/paginas.cpp" << "analise->Recomece();" << true;
        QTest::newRow("result through the form") << "editions/workstation/pacote.cpp" << "Form.Resultado().qr_SQLGrid->open();"
                                                 << false;
        QTest::newRow("through a form pointer") << "editions/consulta/x.cpp" << "f -> Resultado ( ).Propriedades" << false;
        QTest::newRow("the shell's bound result") << "editions/workstation/x.cpp" << "Form.ResultadoAberto()->qr_SQLGrid" << false;
        QTest::newRow("result through the analysis") << "editions/workstation/pacote.cpp"
                                                     << "Analise.Resultado.qr_SQLGrid->open();" << true;
        QTest::newRow("the shell closes it") << "shell/qvfmain_cache.cpp" << "if (TResultadoAnalise *r = f->ResultadoAberto())"
                                             << true;
    }
    void donoPlantado()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, texto);
        QFETCH(bool, aceita);
        const QStringList erros = donosDaAnalise(arquivo, texto);
        QVERIFY2(erros.isEmpty() == aceita, qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // A saved analysis gives the same rows through every door by construction: the window's
    // run, Dravik's tasks, the packer and the command-line query call the one pipeline, and
    // nothing else runs a query of an analysis or applies one to a result.
    void umaEstradaDaAnalise()
    {
        const QMap<QString, QString> arquivos = arquivosDoCodigo({QStringLiteral("*.cpp"), QStringLiteral("*.h")});
        const QList<QPair<QString, QString>> portas = {
            {QStringLiteral("editions/workstation/consultafinal.cpp"), QStringLiteral("ExecuteConsultaDaAnalise(")},
            {QStringLiteral("editions/workstation/execucaoanalise.cpp"), QStringLiteral("ExecuteAnalise(")},
            {QStringLiteral("editions/workstation/empacota.cpp"), QStringLiteral("ExecuteAnalise(")},
            {QStringLiteral("editions/consulta/consulta.cpp"), QStringLiteral("ExecuteAnalise(")},
        };
        QStringList erros;
        for (const auto &p : portas)
            if (!codigoSemTexto(arquivos.value(p.first)).contains(p.second))
                erros << p.first + QStringLiteral(" does not run the pipeline (") + p.second + QLatin1Char(')');
        for (auto it = arquivos.cbegin(); it != arquivos.cend(); ++it)
            erros << segundaEstrada(it.key(), it.value());
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }
    void segundaEstradaPlantada_data()
    {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceita");
        QTest::newRow("the window runs its own query") << "editions/workstation/consultafinal.cpp"
                                                       << "const auto r = MonteEExecuteConsulta (f);" << false;
        QTest::newRow("properties applied by hand") << "editions/workstation/analise.cpp"
                                                    << "AplicaPropriedadesAnalise(*d, colunas, op);" << false;
        QTest::newRow("rules by hand") << "editions/workstation/pacote.cpp" << "for (auto &g : RegrasAplicaveis(d, r))"
                                       << false;
        QTest::newRow("a filter of its own") << "formats/qvupacoteanalise.cpp"
                                             << "f = FiltroGuardadoResultado(d, r, p, nullptr, true, &e);" << false;
        QTest::newRow("the pipeline itself") << "formats/qvuexecanalise.cpp"
                                             << "MonteEExecuteConsulta(f); RegrasAplicaveis(Doc, r);" << true;
        QTest::newRow("the options' query") << "query/qvuconsultacli.cpp" << "MonteEExecuteConsulta(e);" << true;
        QTest::newRow("a comment") << "editions/workstation/consultafinal.cpp"
                                   << "// no MonteEExecuteConsulta(f) here\nExecuteConsultaDaAnalise(d, e, a, o, r);"
                                   << true;
        QTest::newRow("a name alike") << "editions/workstation/x.cpp" << "MinhaRegrasAplicaveis(x);" << true;
        QTest::newRow("virtual columns by hand") << "editions/workstation/consultafinal.cpp"
                                                 << "ApliqueColunasVirtuaisSalvas(*d, ctx, cv, *g->Dados(), ox, r);" << false;
        QTest::newRow("a virtual column added by hand") << "editions/consulta/consulta.cpp"
                                                        << "cv.AddExpressao(CampoDoArquivo(v));" << false;
        QTest::newRow("rows sorted by hand") << "editions/workstation/empacota.cpp" << "OrdeneDados(*r.Dados, registro);"
                                             << false;
        QTest::newRow("a saved list put back by hand") << "editions/workstation/secoesanalise.cpp"
                                                       << "o->DevolvaListaSalva(TListaColuna::Ordem, salvas(Doc.Ordem));"
                                                       << false;
        QTest::newRow("percent columns read by hand") << "editions/workstation/analise.cpp"
                                                      << "quebras = PropriedadesQuebraAnalise(d);" << false;
        QTest::newRow("the grid's own sort") << "output/qvfpaginas_saida.cpp" << "OrdeneDados(*m_dados, Propriedades().Colunas);"
                                             << true;
        QTest::newRow("a package's virtual columns") << "editions/workstation/analiseviva.cpp"
                                                     << "ApliqueColunasVirtuaisSalvas(Doc, ctx, cv, *g->Dados(), ox, r);"
                                                     << true;
    }
    void segundaEstradaPlantada()
    {
        QFETCH(QString, arquivo);
        QFETCH(QString, texto);
        QFETCH(bool, aceita);
        const QStringList erros = segundaEstrada(arquivo, texto);
        QVERIFY2(erros.isEmpty() == aceita, qPrintable(erros.join(QLatin1Char('\n'))));
    }

    // Few declarations of the shell, the task runner and the editions take the whole main
    // form: each one more is glue that reaches past what it uses.
    void poucasDeclaracoesComAJanela()
    {
        int total = 0;
        QStringList onde;
        for (const char *pasta : {"platform", "core", "shell", "query", "output", "cube", "formats", "tasks", "editions", "tools"}) {
            QDirIterator it(kRaiz + QLatin1Char('/') + QLatin1String(pasta), {QStringLiteral("*.h")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString caminho = it.next();
                // The main form's own header speaks of itself.
                if (caminho.endsWith(QLatin1String("/shell/qvfmain.h")))
                    continue;
                if (const int n = declaracoesComJanela(le(caminho))) {
                    total += n;
                    onde << QStringLiteral("%1: %2").arg(QDir(kRaiz).relativeFilePath(caminho)).arg(n);
                }
            }
        }
        QVERIFY(total > 0);
        QVERIFY2(total <= kMaximoDeclaracoesComJanela,
                 qPrintable(QStringLiteral("%1 declarations take the main form (at most %2):\n").arg(total).arg(kMaximoDeclaracoesComJanela)
                            + onde.join(QLatin1Char('\n'))));
    }
    void declaracoesPlantadas_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("declaracoes");
        QTest::newRow("parameter") << "void f(TfrmLogoAppForm &Form);" << 1;
        QTest::newRow("const, no space") << "int g(const TfrmLogoAppForm& F, int x);" << 1;
        QTest::newRow("member") << "class C {\n    TfrmLogoAppForm &m_form;\n};" << 1;
        QTest::newRow("pointer") << "void f(TfrmLogoAppForm *Form);" << 0;
        QTest::newRow("comment") << "// takes TfrmLogoAppForm &Form no more\nvoid f(TAnalise &A);" << 0;
        QTest::newRow("two lines") << "void f(TfrmLogoAppForm &A);\nvoid g(TfrmLogoAppForm &B);" << 2;
    }
    void declaracoesPlantadas()
    {
        QFETCH(QString, texto);
        QFETCH(int, declaracoes);
        QCOMPARE(declaracoesComJanela(texto), declaracoes);
    }

    // The pages keep their components too: what the rest of the workstation needs of a
    // page is a capability, and no page shows a widget pointer (or a list of them).
    void paginasSemComponentesPublicos()
    {
        const QMap<QString, QString> cabecalhos = arquivosDoCodigo({QStringLiteral("*.h")});
        const QSet<QString> paginas = classesDePagina(cabecalhos);
        QStringList erros;
        int vistas = 0;
        for (auto it = cabecalhos.cbegin(); it != cabecalhos.cend(); ++it)
            for (const QString &pagina : paginas) {
                const QString corpo = corpoDaClasse(it.value(), pagina);
                if (corpo.isEmpty())
                    continue;
                ++vistas;
                for (const QString &m : membrosPonteiro(corpo).publicos)
                    erros << QStringLiteral("%1: %2::%3").arg(it.key(), pagina, m);
            }
        QVERIFY(vistas >= 3);
        QVERIFY2(erros.isEmpty(), qPrintable(erros.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(TstCamadas)
#include "tst_camadas.moc"
