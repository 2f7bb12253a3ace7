#pragma once
// Unique keys of the dictionary (column ID_UNI of the table list OX_ARQ).
#include <QString>

#include <functional>
#include <optional>

#include "platform/erro.h"

// Raised by the unique-key routines when the dictionary does not describe a table's key.
class EIdUnicoInvalido : public ombrix::Erro
{
public:
    explicit EIdUnicoInvalido(const QString &mensagem);
};

// The answer of the table list for one table code: its ID_UNI, or nothing when the code
// is not in the list.
using TBuscaIdUnico = std::function<std::optional<QString>(const QString &CodTab)>;

// ID_UNI as one line: every CR LF, LF CR, LF and CR becomes "~!", and "~!" is appended.
QString LeIdUnico(const QString &IdUni);
// The first line of an ID_UNI text.
QString PrimeiraLinhaIdUnico(const QString &IdUni);
// Expands "T.ID,rest": the first line of table T's ID_UNI, expanded again, followed by
// ",rest". A text without ".ID," comes back unchanged. Raises EIdUnicoInvalido for a
// table code the list lacks, a blank ID_UNI, or a cycle of references.
QString ExpandeIdUnico(const TBuscaIdUnico &Busca, const QString &Chave);
// The expanded first line of the ID_UNI of table CodTab (same errors).
QString ObtemIdUnico(const TBuscaIdUnico &Busca, const QString &CodTab);
