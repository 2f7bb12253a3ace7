// The main form's cube lists and the cube page's plain values carry the same views.
#include "core/qvupropcol.h"
#include "cube/qvegrcub.h"
#include "editions/workstation/cubo.h"

#include <QtTest>

using namespace ombrix::cube;

class TstListasCubo : public QObject
{
    Q_OBJECT
private slots:
    void idaEVolta()
    {
        TCamposCubo c;
        TVisaoCubo v1, v2;
        v1.Linhas = {"CLI.CIDADE"};
        v1.Colunas = {"CLI.UF"};
        // The dimension states and group lists are kept as plain texts and must come back exactly
        // as given.
        v1.EstadosDimensao = {"CLI.CIDADE;1;0;0"};
        v1.MembrosInvisiveis = {"Recife"};
        v1.Grupos = {"CLI.UF;Nordeste;S;0;1"};
        v1.MembrosGrupo = {"PE", "BA"};
        v1.MembrosInvisiveisGrupo = {"BA"};
        v2.Paginas = {"CLI.UF"};
        v2.MembrosVisiveis = {"SP"};
        c.Visoes = {v1, v2};
        c.DimensoesComTotal = {"CLI.CIDADE", "CLI.UF"};
        c.NomesVisao = {"Um", "Dois"};
        c.OrdenacaoID = 1;
        c.OrdenacaoFuncao = 2;
        c.OrdenacaoSubFuncao = 3;
        c.OrdenacaoTipo = 1;
        c.VisaoSelecionada = "Dois";
        TListaCamposCubo lista;
        // Views 0 to 2 exist before the copy.
        lista.CrieListasVisao(0);
        lista.CrieListasVisao(1);
        lista.CrieListasVisao(2);   // three views before: the copy keeps only two
        // Fills the lists from the fields. Each per-view list is indexed by view, so Grupos[0]
        // belongs to v1 and MembrosVisiveis[1] to v2.
        ListaDosCampos(c, lista);
        QCOMPARE(lista.QuantidadeVisoes(), 2);
        QCOMPARE(lista.Grupos[0], v1.Grupos);
        QCOMPARE(lista.MembrosVisiveis[1], v2.MembrosVisiveis);
        // Turning the lists back into fields must give views equal to the originals, including the
        // lists left empty in v2, plus the totals, names, ordering and selected view.
        const TCamposCubo volta = CamposDaLista(lista);
        QCOMPARE(volta.Visoes.size(), size_t(2));
        QVERIFY(volta.Visoes[0] == v1);
        QVERIFY(volta.Visoes[1] == v2);
        QCOMPARE(volta.DimensoesComTotal, c.DimensoesComTotal);
        QCOMPARE(volta.NomesVisao, c.NomesVisao);
        QCOMPARE(volta.OrdenacaoTipo, 1);
        QCOMPARE(volta.OrdenacaoSubFuncao, 3);
        QCOMPARE(volta.VisaoSelecionada, QString("Dois"));
    }
};

QTEST_MAIN(TstListasCubo)
#include "tst_listascubo.moc"
