#include "query/qvucondicoes.h"

#include "core/qvufnger_dialeto.h"
#include "platform/erro.h"
#include "query/qvucampos.h"
#include "query/qvufiltros.h"
#include "query/qvuoperadores.h"
#include "query/qvuselecao.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {

using F = TFragmentoSQL;

const QString Juncao = QStringLiteral("\r\nand ");

F M(const QVariant &v) { return F::Valor(v); }

bool Numerico(const QString &TipoCampo)
{
    return TipoCampo.size() == 1 && QStringLiteral("FGNS").contains(TipoCampo);
}

QString Rotulo(const TLinhaFiltro &Linha) { return Linha.Label.isEmpty() ? Linha.NomCpo : Linha.Label; }

// A typed number: with a "," the decimal comma ("." groups thousands), else "." is the
// decimal point. Whole numbers stay whole.
QVariant LeNumero(const TLinhaFiltro &Linha, const QString &Texto)
{
    QString t = Texto.trimmed();
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    if (!t.contains(QLatin1Char('.'))) {
        const qlonglong n = t.toLongLong(&ok);
        if (ok)
            return n;
    }
    const double d = t.toDouble(&ok);
    if (!ok || t.contains(QRegularExpression(QStringLiteral("[^0-9.+-]"))))
        throw ombrix::Erro(QStringLiteral("Número inválido em ") + Rotulo(Linha) + QStringLiteral(": ") + Texto,
                           ombrix::TipoErro::Conversao);
    return d;
}

// The flag and the operator of an interval's index: "S" compares the from value alone.
struct TComparacao {
    bool Unico = false;
    QString Operador;
};
TComparacao OperadorComparacao(int Indice, const QVariant &De, const QVariant &Ate)
{
    switch (Indice) {
    case 1: return {true, QStringLiteral(" = ")};
    case 2: return {true, QStringLiteral(" <> ")};
    case 3: return {false, De == Ate ? QStringLiteral(" = ") : QString()};
    case 4: return {false, QStringLiteral(" not ")};
    case 5: return {true, QStringLiteral(" < ")};
    case 6: return {true, QStringLiteral(" > ")};
    default: return {false, {}};
    }
}

// A comparison of the operand with one value, or with a range of two (an absent bound
// leaves the range open on its side).
F Compara(const QString &X, const TComparacao &C, const QVariant &De, const QVariant &Ate,
          const std::function<F(const QVariant &)> &Valor)
{
    const bool temDe = De.isValid(), temAte = Ate.isValid();
    const bool nega = C.Operador.contains(QStringLiteral("<>")) || C.Operador == QStringLiteral(" not ");
    if (C.Unico || De == Ate || !temDe || !temAte) {
        if (C.Unico || De == Ate) {
            if (!temDe)
                return {};
            QString op = C.Operador.isEmpty() ? QStringLiteral(" = ") : C.Operador;
            if (op == QStringLiteral(" not "))
                op = QStringLiteral(" <> ");
            return F(X + op) + Valor(De);
        }
        if (temDe)
            return F(X + (nega ? QStringLiteral(" < ") : QStringLiteral(" >= "))) + Valor(De);
        return F(X + (nega ? QStringLiteral(" > ") : QStringLiteral(" <= "))) + Valor(Ate);
    }
    return F(X + (nega ? QStringLiteral(" not") : QString()) + QStringLiteral(" between ")) + Valor(De) +
           F(QStringLiteral(" and ")) + Valor(Ate);
}

QString Preenche(const QString &Texto, const QString &Filtro, int Tamanho)
{
    if (Filtro == QStringLiteral("N"))
        return Texto.leftJustified(Tamanho, QLatin1Char(' '));
    if (Filtro == QStringLiteral("0"))
        return Texto.rightJustified(Tamanho, QLatin1Char('0'));
    if (Filtro == QStringLiteral("9"))
        return Texto.rightJustified(Tamanho, QLatin1Char(' '));
    return Texto;
}

// Text rows: a like-pattern built here, bound.
F CondicaoTexto(const TLinhaFiltro &L, const QString &X, const TContextoSessao &Ctx, const TOpcoesCondicao &O,
                bool &ComValor)
{
    const QString t = L.ValorDe.toString();
    if (t.trimmed().isEmpty())
        return {};
    ComValor = true;
    const int i = L.Operador;
    if (Numerico(L.TipoCampo)) {
        // The number's text form is compared, so that every server takes "like".
        LeNumero(L, t);
        const QString cx = Ctx.codigo() == TCodigoDialeto::PostgreSQL
                               ? QStringLiteral("CAST(") + X + QStringLiteral(" AS VARCHAR)")
                               : X;
        if (i == 1)
            return F(cx + QStringLiteral(" like ")) + M(t.trimmed());
        if (i == 2)
            return F(QStringLiteral("(") + X + QStringLiteral(" is null or ") + cx + QStringLiteral(" not like ")) +
                   M(t.trimmed()) + F(QStringLiteral(") "));
        return {};
    }
    if (i < 1 || i > 4)
        return {};
    QString v = t + QLatin1Char('%');
    if (i == 2 || i == 4)
        v = L.TipoCampo == QStringLiteral("4")
                ? QLatin1Char('%') + t.trimmed().replace(QLatin1Char(' '), QLatin1Char('%')) + QLatin1Char('%')
                : QLatin1Char('%') + v;
    if (!O.Diferenciar)
        v = v.toUpper();
    const QString cx = O.Diferenciar ? X : QStringLiteral("upper(") + X + QLatin1Char(')');
    if (i <= 2)
        return F(cx + QStringLiteral(" like ")) + M(v);
    if (O.Descreve)
        return F(QStringLiteral("(") + X + QStringLiteral(" is null or not(") + cx + QStringLiteral(" like ")) + M(v) +
               F(QStringLiteral(")) "));
    return F(QStringLiteral("(") + X + QStringLiteral(" is null or ") + cx + QStringLiteral(" not like ")) + M(v) +
           F(QStringLiteral(") "));
}

// Interval edits: numbers parsed, texts padded as the column stores them.
F CondicaoIntervalo(const TLinhaFiltro &L, const QString &X, bool &ComValor)
{
    const QString de = L.ValorDe.toString().trimmed(), ate = L.ValorAte.toString().trimmed();
    if (de.isEmpty() && ate.isEmpty())
        return {};
    ComValor = true;
    const bool texto = L.TipoCampo == QStringLiteral("A");
    const bool digitos = L.Filtro == QStringLiteral("N") || L.Filtro == QStringLiteral("0") ||
                         L.Filtro == QStringLiteral("9");
    auto valor = [&](const QString &s) -> QVariant {
        if (s.isEmpty())
            return {};
        return texto ? QVariant(Preenche(s, L.Filtro, L.TamCpo)) : LeNumero(L, s);
    };
    QVariant a = valor(de), b = valor(ate);
    const TComparacao c = OperadorComparacao(L.Operador, a, b);
    if (c.Unico)
        b = a;
    if (a.isValid() && b.isValid()) {
        const bool troca = texto && !digitos ? b.toString() < a.toString()
                                             : b.toString().trimmed().toDouble() < a.toString().trimmed().toDouble();
        if (troca)
            std::swap(a, b);
    }
    return Compara(X, c, a, b, M);
}

// The two hours of an hour row, in order (an empty one is midnight); false when neither
// is set, so the row does not filter.
bool HorasDaLinha(const TLinhaFiltro &L, QTime &T1, QTime &T2)
{
    T1 = L.ValorDe.toTime();
    T2 = L.ValorAte.toTime();
    auto zero = [](const QTime &t) { return !t.isValid() || t == QTime(0, 0); };
    if (zero(T1) && zero(T2))
        return false;
    if (!T1.isValid())
        T1 = QTime(0, 0);
    if (!T2.isValid())
        T2 = QTime(0, 0);
    if (T2 < T1)
        std::swap(T1, T2);
    return true;
}

// Hour rows: the time of day as hhmm.
F CondicaoHora(const TLinhaFiltro &L, const QString &X, const TContextoSessao &Ctx, bool &ComValor)
{
    QTime t1, t2;
    if (!HorasDaLinha(L, t1, t2))
        return {};
    ComValor = true;
    const bool oracle = Ctx.codigo() == TCodigoDialeto::Oracle;
    auto hhmm = [&](const QTime &t) -> QVariant {
        return oracle ? QVariant(t.toString(QStringLiteral("HHmm"))) : QVariant(t.hour() * 100 + t.minute());
    };
    const QVariant a = hhmm(t1), b = hhmm(t2);
    const TComparacao c = OperadorComparacao(L.Operador, a, b);
    auto valor = [&](const QVariant &v) {
        return oracle ? F(QStringLiteral("TO_DATE(")) + M(v) + F(QStringLiteral(", 'HH24:MI:SS')")) : M(v);
    };
    return Compara(GetFuncaoHORAMINUTO(Ctx.dialeto(), X), c, a, c.Unico ? a : b, valor);
}

// Date rows: the day's first second to the last one (or the pickers' times on a date-time
// column when they differ).
F CondicaoData(const TLinhaFiltro &L, const QString &X, const TContextoSessao &Ctx, bool &ComValor)
{
    auto le = [](const QVariant &v) {
        return v.userType() == QMetaType::QDateTime ? v.toDateTime() : QDateTime(v.toDate(), QTime(0, 0));
    };
    QDateTime d1 = le(L.ValorDe), d2 = le(L.ValorAte);
    if (!d1.date().isValid() && !d2.date().isValid())
        return {};
    ComValor = true;
    if (!L.MostraAte || !d2.date().isValid())
        d2.setDate(d1.date());
    if (!d1.date().isValid())
        d1.setDate(d2.date());
    if (!d2.time().isValid())
        d2.setTime(QTime(0, 0));
    if (!d1.time().isValid())
        d1.setTime(QTime(0, 0));
    if (d2.date() < d1.date()) {
        const QDate d = d1.date();
        d1.setDate(d2.date());
        d2.setDate(d);
    }
    if (L.TipoCampo != QStringLiteral("@") || d1.time() == d2.time()) {
        d1.setTime(QTime(0, 0));
        d2.setTime(QTime(23, 59, 59));
    }
    const int i = L.Operador;
    if (i == 37 || (i >= 40 && i <= 42))
        return F(X + QStringLiteral(" < ")) + M(d1);
    if (i == 38 || (i >= 44 && i <= 46))
        return F(X + QStringLiteral(" > ")) + M(d2);
    if (Ctx.codigo() == TCodigoDialeto::InterBase) {
        if (i == 2)
            return F(QStringLiteral("(") + X + QStringLiteral(" < ")) + M(d1) + F(QStringLiteral(" or ") + X + QStringLiteral(" >= ")) +
                   M(d2) + F(QStringLiteral(")"));
        return F(QStringLiteral("(") + X + QStringLiteral(" >= ")) + M(d1) + F(QStringLiteral(" and ") + X + QStringLiteral(" <= ")) +
               M(d2) + F(QStringLiteral(")"));
    }
    return F(X + (i == 2 ? QStringLiteral(" not") : QString()) + QStringLiteral(" between ")) + M(d1) +
           F(QStringLiteral(" and ")) + M(d2);
}

// A value-list item's condition with its quoted codes bound.
F Ligados(const QString &Condicao)
{
    static const QRegularExpression aspas(QStringLiteral("\"([^\"]*)\""));
    F f;
    qsizetype de = 0;
    for (auto it = aspas.globalMatch(Condicao); it.hasNext();) {
        const auto m = it.next();
        f += F(Condicao.mid(de, m.capturedStart() - de));
        f += M(m.captured(1));
        de = m.capturedEnd();
    }
    return f + F(Condicao.mid(de));
}

// What a domain or value-list row chose: each value (a domain code, a value list's
// condition) with its caption; the drop-down's item, or the values of the dialog.
struct TEscolhido {
    QString Valor, Legenda;
};
QList<TEscolhido> Escolhidos(const TLinhaFiltro &L)
{
    auto legenda = [](const QString &Item) { return Item.section(QLatin1Char('\t'), 0, 0); };
    QList<TEscolhido> r;
    if (!L.MultiplaEscolha) {
        if (L.ItemEscolhido >= 0 && L.ItemEscolhido < L.Itens.size())
            r.append({ValorDoItem(L.Itens.at(L.ItemEscolhido)), legenda(L.Itens.at(L.ItemEscolhido))});
        return r;
    }
    for (const QString &v : L.Selecionados) {
        QString t = v;
        for (const QString &item : L.Itens)
            if (ValorDoItem(item) == v) {
                t = legenda(item);
                break;
            }
        r.append({v, t});
    }
    return r;
}

// Domain and value-list rows: the chosen codes or conditions.
F CondicaoEscolha(const TLinhaFiltro &L, const QString &X, bool &ComValor)
{
    const bool lista = L.TipoFiltro.startsWith(QLatin1Char('V'));
    const QString item = L.Operadores.value(L.Operador);
    const bool exclusao = item == TextoMultiplaExclusao;
    const bool exceto = L.Operador == 2;
    auto codigo = [&](const QString &v) { return L.TipoCampo == QStringLiteral("A") ? M(v) : M(LeNumero(L, v)); };
    ComValor = L.Itens.size() != 1;
    const QList<TEscolhido> escolhidos = Escolhidos(L);
    if (escolhidos.isEmpty())
        return ComValor = false, F();
    if (!L.MultiplaEscolha) {
        const QString &v = escolhidos.constFirst().Valor;
        if (lista)
            return F(exceto ? QStringLiteral(" not ") : QString()) + Ligados(v);
        return F(X + (exceto ? QStringLiteral(" <> ") : QStringLiteral(" = "))) + codigo(v);
    }
    F valores(QStringLiteral("("));
    for (qsizetype k = 0; k < escolhidos.size(); ++k) {
        if (lista) {
            if (k)
                valores += F(exclusao ? QStringLiteral(" and ") : QStringLiteral(" or "));
            valores += F(exclusao ? QStringLiteral("NOT") : QString()) + Ligados(escolhidos.at(k).Valor);
        } else {
            if (k)
                valores += F(QStringLiteral(", "));
            valores += codigo(escolhidos.at(k).Valor);
        }
    }
    valores += F(QStringLiteral(")"));
    if (lista)
        return F(exceto ? QStringLiteral(" not ") : QString()) + valores;
    return F(X + (exclusao || exceto ? QStringLiteral(" not in ") : QStringLiteral(" in "))) + valores;
}

// The captions of a domain or value-list row's choice: the chosen item's, or those of the
// values chosen in the dialog.
QString LegendaEscolha(const TLinhaFiltro &L)
{
    QStringList r;
    for (const TEscolhido &e : Escolhidos(L))
        r << e.Legenda;
    return r.join(QStringLiteral(", "));
}

QString PrimeiroPontoVirgula(QString Texto)
{
    const qsizetype i = Texto.indexOf(QLatin1Char('.'));
    if (i >= 0)
        Texto[i] = QLatin1Char(',');
    return Texto;
}

QString TextoData(const QDateTime &D)
{
    return D.time() == QTime(0, 0) ? D.toString(QStringLiteral("dd/MM/yyyy"))
                                   : D.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The readable line of a row that filters, "" when it gives none. The texts of the values
// are those the user sees: typed texts, captions, dates as dd/mm/yyyy, hours as hh:mm.
QString Legenda(const TLinhaFiltro &L)
{
    const QString item = L.Operadores.value(L.Operador);
    const QString hint = L.Hint.isEmpty() ? Rotulo(L) : L.Hint;
    const int i = L.Operador;
    const QChar k = L.TipoFiltro.isEmpty() ? QChar() : L.TipoFiltro.at(0);
    if (!L.Parametro && (item == TextoVazio || item == TextoPreenchido))
        return QLatin1Char(' ') + hint + QStringLiteral(": ") + item;

    QString de, ate;       // the texts
    bool faixa = false;    // a range: the two values differ
    bool nega = false;     // the operator is " <> " or " not "
    if (k == QLatin1Char('D') || k == QLatin1Char('V')) {
        de = LegendaEscolha(L);
        if (de.isEmpty())
            return {};
        if (item == TextoMultiplaExclusao)
            de = QStringLiteral("Exceto ") + de;
        if (i == 2 && TipoExpressao(L.Campo) != 1)
            de = QLatin1Char('"') + de + QLatin1Char('"');
    } else if (k == QLatin1Char('I') && L.Filtro == QStringLiteral("H")) {
        QTime t1, t2;
        if (!HorasDaLinha(L, t1, t2))
            return {};
        const TComparacao c = OperadorComparacao(i, t1, t2);
        de = item + QLatin1Char(' ') + t1.toString(QStringLiteral("HH:mm"));
        ate = t2.toString(QStringLiteral("HH:mm"));
        faixa = !c.Unico && t1 != t2;
        nega = c.Operador == QStringLiteral(" <> ") || c.Operador == QStringLiteral(" not ");
    } else if (k == QLatin1Char('I') && FiltroData(L.Filtro)) {
        auto le = [](const QVariant &v) {
            return v.userType() == QMetaType::QDateTime ? v.toDateTime() : QDateTime(v.toDate(), QTime(0, 0));
        };
        QDateTime d1 = le(L.ValorDe), d2 = le(L.ValorAte);
        if (!d1.date().isValid() && !d2.date().isValid())
            return {};
        if (!L.MostraAte || !d2.date().isValid())
            d2 = d1;
        if (!d1.date().isValid())
            d1 = d2;
        if (d2.date() < d1.date())
            std::swap(d1, d2);
        de = TextoData(d1);
        ate = TextoData(d2);
        faixa = true; // the day's first and last second
        nega = i == 2;
        if (i == 37 || i == 38 || (i >= 40 && i <= 42) || (i >= 44 && i <= 46))
            return QLatin1Char(' ') + hint + QStringLiteral(": ") + item + QStringLiteral(" (") + de + QLatin1Char(')');
    } else if (k == QLatin1Char('I')) {
        auto ponto = [](QString t) {
            t = t.trimmed();
            const qsizetype v = t.indexOf(QLatin1Char(','));
            if (v >= 0)
                t[v] = QLatin1Char('.');
            return t;
        };
        de = ponto(L.ValorDe.toString());
        ate = ponto(L.ValorAte.toString());
        if (de.isEmpty() && ate.isEmpty())
            return {};
        const TComparacao c = OperadorComparacao(i, de, ate);
        if (c.Unico)
            ate = de;
        const bool digitos = L.Filtro == QStringLiteral("N") || L.Filtro == QStringLiteral("0") ||
                             L.Filtro == QStringLiteral("9");
        if (!de.isEmpty() && !ate.isEmpty() &&
            (digitos || L.TipoCampo != QStringLiteral("A") ? ate.toDouble() < de.toDouble() : ate < de))
            std::swap(de, ate);
        faixa = de != ate;
        nega = c.Operador == QStringLiteral(" <> ") || c.Operador == QStringLiteral(" not ");
    } else if (k == QLatin1Char('A') || k == QLatin1Char('L')) {
        const QString t = L.ValorDe.toString();
        if (t.trimmed().isEmpty())
            return {};
        static const QStringList numero{QString(), QStringLiteral("Somente "), QStringLiteral("Exceto ")};
        static const QStringList texto{QString(), QStringLiteral("Inicia com "), QStringLiteral("Contém "),
                                       QStringLiteral("Não inicia com "), QStringLiteral("Não Contém ")};
        de = (Numerico(L.TipoCampo) ? numero : texto).value(i) + QLatin1Char('"') + t + QLatin1Char('"');
    } else {
        return {};
    }

    if (L.Parametro) {
        const QString funcao = QLatin1Char(' ') + L.NomeFuncao + QLatin1Char(':');
        if (faixa) {
            if (nega)
                de = QStringLiteral("Não é de ") + de;
            return funcao + QLatin1Char(' ') + hint + QStringLiteral(": ") + de +
                   (item == TextoDiario ? QString() : QStringLiteral(" a ") + ate);
        }
        if (i == 2 || i == 5 || i == 6)
            de = item + QLatin1Char(' ') + de;
        return funcao + QStringLiteral("  ") + hint + QStringLiteral(": ") + de;
    }
    if (faixa) {
        if (nega)
            de = QStringLiteral("Não é de ") + de;
        return QLatin1Char(' ') + hint + QStringLiteral(": ") + PrimeiroPontoVirgula(de) +
               (item == TextoDiario ? QString() : QStringLiteral(" a ") + PrimeiroPontoVirgula(ate));
    }
    if ((L.TipoCampo == QStringLiteral("A") || Numerico(L.TipoCampo)) && (i == 2 || i == 5 || i == 6))
        de = item + QLatin1Char(' ') + de;
    return QLatin1Char(' ') + hint + QStringLiteral(": ") + PrimeiroPontoVirgula(de);
}

// Firebird gives a bound parameter the type of what it meets: in "CLI.UF like ?" a
// VARCHAR(2), to which a longer text is cut, so "SP%" would look for "SP". Each text value
// is cast to a VARCHAR as wide as itself (at least 1; at most what a UTF-8 VARCHAR holds).
F TextosComLargura(const F &Condicao, const TContextoSessao &Ctx)
{
    if (Ctx.codigo() != TCodigoDialeto::InterBase)
        return Condicao;
    return EnvolveValores(Condicao, [](const QVariant &v) {
        if (v.typeId() != QMetaType::QString)
            return QString();
        const qsizetype largura = std::clamp<qsizetype>(v.toString().size(), 1, 8191);
        return QStringLiteral("CAST(%1 AS VARCHAR(") + QString::number(largura) + QStringLiteral("))");
    });
}

} // namespace

TCondicaoFiltro MontaCondicaoFiltro(const TLinhaFiltro &Linha, const TContextoSessao &Contexto,
                                    const TOpcoesCondicao &Opcoes)
{
    TCondicaoFiltro r;
    if (Linha.Operador <= 0 || Linha.Operador >= Linha.Operadores.size())
        return r;
    const int tipo = TipoExpressao(Linha.Campo);
    if (Linha.Parametro) {
        r.Descricao = Legenda(Linha);
        return r;
    }
    if (tipo == 0)
        return r;
    const QString X = ExpressaoQualificada(Linha.Arquivo, Linha.Campo);
    const QString item = Linha.Operadores.at(Linha.Operador);
    const bool oracle = Contexto.codigo() == TCodigoDialeto::Oracle;

    if (item == TextoVazio || item == TextoPreenchido) {
        const bool vazio = item == TextoVazio;
        if (oracle) {
            const QString x = Linha.TipoCampo == QStringLiteral("A") && tipo == 2
                                  ? QStringLiteral("ltrim(") + X + QLatin1Char(')')
                                  : X;
            r.Condicao = F(x + (vazio ? QStringLiteral(" IS NULL") : QStringLiteral(" IS NOT NULL")));
        } else {
            r.Condicao = F(QStringLiteral("(") + X + (vazio ? QStringLiteral(" is Null)") : QStringLiteral(" is not Null)")));
        }
        if (Opcoes.Descreve)
            r.Descricao = Legenda(Linha);
        return r;
    }

    const QChar tipoFiltro = Linha.TipoFiltro.isEmpty() ? QChar() : Linha.TipoFiltro.at(0);
    if (tipoFiltro == QLatin1Char('D') || tipoFiltro == QLatin1Char('V'))
        r.Condicao = CondicaoEscolha(Linha, X, r.ComValor);
    else if (tipoFiltro == QLatin1Char('I') && Linha.Filtro == QStringLiteral("H"))
        r.Condicao = CondicaoHora(Linha, X, Contexto, r.ComValor);
    else if (tipoFiltro == QLatin1Char('I') && FiltroData(Linha.Filtro))
        r.Condicao = CondicaoData(Linha, X, Contexto, r.ComValor);
    else if (tipoFiltro == QLatin1Char('I'))
        r.Condicao = CondicaoIntervalo(Linha, X, r.ComValor);
    else if (tipoFiltro == QLatin1Char('A') || tipoFiltro == QLatin1Char('L'))
        r.Condicao = CondicaoTexto(Linha, X, Contexto, Opcoes, r.ComValor);
    r.Condicao = TextosComLargura(r.Condicao, Contexto);
    if (r.Condicao.isEmpty())
        r.ComValor = false;
    else if (Opcoes.Descreve)
        r.Descricao = Legenda(Linha);
    return r;
}

TFragmentoSQL ValorParametro(const TLinhaFiltro &Linha)
{
    if (!Linha.TipoFiltro.startsWith(QLatin1Char('V')))
        return Linha.ValorDe.isNull() || Linha.ValorDe.toString().isEmpty() ? F() : M(Linha.ValorDe);
    // The chosen item's condition, "(X = value)": the value is what follows the "=".
    QString de;
    if (!Linha.MultiplaEscolha && Linha.ItemEscolhido >= 0 && Linha.ItemEscolhido < Linha.Itens.size())
        de = ValorDoItem(Linha.Itens.at(Linha.ItemEscolhido));
    else if (Linha.MultiplaEscolha && !Linha.Selecionados.isEmpty())
        de = Linha.Selecionados.first();
    else
        de = Linha.ValorDe.toString();
    const qsizetype igual = de.indexOf(QLatin1Char('='));
    if (igual < 0)
        return de.isEmpty() ? F() : Ligados(de);
    const QString valor = de.mid(igual + 1);
    return Ligados(valor.left(valor.size() - 1).trimmed());
}

TFragmentoSQL CondicaoFiltros(const TModeloConsulta &Modelo, const TContextoSessao &Contexto,
                              const TOpcoesCondicao &Opcoes, const QString &Prefixo, bool *Escolheu)
{
    F condicao;
    for (const TFonteConsulta &fonte : Modelo.Fontes()) {
        if (fonte.BuscaUnica.Checked)
            continue; // the unique search fixes the table's rows
        for (const TLinhaFiltro &linha : fonte.Filtros) {
            const TCondicaoFiltro c = MontaCondicaoFiltro(linha, Contexto, Opcoes);
            if (c.Condicao.isEmpty())
                continue;
            if (c.ComValor && Escolheu)
                *Escolheu = true;
            if (!Prefixo.isEmpty() || !condicao.isEmpty())
                condicao += F(Juncao);
            condicao += c.Condicao;
        }
    }
    return condicao;
}

QString DescricaoFiltro(const TLinhaFiltro &Linha)
{
    if (Linha.Operador <= 0 || Linha.Operador >= Linha.Operadores.size())
        return {};
    return Legenda(Linha);
}

namespace {
// A text of the dataset's filter language: between single quotes, a quote doubled.
QString TextoFiltroResultado(const QString &Texto)
{
    return QLatin1Char('\'') + QString(Texto).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}
} // namespace

QString CondicaoEscolhaResultado(const TLinhaFiltro &Linha, const QString &Campo)
{
    const QString item = Linha.Operadores.value(Linha.Operador);
    if (Linha.Operador <= 0 || item == TextoVazio || item == TextoPreenchido)
        return {};
    const QList<TEscolhido> escolhidos = Escolhidos(Linha);
    if (escolhidos.isEmpty())
        return {};
    // Blanks around a description do not count: the items show DESDOM trimmed.
    const QString x = QStringLiteral("trim(") + Campo + QLatin1Char(')');
    if (!Linha.MultiplaEscolha)
        return x + (Linha.Operador == 2 ? QStringLiteral(" <> ") : QStringLiteral(" = "))
               + TextoFiltroResultado(escolhidos.constFirst().Legenda);
    QString c;
    for (const TEscolhido &e : escolhidos) {
        if (!c.isEmpty())
            c += QStringLiteral(" or ");
        c += QLatin1Char('(') + x + QStringLiteral(" = ") + TextoFiltroResultado(e.Legenda) + QLatin1Char(')');
    }
    c = QLatin1Char('(') + c + QLatin1Char(')');
    return item == TextoMultiplaExclusao ? QStringLiteral("not") + c : c;
}

QString ValorEscolhaResultado(const TLinhaFiltro &Linha)
{
    const QList<TEscolhido> escolhidos = Escolhidos(Linha);
    if (!Linha.MultiplaEscolha)
        return escolhidos.isEmpty() ? QString() : escolhidos.constFirst().Legenda;
    QString r;
    for (const TEscolhido &e : escolhidos)
        r += QLatin1Char(',') + e.Valor + QLatin1Char(',');
    return r;
}
