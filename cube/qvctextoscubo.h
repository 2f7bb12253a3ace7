/*
 * Holds the pivot grid's own user-facing texts as one table of Portuguese strings, each an inline
 * const QString, so every translation unit that includes the header shares a single definition of
 * each.
 */
#pragma once
// The texts of the pivot grid and its dialogs, in one table. Texts that the saved
// analyses or the cube messages fix are where their logic is; these are the grid's own.
#include <QString>

namespace TextosCubo {
// The three area captions of the pivot: pages, rows and columns.
inline const QString Paginas = QStringLiteral("Páginas");
inline const QString Linhas = QStringLiteral("Linhas");
inline const QString Colunas = QStringLiteral("Colunas");
// Text shown where an area can take dimensions.
inline const QString ArrasteAqui = QStringLiteral("Arraste dimensões para cá");
inline const QString Visoes = QStringLiteral("Visões");
inline const QString SalvarSituacao = QStringLiteral("Salvar situação de pivô");
inline const QString SalvarSituacaoComo = QStringLiteral("Salvar a situação de pivô atual como");
// Message that refuses saving a view while no dimension is placed inside the cube.
inline const QString RecusaVisaoSemDimensao =
    QStringLiteral("Para salvar uma visão é necessário ter ao menos uma dimensão posicionada dentro do Cubo.");
inline const QString ExcluirVisao = QStringLiteral("Excluir a visão atual");
// Kept apart from Nenhum below: this one has angle brackets and reads "Nenhum", though its own
// name ends in "a".
inline const QString Nenhuma = QStringLiteral("<Nenhum>");
inline const QString Sumarios = QStringLiteral("Sumários e funções...");
inline const QString NovaFormula = QStringLiteral("Novo sumário calculado...");
inline const QString ExpandirTudo = QStringLiteral("Expandir todos os nós");
inline const QString RecolherTudo = QStringLiteral("Recolher todos os nós");
inline const QString ExportarPlanilha = QStringLiteral("Exportar para planilha...");
inline const QString Planilha = QStringLiteral("Planilha");
inline const QString Grafico = QStringLiteral("Gráfico");
// Member pop-up.
inline const QString EsconderAbaixo = QStringLiteral("Esconder todos os membros das dimensões abaixo");
inline const QString EsconderExceto = QStringLiteral("Esconder todos os membros exceto este");
inline const QString AgruparAbaixo = QStringLiteral("Agrupar todos os membros abaixo");
inline const QString MoverParaGrupo = QStringLiteral("Mover para o grupo");
inline const QString EsconderMembro = QStringLiteral("Esconder este membro");
inline const QString Expandir = QStringLiteral("Expandir");
inline const QString ExpandirNiveis = QStringLiteral("Expandir nos níveis do membro");
inline const QString Recolher = QStringLiteral("Recolher");
inline const QString Membros = QStringLiteral("Membros...");
// The %1 is filled in with QString::arg, here with the dimension's name.
inline const QString MembrosDe = QStringLiteral("Membros de %1");
inline const QString Todos = QStringLiteral("Todos");
inline const QString Nenhum = QStringLiteral("Nenhum");
inline const QString Ordem = QStringLiteral("Ordem dos membros");
inline const QString Total = QStringLiteral("Total");
inline const QString OrdenarValores = QStringLiteral("Ordenar linhas por esta coluna");
inline const QString OrdemCrescente = QStringLiteral("Crescente");
inline const QString OrdemDecrescente = QStringLiteral("Decrescente");
inline const QString SemOrdemValor = QStringLiteral("Sem ordenação por valor");
// Caption given to a group when it is created.
inline const QString NovoGrupo = QStringLiteral("Novo grupo");
// Summary chooser and formula editor.
inline const QString TituloSumarios = QStringLiteral("Sumários, funções e sub-funções");
inline const QString TituloFormula = QStringLiteral("Sumário calculado");
inline const QString NomeFormula = QStringLiteral("Nome:");
inline const QString TextoFormula = QStringLiteral("Fórmula:");
inline const QString MascaraFormula = QStringLiteral("Máscara:");
// Header of the list of summaries; its text says that a double click inserts a summary into the
// formula.
inline const QString SumariosDisponiveis = QStringLiteral("Sumários (clique duplo insere)");
inline const QString FormulaSemNome = QStringLiteral("Informe o nome do sumário calculado.");
inline const QString NomeRepetido = QStringLiteral("Já existe um sumário com este nome.");
inline const QString Erro = QStringLiteral("Erro");
inline const QString ExcluirFormula = QStringLiteral("Excluir sumário calculado");
// Facts of a cell.
inline const QString RegistrosCelula = QStringLiteral("Registros desta célula...");
// The %1 placeholder is filled in with QString::arg.
inline const QString TituloFatos = QStringLiteral("Registros da célula - %1");
// The %1 placeholder is filled in with QString::arg, here with the count of records.
inline const QString RegistrosFatos = QStringLiteral("%1 registro(s)");
inline const QString SomenteLeitura = QStringLiteral("somente leitura");
// Build progress.
inline const QString Cancelar = QStringLiteral("Cancelar");
} // namespace TextosCubo
