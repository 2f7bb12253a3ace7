#pragma once
// The engine's tagged binary stream: 16-bit section tags followed by typed
// values (little-endian), and the base class of the objects that use it.
#include <QByteArray>
#include <cstdint>
#include <functional>

namespace ombrix::cube {

class TMemoryStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(QByteArray bytes) : m_data(std::move(bytes)) {}
    const QByteArray &data() const { return m_data; }
    qint64 Position() const { return m_pos; }
    void Seek(qint64 pos) { m_pos = pos; }
    qint64 Size() const { return m_data.size(); }
    qint64 Remaining() const { return m_data.size() - m_pos; }

    void Write(const void *p, qint64 n);
    void Read(void *p, qint64 n);   // raises the value error past the end
    void Skip(qint64 n);

    void WriteTag(std::uint16_t tag);
    void ReadTag(std::uint16_t expected);
    std::uint16_t ReadTagAny();

    void WriteIntegerValue(std::int32_t v);
    std::int32_t ReadIntegerValue();
    void WriteInt64Value(std::int64_t v);
    std::int64_t ReadInt64Value();
    void WriteByteValue(std::uint8_t v);
    std::uint8_t ReadByteValue();
    void WriteBooleanValue(bool v);
    bool ReadBooleanValue();
    void WriteStringValue(const QByteArray &utf8);
    QByteArray ReadStringValue();
    void WriteBinaryValue(const void *p, std::uint32_t n);
    QByteArray ReadBinaryValue();
    void SkipValue();

private:
    std::uint8_t readType();
    template <class T> T readRaw() { T v; Read(&v, sizeof v); return v; }
    QByteArray m_data;
    qint64 m_pos = 0;
};

int IntegerValueSize(std::int32_t v);
int Int64ValueSize(std::int64_t v);
int StringValueSize(int bytes);
int BinaryValueSize(int bytes);

class TStreamedObject {
public:
    virtual ~TStreamedObject() = default;
    virtual void WriteToStream(TMemoryStream &) const {}
    virtual void ReadFromStream(TMemoryStream &) {}
    virtual int StreamSize() const { return 0; }
};

// The object as a value of type 19 after `tag`; nothing when absent or empty.
void WriteObjectValue(TMemoryStream &s, std::uint16_t tag, const TStreamedObject *object);
void ReadObjectValue(TMemoryStream &s, TStreamedObject &object);
// Reads a value of type 19 whose body `readBody` takes in; the body must end
// within the stored length (the rest of that length is passed over).
void ReadObjectValue(TMemoryStream &s, const std::function<void(TMemoryStream &)> &readBody);
int ObjectValueSize(const TStreamedObject *object);

} // namespace ombrix::cube
