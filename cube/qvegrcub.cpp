/*
 * Saves and restores the pivot state of a TGridInfo. SalvaDimensao writes each area's dimensions,
 * members and groups into a TVisaoCubo; PosicioneDimensoes and CarregueSituacaoDim read them back.
 * ObtemAbertos and RestauraAbertos turn expanded label nodes into strings of 3-digit paths and
 * back. Summaries go through "field;function;sub" entries and "name;formula;mask" entries. The
 * paths point to the same nodes only when the dimensions are placed as they were when saved, so
 * positioning comes before CarregueSituacaoDim.
 */
#include "cube/qvegrcub.h"

#include <algorithm>

namespace ombrix::cube {

namespace {

const std::vector<int> &areaDims(const TGridInfo &m, TDimGroup a)
{
    // Any area other than rows or columns is read as pages.
    return a == dgRow ? m.RowDims() : a == dgCol ? m.ColumnDims() : m.PageDims();
}

TDimensionState *estadoDoCampo(TGridInfo &m, const QString &campo)
{
    // An empty field name gives null, so saved names that match no field are skipped by the
    // callers.
    if (campo.isEmpty())
        return nullptr;
    return m.DimStates().FindByName(campo);
}

// Real members (not groups, not "Outros") in node order.
std::vector<int> membros(const TDimensionState &st)
{
    std::vector<int> out;
    // Position >= 0 marks a real member; groups and "Outros" have a negative position.
    for (int n = 0; n < st.NodeCount(); ++n)
        if (st.Node(n)->Position >= 0)
            out.push_back(n);
    return out;
}

int membroPorLegenda(const TDimensionState &st, const QString &legenda)
{
    // The first member with the caption wins, so of members with the same caption only the first
    // can be found.
    for (int n = 0; n < st.NodeCount(); ++n)
        if (st.Node(n)->Position >= 0 && st.NodeCaption(n) == legenda)
            return n;
    return -1;
}

QString caminho(const std::vector<int> &posicoes)
{
    QString s;
    for (int p : posicoes)
        s += QStringLiteral("%1").arg(p, 3, 10, QLatin1Char('0'));
    return s;
}

} // namespace

QString CampoDaDimensaoSalva(const TNomesCubo &Nomes, const QString &Nome)
{
    const QString n = Nome.toUpper();
    // Only the first of these three parts found in the name is used.
    for (const char *parte : {"DIA", "MES", "ANO"}) {
        const QString sufixo = QStringLiteral("(%1)").arg(QLatin1String(parte));
        if (n.contains(sufixo)) {
            // Drops the last five characters, which are "(DIA)", "(MES)" or "(ANO)" when the part
            // ends the name. If campo gives "A7", the result is "MES_COL7".
            const QString campo = Nomes.campo(n.left(n.size() - 5));
            QString digitos;
            for (QChar c : campo)
                if (c.isDigit())
                    digitos += c;
            return QLatin1String(parte) + QStringLiteral("_COL") + digitos;
        }
    }
    return Nomes.campo(n);
}

// ---- open nodes ---------------------------------------------------------------------------

QString ObtemAbertos(const TGridInfo &Modelo, bool Colunas, const TNomesCubo *Nomes)
{
    QString abertos, fechados;
    std::vector<int> pos;
    std::function<void(const TLabelNodes &)> anda = [&](const TLabelNodes &nos) {
        for (size_t i = 0; i < nos.size(); ++i) {
            const TLabelNode *l = nos[i].get();
            pos.push_back(int(i));
            // A path is written only when every level is below 1000, because caminho gives each
            // level three digits.
            const bool cabe = std::all_of(pos.begin(), pos.end(), [](int p) { return p < 1000; });
            if (l->IsExpanded()) {
                if (cabe)
                    abertos += caminho(pos) + QLatin1Char(';');
                else if (Nomes)
                    Nomes->log(QStringLiteral("ObtemAbertos - caminho longo demais ignorado"));
                // Children are walked only under expanded nodes, so nodes below a collapsed one
                // are never recorded.
                anda(l->Children);
            } else if (Modelo.HasButton(l) && cabe) {
                fechados += caminho(pos) + QLatin1Char(';');
            }
            pos.pop_back();
        }
    };
    anda(Colunas ? Modelo.ColumnTree() : Modelo.RowTree());
    // The shorter list is kept. On a tie the "+" list of open nodes wins.
    if (fechados.size() < abertos.size())
        return QStringLiteral("-;") + fechados;
    return QStringLiteral("+;") + abertos;
}

void RestauraAbertos(TGridInfo &Modelo, bool Colunas, const QString &Texto, const TNomesCubo *Nomes)
{
    const QStringList itens = Texto.split(QLatin1Char(';'));
    if (itens.isEmpty())
        return;
    // "+" (or anything other than "-") opens the listed paths. "-" first expands every dimension
    // of the area and then collapses the listed paths.
    const bool abre = itens.first().trimmed() != QLatin1String("-");
    const QString area = Colunas ? QStringLiteral("Colunas") : QStringLiteral("Linhas");
    if (!abre) {
        if (Nomes)
            Nomes->log(QStringLiteral("CarregueSituacaoDim - Execute PercorraTodosOsNos ") + area);
        const std::vector<int> dims = areaDims(Modelo, Colunas ? dgCol : dgRow);
        for (int d : dims)
            Modelo.ExpandAll(Modelo.DimState(d));
    }
    for (int k = 1; k < itens.size(); ++k) {
        const QString p = itens[k].trimmed();
        if (p.isEmpty())
            continue;
        if (Nomes)
            Nomes->log(QStringLiteral("CarregueSituacaoDim - Execute _SituacaoNo ") + area);
        // Each path starts again from the root, read after the expansions already made, because
        // expanding rebuilds the children.
        const TLabelNodes *nos = &(Colunas ? Modelo.ColumnTree() : Modelo.RowTree());
        for (int i = 0; i + 3 <= p.size(); i += 3) {
            bool ok = false;
            const int at = p.mid(i, 3).toInt(&ok);
            // A path stops at the first triple that does not parse or that is outside the current
            // level; any trailing characters shorter than a triple are ignored.
            if (!ok || at < 0 || at >= int(nos->size()))
                break;
            TLabelNode *l = (*nos)[size_t(at)].get();
            // This is the last whole triple when fewer than six characters remain; for
            // "002000015", i = 6 gives 12 > 9.
            const bool ultimo = i + 6 > p.size();
            if (!ultimo) {
                // Nodes along the way are opened without member levels, only so the walk can reach
                // their children.
                if (!l->IsExpanded() && Modelo.HasButton(l))
                    Modelo.ExpandNode(l, Colunas, false);
            } else if (abre) {
                // Member levels when the node has their button, else the next dimension.
                if (!l->IsExpanded() && Modelo.HasButton(l))
                    Modelo.ExpandNode(l, Colunas, l->LevelButton);
            } else if (l->IsExpanded()) {
                Modelo.CollapseNode(l, Colunas);
            }
            // The next triple indexes this node's children.
            nos = &l->Children;
        }
    }
}

// ---- the save side ------------------------------------------------------------------------

void SalvaDimensao(TGridInfo &Modelo, const TNomesCubo &Nomes, bool SomenteSelecionados, TVisaoCubo &Visao,
                   QStringList &Totais)
{
    Nomes.log(QStringLiteral("SalvaDimensao - Inicio"));
    // The view and the total list are rebuilt from scratch.
    Visao = TVisaoCubo{};
    Totais.clear();
    for (TDimGroup a : {dgCol, dgRow, dgPage}) {
        for (int d : areaDims(Modelo, a)) {
            TDimensionState *st = Modelo.DimState(d);
            const QString nome = Nomes.qualificado(Modelo.DimensionFieldName(d));
            Nomes.log(QStringLiteral("SalvaDimensao - Carregando dimensoes linhas e colunas"));
            (a == dgCol ? Visao.Colunas : a == dgRow ? Visao.Linhas : Visao.Paginas) << nome;
            if (st->TotalAppearance() != taInvisible)
                Totais << nome;
            Nomes.log(QStringLiteral("SalvaDimensao - Carregando membros da dimensao"));
            // With SomenteSelecionados the visible captions are saved, otherwise the hidden ones.
            // Every dimension appends to the same shared list.
            QStringList &lista = SomenteSelecionados ? Visao.MembrosVisiveis : Visao.MembrosInvisiveis;
            const int primeiro = int(lista.size());
            for (int n : membros(*st))
                if (st->NodeVisible(n) == SomenteSelecionados)
                    lista << st->NodeCaption(n);
            Nomes.log(QStringLiteral("SalvaDimensao - Carregando situacao da dimensao"));
            // Stores "name;sort;first;last" with inclusive indexes into the shared list; a list
            // that already held 3 captions and gets 2 more gives "X;sort;3;4".
            if (int(lista.size()) > primeiro)
                Visao.EstadosDimensao << QStringLiteral("%1;%2;%3;%4")
                                             .arg(nome)
                                             .arg(int(st->SortType()))
                                             .arg(primeiro)
                                             .arg(lista.size() - 1);
            else if (st->SortType() != dsDatabase && !SomenteSelecionados)
                Visao.EstadosDimensao << QStringLiteral("%1;%2").arg(nome).arg(int(st->SortType()));
            Nomes.log(QStringLiteral("SalvaDimensao - Carregando grupos"));
            for (const auto &g : st->GroupTree()) {
                if (g->Children.empty())
                    continue;
                const int ini = int(Visao.MembrosGrupo.size());
                std::function<void(const TDimMember *)> folhas = [&](const TDimMember *m) {
                    for (const auto &c : m->Children) {
                        // Only leaves are recorded, with any depth of nested sub-groups walked.
                        // Hidden leaves also go to MembrosInvisiveisGrupo, matched later by
                        // caption.
                        if (c->Children.empty()) {
                            Visao.MembrosGrupo << c->Caption;
                            if (!c->Visible)
                                Visao.MembrosInvisiveisGrupo << c->Caption;
                        }
                        folhas(c.get());
                    }
                };
                folhas(g.get());
                // "name;group caption;S or N;first;last", where first and last are inclusive
                // indexes into MembrosGrupo.
                if (int(Visao.MembrosGrupo.size()) > ini)
                    Visao.Grupos << QStringLiteral("%1;%2;%3;%4;%5")
                                        .arg(nome, g->Caption, g->Visible ? QStringLiteral("S") : QStringLiteral("N"))
                                        .arg(ini)
                                        .arg(Visao.MembrosGrupo.size() - 1);
            }
        }
    }
    Nomes.log(QStringLiteral("SalvaDimensao - Fim"));
}

void ObtemSumariosVisiveis(TGridInfo &Modelo, const TNomesCubo &Nomes, QStringList &Visiveis, QStringList &Formulas)
{
    Visiveis.clear();
    Formulas.clear();
    TSummarySettings &s = Modelo.SummarySettings();
    for (int i = 0; i < s.Count(); ++i) {
        const TSummaryInfo *item = s.Items(i);
        for (int f = 0; f < FunctionCount; ++f)
            for (int sub = 0; sub < SubFunctionCount; ++sub) {
                // Each visible function and sub-function cell gives one entry.
                const TSubFunctionInfo &c = item->Functions[size_t(f)].Sub[size_t(sub)];
                if (!c.Visible)
                    continue;
                // A calculated summary gives one "name;formula;mask" entry per visible cell, with
                // the mask of that cell.
                if (item->IsCalculated()) {
                    Formulas << item->DisplayName + QLatin1Char(';') + item->Formula() + QLatin1Char(';') + c.FormatString;
                    continue;
                }
                const QString q = Nomes.qualificado(item->FieldName);
                // Fields with no qualified name are logged and left out.
                if (q.isEmpty())
                    Nomes.log(QStringLiteral("Erro Interno: Coluna não localizada (") + item->FieldName + QLatin1Char(')'));
                else
                    Visiveis << QStringLiteral("%1;%2;%3").arg(q).arg(f).arg(sub);
            }
    }
}

void CarregueSumarios(TGridInfo &Modelo, const TNomesCubo &Nomes, QStringList Visiveis, const QStringList &Formulas)
{
    TSummarySettings &s = Modelo.SummarySettings();
    if (!Visiveis.isEmpty()) {
        // Visiveis is the caller's list copied, so sorting it here leaves the caller's list
        // unchanged.
        Visiveis.sort();
        for (int i = 0; i < s.Count(); ++i) {
            TSummaryInfo *item = s.Items(i);
            if (item->IsCalculated())
                continue;
            const QString q = Nomes.qualificado(item->FieldName);
            // The trailing ";" keeps a summary "A" from matching entries of a summary "AB".
            const QString prefixo = q + QLatin1Char(';');
            if (!std::any_of(Visiveis.begin(), Visiveis.end(), [&](const QString &e) { return e.startsWith(prefixo); }))
                continue;   // no entry: the summary keeps what it had
            // Exactly the saved cells are shown.
            for (int f = 0; f < FunctionCount; ++f)
                for (int sub = 0; sub < SubFunctionCount; ++sub)
                    item->Functions[size_t(f)].Sub[size_t(sub)].Visible =
                        Visiveis.contains(QStringLiteral("%1%2;%3").arg(prefixo).arg(f).arg(sub));
        }
    }
    Nomes.log(QStringLiteral("CarregueSumarios - Incluindo %1 sumarios calculados").arg(Formulas.size()));
    for (const QString &e : Formulas) {
        // Only logged: an entry without ";" is still added, with the whole entry as the name and
        // an empty formula.
        if (!e.contains(QLatin1Char(';')))
            Nomes.log(QStringLiteral("Erro Interno - Nao foi encontrado simbolo \";\" em: ") + e);
        // The name up to the first ";", the formula up to the second, the mask the rest.
        const int a = e.indexOf(QLatin1Char(';'));
        const int b = a < 0 ? -1 : e.indexOf(QLatin1Char(';'), a + 1);
        const QString nome = a < 0 ? e : e.left(a);
        // "Margem;A/B;0.0" gives the name Margem, the formula A/B and the mask 0.0; any further
        // ";" stays inside the mask.
        const QString formula = a < 0 ? QString() : b < 0 ? e.mid(a + 1) : e.mid(a + 1, b - a - 1);
        const QString mascara = b < 0 ? QString() : e.mid(b + 1);
        try {
            TSummaryInfo *item = s.AddCalculated(nome, formula);
            // The mask is set only on the first sub-function of the first function.
            if (!mascara.isEmpty())
                item->Functions[0].Sub[0].FormatString = mascara;
            // A formula that does not parse is refused here, not while painting.
            TFormulaParser teste(formula, &s, item);
        } catch (const Erro &erro) {
            Nomes.log(QStringLiteral("Erro incluindo sumario Nome: ") + nome + QStringLiteral(", Formula: ") + formula);
            Nomes.log(erro.mensagem());
            // An Erro thrown by AddCalculated or by the parser removes the summary by name, so a
            // bad formula leaves nothing behind.
            s.RemoveCalculated(nome);
        }
    }
    Nomes.log(QStringLiteral("CarregueSumarios - Inclusao de sumarios concluida"));
    Modelo.SummariesChanged(false);
}

void CarregaMascara(TGridInfo &Modelo, const TNomesCubo &Nomes)
{
    TSummarySettings &s = Modelo.SummarySettings();
    for (int i = 0; i < s.Count(); ++i) {
        TSummaryInfo *item = s.Items(i);
        if (item->IsCalculated())
            continue;
        // Mascara is optional; without it, or when it gives an empty mask, MascaraPadraoCubo is
        // used.
        QString mascara = Nomes.Mascara ? Nomes.Mascara(item->FieldName) : QString();
        if (mascara.isEmpty())
            mascara = MascaraPadraoCubo;
        for (auto &f : item->Functions)
            for (auto &sub : f.Sub)
                if (sub.FormatString == QLatin1String("0.00"))
                    sub.FormatString = mascara;
    }
}

void PosicioneDimensoes(TGridInfo &Modelo, const TNomesCubo &Nomes, const TVisaoCubo &Visao)
{
    auto move = [&](const QString &nome, TDimGroup a, int pos) {
        // Unknown names are skipped and refused moves are logged, so one bad entry does not stop
        // the rest.
        TDimensionState *st = estadoDoCampo(Modelo, CampoDaDimensaoSalva(Nomes, nome));
        if (!st)
            return;
        try {
            Modelo.MoveDimension(st->DimIndex(), a, pos);
        } catch (const Erro &e) {
            Nomes.log(e.mensagem());
        }
    };
    // The guard covers every move below, from parking the dimensions to placing the saved ones.
    TUpdateGuard guarda(Modelo, TUpdateCode::MoveDimension);
    // Every dimension is first parked in pages, taken from rows, then columns, then pages, so
    // pages need no saved list.
    std::vector<int> todas;
    for (TDimGroup a : {dgRow, dgCol, dgPage})
        for (int d : areaDims(Modelo, a))
            todas.push_back(d);
    for (size_t j = 0; j < todas.size(); ++j)
        Modelo.MoveDimension(todas[j], dgPage, int(j));
    // Each dimension is inserted at 0, from last to first, which keeps the saved order: [A, B]
    // puts B at 0, then A at 0, giving A, B.
    for (auto it = Visao.Colunas.rbegin(); it != Visao.Colunas.rend(); ++it)
        move(*it, dgCol, 0);
    for (auto it = Visao.Linhas.rbegin(); it != Visao.Linhas.rend(); ++it)
        move(*it, dgRow, 0);
}

void CarregueSituacaoDim(TGridInfo &Modelo, const TNomesCubo &Nomes, const QString &Linhas, const QString &Colunas,
                         const TVisaoCubo &Visao)
{
    // Nothing is restored unless both open-node texts are present.
    if (Linhas.isEmpty() || Colunas.isEmpty())
        return;
    Nomes.log(QStringLiteral("CarregueSituacaoDim - Inicio"));
    // Columns are restored before rows.
    RestauraAbertos(Modelo, true, Colunas, &Nomes);
    RestauraAbertos(Modelo, false, Linhas, &Nomes);
    Nomes.log(QStringLiteral("CarregueSituacaoDim - Execute _RestaureMembros"));
    for (const QString &e : Visao.EstadosDimensao) {
        const QStringList p = e.split(QLatin1Char(';'));
        TDimensionState *st = estadoDoCampo(Modelo, CampoDaDimensaoSalva(Nomes, p.value(0)));
        if (!st)
            continue;
        // Saved sort numbers outside 0 to 3 are clamped to that range.
        const TDimSortType ordem = TDimSortType(std::clamp(p.value(1).toInt(), 0, 3));
        if (st->SortType() != ordem)
            st->SetSortType(ordem);
        // With hidden members saved, all members start visible and the listed ones are hidden.
        // With visible members saved, all start hidden and the listed ones are shown. With neither
        // list, all members are shown.
        const bool porInvisiveis = !Visao.MembrosInvisiveis.isEmpty();
        const bool base = porInvisiveis || Visao.MembrosVisiveis.isEmpty();
        for (int n : membros(*st))
            st->SetNodeVisible(n, base);
        if (p.size() >= 4) {
            const int ini = p[2].toInt(), fim = p[3].toInt();
            const QStringList &lista = porInvisiveis ? Visao.MembrosInvisiveis : Visao.MembrosVisiveis;
            // The range is inclusive, and it is cut to the list's bounds.
            for (int i = std::max(0, ini); i <= fim && i < lista.size(); ++i) {
                const int n = membroPorLegenda(*st, lista[i]);
                if (n >= 0)
                    st->SetNodeVisible(n, !porInvisiveis);
            }
        }
        // Applied once per dimension; the flag is true only for dimensions in the page area.
        st->ApplyMemberChange(st->Area() == dgPage);
    }
    Nomes.log(QStringLiteral("CarregueSituacaoDim - Execute _RestaureGrupos"));
    for (const QString &e : Visao.Grupos) {
        const QStringList p = e.split(QLatin1Char(';'));
        if (p.size() < 5)
            continue;
        TDimensionState *st = estadoDoCampo(Modelo, CampoDaDimensaoSalva(Nomes, p[0]));
        if (!st)
            continue;
        int grupo = -1;
        // When several groups share the caption, the last one is used.
        for (int g = 0; g < st->GroupCount(); ++g)
            if (st->GroupTree()[size_t(g)]->Caption == p[1])
                grupo = g;
        // A group that is missing is created and appended, so its index is the new last index.
        if (grupo < 0) {
            TDimMember *novo = st->CreateMember(nullptr);
            novo->Group = true;
            novo->Caption = p[1];
            st->GroupTree().push_back(std::unique_ptr<TDimMember>(novo));
            grupo = st->GroupCount() - 1;
        }
        st->GroupTree()[size_t(grupo)]->Visible = p[2] == QLatin1String("S");
        for (int i = std::max(0, p[3].toInt()); i <= p[4].toInt() && i < Visao.MembrosGrupo.size(); ++i) {
            const int n = membroPorLegenda(*st, Visao.MembrosGrupo[i]);
            if (n < 0)
                continue;
            TDimMember *m = st->Node(n);
            // Visibility comes from the hidden-in-group list by caption, so members with the same
            // caption share it.
            m->Visible = !Visao.MembrosInvisiveisGrupo.contains(m->Caption);
            st->MoveToGroup(m, grupo);
            // Nodes are reindexed after each move, before the next caption is looked up.
            st->ReindexNodes(false);
        }
        st->ApplyMemberChange(st->Area() == dgPage);
    }
    Nomes.log(QStringLiteral("CarregueSituacaoDim - Fim"));
}

} // namespace ombrix::cube
