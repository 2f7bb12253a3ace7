/*
 * Builds the character whitelist once and filters every text read from or written to JSON through
 * it. Member look-ups try the exact, lower-case and upper-case names in that order and take the
 * first of the right type.
 */
#include "core/qvujsonutil.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {
const QString &validos()
{
    // Built on first use and kept for the program's life; the static local is initialised only
    // once.
    static const QString texto = [] {
        QString t;
        for (char16_t c = 0x20; c <= 0x7E; ++c)
            t += QChar(c);
        t += QStringLiteral("ÁÀÃÂÄÉÈÊËÍÌÎÏÓÒÕÔÖÚÙÛÜÝÇÑ");
        t += QStringLiteral("áàãâäéèêëíìîïóòõôöúùûüýçñ");
        t += QStringLiteral("´¨¹²³£¢¬§ªº");
        return t;
    }();
    return texto;
}
} // namespace

QString TJSONUtil::CaracteresValidos() { return validos(); }

QString TJSONUtil::FiltraCaracteres(const QString &Texto)
{
    const QString &v = validos();
    QString r;
    r.reserve(Texto.size());
    for (const QChar c : Texto)
        if (v.contains(c))
            r += c;
    return r;
}

QJsonValue TJSONUtil::NovoTexto(const QString &Texto, bool Escapa)
{
    QString t = Texto;
    // A lone CR or LF is below 0x20 and outside the whitelist, so the filter drops it, while the
    // backslash and "n" survive.
    if (Escapa)
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    return QJsonValue(FiltraCaracteres(t));
}

std::optional<QJsonObject> TJSONUtil::ObtemObjeto(const QJsonObject &Objeto, const QString &Nome)
{
    // A member spelled in any other mixed case than Nome itself is not found.
    for (const QString &n : {Nome, Nome.toLower(), Nome.toUpper()}) {
        const QJsonValue v = Objeto.value(n);
        if (v.isObject())
            return v.toObject();
    }
    return std::nullopt;
}

QString TJSONUtil::ObtemTexto(const QJsonObject &Objeto, const QString &Nome, const QString &Padrao,
                              bool DesfazEscape)
{
    // A missing or non-string member leaves Padrao, which is then filtered like a found value.
    QString t = Padrao;
    for (const QString &n : {Nome, Nome.toLower(), Nome.toUpper()}) {
        const QJsonValue v = Objeto.value(n);
        if (v.isString()) {
            t = v.toString();
            break;
        }
    }
    if (DesfazEscape)
        t.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    // Filtering after the unescape would drop the CR LF again; the whitelist applies to
    // what was stored.
    if (DesfazEscape) {
        const QStringList partes = t.split(QStringLiteral("\r\n"));
        QStringList filtradas;
        for (const QString &p : partes)
            filtradas << FiltraCaracteres(p);
        return filtradas.join(QStringLiteral("\r\n"));
    }
    return FiltraCaracteres(t);
}

QString TJSONUtil::TextoJSON(const QJsonValue &Valor)
{
    // QJsonDocument holds only an array or an object, so the value is wrapped in a one-element
    // array and the brackets are cut off.
    const QByteArray a = QJsonDocument(QJsonArray{Valor}).toJson(QJsonDocument::Compact);
    // "[<value>]"
    return QString::fromUtf8(a.mid(1, a.size() - 2));
}
