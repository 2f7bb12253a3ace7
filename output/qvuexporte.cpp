#include "output/qvuexporte.h"

#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/dataset/batchmove.h"
#include "platform/dataset/localtable.h"
#include "platform/dataset/sqlitebind.h"

#include <QFile>
#include <QHash>
#include <exception>
#include <memory>
#include <sqlite3.h>

using namespace ombrix::dataset;

namespace {

// The statement of one row as the log shows it, values through the literal quoting.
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

    const Bookmark marca = Dados.bookmark();
    const bool desabilitado = Dados.controlsDisabled();
    if (!desabilitado)
        Dados.disableControls();
    struct Restaura {
        Dataset &d;
        Bookmark marca;
        bool desabilitado;
        ~Restaura()
        {
            if (!desabilitado)
                d.enableControls();
            if (marca >= 0)
                d.gotoBookmark(marca);
        }
    } restaura{Dados, marca, desabilitado};

    GravaLog(QStringLiteral("Exporte - Inicio While"));
    const QString tabela = destino.baseName();
    destino.beginTransaction();
    try {
        QHash<QString, std::shared_ptr<sqlite::Statement>> comandos;
        const int n = Dados.recordCount();
        int escritos = 0;
        for (int p = 0; p < n; ++p) {
            const int linha = Dados.rowAt(p);
            QStringList colunas, marcas, valores;
            QList<int> campos;
            for (int f = 0; f < Dados.fieldCount(); ++f) {
                if (Dados.text(linha, f).isEmpty())
                    continue;
                campos << f;
                colunas << Dados.field(f).name.toUpper();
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
                    valores << LiteralValorSQL(DialetoSQL(TCodigoDialeto::Outro), Dados.value(linha, f));
                GravaLog(textoInsert(tabela, colunas, valores));
            }
            int k = 1;
            for (int f : campos)
                sqlite::bindCell(cmd->get(), k++, Dados, linha, f);
            cmd->exec();
            cmd->reset();
            ++escritos;
        }
        comandos.clear();
        destino.commit();
        GravaLog(QStringLiteral("Exporte - ") + QString::number(escritos) + QStringLiteral(" registros"), false);
    } catch (...) {
        destino.rollback();
        throw;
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
    } catch (const DatasetError &e) {
        GravaLog(QStringLiteral("Exporte - ") + e.message(), true, true);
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
