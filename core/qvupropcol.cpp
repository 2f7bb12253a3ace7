/*
 * Keeps the column registry as a vector sorted by key without regard to case and searched in
 * halves. A second vector holds objects refused for a taken key, so every pointer handed out stays
 * valid until Clear. The Obtem* lookups all go through ObtemPropColuna, which tries the key, then
 * the PROPOR-to-COLUNA name, then a scan on CODTAB.NOMCPO. A miss is logged there and again by
 * each wrapper under its own routine name. TListaOrdenada uses the same sorted scheme for plain
 * texts. The cube's per-view lists are always resized together.
 */
#include "core/qvupropcol.h"

#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"

#include <algorithm>
#include <iterator>


namespace {
// This is the one comparison used by every sort and search here, so "coluna1" and "COLUNA1" are
// the same key.
int comparaChave(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive); }
} // namespace

QString TPropriedadesColuna::GetNOMUSU() const
{
    // The copy is needed because replace works in place and the method is const.
    QString t = PP_NOMUSU;
    return t.replace(QLatin1Char('~'), QLatin1Char(' '));
}

void AplicaPropriedadesQuebra(TPropriedadesColuna &Destino, const TPropriedadesColunaQuebra &Origem)
{
    Destino.PP_NOMUSU = Origem.DESCRICAO;
    Destino.PP_ALINHA = Origem.ALINHAMENTO;
    Destino.PP_ITALICO = Origem.ITALICO;
    Destino.PP_NEGRITO = Origem.NEGRITO;
    Destino.PP_TOTAL = Origem.EhTOTALIZAVEL;
    Destino.PP_VISIVEL = Origem.EhVISIVEL;
    Destino.PP_TIPFIL = Origem.TIPFIL;
    Destino.PP_CORFONNULL = Origem.SemCor;
    Destino.PP_CORFUNNULL = Origem.SemCorFundo;
    Destino.PP_LARGURA = Origem.LARGURA;
    Destino.PP_NUMDEC = Origem.NUMDEC;
    // The no-colour flags are always copied. Each colour is copied only when its flag is clear;
    // otherwise the destination keeps the colour it had.
    if (!Origem.SemCor)
        Destino.PP_CORFON = Origem.COR;
    if (!Origem.SemCorFundo)
        Destino.PP_CORFUN = Origem.CORFUNDO;
    Destino.PropriedadesDaQuebra = true;
}

QString MascaraPorDecimais(const QString &CODTAB, int Decimais, const QString &TIPCPO)
{
    if (Decimais <= 0)
        return {};
    // For example, CODTAB "CALC" with 2 decimals gives the two-decimal number mask followed by
    // "%"; any other table code gets no "%".
    QString m = MontaMascaraNumerica(false, Decimais, TIPCPO);
    if (CODTAB == QLatin1String("CALC"))
        m += QLatin1Char('%');
    return m;
}

// ---- TListaOrdenada

int TListaOrdenada::lowerBound(const QString &Texto) const
{
    // Half-open search for the first item not less than Texto. With items "A","C" and Texto "b":
    // mid 1 ("C" not less) sets hi 1, mid 0 ("A" less) sets lo 1, and the result is 1.
    int lo = 0, hi = int(m_itens.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (comparaChave(m_itens[mid], Texto) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int TListaOrdenada::Add(const QString &Texto)
{
    const int i = lowerBound(Texto);
    // When the text is already present, its index is returned and the list is unchanged, so the
    // first spelling stays ("Abc" remains when "ABC" is added).
    if (i < m_itens.size() && comparaChave(m_itens[i], Texto) == 0)
        return i;
    m_itens.insert(i, Texto);
    return i;
}

int TListaOrdenada::IndexOf(const QString &Texto) const
{
    const int i = lowerBound(Texto);
    return (i < m_itens.size() && comparaChave(m_itens[i], Texto) == 0) ? i : -1;
}

void TListaOrdenada::Delete(int Indice)
{
    // An index out of range is ignored.
    if (Indice >= 0 && Indice < m_itens.size())
        m_itens.removeAt(Indice);
}

// ---- TRegistroPropColuna

int TRegistroPropColuna::lowerBound(const QString &Chave) const
{
    // The same search as TListaOrdenada, done with std::lower_bound over the entries.
    auto it = std::lower_bound(m_entradas.begin(), m_entradas.end(), Chave,
                               [](const Entrada &e, const QString &k) { return comparaChave(e.Chave, k) < 0; });
    return int(it - m_entradas.begin());
}

int TRegistroPropColuna::IndexOf(const QString &Chave) const
{
    const int i = lowerBound(Chave);
    return (i < Count() && comparaChave(m_entradas[size_t(i)].Chave, Chave) == 0) ? i : -1;
}

TPropriedadesColuna *TRegistroPropColuna::Find(const QString &Chave) const
{
    const int i = IndexOf(Chave);
    return i < 0 ? nullptr : Objects(i);
}

TPropriedadesColuna *TRegistroPropColuna::AddObject(const QString &Chave, std::unique_ptr<TPropriedadesColuna> Objeto)
{
    // The pointer is taken before the unique_ptr is moved. It is returned whether the object is
    // stored or refused.
    TPropriedadesColuna *p = Objeto.get();
    // A null object is neither stored nor kept among the refused.
    if (!p)
        return nullptr;
    const int i = lowerBound(Chave);
    if (i < Count() && comparaChave(m_entradas[size_t(i)].Chave, Chave) == 0)
        m_recusados.push_back(std::move(Objeto)); // the first entry stays
    else
        m_entradas.insert(m_entradas.begin() + i, Entrada{Chave, std::move(Objeto)});
    return p;
}

void TRegistroPropColuna::AddObjects(std::vector<Entrada> Entradas)
{
    // Null objects are dropped first, as AddObject would store none of them.
    std::erase_if(Entradas, [](const Entrada &e) { return !e.Objeto; });
    const auto menor = [](const Entrada &a, const Entrada &b) { return comparaChave(a.Chave, b.Chave) < 0; };
    // The entries already held come first among equal keys, then the new ones in the order given.
    std::stable_sort(Entradas.begin(), Entradas.end(), menor);
    std::vector<Entrada> juntas;
    juntas.reserve(m_entradas.size() + Entradas.size());
    // The merge moves out of both vectors. It is linear after the sort, and since std::merge takes
    // from the first range on ties, held entries precede new ones.
    std::merge(std::make_move_iterator(m_entradas.begin()), std::make_move_iterator(m_entradas.end()),
               std::make_move_iterator(Entradas.begin()), std::make_move_iterator(Entradas.end()),
               std::back_inserter(juntas), menor);
    m_entradas.clear();
    for (Entrada &e : juntas) {
        // Equal keys are now adjacent with the one to keep first, so comparing with the last kept
        // entry is enough. E.g. held "COLUNA1" plus new "coluna1" and "COLUNA2": "coluna1" is
        // refused and "COLUNA2" is kept.
        if (!m_entradas.empty() && comparaChave(m_entradas.back().Chave, e.Chave) == 0)
            m_recusados.push_back(std::move(e.Objeto));
        else
            m_entradas.push_back(std::move(e));
    }
}

TPropriedadesColuna *TRegistroPropColuna::Novo(const QString &Chave)
{
    auto p = std::make_unique<TPropriedadesColuna>();
    // When the key is taken, this new object is refused but still returned, so the caller gets an
    // object distinct from the registered one.
    p->FIELDNAME = Chave;
    return AddObject(Chave, std::move(p));
}

void TRegistroPropColuna::Delete(int Indice)
{
    // Erasing destroys the object, so pointers to it from Find or Objects are no longer valid.
    if (Indice >= 0 && Indice < Count())
        m_entradas.erase(m_entradas.begin() + Indice);
}

void TRegistroPropColuna::Clear()
{
    m_entradas.clear();
    // Refused objects are freed too, so no pointer AddObject returned remains valid.
    m_recusados.clear();
}

// ---- lookups

TPropriedadesColuna *ObtemPropColuna(const TRegistroPropColuna &Registro, const QString &Nome)
{
    if (TPropriedadesColuna *p = Registro.Find(Nome))
        return p;
    // For example, "PROPOR2" is looked up as "COLUNA2" when the percent column has no entry of its
    // own; only the first "PROPOR" is changed.
    const int pos = Nome.indexOf(QLatin1String("PROPOR"), 0, Qt::CaseInsensitive);
    if (pos >= 0) {
        QString base = Nome;
        base.replace(pos, 6, QStringLiteral("COLUNA"));
        if (TPropriedadesColuna *p = Registro.Find(base))
            return p;
    }
    // "CODTAB.NOMCPO", compared in place: a name of no entry is looked for among thousands
    // (a name without a "." is none: each new virtual column's name is looked for first).
    if (Nome.contains(QLatin1Char('.')))
        for (const auto &e : Registro) {
            const QString &tab = e.Objeto->CODTAB, &cpo = e.Objeto->NOMCPO;
            // The size and dot tests ensure the name is exactly CODTAB, ".", NOMCPO, with no new
            // string built; this match is case-sensitive, unlike the key lookups. E.g. "CLI.NOME":
            // 3 + 1 + 4 = 8 characters, with '.' at index 3.
            if (Nome.size() == tab.size() + 1 + cpo.size() && Nome.at(tab.size()) == QLatin1Char('.')
                && Nome.startsWith(tab) && Nome.endsWith(cpo))
                return e.Objeto.get();
        }
    GravaLog(QStringLiteral("ObtemPropColuna - ") + Nome + QStringLiteral(" nao encontrado!"));
    return nullptr;
}

namespace {
QString faltou(const QString &nome, const char *rotina)
{
    // It always returns empty, so each wrapper can return its result directly on a miss.
    GravaLog(QStringLiteral("Coluna: ") + nome + QStringLiteral(" nao encontrada em ") + QLatin1String(rotina)
             + QLatin1Char('.'));
    return {};
}
} // namespace

QString ObtemMASCARA_PropColuna(const TRegistroPropColuna &Registro, const QString &Nome)
{
    const TPropriedadesColuna *p = ObtemPropColuna(Registro, Nome);
    return p ? p->MASCARA : faltou(Nome, "ObtemMASCARA_PropColuna");
}

QString ObtemFieldName_PropColuna(const TRegistroPropColuna &Registro, const QString &Nome)
{
    const TPropriedadesColuna *p = ObtemPropColuna(Registro, Nome);
    return p ? p->FIELDNAME : faltou(Nome, "ObtemFieldName_PropColuna");
}

QString ObtemNOMCPO_PropColuna(const TRegistroPropColuna &Registro, const TPrefixosColuna &Prefixos, const QString &Nome)
{
    QString nome = Nome;
    QString sufixo;
    // Characters 3 to 6 are "_COL". For example, "DIA_COL123" gets the suffix "(DIA)" and is
    // looked up as Prefixos.Coluna + "123".
    if (Nome.mid(3, 4).compare(QLatin1String("_COL"), Qt::CaseInsensitive) == 0) {
        sufixo = QLatin1Char('(') + Nome.left(3) + QLatin1Char(')');
        // Every digit after "_COL": a date part of column 123 is DIA_COL123, and reading
        // only two digits would name column 12 instead.
        qsizetype fim = 7;
        while (fim < Nome.size() && Nome[fim].isDigit())
            ++fim;
        // Anything after the run of digits is dropped from the lookup name.
        nome = Prefixos.Coluna + Nome.mid(7, fim - 7);
    }
    const TPropriedadesColuna *p = ObtemPropColuna(Registro, nome);
    if (!p)
        return faltou(nome + sufixo, "ObtemNOMCPO_PropColuna");
    // An expression column returns its FIELDNAME without any date-part suffix.
    if (ComparaInicio(p->FIELDNAME, Prefixos.Expressao, 6) && !Prefixos.Expressao.isEmpty())
        return p->FIELDNAME;
    return p->CODTAB + QLatin1Char('.') + p->NOMCPO + sufixo;
}

QString ObtemEXPRES_PropColuna(const TRegistroPropColuna &Registro, const QString &Nome)
{
    const TPropriedadesColuna *p = ObtemPropColuna(Registro, Nome);
    // The expression is prefixed with the table code, e.g. CODTAB "CLI" and EXPRES "X+1" give
    // "CLI.X+1".
    return p ? p->CODTAB + QLatin1Char('.') + p->EXPRES : faltou(Nome, "ObtemEXPRES_PropColuna");
}

QString ObtemNOMUSU_PropColuna(const TRegistroPropColuna &Registro, const QString &Nome)
{
    const TPropriedadesColuna *p = ObtemPropColuna(Registro, Nome);
    return p ? p->GetNOMUSU() : faltou(Nome, "ObtemNOMUSU_PropColuna");
}

bool IsTotalizavel(const TRegistroPropColuna &Registro, const QString &Nome, QString *Mascara)
{
    // This uses Find rather than ObtemPropColuna: there is no PROPOR or CODTAB.NOMCPO fallback,
    // and a miss is logged with this function's own text.
    const TPropriedadesColuna *p = Registro.Find(Nome);
    if (!p) {
        GravaLog(QStringLiteral("Funcao IsTotalizavel. Coluna ") + Nome + QStringLiteral(" nao encontrada."));
        return false;
    }
    if (Mascara)
        *Mascara = p->MASCARA;
    return p->PP_TOTAL == QLatin1String("S");
}

int ContaColunasSomaveis(const TRegistroPropColuna &Registro)
{
    int n = 0;
    for (const auto &e : Registro) {
        // A column counts as hidden only when PP_VISIVEL is exactly "N", so an empty value counts
        // as shown. The key comes from the registry itself, so IsTotalizavel always finds it.
        if (e.Objeto->PP_VISIVEL != QLatin1String("N") && IsTotalizavel(Registro, e.Chave))
            ++n;
    }
    return n;
}

int ContaColunasNaoSomaveis(const TRegistroPropColuna &Registro, const TPrefixosColuna &Prefixos)
{
    int n = 0;
    for (const auto &e : Registro) {
        // An empty prefix matches nothing, as in ComecaComPrefixo.
        const bool prefixo = (!Prefixos.Coluna.isEmpty() && ComparaInicio(e.Chave, Prefixos.Coluna, 6))
                             || (!Prefixos.Expressao.isEmpty() && ComparaInicio(e.Chave, Prefixos.Expressao, 6));
        if (prefixo && e.Objeto->PP_VISIVEL != QLatin1String("N") && !IsTotalizavel(Registro, e.Chave))
            ++n;
    }
    return n;
}

// ---- TListaCamposCubo

void TListaCamposCubo::CrieListasVisao(int n)
{
    // A negative view number changes nothing.
    if (n < 0)
        return;
    for (QList<QStringList> *l : {&Linhas, &Colunas, &Paginas, &EstadosDimensao, &MembrosVisiveis,
                                  &MembrosInvisiveis, &Grupos, &MembrosGrupo, &MembrosInvisiveisGrupo}) {
        // The resize also cuts lists that are longer than n + 1, so creating view n drops every
        // later view and clears view n.
        l->resize(n + 1);
        (*l)[n] = QStringList();
    }
    if (n == 0) {
        NomesVisao.clear();
        DimensoesComTotal.Clear();
        // Names, total dimensions and sort kind are reset only when the first view is created.
        OrdenacaoTipo = 2;
    }
}

void TListaCamposCubo::DescarteListasVisao(int k)
{
    // Both k and the remainder are clamped at 0: with 3 views, k = 5 leaves none and k = -1 drops
    // none. NomesVisao is left as it is.
    const int resta = std::max(0, QuantidadeVisoes() - std::max(0, k));
    for (QList<QStringList> *l : {&Linhas, &Colunas, &Paginas, &EstadosDimensao, &MembrosVisiveis,
                                  &MembrosInvisiveis, &Grupos, &MembrosGrupo, &MembrosInvisiveisGrupo})
        l->resize(resta);
}

void DecimaisPadraoPropColuna(TRegistroPropColuna &Registro)
{
    // Entries that have display properties (PP_VISIVEL not empty) keep the decimals the user
    // chose.
    for (const auto &e : Registro)
        if (!e.Objeto->TemPropriedades())
            e.Objeto->PP_NUMDEC = e.Objeto->NUMDEC;
}
