/*
 * Implements a growable in-memory byte buffer with one cursor for reading and writing, plus the
 * typed value encoding used on it. Each value is a one-byte type code followed by a little-endian
 * payload whose width the code fixes. Writers pick the smallest form that holds the value, and
 * readers check the type code and bounds, throwing EStreamError otherwise. The *ValueSize
 * functions return the byte counts the writers produce, so StreamSize can be summed before
 * writing. WriteObjectValue and ReadObjectValue frame an object as type 19 with a 32-bit length.
 */
#include "cube/xhstream.h"

#include "cube/xhconsts.h"

#include <QtEndian>
#include <cstring>

namespace ombrix::cube {

static EStreamError valueError()
{
    return EStreamError(QStringLiteral("Valor da propriedade inválida"));
}

// Writes at the cursor, overwriting and extending the buffer as needed, so a Seek back followed by
// Write replaces bytes in place.
void TMemoryStream::Write(const void *p, qint64 n)
{
    if (m_pos + n > m_data.size())
        m_data.resize(m_pos + n);
    std::memcpy(m_data.data() + m_pos, p, size_t(n));
    m_pos += n;
}

void TMemoryStream::Read(void *p, qint64 n)
{
    // A negative count or a read past the end throws without moving the cursor.
    if (n < 0 || m_pos + n > m_data.size())
        throw valueError();
    std::memcpy(p, m_data.constData() + m_pos, size_t(n));
    m_pos += n;
}

void TMemoryStream::Skip(qint64 n)
{
    if (n < 0 || m_pos + n > m_data.size())
        throw valueError();
    m_pos += n;
}

void TMemoryStream::WriteTag(std::uint16_t tag)
{
    const auto le = qToLittleEndian(tag);
    Write(&le, 2);
}

std::uint16_t TMemoryStream::ReadTagAny()
{
    return qFromLittleEndian(readRaw<std::uint16_t>());
}

void TMemoryStream::ReadTag(std::uint16_t expected)
{
    // If the tag is missing or different, the cursor returns to where the tag was expected. The
    // message gives that position and the expected tag in hex.
    const qint64 at = m_pos;
    std::uint16_t tag = 0;
    bool ok = m_pos + 2 <= m_data.size();
    if (ok)
        tag = ReadTagAny();
    if (!ok || tag != expected) {
        m_pos = at;
        throw EStreamError(QStringLiteral("Stream de dados inválido na posição %1. Tag %2 esperada")
                               .arg(QString::number(at, 16).toUpper(),
                                    QString::number(expected, 16).toUpper()));
    }
}

std::uint8_t TMemoryStream::readType() { return readRaw<std::uint8_t>(); }

void TMemoryStream::WriteIntegerValue(std::int32_t v)
{
    // Type 4 with 1 byte for -128..127, type 5 with 2 bytes up to the int16 range, otherwise type
    // 6 with 4 bytes. So 100 takes 2 bytes in all, 1000 takes 3 and 100000 takes 5, matching
    // IntegerValueSize.
    if (v >= -128 && v <= 127) {
        const std::uint8_t t = 4;
        const auto b = std::int8_t(v);
        Write(&t, 1);
        Write(&b, 1);
    } else if (v >= -32768 && v <= 32767) {
        const std::uint8_t t = 5;
        const auto w = qToLittleEndian(std::int16_t(v));
        Write(&t, 1);
        Write(&w, 2);
    } else {
        const std::uint8_t t = 6;
        const auto d = qToLittleEndian(v);
        Write(&t, 1);
        Write(&d, 4);
    }
}

std::int32_t TMemoryStream::ReadIntegerValue()
{
    switch (readType()) {
    case 4: return readRaw<std::int8_t>();
    case 5: return qFromLittleEndian(readRaw<std::int16_t>());
    case 6: return qFromLittleEndian(readRaw<std::int32_t>());
    default: throw valueError();
    }
}

void TMemoryStream::WriteInt64Value(std::int64_t v)
{
    // Values inside the int32 range use the shorter integer forms; only larger ones cost type 7
    // plus 8 bytes.
    if (v >= INT32_MIN && v <= INT32_MAX) {
        WriteIntegerValue(std::int32_t(v));
        return;
    }
    const std::uint8_t t = 7;
    const auto d = qToLittleEndian(v);
    Write(&t, 1);
    Write(&d, 8);
}

std::int64_t TMemoryStream::ReadInt64Value()
{
    if (readType() == 7)
        return qFromLittleEndian(readRaw<std::int64_t>());
    // Not type 7, so step back over the type byte and let ReadIntegerValue read it again,
    // accepting types 4, 5 or 6.
    --m_pos;
    return ReadIntegerValue();
}

void TMemoryStream::WriteByteValue(std::uint8_t v)
{
    const std::uint8_t t = 3;
    Write(&t, 1);
    Write(&v, 1);
}

std::uint8_t TMemoryStream::ReadByteValue()
{
    if (readType() == 3)
        return readRaw<std::uint8_t>();
    --m_pos;
    // The other integer forms are accepted and keep only their low 8 bits, so 300 reads as 44.
    return std::uint8_t(ReadIntegerValue() & 0xFF);
}

void TMemoryStream::WriteBooleanValue(bool v)
{
    const std::uint8_t t = v ? 9 : 8;
    Write(&t, 1);
}

// Any type code other than 9 reads as false, with no error.
bool TMemoryStream::ReadBooleanValue() { return readType() == 9; }

void TMemoryStream::WriteStringValue(const QByteArray &utf8)
{
    const auto n = std::uint32_t(utf8.size());
    // Strings under 256 bytes take type 15 and a 1-byte length; longer ones take type 16 and a
    // 4-byte length. So 10 bytes cost 12 in all and 300 cost 305, as StringValueSize computes.
    if (n < 256) {
        const std::uint8_t t = 15, len = std::uint8_t(n);
        Write(&t, 1);
        Write(&len, 1);
    } else {
        const std::uint8_t t = 16;
        const auto len = qToLittleEndian(n);
        Write(&t, 1);
        Write(&len, 4);
    }
    Write(utf8.constData(), n);
}

QByteArray TMemoryStream::ReadStringValue()
{
    const std::uint8_t t = readType();
    qint64 n;
    if (t == 15)
        n = readRaw<std::uint8_t>();
    else if (t == 16)
        n = qFromLittleEndian(readRaw<std::uint32_t>());
    else
        throw valueError();
    // The stored length is checked against the data left before copying.
    if (m_pos + n > m_data.size())
        throw valueError();
    QByteArray out(m_data.constData() + m_pos, n);
    m_pos += n;
    return out;
}

void TMemoryStream::WriteBinaryValue(const void *p, std::uint32_t n)
{
    const std::uint8_t t = 18;
    const auto len = qToLittleEndian(n);
    Write(&t, 1);
    Write(&len, 4);
    Write(p, n);
}

QByteArray TMemoryStream::ReadBinaryValue()
{
    if (readType() != 18)
        throw valueError();
    const qint64 n = qFromLittleEndian(readRaw<std::uint32_t>());
    if (m_pos + n > m_data.size())
        throw valueError();
    QByteArray out(m_data.constData() + m_pos, n);
    m_pos += n;
    return out;
}

void TMemoryStream::SkipValue()
{
    // Skips one value of any type by its payload width. Types 15, 16, 18 and 19 first read their
    // length, and type 17 skips two bytes per counted unit. The high bit of the type code is
    // masked off.
    const int t = readType() & 0x7F;
    switch (t) {
    case 0: case 1: case 8: case 9: return;
    case 2: case 3: case 4: Skip(1); return;
    case 5: Skip(2); return;
    case 6: case 10: Skip(4); return;
    case 7: case 11: case 12: case 14: Skip(8); return;
    case 13: Skip(10); return;
    case 15: Skip(readRaw<std::uint8_t>()); return;
    case 16: case 18: case 19: Skip(qFromLittleEndian(readRaw<std::uint32_t>())); return;
    case 17: Skip(2 * qint64(qFromLittleEndian(readRaw<std::uint32_t>()))); return;
    default: throw valueError();
    }
}

// Mirrors WriteIntegerValue: the type byte plus the payload.
int IntegerValueSize(std::int32_t v)
{
    if (v >= -128 && v <= 127)
        return 2;
    if (v >= -32768 && v <= 32767)
        return 3;
    return 5;
}
int Int64ValueSize(std::int64_t v)
{
    return (v < INT32_MIN || v > INT32_MAX) ? 9 : IntegerValueSize(std::int32_t(v));
}
int StringValueSize(int bytes) { return bytes < 256 ? bytes + 2 : bytes + 5; }
int BinaryValueSize(int bytes) { return bytes + 5; }

void WriteObjectValue(TMemoryStream &s, std::uint16_t tag, const TStreamedObject *object)
{
    // Writes nothing, not even the tag, for a null object or one whose size is 0 or less.
    // StreamSize must equal what WriteToStream writes, because the stored length frames the body
    // for the reader.
    if (!object)
        return;
    const int size = object->StreamSize();
    if (size <= 0)
        return;
    s.WriteTag(tag);
    const std::uint8_t t = 19;
    const auto len = qToLittleEndian(std::uint32_t(size));
    s.Write(&t, 1);
    s.Write(&len, 4);
    object->WriteToStream(s);
}

void ReadObjectValue(TMemoryStream &s, const std::function<void(TMemoryStream &)> &readBody)
{
    std::uint8_t t = 0;
    s.Read(&t, 1);
    if (t != 19)
        throw valueError();
    std::uint32_t len = 0;
    s.Read(&len, 4);
    len = qFromLittleEndian(len);
    // Stream input may come from elsewhere: the stored length must fit what is left.
    if (qint64(len) > s.Remaining())
        throw valueError();
    const qint64 end = s.Position() + qint64(len);
    readBody(s);
    // A body that read past its length throws. A body that stopped short has the rest passed over
    // by the Seek, so the cursor always ends after the whole value.
    if (s.Position() > end)
        throw valueError();
    s.Seek(end);
}

void ReadObjectValue(TMemoryStream &s, TStreamedObject &object)
{
    ReadObjectValue(s, [&](TMemoryStream &in) { object.ReadFromStream(in); });
}

int ObjectValueSize(const TStreamedObject *object)
{
    if (!object)
        return 0;
    const int size = object->StreamSize();
    // The tag (2 bytes), type (1) and length (4) add 7 bytes to the body; 0 when WriteObjectValue
    // would write nothing.
    return size > 0 ? size + 7 : 0;
}

} // namespace ombrix::cube
