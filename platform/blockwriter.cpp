/*
 * Buffers output in one heap block. The block is handed to the sink in a single call when a
 * reserved piece would not fit, on flush and from the destructor. Callers write straight into the
 * block through reserve and advance or the append helpers, so send is the one place where bytes
 * leave and the write position resets. Once the sink fails, later blocks are still filled but
 * never sent.
 */
#include "platform/blockwriter.h"

#include <QIODevice>
#include <algorithm>

namespace ombrix {

BlockWriter::BlockWriter(QIODevice &Device, qsizetype BlockSize)
    : BlockWriter([&Device](QByteArrayView b) { return Device.write(b.data(), b.size()) == b.size(); }, BlockSize)
{
}

BlockWriter::BlockWriter(Sink Destination, qsizetype BlockSize) : m_sink(std::move(Destination)), m_size(BlockSize)
{
    // Allocates the first block; with nothing held yet, nothing is sent.
    send(0);
}

BlockWriter::~BlockWriter() { flush(); }

bool BlockWriter::flush()
{
    send(0);
    return m_ok;
}

// At most three bytes a UTF-16 unit (a pair is four bytes for two units).
char *BlockWriter::utf8(char *d, QStringView Text, LoneSurrogate Lone)
{
    const char16_t *u = Text.utf16();
    const char16_t *const end = u + Text.size();
    while (u < end) {
        const char16_t c = *u++;
        if (c < 0x80) {
            *d++ = char(c);
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (!QChar::isSurrogate(c)) {
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && u < end && QChar::isLowSurrogate(*u)) {
            // A high surrogate followed by a low one becomes four bytes for two units, so the
            // reserve of three bytes per unit still covers it.
            const char32_t q = QChar::surrogateToUcs4(c, *u++);
            *d++ = char(0xF0 | (q >> 18));
            *d++ = char(0x80 | ((q >> 12) & 0x3F));
            *d++ = char(0x80 | ((q >> 6) & 0x3F));
            *d++ = char(0x80 | (q & 0x3F));
        } else if (Lone == LoneSurrogate::QuestionMark) {
            *d++ = '?';
        } else {
            *d++ = char(0xEF);
            *d++ = char(0xBF);
            *d++ = char(0xBD);
        }
    }
    return d;
}

void BlockWriter::send(qsizetype Room)
{
    const qsizetype used = m_block ? m_pos - m_block.get() : 0;
    if (used > 0 && m_ok)
        m_ok = m_sink(QByteArrayView(m_block.get(), used));
    // A piece larger than a block gets a block of its own size.
    const qsizetype size = std::max(m_size, Room);
    // A block big enough is kept, so one grown for a large piece stays that size: with 1 MiB
    // blocks, reserve(3 MiB) sends what is held and leaves a 3 MiB block.
    if (!m_block || m_end - m_block.get() < size) {
        m_block = std::make_unique_for_overwrite<char[]>(size_t(size));
        m_end = m_block.get() + size;
    }
    m_pos = m_block.get();
}

} // namespace ombrix
