#include "query/qvucondicoes.h"

#include "core/qvufnger_dialeto.h"
#include "platform/erro.h"
#include "platform/xml/valores.h"
#include "query/qvucampos.h"
#include "query/qvufiltros.h"
#include "query/qvuoperadores.h"
#include "query/qvuselecao.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {

using F = TFragmentoSQL;
using O = TOperadorFiltro;

const QString Juncao = QStringLiteral("\r\nand ");

F M(const QVariant &v) { return F::Valor(v); }

bool Numerico(const QString &TipoCampo)
{
    return TipoCampo.size() == 1 && QStringLiteral("FGNS").contains(TipoCampo);
}

QString Rotulo(const TLinhaFiltro &Linha) { return Linha.Label.isEmpty() ? Linha.NomCpo : Linha.Label; }

// A typed number, read as every way in reads it (LeNumeroFiltro). Whole numbers stay whole
// (qlonglong); others are exact (TNumeroSQL), never a double. A number the column cannot
// hold is refused like one that is no number.
QVariant LeNumero(const TLinhaFiltro &Linha, const QString &Texto)
{
    TNumeroSQL n;
    if (const QString erro = LeNumeroFiltro(Linha, Texto, &n); !erro.isEmpty())
        throw ombrix::Erro(erro, ombrix::TipoErro::Conversao);
    if (n.Decimais() == 0) {
        bool ok = false;
        const qlonglong inteiro = n.Texto.toLongLong(&ok);
        if (ok)
            return inteiro;
    }
    return QVariant::fromValue(n);
}

// The exact order of two numbers that LeNumero gave.
bool Menor(const QVariant &A, const QVariant &B)
{
    auto numero = [](const QVariant &v) {
        return v.metaType() == QMetaType::fromType<TNumeroSQL>() ? v.value<TNumeroSQL>()
                                                                 : TNumeroSQL{QString::number(v.toLongLong())};
    };
    return ComparaNumerosSQL(numero(A), numero(B)) < 0;
}

// The flag and the operator of an interval's operator: "S" compares the from value alone.
struct TComparacao {
    bool Unico = false;
    QString Operador;
};
TComparacao OperadorComparacao(O Operador, const QVariant &De, const QVariant &Ate)
{
    switch (Operador) {
    case O::Somente: return {true, QStringLiteral(" = ")};
    case O::Exceto: return {true, QStringLiteral(" <> ")};
    case O::SomenteIntervalo: return {false, De == Ate ? QStringLiteral(" = ") : QString()};
    case O::ExcetoIntervalo: return {false, QStringLiteral(" not ")};
    case O::MenorQue: return {true, QStringLiteral(" < ")};
    case O::MaiorQue: return {true, QStringLiteral(" > ")};
    default: return {false, {}};
    }
}

// The first and the second operator of a text-kind row, whichever list it shows: a
// numeric column compares with "like" ("Somente") or "not like" ("Exceto").
bool PrimeiroOperador(O Operador) { return Operador == O::Somente || Operador == O::SoIniciaCom; }
bool SegundoOperador(O Operador) { return Operador == O::Exceto || Operador == O::SoContem || Operador == O::Nao; }

// The single dates of a date row compared on one side: before the first second of the
// day, after the last one.
bool AntesDaData(O Operador)
{
    return Operador == O::MenorQueData || Operador == O::MenorQueHoje || Operador == O::MenorQueOntem
           || Operador == O::MenorQueAmanha;
}
bool DepoisDaData(O Operador)
{
    return Operador == O::MaiorQueData || Operador == O::MaiorQueHoje || Operador == O::MaiorQueOntem
           || Operador == O::MaiorQueAmanha;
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

// The like-patterns of text rows name their escape character on every server, the same
// one everywhere: without it PostgreSQL and MariaDB would read a typed backslash as their
// default escape, Firebird and the others as a plain character.
constexpr QChar CaractereEscape = u'!';
const QString EscapeLike = QStringLiteral(" escape '!'");

// Text rows: a like-pattern built here, bound.
F CondicaoTexto(const TLinhaFiltro &L, const QString &X, const TContextoSessao &Ctx, const TOpcoesCondicao &Opcoes,
                bool &ComValor)
{
    const QString t = L.ValorDe.toString();
    if (t.trimmed().isEmpty())
        return {};
    ComValor = true;
    const O op = L.OperadorEscolhido();
    if (Numerico(L.TipoCampo)) {
        // The number's text form is compared, so that every server takes "like".
        LeNumero(L, t);
        const QString cx = Ctx.codigo() == TCodigoDialeto::PostgreSQL
                               ? QStringLiteral("CAST(") + X + QStringLiteral(" AS VARCHAR)")
                               : X;
        if (PrimeiroOperador(op))
            return F(cx + QStringLiteral(" like ")) + M(t.trimmed());
        if (SegundoOperador(op))
            return F(QStringLiteral("(") + X + QStringLiteral(" is null or ") + cx + QStringLiteral(" not like ")) +
                   M(t.trimmed()) + F(QStringLiteral(") "));
        return {};
    }
    if (op != O::SoIniciaCom && op != O::SoContem && op != O::NaoIniciaCom && op != O::NaoContem)
        return {};
    // The pattern: the typed text with the escape character doubled, so that every other
    // character (a backslash too) stands for itself; "%" and "_" stay wildcards.
    const QString e = QString(t).replace(CaractereEscape, QString(2, CaractereEscape));
    QString v = e + QLatin1Char('%');
    if (op == O::SoContem || op == O::NaoContem)
        v = L.TipoCampo == QStringLiteral("4")
                ? QLatin1Char('%') + e.trimmed().replace(QLatin1Char(' '), QLatin1Char('%')) + QLatin1Char('%')
                : QLatin1Char('%') + v;
    if (!Opcoes.Diferenciar)
        v = v.toUpper();
    const QString cx = Opcoes.Diferenciar ? X : QStringLiteral("upper(") + X + QLatin1Char(')');
    if (op == O::SoIniciaCom || op == O::SoContem)
        return F(cx + QStringLiteral(" like ")) + M(v) + F(EscapeLike);
    if (Opcoes.Descreve)
        return F(QStringLiteral("(") + X + QStringLiteral(" is null or not(") + cx + QStringLiteral(" like ")) + M(v) +
               F(EscapeLike + QStringLiteral(")) "));
    return F(QStringLiteral("(") + X + QStringLiteral(" is null or ") + cx + QStringLiteral(" not like ")) + M(v) +
           F(EscapeLike + QStringLiteral(") "));
}

// A number at K decimals, rounded up (Cima) or down.
TNumeroSQL NaEscala(const TNumeroSQL &N, int K, bool Cima)
{
    const bool negativo = N.Texto.startsWith(QLatin1Char('-'));
    const QString absoluto = negativo ? N.Texto.mid(1) : N.Texto;
    const qsizetype ponto = absoluto.indexOf(QLatin1Char('.'));
    if (ponto < 0 || absoluto.size() - ponto - 1 <= K)
        return N;
    // The magnitude's digits times 10^K, cut; one more when the rounding leaves zero.
    QString digitos = absoluto.left(ponto) + absoluto.mid(ponto + 1, K);
    if (Cima != negativo) {
        qsizetype i = digitos.size() - 1;
        for (; i >= 0 && digitos.at(i) == QLatin1Char('9'); --i)
            digitos[i] = QLatin1Char('0');
        if (i < 0)
            digitos.prepend(QLatin1Char('1'));
        else
            digitos[i] = QChar(digitos.at(i).unicode() + 1);
    }
    const QString texto = K > 0 ? digitos.left(digitos.size() - K) + QLatin1Char('.') + digitos.right(K) : digitos;
    return NumeroSQL((negativo ? QStringLiteral("-") : QString()) + texto).value_or(N);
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
    const TComparacao c = OperadorComparacao(L.OperadorEscolhido(), a, b);
    if (c.Unico)
        b = a;
    if (a.isValid() && b.isValid()) {
        const bool troca = !texto             ? Menor(b, a)
                           : !digitos         ? b.toString() < a.toString()
                                              : b.toString().trimmed().toDouble() < a.toString().trimmed().toDouble();
        if (troca)
            std::swap(a, b);
    }
    // A bound with more decimals than the column (of the size and decimals the dictionary
    // gives) is compared at the column's scale, where it selects the same values (a server
    // that brought the column to the bound's scale could overflow): a lower bound rounded
    // up, an upper one down.
    if (!texto && L.TamCpo > 0 && L.NumDec >= 0 && !L.TipoCampo.isEmpty()
        && QStringLiteral("SNGF").contains(L.TipoCampo)) {
        auto fino = [&L](const QVariant &v) {
            return v.metaType() == QMetaType::fromType<TNumeroSQL>() && v.value<TNumeroSQL>().Decimais() > L.NumDec;
        };
        auto escala = [&](const QVariant &v, bool Cima) {
            return fino(v) ? QVariant::fromValue(NaEscala(v.value<TNumeroSQL>(), L.NumDec, Cima)) : v;
        };
        const bool igual = c.Operador == QStringLiteral(" = "), diferente = c.Operador == QStringLiteral(" <> ");
        if (c.Unico && (igual || diferente) && fino(a))
            // No value of the column equals it: an empty range (or all the column's values).
            return F(X + (diferente ? QStringLiteral(" not") : QString()) + QStringLiteral(" between ")) +
                   M(escala(a, true)) + F(QStringLiteral(" and ")) + M(escala(a, false));
        if (c.Unico) {
            a = escala(a, c.Operador == QStringLiteral(" < "));
        } else {
            a = escala(a, true);
            b = escala(b, false);
        }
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
    const TComparacao c = OperadorComparacao(L.OperadorEscolhido(), a, b);
    auto valor = [&](const QVariant &v) {
        return oracle ? F(QStringLiteral("TO_DATE(")) + M(v) + F(QStringLiteral(", 'HH24:MI:SS')")) : M(v);
    };
    return Compara(GetFuncaoHORAMINUTO(Ctx.dialeto(), X), c, a, c.Unico ? a : b, valor);
}

// One end of a date row: its day and, on a date-time column, the moment typed (a date
// alone: the whole day). A moment (a date-time value, a text with a time) is the moment
// typed, midnight included; a day is a date value or a text without a time.
struct TPontaData {
    QDate Dia;
    QTime Hora;  // invalid: the day
};
std::optional<TPontaData> PontaData(const QVariant &v, bool DataHora)
{
    TPontaData p;
    if (v.userType() == QMetaType::QDateTime) {
        const QDateTime d = v.toDateTime();
        p.Dia = d.date();
        p.Hora = d.time();
    } else if (v.userType() == QMetaType::QDate) {
        p.Dia = v.toDate();
    } else {
        const QString t = v.toString().trimmed();
        QDate d;
        QTime h;
        if (t.isEmpty() || !LeDataHora(t, &d, &h))
            return std::nullopt;
        p.Dia = d;
        if (t.contains(QLatin1Char(':')))
            p.Hora = h;
    }
    if (!p.Dia.isValid())
        return std::nullopt;
    if (!DataHora)
        p.Hora = QTime();
    return p;
}

// The two ends of a date row in ascending order: an empty end is the other end alone
// (no "Até" shown: the "De" alone). None when neither is set, so the row does not filter.
std::optional<std::pair<TPontaData, TPontaData>> PontasDaLinha(const TLinhaFiltro &L)
{
    const bool dataHora = L.TipoCampo == QStringLiteral("@");
    std::optional<TPontaData> p1 = PontaData(L.ValorDe, dataHora);
    std::optional<TPontaData> p2 = L.MostraAte ? PontaData(L.ValorAte, dataHora) : std::nullopt;
    if (!p1 && !p2)
        return std::nullopt;
    if (!p2)
        p2 = p1;
    if (!p1)
        p1 = p2;
    // Reversed when the last moment of "Até" comes before the first of "De".
    const QDateTime inicio(p1->Dia, p1->Hora.isValid() ? p1->Hora : QTime(0, 0));
    const bool reversa = p2->Hora.isValid() ? QDateTime(p2->Dia, p2->Hora) < inicio
                                            : QDateTime(p2->Dia.addDays(1), QTime(0, 0)) <= inicio;
    if (reversa)
        std::swap(*p1, *p2);
    return std::pair{*p1, *p2};
}

// The moments of a date row: from its "De" (a day from its first moment) to its "Até"
// (a moment typed included; a day up to the next day's midnight, not included, so that a
// time with a fraction of the last second stays inside). A date column takes whole days.
struct TDiasDaLinha {
    QDateTime Inicio, Fim;
    bool FimIncluido = false;
};
std::optional<TDiasDaLinha> DiasDaLinha(const TLinhaFiltro &L)
{
    const auto pontas = PontasDaLinha(L);
    if (!pontas)
        return std::nullopt;
    const auto &[p1, p2] = *pontas;
    TDiasDaLinha r;
    r.Inicio = QDateTime(p1.Dia, p1.Hora.isValid() ? p1.Hora : QTime(0, 0));
    r.FimIncluido = p2.Hora.isValid();
    r.Fim = r.FimIncluido ? QDateTime(p2.Dia, p2.Hora) : QDateTime(p2.Dia.addDays(1), QTime(0, 0));
    return r;
}

// Date rows: the days of the row (or its moments on a date-time column).
F CondicaoData(const TLinhaFiltro &L, const QString &X, const TContextoSessao &Ctx, bool &ComValor)
{
    const std::optional<TDiasDaLinha> d = DiasDaLinha(L);
    if (!d)
        return {};
    ComValor = true;
    const O op = L.OperadorEscolhido();
    const QString ate = d->FimIncluido ? QStringLiteral(" <= ") : QStringLiteral(" < ");
    const QString depois = d->FimIncluido ? QStringLiteral(" > ") : QStringLiteral(" >= ");
    if (AntesDaData(op))
        return F(X + QStringLiteral(" < ")) + M(d->Inicio);
    if (DepoisDaData(op))
        return F(X + depois) + M(d->Fim);
    if (d->FimIncluido && Ctx.codigo() != TCodigoDialeto::InterBase)
        return F(X + (op == O::Exceto ? QStringLiteral(" not") : QString()) + QStringLiteral(" between ")) +
               M(d->Inicio) + F(QStringLiteral(" and ")) + M(d->Fim);
    if (op == O::Exceto)
        return F(QStringLiteral("(") + X + QStringLiteral(" < ")) + M(d->Inicio) + F(QStringLiteral(" or ") + X + depois) +
               M(d->Fim) + F(QStringLiteral(")"));
    return F(QStringLiteral("(") + X + QStringLiteral(" >= ")) + M(d->Inicio) + F(QStringLiteral(" and ") + X + ate) +
           M(d->Fim) + F(QStringLiteral(")"));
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
    const bool exclusao = L.OperadorEscolhido() == O::MultiplaExclusao;
    const bool exceto = L.OperadorEscolhido() == O::Exceto;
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
           : D.time().msec() != 0  ? D.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz"))
                                   : D.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
}

// The readable line of a row that filters, "" when it gives none. The texts of the values
// are those the user sees: typed texts, captions, dates as dd/mm/yyyy, hours as hh:mm.
QString Legenda(const TLinhaFiltro &L)
{
    const O op = L.OperadorEscolhido();
    const QString item = TextoOperador(op);
    const QString hint = L.Hint.isEmpty() ? Rotulo(L) : L.Hint;
    const QChar k = L.TipoFiltro.isEmpty() ? QChar() : L.TipoFiltro.at(0);
    if (!L.Parametro && (op == O::Vazio || op == O::Preenchido))
        return QLatin1Char(' ') + hint + QStringLiteral(": ") + item;
    // An operator of its own: its text and the value typed.
    if (const TDefinicaoOperador *d = DefinicaoOperador(op); d && (d->CondicaoSql || d->CondicaoResultado)) {
        const QString valor = L.ValorDe.toString();
        return QLatin1Char(' ') + hint + QStringLiteral(": ") + item
               + (valor.isEmpty() ? QString() : QStringLiteral(" \"") + valor + QLatin1Char('"'));
    }
    // The operators whose item goes before a single value: the second of the list and
    // the one-sided comparisons.
    // A text row's line names its operator itself ("Contém \"ab\"", "Exceto \"5\""): the
    // item is not put in front of it again (which read "Só se Contém Contém").
    const bool textual = k == QLatin1Char('A') || k == QLatin1Char('L');
    const bool comItem = !textual && (SegundoOperador(op) || op == O::MenorQue || op == O::MaiorQue);

    QString de, ate;       // the texts
    bool pronto = false;   // the texts are in the user's form already
    bool faixa = false;    // a range: the two values differ
    bool nega = false;     // the operator is " <> " or " not "
    if (k == QLatin1Char('D') || k == QLatin1Char('V')) {
        de = LegendaEscolha(L);
        if (de.isEmpty())
            return {};
        if (op == O::MultiplaExclusao)
            de = QStringLiteral("Exceto ") + de;
        if (op == O::Exceto && TipoExpressao(L.Campo) != 1)
            de = QLatin1Char('"') + de + QLatin1Char('"');
    } else if (k == QLatin1Char('I') && L.Filtro == QStringLiteral("H")) {
        QTime t1, t2;
        if (!HorasDaLinha(L, t1, t2))
            return {};
        const TComparacao c = OperadorComparacao(op, t1, t2);
        de = item + QLatin1Char(' ') + t1.toString(QStringLiteral("HH:mm"));
        ate = t2.toString(QStringLiteral("HH:mm"));
        faixa = !c.Unico && t1 != t2;
        nega = c.Operador == QStringLiteral(" <> ") || c.Operador == QStringLiteral(" not ");
    } else if (k == QLatin1Char('I') && FiltroData(L.Filtro)) {
        const auto pontas = PontasDaLinha(L);
        if (!pontas)
            return {};
        auto texto = [](const TPontaData &p) {
            if (!p.Hora.isValid())
                return p.Dia.toString(QStringLiteral("dd/MM/yyyy"));
            return QDateTime(p.Dia, p.Hora).toString(p.Hora.msec() != 0 ? QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")
                                                                        : QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        };
        de = texto(pontas->first);
        ate = texto(pontas->second);
        faixa = true; // the day's first and last second
        nega = op == O::Exceto;
        if (AntesDaData(op) || DepoisDaData(op))
            return QLatin1Char(' ') + hint + QStringLiteral(": ") + item + QStringLiteral(" (") + de + QLatin1Char(')');
    } else if (k == QLatin1Char('I')) {
        // The values as the user writes them: a typed comma form as typed ("13.365,48"), a
        // point form with its point as the comma ("1000.5" is "1000,5").
        auto doUsuario = [](QString t) {
            t = t.trimmed();
            return t.contains(QLatin1Char(',')) ? t : PrimeiroPontoVirgula(t);
        };
        de = L.ValorDe.toString().trimmed();
        ate = L.ValorAte.toString().trimmed();
        if (de.isEmpty() && ate.isEmpty())
            return {};
        const TComparacao c = OperadorComparacao(op, de, ate);
        if (c.Unico)
            ate = de;
        const bool digitos = L.Filtro == QStringLiteral("N") || L.Filtro == QStringLiteral("0") ||
                             L.Filtro == QStringLiteral("9");
        if (!de.isEmpty() && !ate.isEmpty()) {
            const auto a = NumeroDigitado(de), b = NumeroDigitado(ate);
            const bool numeros = digitos || L.TipoCampo != QStringLiteral("A");
            if (numeros ? a && b && ComparaNumerosSQL(*b, *a) < 0 : ate < de)
                std::swap(de, ate);
        }
        faixa = de != ate;
        nega = c.Operador == QStringLiteral(" <> ") || c.Operador == QStringLiteral(" not ");
        de = doUsuario(de);
        ate = doUsuario(ate);
        pronto = true;
    } else if (k == QLatin1Char('A') || k == QLatin1Char('L')) {
        const QString t = L.ValorDe.toString();
        if (t.trimmed().isEmpty())
            return {};
        QString prefixo;
        if (Numerico(L.TipoCampo))
            prefixo = PrimeiroOperador(op)   ? QStringLiteral("Somente ")
                      : SegundoOperador(op) ? QStringLiteral("Exceto ")
                                             : QString();
        else if (op == O::SoIniciaCom)
            prefixo = QStringLiteral("Inicia com ");
        else if (op == O::SoContem)
            prefixo = QStringLiteral("Contém ");
        else if (op == O::NaoIniciaCom)
            prefixo = QStringLiteral("Não inicia com ");
        else if (op == O::NaoContem)
            prefixo = QStringLiteral("Não Contém ");
        de = prefixo + QLatin1Char('"') + t + QLatin1Char('"');
    } else {
        return {};
    }

    if (L.Parametro) {
        const QString funcao = QLatin1Char(' ') + L.NomeFuncao + QLatin1Char(':');
        if (faixa) {
            if (nega)
                de = QStringLiteral("Não é de ") + de;
            return funcao + QLatin1Char(' ') + hint + QStringLiteral(": ") + de +
                   (op == O::Diario ? QString() : QStringLiteral(" a ") + ate);
        }
        if (comItem)
            de = item + QLatin1Char(' ') + de;
        return funcao + QStringLiteral("  ") + hint + QStringLiteral(": ") + de;
    }
    if (faixa) {
        if (nega)
            de = QStringLiteral("Não é de ") + de;
        return QLatin1Char(' ') + hint + QStringLiteral(": ") + (pronto ? de : PrimeiroPontoVirgula(de)) +
               (op == O::Diario ? QString() : QStringLiteral(" a ") + (pronto ? ate : PrimeiroPontoVirgula(ate)));
    }
    if ((L.TipoCampo == QStringLiteral("A") || Numerico(L.TipoCampo)) && comItem)
        de = item + QLatin1Char(' ') + de;
    return QLatin1Char(' ') + hint + QStringLiteral(": ") + (pronto ? de : PrimeiroPontoVirgula(de));
}

// Exact numbers in the dialect's exact form (NumeroExatoSQL): bound as their text, read
// by the server as decimals.
F NumerosExatos(const F &Condicao, const TContextoSessao &Ctx)
{
    return EnvolveValores(Condicao, [&Ctx](const QVariant &v) {
        return v.metaType() == QMetaType::fromType<TNumeroSQL>() ? NumeroExatoSQL(Ctx.dialeto(), v.value<TNumeroSQL>())
                                                                 : QString();
    });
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
    const O op = Linha.OperadorEscolhido();
    const bool oracle = Contexto.codigo() == TCodigoDialeto::Oracle;

    // An operator of its own writes its condition itself, over the value typed.
    if (const TDefinicaoOperador *d = DefinicaoOperador(op); d && d->CondicaoSql) {
        const QVariant de = Linha.ValorDe, ate = Linha.ValorAte;
        const bool semValor = de.isNull() || de.toString().trimmed().isEmpty();
        if (d->Uso != TUsoValor::Nenhum && semValor)
            return r;
        r.Condicao = TextosComLargura(NumerosExatos(d->CondicaoSql({X, de, ate, false}), Contexto), Contexto);
        r.ComValor = !r.Condicao.isEmpty() && !semValor;
        if (!r.Condicao.isEmpty() && Opcoes.Descreve)
            r.Descricao = Legenda(Linha);
        return r;
    }

    if (op == O::Vazio || op == O::Preenchido) {
        const bool vazio = op == O::Vazio;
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
    r.Condicao = TextosComLargura(NumerosExatos(r.Condicao, Contexto), Contexto);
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

namespace {
// A domain or value-list row over the result: its items matched by their captions.
QString CondicaoEscolhaResultado(const TLinhaFiltro &Linha, const QString &Campo)
{
    const QList<TEscolhido> escolhidos = Escolhidos(Linha);
    if (escolhidos.isEmpty())
        return {};
    // Blanks around a description do not count: the items show DESDOM trimmed.
    const QString x = QStringLiteral("trim(") + Campo + QLatin1Char(')');
    if (!Linha.MultiplaEscolha)
        return x + (Linha.OperadorEscolhido() == O::Exceto ? QStringLiteral(" <> ") : QStringLiteral(" = "))
               + TextoFiltroResultado(escolhidos.constFirst().Legenda);
    QString c;
    for (const TEscolhido &e : escolhidos) {
        if (!c.isEmpty())
            c += QStringLiteral(" or ");
        c += QLatin1Char('(') + x + QStringLiteral(" = ") + TextoFiltroResultado(e.Legenda) + QLatin1Char(')');
    }
    c = QLatin1Char('(') + c + QLatin1Char(')');
    return Linha.OperadorEscolhido() == O::MultiplaExclusao ? QStringLiteral("not") + c : c;
}

// A typed value of the dataset's filter language: texts quoted, numbers in plain notation
// ("1.503,14" and "1503.14" alike become 1503.14).
QString ValorResultado(const QString &Valor, bool Texto)
{
    if (Texto)
        return TextoFiltroResultado(Valor);
    if (const std::optional<TNumeroSQL> n = NumeroDigitado(Valor))
        return n->Texto;
    // Dates and other texts: the filter reads a quoted text by the field's kind.
    return TextoFiltroResultado(Valor.trimmed());
}

// A typed value of the evaluator: texts between single quotes (no quote inside), numbers
// in plain notation with "."; a negative number is written as a difference from zero,
// which the evaluator reads beside any operator ("x < (0 - 5000)").
QString ValorExpressao(const QString &Valor, bool Texto)
{
    if (Texto)
        return QLatin1Char('\'') + QString(Valor).remove(QLatin1Char('\'')) + QLatin1Char('\'');
    const std::optional<TNumeroSQL> n = NumeroDigitado(Valor);
    if (!n)
        return Valor.trimmed();
    if (n->Texto.startsWith(QLatin1Char('-')))
        return QStringLiteral("(0 - ") + n->Texto.mid(1) + QLatin1Char(')');
    return n->Texto;
}

} // namespace

QString CondicaoResultado(const TLinhaFiltro &Linha, const TColunaResultado &Coluna, bool Diferenciar)
{
    const O op = Linha.OperadorEscolhido();
    if (Linha.Operador <= 0 || op == O::Todos || op == O::Separador)
        return {};
    const bool calc = Coluna.Calculada;
    // The evaluator names a field between blanks.
    const QString x = calc ? QLatin1Char(' ') + Coluna.Campo + QLatin1Char(' ') : Coluna.Campo;
    QString de = Linha.ValorDe.toString(), ate = Linha.ValorAte.toString();
    if (const TDefinicaoOperador *d = DefinicaoOperador(op); d && d->CondicaoResultado) {
        if (d->Uso != TUsoValor::Nenhum && de.trimmed().isEmpty())
            return {};
        return d->CondicaoResultado({x, Linha.ValorDe, Linha.ValorAte, calc});
    }
    if (op == O::Vazio || op == O::Preenchido) {
        if (calc)
            return {};  // a calculated value is never empty
        return QLatin1Char('(') + x + (op == O::Vazio ? QStringLiteral(" is Null)") : QStringLiteral(" is not Null)"));
    }
    if (op == O::Sim || op == O::Nao) {
        if (calc)
            return QLatin1Char('(') + x + (op == O::Sim ? QStringLiteral(" = TRUE)") : QStringLiteral(" = FALSE)"));
        return x + (op == O::Sim ? QStringLiteral(" = 'T'") : QStringLiteral(" = 'F'"));
    }
    const QChar k = Linha.TipoFiltro.isEmpty() ? QChar() : Linha.TipoFiltro.at(0);
    if (k == QLatin1Char('D') || k == QLatin1Char('V'))
        return calc ? QString() : CondicaoEscolhaResultado(Linha, Coluna.Campo);

    // Dates: the days of the row, or of its period.
    if (FiltroData(Linha.Filtro)) {
        const std::optional<TDiasDaLinha> d = DiasDaLinha(Linha);
        if (!d)
            return {};
        // The moment as typed, a fraction of a second included (08:30:00.5 is not 08:30:00).
        const auto v = [](const QDateTime &d) {
            return QLatin1Char('\'')
                   + d.toString(d.time().msec() != 0 ? QStringLiteral("dd/MM/yyyy HH:mm:ss.zzz")
                                                     : QStringLiteral("dd/MM/yyyy HH:mm:ss"))
                   + QLatin1Char('\'');
        };
        QString c;
        if (AntesDaData(op))
            c = x + QStringLiteral(" < ") + v(d->Inicio);
        else if (DepoisDaData(op))
            c = x + (d->FimIncluido ? QStringLiteral(" > ") : QStringLiteral(" >= ")) + v(d->Fim);
        else
            c = QLatin1Char('(') + x + QStringLiteral(" >= ") + v(d->Inicio) + QStringLiteral(") AND (") + x
                + (d->FimIncluido ? QStringLiteral(" <= ") : QStringLiteral(" < ")) + v(d->Fim) + QLatin1Char(')');
        if (op == O::Exceto)
            c = (calc ? QStringLiteral("LIE(") : QStringLiteral("not(")) + c + QLatin1Char(')');
        return calc ? QLatin1Char('(') + c + QLatin1Char(')') : c;
    }

    if (de.trimmed().isEmpty())
        return {};
    const bool intervalo = op == O::SomenteIntervalo || op == O::ExcetoIntervalo;
    if (intervalo && ate.trimmed().isEmpty())
        return {};
    const bool texto = Coluna.Texto;
    // Ends typed in reverse order are taken in ascending order.
    if (intervalo) {
        const auto a = NumeroDigitado(de), b = NumeroDigitado(ate);
        if (texto ? ate < de : a && b && ComparaNumerosSQL(*b, *a) < 0)
            std::swap(de, ate);
    }
    if (calc) {
        const QString a = ValorExpressao(de, texto), b = ValorExpressao(ate, texto);
        const QString ux = Diferenciar ? x : QStringLiteral("UPPER(") + x + QLatin1Char(')');
        const QString ua = ValorExpressao(Diferenciar ? de : de.toUpper(), true).chopped(1);
        switch (op) {
        case O::SoIniciaCom: return QLatin1Char('(') + ux + QStringLiteral(" ~ ") + ua + QStringLiteral("%')");
        case O::SoContem: return QLatin1Char('(') + ux + QStringLiteral(" ~ '%") + ua.mid(1) + QStringLiteral("%')");
        case O::NaoIniciaCom: return QLatin1Char('(') + ux + QStringLiteral(" !~ ") + ua + QStringLiteral("%')");
        case O::NaoContem: return QLatin1Char('(') + ux + QStringLiteral(" !~ '%") + ua.mid(1) + QStringLiteral("%')");
        case O::Somente: return QLatin1Char('(') + x + QStringLiteral(" = ") + a + QLatin1Char(')');
        case O::Exceto: return QLatin1Char('(') + x + QStringLiteral(" <> ") + a + QLatin1Char(')');
        case O::SomenteIntervalo:
            return QStringLiteral("((") + x + QStringLiteral(" >= ") + a + QStringLiteral(") and (") + x
                   + QStringLiteral(" <= ") + b + QStringLiteral("))");
        case O::ExcetoIntervalo:
            return QStringLiteral("((") + x + QStringLiteral(" < ") + a + QStringLiteral(") or (") + x
                   + QStringLiteral(" > ") + b + QStringLiteral("))");
        case O::MenorQue: return QLatin1Char('(') + x + QStringLiteral(" < ") + a + QLatin1Char(')');
        case O::MaiorQue: return QLatin1Char('(') + x + QStringLiteral(" > ") + a + QLatin1Char(')');
        default: return {};
        }
    }
    const QString a = ValorResultado(de, texto), b = ValorResultado(ate, texto);
    const QString ux = Diferenciar ? x : QStringLiteral("upper(") + x + QLatin1Char(')');
    const QString ua = ValorResultado(Diferenciar ? de : de.toUpper(), true).chopped(1);
    switch (op) {
    case O::SoIniciaCom: return ux + QStringLiteral(" like ") + ua + QStringLiteral("%'");
    case O::SoContem: return ux + QStringLiteral(" like '%") + ua.mid(1) + QStringLiteral("%'");
    case O::NaoIniciaCom:
        return QLatin1Char('(') + x + QStringLiteral(" is null or not(") + ux + QStringLiteral(" like ") + ua
               + QStringLiteral("%'))");
    case O::NaoContem:
        return QLatin1Char('(') + x + QStringLiteral(" is null or not(") + ux + QStringLiteral(" like '%") + ua.mid(1)
               + QStringLiteral("%'))");
    case O::Somente: return x + QStringLiteral(" = ") + a;
    case O::Exceto: return x + QStringLiteral(" <> ") + a;
    case O::SomenteIntervalo:
        return QLatin1Char('(') + x + QStringLiteral(" >= ") + a + QStringLiteral(") AND (") + x + QStringLiteral(" <= ")
               + b + QLatin1Char(')');
    case O::ExcetoIntervalo:
        return QStringLiteral("not((") + x + QStringLiteral(" >= ") + a + QStringLiteral(") AND (") + x
               + QStringLiteral(" <= ") + b + QStringLiteral("))");
    case O::MenorQue: return x + QStringLiteral(" < ") + a;
    case O::MaiorQue: return x + QStringLiteral(" > ") + a;
    default: return {};
    }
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
