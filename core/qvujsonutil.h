#pragma once
// Small helpers over Qt's JSON classes for the connection-key file: member look-up that
// tolerates the spelling of member names, and a whitelist of the characters a value may
// hold.
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

class TJSONUtil
{
public:
    TJSONUtil() = delete;

    // A JSON string holding the filtered text; with Escapa, each CR LF pair first becomes
    // the two characters "\" and "n".
    static QJsonValue NovoTexto(const QString &Texto, bool Escapa = false);
    // The member as an object, tried as named, then in lower case, then in upper case.
    static std::optional<QJsonObject> ObtemObjeto(const QJsonObject &Objeto, const QString &Nome);
    // The member as text (only when it is a JSON string, else Padrao), tried with the same
    // three spellings; the result is filtered. With DesfazEscape, each "\" "n" pair
    // becomes CR LF again.
    static QString ObtemTexto(const QJsonObject &Objeto, const QString &Nome, const QString &Padrao = {},
                              bool DesfazEscape = false);
    // The text without the characters that are not in CaracteresValidos(), order kept.
    static QString FiltraCaracteres(const QString &Texto);
    // Printable ASCII, the accented Latin-1 letters of Portuguese and a few Latin-1 signs.
    static QString CaracteresValidos();

    // The JSON text of one string value ("..." with Qt's escaping), for writers that build
    // the enclosing object by hand to keep their member order.
    static QString TextoJSON(const QJsonValue &Valor);
};
