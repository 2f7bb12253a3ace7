#pragma once
// The dictionary editor's data: the five sets of one table definition (its OX_ARQ row,
// OX_LAY columns, OX_GRU groups, OX_SQL relations and OX_DOM domain values), edited in
// memory with cached updates, and the statements that write each kind of row back.
//
// Nothing reaches the database while a definition is edited: Salva() writes every pending
// change in one transaction and commits, or rolls the whole of it back and leaves the
// dictionary as it was (the sets keep their pending changes for another try). Deleting
// and duplicating a definition are one transaction each as well.
#include "core/qvufnger_dialeto.h"
#include "platform/dataset/cachedrows.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

class TSessaoFerramenta;

class TdmQVConfig
{
public:
    using Rows = ombrix::dataset::CachedRows;
    using Statements = ombrix::dataset::CachedRows::Statements;

    explicit TdmQVConfig(TSessaoFerramenta &Sessao);

    Rows qrArq{QStringLiteral("qrArq")};
    Rows qrLay{QStringLiteral("qrLay")};
    Rows qrGRU{QStringLiteral("qrGRU")};
    Rows qrSQL{QStringLiteral("qrSQL")};
    Rows qrDom{QStringLiteral("qrDom")};

    // ---- statement texts (schema prefix: "" or ending in ".") ----
    // "<SCHEMA>" replaced by the prefix in the three statements.
    static Statements AtualizeSCHEMA(Statements s, const QString &Prefixo);
    static Statements UpdArq();
    static Statements UpdLay(TCodigoDialeto Dialeto);
    static Statements UpdGru();
    static Statements UpdSql();
    static Statements UpdDom(const QString &Prefixo, TCodigoDialeto Dialeto);
    // Raises the dictionary version (OX_IDF.VERMET) by one step, so that every workstation
    // rebuilds its local copy at its next login; run by every change that commits.
    static QString SqlSobeVersao(const QString &Prefixo);
    // The open statements of a definition; the code is the one bound value.
    static QString SqlArq(const QString &Prefixo, bool Trata);
    static QString SqlLay(const QString &Prefixo, bool Trata);
    static QString SqlGru(const QString &Prefixo);
    static QString SqlSql(const QString &Prefixo, bool Trata);
    static QString SqlDom(const QString &Prefixo);
    // "TRATACARACTER(x)" for the newer dictionary generation, x itself otherwise.
    static QString TrateCaracter(const QString &x, bool Trata);
    static QString GetFuncaoLENGTH(TCodigoDialeto Dialeto, const QString &x);
    static QString GetFuncaoINTEIRO(TCodigoDialeto Dialeto, const QString &x);
    // The statements of a duplication from Origem to Destino, each with its bound values.
    struct Comando {
        QString Sql;
        QVariantList Valores;
    };
    static QList<Comando> ComandosDuplicacao(const QString &Prefixo, TCodigoDialeto Dialeto, const QString &Origem,
                                             const QString &Destino);

    // The catalogue lists of the relations page: the parents and the children of a
    // physical table, per dialect (empty on servers without them). Parameters by name.
    static QString SqlPais(TCodigoDialeto Dialeto);
    static QString SqlFilhas(TCodigoDialeto Dialeto);
    // Their parameters (upper-case names) for the physical table Tabela of owner Dono,
    // each in the letter case of the server's catalogue.
    static QVariantMap ValoresPais(TCodigoDialeto Dialeto, const QString &Tabela, const QString &Dono);
    static QVariantMap ValoresFilhas(TCodigoDialeto Dialeto, const QString &Tabela, const QString &Dono);

    // ---- editing ----
    void AbreTabela(const QString &Codigo);
    // A new definition: the five sets empty and a table row with GERAL "F" and EXPQUO "T".
    void AbraTabelaVazia();
    void Fecha();
    bool Aberta() const { return qrArq.isOpen(); }
    // Any of the five sets holds a pending change.
    bool Modificado() const;
    // The code of the open definition (the table row's CODTAB).
    QString CodigoAberto() const;

    // Writes every pending change (columns' empty texts as NULL, the renumbering of
    // SEQUEN) in one transaction and commits. Throws ombrix::Erro with the server's
    // message after rolling back; the sets keep their changes.
    // The filters, join rules and expressions of the open definition that would not stay a
    // piece of one statement, each naming its row and column (empty: all fit).
    QStringList TextosSqlRecusados();
    void Salva();
    // Drops every pending change.
    void Desfaz();
    // Deletes the whole definition: its domain values, the relations from, to and through it
    // (N x N), its columns (TP_LAY's too), groups and table row. A table that is the variable
    // list of another table's column is refused, naming those columns; a table no longer there
    // is refused too. Throws after rolling back.
    void ExcluiTabela(const QString &Codigo);
    // Copies a whole definition under a new code, every column of its rows (TP_LAY's too).
    // Throws after rolling back.
    void Duplica(const QString &Origem, const QString &Destino);

    // Shows only the domain values of one column (new rows get its NOMCPO).
    void FiltraDominios(const QString &Nomcpo);

    // NUMDOM of a column of filter kind "D" or "E": the longest DESDOM of OX_DOM, or 30.
    void AjustaNumDom(int Pos);

    QSqlDatabase Conexao() const;
    QString Prefixo() const;
    TCodigoDialeto Dialeto() const;

private:
    void abre(Rows &r, const QString &sql, const QVariantList &valores = {});
    // Runs one statement; the count of rows it touched.
    int executa(const QString &sql, const QVariantList &valores = {});
    void defaults();
    // Moves the relation numbering past the stored numbers (rows written with their
    // numbers by a script or an import), before a new relation is inserted.
    void ajustaNumeracaoRelacoes();
    TSessaoFerramenta &m_sessao;
    QString m_nomcpoFiltro;
};
