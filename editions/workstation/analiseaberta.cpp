#include "editions/workstation/analiseaberta.h"

#include "core/qvdmain.h"
#include "shell/qvfmain.h"

TAnalise &AnaliseDoForm(TfrmLogoAppForm &Form)
{
    auto *a = Form.findChild<TAnalise *>(QStringLiteral("Analise"), Qt::FindDirectChildrenOnly);
    if (!a) {
        a = new TAnalise(&Form);
        a->setObjectName(QStringLiteral("Analise"));
        a->Resultado = &Form.Resultado();
    }
    return *a;
}
