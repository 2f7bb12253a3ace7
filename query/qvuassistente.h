#pragma once
// The query being built and the dictionary it is built from, shared by the wizard's
// query pages: the snapshot of the metadata dictionary, the query model, and the list of
// the tables that can be added now.
//
// The list holds entries "NOMTAB (PATH)" + tab + CODTAB, kept sorted case-insensitively
// on the whole entry, never a code twice. A new query offers the tables that can start
// one (FontesGlobais); each source added or removed rebuilds it from the relations of the
// chosen tables (MonteTabelasAlcancaveis), refusing a table that would multiply the rows
// of another while cartesian products are blocked (AvalieTabela).
//
// Messages go to the context's sink (Contexto).
#include "core/qvucontexto.h"
#include "core/qvupropcol.h"
#include "query/qvudicionario.h"
#include "query/qvufrom.h"
#include "query/qvumodeloconsulta.h"

#include <QObject>
#include <QSet>
#include <QStringList>
#include <functional>

class TAssistenteConsulta : public QObject
{
    Q_OBJECT
public:
    explicit TAssistenteConsulta(QObject *parent = nullptr);

    // Where the messages go (none: dropped).
    const TContextoSessao *Contexto = nullptr;
    // The shell's "every table" flag (Shift held on "Novo"): the next FontesGlobais takes
    // and clears it. None: only the starting tables.
    bool *MostraTodasTabelas = nullptr;
    // Where a new query reads the dictionary from (the data module's cache tables). None:
    // the snapshot stays as it is.
    std::function<TDicionario::TOrigem()> OrigemDicionario;
    // Builds the field items and filter rows of a source just added (the field and filter
    // sheets); none: the source has none. By default it runs CriaCampos, then CriaFiltros.
    std::function<void(TFonteConsulta &Fonte)> CriaListaCampos;
    // The two halves of the default CriaListaCampos: the field items of the source, then
    // its filter rows (which link to the fields).
    std::function<void(TFonteConsulta &Fonte)> CriaCampos;
    std::function<void(TFonteConsulta &Fonte)> CriaFiltros;
    // Completion step of the filter page: the work table of the order, synthesis and ABC
    // choices built from the checked fields. None: nothing to build, the wizard goes on.
    std::function<bool()> FimEscolhaFiltros;

    TDicionario Dicionario;
    TModeloConsulta Modelo;
    // The FROM side built when the filter page was completed (MonteFrom); the final
    // statement reads it and builds it itself while it is empty.
    TResultadoFrom From;
    // Oracle: the saved properties of the percent columns of the open analysis, given to
    // each percent column the final statement makes (empty for a new query).
    QList<TPropriedadesColunaQuebra> PropriedadesQuebra;

    // The FROM side of the sources for the context's dialect, kept in From. A message and
    // false when the sources cannot be joined.
    bool MonteFrom();

    // Reads the dictionary again; relations it cannot use are reported once (until the
    // problems change).
    void CarregaDicionario(const TDicionario::TOrigem &Origem);
    // Takes a dictionary built elsewhere, with the same report.
    void DefineDicionario(const TDicionario &Novo);

    // The tables that can be added now (entries, sorted).
    const QStringList &Disponiveis() const { return m_disponiveis; }
    // The display text and the code of an entry.
    static QString TextoDaEntrada(const QString &Entrada);
    static QString CodigoDaEntrada(const QString &Entrada);

    // A new query: the dictionary read again (OrigemDicionario), no source, the settings
    // of a new query, and the starting tables offered.
    void NovaConsulta();

    // The tables that can start a query (GERAL), or every table once after Shift.
    void FontesGlobais();
    // The list rebuilt from the relations of the chosen tables.
    bool MonteTabelasAlcancaveis();
    // Whether the candidate table is refused as a new source reached from the chosen
    // table Escolhida through a relation whose mark on the candidate's side is Marca; a
    // table not refused is added to the list.
    bool AvalieTabela(const QString &Candidata, const QString &Escolhida, const QString &Marca);

    // Adds a source: Entrada is an entry of the list (or a bare table code). Refused, with
    // a message naming the table, when the code is not in the dictionary, has no columns
    // or is already a source.
    bool IncluaFonte(const QString &Entrada, bool CriaFichas = true);
    // Removes the last source; without sources left the starting tables are offered again,
    // else the list is rebuilt. False when there was no source.
    bool ExcluaFonte();

    // Completion step of the field page: at least one field checked.
    bool FimEscolhaCampos();

signals:
    // Sources or the list of tables that can be added changed.
    void FontesMudaram();
    // The query settings were set anew (a new query).
    void OpcoesMudaram();

private:
    void mensagem(TTipoMensagem Tipo, const QString &Texto) const;
    void limpaDisponiveis();
    void incluiDisponivel(const QString &Entrada, const QString &Codigo);
    void reportaProblemas(const QStringList &Problemas);

    QStringList m_disponiveis;
    QSet<QString> m_codigosDisponiveis;
    QStringList m_problemasReportados;
};
