#include "output/qvuexporte.h"

#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/dataset/batchmove.h"
#include "platform/dataset/localtable.h"
#include "platform/dataset/rows.h"
#include "platform/dataset/sqlitebind.h"
#include "platform/transactionguard.h"

#include <QFile>
#include <QHash>
#include <exception>
#include <memory>
#include <sqlite3.h>

using namespace ombrix::dataset;

namespace {

// The statement of one row; table and column names arrive quoted, so a result column
// named like a keyword or holding blanks or quotes stays one identifier. The log shows the
// same text with the values through the literal quoting.
QString textoInsert(const QString &Tabela, const QStringList &Colunas, const QStringList &Valores)
{
    return QStringLiteral("INSERT INTO ") + Tabela + QStringLiteral(" (") + Colunas.join(u',') + QStringLiteral(")")
           + QStringLiteral(" values ") + QStringLiteral("(") + Valores.join(u',') + QStringLiteral(")");
}

void exporteLocal(Dataset &Dados, const QString &Caminho)
{
    LocalTable destino;
    destino.setFileName(Caminho);
    const QString arquivo = destino.fileName();
    QFile::remove(arquivo);
    GravaLog(QStringLiteral("Tabela Destino - ") + Caminho);

    BatchMoveOptions opcoes;
    opcoes.mode = LocalTable::CreateMode::ReplaceForeign;
    CreateTableBatchMove(Dados, destino, opcoes);

    // The views come back before the record does (the guards go in reverse order).
    struct VoltaAoRegistro {
        Dataset &d;
        Bookmark marca;
        ~VoltaAoRegistro()
        {
            if (marca >= 0)
                d.gotoBookmark(marca);
        }
    } volta{Dados, Dados.bookmark()};
    ControlsGuard parados(Dados);

    GravaLog(QStringLiteral("Exporte - Inicio While"));
    const QString tabela = destino.baseName();
    ombrix::TransactionGuard transacao(destino);
    {
        QHash<QString, std::shared_ptr<sqlite::Statement>> comandos;
        const DatasetRows linhas(Dados);
        const qint64 n = linhas.rowCount();
        int escritos = 0;
        for (qint64 linha = 0; linha < n; ++linha) {
            QStringList colunas, marcas, valores;
            QList<int> campos;
            for (int f = 0; f < linhas.fieldCount(); ++f) {
                if (linhas.text(linha, f).isEmpty())
                    continue;
                campos << f;
                colunas << sqlite::quoteIdent(Dados.field(f).name.toUpper());
                marcas << QStringLiteral("?");
            }
            const QString chave = colunas.join(u',');
            auto &cmd = comandos[chave];
            if (!cmd) {
                const QString sql = campos.isEmpty()
                                        ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(sqlite::quoteIdent(tabela))
                                        : textoInsert(sqlite::quoteIdent(tabela), colunas, marcas);
                GravaLog(QStringLiteral("Exporte - ") + sql, false);
                cmd = std::make_shared<sqlite::Statement>(destino.handle(), sql);
            }
            if (puFlags.LogAtivo) {
                for (int f : campos)
                    valores << LiteralValorSQL(DialetoSQL(TCodigoDialeto::Outro), linhas.value(linha, f));
                GravaLog(textoInsert(sqlite::quoteIdent(tabela), colunas, valores));
            }
            int k = 1;
            for (int f : campos)
                sqlite::bindCell(cmd->get(), k++, linhas, linha, f);
            cmd->exec();
            cmd->reset();
            ++escritos;
        }
        comandos.clear();
        transacao.commit();
        GravaLog(QStringLiteral("Exporte - ") + QString::number(escritos) + QStringLiteral(" registros"), false);
    }
    GravaLog(QStringLiteral("Exporte - Fim While"));
    destino.close();
}

} // namespace

bool Exporte(Dataset &Dados, const QString &Destino, const QSqlDatabase &Banco, int Tipo)
{
    Q_UNUSED(Banco);
    try {
        if (Tipo != TipoExporteLocal)
            throw DatasetError(QStringLiteral("Tipo de exportação não disponível: %1").arg(Tipo));
        exporteLocal(Dados, Destino);
        return true;
    } catch (const ombrix::Erro &e) {
        GravaLog(QStringLiteral("Exporte - ") + e.mensagem(), true, true);
        throw;
    } catch (const std::exception &e) {
        GravaLog(QStringLiteral("Exporte - ") + QString::fromUtf8(e.what()), true, true);
        throw;
    }
}

bool ExecuteExporteParaTabelaLocal(Dataset &Dados, const QString &Caminho)
{
    return Exporte(Dados, Caminho, QSqlDatabase(), TipoExporteLocal);
}
