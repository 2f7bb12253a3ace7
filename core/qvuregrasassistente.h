#pragma once
// The wizard's rules that need no window (pages by their index in the page stack): the
// tool-bar row of each page, the check of the ABC bands, the Wizard button's target texts
// and the safe path of a task's format.
#include <QString>
#include <optional>

// One row of the tool-bar table (HabilitaBarra's eight switches, in its order).
struct TLinhaBarra {
    bool Novo = false;
    bool Abrir = false;
    bool Salvar = false;
    bool Avancar = false;
    bool ImprimeMenu = false;
    bool Imprime = false;
    bool Navegacao = false;
    bool ModoCubo = false;
    bool operator==(const TLinhaBarra &) const = default;
};

// The row of a page. Page 14 keeps the save button as it is (SalvarAtual).
TLinhaBarra LinhaBarraPagina(int Pagina, bool SalvarAtual);

// The print button's Tag: 1 when it prints, plus 2 when its menu is open (0 to 3).
int TagImpressao(const TLinhaBarra &Linha);

// The help sheet (and wizard picture) of a page: 0 to 4 for pages 3 to 7, 5 for the ABC
// page; none elsewhere (the help strip is hidden).
std::optional<int> FichaAjudaPagina(int Pagina);

// The three ABC band texts (decimal comma) add up to 100. Read as doubles, 33,4 + 33,3 +
// 33,3 is not exactly 100, so the sum is compared within 1e-9. A text that is not a
// number fails.
bool FaixasSomamCem(const QString &A, const QString &B, const QString &C);

// The Wizard button's text for a page: "Consulta" on the grid; on the preview "Relatório
// Cubo" when the cube report is shown, else "Relatório Consulta"; on the cube "Gráfico"
// when its chart is shown, else "Cubo"; empty elsewhere.
QString TextoWizardPagina(int Pagina, bool RelatorioCubo, bool GraficoCubo);
// The result page a Wizard text names: 0 "Consulta", 1 "Relatório Consulta", 2 "Cubo",
// 3 "Gráfico", 4 "Relatório Cubo"; none for any other text.
std::optional<int> DestinoWizard(const QString &Wizard);

// The format of a task, made safe: both separators read, the path resolved to the real
// file (links and ".." followed) and kept only when it lies inside Pasta (the task
// user's format folder). Empty when the file does not exist or lies outside.
QString ArquivoTarefaSeguro(const QString &Caminho, const QString &Pasta);
