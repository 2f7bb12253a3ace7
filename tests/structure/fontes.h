#pragma once
// The suite's sources as the structure checks read them: every .cpp and .h of the code's
// folders, by path relative to the repository root, their text without comments, and its
// functions.
#include <QList>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace estrutura {

inline const QString kRaiz = QStringLiteral(OMBRIX_SOURCE_DIR);

// The folders of the suite's code.
inline const QStringList kPastas = {"platform", "core", "query", "output", "cube", "formats",
                                    "tasks",    "tools", "editions", "shell"};

using TFontes = QMap<QString, QString>; // path relative to the root -> text

inline TFontes leFontes()
{
    TFontes r;
    for (const QString &pasta : kPastas) {
        QDirIterator it(kRaiz + QLatin1Char('/') + pasta, {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString caminho = it.next();
            QFile f(caminho);
            if (f.open(QIODevice::ReadOnly))
                r.insert(QDir(kRaiz).relativeFilePath(caminho), QString::fromUtf8(f.readAll()));
        }
    }
    return r;
}

// The text without comments (a comment may name what the code must not do).
inline QString semComentarios(const QString &Texto)
{
    static const QRegularExpression comentarios(QStringLiteral("//[^\\n]*|/\\*.*?\\*/"),
                                                QRegularExpression::DotMatchesEverythingOption);
    return QString(Texto).remove(comentarios);
}

// The code without comments and without the contents of its string and character
// literals (a literal may hold a brace, a quote or a statement's text): each is blanked
// in place, so positions stay those of the text.
inline QString soCodigo(const QString &Texto)
{
    static const QRegularExpression partes(
        QStringLiteral("//[^\\n]*|/\\*.*?\\*/|\"(\\\\.|[^\"\\\\\\n])*\"|'(\\\\.|[^'\\\\\\n])+'"),
        QRegularExpression::DotMatchesEverythingOption);
    QString r = Texto;
    for (auto m = partes.globalMatch(Texto); m.hasNext();) {
        const auto p = m.next();
        const QChar aspa = p.captured(0).at(0);
        const bool literal = aspa == QLatin1Char('"') || aspa == QLatin1Char('\'');
        r.replace(p.capturedStart(), p.capturedLength(),
                  literal ? aspa + QString(p.capturedLength() - 2, QLatin1Char(' ')) + aspa
                          : QString(p.capturedLength(), QLatin1Char(' ')));
    }
    return r;
}

// A function's body in a file: its name (the last part of a qualified one), where its header
// begins, and its braces; Local: seen from its file alone (in an unnamed namespace, or a
// static one outside a class).
struct TFuncao {
    QString Arquivo, Nome;
    qsizetype Cabecalho = 0, Abre = 0, Fecha = 0;
    bool Local = false;
};

// The matching brace (or parenthesis) of the one at Pos; -1 when none.
inline qsizetype fecho(const QString &T, qsizetype Pos)
{
    const QChar abre = T.at(Pos);
    const QChar fecha = abre == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char(')');
    int nivel = 0;
    for (qsizetype i = Pos; i < T.size(); ++i) {
        if (T.at(i) == abre)
            ++nivel;
        else if (T.at(i) == fecha && --nivel == 0)
            return i;
    }
    return -1;
}

// The name a function header gives: the identifier before its first parenthesis that is no
// macro (capitals joined by "_"), or the variable a lambda is given to.
inline QString nomeDoCabecalho(const QString &Cabecalho)
{
    static const QRegularExpression chamada(QStringLiteral("(\\w+)\\s*(?:<[^<>;{}]*>)?\\s*\\("));
    static const QRegularExpression lambda(QStringLiteral("(\\w+)\\s*=\\s*\\["));
    if (const auto m = lambda.match(Cabecalho); m.hasMatch() && !Cabecalho.left(m.capturedStart()).contains(u'('))
        return m.captured(1);
    static const QRegularExpression macro(QStringLiteral("^[A-Z0-9]*_[A-Z0-9_]*$"));
    for (auto m = chamada.globalMatch(Cabecalho); m.hasNext();) {
        const QString n = m.next().captured(1);
        if (!macro.match(n).hasMatch())
            return n;
    }
    return {};
}

// The function bodies of a text (its code: comments and literals blanked) between De and
// Ate, at the level of declarations: namespaces and classes are gone into, initializers
// skipped. Local: in an unnamed namespace; Classe: in a class's body.
inline void varre(const QString &T, const QString &Arquivo, qsizetype De, qsizetype Ate, QList<TFuncao> &Funcoes,
           bool Local = false, bool Classe = false)
{
    static const QRegularExpression semNome(QStringLiteral("\\bnamespace\\s*$"));
    static const QRegularExpression estatica(QStringLiteral("^\\s*(?:template\\s*<[^;{}]*>\\s*)?static\\b"));
    static const QRegularExpression espaco(QStringLiteral("\\bnamespace\\b"));
    qsizetype inicio = De;
    for (qsizetype i = De; i < Ate; ++i) {
        const QChar c = T.at(i);
        if (c == u';' || c == u'}') {
            inicio = i + 1;
        } else if (c == u'#') {
            // A preprocessor line (its continuations too).
            while (i < Ate && T.at(i) != u'\n')
                i += T.at(i) == u'\\' ? 2 : 1;
            inicio = i;
        } else if (c == u'(') {
            const qsizetype f = fecho(T, i);
            if (f < 0)
                return;
            i = f;
        } else if (c == u'{') {
            const qsizetype f = fecho(T, i);
            if (f < 0)
                return;
            const QString cabecalho = T.mid(inicio, i - inicio);
            // A member's braced value in a constructor's initializers: the header goes on.
            static const QRegularExpression membro(QStringLiteral("\\)\\s*(?:noexcept\\s*)?:(?:.*,)?\\s*[\\w:]+\\s*$"),
                                                   QRegularExpression::DotMatchesEverythingOption);
            if (membro.match(cabecalho).hasMatch()) {
                i = f;
                continue;
            }
            const qsizetype igual = cabecalho.indexOf(u'=');
            const qsizetype parentese = cabecalho.indexOf(u'(');
            const bool lambda = igual >= 0 && cabecalho.indexOf(u'[', igual) >= 0;
            if (parentese >= 0 && (igual < 0 || igual > parentese || lambda))
                Funcoes << TFuncao{Arquivo, nomeDoCabecalho(cabecalho), inicio, i, f,
                                   Local || (!Classe && Arquivo.endsWith(QLatin1String(".cpp")) &&
                                             estatica.match(cabecalho).hasMatch())};
            else if (igual < 0)
                varre(T, Arquivo, i + 1, f, Funcoes, Local || semNome.match(cabecalho).hasMatch(),
                      !espaco.match(cabecalho).hasMatch() && !cabecalho.contains(QLatin1String("extern")));
            i = f;
            inicio = f + 1;
        }
    }
}

inline QList<TFuncao> funcoesDoTexto(const QString &Codigo, const QString &Arquivo)
{
    QList<TFuncao> r;
    varre(Codigo, Arquivo, 0, Codigo.size(), r);
    return r;
}

} // namespace estrutura
