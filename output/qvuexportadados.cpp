/*
 * Writes a grid's rows as a SYLK sheet or as an XML data packet. Each export builds a
 * TArquivosDestino on the target and hands GraveDispositivo a writer lambda for the aside path
 * that the destination gives. It then ends in conclua, which returns the written files, or an
 * empty list and the destination's error. The lambdas check the destination's interruption flag on
 * row 0 and every 1024th row after it, and return false to abandon the file. The helpers in the
 * anonymous namespace map a field's kind to a SYLK picture or cell value, and to a packet type or
 * attribute text.
 */
#include "output/qvuexportadados.h"

#include "output/qvuexportagrade.h"
#include "output/qvugravacao.h"

#include <QDate>
#include <QDateTime>
#include <QXmlStreamWriter>

using namespace ombrix::dataset;

namespace {

// Finishes the destination. On success it returns the list of files written. On failure it returns
// an empty list and copies the error text to Erro when the caller passed one.
QStringList conclua(TArquivosDestino &d, QString *Erro)
{
    if (!d.Conclua()) {
        if (Erro)
            *Erro = d.Erro();
        return {};
    }
    return d.Arquivos();
}

// The kinds written as numeric cells. Every other kind gives false, dates included; callers test
// dates separately with isDateTimeKind.
bool numerico(FieldKind k)
{
    switch (k) {
    case FieldKind::SmallInt:
    case FieldKind::Integer:
    case FieldKind::Word:
    case FieldKind::LargeInt:
    case FieldKind::AutoInc:
    case FieldKind::Float:
    case FieldKind::Currency:
    case FieldKind::BCD:
    case FieldKind::FMTBcd: return true;
    default: return false;
    }
}

// Each CR LF pair becomes one space before lone CR and LF are replaced, so a Windows line break
// counts as a single space. Example: "a;b\r\nc" becomes "\"a;;b c\"".
QString textoSylk(QString t)
{
    t.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char(';'), QLatin1String(";;"));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The spreadsheet picture of a column: its number mask, or for dates and date-times their
// mask ("nn" is the minutes) or the day, month and year; empty for the general picture.
QString figuraSylk(const Field &f)
{
    // Time is excluded, so a time column gets the general picture and is written as display text.
    // A Date with no display format gets "dd/mm/yyyy". A mask "dd/mm/yyyy hh:nn" becomes
    // "dd/mm/yyyy hh:mm", because the replacement ignores case.
    if (isDateTimeKind(f.kind) && f.kind != FieldKind::Time) {
        QString m = f.displayFormat.isEmpty()
                        ? (f.kind == FieldKind::Date ? QStringLiteral("dd/mm/yyyy") : QStringLiteral("dd/mm/yyyy hh:mm:ss"))
                        : f.displayFormat;
        return m.replace(QLatin1String("nn"), QLatin1String("mm"), Qt::CaseInsensitive);
    }
    // A numeric mask is kept only when DecimaisMascara accepts it. That function returns -1 for a
    // mask holding a letter, or one with no 0 or #.
    if (numerico(f.kind) && DecimaisMascara(f.displayFormat) >= 0)
        return f.displayFormat;
    return {};
}

// One cell record, ended by CR LF, with a 1-based row and column. The value must arrive already
// quoted, or as bare number text.
QString celula(qint64 Linha, int Coluna, const QString &Valor)
{
    return QStringLiteral("C;Y%1;X%2;K%3\r\n").arg(Linha).arg(Coluna).arg(Valor);
}

// The packet's fieldtype for a kind. Memo and Blob both go as bin.hex, and a kind not listed falls
// through the switch to "string".
QString tipoPacote(const Field &f)
{
    switch (f.kind) {
    case FieldKind::String: return QStringLiteral("string");
    case FieldKind::Memo: return QStringLiteral("bin.hex");
    case FieldKind::SmallInt: return QStringLiteral("i2");
    case FieldKind::Word: return QStringLiteral("ui2");
    case FieldKind::Integer:
    case FieldKind::AutoInc: return QStringLiteral("i4");
    case FieldKind::LargeInt: return QStringLiteral("i8");
    case FieldKind::Boolean: return QStringLiteral("boolean");
    case FieldKind::Float:
    case FieldKind::Currency: return QStringLiteral("r8");
    case FieldKind::BCD:
    case FieldKind::FMTBcd: return QStringLiteral("fixed");
    case FieldKind::Date: return QStringLiteral("date");
    case FieldKind::Time: return QStringLiteral("time");
    case FieldKind::DateTime:
    case FieldKind::TimeStamp: return QStringLiteral("dateTime");
    case FieldKind::Blob: return QStringLiteral("bin.hex");
    }
    return QStringLiteral("string");
}

// The attribute text of a non-null cell. Floats carry up to 15 significant digits. Exact decimals
// come from their own text with the comma turned into a point, so they never pass through a
// double. Any other kind uses the row's plain text.
QString valorPacote(const Rows &Linhas, qint64 r, int c)
{
    const Field &f = Linhas.field(c);
    const QVariant v = Linhas.value(r, c);
    switch (f.kind) {
    case FieldKind::Date: return v.toDate().toString(QStringLiteral("yyyyMMdd"));
    case FieldKind::Time: return v.toTime().toString(QStringLiteral("HH:mm:sszzz"));
    case FieldKind::DateTime:
    case FieldKind::TimeStamp: return v.toDateTime().toString(QStringLiteral("yyyyMMdd'T'HH:mm:sszzz"));
    case FieldKind::Boolean: return v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case FieldKind::Float:
    case FieldKind::Currency: return QString::number(Linhas.asFloat(r, c), 'g', 15);
    case FieldKind::BCD:
    case FieldKind::FMTBcd: return Linhas.text(r, c).replace(QLatin1Char(','), QLatin1Char('.'));
    default: return Linhas.text(r, c);
    }
}

// An exact decimal's text as a number cell holds it: point, no trailing zeros ("-0.5").
QString digitosDecimal(QString Texto)
{
    // Trailing zeros are trimmed only once a point is found, so "100" keeps its zeros. Example:
    // "12,500" becomes "12.5" and "3,000" becomes "3".
    Texto.replace(QLatin1Char(','), QLatin1Char('.'));
    if (Texto.contains(QLatin1Char('.'))) {
        while (Texto.endsWith(QLatin1Char('0')))
            Texto.chop(1);
        if (Texto.endsWith(QLatin1Char('.')))
            Texto.chop(1);
    }
    return Texto;
}

} // namespace

QStringList ExporteSylkGrade(const Rows &Linhas, const QString &Caminho, QString *Erro)
{
    TArquivosDestino d(Caminho);
    const QList<int> campos = CamposVisiveis(Linhas);
    // One picture per column that needs one (numbers with a mask, dates), given by its
    // index in the picture records (P0 is the general picture).
    QStringList figuras{QStringLiteral("General")};
    // figuraCampo[i] is the picture index of the i-th visible column. Equal pictures share one
    // record, so masks A, B, A give indexes 1, 2, 1, while an empty picture maps to 0.
    QList<int> figuraCampo;
    for (int c : campos) {
        const QString f = figuraSylk(Linhas.field(c));
        int i = f.isEmpty() ? 0 : int(figuras.indexOf(f));
        if (i < 0) {
            i = int(figuras.size());
            figuras << f;
        }
        figuraCampo << i;
    }
    d.GraveDispositivo(d.Caminho(Caminho), [&](QIODevice &dev) {
        // Picture records follow the header in the order of figuras, so a picture's position in
        // that list is the number its format records use. Semicolons inside a mask are doubled.
        QString s = QStringLiteral("ID;PWXL;N;E\r\n");
        for (const QString &f : figuras)
            s += QStringLiteral("P;P") + QString(f).replace(QLatin1Char(';'), QLatin1String(";;")) + QStringLiteral("\r\n");
        // Titles go on row 1 with '~' turned into a space. Data rows therefore start at row 2,
        // which is why r + 2 is used below.
        for (int i = 0; i < campos.size(); ++i)
            s += celula(1, i + 1, textoSylk(Linhas.field(campos[i]).label().replace(QLatin1Char('~'), QLatin1Char(' '))));
        const qint64 n = Linhas.rowCount();
        for (qint64 r = 0; r < n; ++r) {
            if (!(r & 1023) && d.Interrompido())
                return false;
            for (int i = 0; i < campos.size(); ++i) {
                const int c = campos[i];
                // A null cell writes no record at all, leaving the sheet cell empty.
                if (Linhas.isNull(r, c))
                    continue;
                const FieldKind k = Linhas.field(c).kind;
                // Dates and date-times go as the number asFloat gives, carrying their date
                // picture. Time is not in this set and goes as quoted display text.
                const bool numero = numerico(k) || (isDateTimeKind(k) && k != FieldKind::Time);
                // Only columns whose picture is not the general one get a format record before
                // their value.
                if (figuraCampo[i] > 0)
                    s += QStringLiteral("F;P%1;FG0G;Y%2;X%3\r\n").arg(figuraCampo[i]).arg(r + 2).arg(i + 1);
                // exact decimals go as their digits, never through a double
                s += celula(r + 2, i + 1,
                            isDecimalKind(k) ? digitosDecimal(Linhas.text(r, c))
                            : numero         ? QString::number(Linhas.asFloat(r, c), 'g', 15)
                                             : textoSylk(Linhas.displayText(r, c)));
            }
            // The pending text goes to the device once it reaches 1 << 19 (524288) characters,
            // which keeps memory bounded on large grids. A short write abandons the file.
            if (s.size() >= (1 << 19)) {
                const QByteArray b = s.toUtf8();
                if (dev.write(b) != b.size())
                    return false;
                s.clear();
            }
        }
        // The end record joins whatever text remains, and all of it is written in one last call.
        s += QStringLiteral("E\r\n");
        const QByteArray b = s.toUtf8();
        return dev.write(b) == b.size();
    });
    return conclua(d, Erro);
}

QStringList ExporteXmlDados(const Rows &Linhas, const QString &Caminho, QString *Erro)
{
    TArquivosDestino d(Caminho);
    d.GraveDispositivo(d.Caminho(Caminho), [&](QIODevice &dev) {
        QXmlStreamWriter x(&dev);
        // The document is declared standalone. QXmlStreamWriter writes UTF-8.
        x.writeStartDocument(QStringLiteral("1.0"), true);
        x.writeStartElement(QStringLiteral("DATAPACKET"));
        x.writeAttribute(QStringLiteral("Version"), QStringLiteral("2.0"));
        x.writeStartElement(QStringLiteral("METADATA"));
        x.writeStartElement(QStringLiteral("FIELDS"));
        // Every field is described here, hidden ones included, and each row below carries every
        // field too. The SYLK export, by contrast, uses only visible fields.
        for (int c = 0; c < Linhas.fieldCount(); ++c) {
            const Field &f = Linhas.field(c);
            x.writeEmptyElement(QStringLiteral("FIELD"));
            x.writeAttribute(QStringLiteral("attrname"), f.name);
            x.writeAttribute(QStringLiteral("fieldtype"), tipoPacote(f));
            // A string field without a size is declared 255 wide.
            if (f.kind == FieldKind::String)
                x.writeAttribute(QStringLiteral("WIDTH"), QString::number(f.size > 0 ? f.size : 255));
            else if (f.kind == FieldKind::BCD || f.kind == FieldKind::FMTBcd) {
                // Exact decimals take their scale and width from FormatoNumerico with a
                // 34-character cap. That call scans every row of the column.
                const TFormatoNumerico n = FormatoNumerico(Linhas, c, 34);
                x.writeAttribute(QStringLiteral("DECIMALS"), QString::number(n.Decimais));
                x.writeAttribute(QStringLiteral("WIDTH"), QString::number(n.Digitos()));
            } else if (f.kind == FieldKind::Memo)
                x.writeAttribute(QStringLiteral("SUBTYPE"), QStringLiteral("Text"));
        }
        x.writeEndElement();
        x.writeEmptyElement(QStringLiteral("PARAMS"));
        x.writeEndElement();
        x.writeStartElement(QStringLiteral("ROWDATA"));
        const qint64 n = Linhas.rowCount();
        for (qint64 r = 0; r < n; ++r) {
            if (!(r & 1023) && d.Interrompido())
                return false;
            // A ROW is an empty element, and the attributes written right after it belong to it. A
            // null cell adds no attribute.
            x.writeEmptyElement(QStringLiteral("ROW"));
            for (int c = 0; c < Linhas.fieldCount(); ++c)
                if (!Linhas.isNull(r, c))
                    x.writeAttribute(Linhas.field(c).name, valorPacote(Linhas, r, c));
        }
        x.writeEndElement();
        x.writeEndElement();
        x.writeEndDocument();
        // Interruption returns false above with the elements left open. Otherwise the result is
        // the writer's error state, which also reflects device write failures.
        return !x.hasError();
    });
    return conclua(d, Erro);
}
