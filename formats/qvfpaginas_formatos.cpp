#include "formats/qvfpaginas_formatos.h"

#include <QTabWidget>
#include <QVBoxLayout>

TPaginaAbreFormato::TPaginaAbreFormato() : TPaginaWidget(TIdPagina::pgAbreFormato)
{
    auto *l = new QVBoxLayout(this);
    PageArvore = new QTabWidget;
    PageArvore->setObjectName(QStringLiteral("PageArvore"));
    l->addWidget(PageArvore);
}

TPaginaExecutaFormato::TPaginaExecutaFormato() : TPaginaWidget(TIdPagina::pgExecutaFormato) {}
