#include "query/qvufrom.h"

#include "core/qvufnger_log.h"
#include "platform/erro.h"
#include "query/qvumodeloconsulta.h"

#include <QRegularExpression>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString Recuo = QStringLiteral("     "); // five blanks before each joined table

bool temMarca(const QString &Marca, QChar Letra)
{
    return Marca.contains(Letra, Qt::CaseInsensitive);
}

// The text on one line: every line break (CR LF, or a lone LF or CR) becomes a blank.
QString emUmaLinha(QString Texto)
{
    Texto.replace(CRLF, QStringLiteral(" "));
    Texto.replace(QLatin1Char('\n'), QLatin1Char(' '));
    Texto.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return Texto;
}

QString nomeTabela(const TDicionario &Dicionario, const QString &Codigo)
{
    const TTabelaDicionario *t = Dicionario.Tabela(Codigo);
    return t ? QStringLiteral("%1 (%2)").arg(t->NOMTAB, Codigo) : Codigo;
}

const TTabelaDicionario &tabelaOuErro(const TDicionario &Dicionario, const QString &Codigo)
{
    const TTabelaDicionario *t = Dicionario.Tabela(Codigo);
    if (!t)
        throw ombrix::Erro(QStringLiteral("A tabela %1 não existe no dicionário.").arg(Codigo));
    return *t;
}

class TMontadorFrom
{
public:
    TMontadorFrom(const TDicionario &Dicionario, const QStringList &Fontes, TCodigoDialeto Dialeto, bool Bloquear)
        : m_dic(Dicionario), m_fontes(Fontes), m_oracle(Dialeto == TCodigoDialeto::Oracle), m_bloquear(Bloquear)
    {
    }

    TResultadoFrom Monta()
    {
        m_r.cProcessadas = QStringLiteral("-");
        const int ultimo = int(m_fontes.size()) - 1;
        for (int i = 0; i < m_fontes.size(); ++i) {
            QString resultado;
            MontaFrom(m_fontes[i], {}, resultado, {}, {}, {}, ultimo, {}, false);
            if (resultado.isEmpty())
                continue;
            if (m_r.cFrom.isEmpty())
                m_r.cFrom = resultado;
            else if (m_oracle)
                m_r.cFrom += QLatin1Char(',') + CRLF + resultado;
            else if (m_bloquear)
                throw ombrix::Erro(QStringLiteral("A tabela %1 não se relaciona com as tabelas anteriores da "
                                                  "consulta: a consulta formaria um produto cartesiano.")
                                       .arg(nomeTabela(m_dic, m_fontes[i])));
            else
                m_r.cFrom += CRLF + Recuo + QStringLiteral("cross join ") + resultado;
        }
        if (!m_oracle)
            m_r.cFrom.remove(QLatin1Char('"'));
        return m_r;
    }

private:
    bool processada(const QString &Codigo) const
    {
        return m_r.cProcessadas.contains(QLatin1Char('-') + Codigo + QLatin1Char('-'));
    }

    // The relation row (CODORI = Ori, CODDES = Des), first in index order; null when none.
    const TRelacaoDicionario *relacao(const QString &Ori, const QString &Des) const
    {
        for (const TRelacaoDicionario *r : m_dic.RelacoesDeOrigem(Ori))
            if (r->CODDES == Des)
                return r;
        return nullptr;
    }

    // The table's entry: a quote, prefix, PATH, a quote and a blank.
    QString entrada(const TTabelaDicionario &Tabela) const
    {
        return QLatin1Char('"') + ObtemCaminhoTabela(m_dic, Tabela.CODTAB, false) + Tabela.PATH +
               QStringLiteral("\" ");
    }

    void marcaOpcional(const QString &Tabela)
    {
        if (!m_r.Opcional(Tabela))
            m_r.cOpcionais += Tabela + QLatin1Char('-');
    }

    // Oracle's form of an outer join: a filter on a table that may be missing carries that
    // table's marks, so it is a condition of its join and does not drop the rows the join
    // keeps. Oracle takes no mark inside an "or", an "in" or a subquery: such a filter
    // stays as written.
    QString filtroDasOpcionais(QString Filtro) const
    {
        if (!m_oracle || Filtro.trimmed().isEmpty())
            return Filtro;
        static const QRegularExpression literal(QStringLiteral("'[^']*'"));
        static const QRegularExpression semMarca(QStringLiteral("\\b(or|in|select)\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
        if (QString(Filtro).remove(literal).contains(semMarca))
            return Filtro;
        for (const QString &t : m_r.cOpcionais.split(QLatin1Char('-'), Qt::SkipEmptyParts))
            Filtro = MarcaJuncaoExterna(Filtro, t);
        return Filtro;
    }

    // A filter of the dictionary joins the others between parentheses of its own: whatever
    // it holds stays one condition of the statement.
    void acrescentaFiltro(const QString &Filtro)
    {
        if (Filtro.trimmed().isEmpty())
            return;
        if (!m_r.cFiltroBase.isEmpty())
            m_r.cFiltroBase += QStringLiteral(" AND ");
        m_r.cFiltroBase += EntreParenteses(Filtro);
    }

    void MontaFrom(const QString &Tabela, QString OnEntrada, QString &Resultado, const QString &Pai,
                   const QString &MarcaPai, const QString &FiltroRelacao, int UltimoIndice,
                   const QString &Intermediaria, bool Opcional, const QString &OnDestino = {})
    {
        GravaLog(QStringLiteral("MontaFrom - Incluindo a tabela intermediária no relaciomamento NxN"));
        if (!Intermediaria.isEmpty() && !processada(Intermediaria)) {
            m_r.cProcessadas += Intermediaria + QLatin1Char('-');
            if (Opcional)
                marcaOpcional(Intermediaria);
            const TTabelaDicionario &x = tabelaOuErro(m_dic, Intermediaria);
            if (m_oracle)
                Resultado += entrada(x) + Intermediaria + QLatin1Char(',') + CRLF + Recuo;
            else
                Resultado += QLatin1Char(' ') + entrada(x) + Intermediaria;
            const TRelacaoDicionario *r = relacao(Tabela, Intermediaria);
            if (!r)
                r = relacao(Intermediaria, Tabela);
            if (r && m_oracle) {
                if (!m_r.cJuncoes.isEmpty())
                    m_r.cJuncoes += QStringLiteral(" and ");
                m_r.cJuncoes += EntreParenteses(emUmaLinha(r->REL_ON));
            } else if (r) {
                Resultado += OnEntrada;
                OnEntrada = QStringLiteral(" ON ") + EntreParenteses(emUmaLinha(r->REL_ON));
            } else if (!m_oracle && !OnDestino.trimmed().isEmpty()) {
                // No row of its own links the table to the intermediate one: the relation's
                // own second condition does.
                Resultado += OnEntrada;
                OnEntrada = QStringLiteral(" ON ") + EntreParenteses(emUmaLinha(OnDestino));
            } else if (!m_oracle) {
                // The intermediate table would be joined without a condition.
                throw ombrix::Erro(QStringLiteral("Não há relacionamento entre as tabelas %1 e %2, que é a "
                                                  "intermediária do relacionamento de muitos para muitos.")
                                       .arg(nomeTabela(m_dic, Tabela), nomeTabela(m_dic, Intermediaria)));
            }
        }

        GravaLog(QStringLiteral("MontaFrom - Se a fonte ja estiver na lista processada nao faz nada"));
        if (processada(Tabela))
            return;
        GravaLog(QStringLiteral("MontaFrom - Adciona a nova tabela a lista das ja processadas"));
        m_r.cProcessadas += Tabela + QLatin1Char('-');
        if (Opcional)
            marcaOpcional(Tabela);
        const TTabelaDicionario &t = tabelaOuErro(m_dic, Tabela);
        // The filters of a table joined by its own outer join belong to that join: in the
        // WHERE clause they would drop the rows that it keeps without a partner.
        const bool filtrosNaJuncao = Opcional && !m_oracle && Intermediaria.isEmpty() && !OnEntrada.isEmpty();

        const QString entradaSemOn = OnEntrada.startsWith(QLatin1String(" ON ")) ? OnEntrada.mid(4) : OnEntrada;
        QString apelido;
        if (m_oracle) {
            apelido = Tabela;
        } else {
            apelido = Tabela.leftJustified(4) + OnEntrada;
            OnEntrada.clear();
        }
        GravaLog(QStringLiteral("MontaFrom - se for interbase entao juntar fonte origem com relon e limpar relon"));

        if (t.PATH == QLatin1String("PARAMETROS")) {
            QString parame = t.PARAME;
            const qsizetype doisPontos = parame.indexOf(QLatin1Char(':'));
            if (doisPontos >= 0)
                parame.replace(doisPontos, 1, QLatin1Char('!') + Tabela + QLatin1Char('!'));
            Resultado += QStringLiteral(" (") + parame + QStringLiteral(") ") + apelido;
        } else {
            // An optional table's many-to-many destination must not drop the rows that
            // the outer join of its intermediate table keeps.
            if (!m_oracle && !Intermediaria.isEmpty())
                Resultado += Opcional ? QStringLiteral(" left join ") : QStringLiteral(" inner join ");
            if (filtrosNaJuncao) {
                QString filtros;
                for (const QString &f : {t.FILBAS, FiltroRelacao})
                    if (!f.trimmed().isEmpty())
                        filtros += QStringLiteral(" AND ") + EntreParenteses(emUmaLinha(f));
                // " ON (condition) AND (filter)": the condition came between parentheses.
                if (!filtros.isEmpty())
                    apelido = Tabela.leftJustified(4) + QStringLiteral(" ON ") + entradaSemOn + filtros;
            }
            Resultado += entrada(t) + apelido;
            if (!filtrosNaJuncao) {
                acrescentaFiltro(filtroDasOpcionais(t.FILBAS));
                acrescentaFiltro(filtroDasOpcionais(FiltroRelacao));
            }
        }

        if (m_oracle && !OnEntrada.isEmpty()) {
            if (!m_r.cJuncoes.isEmpty() && OnEntrada.left(5).toUpper() != QLatin1String(" AND "))
                m_r.cJuncoes += CRLF + QStringLiteral(" and ");
            m_r.cJuncoes += OnEntrada + CRLF;
        }

        if (!m_r.Identificacao.isEmpty())
            m_r.Identificacao += QStringLiteral(" X ");
        m_r.Identificacao += t.NOMTAB;

        GravaLog(QStringLiteral("MontaFrom - Loop dos relacionamentos"));
        for (int i = 0; i <= UltimoIndice && i < m_fontes.size(); ++i) {
            const QString &s = m_fontes[i];
            if (processada(s))
                continue;
            GravaLog(QStringLiteral("MontaFrom - Se a tabela ainda nao esta na lista ja processada, procura o "
                                    "relacionamento e inclui"));
            bool origem = true; // the current table is the relation's origin
            const TRelacaoDicionario *r = relacao(Tabela, s);
            if (!r) {
                origem = false;
                r = relacao(s, Tabela);
            }
            if (!r)
                continue;
            // The marks of the new table's end and of the current table's end.
            const QString &marcaNova = origem ? r->RELDES : r->RELORI;
            const QString &marcaAtual = origem ? r->RELORI : r->RELDES;
            const QString sentido = origem ? QStringLiteral("I") : QStringLiteral("II");
            QString palavra = QStringLiteral(" inner ");
            bool segue = false;
            if (m_bloquear)
                GravaLog(QStringLiteral("MontaFrom - Trata bifurcacao,cartesiano ") + sentido);
            if (m_bloquear && temMarca(MarcaPai, QLatin1Char('N')) && temMarca(marcaNova, QLatin1Char('N'))) {
                GravaLog(QStringLiteral("MontaFrom - Produto cartesiano (%1) entre: %2 - N - %3 - N - %4")
                             .arg(origem ? QStringLiteral("1") : QStringLiteral("2"), Pai, r->CODDES, r->CODORI),
                         true, true);
            } else {
                GravaLog(QStringLiteral("MontaFrom - Nao eh um produto cartesiano ") + sentido);
                segue = true;
                if (temMarca(marcaNova, QLatin1Char('0')))
                    palavra = QStringLiteral(" left ");
                else if (temMarca(marcaAtual, QLatin1Char('0')))
                    palavra = QStringLiteral(" right ");
            }
            // Below an optional table everything may be missing: an inner join of a table
            // hanging off it would drop the rows its own outer join keeps, so that table is
            // joined by a left join too (Oracle: its columns get the marks). A right join
            // makes the tables written before it optional, the current one included.
            const bool atualOpcional = Opcional || m_r.Opcional(Tabela);
            if (segue && atualOpcional && palavra == QLatin1String(" inner "))
                palavra = QStringLiteral(" left ");
            const bool filhoOpcional = segue && (atualOpcional || palavra == QLatin1String(" left "));
            // The filters already bound for the WHERE clause belong to the tables before a
            // right join: they go into its ON condition (ANSI form), where they no longer
            // drop the rows it keeps.
            QString filtrosAntes;
            if (segue && palavra == QLatin1String(" right ")) {
                for (const QString &p : m_r.cProcessadas.split(QLatin1Char('-'), Qt::SkipEmptyParts))
                    marcaOpcional(p);
                if (!m_oracle) {
                    filtrosAntes = emUmaLinha(m_r.cFiltroBase);
                    m_r.cFiltroBase.clear();
                } else {
                    m_r.cFiltroBase = filtroDasOpcionais(m_r.cFiltroBase);
                }
            }

            QString condicao2 = r->RELON_DES;
            if (!m_dic.TemRelonDes()) {
                condicao2 = QStringLiteral("*** Coluna RELON_DES não foi encontrada!") + CRLF;
                GravaLog(origem ? QStringLiteral("MontaFrom - Coluna RELON_DES nao encontrada!")
                                : QStringLiteral("MontaFrom - Coluna RELON_DES nao encontrada"),
                         true, true);
            }
            GravaLog(QStringLiteral("MontaFrom - Verficando relacao NxN"));
            QString intermediaria;
            if (r->MuitosParaMuitos())
                intermediaria = r->RELNXN.trimmed();
            else
                condicao2.clear();
            if (!segue)
                continue;

            QString filho;
            if (m_oracle) {
                QString on = EntreParenteses(r->REL_ON);
                if (!condicao2.isEmpty())
                    on += QStringLiteral(" AND ") + EntreParenteses(condicao2);
                // The outer join of an optional end: Oracle marks that table's columns.
                if (!on.contains(QStringLiteral("(+)")) && palavra != QLatin1String(" inner "))
                    on = MarcaJuncaoExterna(on, palavra == QLatin1String(" left ") ? s : Tabela);
                MontaFrom(s, emUmaLinha(on), filho, Tabela, marcaAtual, r->FILTRO, UltimoIndice, intermediaria,
                          filhoOpcional);
                Resultado += QLatin1Char(',') + CRLF + Recuo + filho;
            } else {
                // Many to many: the intermediate table joins the table already written
                // (the relation's first condition from its origin, the second from its
                // destination) and the new table joins the intermediate one by the other.
                const QString segunda = m_dic.TemRelonDes() ? r->RELON_DES : QString();
                const bool inverte = !intermediaria.isEmpty() && !origem && !segunda.trimmed().isEmpty();
                QString on = inverte ? segunda : r->REL_ON;
                on.remove(QStringLiteral("(+)"));
                QString onDestino = intermediaria.isEmpty() ? QString() : inverte ? r->REL_ON : segunda;
                onDestino.remove(QStringLiteral("(+)"));
                // The relation's own filter is a condition of that outer join too.
                QString filtroRelacao = r->FILTRO;
                if (palavra == QLatin1String(" right ")) {
                    QString filtros;
                    if (!filtroRelacao.trimmed().isEmpty())
                        filtros += QStringLiteral(" AND ") + EntreParenteses(emUmaLinha(filtroRelacao));
                    // the base filters came each between parentheses already
                    if (!filtrosAntes.trimmed().isEmpty())
                        filtros += QStringLiteral(" AND ") + filtrosAntes;
                    on = EntreParenteses(filtros.isEmpty() ? on : emUmaLinha(on)) + filtros;
                    filtroRelacao.clear();
                } else {
                    on = EntreParenteses(on);
                }
                MontaFrom(s, QStringLiteral(" ON ") + on, filho, Tabela, marcaAtual, filtroRelacao, UltimoIndice,
                          intermediaria, filhoOpcional, onDestino);
                Resultado += CRLF + Recuo + palavra + QStringLiteral("join ") + filho;
            }
        }
    }

    const TDicionario &m_dic;
    const QStringList m_fontes;
    const bool m_oracle;
    const bool m_bloquear;
    TResultadoFrom m_r;
};

} // namespace

QString EntreParenteses(const QString &Condicao)
{
    return QLatin1Char('(') + Condicao.trimmed() + QLatin1Char(')');
}

QString MarcaJuncaoExterna(const QString &Condicao, const QString &Tabela)
{
    // Outside quotes, each "TABLE.COLUMN" of the table not yet followed by "(+)".
    const QRegularExpression coluna(QStringLiteral("(?<![A-Za-z0-9_$#.\"])") + QRegularExpression::escape(Tabela)
                                        + QStringLiteral("\\.[A-Za-z_][A-Za-z0-9_$#]*(?!\\s*\\(\\+\\))(?![A-Za-z0-9_$#(])"),
                                    QRegularExpression::CaseInsensitiveOption);
    QString r;
    qsizetype de = 0;
    bool aspas = false;
    for (qsizetype i = 0; i <= Condicao.size(); ++i) {
        if (i < Condicao.size() && Condicao[i] != QLatin1Char('\''))
            continue;
        const QString trecho = Condicao.mid(de, i - de);
        if (aspas) {
            r += trecho;
        } else {
            qsizetype copiado = 0;
            for (auto it = coluna.globalMatch(trecho); it.hasNext();) {
                const auto m = it.next();
                r += trecho.mid(copiado, m.capturedEnd() - copiado) + QStringLiteral("(+)");
                copiado = m.capturedEnd();
            }
            r += trecho.mid(copiado);
        }
        if (i < Condicao.size())
            r += QLatin1Char('\'');
        aspas = !aspas;
        de = i + 1;
    }
    return r;
}

QString ObtemCaminhoTabela(const TDicionario &Dicionario, const QString &Tabela, bool IncluiPath)
{
    const TTabelaDicionario &t = tabelaOuErro(Dicionario, Tabela);
    QString prefixo;
    if (t.APELID.contains(QLatin1Char('\\'))) {
        prefixo = t.APELID;
        if (!prefixo.endsWith(QLatin1Char('\\')))
            prefixo += QLatin1Char('\\');
    }
    return IncluiPath ? prefixo + t.PATH : prefixo;
}

TResultadoFrom MontaFrom(const TDicionario &Dicionario, const QStringList &Fontes, TCodigoDialeto Dialeto,
                         bool BloquearCartesiano)
{
    return TMontadorFrom(Dicionario, Fontes, Dialeto, BloquearCartesiano).Monta();
}

TResultadoFrom MontaFrom(const TDicionario &Dicionario, const TModeloConsulta &Modelo, TCodigoDialeto Dialeto)
{
    return MontaFrom(Dicionario, Modelo.CodigosFontes(), Dialeto, Modelo.BLOQUEARCARTESIANO);
}
