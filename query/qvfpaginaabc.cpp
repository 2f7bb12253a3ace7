#include "query/qvfpaginaabc.h"

#include <QPlainTextEdit>
#include <QVBoxLayout>

TPaginaABC::TPaginaABC() : TPaginaWidget(TIdPagina::pgABC)
{
    auto *l = new QVBoxLayout(this);
    MemoABC = new QPlainTextEdit;
    MemoABC->setObjectName(QStringLiteral("MemoABC"));
    MemoABC->setReadOnly(true);
    l->addWidget(MemoABC);
    MemoABC->setPlainText(QStringList{
        QStringLiteral("1. Na Grade: Selecione o nome das colunas as quais deseja formar o ABC"),
        QStringLiteral("   1.1. Use o botao de Seta para a direita para adcionar esta coluna na lista das colunas selecionadas"),
        QStringLiteral("   1.2. Use os demais botoes de seta, se desejar retirar uma coluna, retirar todas ou adicionar todas"),
        QStringLiteral("2. Em Faixas: Defina os percentuais para as faixas ABC"),
        QStringLiteral("3. Em Apresentar: Escolha quais faixas deseja visualizar"),
        QStringLiteral("4. Em Classificar por ABC: Ative caso queira visualizar a consulta ordenado por ABC"),
        QStringLiteral("5. Análisar por: Escolha qual a coluna será analisada")}
                              .join(QLatin1Char('\n')));
}
