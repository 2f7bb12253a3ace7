#pragma once
// The diagnosis of the dictionary against the physical database, without widgets: for
// every dictionary table (or the ones on one physical table) it checks that the physical
// table exists, that the simple expressions of its documented columns run, that every
// physical column is documented and that the join conditions of its relations run. Each
// finding is one line of the report, ending in " \r\n".
//
// Nothing is written: every statement of the run, the tests of the stored texts too, runs
// as the suite runs the dictionary's texts (platform/dataset/sqlfill.h): one statement, in
// a read-only transaction of its own, so a stored text can never run a second statement
// nor write; a failing test leaves nothing behind for the later ones.
//
// The dictionary tables are read with the schema prefix; the physical tables are named as
// the dictionary has them, as the workstation runs them: each under its table code as
// alias, so that expressions and join conditions that name their columns through the code
// ("CLI.FANTAS") are tested as they run. A column documented in TP_LAY counts as
// documented; a many-to-many relation is tested through its intermediate table.
#include "core/qvufnger_dialeto.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class TDiagnostico
{
public:
    TDiagnostico(QSqlDatabase Db, const QString &Prefixo, TCodigoDialeto Dialeto);

    enum class Fim { Concluido, Cancelado };

    // Tabela: the physical name of "Única tabela" (trimmed; empty: every dictionary
    // table). ChecaExpressoes: test every expression, not only the simple ones.
    struct Opcoes {
        QString Tabela;
        bool ChecaExpressoes = false;
    };

    // The number of dictionary tables the run goes through.
    int Total(const Opcoes &o) const;

    // Runs the diagnosis. Achado receives each report line; Passo is called once per
    // dictionary table before its tests (the window advances its progress and processes
    // its events there); Cancelado is asked before and after each test and each table.
    // Throws ombrix::Erro when a dictionary query or the documentation test's statement
    // fails (the findings reported so far stay reported).
    Fim Executa(const Opcoes &o, const std::function<void(const QString &)> &Achado,
                const std::function<void()> &Passo = {}, const std::function<bool()> &Cancelado = {});

    // The report lines (each ending in " \r\n").
    static QString LinhaTabelaAusente(const QString &Path, const QString &Erro);
    static QString LinhaColunaInvalida(const QString &Nomcpo, const QString &Path);
    static QString LinhaColunaNaoDocumentada(const QString &Coluna, const QString &Path);
    static QString LinhaDestinoAusente(const QString &Destino, const QString &Path);
    static QString LinhaRelacaoInvalida(const QString &Path, const QString &PathDestino, const QString &RelOn);

    // The statements of the tests.
    static QString SqlExistencia(const QString &Path);
    static QString SqlColunas(const QString &Prefixo);
    // True when the expression is tested without "Checar Expressões": it holds none of the
    // dot, comma, colon, "TO_CHAR", "||" and "QTDCONVERTIDA", or it is just a column of the
    // table named through the table's code (Codtab + "." + column).
    static bool ExpressaoSimples(const QString &Expres, const QString &Codtab);
    static QString SqlExpressao(const QString &Expres, const QString &Path, const QString &Codtab);
    static QString SqlDocumentacao(const QString &Path);
    // The intermediate table of a many-to-many relation: its physical name, its code and the
    // second join condition (all empty for other relations).
    struct Intermediaria {
        QString Path, Codigo, RelOnDes;
    };
    static QString SqlRelacao(const QString &Path, const QString &Codtab, const QString &PathDestino,
                              const QString &Destino, const QString &Codori, const QString &Coddes,
                              const QString &RelOn, const Intermediaria &NxN = {});

private:
    // Runs one test statement; false with its error text when it fails.
    bool testa(const QString &sql, QString *erro = nullptr);
    // A dictionary query that may fail (a table the database may lack): no rows then.
    QStringList leOpcional(const QString &sql, const QString &coluna, const QVariantList &valores);
    QSqlDatabase m_db;
    QString m_prefixo;
    TCodigoDialeto m_dialeto;
};
