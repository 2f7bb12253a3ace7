#pragma once
// Bytes on their way to a device: a big output (an export, a command-line result) is
// written straight into one block that goes out, in one write, whenever the next piece
// would not fit. Texts go in as UTF-8, encoded in place.
#include <QByteArrayView>
#include <QStringView>
#include <cstring>
#include <functional>
#include <memory>

class QIODevice;

namespace ombrix {

class BlockWriter
{
public:
    // Where a full block goes; false when it could not take it.
    using Sink = std::function<bool(QByteArrayView Bytes)>;
    static constexpr qsizetype kBlockSize = 1 << 20;

    explicit BlockWriter(QIODevice &Device, qsizetype BlockSize = kBlockSize);
    explicit BlockWriter(Sink Destination, qsizetype BlockSize = kBlockSize);
    // Sends what is still held.
    ~BlockWriter();
    BlockWriter(const BlockWriter &) = delete;
    BlockWriter &operator=(const BlockWriter &) = delete;

    // Room for n more bytes at the returned place (the block goes out first when they
    // would not fit); advance() then says where the writing ended. The bytes reserved
    // together never go out in two writes.
    char *reserve(qsizetype n)
    {
        if (m_end - m_pos < n)
            send(n);
        return m_pos;
    }
    void advance(char *End) { m_pos = End; }
    // Where the next byte goes.
    char *position() const { return m_pos; }
    void append(const char *Bytes, qsizetype n)
    {
        char *p = reserve(n);
        std::memcpy(p, Bytes, size_t(n));
        m_pos = p + n;
    }
    void append(QByteArrayView Bytes) { append(Bytes.data(), Bytes.size()); }
    void append(char c)
    {
        *reserve(1) = c;
        ++m_pos;
    }
    // How half a surrogate pair without its other half is written: as Qt's encoders write
    // it (U+FFFD, the text stream's way) or as QString::toUtf8 writes it ("?").
    enum class LoneSurrogate { Replacement, QuestionMark };
    // The UTF-8 of Text; answers where its bytes begin (they end at position()).
    char *appendUtf8(QStringView Text, LoneSurrogate Lone = LoneSurrogate::Replacement)
    {
        char *begin = reserve(Text.size() * 3);
        m_pos = utf8(begin, Text, Lone);
        return begin;
    }
    // Sends what is held; false once any write failed (nothing more is sent then).
    bool flush();
    bool ok() const { return m_ok; }

private:
    static char *utf8(char *Out, QStringView Text, LoneSurrogate Lone);
    void send(qsizetype Room);

    Sink m_sink;
    qsizetype m_size;
    std::unique_ptr<char[]> m_block;
    char *m_pos = nullptr, *m_end = nullptr;
    bool m_ok = true;
};

} // namespace ombrix
