#include "output/qvuexporte.h"

#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvumdac.h"
#include "core/qvumensageiro.h"
#include "output/qvuexportagrade.h"
#include "platform/dataset/batchmove.h"
#include "platform/dataset/localtable.h"
#include "platform/dataset/rows.h"
#include "platform/dataset/sqlitebind.h"
#include "platform/sinais.h"
#include "platform/transactionguard.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <exception>
#include <functional>
#include <memory>
#include <sqlite3.h>

using namespace ombrix::dataset;

namespace {

// The statement of one row; the names arrive as they are written in the statement. The
// log shows the same text with the values through the literal quoting.
QString textoInsert(const QString &Tabela, const QStringList &Colunas, const QStringList &Valores)
{
    return QStringLiteral("INSERT INTO ") + Tabela + QStringLiteral(" (") + Colunas.join(u',') + QStringLiteral(")")
           + QStringLiteral(" values ") + QStringLiteral("(") + Valores.join(u',') + QStringLiteral(")");
}

// Where the rows of kinds 0 and 9 go: the table as written in the statements, the source
// fields the target takes with their column names as written, the statement of a row
// whose every value is empty, and the dialect of the logged literals.
struct TAlvoLinhas {
    QString Tabela;
    QList<int> Campos;
    QStringList Colunas;
    QString SemValores;
    const TDialetoSQL *Dialeto = &DialetoSQL(TCodigoDialeto::Outro);
};

// Runs one statement for one row: the statement's text, the fields whose values it binds
// (in order) and the row.
using TGravaLinha = std::function<void(const QString &Sql, const QList<int> &Campos, qint64 Linha)>;

// The record walk of kinds 0 and 9: per record the fields whose text is not empty, one
// INSERT naming them, its values bound by Grava. Each distinct statement is logged once as
// a plain line; the rows with their values only as ordinary lines while the log is on.
qint64 insiraLinhas(const DatasetRows &Linhas, const TAlvoLinhas &Alvo, const TGravaLinha &Grava)
{
    QSet<QString> vistos;
    const qint64 n = Linhas.rowCount();
    for (qint64 linha = 0; linha < n; ++linha) {
        QStringList colunas, marcas;
        QList<int> campos;
        for (int i = 0; i < Alvo.Campos.size(); ++i) {
            const int f = Alvo.Campos.at(i);
            if (Linhas.text(linha, f).isEmpty())
                continue;
            campos << f;
            colunas << Alvo.Colunas.at(i);
            marcas << QStringLiteral("?");
        }
        const QString sql = campos.isEmpty() ? Alvo.SemValores : textoInsert(Alvo.Tabela, colunas, marcas);
        if (!vistos.contains(sql)) {
            vistos.insert(sql);
            GravaLog(QStringLiteral("Exporte - ") + sql, false);
        }
        if (LogAtivo() && !campos.isEmpty()) {
            QStringList valores;
            for (int f : campos)
                valores << LiteralValorSQL(*Alvo.Dialeto, Linhas.value(linha, f));
            GravaLog(textoInsert(Alvo.Tabela, colunas, valores));
        }
        Grava(sql, campos, linha);
    }
    GravaLog(QStringLiteral("Exporte - ") + QString::number(n) + QStringLiteral(" registros"), false);
    return n;
}

// The dataset's current record and control state for the length of an export: the
// controls go off during the walk and come back, then the record (the guards go in
// reverse order), also when something throws.
struct TPosicaoFonte {
    struct VoltaAoRegistro {
        Dataset &d;
        Bookmark marca;
        ~VoltaAoRegistro()
        {
            if (marca >= 0)
                d.gotoBookmark(marca);
        }
    } volta;
    ControlsGuard parados;
    explicit TPosicaoFonte(Dataset &Dados) : volta{Dados, Dados.bookmark()}, parados(Dados) {}
};

void exporteLocal(Dataset &Dados, const QString &Caminho, TResultadoExporte &Resultado)
{
    LocalTable destino;
    destino.setFileName(Caminho);
    const QString arquivo = destino.fileName();
    QFile::remove(arquivo);
    GravaLog(QStringLiteral("Tabela Destino - ") + Caminho);

    BatchMoveOptions opcoes;
    opcoes.mode = LocalTable::CreateMode::ReplaceForeign;
    CreateTableBatchMove(Dados, destino, opcoes);

    TPosicaoFonte posicao(Dados);
    GravaLog(QStringLiteral("Exporte - Inicio While"));
    const DatasetRows linhas(Dados);
    // Table and column names go quoted, so a result column named like a keyword or
    // holding blanks or quotes stays one identifier.
    TAlvoLinhas alvo;
    alvo.Tabela = sqlite::quoteIdent(destino.baseName());
    alvo.SemValores = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(alvo.Tabela);
    for (int f = 0; f < linhas.fieldCount(); ++f) {
        alvo.Campos << f;
        alvo.Colunas << sqlite::quoteIdent(Dados.field(f).name.toUpper());
    }
    ombrix::TransactionGuard transacao(destino);
    {
        QHash<QString, std::shared_ptr<sqlite::Statement>> comandos;
        Resultado.Registros = insiraLinhas(linhas, alvo, [&](const QString &sql, const QList<int> &campos, qint64 linha) {
            auto &cmd = comandos[sql];
            if (!cmd)
                cmd = std::make_shared<sqlite::Statement>(destino.handle(), sql);
            int k = 1;
            for (int f : campos)
                sqlite::bindCell(cmd->get(), k++, linhas, linha, f);
            cmd->exec();
            cmd->reset();
        });
        comandos.clear();
        transacao.commit();
    }
    GravaLog(QStringLiteral("Exporte - Fim While"));
    destino.close();
    Resultado.Arquivos = QStringList{arquivo};
}

void exporteDBF(Dataset &Dados, const QString &Caminho, TResultadoExporte &Resultado)
{
    GravaLog(QStringLiteral("Tabela Destino - ") + Caminho);
    TPosicaoFonte posicao(Dados);
    GravaLog(QStringLiteral("Exporte - Inicio While"));
    const DatasetRows linhas(Dados);
    QString erro;
    Resultado.Arquivos = ExporteDBF(linhas, Caminho, &erro);
    if (Resultado.Arquivos.isEmpty())
        throw DatasetError(erro);
    Resultado.Registros = linhas.rowCount();
    GravaLog(QStringLiteral("Exporte - ") + QString::number(Resultado.Registros) + QStringLiteral(" registros"), false);
    GravaLog(QStringLiteral("Exporte - Fim While"));
}

// ---- server table ---------------------------------------------------------------------

// A table name as a statement may hold it: a plain name with an optional schema prefix.
// It is used as given (quoting it would make it case-sensitive on some servers).
bool nomeTabelaValido(const QString &Nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$#]*(\\.[A-Za-z_][A-Za-z0-9_$#]*)?$"));
    return re.match(Nome).hasMatch();
}

[[noreturn]] void falhaBanco(const QSqlError &e)
{
    throw ombrix::Erro(e.text().trimmed(), ombrix::TipoErro::Banco);
}

const TDialetoSQL &dialetoDoBanco(const QSqlDatabase &Banco)
{
    for (TCodigoDialeto c : {TCodigoDialeto::Oracle, TCodigoDialeto::InterBase, TCodigoDialeto::SQLServer,
                             TCodigoDialeto::PostgreSQL, TCodigoDialeto::MySQL})
        if (DriverQtDialeto(c) == Banco.driverName())
            return DialetoSQL(c);
    if (Banco.driverName() == QLatin1String("QMARIADB"))
        return DialetoSQL(TCodigoDialeto::MySQL);
    return DialetoSQL(TCodigoDialeto::Outro);
}

// One cell as the target column takes it: a null of the column's type, dates and times
// converted to the column's kind, texts for text columns, exact decimals as their digits.
QVariant valorParaColuna(const DatasetRows &Linhas, qint64 Linha, int Campo, const QSqlField &Destino)
{
    if (Linhas.isNull(Linha, Campo))
        return QVariant(Destino.metaType());
    const int tipo = Destino.metaType().id();
    const FieldKind k = Linhas.field(Campo).kind;
    if (k == FieldKind::BCD || k == FieldKind::FMTBcd) {
        const QString digitos = Linhas.dataset().decimalText(Linhas.physicalRow(Linha), Campo);
        return tipo == QMetaType::Double || tipo == QMetaType::Float ? QVariant(digitos.toDouble()) : QVariant(digitos);
    }
    const QVariant v = Linhas.value(Linha, Campo);
    if (tipo == QMetaType::QDate || tipo == QMetaType::QDateTime || tipo == QMetaType::QTime) {
        QVariant c = v;
        if (c.convert(Destino.metaType()))
            return c;
    }
    if (tipo == QMetaType::QString)
        return v.toString();
    return v;
}

void exporteBD(Dataset &Dados, const QString &Tabela, const QSqlDatabase &Banco, TResultadoExporte &Resultado)
{
    GravaLog(QStringLiteral("Tabela Destino - ") + Tabela);
    if (!nomeTabelaValido(Tabela))
        throw ombrix::Erro(QStringLiteral("Nome de tabela inválido: ") + Tabela, ombrix::TipoErro::Banco);
    if (!Banco.isOpen())
        throw ombrix::Erro(QStringLiteral("Banco de dados destino não conectado."), ombrix::TipoErro::Banco);

    // The target's columns, as it names them.
    QSqlQuery estrutura(Banco);
    const QString sqlEstrutura = QStringLiteral("select * from ") + Tabela + QStringLiteral(" where 1<>1");
    GravaLog(sqlEstrutura, false);
    if (!estrutura.exec(sqlEstrutura))
        falhaBanco(estrutura.lastError());
    const QSqlRecord colunasAlvo = estrutura.record();
    estrutura.finish();

    TAlvoLinhas alvo;
    alvo.Tabela = Tabela;
    alvo.Dialeto = &dialetoDoBanco(Banco);
    alvo.SemValores = alvo.Dialeto->Codigo == TCodigoDialeto::MySQL
                          ? QStringLiteral("INSERT INTO %1 () VALUES ()").arg(Tabela)
                          : QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Tabela);
    QHash<int, QSqlField> destinos;
    Resultado.Colunas.clear();
    for (int f = 0; f < Dados.fieldCount(); ++f) {
        const QString nome = Dados.field(f).name;
        for (int j = 0; j < colunasAlvo.count(); ++j) {
            if (colunasAlvo.fieldName(j).compare(nome, Qt::CaseInsensitive) != 0)
                continue;
            alvo.Campos << f;
            alvo.Colunas << Banco.driver()->escapeIdentifier(colunasAlvo.fieldName(j), QSqlDriver::FieldName);
            destinos.insert(f, colunasAlvo.field(j));
            Resultado.Colunas << nome;
            break;
        }
    }
    // Rows of nothing but defaults would lose every value.
    if (alvo.Campos.isEmpty())
        throw ombrix::Erro(QStringLiteral("A tabela %1 não tem colunas em comum com os dados exportados.").arg(Tabela),
                           ombrix::TipoErro::Banco);

    TPosicaoFonte posicao(Dados);
    GravaLog(QStringLiteral("Exporte - Inicio While"));
    const DatasetRows linhas(Dados);
    QHash<QString, QSqlQuery> comandos;
    Resultado.Registros = insiraLinhas(linhas, alvo, [&](const QString &sql, const QList<int> &campos, qint64 linha) {
        // The end signal stops the rows between two of them: the caller's transaction keeps
        // none (a statement's own wait only cuts a statement that waits).
        if (ombrix::EncerramentoPorSinalPedido())
            throw ombrix::Erro(QStringLiteral("O programa foi encerrado antes do fim do trabalho."),
                               ombrix::TipoErro::Cancelado);
        auto it = comandos.find(sql);
        if (it == comandos.end()) {
            QSqlQuery q(Banco);
            if (!q.prepare(sql))
                falhaBanco(q.lastError());
            it = comandos.insert(sql, q);
        }
        QSqlQuery &q = *it;
        for (int k = 0; k < campos.size(); ++k)
            q.bindValue(k, valorParaColuna(linhas, linha, campos.at(k), destinos.value(campos.at(k))));
        if (!q.exec())
            falhaBanco(q.lastError());
    });
    GravaLog(QStringLiteral("Exporte - Fim While"));
}

} // namespace

bool Exporte(Dataset &Dados, const QString &Destino, const QSqlDatabase &Banco, int Tipo, TResultadoExporte *Resultado,
             TMensageiro *Mensageiro)
{
    TResultadoExporte local;
    TResultadoExporte &r = Resultado ? *Resultado : local;
    if (Tipo == TipoExporteDBF) {
        const QString resposta = VerificaMDAC();
        if (resposta != QLatin1String("Ok")) {
            if (!resposta.isEmpty()) {
                if (Mensageiro)
                    Mensageiro->Mensagem(TTipoMensagem::Erro, resposta, QStringLiteral("Ombrix BI"));
                else
                    GravaLog(QStringLiteral("Exporte - ") + resposta, true, true);
            }
            return false;
        }
    }
    try {
        switch (Tipo) {
        case TipoExporteLocal:
            exporteLocal(Dados, Destino, r);
            break;
        case TipoExporteDBF:
            exporteDBF(Dados, Destino, r);
            break;
        case TipoExporteBD:
            exporteBD(Dados, Destino, Banco, r);
            break;
        default:
            throw DatasetError(QStringLiteral("Tipo de exportação não disponível: %1").arg(Tipo));
        }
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

bool ExecuteExporteParaDBF(Dataset &Dados, const QString &Caminho, TResultadoExporte *Resultado, TMensageiro *Mensageiro)
{
    return Exporte(Dados, Caminho, QSqlDatabase(), TipoExporteDBF, Resultado, Mensageiro);
}

bool ExecuteExporteParaBD(Dataset &Dados, const QString &Tabela, const QSqlDatabase &Banco, QString *Colunas)
{
    TResultadoExporte r;
    const bool ok = Exporte(Dados, Tabela, Banco, TipoExporteBD, &r);
    if (Colunas)
        *Colunas = r.Colunas.join(u',');
    return ok;
}
