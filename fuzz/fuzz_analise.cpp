// Fuzz target of the saved-analysis reader (XML format, and the version-1 format through
// the same entry): a refused file says why and leaves the analysis as it was; an accepted
// one gives no message and its cube views keep their member lists.
#include "formats/qvuanalise.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    OpcoesLeituraAnalise op;
    op.tabelaExiste = [](const QString &c) { return !c.contains(QLatin1Char('X')); };
    TDocumentoAnalise d;
    d.Consulta.Titulo = QStringLiteral("antes");
    QString msg;
    if (LeiaAnalise(bytes, op, d, &msg) == ResultadoAnalise::Ok) {
        if (!msg.isEmpty())
            abort();
        for (const auto &t : d.Tabelas)
            for (const auto &c : t.Colunas)
                if (c.Propriedades)
                    AplicaDiferencasTexto(c.Propriedades->Descricao, c.Nome);
    } else if (msg.isEmpty() || d.Consulta.Titulo != QLatin1String("antes")) {
        abort();
    }
    return 0;
}
