/*
 * Computes an ABC classification over a grouped result that is already open. ClassifiqueABC first
 * sums the analyser column and checks that all non-zero values share one sign. It then copies the
 * rows into a temporary local table, with float, integer and one-letter columns for the computed
 * values, and builds a key index plus ascending and descending indexes on the share. Inside one
 * transaction it recomputes every share against that total, optionally collapses the table to a
 * top or bottom ranking, and assigns letters by cumulative share. Finally the same dataset is
 * reopened on the temporary table through SqlFinalABC, filtered to the chosen letters.
 */
#include "query/qvuabc.h"

#include "core/qvufnger_conversao.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "platform/dataset/batchmove.h"
#include "platform/dataset/localdatabase.h"
#include "platform/dataset/localtable.h"
#include "platform/erro.h"
#include "query/qvuordem.h"

#include <QFileInfo>

#include <vector>

using namespace ombrix::dataset;

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Cumulative values within this distance below a class limit count as reaching it: the
// shares are doubles, and 40 + 20 + 10 + 10 + 5 + 5 must reach 90.
constexpr double kTolerancia = 1e-9;

// Error text returned in TResultadoABC::Erro when TSinal rejects a value; its two halves are
// joined by a CRLF line break.
QString textoSinaisMisturados()
{
    return QStringLiteral("Não foi possível montar a curva ABC pois existem valores positivos") + kCRLF
           + QStringLiteral("misturados com valores negativos dentro do conjuto!");
}

// The result's columns, by their names in the result (PostgreSQL gives them in lower case).
struct TCamposABC {
    QStringList Chave;
    QString Analisador, Participacao, Classe, ParticipacaoRelativa, Sequencia;
};

// Maps a requested column name to the spelling the dataset itself uses, so later lookups and
// comparisons use the result's own names. An empty name is rejected without a lookup, and a name
// that is not found raises an error naming it, with '(sem nome)' standing for an empty one.
QString nomeNoResultado(const Dataset &ds, const QString &nome)
{
    const int i = nome.isEmpty() ? -1 : ds.fieldIndex(nome);
    if (i < 0)
        throw ombrix::Erro(QStringLiteral("A coluna %1 não foi encontrada no resultado do ABC.")
                               .arg(nome.isEmpty() ? QStringLiteral("(sem nome)") : nome));
    return ds.field(i).name;
}

TCamposABC camposDoResultado(const Dataset &ds, const TColunasABC &c)
{
    TCamposABC f;
    f.Analisador = nomeNoResultado(ds, c.CampoAnalisador);
    f.Participacao = nomeNoResultado(ds, c.CampoParticipacao);
    f.Classe = nomeNoResultado(ds, c.CampoClasse);
    f.ParticipacaoRelativa = nomeNoResultado(ds, QString::fromLatin1(kCampoParticipacaoRelativa));
    f.Sequencia = nomeNoResultado(ds, QString::fromLatin1(kCampoSequencia));
    // Explicit key columns win. Otherwise, with columns codigo, nome, valor and valor as the
    // analyser, the key is codigo and nome; an analyser in the first column gives an empty key.
    if (!c.CamposChave.isEmpty()) {
        for (const QString &k : c.CamposChave) f.Chave << nomeNoResultado(ds, k);
    } else {
        // every column before the analyser forms the row's key
        const int analisador = ds.fieldIndex(f.Analisador);
        for (int i = 0; i < analisador; ++i) f.Chave << ds.field(i).name;
    }
    return f;
}

// Signs of the analyser: the first non-zero value fixes the sign, a later non-zero value
// of the other sign is a mix.
struct TSinal {
    int sinal = 0;
    // Zero neither fixes nor breaks the sign: for 0, 5, -3 the zero is accepted, 5 fixes the sign
    // at +1, and -3 returns false.
    bool aceita(double v)
    {
        if (v == 0) return true;
        const int s = v > 0 ? 1 : -1;
        if (sinal == 0) sinal = s;
        return s == sinal;
    }
};

// The records of the table's current view, by bookmark (they survive edits and deletes).
std::vector<Bookmark> marcadoresNaOrdem(const LocalTable &t)
{
    // All bookmarks are taken before the caller edits anything. A loop over them therefore visits
    // each record once, even when an edit moves a row within the active index or a delete shifts
    // later positions.
    std::vector<Bookmark> out;
    out.reserve(size_t(t.recordCount()));
    for (int pos = 0; pos < t.recordCount(); ++pos) out.push_back(t.rowBookmark(t.rowAt(pos)));
    return out;
}

// The temporary table: the result's fields, with the computed columns in kinds that hold
// their values (the server may give the shares and the cumulative value as integers).
void crieTabela(Dataset &Resultado, LocalTable &tb, const TCamposABC &f)
{
    GravaLog(QStringLiteral("ABC - Preparando para executar BatchMove"));
    BatchMoveOptions opcoes;
    // the file was made empty by CriaArquivoTemporario and is ours to replace
    opcoes.mode = LocalTable::CreateMode::ReplaceForeign;
    // CreateTableBatchMove fills fieldDefs from the result. The kinds are adjusted and the table
    // is created again before BatchMove copies the rows, so the rows land in the adjusted columns.
    CreateTableBatchMove(Resultado, tb, opcoes);
    for (Field &d : tb.fieldDefs) {
        // Compared ignoring case, as the table's spelling of a name may differ from the result's.
        auto eh = [&d](const QString &nome) { return d.name.compare(nome, Qt::CaseInsensitive) == 0; };
        if (eh(f.Participacao) || eh(f.ParticipacaoRelativa))
            d = Field(d.name, FieldKind::Float);
        else if (eh(f.Sequencia))
            d = Field(d.name, FieldKind::Integer);
        else if (eh(f.Classe))
            d = Field(d.name, FieldKind::String, 1);
    }
    tb.createTable(LocalTable::CreateMode::ReplaceForeign);
    GravaLog(QStringLiteral("ABC - Executando o BatchMove para tabela temporária"));
    BatchMove(Resultado, tb);
}

void crieIndices(LocalTable &tb, const TCamposABC &f)
{
    // Index names derive from the file's base name; classifiqueRanking and classifiqueClasses
    // select _PartDesc and _PartASC by these same names.
    const QString nome = NomeSemExtensao(tb.fileName());
    tb.createIndex(IndexDef{nome + QStringLiteral("_Prim"), f.Chave, {}, {}, false, false, false});
    GravaLog(QStringLiteral("Adicionando Índice em ABC."));
    tb.createIndex(IndexDef{nome + QStringLiteral("_PartASC"), {f.Participacao}, {}, {}, false, false, false});
    // The descending index is made by an SQL statement run in the table's folder, quoting the
    // table by its base name; the other two indexes go through createIndex.
    LocalDatabase(QFileInfo(tb.fileName()).absolutePath())
        .exec(QStringLiteral("CREATE INDEX \"%1_PartDesc\"").arg(nome) + kCRLF
              + QStringLiteral("          ON \"%1\"").arg(nome) + kCRLF
              + QStringLiteral("(%1 DESC)").arg(f.Participacao));
}

// Shares of the total in double precision, whatever the server computed.
void recalculeParticipacoes(LocalTable &tb, const TCamposABC &f, double Total)
{
    // The Total comes from ClassifiqueABC, which is non-zero and has the sign of every non-zero
    // value, so each share is zero or positive: -30 of a total of -120 gives 25.
    const int analisador = tb.fieldIndexOrThrow(f.Analisador);
    for (const Bookmark b : marcadoresNaOrdem(tb)) {
        tb.gotoBookmark(b);
        tb.edit();
        tb.setFieldValue(f.Participacao, tb.asFloat(tb.currentRow(), analisador) * 100.0 / Total);
        tb.post();
    }
}

// TOP / BOTTON N: N - 1 rows keep their rank, the others are summed into one row "Outros"
// with rank N.
void classifiqueRanking(LocalTable &tb, const TCamposABC &f, const TParametrosABC &p)
{
    const QString nome = NomeSemExtensao(tb.fileName());
    const QString modo = p.Ranking.toUpper();
    // The mode is compared in upper case: TOP walks from the largest share, BOTTON from the
    // smallest, and any other value uses an empty index name.
    if (modo == QLatin1String("TOP"))
        tb.setIndexName(nome + QStringLiteral("_PartDesc"));
    else if (modo == QLatin1String("BOTTON"))
        tb.setIndexName(nome + QStringLiteral("_PartASC"));
    else
        tb.setIndexName(QString());
    GravaLog(QStringLiteral("Loop para calcular o valor total."));
    const int analisador = tb.fieldIndexOrThrow(f.Analisador);
    double Resto = 0, Soma = 0;
    // k is the next rank to give. With QtdRanking 3 and five rows, the first two rows get
    // Sequencia 1 and 2, and the other three are deleted and summed into Resto; a QtdRanking of 1
    // or less sends every row to Resto.
    int k = 1;
    for (const Bookmark b : marcadoresNaOrdem(tb)) {
        tb.gotoBookmark(b);
        const double v = tb.asFloat(tb.currentRow(), analisador);
        GravaLog(QStringLiteral("1) tb_temp.FieldByName(") + f.Analisador + QStringLiteral(") - ") + NumeroParaTexto(v));
        // Soma counts every row visited, kept or deleted, so the 'Outros' share below is taken of
        // the whole table.
        Soma += v;
        if (k < p.QtdRanking) {
            tb.edit();
            tb.setFieldValue(f.Sequencia, k);
            tb.post();
            ++k;
        } else {
            Resto += v;
            tb.deleteRecord();
        }
    }
    // No 'Outros' row is added when nothing was summed, as when the table has at most QtdRanking -
    // 1 rows or the summed values are all zero.
    if (Resto == 0) return;
    tb.append();
    // Only text key columns receive the label; other key columns are left as append gives them.
    for (const QString &chave : f.Chave) {
        if (isTextKind(tb.fieldByName(chave).kind)) {
            GravaLog(QStringLiteral("3) tb_temp.FieldByName(%1)").arg(chave));
            tb.setFieldValue(chave, QStringLiteral("Outros"));
        }
    }
    tb.setFieldValue(f.Sequencia, p.QtdRanking);
    GravaLog(QStringLiteral("4) tb_temp.FieldByName(") + f.Analisador + QLatin1Char(')'));
    tb.setFieldValue(f.Analisador, Resto);
    GravaLog(QStringLiteral("5) tb_temp.FieldByName(") + f.Participacao + QLatin1Char(')'));
    // The share is recomputed from Resto and Soma rather than by adding up the shares of the
    // deleted rows.
    tb.setFieldValue(f.Participacao, Resto * 100.0 / Soma);
    tb.post();
}

// Largest share first: each row takes the current letter, then the letter advances when
// the cumulative share has reached its limit (so the row reaching a limit keeps the lower
// class). C is the last letter.
void classifiqueClasses(LocalTable &tb, const TCamposABC &f, const TParametrosABC &p)
{
    GravaLog(QStringLiteral("Loop para o valor informado."));
    // Rows are walked largest share first, so Acumulado rises towards 100.
    tb.setIndexName(NomeSemExtensao(tb.fileName()) + QStringLiteral("_PartDesc"));
    const int participacao = tb.fieldIndexOrThrow(f.Participacao);
    const int analisador = tb.fieldIndexOrThrow(f.Analisador);
    // The limits are cumulative: FaixaA 70 and FaixaB 20 give 70 and 90.
    const double LimiteA = p.FaixaA;
    const double LimiteB = LimiteA + p.FaixaB;
    double Acumulado = 0;
    QChar Letra = u'A';
    for (const Bookmark b : marcadoresNaOrdem(tb)) {
        tb.gotoBookmark(b);
        GravaLog(QStringLiteral("7) tb_temp.FieldByName(") + f.Analisador + QStringLiteral(") - ")
                 + NumeroParaTexto(tb.asFloat(tb.currentRow(), analisador)));
        GravaLog(QStringLiteral("8) tb_temp.FieldByName(") + f.Participacao + QLatin1Char(')'));
        Acumulado += tb.asFloat(tb.currentRow(), participacao);
        tb.edit();
        GravaLog(QStringLiteral("9) tb_temp.FieldByName(") + f.Classe + QLatin1Char(')'));
        tb.setFieldValue(f.Classe, QString(Letra));
        // The test follows the write, and the letter advances at most one step per row. With
        // shares 50, 25, 15, 10 the rows get A (50), A (75, passing 70), B (90, reaching 90) and
        // C.
        if (Letra == u'A' && Acumulado >= LimiteA - kTolerancia)
            Letra = u'B';
        else if (Letra == u'B' && Acumulado >= LimiteB - kTolerancia)
            Letra = u'C';
        GravaLog(QStringLiteral("10) tb_temp.FieldByName(") + QLatin1String(kCampoParticipacaoRelativa) + QLatin1Char(')'));
        // The cumulative share including this row is stored; SqlFinalABC orders by this column.
        tb.setFieldValue(f.ParticipacaoRelativa, Acumulado);
        tb.post();
    }
}

// Leaves Resultado closed and without rows, the state callers get along with an error text.
void descarteResultado(Dataset &Resultado)
{
    Resultado.close();
    Resultado.clearRows();
}

} // namespace

// Each checked letter is quoted and comma-joined: for table T with filters A and C this gives
// SELECT * FROM "T", then on the next line WHERE followed by the class column and IN ('A','C').
QString SqlFinalABC(const QString &Tabela, const TParametrosABC &p)
{
    QStringList letras;
    if (p.FiltroA) letras << QStringLiteral("'A'");
    if (p.FiltroB) letras << QStringLiteral("'B'");
    if (p.FiltroC) letras << QStringLiteral("'C'");
    QString sql = QStringLiteral("SELECT * FROM \"%1\"").arg(Tabela) + kCRLF
                  + QStringLiteral("WHERE %1 IN (%2)").arg(p.Colunas.CampoClasse, letras.join(u','));
    // OrdemABC wins over OrderBy. The ascending cumulative share reproduces the largest-first
    // order in which the classes were assigned.
    if (p.OrdemABC)
        sql += kCRLF + QStringLiteral(" ORDER BY ") + QLatin1String(kCampoParticipacaoRelativa);
    else if (!p.OrderBy.trimmed().isEmpty())
        sql += kCRLF + kCRLF + QStringLiteral(" ORDER BY ") + p.OrderBy;
    return sql;
}

QString TextoTotalZeroABC()
{
    return QStringLiteral("Não foi possível montar a curva ABC pois o valor total do conjunto é igual a zero!");
}

TResultadoABC ClassifiqueABC(Dataset &Resultado, const TParametrosABC &Parametros, QStringList &Extraidos)
{
    TResultadoABC r;
    // Field names are resolved before anything is read, so a missing column throws while Resultado
    // is still intact; the original spellings are kept so they can be restored at the end.
    const TCamposABC f = camposDoResultado(Resultado, Parametros.Colunas);
    const QStringList nomesOriginais = Resultado.fieldNames();

    // The total is the sum of the returned groups, so that the shares add up to 100.
    const int analisador = Resultado.fieldIndexOrThrow(f.Analisador);
    double Total = 0;
    TSinal sinal;
    for (int pos = 0; pos < Resultado.recordCount(); ++pos) {
        const double v = Resultado.asFloat(Resultado.rowAt(pos), analisador);
        // The first value of the wrong sign stops the scan and discards the result.
        if (!sinal.aceita(v)) {
            r.Erro = textoSinaisMisturados();
            descarteResultado(Resultado);
            return r;
        }
        Total += v;
    }
    // This is checked after the signs: with one sign throughout, a zero total means every value is
    // zero, and every share would divide by it.
    if (Total == 0) {
        GravaLog(QStringLiteral("Erro interno: Valor total do ABC é igual à zero."));
        r.Erro = TextoTotalZeroABC();
        descarteResultado(Resultado);
        return r;
    }

    GravaLog(QStringLiteral("FimGroups - Preparando tabela temporária ABC."));
    // The new file's path also goes onto Extraidos; an empty path means no file could be made.
    r.Tabela = CriaArquivoTemporario(QStringLiteral(".DAT"), Extraidos);
    if (r.Tabela.isEmpty())
        throw ombrix::Erro(QStringLiteral("Não foi possível criar a tabela temporária do ABC na pasta temporária."));
    {
        // tb is closed and goes out of scope before Resultado is reopened on the same file.
        LocalTable tb;
        tb.setFileName(r.Tabela);
        crieTabela(Resultado, tb, f);
        crieIndices(tb, f);
        GravaLog(QStringLiteral("Abrindo tabela temporária do ABC."));
        tb.open();
        // The edits of all passes form one transaction: any exception rolls them back and is
        // rethrown, leaving the rows as BatchMove copied them.
        tb.beginTransaction();
        try {
            recalculeParticipacoes(tb, f, Total);
            if (Parametros.Ranking.toUpper() != QLatin1String("TODOS"))
                classifiqueRanking(tb, f, Parametros);
            classifiqueClasses(tb, f, Parametros);
            tb.commit();
        } catch (...) {
            tb.rollback();
            throw;
        }
        tb.close();
    }

    // The statement names the table by its full path; the local store reaches it by its
    // name inside its folder.
    r.SqlFinal = SqlFinalABC(r.Tabela, Parametros);
    const QString nome = NomeSemExtensao(r.Tabela);
    QString sql = r.SqlFinal;
    sql.replace(u'"' + r.Tabela + u'"', u'"' + nome + u'"');
    GravaLog(QStringLiteral("FimGroups - Abrindo query principal"));
    LocalDatabase(QFileInfo(r.Tabela).absolutePath()).open(Resultado, sql);
    // the table holds the names in upper case; the result keeps the server's spelling
    for (int i = 0; i < Resultado.fieldCount(); ++i) {
        for (const QString &original : nomesOriginais)
            if (original.compare(Resultado.field(i).name, Qt::CaseInsensitive) == 0) Resultado.field(i).name = original;
    }
    return r;
}

TCamposGraficoABC CamposGraficoABC(const Dataset &Resultado, const QString &PrefixoAlias)
{
    // The prefix counts as lower case when upper-casing changes it: prefix 'a' gives the label
    // 'a0' and tries 'propor1', while prefix 'A' tries 'PROPOR1'.
    const bool minusculo = PrefixoAlias != PrefixoAlias.toUpper();
    const QString proporcao = (minusculo ? QStringLiteral("propor") : QStringLiteral("PROPOR")) + u'1';
    TCamposGraficoABC c;
    c.CampoRotulo = PrefixoAlias + u'0';
    c.CampoValor = Resultado.fieldIndex(proporcao) >= 0 ? proporcao : PrefixoAlias + u'1';
    return c;
}

TParametrosABC ParametrosABC(const TOpcoesABC &o, const TColunasABC &Colunas, const QString &OrderBy)
{
    auto numero = [](QString t) { return t.replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); };
    TParametrosABC p;
    p.Colunas = Colunas;
    p.FaixaA = numero(o.FaixaA);
    p.FaixaB = numero(o.FaixaB);
    p.FaixaC = numero(o.FaixaC);
    p.FiltroA = o.FiltroA;
    p.FiltroB = o.FiltroB;
    p.FiltroC = o.FiltroC;
    p.OrdemABC = o.OrdemABC;
    // OrderBy is kept only when the result is not ordered by ABC, matching the preference in
    // SqlFinalABC.
    if (!p.OrdemABC)
        p.OrderBy = OrderBy;
    p.Ranking = o.Ranking == 1 ? QStringLiteral("TOP") : o.Ranking == 2 ? QStringLiteral("BOTTON") : QStringLiteral("Todos");
    p.QtdRanking = o.QtdRanking;
    return p;
}
