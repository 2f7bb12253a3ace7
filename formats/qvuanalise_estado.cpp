/*
 * Converts between what the live screens hold and the plain values of a saved analysis. Two string
 * rewrites move virtual-column expressions between internal field tokens and quoted saved names.
 * VisaoDaListaCamposCubo rebuilds one VISAO from view n of the cube field lists. In those lists
 * each dimension state and each group is a semicolon-separated string whose numbers index flat
 * per-view member lists.
 */
#include "formats/qvuanalise_estado.h"

#include "core/qvupropcol.h"

namespace {

QString aspas(const QString &t) { return QLatin1Char('"') + t + QLatin1Char('"'); }
QString entre(const QString &t) { return QLatin1Char(' ') + t + QLatin1Char(' '); }

// The member range of the first state entry of a dimension: order, first, last (-1 none).
struct TEstadoDim {
    QString Ordem = QStringLiteral("0");
    int Primeiro = -1, Ultimo = -1;
};

// Only the first entry for Dim counts. An entry with fewer than four fields, such as D;1, keeps
// the range at -1, so no members are taken.
TEstadoDim estadoDim(const QStringList &Estados, const QString &Dim)
{
    TEstadoDim e;
    for (const QString &s : Estados) {
        const QStringList p = s.split(QLatin1Char(';'));
        if (p.value(0) != Dim)
            continue;
        e.Ordem = p.value(1);
        if (p.size() > 3) {
            e.Primeiro = p[2].toInt();
            e.Ultimo = p[3].toInt();
        }
        break;
    }
    return e;
}

// The range is inclusive and clamped: a negative start begins at 0 and an end past the list stops
// at its last item, so -1 to -1 yields an empty list.
QStringList faixa(const QStringList &Lista, int Primeiro, int Ultimo)
{
    QStringList r;
    for (int i = std::max(0, Primeiro); i <= Ultimo && i < Lista.size(); ++i)
        r << Lista[i];
    return r;
}

} // namespace

QString ExpressaoVirtualParaGravar(const QString &Interna, const QList<TCampoExpressao> &Campos,
                                   const QStringList &VirtuaisAnteriores)
{
    QString e = Interna;
    for (const TCampoExpressao &c : Campos) {
        if (c.Nome.isEmpty())
            continue;
        // The surrounding spaces keep COLUNA1 from matching inside COLUNA10, and they are
        // consumed: " COLUNA3 * 2" with Nome T.VALOR becomes the quoted T.VALOR followed by "* 2".
        e.replace(entre(c.Campo), aspas(c.Nome));
        if (!c.Proporcao.isEmpty())
            e.replace(entre(c.Proporcao), aspas(QLatin1Char('+') + c.Nome));
    }
    for (const QString &v : VirtuaisAnteriores)
        e.replace(aspas(v), aspas(NomeSalvoVirtual(v)));
    return e;
}

QString ExpressaoVirtualParaAplicar(const QString &Salva, const QList<TCampoExpressao> &Campos)
{
    QString e = Salva;
    for (const TCampoExpressao &c : Campos) {
        // Virtual columns have Nome equal to Campo, so their quoted names stay as saved.
        if (c.Nome.isEmpty() || c.Nome == c.Campo)
            continue;
        e.replace(aspas(c.Nome), entre(c.Campo));
        if (!c.Proporcao.isEmpty())
            e.replace(aspas(QLatin1Char('+') + c.Nome), entre(c.Proporcao));
    }
    return e;
}

TVisaoAnalise VisaoDaListaCamposCubo(const TListaCamposCubo &L, int n, const TLayoutVisaoCubo &Layout)
{
    TVisaoAnalise v;
    v.Nome = Layout.Nome;
    auto dimensao = [&](const QString &Dim, const QString &Tipo) {
        TColunaCuboAnalise c;
        c.Nome = NomeSalvoVirtual(Dim);
        c.Tipo = Tipo;
        if (Tipo != QLatin1String("PAGINA"))
            c.VerTotal = L.DimensoesComTotal.Contains(Dim);
        const TEstadoDim e = estadoDim(L.EstadosDimensao.value(n), Dim);
        c.Ordem = e.Ordem;
        if (e.Primeiro >= 0) {
            const QStringList &invisiveis = L.MembrosInvisiveis.value(n);
            const QStringList &visiveis = L.MembrosVisiveis.value(n);
            // Whenever the view has any invisible member the range indexes that list, otherwise
            // the visible one.
            if (invisiveis.isEmpty()) {
                if (!visiveis.isEmpty())
                    c.MembrosVisiveis = faixa(visiveis, e.Primeiro, e.Ultimo);
            } else {
                c.MembrosInvisiveis = faixa(invisiveis, e.Primeiro, e.Ultimo);
            }
        }
        for (const QString &g : L.Grupos.value(n)) {
            const QStringList p = g.split(QLatin1Char(';'));
            if (p.value(0) != Dim)
                continue;
            TGrupoCuboAnalise grupo;
            grupo.Nome = p.value(1);
            grupo.Visivel = p.value(2) == QLatin1String("S");
            grupo.Membros = faixa(L.MembrosGrupo.value(n), p.value(3).toInt(), p.value(4).toInt());
            const QStringList &ocultos = L.MembrosInvisiveisGrupo.value(n);
            // Hidden group members are stored without ranges, so a member counts as hidden when it
            // appears anywhere in the view's list.
            if (!ocultos.isEmpty()) {
                QStringList m;
                for (const QString &x : grupo.Membros)
                    if (ocultos.contains(x))
                        m << x;
                grupo.MembrosInvisiveis = m;
            }
            // Grupos is created at the first group only, so a dimension without groups writes no
            // GRUPOS element.
            if (!c.Grupos)
                c.Grupos = QList<TGrupoCuboAnalise>();
            *c.Grupos << grupo;
        }
        v.Colunas << c;
    };
    for (const QString &d : L.Colunas.value(n))
        dimensao(d, QStringLiteral("COLUNA"));
    for (const QString &d : L.Linhas.value(n))
        dimensao(d, QStringLiteral("LINHA"));
    for (const QString &d : L.Paginas.value(n))
        dimensao(d, QStringLiteral("PAGINA"));
    AcrescenteLayoutCubo(v, Layout);
    return v;
}
