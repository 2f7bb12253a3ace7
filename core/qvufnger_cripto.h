#pragma once
// The reversible, keyless text scrambler of stored passwords (configuration file,
// connection-key file, OX_USU.SENHA). It hides a password from a casual look only: it is
// no encryption, so the files that hold its output are kept private to their owner.
//
// Criptograr: each pair of characters (Windows-1252 codes 1..255) is written as six
// decimal digits ("000" + code for a last single character), the digits are rearranged
// by a fixed permutation, and the three two-digit numbers are emitted in a fixed order
// as upper-case hexadecimal. Equal texts give equal results.
// Descriptograr undoes it and refuses any text that Criptograr cannot have produced.
#include "platform/erro.h"

#include <QString>

// The failure of Criptograr (a character outside Windows-1252, or the code 0) and of
// Descriptograr (a text that is not a scrambled value). The message never holds the value.
class ECriptografia : public ombrix::Erro
{
public:
    explicit ECriptografia(const QString &mensagem);
};

// Throw ECriptografia on failure.
QString Criptograr(const QString &Texto);
QString Descriptograr(const QString &Texto);

// The same without exceptions: on failure `*Ok` becomes false and the result is empty.
QString Criptograr(const QString &Texto, bool *Ok);
QString Descriptograr(const QString &Texto, bool *Ok);

// The number written by the first two characters of `Texto` as hexadecimal digits; a
// character outside "0123456789ABCDEF" counts as 0 (so lower-case letters count as 0).
int HexParaInteiro(const QString &Texto);

namespace ombrix::texto {
// Windows-1252 code of a character (0 when it has none), and the character of a code.
// The five codes that Windows-1252 leaves undefined map to the control characters of the
// same number, as Windows itself maps them, so every code 1..255 has a character.
int codigoAnsi(QChar c);
QChar caractereAnsi(int codigo);
} // namespace ombrix::texto
