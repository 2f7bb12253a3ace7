#pragma once
// The metadata dictionary as the query wizard reads it: an in-memory snapshot of the
// local cache tables OX_ARQ (tables), OX_SQL (relations), OX_LAY (columns), OX_GRU
// (column groups), OX_DOM (domains) and OX_LIS (value lists). Callers look rows up
// explicitly, by code, and walk them in the orders of the cache's indexes, instead of
// positioning cursors.
//
// Building: from the cache's local tables (DoCache), from any datasets with the
// cache's columns (Carrega), or row by row (Inclui, for tests and tools); then Conclui
// builds the lookups and checks the relations. A relation that names a table missing
// from OX_ARQ, or that relates a table with itself, is left out of the relation walks
// (it can offer nothing) and reported by Conclui.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace ombrix::dataset {
class Dataset;
}
class TTabelasCache;

// One row of OX_ARQ.
struct TTabelaDicionario {
    QString CODTAB;  // table code, up to 4 characters
    QString CODFIS;
    QString NOMTAB;  // the table's caption
    QString PATH;    // the physical table or view
    bool GERAL = false;  // offered for starting a query
    QString APELID;
    QString FILBAS;
    QString PARAME;
    QString ID_UNI;

    // The display text of the source lists: NOMTAB + " (" + PATH + ")".
    QString Texto() const;
    // An entry of the source lists: the display text, a tab and the code.
    QString Entrada() const;
};

// One row of OX_SQL.
struct TRelacaoDicionario {
    int NUMSEQ = 0;
    QString CODORI;
    QString RELORI;  // "1", "01", "N" or "0N"
    QString CODDES;
    QString RELDES;
    QString REL_ON;
    QString RELON_DES;
    QString RELNXN;
    QString FILTRO;
    QString PROPOR;

    // A mark containing "N" is a many side.
    static bool LadoMuitos(const QString &Marca) { return Marca.contains(QLatin1Char('N'), Qt::CaseInsensitive); }
    bool MuitosParaMuitos() const { return LadoMuitos(RELORI) && LadoMuitos(RELDES); }
};

// One row of OX_LAY: a column of a table.
struct TColunaDicionario {
    QString CODTAB;
    QString CODGRU;  // "--": outside groups
    double SEQUEN = 0;
    QString NOMUSU;  // caption; "~" stands for a blank
    QString NOMCPO;
    QString EXPRES;
    QString DESCPO;
    QString TIPCPO;
    int TAMCPO = 0;
    int NUMDEC = 0;
    QString TIPFIL;
    QString TIPDAD;
    QString CLAFIL;
    QString TOTALIZADO;
    int NUMDOM = 0;
    QString OUJOIN;
    QString ARQLIS;
    QString CODLIS;
    QString DESLIS;
    QString CODIGO;
    QString ORIGEM;
    QString OLDSEQ;
    QString VELHO;
    QString QUORVI;
    int IS_FUNCAO = 0;
};

// One row of OX_GRU.
struct TGrupoDicionario {
    QString CODTAB;
    QString CODGRU;
    QString DESGRU;
};

// One row of OX_DOM: one value of a domain column.
struct TDominioDicionario {
    QString CODARQ;
    QString NOMCPO;
    qint64 CODINT = 0;
    QString CODCHR;
    QString CODSTR;
    QString DESDOM;
    double SEQUEN = 0;
    QString ESTREL;
};

// One row of OX_LIS: one item of a value list.
struct TItemListaDicionario {
    QString ARQUIVO;
    QString NOME;
    QString CODIGO;
};

class TDicionario
{
public:
    // --- Building ---------------------------------------------------------------------
    void Limpa();
    void Inclui(const TTabelaDicionario &Tabela);
    void Inclui(const TRelacaoDicionario &Relacao);
    void Inclui(const TColunaDicionario &Coluna);
    void Inclui(const TGrupoDicionario &Grupo);
    void Inclui(const TDominioDicionario &Dominio);
    void Inclui(const TItemListaDicionario &Item);
    // Whether OX_SQL has the column RELON_DES (older dictionaries lack it).
    void DefineTemRelonDes(bool Tem) { m_temRelonDes = Tem; }

    // The six tables as datasets with the cache's columns (any may be null: none of its
    // rows). Every physical row is read, whatever view the dataset shows.
    struct TOrigem {
        const ombrix::dataset::Dataset *Arq = nullptr;
        const ombrix::dataset::Dataset *Sql = nullptr;
        const ombrix::dataset::Dataset *Lay = nullptr;
        const ombrix::dataset::Dataset *Gru = nullptr;
        const ombrix::dataset::Dataset *Dom = nullptr;
        const ombrix::dataset::Dataset *Lis = nullptr;
    };
    // Replaces the contents with the rows of the datasets and concludes.
    QStringList Carrega(const TOrigem &Origem);
    // The cache tables (tb_Tabelas, tb_Relaciona, tb_LayOut, tb_Grupos,
    // tb_Dominios, tb_ListaVariavel).
    static TOrigem DoCache(const TTabelasCache &Cache);

    // Builds the lookups and checks the relations. Answers the problems found (one
    // Portuguese line each, also written to the diagnostic log); empty when none.
    QStringList Conclui();

    // --- Lookups (after Conclui) ------------------------------------------------------
    // The tables in the order they were read (the table's order).
    const QList<TTabelaDicionario> &Tabelas() const { return m_tabelas; }
    const TTabelaDicionario *Tabela(const QString &Codigo) const;
    // The usable relations whose CODORI is the code, by CODDES (index CODORI, CODDES).
    QList<const TRelacaoDicionario *> RelacoesDeOrigem(const QString &Codigo) const;
    // The usable relations whose CODDES is the code, by CODORI (index CODDES, CODORI).
    QList<const TRelacaoDicionario *> RelacoesDeDestino(const QString &Codigo) const;
    // Every relation read, usable or not, in the order read.
    const QList<TRelacaoDicionario> &Relacoes() const { return m_relacoes; }
    bool TemRelonDes() const { return m_temRelonDes; }
    // The columns of a table in the dictionary's order (CODGRU, SEQUEN, NOMUSU).
    QList<const TColunaDicionario *> Colunas(const QString &CodTab) const;
    bool TemColunas(const QString &CodTab) const { return m_colunas.contains(CodTab); }
    const TColunaDicionario *Coluna(const QString &CodTab, const QString &NomCpo) const;
    // The groups of a table by CODGRU; one group by its code.
    QList<const TGrupoDicionario *> Grupos(const QString &CodTab) const;
    const TGrupoDicionario *Grupo(const QString &CodTab, const QString &CodGru) const;
    // The values of a domain column in the order of OX_DOM's primary index.
    QList<const TDominioDicionario *> Dominios(const QString &CodArq, const QString &NomCpo) const;
    // The items of a value list (name matched trimmed) by NOME, CODIGO.
    QList<const TItemListaDicionario *> ItensLista(const QString &Arquivo) const;

private:
    template <typename T> static QList<const T *> aponta(const QList<T> &Linhas, const QVector<int> &Indices);

    QList<TTabelaDicionario> m_tabelas;
    QList<TRelacaoDicionario> m_relacoes;
    QList<TColunaDicionario> m_colunasLinhas;
    QList<TGrupoDicionario> m_gruposLinhas;
    QList<TDominioDicionario> m_dominiosLinhas;
    QList<TItemListaDicionario> m_itensLinhas;
    bool m_temRelonDes = true;

    QHash<QString, int> m_tabelaPorCodigo;
    QHash<QString, QVector<int>> m_porOrigem, m_porDestino;
    QHash<QString, QVector<int>> m_colunas, m_grupos, m_dominios, m_itens;
};
