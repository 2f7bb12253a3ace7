/*
 * Reads the sequential version-1 text into a FormatoV1 in two passes over the lines that
 * CarregueLinhasV1 produces. The first pass checks integrity: the two-character record types never
 * decrease, and the last record starts with 99 and holds the length of all lines, each counted
 * with two characters for its line break. The second pass decodes each record by its two-digit
 * type. RegistroFinalV1 builds a closing record that passes that length check. The result is built
 * in a local FormatoV1 and moved into the output only on success, so a refusal or a conversion
 * error leaves the caller's value as it was.
 */
#include "formats/qvfv1.h"

#include "platform/xml/cp1252.h"
#include "platform/xml/erros.h"
#include "platform/xml/valores.h"

// Semicolons become line breaks, so either can separate the fields. For example, "Arial;10;Negrito
// Italico;255" gives name Arial, size 10, bold and italic set, and colour 255. Styles are found as
// substrings, so their order and separators do not matter, and any fields after the fourth are
// ignored.
FonteFormato ObtemFonteTexto(const QString &texto)
{
    QString t = texto;
    t.replace(QLatin1Char(';'), QLatin1Char('\n'));
    QStringList linhas = t.split(QLatin1Char('\n'));
    // A trailing separator makes split yield an empty last entry; dropping it keeps "a;b;c;d;" at
    // four fields. Only one such entry is dropped.
    if (t.endsWith(QLatin1Char('\n')))
        linhas.removeLast();
    if (linhas.size() < 4)
        throw ombrix::ErroConversao(
            QStringLiteral("Índice de lista fora dos limites (%1)").arg(linhas.size()));
    FonteFormato f;
    f.nome = linhas[0];
    // Both strict reads throw ombrix::ErroConversao on a non-integer, and LeiaFormatoV1 turns that
    // into ResultadoV1::ErroConversao.
    f.tamanho = LeInteiroEstrito(linhas[1]);
    const QString &estilos = linhas[2];
    f.negrito = estilos.contains(QLatin1String("Negrito"));
    f.italico = estilos.contains(QLatin1String("Italico"));
    f.sublinhado = estilos.contains(QLatin1String("Sublinhado"));
    f.tachado = estilos.contains(QLatin1String("Tachado"));
    f.cor = LeInteiroEstrito(linhas[3]);
    return f;
}

QString TextoArquivoDanificado(const QString &motivo)
{
    return QStringLiteral("Arquivo danificado:\r\n\r\n") + motivo;
}

QString TextoVersaoMaisRecente()
{
    return QStringLiteral("Este formato não pode ser utilizado nesta versão, pois foi criado em uma versão mais "
                          "recente do Ombrix BI!");
}

QString TextoTabelaExcluida(const QString &codigo)
{
    return QStringLiteral("Este formato não pode ser aberto! \r\nA tabela \"") + codigo
        + QStringLiteral("\" foi excluída do metadados.");
}

QStringList CarregueLinhasV1(const QByteArray &bytes)
{
    const QString texto = DecodeCp1252(bytes);
    QStringList linhas;
    qsizetype inicio = 0;
    const qsizetype n = texto.size();
    // Each CR, LF or CR LF closes the text since inicio as one line. For example, "00;a\r\n\r99;9"
    // gives "00;a", an empty line and "99;9". An empty input gives an empty list.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        linhas.append(texto.mid(inicio, i - inicio));
        // Skips the LF of a CR LF pair so that it does not close a second, empty line.
        if (c == QLatin1Char('\r') && i + 1 < n && texto[i + 1] == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    // Text after the last break becomes a final line. When the text ends in a break, inicio equals
    // n and nothing is added.
    if (inicio < n)
        linhas.append(texto.mid(inicio));
    return linhas;
}

QString RegistroFinalV1(const QStringList &linhas)
{
    qint64 soma = 0;
    for (const QString &l : linhas)
        soma += l.size() + 2;
    // The record's own length depends on the digits of the size it holds.
    for (qint64 n = soma;;) {
        // With lines totalling soma = 6, n = 6 gives "99;6" and a total of 12. Then n = 12 gives
        // "99;12" and a total of 13. Then n = 13 gives "99;13" and a total of 13, which matches n
        // and is returned.
        const QString fim = QStringLiteral("99;%1").arg(n);
        const qint64 total = soma + fim.size() + 2;
        if (total == n)
            return fim;
        n = total;
    }
}

namespace {

// Fields of a record from position 4 (after "NN;").
QStringList campos(const QString &linha, int quantos)
{
    QStringList r;
    // pos is shared by every call, so quantos consecutive fields are taken from the record in
    // order.
    int pos = 4;
    for (int i = 0; i < quantos; ++i) {
        QString c;
        LeLinhaFormato(linha, pos, c);
        r.append(c);
    }
    return r;
}

bool puladoNoPacote(int tipo)
{
    // These are the record types skipped when opcoes.doPacote is set. Their FormatoV1 members keep
    // their defaults, and skipping type 10 also skips the table check and the target page.
    return tipo == 10 || (tipo >= 25 && tipo <= 30) || tipo == 35 || tipo == 51 || tipo == 52
        || (tipo >= 61 && tipo <= 67);
}

} // namespace

ResultadoV1 LeiaFormatoV1(const QStringList &linhas, const OpcoesLeituraV1 &opcoes, FormatoV1 &saida,
                          QString *mensagem)
{
    auto registre = [&](const QString &l) {
        if (opcoes.log)
            opcoes.log(l);
    };
    auto recuse = [&](const QString &msg) {
        if (mensagem)
            *mensagem = msg;
        return ResultadoV1::Recusado;
    };

    // Integrity.
    QString anterior = QStringLiteral("00");
    qint64 soma = 0;
    for (const QString &l : linhas) {
        const QString tipo = l.left(2);
        if (anterior.compare(tipo) > 0)
            return recuse(TextoArquivoDanificado(QStringLiteral("Registros fora de sequência.")));
        anterior = tipo;
        // Two characters per line stand for CR LF whatever break the file actually had, matching
        // RegistroFinalV1; the 99 record itself is counted too.
        soma += l.size() + 2;
    }
    // An empty list is refused here.
    if (linhas.isEmpty() || !linhas.last().startsWith(QLatin1String("99")))
        return recuse(TextoArquivoDanificado(QStringLiteral("Registro de finalização não encontrado.")));
    const auto tamanho = LeDecimal(linhas.last().mid(3));
    if (!tamanho)
        return recuse(TextoArquivoDanificado(QStringLiteral("Não contem o tamanho.")));
    // The number after "99;" is read as a decimal and must equal the sum exactly.
    if (*tamanho != double(soma))
        return recuse(TextoArquivoDanificado(QStringLiteral("Tamanho não confere.")));

    registre(QStringLiteral("LeFormato -  Lendo formato QVF"));
    FormatoV1 f;
    f.linhas = linhas;
    try {
        for (const QString &linha : linhas) {
            // A line whose first two characters are no integer refuses the whole file, even though
            // it passed the sequence check.
            const auto tipo = LeInteiro(linha.left(2));
            if (!tipo)
                return recuse(TextoArquivoDanificado(QStringLiteral("Tipo de registro inválido.")));
            if (opcoes.doPacote && puladoNoPacote(*tipo))
                continue;
            const QString resto = linha.mid(3);
            switch (*tipo) {
            case 0:
                // The version is the third field of record 00, or 0 when that field is not an
                // integer. Since 00 sorts first, the version is known before record 92 is read.
                f.versao = LeInteiroPadrao(campos(linha, 3).at(2), 0);
                if (f.versao >= 2)
                    return recuse(TextoVersaoMaisRecente());
                break;
            case 10: {
                // The table code is the four characters after "NN;". tabelaExiste is asked only
                // when it is set.
                const QString codigo = linha.mid(3, 4);
                if (opcoes.tabelaExiste && !opcoes.tabelaExiste(codigo))
                    return recuse(TextoTabelaExcluida(codigo));
                registre(QStringLiteral("LeFormato - Execute CriaBase"));
                f.tabelas.append(codigo);
                // Every record 10 sets the page, so once any source is read the page follows
                // opcoes.edicao.
                f.paginaDestino = opcoes.edicao ? 2 : 14;
                break;
            }
            case 21: {
                const QStringList c = campos(linha, 5);
                ColunaVirtualV1 v;
                v.nome = c[0];
                v.descricao = c[1];
                v.expressao = c[2];
                v.alinhamento = LeInteiroPadrao(c[3], 1);
                v.decimais = LeInteiroPadrao(c[4], 0);
                v.linha = linha;
                f.virtuais.append(v);
                break;
            }
            case 22:
                f.regras.append(resto);
                break;
            case 35:
                f.inicioBusca = linha.mid(3, 4).trimmed();
                break;
            case 37:
                f.chavesSAC = resto;
                break;
            case 40: {
                const QStringList c = campos(linha, 2);
                // The column is descending when ";DESC;" occurs anywhere in the record, not in one
                // given field.
                f.ordem.append({c[0], c[1], linha.contains(QLatin1String(";DESC;"))});
                break;
            }
            case 50: {
                const QStringList c = campos(linha, 2);
                f.sinteze.append({c[0], c[1], false});
                break;
            }
            case 51:
                f.mostraProporcao = LeInteiroPadrao(campos(linha, 1).at(0), 1);
                break;
            case 55:
                // Only the exact text "1" sets the flag; "S" or " 1" give false.
                f.buscaPorRegra = campos(linha, 1).at(0) == QLatin1String("1");
                break;
            case 60: {
                const QStringList c = campos(linha, 2);
                f.abc.append({c[0], c[1], false});
                break;
            }
            case 61:
                f.faixaA = campos(linha, 1).at(0);
                break;
            case 62:
                f.faixaB = campos(linha, 1).at(0);
                break;
            case 63:
                f.faixaC = campos(linha, 1).at(0);
                break;
            case 64: {
                const QString c = campos(linha, 1).at(0);
                // Each of the first four characters sets its flag only when it is 'X'. For
                // example, "X X" sets A and C and leaves B and the ABC order false. A shorter text
                // leaves the remaining flags false.
                std::array<bool, 4> x{};
                for (int i = 0; i < 4; ++i)
                    x[size_t(i)] = i < c.size() && c[i] == QLatin1Char('X');
                f.filtrosABC = x;
                break;
            }
            case 65:
                f.colunaABC = campos(linha, 1).at(0);
                break;
            case 66:
                f.ranking = LeInteiroPadrao(campos(linha, 1).at(0), 0);
                break;
            case 67:
                f.valorRanking = LeInteiroPadrao(campos(linha, 1).at(0), 10);
                break;
            case 70: {
                const QStringList c = campos(linha, 4);
                f.orientacao = c[0];
                f.colunas = c[1];
                f.titulo = c[2];
                f.papel = c[3];
                break;
            }
            case 71: {
                const QStringList c = campos(linha, 2);
                f.posicaoTitulo = c[0];
                f.posicaoTotal = c[1];
                break;
            }
            case 72: {
                const QStringList c = campos(linha, 2);
                f.totalizarAte = c[0];
                f.percentual = c[1] == QLatin1String("%");
                break;
            }
            case 73:
                // ObtemFonteTexto throws when there are fewer than four fields or when the size or
                // colour is not an integer; the catch below reports it.
                f.fonte = ObtemFonteTexto(resto);
                break;
            case 74:
                f.corQuebra = LeInteiroPadrao(resto, 12632256);
                break;
            case 81:
                f.ordemColunas.append(resto);
                break;
            case 85:
                f.largurasColunas.append(resto);
                break;
            case 92:
                // Record 92 counts only from version 1 on.
                if (f.versao >= 1)
                    f.sumariosVisiveis.append(resto);
                break;
            case 95:
                f.largurasCubo = resto;
                break;
            case 96:
                f.colunasCuboAbertas = resto;
                break;
            case 97:
                f.linhasCuboAbertas = resto;
                break;
            case 98:
                registre(QStringLiteral("LeFormato - 98) Sumários da grid"));
                f.sumariosFormula.append(resto);
                break;
            default:
                break;
            }
        }
    } catch (const ombrix::ErroConversao &e) {
        if (mensagem)
            *mensagem = e.mensagem();
        return ResultadoV1::ErroConversao;
    }
    // saida changes only here, after every record was read.
    saida = std::move(f);
    if (mensagem)
        mensagem->clear();
    return ResultadoV1::Ok;
}
