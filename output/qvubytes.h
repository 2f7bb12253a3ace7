#pragma once
// Little-endian bytes for the binary files the writers build (workbooks, metafiles).
#include <QByteArray>
#include <QString>
#include <QtEndian>

struct TBytesLE {
    QByteArray b;
    void u8(quint8 v) { b.append(char(v)); }
    void u16(quint16 v)
    {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    }
    void i16(qint16 v) { u16(quint16(v)); }
    void u32(quint32 v)
    {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    }
    void i32(qint32 v) { u32(quint32(v)); }
    void f64(double v)
    {
        char c[8];
        qToLittleEndian(v, c);
        b.append(c, 8);
    }
    // Characters as UTF-16.
    void utf16(const QString &s)
    {
        for (QChar c : s)
            u16(c.unicode());
    }
};
