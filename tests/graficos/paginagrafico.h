#pragma once
// A cube page over the sales fixture with its chart tab shown (regions and products on
// the rows, months on the columns, the value summed).
#include "cube/qvfgraficocubo.h"
#include "cube/qvfpaginadecisor.h"
#include "tests/common/componentes.h"
#include "tests/cubeui/fixturecubo.h"

#include <QTabWidget>

#include <QChart>
#include <functional>

namespace ombrix::cube::test {

struct Pagina {
    MemoryRowSource fonte;
    TPaginaDecisor pagina;
    explicit Pagina(const std::function<void(MemoryRowSource &)> &Preenche = preencheVendas,
                    const std::function<void(TPivotCube &, MemoryRowSource &)> &Mapeia = [](TPivotCube &c,
                                                                                             MemoryRowSource &f) {
                        mapeiaVendas(c, f);
                    })
    {
        Preenche(fonte);
        Mapeia(pagina.Cubo(), fonte);
        pagina.resize(1000, 700);
        pagina.PrepareGrafico({});
        ombrix::test::componente<QTabWidget>(pagina, "PageControl")->setCurrentWidget(pagina.GraficoDoCubo());
    }
    TGraficoCubo &g() { return *pagina.GraficoDoCubo(); }
    QChart &c() { return *pagina.GraficoDoCubo()->Chart(); }
};

} // namespace ombrix::cube::test
