/*
 * Wizard rules that each answer from their arguments alone, with no window and no shared state: a
 * page's tool-bar row and print Tag, its help sheet, the ABC band check, the Wizard button's text
 * and its reverse, and a task format path kept inside a folder. TextoWizardPagina and
 * DestinoWizard read the same five-text table, so any text the first gives maps back through the
 * second to its index.
 */
#include "core/qvuregrasassistente.h"

#include "core/qvufnger_geral.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

TLinhaBarra LinhaBarraPagina(int Pagina, bool SalvarAtual)
{
    TLinhaBarra l;
    switch (Pagina) {
    case 0:
        l.Avancar = true;
        break;
    case 8:
    case 9:
        l.Salvar = l.Avancar = l.ImprimeMenu = l.Imprime = true;
        break;
    case 10:
        l.Salvar = l.Imprime = l.Navegacao = true;
        break;
    case 12:
        l.Salvar = l.ImprimeMenu = l.Imprime = l.ModoCubo = true;
        break;
    case 13:
        l.Novo = l.Abrir = l.Avancar = true;
        break;
    case 14:
        l.Salvar = SalvarAtual;
        l.Avancar = true;
        break;
    default: // 1 to 7, 11 and 15
        l.Salvar = l.Avancar = true;
        break;
    }
    return l;
}

// A page-8 row sets both Imprime and ImprimeMenu and gives 1 + 2 = 3; a page-10 row gives 1; a
// page-0 row gives 0.
int TagImpressao(const TLinhaBarra &Linha) { return (Linha.Imprime ? 1 : 0) + (Linha.ImprimeMenu ? 2 : 0); }

std::optional<int> FichaAjudaPagina(int Pagina)
{
    if (Pagina == 15)
        return 5;
    // Page 5 gives sheet 2. Page 15 is tested first because it lies outside the 3 to 7 run.
    if (Pagina >= 3 && Pagina <= 7)
        return Pagina - 3;
    return std::nullopt;
}

bool FaixasSomamCem(const QString &A, const QString &B, const QString &C)
{
    try {
        // TextoParaNumero throws EConvertError on a text that is not a number, and the catch turns
        // that throw into false.
        const double soma = TextoParaNumero(A) + TextoParaNumero(B) + TextoParaNumero(C);
        return std::fabs(soma - 100.0) < 1e-9;
    } catch (const EConvertError &) {
        return false;
    }
}

namespace {
const char *const TextosWizard[] = {"Consulta", "Relatório Consulta", "Cubo", "Gráfico", "Relatório Cubo"};
}

QString TextoWizardPagina(int Pagina, bool RelatorioCubo, bool GraficoCubo)
{
    switch (Pagina) {
    case 8:
        return QString::fromUtf8(TextosWizard[0]);
    case 10:
        return QString::fromUtf8(TextosWizard[RelatorioCubo ? 4 : 1]);
    case 12:
        return QString::fromUtf8(TextosWizard[GraficoCubo ? 3 : 2]);
    default:
        return {};
    }
}

std::optional<int> DestinoWizard(const QString &Wizard)
{
    for (int i = 0; i < 5; ++i)
        if (Wizard == QString::fromUtf8(TextosWizard[i]))
            return i;
    return std::nullopt;
}

QString ArquivoTarefaSeguro(const QString &Caminho, const QString &Pasta)
{
    auto barras = [](QString s) { return s.replace(QLatin1Char('\\'), QLatin1Char('/')); };
    // canonicalFilePath follows links and "..", and it gives an empty text for a path that does
    // not exist, which the test below rejects.
    const QString arquivo = QFileInfo(barras(Caminho)).canonicalFilePath();
    const QString pasta = QFileInfo(barras(Pasta)).canonicalFilePath();
    if (arquivo.isEmpty() || pasta.isEmpty() || !QFileInfo(arquivo).isFile())
        return {};
    // The added "/" stops a sibling folder whose name only begins with Pasta's, such as "/fmt2/x"
    // against "/fmt", from passing.
    return arquivo.startsWith(pasta + QLatin1Char('/')) ? arquivo : QString();
}
