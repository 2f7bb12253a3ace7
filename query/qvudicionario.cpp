/*
 * Loads the query dictionary from the metadata cache's datasets (tables, relations, columns,
 * groups, domains and value-list items) into flat lists, then builds hash indexes over them.
 * Carrega clears everything and reads each dataset it is given row by row through Leitor, then
 * calls Conclui. Conclui maps each table code to its first row, sets aside relations with an
 * unknown or repeated end, reporting and logging each one, and groups and sorts every kind of row
 * by its key. The lookup methods return pointers into the lists. Rows added with Inclui are found
 * only after Conclui runs again.
 */
#include "query/qvudicionario.h"

#include "core/qvutabelascache.h"
#include "core/qvufnger_log.h"
#include "platform/dataset/collation.h"
#include "platform/dataset/dataset.h"

#include <algorithm>

using ombrix::dataset::Dataset;
using ombrix::dataset::TextCollation;

namespace {

// Every index below is ordered by this collation (taken with false), not by raw character codes.
int comparaTexto(const QString &a, const QString &b) { return TextCollation::get(false).compare(a, b); }

// Three-way result built from operator< alone: compara(2.0, 5.0) is -1, compara(5.0, 5.0) is 0.
template <typename T> int compara(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }

// Reads the columns of one dataset by name; a column the dataset lacks reads empty.
class Leitor
{
public:
    // Holds only a reference, so the dataset must outlive the reader.
    explicit Leitor(const Dataset &ds) : m_ds(ds) {}
    // Tells a missing column apart from an empty one, which texto cannot do.
    bool tem(const char *nome) const { return m_ds.fieldIndex(QLatin1String(nome)) >= 0; }
    QString texto(int linha, const char *nome) const
    {
        const int f = m_ds.fieldIndex(QLatin1String(nome));
        // A null value and a missing column both read as a null QString.
        return f < 0 || m_ds.isNull(linha, f) ? QString() : m_ds.value(linha, f).toString();
    }
    // Codes are trimmed because the indexes match keys exactly, so "CLI  " has to become "CLI".
    QString codigo(int linha, const char *nome) const { return texto(linha, nome).trimmed(); }
    double numero(int linha, const char *nome) const
    {
        const int f = m_ds.fieldIndex(QLatin1String(nome));
        // A missing column reads 0.0; a null value is read by asFloat as it stands.
        return f < 0 ? 0.0 : m_ds.asFloat(linha, f);
    }
    // Truncates toward zero: 2.9 becomes 2 and -2.9 becomes -2.
    int inteiro(int linha, const char *nome) const { return int(numero(linha, nome)); }
    // Booleans come as booleans or as the dictionary's "T"/"S"/"1" texts.
    bool logico(int linha, const char *nome) const
    {
        const int f = m_ds.fieldIndex(QLatin1String(nome));
        if (f < 0 || m_ds.isNull(linha, f))
            return false;
        const QVariant v = m_ds.value(linha, f);
        if (v.typeId() == QMetaType::Bool)
            return v.toBool();
        // Compared after trimming and upper-casing, so " s " is true; any other text, including
        // "N" or "F", is false.
        const QString t = v.toString().trimmed().toUpper();
        return t == QLatin1String("T") || t == QLatin1String("S") || t == QLatin1String("1")
               || t == QLatin1String("TRUE") || t == QLatin1String("Y");
    }

private:
    const Dataset &m_ds;
};

// Joins the parts with the 0x1f control character, so ("AB","C") and ("A","BC") give different
// keys.
QString chaveDominio(const QString &CodArq, const QString &NomCpo) { return CodArq + QChar(0x1f) + NomCpo; }

// Groups the rows by key (those Inclui accepts) and orders each group; equal rows keep
// the order they were read in.
template <typename T, typename Chave, typename Menor, typename Inclui>
void indexa(QHash<QString, QVector<int>> &Indice, const QList<T> &Linhas, Chave chave, Menor menor, Inclui inclui)
{
    // Cleared first, so indexing again does not list a row twice.
    Indice.clear();
    for (int i = 0; i < Linhas.size(); ++i)
        if (inclui(i))
            Indice[chave(Linhas[i])].append(i);
    // The sort is stable, so rows the comparator finds equal keep the order they were read in.
    for (QVector<int> &v : Indice)
        std::stable_sort(v.begin(), v.end(), [&](int a, int b) { return menor(Linhas[a], Linhas[b]); });
}

// Without a filter, every row is indexed.
template <typename T, typename Chave, typename Menor>
void indexa(QHash<QString, QVector<int>> &Indice, const QList<T> &Linhas, Chave chave, Menor menor)
{
    indexa(Indice, Linhas, chave, menor, [](int) { return true; });
}

} // namespace

// NOMTAB "Clientes" with PATH "Vendas" gives "Clientes (Vendas)".
QString TTabelaDicionario::Texto() const { return NOMTAB + QStringLiteral(" (") + PATH + QLatin1Char(')'); }

// The code follows the text after a tab, as in "Clientes (Vendas)\tCLI".
QString TTabelaDicionario::Entrada() const { return Texto() + QLatin1Char('\t') + CODTAB; }

// Reassigning a default object drops the lists, the indexes and m_temRelonDes together.
void TDicionario::Limpa()
{
    *this = TDicionario();
}

// Appending does not index the row. It may also move the list's storage, so pointers returned
// earlier can go stale.
void TDicionario::Inclui(const TTabelaDicionario &Tabela) { m_tabelas.append(Tabela); }
void TDicionario::Inclui(const TRelacaoDicionario &Relacao) { m_relacoes.append(Relacao); }
void TDicionario::Inclui(const TColunaDicionario &Coluna) { m_colunasLinhas.append(Coluna); }
void TDicionario::Inclui(const TGrupoDicionario &Grupo) { m_gruposLinhas.append(Grupo); }
void TDicionario::Inclui(const TDominioDicionario &Dominio) { m_dominiosLinhas.append(Dominio); }
void TDicionario::Inclui(const TItemListaDicionario &Item) { m_itensLinhas.append(Item); }

// Only the six dataset pointers are copied; nothing is read until Carrega.
TDicionario::TOrigem TDicionario::DoCache(const TTabelasCache &Cache)
{
    TOrigem o;
    o.Arq = Cache.tb_Tabelas;
    o.Sql = Cache.tb_Relaciona;
    o.Lay = Cache.tb_LayOut;
    o.Gru = Cache.tb_Grupos;
    o.Dom = Cache.tb_Dominios;
    o.Lis = Cache.tb_ListaVariavel;
    return o;
}

// A null dataset leaves that kind of row empty. The result is Conclui's list of ignored relations.
QStringList TDicionario::Carrega(const TOrigem &Origem)
{
    Limpa();
    if (Origem.Arq) {
        const Leitor l(*Origem.Arq);
        for (int i = 0; i < Origem.Arq->rowCount(); ++i)
            Inclui(TTabelaDicionario{l.codigo(i, "CODTAB"), l.codigo(i, "CODFIS"), l.texto(i, "NOMTAB"),
                                     l.texto(i, "PATH"), l.logico(i, "GERAL"), l.texto(i, "APELID"),
                                     l.texto(i, "FILBAS"), l.texto(i, "PARAME"), l.texto(i, "ID_UNI")});
    }
    if (Origem.Sql) {
        const Leitor l(*Origem.Sql);
        // Records whether the column exists at all, since texto reads a missing RELON_DES as
        // empty.
        m_temRelonDes = l.tem("RELON_DES");
        for (int i = 0; i < Origem.Sql->rowCount(); ++i)
            Inclui(TRelacaoDicionario{l.inteiro(i, "NUMSEQ"), l.codigo(i, "CODORI"), l.codigo(i, "RELORI"),
                                      l.codigo(i, "CODDES"), l.codigo(i, "RELDES"), l.texto(i, "REL_ON"),
                                      l.texto(i, "RELON_DES"), l.codigo(i, "RELNXN"), l.texto(i, "FILTRO"),
                                      l.texto(i, "PROPOR")});
    }
    if (Origem.Lay) {
        const Leitor l(*Origem.Lay);
        for (int i = 0; i < Origem.Lay->rowCount(); ++i) {
            TColunaDicionario c;
            c.CODTAB = l.codigo(i, "CODTAB");
            c.CODGRU = l.codigo(i, "CODGRU");
            // SEQUEN is kept as a number, so Conclui orders 2 before 10.
            c.SEQUEN = l.numero(i, "SEQUEN");
            c.NOMUSU = l.texto(i, "NOMUSU");
            c.NOMCPO = l.codigo(i, "NOMCPO");
            c.EXPRES = l.texto(i, "EXPRES");
            c.DESCPO = l.texto(i, "DESCPO");
            c.TIPCPO = l.codigo(i, "TIPCPO");
            c.TAMCPO = l.inteiro(i, "TAMCPO");
            c.NUMDEC = l.inteiro(i, "NUMDEC");
            c.TIPFIL = l.codigo(i, "TIPFIL");
            c.TIPDAD = l.codigo(i, "TIPDAD");
            c.CLAFIL = l.texto(i, "CLAFIL");
            c.TOTALIZADO = l.codigo(i, "TOTALIZADO");
            c.NUMDOM = l.inteiro(i, "NUMDOM");
            c.OUJOIN = l.codigo(i, "OUJOIN");
            c.ARQLIS = l.texto(i, "ARQLIS");
            c.CODLIS = l.texto(i, "CODLIS");
            c.DESLIS = l.texto(i, "DESLIS");
            c.CODIGO = l.texto(i, "CODIGO");
            c.ORIGEM = l.texto(i, "ORIGEM");
            c.OLDSEQ = l.texto(i, "OLDSEQ");
            c.VELHO = l.texto(i, "VELHO");
            c.QUORVI = l.texto(i, "QUORVI");
            c.IS_FUNCAO = l.inteiro(i, "IS_FUNCAO");
            Inclui(c);
        }
    }
    if (Origem.Gru) {
        const Leitor l(*Origem.Gru);
        for (int i = 0; i < Origem.Gru->rowCount(); ++i)
            Inclui(TGrupoDicionario{l.codigo(i, "CODTAB"), l.codigo(i, "CODGRU"), l.texto(i, "DESGRU")});
    }
    if (Origem.Dom) {
        const Leitor l(*Origem.Dom);
        for (int i = 0; i < Origem.Dom->rowCount(); ++i)
            Inclui(TDominioDicionario{l.codigo(i, "CODARQ"), l.codigo(i, "NOMCPO"), qint64(l.numero(i, "CODINT")),
                                      l.texto(i, "CODCHR"), l.texto(i, "CODSTR"), l.texto(i, "DESDOM"),
                                      l.numero(i, "SEQUEN"), l.codigo(i, "ESTREL")});
    }
    if (Origem.Lis) {
        const Leitor l(*Origem.Lis);
        for (int i = 0; i < Origem.Lis->rowCount(); ++i)
            Inclui(TItemListaDicionario{l.texto(i, "ARQUIVO"), l.texto(i, "NOME"), l.texto(i, "CODIGO")});
    }
    return Conclui();
}

QStringList TDicionario::Conclui()
{
    // For a repeated CODTAB the first row wins, and Tabela never returns the later ones.
    m_tabelaPorCodigo.clear();
    for (int i = 0; i < m_tabelas.size(); ++i)
        if (!m_tabelaPorCodigo.contains(m_tabelas[i].CODTAB))
            m_tabelaPorCodigo.insert(m_tabelas[i].CODTAB, i);

    // Relations: only those between two different tables of OX_ARQ take part in walks.
    QStringList problemas;
    // An unknown table is checked before a self-relation. For "A - B" with B absent, the message
    // names B.
    QVector<bool> usavel(m_relacoes.size(), true);
    for (int i = 0; i < m_relacoes.size(); ++i) {
        const TRelacaoDicionario &r = m_relacoes[i];
        const QString par = r.CODORI + QStringLiteral(" - ") + r.CODDES;
        QString problema;
        if (!m_tabelaPorCodigo.contains(r.CODORI) || !m_tabelaPorCodigo.contains(r.CODDES))
            problema = QStringLiteral("Relacionamento %1 ignorado: a tabela %2 não existe no dicionário.")
                           .arg(par, m_tabelaPorCodigo.contains(r.CODORI) ? r.CODDES : r.CODORI);
        else if (r.CODORI == r.CODDES)
            problema = QStringLiteral("Relacionamento %1 ignorado: a tabela está relacionada com ela mesma.").arg(par);
        if (!problema.isEmpty()) {
            usavel[i] = false;
            problemas << problema;
            GravaLog(QStringLiteral("Dicionario - ") + problema, true, true);
        }
    }
    // Both relation indexes skip the unusable rows, but the indices they store still point into
    // the full m_relacoes.
    const auto relacaoUsavel = [&usavel](int i) { return usavel[i]; };
    indexa(m_porOrigem, m_relacoes, [](const TRelacaoDicionario &r) { return r.CODORI; },
           [](const TRelacaoDicionario &a, const TRelacaoDicionario &b) { return comparaTexto(a.CODDES, b.CODDES) < 0; },
           relacaoUsavel);
    indexa(m_porDestino, m_relacoes, [](const TRelacaoDicionario &r) { return r.CODDES; },
           [](const TRelacaoDicionario &a, const TRelacaoDicionario &b) { return comparaTexto(a.CODORI, b.CODORI) < 0; },
           relacaoUsavel);
    // Columns are ordered by group, then SEQUEN, then the caption NOMUSU.
    indexa(m_colunas, m_colunasLinhas, [](const TColunaDicionario &c) { return c.CODTAB; },
           [](const TColunaDicionario &a, const TColunaDicionario &b) {
               int c = comparaTexto(a.CODGRU, b.CODGRU);
               if (c == 0)
                   c = compara(a.SEQUEN, b.SEQUEN);
               return (c != 0 ? c : comparaTexto(a.NOMUSU, b.NOMUSU)) < 0;
           });
    indexa(m_grupos, m_gruposLinhas, [](const TGrupoDicionario &g) { return g.CODTAB; },
           [](const TGrupoDicionario &a, const TGrupoDicionario &b) { return comparaTexto(a.CODGRU, b.CODGRU) < 0; });
    // Domains are keyed by file and field, then ordered by the integer code, the character code
    // and the string code.
    indexa(m_dominios, m_dominiosLinhas, [](const TDominioDicionario &d) { return chaveDominio(d.CODARQ, d.NOMCPO); },
           [](const TDominioDicionario &a, const TDominioDicionario &b) {
               int c = compara(a.CODINT, b.CODINT);
               if (c == 0)
                   c = comparaTexto(a.CODCHR, b.CODCHR);
               return (c != 0 ? c : comparaTexto(a.CODSTR, b.CODSTR)) < 0;
           });
    // The key is trimmed here and again in ItensLista, so padding on ARQUIVO does not matter.
    indexa(m_itens, m_itensLinhas, [](const TItemListaDicionario &i) { return i.ARQUIVO.trimmed(); },
           [](const TItemListaDicionario &a, const TItemListaDicionario &b) {
               const int c = comparaTexto(a.NOME, b.NOME);
               return (c != 0 ? c : comparaTexto(a.CODIGO, b.CODIGO)) < 0;
           });
    return problemas;
}

// The pointers are valid only while the list is not changed.
template <typename T> QList<const T *> TDicionario::aponta(const QList<T> &Linhas, const QVector<int> &Indices)
{
    QList<const T *> r;
    r.reserve(Indices.size());
    for (int i : Indices)
        r.append(&Linhas[i]);
    return r;
}

const TTabelaDicionario *TDicionario::Tabela(const QString &Codigo) const
{
    // Trims the code. RelacoesDeOrigem, RelacoesDeDestino, Colunas and Grupos do not trim, so
    // those keys must match exactly.
    const auto i = m_tabelaPorCodigo.constFind(Codigo.trimmed());
    return i == m_tabelaPorCodigo.constEnd() ? nullptr : &m_tabelas[*i];
}

QList<const TRelacaoDicionario *> TDicionario::RelacoesDeOrigem(const QString &Codigo) const
{
    // An unknown code makes value() give an empty vector, so the result is an empty list.
    return aponta(m_relacoes, m_porOrigem.value(Codigo));
}

QList<const TRelacaoDicionario *> TDicionario::RelacoesDeDestino(const QString &Codigo) const
{
    return aponta(m_relacoes, m_porDestino.value(Codigo));
}

QList<const TColunaDicionario *> TDicionario::Colunas(const QString &CodTab) const
{
    return aponta(m_colunasLinhas, m_colunas.value(CodTab));
}

const TColunaDicionario *TDicionario::Coluna(const QString &CodTab, const QString &NomCpo) const
{
    // Scans the table's columns in index order. The name is trimmed and compared ignoring case
    // (CodTab is not trimmed), and the first match wins.
    for (int i : m_colunas.value(CodTab))
        if (m_colunasLinhas[i].NOMCPO.compare(NomCpo.trimmed(), Qt::CaseInsensitive) == 0)
            return &m_colunasLinhas[i];
    return nullptr;
}

QList<const TGrupoDicionario *> TDicionario::Grupos(const QString &CodTab) const
{
    return aponta(m_gruposLinhas, m_grupos.value(CodTab));
}

const TGrupoDicionario *TDicionario::Grupo(const QString &CodTab, const QString &CodGru) const
{
    // The group code must match exactly, with no trimming and no case folding.
    for (int i : m_grupos.value(CodTab))
        if (m_gruposLinhas[i].CODGRU == CodGru)
            return &m_gruposLinhas[i];
    return nullptr;
}

QList<const TDominioDicionario *> TDicionario::Dominios(const QString &CodArq, const QString &NomCpo) const
{
    return aponta(m_dominiosLinhas, m_dominios.value(chaveDominio(CodArq, NomCpo)));
}

QList<const TItemListaDicionario *> TDicionario::ItensLista(const QString &Arquivo) const
{
    return aponta(m_itensLinhas, m_itens.value(Arquivo.trimmed()));
}
