#include "core/qvucache_local.h"

#include "platform/dataset/localtable.h"
#include "platform/dataset/sqlitebind.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <sqlite3.h>

using namespace ombrix::dataset;

namespace {

QString semAspas(QString n)
{
    n = n.trimmed();
    if (n.size() >= 2 && n.startsWith(u'"') && n.endsWith(u'"'))
        n = n.mid(1, n.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return n;
}

// Splits at commas outside parentheses.
QStringList separaDefinicoes(const QString &t)
{
    QStringList out;
    int nivel = 0;
    QString atual;
    for (QChar c : t) {
        if (c == u'(') ++nivel;
        if (c == u')') --nivel;
        if (c == u',' && nivel == 0) {
            out << atual.trimmed();
            atual.clear();
        } else {
            atual += c;
        }
    }
    if (!atual.trimmed().isEmpty()) out << atual.trimmed();
    return out;
}

// Identifiers of the text outside quoted literals.
QStringList identificadores(const QString &sql)
{
    QStringList out;
    QString atual;
    bool emTexto = false;
    auto fecha = [&] {
        if (!atual.isEmpty()) out << atual;
        atual.clear();
    };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (emTexto) {
            if (c == u'\'') emTexto = false;
            continue;
        }
        if (c == u'\'') {
            fecha();
            emTexto = true;
        } else if (c.isLetterOrNumber() || c == u'_' || c == u'$') {
            atual += c;
        } else {
            fecha();
        }
    }
    fecha();
    return out;
}

// One in-memory connection with the named table files attached.
class Conexao
{
public:
    Conexao()
    {
        if (sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw DatasetError(QStringLiteral("Não foi possível abrir o banco local"));
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~Conexao() { sqlite3_close(m_db); }
    void anexa(const QString &arquivo, const QString &nome)
    {
        sqlite::run(m_db, QStringLiteral("ATTACH DATABASE ? AS %1").arg(sqlite::quoteIdent(nome)), {arquivo});
    }
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

QVariant valorColuna(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return QVariant(qint64(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(QString(reinterpret_cast<const QChar *>(sqlite3_column_text16(st, i)),
                                sqlite3_column_bytes16(st, i) / 2));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i)));
    default: return QVariant();
    }
}

} // namespace

QString TConsultaLocal::arquivoTabela(const QString &Nome) const
{
    const QDir dir(m_pasta);
    for (const QString &n : {Nome + QStringLiteral(".DAT"), Nome.toUpper() + QStringLiteral(".DAT"),
                             Nome + QStringLiteral(".dat")}) {
        if (QFileInfo::exists(dir.filePath(n)))
            return dir.filePath(n);
    }
    return {};
}

QStringList TConsultaLocal::TabelasCitadas(const QString &SQL) const
{
    QStringList out;
    QSet<QString> vistos;
    for (const QString &id : identificadores(SQL)) {
        const QString chave = id.toUpper();
        if (vistos.contains(chave)) continue;
        vistos.insert(chave);
        if (!arquivoTabela(id).isEmpty()) out << id;
    }
    return out;
}

int TConsultaLocal::ExecSQL(const QString &SQL, const QVariantList &Valores)
{
    static const QRegularExpression criaTabela(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+(\"[^\"]+\"|\\S+)\\s*\\((.*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression criaIndice(
        QStringLiteral("^\\s*CREATE\\s+(UNIQUE\\s+)?INDEX\\s+(\"[^\"]+\"|\\S+)\\s+ON\\s+(\"[^\"]+\"|[^\\s(]+)\\s*\\(([^)]*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression apagaTabela(QStringLiteral("^\\s*DROP\\s+TABLE\\s+(\"[^\"]+\"|\\S+?)\\s*;?\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);

    if (auto m = criaTabela.match(SQL); m.hasMatch()) {
        LocalTable t;
        t.setDatabaseName(m_pasta);
        t.setTableName(semAspas(m.captured(1)));
        if (t.exists())
            throw DatasetError(QStringLiteral("A tabela %1 já existe").arg(t.fileName()));
        for (const QString &def : separaDefinicoes(m.captured(2))) {
            const QString nome = def.section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
            const QString tipo = def.mid(nome.size()).trimmed();
            if (nome.isEmpty() || tipo.isEmpty())
                throw DatasetError(QStringLiteral("Definição de coluna inválida: %1").arg(def));
            t.fieldDefs << fieldFromDeclared(semAspas(nome), tipo);
        }
        t.createTable();
        return 0;
    }
    if (auto m = criaIndice.match(SQL); m.hasMatch()) {
        LocalTable t;
        t.setDatabaseName(m_pasta);
        t.setTableName(semAspas(m.captured(3)));
        IndexDef def;
        def.name = semAspas(m.captured(2));
        for (const QString &c : m.captured(4).split(u',', Qt::SkipEmptyParts))
            def.fields << semAspas(c);
        def.unique = !m.captured(1).isEmpty();
        t.createIndex(def);
        return 0;
    }
    if (auto m = apagaTabela.match(SQL); m.hasMatch()) {
        LocalTable t;
        t.setDatabaseName(m_pasta);
        t.setTableName(semAspas(m.captured(1)));
        if (!t.exists())
            throw DatasetError(QStringLiteral("A tabela %1 não existe").arg(t.fileName()));
        t.deleteTable();
        return 0;
    }

    Conexao c;
    const QStringList tabelas = TabelasCitadas(SQL);
    if (tabelas.size() > 10)
        throw DatasetError(QStringLiteral("Comando local com mais de 10 tabelas"));
    for (const QString &t : tabelas) {
        const QString arq = arquivoTabela(t);
        QString motivo;
        if (!LocalTable::isLocalTable(arq, &motivo))
            throw DatasetError(motivo);
        c.anexa(arq, t.toUpper());
    }
    sqlite::Statement st(c.db(), SQL);
    for (int i = 0; i < Valores.size(); ++i)
        sqlite::bindPlain(st.get(), i + 1, Valores[i]);
    st.exec();
    return sqlite3_changes(c.db());
}

void TConsultaLocal::Abre(Dataset &Dados, const QString &SQL, const QVariantList &Valores)
{
    Conexao c;
    const QStringList tabelas = TabelasCitadas(SQL);
    if (tabelas.size() > 10)
        throw DatasetError(QStringLiteral("Comando local com mais de 10 tabelas"));
    for (const QString &t : tabelas) {
        const QString arq = arquivoTabela(t);
        QString motivo;
        if (!LocalTable::isLocalTable(arq, &motivo))
            throw DatasetError(motivo);
        c.anexa(arq, t.toUpper());
    }
    sqlite::Statement st(c.db(), SQL);
    for (int i = 0; i < Valores.size(); ++i)
        sqlite::bindPlain(st.get(), i + 1, Valores[i]);
    const int n = sqlite3_column_count(st.get());
    QList<QVariantList> linhas;
    QStringList nomes, declarados;
    for (int i = 0; i < n; ++i) {
        nomes << QString::fromUtf8(sqlite3_column_name(st.get(), i));
        const char *d = sqlite3_column_decltype(st.get(), i);
        declarados << (d ? QString::fromUtf8(d) : QString());
    }
    while (st.step()) {
        QVariantList l;
        for (int i = 0; i < n; ++i) l << valorColuna(st.get(), i);
        linhas << l;
    }
    Dados.close();
    Dados.clearFields();
    for (int i = 0; i < n; ++i) {
        Field f;
        if (!declarados[i].isEmpty()) {
            f = fieldFromDeclared(nomes[i], declarados[i]);
        } else {
            // an expression: the kind its values have
            bool inteiro = true, numero = true, algum = false;
            int maior = 1;
            for (const QVariantList &l : linhas) {
                const QVariant &v = l[i];
                if (v.isNull()) continue;
                algum = true;
                if (v.typeId() == QMetaType::Double) inteiro = false;
                else if (v.typeId() != QMetaType::LongLong) inteiro = numero = false;
                maior = std::max(maior, int(v.toString().size()));
            }
            if (algum && numero) f = Field(nomes[i], inteiro ? FieldKind::LargeInt : FieldKind::Float);
            else f = Field(nomes[i], FieldKind::String, maior);
        }
        Dados.addField(f);
    }
    Dados.reserveRows(int(linhas.size()));
    for (const QVariantList &l : linhas) {
        const int r = Dados.appendRow();
        for (int i = 0; i < n; ++i)
            if (!l[i].isNull()) Dados.setValue(r, i, l[i]);
    }
    Dados.open();
}

QVariant TConsultaLocal::Valor(const QString &SQL, const QVariantList &Valores)
{
    Dataset d;
    Abre(d, SQL, Valores);
    if (d.rowCount() == 0 || d.fieldCount() == 0) return {};
    return d.value(0, 0);
}
