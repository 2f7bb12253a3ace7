/*
 * Reads one table from an SQLite file that came from elsewhere and turns its rows into plain
 * values, refusing the file on anything unexpected. The file is opened and checked by
 * LeituraArquivo, then handed to sqlite::abraLeitura, and a progress handler lets Interromper stop
 * any statement. After that come four checks in order: the schema, the columns, quick_check and
 * the row count. Only then are the rows read in rowid order. Every error leaves as a DatasetError
 * built by recusa, which names the file, and the connection is closed by Conexao on every way out.
 */
#include "platform/dataset/tabelaestranha.h"

#include "platform/dataset/field.h"
#include "platform/dataset/sqlitebind.h"
#include "platform/leitura.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>

#include <sqlite3.h>

namespace ombrix::dataset {

namespace sq = sqlite;

namespace {

// How many of SQLite's steps go between two questions to the caller.
constexpr int PassosEntrePerguntas = 10000;

// Owns the handle so that sqlite3_close runs on every exit, including each throw below.
struct Conexao {
    sqlite3 *db = nullptr;
    ~Conexao()
    {
        if (db)
            sqlite3_close(db);
    }
};

// SQLite calls this every PassosEntrePerguntas steps; a nonzero return makes it abandon the
// running statement. An empty std::function returns 0, so reading goes on. The failed step ends in
// the catch at the end, which asks Interromper again.
int aoProgresso(void *Pergunta)
{
    const auto *f = static_cast<const std::function<bool()> *>(Pergunta);
    return (*f && (*f)()) ? 1 : 0;
}

} // namespace

TTabelaEstranha LeiaTabelaEstranha(const QString &Arquivo, const QString &Tabela, const QStringList &Exigidas,
                                   const std::function<bool()> &Interromper, const TLimitesTabelaEstranha &Limites)
{
    // Only the file name, not its folder, goes into the messages.
    const QString nome = QFileInfo(Arquivo).fileName();
    // Every refusal starts with "O arquivo "; the catch at the end relies on that prefix so a
    // message is never wrapped twice.
    const auto recusa = [&nome](const QString &motivo) {
        return DatasetError(QStringLiteral("O arquivo %1 foi recusado: %2.").arg(nome, motivo));
    };
    // A regular file only, opened without waiting and checked on its descriptor (a pipe
    // would wait for a writer, a device may never end), within the bound; SQLite then reads
    // that very file, whatever its name leads to meanwhile.
    const ombrix::LeituraArquivo leitura(Arquivo, Limites.MaximoBytes);
    if (!leitura.Valida())
        throw recusa(leitura.Motivo());

    Conexao c;
    try {
        c.db = sq::abraLeitura(leitura);
    } catch (const DatasetError &e) {
        throw recusa(e.mensagem());
    }
    // Every statement on the file stops when the caller asks.
    sqlite3_progress_handler(c.db, PassosEntrePerguntas, aoProgresso, const_cast<std::function<bool()> *>(&Interromper));
    const auto interrompido = [&] {
        return recusa(QStringLiteral("a leitura foi interrompida"));
    };
    try {
        // Asked once before any statement, so a request already set stops the reading before
        // SQLite runs anything.
        if (Interromper && Interromper())
            throw interrompido();
        // Nothing but the one plain table.
        {
            // Every schema row must be the named table, compared without case. Any index (even the
            // automatic one that UNIQUE or PRIMARY KEY creates), view, trigger or second table
            // refuses the file. So does a virtual table, because its SQL does not start with
            // "CREATE TABLE" once spaces are simplified.
            sq::Statement objs(c.db, QStringLiteral("SELECT type, name, sql FROM sqlite_master"));
            bool achou = false;
            while (objs.step()) {
                const QString tipo = objs.text(0), obj = objs.text(1), sql = objs.text(2).simplified();
                const bool tabela = tipo == u"table" && obj.compare(Tabela, Qt::CaseInsensitive) == 0 &&
                                    sql.startsWith(QStringLiteral("CREATE TABLE"), Qt::CaseInsensitive);
                if (!tabela)
                    throw recusa(QStringLiteral("contém um objeto que a exportação não grava (%1 \"%2\"); só a tabela %3 é "
                                                "aceita")
                                     .arg(tipo.left(32), obj.left(64), Tabela));
                achou = true;
            }
            if (!achou)
                throw recusa(QStringLiteral("não tem a tabela %1").arg(Tabela));
        }
        TTabelaEstranha r;
        {
            // table_xinfo also lists the hidden and generated columns, with a nonzero hidden flag.
            // Refusing these makes SELECT * return exactly the columns of r.Colunas, in the same
            // order.
            sq::Statement cols(c.db, QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(?)"));
            const QByteArray t = Tabela.toUtf8();
            sqlite3_bind_text(cols.get(), 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
            QSet<QString> vistos;
            while (cols.step()) {
                // Names are upper-cased, so duplicates are found without regard to case. The names
                // in Exigidas are matched against these upper-case names, so a name given in lower
                // case is never found.
                const QString col = cols.text(0).toUpper();
                if (sqlite3_column_int(cols.get(), 1) != 0)
                    throw recusa(QStringLiteral("a coluna %1 é calculada ou oculta").arg(col.left(64)));
                if (col.isEmpty() || vistos.contains(col))
                    throw recusa(QStringLiteral("tem uma coluna sem nome ou repetida"));
                vistos.insert(col);
                r.Colunas << col;
            }
            for (const QString &e : Exigidas)
                if (!vistos.contains(e))
                    throw recusa(QStringLiteral("a tabela %1 não tem a coluna %2").arg(Tabela, e));
        }
        {
            // quick_check returns the single row "ok" only when it finds nothing wrong.
            sq::Statement qc(c.db, QStringLiteral("PRAGMA quick_check"));
            if (!qc.step() || qc.text(0) != QLatin1String("ok"))
                throw recusa(QStringLiteral("o banco de dados está danificado"));
        }
        const QString alvo = sq::quoteIdent(Tabela);
        {
            sq::Statement conta(c.db, QStringLiteral("SELECT count(*) FROM ") + alvo);
            // Counted before any row is loaded, so an oversized table is refused without reading
            // it; no result row counts as 0.
            const qint64 n = conta.step() ? sqlite3_column_int64(conta.get(), 0) : 0;
            if (n > Limites.MaximoLinhas)
                throw recusa(QStringLiteral("tem %1 linhas; o máximo é %2").arg(n).arg(Limites.MaximoLinhas));
        }
        sq::Statement linhas(c.db, QStringLiteral("SELECT * FROM ") + alvo + QStringLiteral(" ORDER BY rowid"));
        const int n = int(r.Colunas.size());
        int numero = 0;
        while (linhas.step()) {
            ++numero;
            // Checked on every row as well, between the handler's calls.
            if (Interromper && Interromper())
                throw interrompido();
            QVariantList l;
            l.reserve(n);
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(linhas.get(), i)) {
                case SQLITE_INTEGER: l << QVariant(qlonglong(sqlite3_column_int64(linhas.get(), i))); break;
                case SQLITE_FLOAT: l << QVariant(sqlite3_column_double(linhas.get(), i)); break;
                case SQLITE_NULL: l << QVariant(); break;
                // TEXT and BLOB both come here. For an empty value the blob pointer may be null,
                // and "" with zero bytes is used instead.
                default: {
                    // A text, or a text stored as a BLOB: valid UTF-8 without NUL, read as text.
                    const char *p = static_cast<const char *>(sqlite3_column_blob(linhas.get(), i));
                    const QByteArray bytes(p ? p : "", sqlite3_column_bytes(linhas.get(), i));
                    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                    const QString texto = utf8.decode(bytes);
                    // Stops reading and returns the rows so far with the position marked. "ab\0c"
                    // decodes without error, so TextoComNul is true; bytes that are not UTF-8
                    // leave it false.
                    if (utf8.hasError() || bytes.contains('\0')) {
                        r.TextoInvalido = QStringLiteral("linha %1, coluna %2").arg(numero).arg(r.Colunas.at(i));
                        r.TextoComNul = !utf8.hasError();
                        return r;
                    }
                    l << QVariant(texto);
                }
                }
            }
            r.Linhas << l;
        }
        return r;
    } catch (const DatasetError &e) {
        if (Interromper && Interromper())
            throw interrompido();
        if (e.mensagem().startsWith(QStringLiteral("O arquivo ")))
            throw;
        throw recusa(e.mensagem());
    }
}

} // namespace ombrix::dataset
