#pragma once
// Builds archive bytes straight from the format's layout, independently of the packer, so
// tests can compare golden bytes and craft damaged archives.
#include <QByteArray>
#include <QtEndian>
#include <zlib.h>

namespace teste {

inline QByteArray u16(quint16 v)
{
    char t[2];
    qToLittleEndian(v, t);
    return QByteArray(t, 2);
}

inline QByteArray u32(quint32 v)
{
    char t[4];
    qToLittleEndian(v, t);
    return QByteArray(t, 4);
}

inline quint32 crc(const QByteArray &b)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(b.constData()), uInt(b.size())));
}

inline QByteArray cabecalhoArquivo()
{
    return QByteArray("QVD\xff", 4) + u16(0);
}

struct Entrada {
    QByteArray nome;          // stored name bytes, without terminator
    int metodo = 1;
    QByteArray dados;         // packed data
    quint32 tamanho = 0;      // unpacked size
    quint32 crc = 0;
    quint32 dataDos = 0x58221883;
    quint32 quantidade = 1;
    QByteArray versao = "003";
    QByteArray extras;        // extra blocks before the terminating zero length
    int tamanhoNome = -1;     // override of the name length field
};

// A well-formed entry of the stored method holding `dados` under `nome`.
inline Entrada armazenada(const QByteArray &nome, const QByteArray &dados)
{
    Entrada e;
    e.metodo = 0;
    e.nome = nome;
    e.dados = dados;
    e.tamanho = quint32(dados.size());
    e.crc = crc(dados);
    return e;
}

inline QByteArray entrada(const Entrada &e)
{
    QByteArray b("\xff\xaa\x46\x4c", 4);
    b += u16(0) + u16(0);
    b += char(0x77);
    b += char(e.metodo);
    b += u32(quint32(e.dados.size())) + u32(e.tamanho) + u32(e.dataDos) + u32(e.quantidade) + u32(e.crc);
    b += u16(quint16(e.tamanhoNome >= 0 ? e.tamanhoNome : e.nome.size() + 1));
    b += e.nome + '\0';
    b += char(11) + QByteArray("1234567890") + '\0';
    b += char(e.versao.size() + 1) + e.versao + '\0';
    b += e.extras + u16(0);
    b += e.dados;
    return b;
}

} // namespace teste
