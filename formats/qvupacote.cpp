#include "formats/qvupacote.h"

#include "formats/ucompact.h"
#include "core/qvucolunas.h"
#include "core/qvufnger_conversao.h"
#include "core/qvutextotela.h"
#include "platform/dataset/column.h"
#include "platform/dataset/localtable.h"
#include "platform/dataset/sqlitebind.h"
#include "platform/gravacao.h"
#include "platform/leitura.h"
#include "platform/paths.h"
#include "platform/sinais.h"
#include "platform/saidatexto.h"
#include "platform/xml/xmltree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <sqlite3.h>
#include <zlib.h>

#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <cstring>

namespace ombrix::pacote {

using dataset::Column;
using dataset::Dataset;
using dataset::DatasetError;
using dataset::Field;
using dataset::FieldKind;
namespace sq = dataset::sqlite;

namespace {

// Rows per block of GRID_BLOCOS, and the bounds a block must keep.
constexpr int LinhasPorBloco = 65536;
// The values of a block's calculated fields, worked out before they are written.
constexpr size_t MaximoCalculadosBloco = size_t(64) << 20;
constexpr qint64 MaximoBloco = qint64(1) << 28;   // unpacked bytes of one block
constexpr int MaximoCampos = 2000;
// The column properties of a package: one per column its result showed (at most
// MaximoCampos, each with its proportion column, and its virtual columns), with room to
// spare; more are no package of ours, and each costs the window work when it opens.
constexpr qint64 MaximoPropriedades = 50000;

const char *const NomeGrid = "GRID";
const QString VersaoAtual = QStringLiteral("3.3");

// The definitions the writer gives its tables; the reader accepts a file only when its
// schema is exactly one of them.
const QString CriaVetores =
    QStringLiteral("CREATE TABLE VETORES (VETOR CHAR(255), POSICAO INTEGER, DESCRICAO CHAR(255))");
const QString CriaGridCampos = QStringLiteral("CREATE TABLE GRID_CAMPOS (POSICAO INTEGER, NOME TEXT, TIPO TEXT, "
                                              "ROTULO TEXT, LARGURA INTEGER, MASCARA TEXT, ALINHAMENTO INTEGER, "
                                              "VISIVEL INTEGER, TAG INTEGER)");
const QString CriaGridBlocos =
    QStringLiteral("CREATE TABLE GRID_BLOCOS (BLOCO INTEGER, CAMPO INTEGER, LINHAS INTEGER, TAMANHO INTEGER, DADOS BLOB)");

// zlib never unpacks one byte into more than 1032: a block declaring more than that is
// not what the writer made.
constexpr qint64 RazaoMaximaZlib = 1032;
// What a cell costs in memory besides its bytes (flags, offsets, a blob's own array).
constexpr qint64 CustoCelula = 16;
// What each row of the result costs besides its cells once it is shown: the orders and
// marks the dataset keeps per row, and what the screen keeps of it.
constexpr qint64 CustoLinhaGrade = 48;
// What the analysis's XML takes in memory for each of its bytes until it is on the screen:
// the bytes, the tree of their texts (two bytes a character) and the analysis read from it.
constexpr qint64 CustoByteAnalise = 8;
constexpr qint64 CustoElementoAnalise = 256;

// A package run's work folder: "pacote-<pid>-<random>" in the private temporary folder
// (ombrix::paths::WorkFolder: locked while the run lives, removed when it ends, and by the
// next program's start when the run was killed).
class PastaDeTrabalho {
public:
    bool valida() const { return m.isValid(); }
    QString caminho() const { return m.path(); }
    QString arquivo(const QString &nome) const { return m.filePath(nome); }
    QString erro() const { return m.error(); }

private:
    ombrix::paths::WorkFolder m{QStringLiteral("pacote-")};
};

constexpr int MaximoMembros = 256;

// The largest sizes a column of the servers we read can declare: a decimal of 1000 digits
// (PostgreSQL's NUMERIC) and a text of 10485760 characters (PostgreSQL's VARCHAR, the
// longest of them). A declaration beyond them is no column of ours, and its size would be
// taken at its word when a value is formatted or exported.
constexpr int MaximoDigitosDecimal = 1000;
constexpr int MaximoTamanhoTexto = 10485760;

// A field from a stored name and declared type, refused when the declared size is beyond
// what its type admits.
Field campoDeclarado(const QString &nome, const QString &tipo)
{
    const Field c = dataset::fieldFromDeclared(nome, tipo);
    const bool decimal = dataset::isDecimalKind(c.kind);
    if ((decimal && (c.size > MaximoDigitosDecimal || c.decimals > MaximoDigitosDecimal))
        || (c.kind == FieldKind::String && c.size > MaximoTamanhoTexto) || c.size < 0 || c.decimals < 0)
        throw DatasetError(QStringLiteral("o campo %1 declara o tipo %2, de tamanho maior do que o tipo admite")
                               .arg(TCompactFile::NomeVisivel(nome.left(64)), TCompactFile::NomeVisivel(tipo.left(64))));
    return c;
}

// The package would need more memory than the configured maximum.
class ErroLimite : public DatasetError {
public:
    explicit ErroLimite(qint64 maximo)
        : DatasetError(QStringLiteral("O pacote é grande demais para ser aberto: os seus dados ocupariam mais de %1 MB "
                                      "de memória (limite PACOTE_MAXIMO_MB da configuração).")
                           .arg(maximo / (1024 * 1024)))
    {
    }
};

// The memory a package may take while it is read; every reader charges what it is about
// to hold, before it allocates it.
class Orcamento {
public:
    explicit Orcamento(qint64 maximo) : m_maximo(std::max<qint64>(maximo, 0)) {}
    void gaste(qint64 bytes)
    {
        if (bytes < 0 || bytes > m_maximo - m_usado)
            throw ErroLimite(m_maximo);
        m_usado += bytes;
    }
    qint64 usado() const { return m_usado; }

private:
    qint64 m_maximo;
    qint64 m_usado = 0;
};

// ---- SQLite files -----------------------------------------------------------------------

class Banco {
public:
    // A new file (an old one is replaced) or an existing file opened read-only and
    // immutable: nothing of it is ever written, no journal beside it is looked at.
    static Banco novo(const QString &arquivo)
    {
        QFile::remove(arquivo);
        // The member is made for this user alone before SQLite takes it (an empty file is
        // an empty database).
        QFile(arquivo).open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        Banco b;
        b.abra(arquivo, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, arquivo);
        sq::exec(b.m_db, QStringLiteral("PRAGMA journal_mode=OFF"));
        sq::exec(b.m_db, QStringLiteral("PRAGMA synchronous=OFF"));
        return b;
    }
    // A member of a package is a file from anyone: nothing in its schema runs (triggers,
    // views, generated columns and functions stay off) and no row is read before the
    // schema is found to be the writer's own (confiraEsquema).
    static Banco leitura(const QString &arquivo)
    {
        Banco b;
        // A member is as large as the archive's sizes let it be; its reading charges the
        // budget as it goes.
        b.m_db = sq::abraLeitura(arquivo, qint64(0xFFFFFFFFu));
        sqlite3_limit(b.m_db, SQLITE_LIMIT_COLUMN, MaximoCampos + 1);
        return b;
    }
    Banco() = default;
    Banco(Banco &&o) noexcept : m_db(std::exchange(o.m_db, nullptr)) {}
    Banco &operator=(Banco &&) = delete;
    ~Banco()
    {
        if (m_db)
            sqlite3_close(m_db);
    }
    sqlite3 *db() const { return m_db; }

    // The file holds these tables and nothing else (no view, trigger or index), each
    // defined exactly as the writer defines it (Definicao gives the statements accepted for
    // a table: the tables of a dataset take theirs from their own columns).
    void confiraEsquema(const QStringList &tabelas, const std::function<QStringList(const QString &)> &Definicao) const
    {
        QSet<QString> vistas;
        {
            sq::Statement st(m_db, QStringLiteral("SELECT type, name FROM sqlite_master"));
            while (st.step()) {
                const QString tipo = st.text(0), nome = st.text(1);
                if (tipo != QLatin1String("table") || !tabelas.contains(nome))
                    throw DatasetError(QStringLiteral("o arquivo contém um objeto que o pacote não grava: %1 \"%2\"")
                                           .arg(TCompactFile::NomeVisivel(tipo), TCompactFile::NomeVisivel(nome)));
                vistas.insert(nome);
            }
        }
        for (const QString &t : tabelas) {
            if (!vistas.contains(t))
                throw DatasetError(QStringLiteral("não tem a tabela %1").arg(t));
            sq::Statement st(m_db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"));
            sqlite3_bind_text16(st.get(), 1, t.utf16(), int(t.size() * 2), SQLITE_TRANSIENT);
            if (!st.step() || !Definicao(t).contains(st.text(0)))
                throw DatasetError(QStringLiteral("a tabela %1 não tem a definição que o pacote grava").arg(t));
        }
    }
    void confiraEsquema(const QString &tabela, const QString &definicao) const
    {
        confiraEsquema({tabela}, [&](const QString &) { return QStringList{definicao}; });
    }
    // The stored columns of a table (name, declared type); a hidden or generated column
    // refuses the file.
    QList<QPair<QString, QString>> colunas(const QString &tabela) const
    {
        QList<QPair<QString, QString>> r;
        sq::Statement st(m_db, QStringLiteral("SELECT name, type, hidden FROM pragma_table_xinfo(?)"));
        sqlite3_bind_text16(st.get(), 1, tabela.utf16(), int(tabela.size() * 2), SQLITE_TRANSIENT);
        while (st.step()) {
            if (sqlite3_column_int(st.get(), 2) != 0)
                throw DatasetError(QStringLiteral("a tabela %1 tem uma coluna calculada ou oculta").arg(tabela));
            if (r.size() >= MaximoCampos)
                throw DatasetError(QStringLiteral("colunas demais"));
            r.append({st.text(0), st.text(1)});
        }
        return r;
    }
    // A sound SQLite file (the result rows check their own blocks instead: their large
    // file skips this).
    void confiraIntegridade() const
    {
        sq::Statement qc(m_db, QStringLiteral("PRAGMA quick_check"));
        if (!qc.step() || qc.text(0) != QLatin1String("ok"))
            throw DatasetError(QStringLiteral("banco de dados inconsistente"));
    }

private:
    void abra(const QString &nome, int flags, const QString &arquivo)
    {
        if (sqlite3_open_v2(nome.toUtf8().constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
            sqlite3_close(std::exchange(m_db, nullptr));
            throw DatasetError(QStringLiteral("Não foi possível abrir %1: %2").arg(QFileInfo(arquivo).fileName(), msg));
        }
    }
    sqlite3 *m_db = nullptr;
};

// What the cells of the current row take once held as texts (two bytes a character, at
// most two a stored byte), besides the cells themselves.
qint64 custoLinha(sqlite3_stmt *st, int colunas)
{
    qint64 r = CustoCelula * colunas;
    for (int i = 0; i < colunas; ++i)
        // Asked only of texts and blobs: asking a number its size would turn it into a text.
        if (const int tipo = sqlite3_column_type(st, i); tipo == SQLITE_TEXT || tipo == SQLITE_BLOB)
            r += 2 * qint64(sqlite3_column_bytes(st, i));
    return r;
}

void bindTexto(sqlite3_stmt *st, int i, const QString &v)
{
    sqlite3_bind_text16(st, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
}

QString listaColunas(const QStringList &nomes, const QString &tipo = {})
{
    QStringList r;
    for (const QString &n : nomes)
        r << (tipo.isEmpty() ? sq::quoteIdent(n) : sq::quoteIdent(n) + u' ' + tipo);
    return r.join(QStringLiteral(", "));
}

QString criaTextos(const QString &tabela, const QStringList &colunas)
{
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(sq::quoteIdent(tabela), listaColunas(colunas, QStringLiteral("CHAR(255)")));
}

// A table of a dataset: its stored columns with their declared types; a subset without
// fields still travels, as an empty table.
QString criaTabela(const QString &tabela, const QList<QPair<QString, QString>> &colunas)
{
    if (colunas.isEmpty())
        return QStringLiteral("CREATE TABLE %1 (VAZIO TEXT)").arg(sq::quoteIdent(tabela));
    QStringList defs;
    for (const auto &c : colunas)
        defs << sq::quoteIdent(c.first) + u' ' + c.second;
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(sq::quoteIdent(tabela), defs.join(QStringLiteral(", ")));
}

// A table of texts with fixed columns.
void graveTextos(const QString &arquivo, const QString &tabela, const QStringList &colunas,
                 const QList<QStringList> &linhas)
{
    Banco b = Banco::novo(arquivo);
    sq::exec(b.db(), criaTextos(tabela, colunas));
    sq::exec(b.db(), QStringLiteral("BEGIN"));
    sq::Statement ins(b.db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(sq::quoteIdent(tabela), listaColunas(colunas),
                                       QStringList(colunas.size(), QStringLiteral("?")).join(u',')));
    for (const QStringList &l : linhas) {
        ins.reset();
        for (int i = 0; i < colunas.size(); ++i)
            bindTexto(ins.get(), i + 1, l.value(i));
        ins.exec();
    }
    sq::exec(b.db(), QStringLiteral("COMMIT"));
}

// The rows of a text table, at most Maximo of them (more are refused, naming the table's
// rows as Oque).
QList<QStringList> leiaTextos(const QString &arquivo, const QString &tabela, const QStringList &colunas,
                              Orcamento &orcamento, qint64 Maximo = -1, const QString &Oque = {})
{
    Banco b = Banco::leitura(arquivo);
    b.confiraEsquema(tabela, criaTextos(tabela, colunas));
    b.confiraIntegridade();
    if (Maximo >= 0) {
        sq::Statement conta(b.db(), QStringLiteral("SELECT count(*) FROM %1").arg(sq::quoteIdent(tabela)));
        const qint64 n = conta.step() ? sqlite3_column_int64(conta.get(), 0) : 0;
        if (n > Maximo)
            throw DatasetError(QStringLiteral("%1 demais: %2; o máximo é %3").arg(Oque).arg(n).arg(Maximo));
    }
    QList<QStringList> r;
    sq::Statement st(b.db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(listaColunas(colunas), sq::quoteIdent(tabela)));
    // A column's text equal to the one of the row before shares its storage: many rows
    // repeat the same few values ("N", "0"), and each would otherwise be a text of its own.
    QStringList anterior(colunas.size());
    while (st.step()) {
        orcamento.gaste(custoLinha(st.get(), int(colunas.size())));
        QStringList l;
        l.reserve(colunas.size());
        for (int i = 0; i < colunas.size(); ++i) {
            const void *p = sqlite3_column_text16(st.get(), i);
            const qsizetype n = sqlite3_column_bytes16(st.get(), i) / 2;
            QString &a = anterior[i];
            if (p && !a.isNull() && a.size() == n && std::memcmp(a.utf16(), p, size_t(n) * 2) == 0)
                l << a;
            else
                l << (a = p ? QString::fromUtf16(static_cast<const char16_t *>(p), n) : QString());
        }
        r << std::move(l);
    }
    return r;
}

// A table shaped like a dataset (stored fields only), holding the records of its view.
void graveTabela(const QString &arquivo, const QString &tabela, const Dataset *dados)
{
    Banco b = Banco::novo(arquivo);
    QList<QPair<QString, QString>> defs;
    QStringList nomes;
    QList<int> campos;
    if (dados)
        for (int f = 0; f < dados->fieldCount(); ++f) {
            const Field &c = dados->field(f);
            if (c.calculated)
                continue;
            defs.append({c.name.toUpper(), dataset::declaredType(c)});
            nomes << sq::quoteIdent(c.name.toUpper());
            campos << f;
        }
    sq::exec(b.db(), criaTabela(tabela, defs));
    if (defs.isEmpty())
        return;
    sq::exec(b.db(), QStringLiteral("BEGIN"));
    sq::Statement ins(b.db(), QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(sq::quoteIdent(tabela), nomes.join(u','),
                                       QStringList(nomes.size(), QStringLiteral("?")).join(u',')));
    for (int p = 0; p < dados->recordCount(); ++p) {
        const int linha = dados->rowAt(p);
        ins.reset();
        for (int i = 0; i < campos.size(); ++i)
            sq::bindCell(ins.get(), i + 1, *dados, linha, campos[i]);
        ins.exec();
    }
    sq::exec(b.db(), QStringLiteral("COMMIT"));
}

// The table of a member as a dataset: fields from the stored column names and declared
// types (used as data only: the statement names nothing taken from the file).
std::shared_ptr<Dataset> leiaTabela(const QString &arquivo, const QString &tabela, Orcamento &orcamento)
{
    Banco b = Banco::leitura(arquivo);
    b.confiraEsquema({tabela}, [&](const QString &t) {
        QStringList aceitas{criaTabela(t, b.colunas(t))};
        if (b.colunas(t) == QList<QPair<QString, QString>>{{QStringLiteral("VAZIO"), QStringLiteral("TEXT")}})
            aceitas << criaTabela(t, {});  // the empty subset
        return aceitas;
    });
    b.confiraIntegridade();
    auto ds = std::make_shared<Dataset>();
    ds->setObjectName(tabela);
    sq::Statement st(b.db(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(sq::quoteIdent(tabela)));
    const int n = sqlite3_column_count(st.get());
    if (n > MaximoCampos)
        throw DatasetError(QStringLiteral("colunas demais"));
    for (int i = 0; i < n; ++i) {
        const QString nome = QString::fromUtf8(sqlite3_column_name(st.get(), i));
        const char *tipo = sqlite3_column_decltype(st.get(), i);
        if (nome.isEmpty() || ds->fieldIndex(nome) >= 0)
            throw DatasetError(QStringLiteral("coluna sem nome ou repetida"));
        ds->addField(campoDeclarado(nome, tipo ? QString::fromUtf8(tipo) : QString()));
    }
    std::vector<Column *> cols;
    for (int i = 0; i < n; ++i)
        cols.push_back(&ds->storage(i));
    while (st.step()) {
        orcamento.gaste(custoLinha(st.get(), n));
        for (int i = 0; i < n; ++i)
            sq::readInto(st.get(), i, *cols[size_t(i)]);
    }
    ds->commitAppendedRows();
    ds->open();
    return ds;
}

// The column work table as a package carries it: the columns of OX_COL in their order,
// each of the kind its definition gives. The writer's empty form (a table of one column
// VAZIO, no rows) reads as that table without rows; any other shape is refused.
std::shared_ptr<Dataset> confiraTabelaColunas(const std::shared_ptr<Dataset> &lida)
{
    if (lida->fieldCount() == 1 && lida->field(0).name == QLatin1String("VAZIO")) {
        if (lida->rowCount() != 0)
            throw DatasetError(QStringLiteral("a tabela vazia OX_COL tem linhas"));
        return TabelaColunasPacote();
    }
    const auto &colunas = ombrix::colunas::Colunas();
    bool igual = lida->fieldCount() == colunas.size();
    for (int i = 0; igual && i < colunas.size(); ++i)
        igual = lida->field(i).name.compare(QLatin1String(colunas[i].nome), Qt::CaseInsensitive) == 0
                && lida->field(i).kind
                       == dataset::fieldFromDeclared(QLatin1String(colunas[i].nome), QLatin1String(colunas[i].tipo)).kind;
    if (!igual)
        throw DatasetError(QStringLiteral("a tabela OX_COL não tem as colunas da tabela de colunas"));
    return lida;
}

// The comparison value of a rule is a number (or empty, which reads as zero).
void confiraRegras(const QList<QStringList> &regras)
{
    const int coluna = int(ColunasRegras().indexOf(QStringLiteral("REGRA_VC_VALOR")));
    for (const QStringList &l : regras) {
        const QString v = l.value(coluna);
        bool numero = true;
        try {
            numero = std::isfinite(TextoParaNumero(v));
        } catch (const ombrix::Erro &) {
            numero = false;
        }
        if (!numero)
            throw DatasetError(QStringLiteral("a regra da coluna %1 compara com \"%2\", que não é um número")
                                   .arg(TCompactFile::NomeVisivel(l.value(0).left(64)),
                                        TCompactFile::NomeVisivel(v.left(64))));
    }
}

// ---- the result rows (GRID.DAT) -----------------------------------------------------

class Escrita {
public:
    QByteArray b;
    void u8(quint8 v) { b.append(char(v)); }
    void var(quint64 v)
    {
        while (v >= 0x80) {
            b.append(char(v | 0x80));
            v >>= 7;
        }
        b.append(char(v));
    }
    void inteiro(qint64 v) { var((quint64(v) << 1) ^ quint64(v >> 63)); }
    void bytes(const char *p, qsizetype n)
    {
        var(quint64(n));
        b.append(p, n);
    }
    void texto(QStringView t)
    {
        const QByteArray u = t.toUtf8();
        bytes(u.constData(), u.size());
    }
    void real(double d)
    {
        char c[8];
        std::memcpy(c, &d, 8);
        b.append(c, 8);
    }
};

class Leitura {
public:
    Leitura(const QByteArray &b) : p(b.constData()), fim(b.constData() + b.size()) {}
    const char *p;
    const char *fim;
    [[noreturn]] static void falha() { throw DatasetError(QStringLiteral("bloco de dados inconsistente")); }
    quint8 u8()
    {
        if (p >= fim)
            falha();
        return quint8(*p++);
    }
    quint64 var()
    {
        quint64 v = 0;
        for (int s = 0; s < 64; s += 7) {
            const quint8 c = u8();
            v |= quint64(c & 0x7F) << s;
            if (!(c & 0x80))
                return v;
        }
        falha();
    }
    qint64 inteiro()
    {
        const quint64 z = var();
        return qint64(z >> 1) ^ -qint64(z & 1);
    }
    QByteArrayView bytes()
    {
        const quint64 n = var();
        if (n > quint64(fim - p))
            falha();
        QByteArrayView r(p, qsizetype(n));
        p += n;
        return r;
    }
    double real()
    {
        if (fim - p < 8)
            falha();
        double d;
        std::memcpy(&d, p, 8);
        p += 8;
        return d;
    }
};

// One block of one column: a null byte per row, then the values of the cells that are not null.
QByteArray codifiqueBloco(const Column &c, int inicio, int fim, const std::vector<int> &linhas)
{
    Escrita e;
    e.b.reserve((fim - inicio) * 6);
    for (int i = inicio; i < fim; ++i)
        e.u8(c.isNull(linhas[size_t(i)]) ? 1 : 0);
    for (int i = inicio; i < fim; ++i) {
        const int r = linhas[size_t(i)];
        if (c.isNull(r))
            continue;
        switch (c.store()) {
        case Column::Store::Text:
            e.texto(c.textAt(r));
            break;
        case Column::Store::Float:
            e.real(c.floatAt(r));
            break;
        case Column::Store::Decimal:
            e.texto(c.decimalText(r));
            break;
        case Column::Store::Blob: {
            const QByteArray bl = c.blobAt(r);
            e.bytes(bl.constData(), bl.size());
            break;
        }
        default:
            e.inteiro(c.intAt(r));
            break;
        }
    }
    return e.b;
}

// A stored UTF-8 text as a view into the buffer (well-formed sequences decoded in place;
// anything else goes through Qt's decoder).
QStringView textoDe(QByteArrayView b, std::vector<char16_t> &buf, QString &outro)
{
    buf.resize(size_t(b.size()));
    const auto *p = reinterpret_cast<const uchar *>(b.data());
    const auto *fim = p + b.size();
    size_t n = 0;
    while (p < fim) {
        const uchar c = *p;
        if (c < 0x80) {
            buf[n++] = c;
            ++p;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2 && fim - p >= 2 && (p[1] & 0xC0) == 0x80) {
            buf[n++] = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if ((c & 0xF0) == 0xE0 && fim - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            const char16_t u = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                break;
            buf[n++] = u;
            p += 3;
        } else {
            break;
        }
    }
    if (p == fim)
        return QStringView(buf.data(), qsizetype(n));
    outro = QString::fromUtf8(b);
    return outro;
}

void decodifiqueBloco(const QByteArray &dados, int linhas, Column &c)
{
    std::vector<char16_t> buf;
    QString outro;
    Leitura l(dados);
    if (dados.size() < linhas)
        Leitura::falha();
    const char *nulos = dados.constData();
    l.p += linhas;
    for (int i = 0; i < linhas; ++i) {
        if (nulos[i]) {
            c.appendNull();
            continue;
        }
        switch (c.store()) {
        case Column::Store::Text:
            c.appendText(textoDe(l.bytes(), buf, outro));
            break;
        case Column::Store::Float:
            c.appendFloat(l.real());
            break;
        case Column::Store::Decimal:
            if (!c.appendDecimal(textoDe(l.bytes(), buf, outro)))
                Leitura::falha();
            break;
        case Column::Store::Blob:
            if (!c.append(QVariant(l.bytes().toByteArray()), nullptr))
                Leitura::falha();
            break;
        case Column::Store::Date:
        case Column::Store::Time:
        case Column::Store::Stamp:
            c.appendStamp(l.inteiro());
            break;
        case Column::Store::Bool:
            c.appendBool(l.inteiro() != 0);
            break;
        default:
            c.appendInt(l.inteiro());
            break;
        }
    }
    if (l.p != l.fim)
        Leitura::falha();
}

QByteArray compacte(const QByteArray &b)
{
    uLongf n = compressBound(uLong(b.size()));
    QByteArray r(qsizetype(n), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(r.data()), &n, reinterpret_cast<const Bytef *>(b.constData()),
                  uLong(b.size()), 1)
        != Z_OK)
        throw DatasetError(QStringLiteral("Falha ao compactar os dados do resultado"));
    r.truncate(qsizetype(n));
    return r;
}

QByteArray descompacte(const void *p, int n, qint64 tamanho)
{
    if (tamanho < 0 || tamanho > MaximoBloco)
        Leitura::falha();
    QByteArray r(qsizetype(tamanho), Qt::Uninitialized);
    uLongf saida = uLongf(tamanho);
    if (uncompress(reinterpret_cast<Bytef *>(r.data()), &saida, static_cast<const Bytef *>(p), uLong(n)) != Z_OK
        || qint64(saida) != tamanho)
        Leitura::falha();
    return r;
}

QString nomeMembro(const QString &tabela) { return tabela + QStringLiteral(".DAT"); }

// A package read or written while the program is asked to end by the system stops at its
// next step: nothing of it is kept.
void interrompaSePedido()
{
    if (ombrix::EncerramentoPorSinalPedido())
        throw DatasetError(TCompactFile::TextoInterrompido());
}

// The memory the decoded cells of a block take: one value a row in the column's vector and
// its null bit, and the texts (or a blob's bytes and its own array) held beside them.
qint64 custoCelulas(Column::Store Tipo, qint64 Linhas, qint64 Tamanho)
{
    switch (Tipo) {
    case Column::Store::Text:
    case Column::Store::Decimal:
        return (8 + 1) * Linhas + 2 * Tamanho;
    case Column::Store::Blob:
        return (8 + 1 + 56) * Linhas + Tamanho;
    default:
        return (8 + 1) * Linhas;
    }
}

} // namespace

// ---- texts and conversions ------------------------------------------------------------

const QStringList &ColunasPropConsulta()
{
    static const QStringList c{
        "CODTAB",     "NOMCPO",     "NOMTAB",    "NUMDEC",    "EXPRES",        "MASCARA",       "TIPCPO",
        "FILTROIDX",  "FILTRODE",   "FILTROATE", "PP_NOMUSU", "PP_LARGURA",    "PP_NUMDEC",     "PP_ALINHA",
        "PP_CORFON",  "PP_CORFUN",  "PP_ITALICO", "PP_NEGRITO", "PP_TOTAL",    "PP_VISIVEL",    "PP_TIPFIL",
        "PP_CORFONNULL", "PP_CORFUNNULL", "PP_ORDERBY", "ID", "PP_INDCOL", "FIELDNAME"};
    return c;
}

const QStringList &ColunasRegras()
{
    static const QStringList c{"REGRA_COLUNA",      "REGRA_OPERADOR",     "REGRA_VAL_COL",     "REGRA_VC_VALOR",
                               "REGRA_VC_COLUNA",   "ACAO_COLUNA",        "ACAO_CORFON",       "ACAO_CORFUN",
                               "ACAO_CORFONNULL",   "ACAO_CORFUNNULL",    "ACAO_ITALICO",      "ACAO_NEGRITO",
                               "ACAO_TACHADO",      "REGRA_ACAO_CORFON",  "REGRA_ACAO_CORFUN", "REGRA_ACAO_ITALICO",
                               "REGRA_ACAO_NEGRITO", "REGRA_ACAO_TACHADO"};
    return c;
}

std::shared_ptr<Dataset> TabelaColunasPacote()
{
    auto ds = std::make_shared<Dataset>();
    ds->setObjectName(QStringLiteral("OX_COL"));
    for (const ombrix::colunas::ColunaOxCol &c : ombrix::colunas::Colunas())
        ds->addField(dataset::fieldFromDeclared(QLatin1String(c.nome), QLatin1String(c.tipo)));
    ds->open();
    return ds;
}

QString VersaoPacote() { return VersaoAtual; }
bool VersaoLegivel(const QString &Versao) { return Versao.startsWith(QLatin1Char('3')); }
QString TextoVersaoRecusada()
{
    return QStringLiteral("O OMBRIX BI somente pode ler formatos Viewer versão 3.3a - R3!");
}

QStringList LinhaPropriedade(const TPropriedadesColuna &p)
{
    auto n = [](qint32 v) { return QString::number(v); };
    auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
    return {p.CODTAB,      p.NOMCPO,         p.NOMTAB,         n(p.NUMDEC),   p.EXPRES,      p.MASCARA,
            p.TIPCPO,      n(p.FILTROIDX),   p.FILTRODE,       p.FILTROATE,   p.PP_NOMUSU,   n(p.PP_LARGURA),
            n(p.PP_NUMDEC), p.PP_ALINHA,     n(p.PP_CORFON),   n(p.PP_CORFUN), p.PP_ITALICO, p.PP_NEGRITO,
            p.PP_TOTAL,    p.PP_VISIVEL,     p.PP_TIPFIL,      sn(p.PP_CORFONNULL), sn(p.PP_CORFUNNULL),
            p.PP_ORDERBY,  n(p.ID),          n(p.PP_INDCOL),   p.FIELDNAME.toUpper()};
}

TPropriedadesColuna PropriedadeDaLinha(const QStringList &l)
{
    auto i = [&l](int k) { return l.value(k).trimmed().toInt(); };
    TPropriedadesColuna p;
    p.CODTAB = l.value(0);
    p.NOMCPO = l.value(1);
    p.NOMTAB = l.value(2);
    p.NUMDEC = i(3);
    p.EXPRES = l.value(4);
    p.MASCARA = l.value(5);
    p.TIPCPO = l.value(6);
    p.FILTROIDX = i(7);
    p.FILTRODE = l.value(8);
    p.FILTROATE = l.value(9);
    p.PP_NOMUSU = l.value(10);
    p.PP_LARGURA = i(11);
    p.PP_NUMDEC = i(12);
    p.PP_ALINHA = l.value(13);
    p.PP_CORFON = i(14);
    p.PP_CORFUN = i(15);
    p.PP_ITALICO = l.value(16);
    p.PP_NEGRITO = l.value(17);
    p.PP_TOTAL = l.value(18);
    p.PP_VISIVEL = l.value(19);
    p.PP_TIPFIL = l.value(20);
    p.PP_CORFONNULL = l.value(21) == QLatin1String("S");
    p.PP_CORFUNNULL = l.value(22) == QLatin1String("S");
    p.PP_ORDERBY = l.value(23);
    p.ID = i(24);
    p.PP_INDCOL = i(25);
    p.FIELDNAME = l.value(26);
    return p;
}

QStringList TConteudoPacote::Vetor(const QString &Nome) const
{
    for (const TVetorPacote &v : Vetores)
        if (v.Nome.compare(Nome, Qt::CaseInsensitive) == 0)
            return v.Itens;
    return {};
}

bool TConteudoPacote::TemVetor(const QString &Nome) const
{
    return std::any_of(Vetores.begin(), Vetores.end(),
                       [&](const TVetorPacote &v) { return v.Nome.compare(Nome, Qt::CaseInsensitive) == 0; });
}

QString TConteudoPacote::Versao() const
{
    return TemVetor(QStringLiteral("VERSAO")) ? Vetor(QStringLiteral("VERSAO")).value(0) : QStringLiteral("2.6h");
}

// ---- GRID.DAT -------------------------------------------------------------------------

void GraveGrade(const QString &Arquivo, const Dataset &Dados)
{
    Banco b = Banco::novo(Arquivo);
    sq::exec(b.db(), CriaGridCampos);
    sq::exec(b.db(), CriaGridBlocos);
    sq::exec(b.db(), QStringLiteral("BEGIN"));
    {
        sq::Statement ins(b.db(), QStringLiteral("INSERT INTO GRID_CAMPOS VALUES (?,?,?,?,?,?,?,?,?)"));
        for (int f = 0; f < Dados.fieldCount(); ++f) {
            const Field &c = Dados.field(f);
            ins.reset();
            sqlite3_bind_int(ins.get(), 1, f);
            // Upper-cased like every column name of a package: the viewer reads the result
            // with the upper-case column prefixes.
            bindTexto(ins.get(), 2, c.name.toUpper());
            bindTexto(ins.get(), 3, dataset::declaredType(c));
            bindTexto(ins.get(), 4, c.displayLabel);
            sqlite3_bind_int(ins.get(), 5, c.displayWidth);
            bindTexto(ins.get(), 6, c.displayFormat);
            sqlite3_bind_int(ins.get(), 7, int(c.alignment));
            sqlite3_bind_int(ins.get(), 8, c.visible ? 1 : 0);
            // A field's tag is the running program's own mark (a calculated field may keep an
            // address there): it does not travel.
            sqlite3_bind_int64(ins.get(), 9, 0);
            ins.exec();
        }
    }
    // The records of the view, in its order; calculated fields as their values. The dataset
    // works out a record's calculated fields together, so they are read a record at a time
    // for all of them (one pass per record, not one per cell), and a block holds no more
    // records than keep those values within MaximoCalculadosBloco.
    const int total = Dados.recordCount();
    std::vector<int> linhas(static_cast<size_t>(total));
    for (int p = 0; p < total; ++p)
        linhas[size_t(p)] = Dados.rowAt(p);
    std::vector<int> calculados;
    for (int f = 0; f < Dados.fieldCount(); ++f)
        if (Dados.field(f).calculated)
            calculados.push_back(f);
    sq::Statement ins(b.db(), QStringLiteral("INSERT INTO GRID_BLOCOS VALUES (?,?,?,?,?)"));
    for (int inicio = 0, bloco = 0;; ++bloco) {
        std::vector<std::unique_ptr<Column>> valores(Dados.fieldCount());
        for (const int f : calculados) {
            const Field &fd = Dados.field(f);
            valores[size_t(f)] = std::make_unique<Column>(fd.kind, fd.size, fd.decimals);
        }
        const int limite = std::min(total, inicio + LinhasPorBloco);
        int fim = inicio;
        while (fim < limite) {
            const int linha = linhas[size_t(fim)];
            for (const int f : calculados) {
                int r = 0;
                const Column &c = Dados.cell(linha, f, &r);
                valores[size_t(f)]->appendFrom(c, r);
            }
            ++fim;
            if (!calculados.empty() && (fim - inicio) % 64 == 0) {
                size_t bytes = 0;
                for (const int f : calculados)
                    bytes += valores[size_t(f)]->memoryBytes();
                if (bytes > MaximoCalculadosBloco)
                    break;
            }
        }
        std::vector<int> seq(size_t(fim - inicio));
        for (size_t i = 0; i < seq.size(); ++i)
            seq[i] = int(i);
        for (int f = 0; f < Dados.fieldCount(); ++f) {
            QByteArray bruto;
            const Field &fd = Dados.field(f);
            if (valores[size_t(f)]) {
                bruto = codifiqueBloco(*valores[size_t(f)], 0, fim - inicio, seq);
            } else if (fim > inicio) {
                int colRow = 0;
                bruto = codifiqueBloco(Dados.cell(linhas[size_t(inicio)], f, &colRow), inicio, fim, linhas);
            } else {
                bruto = codifiqueBloco(Column(fd.kind, fd.size, fd.decimals), 0, 0, seq);
            }
            const QByteArray z = compacte(bruto);
            ins.reset();
            sqlite3_bind_int(ins.get(), 1, bloco);
            sqlite3_bind_int(ins.get(), 2, f);
            sqlite3_bind_int(ins.get(), 3, fim - inicio);
            sqlite3_bind_int64(ins.get(), 4, bruto.size());
            sqlite3_bind_blob(ins.get(), 5, z.constData(), int(z.size()), SQLITE_TRANSIENT);
            ins.exec();
        }
        if (fim >= total)
            break;
        inicio = fim;
    }
    sq::exec(b.db(), QStringLiteral("COMMIT"));
}

namespace {
void leiaGrade(const QString &Arquivo, Dataset &Dados, Orcamento &orcamento)
{
    Banco b = Banco::leitura(Arquivo);
    const QString campos_ = QStringLiteral("GRID_CAMPOS"), blocos_ = QStringLiteral("GRID_BLOCOS");
    b.confiraEsquema({campos_, blocos_}, [&](const QString &t) { return QStringList{t == campos_ ? CriaGridCampos : CriaGridBlocos}; });
    Dataset ds;
    {
        sq::Statement st(b.db(), QStringLiteral("SELECT POSICAO, NOME, TIPO, ROTULO, LARGURA, MASCARA, ALINHAMENTO, "
                                                "VISIVEL, TAG FROM GRID_CAMPOS ORDER BY rowid"));
        while (st.step()) {
            const QString nome = st.text(1);
            if (ds.fieldCount() >= MaximoCampos)
                throw DatasetError(TextoCamposDemais(-1));
            if (sqlite3_column_int64(st.get(), 0) != ds.fieldCount() || nome.isEmpty() || nome.size() > 255
                || ds.fieldIndex(nome) >= 0)
                throw DatasetError(QStringLiteral("definição de campos inconsistente"));
            Field c = campoDeclarado(nome, st.text(2));
            c.displayLabel = st.text(3);
            c.displayWidth = std::clamp(sqlite3_column_int(st.get(), 4), 0, 10000);
            c.displayFormat = st.text(5);
            c.alignment = Qt::Alignment(sqlite3_column_int(st.get(), 6) & int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask));
            c.visible = sqlite3_column_int(st.get(), 7) != 0;
            ds.addField(c);
        }
    }
    const int campos = ds.fieldCount();
    // The blocks, checked in order, then unpacked and decoded field by field in parallel.
    struct Bloco {
        int linhas;
        qint64 tamanho;
        QByteArray dados;
    };
    std::vector<std::vector<Bloco>> porCampo(static_cast<size_t>(campos));
    const int fios = std::clamp(QThread::idealThreadCount(), 1, std::max(1, std::min(campos, 8)));
    {
        sq::Statement st(b.db(), QStringLiteral("SELECT BLOCO, CAMPO, LINHAS, TAMANHO, DADOS FROM GRID_BLOCOS ORDER BY BLOCO, CAMPO"));
        qint64 maiorBloco = 0;
        qint64 esperado = 0;  // the next (block, field) pair, as block * fields + field
        int linhasBloco = 0;
        qint64 total = 0;
        while (st.step()) {
            interrompaSePedido();
            const qint64 bloco = sqlite3_column_int64(st.get(), 0), campo = sqlite3_column_int64(st.get(), 1);
            const qint64 linhas = sqlite3_column_int64(st.get(), 2), tamanho = sqlite3_column_int64(st.get(), 3);
            const qint64 empacotado = sqlite3_column_bytes(st.get(), 4);
            if (campos == 0 || campo < 0 || campo >= campos || bloco * campos + campo != esperado || linhas < 0
                || linhas > LinhasPorBloco || (campo > 0 && linhas != linhasBloco) || tamanho < linhas
                || tamanho > MaximoBloco || sqlite3_column_type(st.get(), 4) != SQLITE_BLOB)
                Leitura::falha();
            if (tamanho > RazaoMaximaZlib * empacotado + 64)
                throw DatasetError(QStringLiteral("um bloco declara %1 bytes, mais do que os seus %2 bytes podem conter")
                                       .arg(tamanho)
                                       .arg(empacotado));
            // Held until the end: the packed bytes (until decoded) and the decoded cells, each
            // in its vector, the texts in two bytes a character; the rows themselves once.
            orcamento.gaste(empacotado + custoCelulas(ds.storage(int(campo)).store(), linhas, tamanho));
            if (campo == 0) {
                orcamento.gaste(CustoLinhaGrade * linhas);
                linhasBloco = int(linhas);
                total += linhas;
                if (total > (qint64(1) << 30))
                    Leitura::falha();
            }
            porCampo[size_t(campo)].push_back(
                {linhasBloco, tamanho,
                 QByteArray(static_cast<const char *>(sqlite3_column_blob(st.get(), 4)), sqlite3_column_bytes(st.get(), 4))});
            ++esperado;
            maiorBloco = std::max(maiorBloco, tamanho);
        }
        if (campos > 0 && esperado % campos != 0)
            Leitura::falha();
        // While a block is decoded its thread holds it unpacked and a text of it twice more
        // in two bytes a character.
        orcamento.gaste(qint64(fios) * 5 * maiorBloco);
        for (int f = 0; f < campos; ++f)
            ds.storage(f).reserve(int(total));
    }
    std::atomic<int> proximo{0};
    std::mutex trava;
    QString falha;
    auto trabalhe = [&] {
        for (int f = proximo++; f < campos; f = proximo++) {
            try {
                Column &c = ds.storage(f);
                for (Bloco &bl : porCampo[size_t(f)]) {
                    interrompaSePedido();
                    const QByteArray bruto = descompacte(bl.dados.constData(), int(bl.dados.size()), bl.tamanho);
                    bl.dados = QByteArray();
                    decodifiqueBloco(bruto, bl.linhas, c);
                }
            } catch (const ombrix::Erro &e) {
                std::lock_guard g(trava);
                falha = e.mensagem();
            } catch (const std::bad_alloc &) {
                std::lock_guard g(trava);
                falha = QStringLiteral("memória insuficiente");
            }
        }
    };
    std::vector<std::thread> ajudantes;
    for (int i = 1; i < fios; ++i)
        ajudantes.emplace_back(trabalhe);
    trabalhe();
    for (std::thread &t : ajudantes)
        t.join();
    if (!falha.isEmpty())
        throw DatasetError(falha);
    ds.commitAppendedRows();
    Dados.close();
    Dados.takeData(ds);
    Dados.open();
}
} // namespace

void LeiaGrade(const QString &Arquivo, Dataset &Dados, qint64 MaximoBytes)
{
    Orcamento orcamento(MaximoBytes);
    leiaGrade(Arquivo, Dados, orcamento);
}

// ---- the package ----------------------------------------------------------------------

struct TPastaPacote::Dados {
    PastaDeTrabalho pasta;
};
TPastaPacote::TPastaPacote() : m(std::make_unique<Dados>()) {}
TPastaPacote::~TPastaPacote() = default;
bool TPastaPacote::Valida() const { return m->pasta.valida(); }
QString TPastaPacote::Caminho() const { return m->pasta.caminho(); }
QString TPastaPacote::Erro() const { return m->pasta.erro(); }

QString TextoMembroDanificado(const QString &Membro, const QString &Motivo)
{
    return QStringLiteral("O pacote está danificado: o membro %1 não pode ser lido (%2).").arg(Membro, Motivo);
}

QString TextoMembrosDemais(qsizetype Quantidade)
{
    return QStringLiteral("O pacote tem membros demais (%1); um pacote do OMBRIX tem no máximo %2.")
        .arg(Quantidade)
        .arg(MaximoMembros);
}

namespace {
// What LeiaPacote will charge to its memory budget for the members written in a folder
// (stored name -> path), counted as it counts them: the members as extracted, each row of
// the tables, the result's blocks and rows and the threads that decode them, the
// analysis's XML. The writer refuses a package over its reader's budget with this. (The
// decoding threads are counted as the most a reader starts.)
qint64 cargaDeLeitura(const QHash<QString, QString> &Membros, const QByteArray &Formato, qint64 &Linhas)
{
    Linhas = 0;
    qint64 carga = 0;
    for (const QString &arquivo : Membros)
        carga += QFileInfo(arquivo).size();
    auto linhas = [&carga](const QString &Arquivo, const QString &Consulta) {
        Banco b = Banco::leitura(Arquivo);
        sq::Statement st(b.db(), Consulta);
        const int n = sqlite3_column_count(st.get());
        while (st.step())
            carga += custoLinha(st.get(), n);
    };
    linhas(Membros.value(QStringLiteral("VETORES.DAT")),
           QStringLiteral("SELECT VETOR, POSICAO, substr(DESCRICAO, 1, %1) FROM VETORES").arg(MaximoTextoTela + 1));
    for (const char *t : {"OX_SQL", "OX_LIS", "OX_DOM", "OX_COL", "PROPCONSULTA", "REGRAS"})
        linhas(Membros.value(nomeMembro(QLatin1String(t))),
               QStringLiteral("SELECT * FROM %1").arg(sq::quoteIdent(QLatin1String(t))));
    {
        Banco b = Banco::leitura(Membros.value(nomeMembro(QLatin1String(NomeGrid))));
        std::vector<Column::Store> tipos;
        sq::Statement campos(b.db(), QStringLiteral("SELECT NOME, TIPO FROM GRID_CAMPOS ORDER BY rowid"));
        while (campos.step()) {
            const Field f = campoDeclarado(campos.text(0), campos.text(1));
            tipos.push_back(Column(f.kind, f.size, f.decimals).store());
        }
        sq::Statement st(b.db(), QStringLiteral("SELECT CAMPO, LINHAS, TAMANHO, length(DADOS) FROM GRID_BLOCOS"));
        qint64 maiorBloco = 0;
        while (st.step()) {
            const qint64 campo = sqlite3_column_int64(st.get(), 0), n = sqlite3_column_int64(st.get(), 1);
            const qint64 tamanho = sqlite3_column_int64(st.get(), 2), empacotado = sqlite3_column_int64(st.get(), 3);
            if (campo < 0 || campo >= qint64(tipos.size()))
                continue;
            carga += empacotado + custoCelulas(tipos[size_t(campo)], n, tamanho) + (campo == 0 ? CustoLinhaGrade * n : 0);
            if (campo == 0)
                Linhas += n;
            maiorBloco = std::max(maiorBloco, tamanho);
        }
        carga += qint64(std::clamp(int(tipos.size()), 1, 8)) * 5 * maiorBloco;
    }
    carga += CustoByteAnalise * Formato.size()
             + CustoElementoAnalise * std::min<qint64>(Formato.count('<'), ombrix::xml::XDocument::ElementosMaximos + 1);
    return carga;
}
} // namespace

QString TextoCamposDemais(qint64 Quantidade)
{
    return QStringLiteral("o resultado tem %1 colunas (as virtuais incluídas); um pacote guarda no máximo %2")
        .arg(Quantidade < 0 ? QStringLiteral("mais de %1").arg(MaximoCampos) : QString::number(Quantidade))
        .arg(MaximoCampos);
}

QString LimitePacoteExcedido(const TConteudoPacote &C)
{
    const QString prefixo = QStringLiteral("O pacote não pode ser gerado: ");
    const QString sufixo = QStringLiteral(". Nada foi gravado.");
    // The result's fields, each under its upper-cased name, at most as many as the reader
    // takes; two names that differ only in case would be one field there.
    if (C.Grade) {
        const Dataset &g = *C.Grade;
        if (g.fieldCount() > MaximoCampos)
            return prefixo + TextoCamposDemais(g.fieldCount()) + sufixo;
        QSet<QString> nomes;
        for (int f = 0; f < g.fieldCount(); ++f) {
            const QString nome = g.field(f).name.toUpper();
            if (nome.isEmpty() || nome.size() > 255)
                return prefixo + QStringLiteral("a coluna %1 do resultado tem um nome que o pacote não guarda (vazio ou "
                                                "com mais de 255 caracteres)")
                                     .arg(f + 1)
                       + sufixo;
            if (nomes.contains(nome))
                return prefixo + QStringLiteral("o resultado tem duas colunas de nome %1 (maiúsculas e minúsculas não se "
                                                "distinguem no pacote)")
                                     .arg(TCompactFile::NomeVisivel(nome.left(64)))
                       + sufixo;
            nomes.insert(nome);
        }
    }
    for (const Dataset *t : {C.OxSql.get(), C.OxLis.get(), C.OxDom.get(), C.OxCol.get()})
        if (t && t->fieldCount() > MaximoCampos)
            return prefixo + QStringLiteral("a tabela %1 tem %2 colunas; um pacote guarda no máximo %3")
                                 .arg(t->objectName())
                                 .arg(t->fieldCount())
                                 .arg(MaximoCampos)
                   + sufixo;
    // Every column's declared type within what the reader admits for it.
    for (const Dataset *t : {C.Grade.get(), C.OxSql.get(), C.OxLis.get(), C.OxDom.get(), C.OxCol.get()}) {
        if (!t)
            continue;
        for (int f = 0; f < t->fieldCount(); ++f) {
            const Field &c = t->field(f);
            if (c.calculated && t != C.Grade.get())
                continue;
            try {
                campoDeclarado(c.name.toUpper(), dataset::declaredType(c));
            } catch (const ombrix::Erro &e) {
                return prefixo + e.mensagem() + sufixo;
            }
        }
    }
    // Every rule compares with a number, as the reader takes them.
    try {
        confiraRegras(C.Regras);
    } catch (const ombrix::Erro &e) {
        return prefixo + e.mensagem() + sufixo;
    }
    if (C.Propriedades.size() > MaximoPropriedades)
        return prefixo + QStringLiteral("a análise tem %1 propriedades de coluna; um pacote guarda no máximo %2")
                             .arg(C.Propriedades.size())
                             .arg(MaximoPropriedades)
               + sufixo;
    if (const QString xml = ombrix::xml::XDocument::LimiteExcedido(C.Formato); !xml.isEmpty())
        return prefixo + QStringLiteral("a análise (FORMATO.QVF) excede o que a leitura aceita. ") + xml
               + QStringLiteral(" Nada foi gravado.");
    return {};
}

bool GravePacote(const QString &Caminho, const TConteudoPacote &C, QString *Erro, const TLimitesPacote &Limites)
{
    // What its reader would refuse is not written: refused at once, naming the limit.
    if (const QString limite = LimitePacoteExcedido(C); !limite.isEmpty()) {
        if (Erro)
            *Erro = limite;
        return false;
    }
    // The target is known to take a file before anything is made.
    if (const QString recusa = ombrix::MotivoAlvoRecusado(Caminho); !recusa.isEmpty()) {
        if (Erro)
            *Erro = recusa;
        return false;
    }
    PastaDeTrabalho pasta;
    if (!pasta.valida()) {
        if (Erro)
            *Erro = pasta.erro();
        return false;
    }
    TCompactFile pacote;
    pacote.MostreProgresso = false;
    // A member the packer could not take (too large for the archive, unreadable) would
    // leave a package its reader refuses: the run fails then and nothing is written.
    pacote.RecusaArquivoIgnorado = true;
    QHash<QString, QString> membros;  // stored name -> path
    auto membro = [&](const QString &nome) {
        interrompaSePedido();
        const QString arquivo = pasta.arquivo(nome);
        membros.insert(nome, arquivo);
        pacote.Files << arquivo;
        const QString base = QFileInfo(nome).completeBaseName();
        pacote.FilesNovoNome << base + u'=' + base;
        return arquivo;
    };
    try {
        graveTabela(membro(nomeMembro("OX_SQL")), QStringLiteral("OX_SQL"), C.OxSql.get());
        graveTabela(membro(nomeMembro("OX_LIS")), QStringLiteral("OX_LIS"), C.OxLis.get());
        graveTabela(membro(nomeMembro("OX_DOM")), QStringLiteral("OX_DOM"), C.OxDom.get());
        graveTabela(membro(nomeMembro("OX_COL")), QStringLiteral("OX_COL"), C.OxCol.get());
        graveTextos(membro(nomeMembro("PROPCONSULTA")), QStringLiteral("PROPCONSULTA"), ColunasPropConsulta(),
                    C.Propriedades);
        graveTextos(membro(nomeMembro("REGRAS")), QStringLiteral("REGRAS"), ColunasRegras(), C.Regras);
        {
            const QString arquivo = membro(nomeMembro("VETORES"));
            Banco b = Banco::novo(arquivo);
            sq::exec(b.db(), CriaVetores);
            sq::exec(b.db(), QStringLiteral("BEGIN"));
            sq::Statement ins(b.db(), QStringLiteral("INSERT INTO VETORES (VETOR,POSICAO,DESCRICAO) VALUES (?,?,?)"));
            for (const TVetorPacote &v : C.Vetores)
                for (int i = 0; i < v.Itens.size(); ++i) {
                    ins.reset();
                    bindTexto(ins.get(), 1, v.Nome);
                    sqlite3_bind_int(ins.get(), 2, i);
                    bindTexto(ins.get(), 3, v.Itens[i]);
                    ins.exec();
                }
            sq::exec(b.db(), QStringLiteral("COMMIT"));
        }
        Dataset vazio;
        GraveGrade(membro(nomeMembro(NomeGrid)), C.Grade ? *C.Grade : vazio);
        QFile f(membro(QStringLiteral("FORMATO.QVF")));
        QString motivo;
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered,
                    QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || !ombrix::GraveTudo(f, C.Formato, &motivo))
            throw DatasetError(QStringLiteral("Não foi possível gravar %1: %2")
                                   .arg(f.fileName(), motivo.isEmpty() ? f.errorString() : motivo));
        f.close();
        // A package its reader would refuse for the memory it takes is not written.
        interrompaSePedido();
        // The values of the virtual columns the viewer builds again count as it counts them.
        qint64 linhas = 0;
        const double carga = double(cargaDeLeitura(membros, C.Formato, linhas))
                             + CustoColunasVirtuais(linhas, C.VirtuaisNumericas, C.VirtuaisTextos);
        if (carga > double(Limites.MaximoBytes)) {
            const qint64 virtuais = C.VirtuaisNumericas + C.VirtuaisTextos;
            if (Erro)
                *Erro = QStringLiteral("O pacote não pode ser gerado: aberto, ele ocuparia %1 MB de memória%3, mais do "
                                       "que os %2 MB que a leitura aceita (limite PACOTE_MAXIMO_MB da configuração). "
                                       "Nada foi gravado.")
                            .arg(qint64(std::ceil(carga / (1024.0 * 1024.0))))
                            .arg(Limites.MaximoBytes / (1024 * 1024))
                            .arg(virtuais > 0 ? QStringLiteral(" (os valores das suas %1 colunas virtuais em %2 linhas "
                                                               "incluídos)")
                                                    .arg(virtuais)
                                                    .arg(linhas)
                                              : QString());
            return false;
        }
    } catch (const ombrix::Erro &e) {
        if (Erro)
            *Erro = e.mensagem();
        return false;
    }
    if (pacote.CompactarArquivos(Caminho))
        return true;
    if (Erro)
        *Erro = pacote.MensagemErro();
    return false;
}

bool LeiaPacote(const QString &Caminho, TConteudoPacote &Conteudo, QString *Erro,
                const std::function<void(const QString &)> &Log, const TLimitesPacote &Limites)
{
    auto log = [&](const QString &l) {
        if (Log)
            Log(l);
    };
    auto recuse = [&](const QString &msg) {
        log(QStringLiteral("LeFormatoViewer - ") + msg);
        if (Erro)
            *Erro = msg;
        return false;
    };
    log(QStringLiteral("LeFormatoViewer - Inicio"));
    TCompactFile pacote;
    pacote.MostreProgresso = false;
    // The members once extracted fit the budget, and the predictor takes at most nine bytes
    // for eight: an archive larger than that (with room for the members' headers) holds
    // more than the budget allows, and is refused before a byte of it is read.
    pacote.MaximoBytesArquivo = Limites.MaximoBytes / 8 * 9 + qint64(MaximoMembros) * 64 * 1024;
    // Every stored name must be a plain file name, before anything is written.
    QList<TCompactFile::Entrada> entradas;
    if (!pacote.ListarArquivos(Caminho, entradas))
        return recuse(pacote.MensagemErro());
    // A package holds a handful of members; thousands of them are no package of ours and
    // would only fill the disk with empty files.
    if (entradas.size() > MaximoMembros)
        return recuse(TextoMembrosDemais(entradas.size()));
    for (const TCompactFile::Entrada &e : entradas) {
        const QString &n = e.nome;
        const bool controle = std::any_of(n.begin(), n.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
        if (n.isEmpty() || n.contains(u'/') || n.contains(u'\\') || n.contains(u':') || n == QLatin1String(".")
            || n.contains(QLatin1String("..")) || controle)
            return recuse(QStringLiteral("O pacote está danificado: nome de membro inválido \"%1\".")
                              .arg(TCompactFile::NomeVisivel(n)));
    }
    // A member stored twice would be extracted over the first copy: which one is shown
    // would depend on the order, so such a package is refused.
    Orcamento orcamento(Limites.MaximoBytes);
    {
        QSet<QString> vistos;
        for (const TCompactFile::Entrada &e : entradas) {
            if (vistos.contains(e.nome.toUpper()))
                return recuse(QStringLiteral("O pacote está danificado: o membro %1 aparece mais de uma vez.")
                                  .arg(TCompactFile::NomeVisivel(e.nome)));
            vistos.insert(e.nome.toUpper());
        }
        try {
            for (const TCompactFile::Entrada &e : entradas)
                orcamento.gaste(qint64(e.tamanho));
        } catch (const ErroLimite &e) {
            return recuse(e.mensagem());
        }
    }
    // The extracted files live in a folder of this opening alone, which goes away with it.
    PastaDeTrabalho pasta;
    if (!pasta.valida())
        return recuse(pasta.erro());
    log(QStringLiteral("LeFormatoViewer - Execute Descompacte"));
    pacote.CriarAquivoTMP = true;
    if (!pacote.ExtrairArquivos(Caminho, pasta.caminho()))
        return recuse(pacote.MensagemErro());
    QHash<QString, QString> membros;  // stored name, upper-cased -> extracted path
    for (int i = 0; i < pacote.FilesExtractOrigem.size() && i < pacote.FilesExtractDestino.size(); ++i)
        membros.insert(pacote.FilesExtractOrigem[i].toUpper(), pacote.FilesExtractDestino[i]);
    for (const char *obrigatorio : {"OX_COL.DAT", "PROPCONSULTA.DAT", "REGRAS.DAT", "VETORES.DAT", "GRID.DAT", "FORMATO.QVF"})
        if (!membros.contains(QLatin1String(obrigatorio)))
            return recuse(QStringLiteral("O pacote está incompleto: falta o membro %1.").arg(QLatin1String(obrigatorio)));

    TConteudoPacote c;
    QString atual;
    try {
        atual = QStringLiteral("VETORES.DAT");
        log(QStringLiteral("LeFormatoViewer -  Vetores e Listas"));
        {
            QList<QStringList> linhas;
            Banco b = Banco::leitura(membros.value(atual));
            b.confiraEsquema(QStringLiteral("VETORES"), CriaVetores);
            b.confiraIntegridade();
            // Every list is shown (titles, the filter's lines, the sources, the company): a
            // text longer than a screen shows is read, kept and charged cut.
            sq::Statement st(b.db(), QStringLiteral("SELECT VETOR, POSICAO, substr(DESCRICAO, 1, %1) FROM VETORES "
                                                    "ORDER BY POSICAO, rowid")
                                         .arg(MaximoTextoTela + 1));
            QHash<QString, int> indice;
            while (st.step()) {
                orcamento.gaste(custoLinha(st.get(), 3));
                const QString nome = st.text(0).toUpper();
                auto it = indice.find(nome);
                if (it == indice.end()) {
                    it = indice.insert(nome, int(c.Vetores.size()));
                    c.Vetores << TVetorPacote{nome, {}};
                }
                c.Vetores[*it].Itens << TextoDeTela(st.text(2));
            }
        }
        if (!VersaoLegivel(c.Versao())) {
            log(QStringLiteral("LeFormatoViewer - Não foi possivel abrir o formato Viewer ") + c.Versao());
            if (Erro)
                *Erro = TextoVersaoRecusada();
            return false;
        }
        for (const char *t : {"OX_SQL", "OX_LIS", "OX_DOM", "OX_COL"}) {
            interrompaSePedido();
            atual = nomeMembro(QLatin1String(t));
            std::shared_ptr<Dataset> ds;
            if (membros.contains(atual))
                ds = leiaTabela(membros.value(atual), QLatin1String(t), orcamento);
            else
                ds = std::make_shared<Dataset>();
            if (t[3] == 'C')
                ds = confiraTabelaColunas(ds);
            (t[3] == 'S' ? c.OxSql : t[3] == 'L' ? c.OxLis : t[3] == 'D' ? c.OxDom : c.OxCol) = ds;
        }
        log(QStringLiteral("LeFormatoViewer - puPropConsulta"));
        interrompaSePedido();
        atual = QStringLiteral("PROPCONSULTA.DAT");
        c.Propriedades = leiaTextos(membros.value(atual), QStringLiteral("PROPCONSULTA"), ColunasPropConsulta(), orcamento,
                                    MaximoPropriedades, QStringLiteral("propriedades de coluna"));
        const qsizetype nomusu = ColunasPropConsulta().indexOf(QStringLiteral("PP_NOMUSU"));
        for (QStringList &l : c.Propriedades)
            l[nomusu] = TextoDeTela(l[nomusu]);
        log(QStringLiteral("LeFormatoViewer - oRegras"));
        atual = QStringLiteral("REGRAS.DAT");
        c.Regras = leiaTextos(membros.value(atual), QStringLiteral("REGRAS"), ColunasRegras(), orcamento);
        confiraRegras(c.Regras);
        interrompaSePedido();
        atual = QStringLiteral("GRID.DAT");
        c.Grade = std::make_shared<Dataset>();
        leiaGrade(membros.value(atual), *c.Grade, orcamento);
        for (int i = 0; i < c.Grade->fieldCount(); ++i)
            c.Grade->field(i).displayLabel = TextoDeTela(c.Grade->field(i).displayLabel);
        atual = QStringLiteral("FORMATO.QVF");
        ombrix::LeituraArquivo f(membros.value(atual), ombrix::xml::XDocument::TamanhoMaximoArquivo);
        if (!f.Valida())
            throw DatasetError(f.Motivo());
        orcamento.gaste(CustoByteAnalise * f.Tamanho());
        std::optional<QByteArray> formato = f.LeiaTudo();
        if (!formato)
            throw DatasetError(f.Motivo());
        c.Formato = std::move(*formato);
        // Each element of the tree besides its text (a small element is a few bytes of XML).
        orcamento.gaste(CustoElementoAnalise * std::min<qint64>(c.Formato.count('<'), ombrix::xml::XDocument::ElementosMaximos + 1));
    } catch (const ErroLimite &e) {
        return recuse(e.mensagem());
    } catch (const ombrix::Erro &e) {
        if (ombrix::EncerramentoPorSinalPedido())
            return recuse(TCompactFile::TextoInterrompido());
        return recuse(TextoMembroDanificado(atual, e.mensagem()));
    } catch (const std::bad_alloc &) {
        return recuse(TextoMembroDanificado(atual, QStringLiteral("memória insuficiente")));
    }
    c.MemoriaLida = orcamento.usado();
    Conteudo = std::move(c);
    log(QStringLiteral("LeFormatoViewer - Fim"));
    return true;
}

double CustoColunasVirtuais(qint64 Linhas, qint64 Numericas, qint64 Textos)
{
    return double(Linhas) * (double(Numericas) * CustoValorVirtual + double(Textos) * CustoTextoVirtual);
}

bool CabemColunasVirtuais(const TConteudoPacote &Conteudo, const TLimitesPacote &Limites, QString *Erro)
{
    const qint64 linhas = Conteudo.Grade ? Conteudo.Grade->rowCount() : 0;
    const double valores = CustoColunasVirtuais(linhas, Conteudo.VirtuaisNumericas, Conteudo.VirtuaisTextos);
    if (double(Conteudo.MemoriaLida) + valores <= double(Limites.MaximoBytes))
        return true;
    if (Erro)
        *Erro = QStringLiteral("O pacote é grande demais para ser aberto: os seus dados e os valores das suas %1 "
                               "colunas virtuais em %2 linhas ocupariam mais de %3 MB de memória (limite "
                               "PACOTE_MAXIMO_MB da configuração).")
                    .arg(Conteudo.VirtuaisNumericas + Conteudo.VirtuaisTextos)
                    .arg(linhas)
                    .arg(Limites.MaximoBytes / (1024 * 1024));
    return false;
}

} // namespace ombrix::pacote
