/*
 * Carries a read analysis onto the column registry of a run's result and onto the other run
 * settings. AplicaPropriedadesAnalise walks the document's tables, finds each column's entry
 * through procure and copies its saved texts with aplica. When percent columns are on, it places
 * each one after its base and later sorts them with OrdeneColunasPercentuais. ReordeneINDCOL comes
 * last so positions end up contiguous. RegrasAplicaveis maps rule column names to field names, and
 * the remaining functions copy query settings, export options and percent-column properties in
 * both directions.
 */
#include "formats/qvuanalise_aplica.h"

#include "core/qvupropcol.h"
#include "platform/xml/valores.h"

#include <algorithm>
#include <cmath>

namespace {

// Looks up the registry key first, then scans entries in registry order for "CODTAB.NOMCPO" equal
// to Nome; the first match wins and nullptr means neither matched.
TPropriedadesColuna *procure(const TRegistroPropColuna &R, const QString &Nome)
{
    if (TPropriedadesColuna *p = R.Find(Nome))
        return p;
    for (const auto &e : R)
        if (e.Objeto->CODTAB + QLatin1Char('.') + e.Objeto->NOMCPO == Nome)
            return e.Objeto.get();
    return nullptr;
}

// Copies one column's saved texts onto its entry; op.FiltroDinamico is only ever set here, never
// cleared, so the caller resets it before its loop.
void aplica(const TPropriedadesAnalise &s, TPropriedadesColuna &p, TAplicacaoAnalise &op)
{
    // An empty description keeps the current caption; otherwise the saved patch text is applied to
    // the caption the entry holds now.
    if (!s.Descricao.isEmpty())
        p.PP_NOMUSU = AplicaDiferencasTexto(s.Descricao, p.PP_NOMUSU);
    p.PP_LARGURA = LeInteiroPadrao(s.Largura, 10);
    p.PP_ALINHA = s.Alinhamento;
    // An absent or empty COR sets the null mark, so the grid can tell "no colour" apart from a
    // colour value.
    const QString cor = s.Cor.value_or(QString());
    p.PP_CORFON = LeInteiroPadrao(cor, 16777215);
    p.PP_CORFONNULL = cor.isEmpty();
    const QString fundo = s.CorFundo.value_or(QString());
    p.PP_CORFUN = LeInteiroPadrao(fundo, 0);
    p.PP_CORFUNNULL = fundo.isEmpty();
    p.PP_ITALICO = s.Italico;
    p.PP_NEGRITO = s.Negrito;
    p.PP_NUMDEC = LeInteiroPadrao(s.NumDec, 2);
    // Files saved from grid defaults that never had their decimals hold 0 decimals with
    // the filter kind "F" for a dictionary column whose dictionary gives decimals: such a
    // column opens with the dictionary's decimals and mask.
    if (p.PP_NUMDEC == 0 && p.NUMDEC > 0 && s.TipFil.trimmed() == QLatin1String("F") && !p.CODTAB.isEmpty()
        && p.CODTAB != QLatin1String("_PER") && p.CODTAB != QLatin1String("CALC"))
        p.PP_NUMDEC = p.NUMDEC;
    p.PP_VISIVEL = s.Visivel;
    p.PP_TIPFIL = s.TipFil;
    // Direction comes before position, e.g. direction "C" and position "2" give "C2".
    p.PP_ORDERBY = s.OrdemDirecao + s.OrdemPosicao;
    // The mask is derived only after the decimals are settled, including the dictionary fallback
    // above, so these steps must stay in this order.
    p.MASCARA = MascaraPorDecimais(p.CODTAB, p.PP_NUMDEC, p.TIPCPO);
    // An empty TOTALIZAVEL keeps the entry's current total flag.
    if (!s.Totalizavel.isEmpty())
        p.PP_TOTAL = s.Totalizavel;
    // Without FILTRODIN the index, from and to values are all reset, so the entry keeps no filter
    // from before.
    const QString filtro = s.FiltroDin ? s.FiltroDin->Filtro : QString();
    p.FILTROIDX = LeInteiroPadrao(filtro, 0);
    if (!filtro.isEmpty())
        op.FiltroDinamico = true;
    p.FILTRODE = s.FiltroDin ? s.FiltroDin->De : QString();
    p.FILTROATE = s.FiltroDin ? s.FiltroDin->Ate.value_or(QString()) : QString();
    p.PP_INDCOL = LeInteiroPadrao(s.Posicao, 0);
}

} // namespace

void AplicaPropriedadesAnalise(const TDocumentoAnalise &Doc, TRegistroPropColuna &R, TAplicacaoAnalise &Op)
{
    // A version-1 document carries its columns only in CamposV1/LargurasV1, so the tables are not
    // walked and FiltroDinamico is left as it was.
    if (Doc.DoFormatoV1) {
        AplicaColunasV1(Doc, R);
        return;
    }
    Op.FiltroDinamico = false;
    auto log = [&](const QString &t) {
        if (Op.log)
            Op.log(t);
    };
    for (const auto &t : Doc.Tabelas) {
        // A table saved as "*" is the "_CON" table.
        const QString tabela = t.Nome == QLatin1String("*") ? QStringLiteral("_CON") : t.Nome;
        auto nomeAtual = [&](const QString &n) { return Op.TraduzaNomeVirtual ? Op.TraduzaNomeVirtual(n) : n; };
        for (const auto &c : t.Colunas) {
            // Filter-only columns and columns saved without properties have nothing to apply.
            if (c.SoFiltro || !c.Propriedades)
                continue;
            // BI_CONTADOR keeps its name; other names go through the virtual-name translation,
            // e.g. table "T1" and column "X" give key "T1.X" when the name is untranslated.
            const QString chave = c.Nome == QLatin1String("BI_CONTADOR")
                                      ? tabela + QStringLiteral(".BI_CONTADOR")
                                      : tabela + QLatin1Char('.') + nomeAtual(c.Nome);
            TPropriedadesColuna *p = procure(R, chave);
            if (!p) {
                log(QStringLiteral("SetPropriedadesColuna - Erro: Coluna: ") + tabela + QLatin1Char('.') + c.Nome
                    + QStringLiteral(" nao encontrada!"));
                continue;
            }
            aplica(*c.Propriedades, *p, Op);
            // Uses the position just applied, so the percent column lands right after its base.
            if (Op.ColunasPercentuais)
                PosicioneColunaPercentual(R, Op.PrefixoColuna, p->FIELDNAME, p->PP_NOMUSU, p->PP_INDCOL);
        }
        for (const auto &v : t.Virtuais) {
            // Virtual columns are looked up by their translated name alone, without a table
            // prefix.
            TPropriedadesColuna *p = procure(R, nomeAtual(v.Nome));
            if (!p) {
                log(QStringLiteral("SetPropriedadesColuna - Erro: Coluna: ") + tabela + QLatin1Char('.') + v.Nome
                    + QStringLiteral(" nao encontrada!"));
                continue;
            }
            // The virtual column is copied into a property set so the same aplica rules apply; its
            // Decimal becomes NumDec.
            TPropriedadesAnalise s;
            s.Descricao = v.Descricao;
            s.Alinhamento = v.Alinhamento;
            s.Cor = v.Cor;
            s.Negrito = v.Negrito;
            s.Italico = v.Italico;
            s.CorFundo = v.CorFundo;
            s.Posicao = v.Posicao;
            s.Largura = v.Largura;
            s.NumDec = v.Decimal;
            s.Totalizavel = v.Totalizavel;
            s.Visivel = v.Visivel;
            s.TipFil = v.TipFil;
            s.OrdemPosicao = v.OrdemPosicao;
            s.OrdemDirecao = v.OrdemDirecao;
            s.FiltroDin = v.FiltroDin;
            aplica(s, *p, Op);
            if (Op.ColunasPercentuais)
                PosicioneColunaPercentual(R, Op.PrefixoColuna, p->FIELDNAME, p->PP_NOMUSU, p->PP_INDCOL);
        }
    }
    // Once all tables are applied, the "AAA"-marked percent entries are sorted into place and
    // their marks removed, before the final renumbering.
    if (Op.ColunasPercentuais)
        OrdeneColunasPercentuais(R, Op.PrefixoColuna, Op.PrefixoExpressao);
    ReordeneINDCOL(R, Op.log);
}

void AplicaColunasV1(const TDocumentoAnalise &Doc, TRegistroPropColuna &R)
{
    for (int i = 0; i < Doc.CamposV1.size(); ++i) {
        TPropriedadesColuna *p = ObtemPropColuna(R, Doc.CamposV1[i]);
        if (!p)
            continue;
        // The old grid measured in sixths of a character; halves go to the even neighbour.
        p->PP_LARGURA = int(std::nearbyint(LeInteiroEstrito(Doc.LargurasV1.value(i)) / 6.0));
        // The position is the field's index in CamposV1 even when earlier fields had no entry, so
        // gaps can remain.
        p->PP_INDCOL = i;
    }
}

void PosicioneColunaPercentual(TRegistroPropColuna &R, const QString &PrefixoColuna, const QString &FieldName,
                               const QString &CaptionBase, int PosicaoBase)
{
    // Every digit of FieldName is collected, e.g. "COLUNA12" with prefix "COLUNA" targets
    // "COLUNAPER12".
    QString digitos;
    for (const QChar c : FieldName)
        if (c.isDigit())
            digitos += c;
    TPropriedadesColuna *p = R.Find(PrefixoColuna + QStringLiteral("PER") + digitos);
    if (!p)
        return;
    // The base position plus one can tie with the column that follows the base; the "AAA" mark
    // sorts first, because the sort key is position then field name.
    p->PP_INDCOL = PosicaoBase + 1;
    p->FIELDNAME.prepend(QStringLiteral("AAA"));
    // A percent column with saved break properties keeps its own caption.
    if (!p->PropriedadesDaQuebra)
        p->PP_NOMUSU = QStringLiteral("(%) ") + CaptionBase;
}

void OrdeneColunasPercentuais(TRegistroPropColuna &R, const QString &PrefixoColuna, const QString &PrefixoExpressao)
{
    QStringList textos;
    // Sort key: the position padded to three digits, then the field name, e.g. position 5 and
    // "AAACOLUNAPER3" give "005AAACOLUNAPER3".
    for (const auto &e : R)
        textos << QString::number(e.Objeto->PP_INDCOL).rightJustified(3, QLatin1Char('0')) + e.Objeto->FIELDNAME;
    textos.sort();
    for (int i = 0; i < textos.size(); ++i) {
        const QString &t = textos[i];
        // Searching for the prefix skips the padding and any mark: "005AAACOLUNAPER3" yields
        // "COLUNAPER3". Entries holding neither prefix keep their positions.
        qsizetype de = t.indexOf(PrefixoColuna);
        if (de < 0)
            de = t.indexOf(PrefixoExpressao);
        if (de < 0)
            continue;
        TPropriedadesColuna *p = R.Find(t.mid(de));
        if (!p)
            continue;
        // i counts every sorted entry, including skipped ones, so gaps can remain until
        // ReordeneINDCOL.
        p->PP_INDCOL = i;
        if (p->FIELDNAME.startsWith(QLatin1String("AAA")))
            p->FIELDNAME.remove(0, 3);
    }
}

void ReordeneINDCOL(TRegistroPropColuna &R, const std::function<void(const QString &)> &log)
{
    if (log) {
        log(QStringLiteral("_ReordeneINDCOL - INICIO"));
        log(QStringLiteral("Para reordenar a sequencia das posicoes das colunas no caso de colunas a mais ou a menos ou "
                           "sintezes"));
    }
    QList<TPropriedadesColuna *> ps;
    // Only positions 0..999998 take part; any other value is left untouched.
    for (const auto &e : R)
        if (e.Objeto->PP_INDCOL >= 0 && e.Objeto->PP_INDCOL < 999999)
            ps << e.Objeto.get();
    // A stable sort keeps registry order among equal positions, so two entries at 3 stay in
    // registry order and become consecutive.
    std::stable_sort(ps.begin(), ps.end(),
                     [](const TPropriedadesColuna *a, const TPropriedadesColuna *b) { return a->PP_INDCOL < b->PP_INDCOL; });
    for (int i = 0; i < ps.size(); ++i)
        ps[i]->PP_INDCOL = i;
    if (log)
        log(QStringLiteral("_ReordeneINDCOL - FIM"));
}

QList<TRegraAnalise> RegrasAplicaveis(const TDocumentoAnalise &Doc, const TRegistroPropColuna &R,
                                      const std::function<void(const QString &)> &log)
{
    QList<TRegraAnalise> r;
    // An empty result marks a column that is not found, which the keep-test below rejects.
    auto campo = [&](const QString &n) {
        const TPropriedadesColuna *p = procure(R, n);
        return p ? p->FIELDNAME : QString();
    };
    for (int i = 0; i < Doc.Regras.size(); ++i) {
        TRegraAnalise g = Doc.Regras[i];
        if (!g.AcaoColuna.contains(QLatin1String("EXPRES")) && g.AcaoColuna != QLatin1String("Todos"))
            g.AcaoColuna = campo(g.AcaoColuna);
        if (!g.Coluna.contains(QLatin1String("EXPRES")))
            g.Coluna = campo(g.Coluna);
        if (!g.VcColuna.isEmpty())
            g.VcColuna = campo(g.VcColuna);
        // A rule needs its action and tested columns; one compared against a column (ValCol "C")
        // also needs VcColuna found.
        if (!g.AcaoColuna.isEmpty() && (!g.VcColuna.isEmpty() || g.ValCol != QLatin1String("C")) && !g.Coluna.isEmpty())
            r << g;
        else if (log)
            log(QStringLiteral("_CarregueRegras - Regra %1 do formato nao pode ser incluida porque uma coluna não foi "
                               "encontrada.")
                    .arg(g.NumeroV1 > 0 ? g.NumeroV1 : i + 1)
                + (g.NumeroV1 > 0 ? QStringLiteral(" Obs: Cada linha do formato corresponde a duas regras.") : QString()));
    }
    return r;
}

void AplicaPropriedadesConsultaAnalise(const TDocumentoAnalise &Doc, TPropriedadesConsulta &Destino)
{
    // Only these settings are copied; the cartesian and outer-join options are not carried to
    // Destino.
    Destino.TITULO = Doc.Consulta.Titulo;
    Destino.COMENTARIO = Doc.Consulta.Comentario;
    Destino.ZEBRADO = Doc.Consulta.Zebrado;
    Destino.CORZEBRADO = Doc.Consulta.CorZebrado;
    Destino.QTDCOLUNASCONGELADAS = Doc.Consulta.ColunasCongeladas;
    Destino.MOSTRARORIGEM = Doc.Consulta.MostrarOrigem;
    Destino.MEMBROSSELECIONADOS = Doc.Consulta.MembrosSelecionados;
}

ombrix::relatorio::TOpcoesDocumento OpcoesDocumentoAnalise(const TImpressaoAnalise &Impressao, bool Servidor)
{
    ombrix::relatorio::TOpcoesDocumento o;
    auto grupo = [&](const char *Nome) -> const TValoresXml * {
        for (const auto &e : Impressao.Exportacao)
            if (e.first == QLatin1String(Nome))
                return &e.second;
        return nullptr;
    };
    // The first group with a matching name is the one read.
    if (const TValoresXml *html = grupo("HTML"))
        o.HtmlArquivoUnico = ValorDe(*html, QStringLiteral("SINGLEFILE")) == QLatin1String("S");
    // On a server the HTML export is always one file, whatever the group says.
    if (Servidor)
        o.HtmlArquivoUnico = true;
    if (const TValoresXml *jpeg = grupo("JPEG")) {
        o.QualidadeJpeg = LeInteiroPadrao(ValorDe(*jpeg, QStringLiteral("QUALITY")), 100);
        o.JpegProgressivo = ValorDe(*jpeg, QStringLiteral("PROGRESSIVEENCODING")) == QLatin1String("S");
    }
    if (const TValoresXml *bmp = grupo("BMP"))
        o.Monocromatico = ValorDe(*bmp, QStringLiteral("MONOCHROME")) == QLatin1String("S");
    return o;
}

QList<TPropriedadesColunaQuebra> PropriedadesQuebraAnalise(const TDocumentoAnalise &Doc)
{
    QList<TPropriedadesColunaQuebra> r;
    // Without a "_PER" table the list is empty.
    const TTabelaAnalise *t = Doc.Tabela(QStringLiteral("_PER"));
    if (!t)
        return r;
    for (const TColunaPercentualAnalise &c : t->Percentuais) {
        TPropriedadesColunaQuebra q;
        q.NOMEORIGEM = c.NomeOrigem;
        q.DESCRICAO = c.Descricao;
        q.ALINHAMENTO = c.Alinhamento;
        q.ITALICO = c.Italico;
        q.NEGRITO = c.Negrito;
        q.LARGURA = quint8(LeInteiroEstrito(c.Largura));
        q.NUMDEC = quint8(LeInteiroEstrito(c.NumDec));
        q.EhTOTALIZAVEL = c.Totalizavel;
        q.EhVISIVEL = c.Visivel;
        q.TIPFIL = c.TipFil;
        const QString cor = c.Cor.value_or(QString()), fundo = c.CorFundo.value_or(QString());
        // An empty colour text marks "no colour" and leaves COR unassigned.
        q.SemCor = cor.isEmpty();
        if (!q.SemCor)
            q.COR = LeInteiroEstrito(cor);
        q.SemCorFundo = fundo.isEmpty();
        if (!q.SemCorFundo)
            q.CORFUNDO = LeInteiroEstrito(fundo);
        r << q;
    }
    return r;
}

QList<TColunaPercentualAnalise> ColunasPercentuaisAnalise(const TRegistroPropColuna &R)
{
    QList<TColunaPercentualAnalise> r;
    for (const auto &e : R) {
        const TPropriedadesColuna &p = *e.Objeto;
        // Percent entries are chosen by "COLUNAPER" in the field name, in any case.
        if (!p.FIELDNAME.contains(QLatin1String("COLUNAPER"), Qt::CaseInsensitive))
            continue;
        TColunaPercentualAnalise c;
        // The base is found by removing "PER" from NOMCPO, e.g. "COLUNAPER3" gives "COLUNA3"; with
        // no base found, NomeOrigem is empty.
        const TPropriedadesColuna *base = ObtemPropColuna(R, QString(p.NOMCPO).remove(QLatin1String("PER"), Qt::CaseInsensitive));
        c.NomeOrigem = base ? base->NOMCPO : QString();
        c.Descricao = p.PP_NOMUSU;
        c.Alinhamento = p.PP_ALINHA;
        // A null colour is left absent, which PropriedadesQuebraAnalise reads back as "no colour".
        if (!p.PP_CORFONNULL)
            c.Cor = QString::number(p.PP_CORFON);
        if (!p.PP_CORFUNNULL)
            c.CorFundo = QString::number(p.PP_CORFUN);
        c.Negrito = p.PP_NEGRITO;
        c.Italico = p.PP_ITALICO;
        c.Largura = QString::number(p.PP_LARGURA);
        c.NumDec = QString::number(p.PP_NUMDEC);
        c.Totalizavel = p.PP_TOTAL;
        c.Visivel = p.PP_VISIVEL;
        c.TipFil = p.PP_TIPFIL;
        r << c;
    }
    return r;
}
