#include "tools/qvumetadados.h"

#include "core/qvudicionariosql.h"
#include "core/qvuesperabanco.h"
#include "core/qvufnger_log.h"
#include "output/qvuexporte.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/tabelaestranha.h"
#include "platform/erro.h"
#include "platform/paths.h"
#include "platform/sinais.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QUuid>

namespace {

const QString kSufixoArquivo = QStringLiteral(".dat");

// A failed statement, carrying the server's text.
struct TFalhaSql : ombrix::Erro {
    explicit TFalhaSql(const QString &Mensagem) : Erro(Mensagem, ombrix::TipoErro::Banco) {}
};

QString textoErro(const QSqlError &e)
{
    return e.text().trimmed();
}

void executa(QSqlQuery &q, const QString &sql, const QVariantList &valores = {})
{
    GravaLog(sql, false);
    // Statements without values run unprepared (PostgreSQL prepares no DDL).
    if (valores.isEmpty()) {
        if (!q.exec(sql))
            throw TFalhaSql(textoErro(q.lastError()));
        return;
    }
    if (!q.prepare(sql))
        throw TFalhaSql(textoErro(q.lastError()));
    for (const QVariant &v : valores)
        q.addBindValue(v);
    if (!q.exec())
        throw TFalhaSql(textoErro(q.lastError()));
}

const QString kEncerrado = QStringLiteral("O programa foi encerrado antes do fim do trabalho.");

// The statements on the server are watched (core/qvuesperabanco.h): each has the program's
// time limit on its waits (Limite: seconds; 0: the program's) and ends at once on the
// system's end signal, cancelled on the server; the run then stops as on any failed
// statement, its open transaction rolled back. Once the end was asked no further statement
// starts.
ombrix::TModoVigiado vigia(int Limite = 0)
{
    return {Limite, kEncerrado};
}

// A statement cut by the watcher fails with the watcher's reason.
TFalhaSql falhaVigiada(const QString &Motivo, const ombrix::Erro *) { return TFalhaSql(Motivo); }

// A statement on the server (watched) or on an exchange file.
void executa(QSqlDatabase db, const QString &sql, const QVariantList &valores = {})
{
    QSqlQuery q(db);
    if (db.driverName() == QLatin1String("QSQLITE"))
        executa(q, sql, valores);
    else
        ombrix::vigiado(db, [&] { executa(q, sql, valores); }, vigia(), falhaVigiada);
}

// A statement on the server whose failure the caller handles (watched); false, without
// running it, once the end was asked.
bool consulta(QSqlDatabase db, QSqlQuery &q, const QString &sql)
{
    if (ombrix::EncerramentoPorSinalPedido())
        return false;
    TEsperaBanco espera(db);
    return q.exec(sql);
}

// Commits the open transaction of the server (watched).
void confirma(QSqlDatabase db)
{
    ombrix::vigiado(
        db,
        [&] {
            if (!db.commit())
                throw TFalhaSql(textoErro(db.lastError()));
        },
        vigia(), falhaVigiada);
}

// A statement on the server whose rows the caller reads (watched).
void executa(QSqlDatabase db, QSqlQuery &q, const QString &sql)
{
    ombrix::vigiado(db, [&] { executa(q, sql); }, vigia(), falhaVigiada);
}

// The SQLite column type for a server column.
QString tipoLocal(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Bool:
        return QStringLiteral("INTEGER");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("REAL");
    case QMetaType::QByteArray:
        return QStringLiteral("BLOB");
    default:
        return QStringLiteral("TEXT");
    }
}

// A server value as it is stored locally: dates and times as ISO text.
QVariant valorLocal(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDate: return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: return v.toTime().toString(Qt::ISODate);
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODate);
    default: return v;
    }
}

// Condition of each exported table (the dictionary tables marked EXPQUO = 'T').
QString condicao(const QString &tabela, const QString &schema)
{
    const QString arq = QStringLiteral("(SELECT CODTAB FROM %1OX_ARQ WHERE EXPQUO = 'T')").arg(schema);
    if (tabela == QLatin1String("OX_ARQ"))
        return QStringLiteral("EXPQUO = 'T'");
    // A relation goes with both its ends and, N x N, with its link table.
    if (tabela == QLatin1String("OX_SQL"))
        return QStringLiteral("CODORI IN %1 AND CODDES IN %1 AND (RELNXN IS NULL OR TRIM(RELNXN) = '' OR RELNXN IN %1)")
            .arg(arq);
    if (tabela == QLatin1String("OX_LAY") || tabela == QLatin1String("OX_GRU"))
        return QStringLiteral("CODTAB IN %1").arg(arq);
    if (tabela == QLatin1String("OX_DOM"))
        return QStringLiteral("CODARQ IN %1").arg(arq);
    return {};
}

// A connection to one exchange file; closed and removed with the object.
class TArquivoLocal
{
public:
    explicit TArquivoLocal(const QString &arquivo)
        : m_nome(QStringLiteral("troca_") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
        db.setDatabaseName(arquivo);
    }
    ~TArquivoLocal()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_nome, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_nome);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_nome, false); }

private:
    QString m_nome;
};

// Writes one server table into a new exchange file.
void exportaTabela(QSqlDatabase origem, const QString &schema, const QString &tabela, const QString &arquivo)
{
    QFile::remove(arquivo);
    QString sql = QStringLiteral("select * from ") + schema + tabela;
    const QString c = condicao(tabela, schema);
    if (!c.isEmpty())
        sql += QStringLiteral(" where ") + c;
    QSqlQuery q(origem);
    q.setForwardOnly(true);
    executa(origem, q, sql);
    const QSqlRecord r = q.record();

    TArquivoLocal local(arquivo);
    QSqlDatabase db = local.db();
    if (!db.open())
        throw TFalhaSql(textoErro(db.lastError()));
    QStringList colunas, tipos, marcas;
    for (int i = 0; i < r.count(); ++i) {
        const QString nome = r.fieldName(i).toUpper();
        colunas << nome;
        tipos << QStringLiteral("\"%1\" %2").arg(nome, tipoLocal(r.field(i)));
        marcas << QStringLiteral("?");
    }
    executa(db, QStringLiteral("CREATE TABLE %1 (%2)").arg(tabela, tipos.join(QLatin1Char(','))));
    db.transaction();
    QSqlQuery ins(db);
    const QString insere = QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(tabela, marcas.join(QLatin1Char(',')));
    if (!ins.prepare(insere))
        throw TFalhaSql(textoErro(ins.lastError()));
    // The rows come while they are read (Firebird): the reading is watched as a whole, with
    // room for a large table.
    ombrix::vigiado(
        origem,
        [&] {
            while (q.next()) {
                for (int i = 0; i < r.count(); ++i)
                    ins.bindValue(i, valorLocal(q.value(i)));
                if (!ins.exec())
                    throw TFalhaSql(textoErro(ins.lastError()));
            }
            if (q.lastError().isValid())
                throw TFalhaSql(textoErro(q.lastError()));
        },
        vigia(10 * LimiteEsperaBanco()), falhaVigiada);
    // The blank codes of the domains stay a blank: an empty text (a server that trims its
    // fixed-width texts gives one) would be left out on the way back and read as null.
    if (tabela == QLatin1String("OX_DOM")) {
        executa(db, QStringLiteral("UPDATE OX_DOM SET CODCHR = ' ' WHERE CODCHR IS NULL OR CODCHR = ''"));
        executa(db, QStringLiteral("UPDATE OX_DOM SET CODSTR = ' ' WHERE CODSTR IS NULL OR CODSTR = ''"));
    }
    if (!db.commit())
        throw TFalhaSql(textoErro(db.lastError()));
}

QString arquivoDe(const QString &pasta, const QString &tabela)
{
    return QDir(pasta).filePath(tabela + kSufixoArquivo);
}

// The column names of a query's result, upper case.
QStringList colunasDe(const QSqlRecord &r)
{
    QStringList l;
    for (int i = 0; i < r.count(); ++i)
        l << r.fieldName(i).toUpper();
    return l;
}

// The rows of one exchange table, as read from its file.
struct TTabela {
    QStringList colunas;
    QList<QVariantList> linhas;
    QString valor(const QVariantList &linha, const char *coluna) const
    {
        const int i = colunas.indexOf(QLatin1String(coluna));
        return i < 0 ? QString() : linha.at(i).toString().trimmed();
    }
};

// The columns an exchange table must have: its key (and the version of OX_IDF).
QStringList colunasExigidas(const QString &Tabela)
{
    static const QHash<QString, QStringList> chaves{
        {QStringLiteral("OX_ARQ"), {QStringLiteral("CODTAB")}},
        {QStringLiteral("OX_SQL"), {QStringLiteral("CODORI"), QStringLiteral("CODDES")}},
        {QStringLiteral("OX_LAY"), {QStringLiteral("CODTAB"), QStringLiteral("NOMCPO")}},
        {QStringLiteral("OX_GRU"), {QStringLiteral("CODTAB"), QStringLiteral("CODGRU")}},
        {QStringLiteral("OX_DOM"), {QStringLiteral("CODARQ"), QStringLiteral("NOMCPO")}},
        {QStringLiteral("OX_IDF"), {QStringLiteral("VERMET")}},
    };
    return chaves.value(Tabela);
}

// The SQL texts of the exchange tables that no statement may take, each naming its table,
// row and column.
QStringList textosSqlRecusados(const QHash<QString, TTabela> &troca, TCodigoDialeto Dialeto)
{
    QStringList r;
    for (const TColunaSQLDicionario &c : ColunasSQLDicionario()) {
        const auto achada = troca.constFind(c.Tabela);
        if (achada == troca.cend())
            continue;
        const TTabela &t = *achada;
        const int i = t.colunas.indexOf(c.Coluna);
        if (i < 0)
            continue;
        for (const QVariantList &l : t.linhas) {
            if (l.at(i).isNull())
                continue;
            const QString linha = LinhaDicionario(c.Tabela, [&](const QString &k) {
                const int j = t.colunas.indexOf(k);
                return j < 0 ? QString() : l.at(j).toString();
            });
            const QString m = RecusaTextoSQLDicionario(c.Tabela, linha, c.Coluna, l.at(i).toString(), Dialeto);
            if (!m.isEmpty())
                r << m;
        }
    }
    return r;
}

// The keys of the work copies that this server takes as one although the folder holds
// them apart (a comparison without case or accents: "C" and "Ç"), or that the folder
// repeats: each as the table, its key columns and the values that meet, one line each.
QStringList chavesRepetidas(QSqlDatabase db, const QString &p)
{
    const struct {
        const char *tabela, *chave;
    } chaves[] = {{"ARQ", "CODTAB"},
                  {"GRU", "CODTAB,CODGRU"},
                  {"LAY", "CODTAB,NOMCPO"},
                  {"DOM", "CODARQ,NOMCPO,CODINT,CODCHR,CODSTR"}};
    QStringList r;
    for (const auto &c : chaves) {
        const QString tabela = p + QStringLiteral("OY_") + QLatin1String(c.tabela);
        const QStringList colunas = QString::fromLatin1(c.chave).split(QLatin1Char(','));
        QList<QVariantList> grupos;
        {
            QSqlQuery g(db);
            g.setForwardOnly(true);
            executa(g, QStringLiteral("SELECT %1 FROM %2 GROUP BY %1 HAVING COUNT(*) > 1").arg(colunas.join(u','), tabela));
            while (g.next()) {
                QVariantList l;
                for (int i = 0; i < colunas.size(); ++i)
                    l << g.value(i);
                grupos << l;
            }
        }
        for (const QVariantList &valores : std::as_const(grupos)) {
            QStringList onde;
            for (const QString &k : colunas)
                onde << k + QStringLiteral(" = ?");
            QSqlQuery q(db);
            q.setForwardOnly(true);
            executa(q, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(colunas.join(u','), tabela, onde.join(QStringLiteral(" AND "))),
                    valores);
            QStringList variantes;
            while (q.next()) {
                QStringList partes;
                for (int i = 0; i < colunas.size(); ++i)
                    partes << QLatin1Char('\'') + q.value(i).toString() + QLatin1Char('\'');
                variantes << partes.join(u'-');
            }
            r << QStringLiteral("OX_%1 (%2): %3").arg(QLatin1String(c.tabela), colunas.join(QStringLiteral(", ")),
                                                       variantes.join(QStringLiteral(" e ")));
        }
    }
    return r;
}

// The rows of an exchange table as a dataset: integers, reals and blobs as such, the rest
// as texts of any length (dates included, in the ISO form of the file).
void preenchaConjunto(const TTabela &Tabela, ombrix::dataset::Dataset &Dados)
{
    using ombrix::dataset::Field;
    using ombrix::dataset::FieldKind;
    for (int c = 0; c < Tabela.colunas.size(); ++c) {
        FieldKind k = FieldKind::Memo;
        for (const QVariantList &l : Tabela.linhas) {
            const QVariant &v = l.at(c);
            if (v.isNull())
                continue;
            const int t = v.metaType().id();
            k = t == QMetaType::LongLong || t == QMetaType::Int ? FieldKind::LargeInt
                : t == QMetaType::Double                        ? FieldKind::Float
                : t == QMetaType::QByteArray                    ? FieldKind::Blob
                                                                : FieldKind::Memo;
            break;
        }
        Dados.addField(Field(Tabela.colunas.at(c), k));
    }
    Dados.reserveRows(int(Tabela.linhas.size()));
    qsizetype n = 0;
    for (const QVariantList &l : Tabela.linhas) {
        // a large table is not copied past the end signal
        if (++n % 4096 == 0 && ombrix::EncerramentoPorSinalPedido())
            throw TFalhaSql(kEncerrado);
        Dados.appendRow(l);
    }
    Dados.open();
}

// A relation by its ends (the numbers differ between databases).
QString chaveRelacao(const QString &ori, const QString &des, const QString &nxn)
{
    return ori + QLatin1Char('|') + des + QLatin1Char('|') + nxn;
}

QString textoRelacao(const QString &ori, const QString &des, const QString &nxn)
{
    return QStringLiteral("Relação ") + ori + QStringLiteral(" - ") + des +
           (nxn.isEmpty() ? QString() : QStringLiteral(" (N x N por ") + nxn + QLatin1Char(')'));
}

// The rows of a query on the server, each as trimmed texts.
QList<QStringList> linhasServidor(QSqlDatabase db, const QString &sql, int colunas)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    executa(db, q, sql);
    QList<QStringList> r;
    while (q.next()) {
        QStringList l;
        for (int i = 0; i < colunas; ++i)
            l << q.value(i).toString().trimmed();
        r << l;
    }
    return r;
}

// What an import does to the dictionary beyond bringing the folder: what the dictionary
// loses, and the folder rows that are left out because they name a table or column that
// will not be there.
struct TPlanoImportacao {
    QStringList Exclusoes;
    QStringList Omitidas;
    QString Texto() const
    {
        QString t;
        if (!Exclusoes.isEmpty())
            t = QStringLiteral("A importação vai excluir do dicionário desta base:\r\n") +
                Exclusoes.join(QStringLiteral("\r\n"));
        if (!Omitidas.isEmpty()) {
            if (!t.isEmpty())
                t += QStringLiteral("\r\n\r\n");
            t += QStringLiteral("Linhas da pasta que não serão importadas, por citarem tabelas ou colunas ausentes:\r\n") +
                 Omitidas.join(QStringLiteral("\r\n"));
        }
        return t;
    }
};

// Leaves out of the folder's tables the rows that would name a missing table or column and
// lists, against the dictionary of the server, what the import would remove.
TPlanoImportacao planeja(QSqlDatabase db, const QString &p, QHash<QString, TTabela> &troca)
{
    TPlanoImportacao plano;
    TTabela &arq = troca[QStringLiteral("OX_ARQ")];
    QSet<QString> tabelas;
    for (const QVariantList &l : std::as_const(arq.linhas))
        tabelas.insert(arq.valor(l, "CODTAB"));

    // The installation's own columns, rebuilt for its custom tables that stay.
    QSet<QString> colunasProprias;
    QSet<QString> tabelasProprias;
    for (const QVariantList &l : std::as_const(arq.linhas)) {
        const QString path = arq.valor(l, "PATH");
        if (path.size() == 6 && path.startsWith(QLatin1String("TP")) && arq.valor(l, "CODTAB") != QLatin1String("PLAY"))
            tabelasProprias.insert(arq.valor(l, "CODTAB"));
    }
    const auto proprias = linhasServidor(db, QStringLiteral("SELECT CODTAB, NOMCPO FROM ") + p + QStringLiteral("TP_LAY"), 2);
    if (proprias.isEmpty())
        tabelasProprias.clear();  // nothing to rebuild: their columns come from the folder
    for (const QStringList &l : proprias)
        if (tabelasProprias.contains(l.at(0)))
            colunasProprias.insert(l.at(0) + QLatin1Char('.') + l.at(1));

    const auto filtra = [&](const QString &nome, const std::function<QString(const TTabela &, const QVariantList &)> &falta) {
        TTabela &t = troca[nome];
        QList<QVariantList> ficam;
        for (const QVariantList &l : std::as_const(t.linhas)) {
            const QString motivo = falta(t, l);
            if (motivo.isEmpty())
                ficam << l;
            else
                plano.Omitidas << motivo;
        }
        t.linhas = ficam;
    };
    QSet<QString> colunas = colunasProprias;
    filtra(QStringLiteral("OX_LAY"), [&](const TTabela &t, const QVariantList &l) {
        const QString cod = t.valor(l, "CODTAB"), cpo = t.valor(l, "NOMCPO"), lista = t.valor(l, "ARQLIS");
        if (!tabelas.contains(cod))
            return QStringLiteral("Coluna ") + cod + QLatin1Char('.') + cpo + QStringLiteral(": a tabela ") + cod +
                   QStringLiteral(" não está na pasta");
        if (!lista.isEmpty() && !tabelas.contains(lista))
            return QStringLiteral("Coluna ") + cod + QLatin1Char('.') + cpo + QStringLiteral(": a tabela da lista variável ") +
                   lista + QStringLiteral(" não está na pasta");
        if (!tabelasProprias.contains(cod))
            colunas.insert(cod + QLatin1Char('.') + cpo);
        return QString();
    });
    filtra(QStringLiteral("OX_GRU"), [&](const TTabela &t, const QVariantList &l) {
        const QString cod = t.valor(l, "CODTAB");
        return tabelas.contains(cod) ? QString()
                                     : QStringLiteral("Grupo ") + cod + QLatin1Char('.') + t.valor(l, "CODGRU") +
                                           QStringLiteral(": a tabela ") + cod + QStringLiteral(" não está na pasta");
    });
    filtra(QStringLiteral("OX_DOM"), [&](const TTabela &t, const QVariantList &l) {
        const QString cod = t.valor(l, "CODARQ"), cpo = t.valor(l, "NOMCPO");
        return colunas.contains(cod + QLatin1Char('.') + cpo)
                   ? QString()
                   : QStringLiteral("Domínio ") + cod + QLatin1Char('.') + cpo + QStringLiteral(" \"") + t.valor(l, "DESDOM") +
                         QStringLiteral("\": a coluna não está na pasta");
    });
    QSet<QString> relacoes;
    filtra(QStringLiteral("OX_SQL"), [&](const TTabela &t, const QVariantList &l) {
        const QString ori = t.valor(l, "CODORI"), des = t.valor(l, "CODDES"), nxn = t.valor(l, "RELNXN");
        for (const QString &c : {ori, des, nxn})
            if (!c.isEmpty() && !tabelas.contains(c))
                return textoRelacao(ori, des, nxn) + QStringLiteral(": a tabela ") + c + QStringLiteral(" não está na pasta");
        relacoes.insert(chaveRelacao(ori, des, nxn));
        return QString();
    });

    // What the dictionary has and the folder does not bring.
    for (const QStringList &l : linhasServidor(db, QStringLiteral("SELECT CODTAB, NOMTAB FROM ") + p +
                                                       QStringLiteral("OX_ARQ ORDER BY CODTAB"), 2))
        if (!tabelas.contains(l.at(0)))
            plano.Exclusoes << QStringLiteral("Tabela ") + l.at(0) + QStringLiteral(" - ") + l.at(1);
    // The installation's own columns of the tables that go, with them.
    for (const QStringList &l : proprias)
        if (!tabelas.contains(l.at(0)))
            plano.Exclusoes << QStringLiteral("Coluna própria (TP_LAY) ") + l.at(0) + QLatin1Char('.') + l.at(1);
    for (const QStringList &l : linhasServidor(db, QStringLiteral("SELECT CODTAB, NOMCPO FROM ") + p +
                                                       QStringLiteral("OX_LAY ORDER BY CODTAB, NOMCPO"), 2))
        if (tabelas.contains(l.at(0)) && !colunas.contains(l.at(0) + QLatin1Char('.') + l.at(1)))
            plano.Exclusoes << QStringLiteral("Coluna ") + l.at(0) + QLatin1Char('.') + l.at(1);
    for (const QStringList &l : linhasServidor(db, QStringLiteral("SELECT CODORI, CODDES, RELNXN FROM ") + p +
                                                       QStringLiteral("OX_SQL ORDER BY CODORI, CODDES"), 3))
        if (!relacoes.contains(chaveRelacao(l.at(0), l.at(1), l.at(2))))
            plano.Exclusoes << textoRelacao(l.at(0), l.at(1), l.at(2));
    plano.Exclusoes.removeDuplicates();
    return plano;
}

} // namespace

namespace {
QStringList linhasOrfas(QSqlDatabase Conexao, const QString &Schema);
} // namespace

QStringList TabelasSemColunas(QSqlDatabase Conexao, const QString &Schema)
{
    const QString &p = Schema;
    QSqlQuery q(Conexao);
    q.setForwardOnly(true);
    executa(Conexao, q, QStringLiteral("SELECT CODTAB, NOMTAB FROM %1OX_ARQ A WHERE NOT EXISTS (SELECT 1 FROM %1OX_LAY L WHERE "
                              "L.CODTAB = A.CODTAB) AND NOT EXISTS (SELECT 1 FROM %1TP_LAY P WHERE P.CODTAB = A.CODTAB) "
                              "ORDER BY CODTAB")
                   .arg(p));
    QStringList r;
    while (q.next()) {
        const QString nome = q.value(1).toString().trimmed();
        r << QStringLiteral("Tabela ") + q.value(0).toString().trimmed() + (nome.isEmpty() ? QString() : QStringLiteral(" - ") + nome);
    }
    return r;
}

QStringList PendenciasDicionario(QSqlDatabase Conexao, const QString &Schema)
{
    QStringList r = linhasOrfas(Conexao, Schema);
    for (const QString &t : TabelasSemColunas(Conexao, Schema))
        r << QStringLiteral("OX_ARQ: ") + t + QStringLiteral(" sem nenhuma coluna");
    return r;
}

namespace {
// The rows that name a missing table or column (the part of the check an import cannot
// leave behind).
QStringList linhasOrfas(QSqlDatabase Conexao, const QString &Schema)
{
    const QString &p = Schema;
    const QString existe = QStringLiteral("EXISTS (SELECT 1 FROM %1OX_ARQ A WHERE A.CODTAB = %2)");
    const struct {
        const char *texto;
        QString sql;
    } testes[] = {
        {"OX_LAY: coluna %1.%2 de uma tabela ausente",
         QStringLiteral("SELECT CODTAB, NOMCPO FROM %1OX_LAY X WHERE NOT ").arg(p) + existe.arg(p, QStringLiteral("X.CODTAB"))},
        {"OX_GRU: grupo %1.%2 de uma tabela ausente",
         QStringLiteral("SELECT CODTAB, CODGRU FROM %1OX_GRU X WHERE NOT ").arg(p) + existe.arg(p, QStringLiteral("X.CODTAB"))},
        {"OX_DOM: domínio %1.%2 de uma tabela ausente",
         QStringLiteral("SELECT CODARQ, NOMCPO FROM %1OX_DOM X WHERE NOT ").arg(p) + existe.arg(p, QStringLiteral("X.CODARQ"))},
        {"OX_DOM: domínio %1.%2 de uma coluna ausente",
         QStringLiteral("SELECT CODARQ, NOMCPO FROM %1OX_DOM X WHERE NOT EXISTS (SELECT 1 FROM %1OX_LAY L WHERE "
                        "L.CODTAB = X.CODARQ AND L.NOMCPO = X.NOMCPO)")
             .arg(p)},
        {"TP_LAY: coluna própria %1.%2 de uma tabela ausente",
         QStringLiteral("SELECT CODTAB, NOMCPO FROM %1TP_LAY X WHERE NOT ").arg(p) + existe.arg(p, QStringLiteral("X.CODTAB"))},
        {"OX_LAY: coluna %1.%2 com a lista variável %3 de uma tabela ausente",
         QStringLiteral("SELECT CODTAB, NOMCPO, ARQLIS FROM %1OX_LAY X WHERE X.ARQLIS IS NOT NULL AND TRIM(X.ARQLIS) <> '' "
                        "AND NOT ")
                 .arg(p) +
             existe.arg(p, QStringLiteral("X.ARQLIS"))},
        {"OX_SQL: relação %1 - %2 (N x N: %3) com uma tabela ausente",
         QStringLiteral("SELECT CODORI, CODDES, RELNXN FROM %1OX_SQL X WHERE NOT ").arg(p) +
             existe.arg(p, QStringLiteral("X.CODORI")) + QStringLiteral(" OR NOT ") + existe.arg(p, QStringLiteral("X.CODDES")) +
             QStringLiteral(" OR (X.RELNXN IS NOT NULL AND TRIM(X.RELNXN) <> '' AND NOT ") +
             existe.arg(p, QStringLiteral("X.RELNXN")) + QLatin1Char(')')},
    };
    QStringList r;
    for (const auto &t : testes) {
        QSqlQuery q(Conexao);
        q.setForwardOnly(true);
        executa(Conexao, q, t.sql);
        while (q.next()) {
            QString linha = QString::fromUtf8(t.texto);
            for (int i = 0; i < q.record().count(); ++i)
                linha = linha.arg(q.value(i).toString().trimmed());
            r << linha;
        }
    }
    return r;
}

} // namespace

QStringList TabelasTroca()
{
    return {QStringLiteral("OX_ARQ"), QStringLiteral("OX_SQL"), QStringLiteral("OX_LAY"),
            QStringLiteral("OX_GRU"), QStringLiteral("OX_DOM"), QStringLiteral("OX_IDF")};
}

QString PastaTrocaPadrao()
{
    // Below the per-user data folder, which OMBRIX_HOME moves as it moves every other.
    const QString pasta = QDir(ombrix::paths::dataDir()).filePath(QStringLiteral("metadados"));
    ombrix::paths::makePrivatePath(pasta);
    QFile::setPermissions(pasta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return pasta;
}

bool ExportaMetadados(QSqlDatabase Conexao, const QString &Schema, const QString &Pasta, QString *Erro,
                      const std::function<void()> &Passo)
{
    const QDir destino(Pasta);
    if (!destino.exists()) {
        if (Erro)
            *Erro = QStringLiteral("A pasta %1 não existe.").arg(QDir::toNativeSeparators(Pasta));
        return false;
    }
    QTemporaryDir temporaria(destino.filePath(QStringLiteral(".exportacao-XXXXXX")));
    try {
        if (!temporaria.isValid())
            throw TFalhaSql(temporaria.errorString());
        for (const QString &t : TabelasTroca()) {
            exportaTabela(Conexao, Schema, t, arquivoDe(temporaria.path(), t));
            if (Passo)
                Passo();
        }
        for (const QString &t : TabelasTroca()) {
            const QString final = arquivoDe(Pasta, t);
            QFile::remove(final);
            QFile::remove(destino.filePath(t + QStringLiteral(".MMO")));
            if (!QFile::rename(arquivoDe(temporaria.path(), t), final))
                throw TFalhaSql(QStringLiteral("Não foi possível gravar %1.").arg(final));
        }
    } catch (const TFalhaSql &e) {
        if (Erro)
            *Erro = e.mensagem();
        return false;
    }
    return true;
}

QString ArquivosTrocaFaltando(const QString &Pasta)
{
    QStringList faltam;
    for (const QString &t : TabelasTroca())
        if (!QFileInfo::exists(arquivoDe(Pasta, t)))
            faltam << t + kSufixoArquivo;
    if (faltam.isEmpty())
        return {};
    if (faltam.size() == 1)
        return QStringLiteral("O arquivo ") + faltam.first() + QStringLiteral(" não existe!");
    return QStringLiteral("Os arquivos abaixo não foram encontrados:\r\n") + faltam.join(QStringLiteral("\r\n"));
}

TResultadoImportacao ImportaMetadados(QSqlDatabase Conexao, TCodigoDialeto Dialeto, const QString &Schema,
                                      const QString &Pasta, const std::function<void()> &Passo,
                                      const std::function<bool(const QString &)> &ConfirmaExclusao)
{
    using E = TResultadoImportacao::Estado;
    TResultadoImportacao res;
    GravaLog(QStringLiteral("OkClick - Inicio"));
    GravaLog(QStringLiteral("OkClick - Verifica a existencia dos arquivos"));
    res.Mensagem = ArquivosTrocaFaltando(Pasta);
    if (!res.Mensagem.isEmpty()) {
        res.Situacao = E::FaltaArquivo;
        return res;
    }

    // Open every exchange file and read its rows and column names, as files from anyone: a
    // truncated, foreign, hostile or unreadable file (not a plain table of the expected name,
    // too large, not a regular file) stops the run before the server is touched.
    QHash<QString, TTabela> troca;
    GravaLog(QStringLiteral("OkClick -  Testa existencia e possibilidade dos arquivos locais"));
    for (const QString &t : TabelasTroca()) {
        GravaLog(QStringLiteral("OkClick - ") + t);
        ombrix::dataset::TTabelaEstranha lida;
        try {
            lida = ombrix::dataset::LeiaTabelaEstranha(arquivoDe(Pasta, t), t, colunasExigidas(t),
                                                       [] { return ombrix::EncerramentoPorSinalPedido(); });
        } catch (const ombrix::Erro &e) {
            GravaLog(e.mensagem());
            res.Situacao = E::ErroArquivo;
            res.Mensagem = QStringLiteral("Erro na abertura de arquivo local! ") + e.mensagem() +
                           QStringLiteral(" Nada foi alterado.");
            return res;
        }
        if (!lida.TextoInvalido.isEmpty()) {
            res.Situacao = E::ErroArquivo;
            res.Mensagem = QStringLiteral("Erro na abertura de arquivo local! O arquivo %1 tem um texto %2 (%3). Nada foi "
                                          "alterado.")
                               .arg(t + kSufixoArquivo,
                                    lida.TextoComNul ? QStringLiteral("com o caractere NUL") : QStringLiteral("que não está em UTF-8"),
                                    lida.TextoInvalido);
            GravaLog(res.Mensagem);
            return res;
        }
        TTabela &tab = troca[t];
        tab.colunas = lida.Colunas;
        tab.linhas = std::move(lida.Linhas);
    }

    // The folder's filters, join rules and expressions go into statements: each must stay a
    // piece of one.
    QStringList recusados = textosSqlRecusados(troca, Dialeto);
    // The installation's own columns come back as columns of the dictionary (their names as
    // the columns' expressions): they are checked too.
    {
        QSqlQuery q(Conexao);
        q.setForwardOnly(true);
        if (consulta(Conexao, q, QStringLiteral("SELECT CODTAB, NOMCPO FROM ") + Schema + QStringLiteral("TP_LAY")))
            while (q.next()) {
                const QString codtab = q.value(0).toString(), nomcpo = q.value(1).toString();
                recusados << RecusasLinhaDicionario(QStringLiteral("TP_LAY"), [&](const QString &c) {
                    return c == u"CODTAB" ? codtab : c == u"NOMCPO" ? nomcpo : QString();
                }, Dialeto);
            }
    }
    if (!recusados.isEmpty()) {
        res.Situacao = E::Recusada;
        res.Mensagem = TituloRecusasSQLDicionario() + QStringLiteral("\r\n") + recusados.join(QStringLiteral("\r\n")) +
                       QStringLiteral("\r\n\r\nImportação cancelada. Nada foi alterado.");
        GravaLog(res.Mensagem);
        return res;
    }

    // A folder written from a newer dictionary generation would bring columns and rules
    // this database does not know.
    {
        const TTabela &idf = troca.value(QStringLiteral("OX_IDF"));
        const int col = idf.colunas.indexOf(QStringLiteral("VERBAS"));
        QSqlQuery q(Conexao);
        if (col >= 0 && !idf.linhas.isEmpty() &&
            consulta(Conexao, q, QStringLiteral("SELECT VERBAS FROM ") + Schema + QStringLiteral("OX_IDF")) &&
            q.next()) {
            const int daPasta = idf.linhas.first().at(col).toInt();
            const int daBase = q.value(0).toInt();
            if (daPasta > daBase) {
                res.Situacao = E::Recusada;
                res.Mensagem = QStringLiteral("Os metadados da pasta são de uma versão mais nova (%1) que a desta base (%2). "
                                              "Importação cancelada.")
                                   .arg(daPasta)
                                   .arg(daBase);
                return res;
            }
        }
    }

    // What the dictionary would lose: nothing goes without consent.
    TPlanoImportacao plano;
    try {
        plano = planeja(Conexao, Schema, troca);
    } catch (const TFalhaSql &e) {
        res.Situacao = E::ErroUpgrade;
        res.Mensagem = QStringLiteral("Erro no Upgrade do MetaDados! ") + e.mensagem();
        return res;
    }
    if (!plano.Exclusoes.isEmpty()) {
        if (!ConfirmaExclusao) {
            res.Situacao = E::Recusada;
            res.Mensagem = plano.Texto() + QStringLiteral("\r\n\r\nImportação cancelada: a exclusão não foi autorizada. "
                                                          "Nada foi alterado.");
            GravaLog(res.Mensagem);
            return res;
        }
        if (!ConfirmaExclusao(plano.Texto())) {
            res.Situacao = E::Desistiu;
            res.Mensagem = QStringLiteral("Importação cancelada. Nada foi alterado.");
            return res;
        }
    } else if (!plano.Omitidas.isEmpty()) {
        res.Advertencia = plano.Texto();
    }

    const auto passo = [&] {
        if (Passo)
            Passo();
    };

    // Customer hook probe: only a warning when the function is missing.
    if (Dialeto != TCodigoDialeto::Oracle) {
        Conexao.transaction();
        QSqlQuery q(Conexao);
        const QString sql = QStringLiteral("SELECT CARGAPERSONALIZADO() FROM DUAL");
        GravaLog(sql, false);
        if (consulta(Conexao, q, sql)) {
            GravaLog(QStringLiteral("OkClick - bCargaPersonalizada = True"));
        } else {
            const QString erro = textoErro(q.lastError());
            if (!res.Advertencia.isEmpty())
                res.Advertencia += QLatin1Char('\r');
            res.Advertencia += QStringLiteral("Advertência: Não foi possível executar a função CARGAPERSONALIZADA. ") + erro;
            GravaLog(QStringLiteral("OkClick - bCargaPersonalizada = False (") + erro + QLatin1Char(')'));
            GravaLog(QStringLiteral("OkClick - Este eh um erro esperado, a existencia ou nao da funcao \"CARGAPERSONALIZADA\" eh opcional"));
        }
        q.finish();
        Conexao.rollback();
    }
    if (Dialeto == TCodigoDialeto::SQLServer) {
        Conexao.transaction();
        QSqlQuery q(Conexao);
        if (q.exec(QStringLiteral("SET IDENTITY_INSERT OX_SQL ON")))
            Conexao.commit();
        else
            Conexao.rollback();
    }

    const QString p = Schema;
    const QString colunasPlay = QStringLiteral("CODTAB,SEQUEN,TAMCPO,NOMCPO,TIPCPO,NUMDEC,TIPFIL,OMBRIX,TIPDAD,PODNUL,NOMUSU,DESCPO,CODGRU");
    const QStringList sufixos{QStringLiteral("ARQ"), QStringLiteral("SQL"), QStringLiteral("GRU"), QStringLiteral("LAY"),
                              QStringLiteral("DOM")};
    bool emTransacao = false;
    try {
        executa(Conexao, QStringLiteral("DELETE FROM ") + p + QStringLiteral("OY_PLAY"));
        executa(Conexao, QStringLiteral("INSERT INTO %1OY_PLAY (%2) SELECT %2 FROM %1TP_LAY").arg(p, colunasPlay));

        for (const QString &s : sufixos) {
            GravaLog(QStringLiteral("ApagaTW - Apagando ") + p + QStringLiteral("OY_") + s);
            executa(Conexao, QStringLiteral("DELETE FROM ") + p + QStringLiteral("OY_") + s);
            GravaLog(QStringLiteral("ApagaTW - Concluido com sucesso"));
            passo();
        }

        // Work copies: the columns the exchange table and the work copy have in common, in
        // the exchange table's order, whether or not the table has rows; every value bound.
        QHash<QString, QString> listas;
        for (const QString &s : sufixos) {
            GravaLog(QStringLiteral("CopiaTW - Inicio"));
            const QString alvo = p + QStringLiteral("OY_") + s;
            QString colunas;
            try {
                // a value the column's kind cannot take (the file's typing is loose) stops here
                ombrix::dataset::Dataset dados;
                preenchaConjunto(troca.value(QStringLiteral("OX_") + s), dados);
                GravaLog(QStringLiteral("CopiaTW - ExecuteExporteParaBD ") + alvo);
                Conexao.transaction();
                emTransacao = true;
                // Row by row: room for a large table.
                ombrix::vigiado(
                    Conexao, [&] { ExecuteExporteParaBD(dados, alvo, Conexao, &colunas); },
                    vigia(10 * LimiteEsperaBanco()), falhaVigiada);
            } catch (const ombrix::Erro &e) {
                throw TFalhaSql(e.mensagem());
            }
            listas.insert(s, colunas);
            confirma(Conexao);
            emTransacao = false;
            passo();
            GravaLog(QStringLiteral("CopiaTW - Fim"));
        }

        // Keys the folder holds apart must stay apart here.
        if (const QStringList repetidas = chavesRepetidas(Conexao, p); !repetidas.isEmpty())
            throw TFalhaSql(QStringLiteral("A pasta traz chaves que esta base de dados toma como iguais (a comparação de "
                                           "textos do banco pode não distinguir maiúsculas, minúsculas e acentos), e elas "
                                           "não podem ficar lado a lado no dicionário:\r\n") +
                            repetidas.join(QStringLiteral("\r\n")) +
                            QStringLiteral("\r\nTorne esses códigos diferentes na base de origem e exporte de novo. Nada foi "
                                           "alterado no dicionário."));

        // The replacement, one transaction.
        if (!Conexao.transaction())
            throw TFalhaSql(textoErro(Conexao.lastError()));
        emTransacao = true;
        for (const char *t : {"OX_SQL", "OX_DOM", "OX_LAY", "TP_LAY", "OX_GRU", "OX_ARQ"})
            executa(Conexao, QStringLiteral("DELETE FROM ") + p + QLatin1String(t));
        for (const QString &s : sufixos) {
            GravaLog(QStringLiteral("Copia - Inicio"));
            executa(Conexao, QStringLiteral("INSERT INTO %1OX_%2 (%3) SELECT %3 FROM %1OY_%2").arg(p, s, listas.value(s)));
            passo();
            GravaLog(QStringLiteral("Copia - Fim"));
        }
        {
            const TTabela &idf = troca.value(QStringLiteral("OX_IDF"));
            const int col = idf.colunas.indexOf(QStringLiteral("VERMET"));
            if (col >= 0 && !idf.linhas.isEmpty()) {
                bool ok = false;
                const double vermet =
                    idf.linhas.first().at(col).toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
                if (!ok)
                    throw TFalhaSql(QStringLiteral("VERMET inválido na pasta."));
                executa(Conexao, QStringLiteral("UPDATE ") + p + QStringLiteral("OX_IDF SET VERMET = ?"), {vermet});
            }
            passo();
        }
        // The custom layouts come back with their order, and the custom tables' columns are
        // rebuilt from them.
        // (only those of tables the dictionary keeps: the rest went with their tables, as listed)
        executa(Conexao, QStringLiteral("INSERT INTO %1TP_LAY (%2) SELECT %2 FROM %1OY_PLAY WHERE CODTAB IN (SELECT CODTAB "
                                        "FROM %1OX_ARQ)")
                             .arg(p, colunasPlay));
        executa(Conexao, QStringLiteral("DELETE FROM %1OX_LAY WHERE CODTAB IN (SELECT CODTAB FROM %1OX_ARQ WHERE PATH LIKE 'TP____' "
                                        "AND EXISTS(SELECT CODTAB FROM %1TP_LAY)) AND CODTAB <> 'PLAY'")
                             .arg(p));
        executa(Conexao,
                QStringLiteral("INSERT INTO %1OX_LAY (CODTAB,CODGRU,SEQUEN,TAMCPO,NOMCPO,TIPCPO,NUMDEC,TIPFIL,TOTALIZADO,TIPDAD,"
                               "NOMUSU,DESCPO,EXPRES) SELECT CODTAB,CODGRU,SEQUEN,TAMCPO,NOMCPO,TIPCPO,NUMDEC,CASE TIPFIL WHEN "
                               "'I' THEN 'I' WHEN 'A' THEN 'A' ELSE NULL END,OMBRIX,TIPDAD,NOMUSU,DESCPO,NOMCPO FROM %1TP_LAY "
                               "WHERE CODTAB IN (SELECT CODTAB FROM %1OX_ARQ WHERE PATH LIKE 'TP____') AND CODTAB <> 'PLAY'")
                    .arg(p));
        // The relations keep their numbers: the identity continues after the highest one.
        if (Dialeto == TCodigoDialeto::PostgreSQL || Dialeto == TCodigoDialeto::InterBase) {
            QSqlQuery q(Conexao);
            executa(Conexao, q, QStringLiteral("SELECT MAX(NUMSEQ) FROM ") + p + QStringLiteral("OX_SQL"));
            const qint64 maximo = q.next() ? q.value(0).toLongLong() : 0;
            q.finish();
            if (Dialeto == TCodigoDialeto::PostgreSQL) {
                const QString tabela = (p + QStringLiteral("ox_sql")).toLower();
                executa(Conexao, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'numseq'), ?, ?)"),
                        {tabela, qMax<qint64>(maximo, 1), maximo > 0});
            } else {
                executa(Conexao, QStringLiteral("ALTER TABLE %1OX_SQL ALTER NUMSEQ RESTART WITH %2").arg(p).arg(maximo));
            }
        }
        // The finished dictionary names no missing table or column, or it is not kept.
        const QStringList pendentes = linhasOrfas(Conexao, p);
        if (!pendentes.isEmpty())
            throw TFalhaSql(QStringLiteral("O dicionário ficaria com linhas que citam tabelas ou colunas ausentes:\r\n") +
                            pendentes.join(QStringLiteral("\r\n")));
        // A table whose columns this installation keeps in TP_LAY arrives without them
        // where that layout is missing: the import goes on, and says so.
        res.TabelasSemColunas = TabelasSemColunas(Conexao, p);
        confirma(Conexao);
        emTransacao = false;
    } catch (const TFalhaSql &e) {
        if (emTransacao)
            Conexao.rollback();
        res.Situacao = E::ErroUpgrade;
        res.Mensagem = QStringLiteral("Erro no Upgrade do MetaDados! ") + e.mensagem();
        GravaLog(res.Mensagem);
        return res;
    }
    if (res.TabelasSemColunas.isEmpty())
        res.Mensagem = QStringLiteral("Metadados importado com sucesso!");
    else
        res.Mensagem = QStringLiteral("Metadados importado, mas as tabelas abaixo ficaram sem nenhuma coluna (suas colunas "
                                      "próprias, do TP_LAY, não existem nesta base):\r\n") +
                       res.TabelasSemColunas.join(QStringLiteral("\r\n")) +
                       QStringLiteral("\r\nDescreva as colunas dessas tabelas no Mendrel antes de usá-las.");
    GravaLog(res.Mensagem);
    if (!res.Advertencia.isEmpty())
        res.Mensagem += QStringLiteral("\r\r") + res.Advertencia;
    GravaLog(QStringLiteral("OkClick - Fim"));
    return res;
}
