// Fuzz target of the version-1 reader. With the first byte odd, the end record is
// rewritten with the right size, so the fuzzer reaches the records behind the checks.
#include "formats/qvfv1.h"
#include "platform/xml/erros.h"
#include "platform/xml/valores.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool corrigeTamanho = data[0] & 1;
    const bool doPacote = data[0] & 2;
    QStringList linhas = CarregueLinhasV1(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)));
    if (corrigeTamanho) {
        if (!linhas.isEmpty() && linhas.last().startsWith(QLatin1String("99")))
            linhas.removeLast();
        linhas << RegistroFinalV1(linhas);
    }
    OpcoesLeituraV1 op;
    op.doPacote = doPacote;
    op.edicao = data[0] & 4;
    op.tabelaExiste = [](const QString &c) { return !c.contains(QLatin1Char('X')); };
    FormatoV1 f;
    f.titulo = QStringLiteral("antes");
    QString msg;
    const ResultadoV1 r = LeiaFormatoV1(linhas, op, f, &msg);
    if (r == ResultadoV1::Ok) {
        if (!msg.isEmpty() || f.linhas != linhas)
            abort();
    } else if (msg.isEmpty() || f.titulo != QLatin1String("antes")) {
        abort(); // a refusal says why and changes nothing
    }
    for (const QString &l : linhas) {
        int pos = 1;
        QString campo;
        for (int i = 0; i < 64 && pos <= l.size(); ++i) {
            const int antes = pos;
            LeLinhaFormato(l, pos, campo);
            if (pos <= antes)
                abort();
        }
        try {
            ObtemFonteTexto(l);
        } catch (const ombrix::ErroConversao &) {
        }
        LeDecimal(l);
        LeDataHora(l, nullptr, nullptr);
    }
    return 0;
}
