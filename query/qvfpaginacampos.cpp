#include "query/qvfpaginacampos.h"

#include <QLabel>
#include <QVBoxLayout>

TPaginaEscolheCampos::TPaginaEscolheCampos(const TAmbienteConsulta &Ambiente)
    : TPaginaWidget(TIdPagina::pgEscolheCampos), m_ambiente(Ambiente)
{
    auto *v = new QVBoxLayout(this);
    auto *l = new QLabel(QStringLiteral("Marque as colunas que você deseja visualizar em cada uma das tabelas escolhidas."), this);
    l->setObjectName(QStringLiteral("LabelCampos"));
    l->setTextFormat(Qt::PlainText);
    v->addWidget(l);
    v->addStretch(1);
}

std::optional<TIdPagina> TPaginaEscolheCampos::Avanca()
{
    if (!m_ambiente.Assistente->FimEscolhaCampos())
        return std::nullopt;
    return TIdPagina::pgFiltros;
}
