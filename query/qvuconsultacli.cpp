#include "query/qvuconsultacli.h"

#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "platform/blockwriter.h"
#include "platform/erro.h"
#include "platform/paths.h"
#include "platform/saidatexto.h"
#include "platform/xml/valores.h"
#include "query/qvuassistente.h"
#include "query/qvucampos.h"
#include "query/qvuexecucaofinal.h"
#include "query/qvufiltros.h"
#include "query/qvuoperadores.h"
#include "query/qvuordem.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::dataset::Dataset;
using ombrix::dataset::FieldKind;
using ombrix::dataset::LocalTable;

namespace {

const QString kMarcaDescendente = QStringLiteral(":D");

Erro erroOpcao(const QString &Texto) { return Erro(Texto, TipoErro::Configuracao); }

TOpcoesConsultaCli::Campo leCampo(const QString &Opcao, const QString &Texto)
{
    const int ponto = int(Texto.indexOf(QLatin1Char('.')));
    if (ponto <= 0 || ponto == Texto.size() - 1)
        throw erroOpcao(QStringLiteral("Campo inválido em %1: \"%2\" (use CODTAB.NOMCPO)").arg(Opcao, Texto));
    return {Texto.left(ponto).trimmed().toUpper(), Texto.mid(ponto + 1).trimmed()};
}

QString nomeCampo(const TOpcoesConsultaCli::Campo &c) { return c.CodTab + QLatin1Char('.') + c.NomCpo; }

bool mesmoCampo(const TOpcoesConsultaCli::Campo &c, const QString &CodTab, const QString &NomCpo)
{
    return c.CodTab.compare(CodTab, Qt::CaseInsensitive) == 0 && c.NomCpo.compare(NomCpo, Qt::CaseInsensitive) == 0;
}

// Moves the field's row into the list; answers its position in the list's selected side.
int incluaNaLista(TOrdemConsulta &Ordem, TListaColuna Lista, const TOpcoesConsultaCli::Campo &c, const QString &Nome)
{
    const int origem = Ordem.Posicao(Lista, false, c.CodTab, c.NomCpo);
    if (origem < 0)
        throw Erro(QStringLiteral("O campo %1 não pode entrar na lista de %2.").arg(nomeCampo(c), Nome));
    Ordem.MovaLinhas(Lista, true, {origem});
    return Ordem.Posicao(Lista, true, c.CodTab, c.NomCpo);
}

// A decimal text ("-12.345", "17000") at Escala decimals, rounded half away from zero.
// True when Texto is already what comEscala gives: digits, at most a leading "-", and
// exactly Escala decimals after a "." (none and no "." at 0), not a negative zero.
bool jaNaEscala(const QString &Texto, int Escala)
{
    const qsizetype n = Texto.size();
    const qsizetype inicio = n > 0 && Texto.at(0) == u'-' ? 1 : 0;
    const qsizetype ponto = Escala > 0 ? n - Escala - 1 : n;
    if (ponto <= inicio || (Escala > 0 && Texto.at(ponto) != u'.'))
        return false;
    bool zero = true;
    for (qsizetype i = inicio; i < n; ++i) {
        if (i == ponto)
            continue;
        const QChar c = Texto.at(i);
        if (c < u'0' || c > u'9')
            return false;
        zero = zero && c == u'0';
    }
    return !(zero && inicio == 1);
}

QString comEscala(const QString &Texto, int Escala)
{
    if (Escala >= 0 && jaNaEscala(Texto, Escala))
        return Texto;
    static const QRegularExpression forma(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const auto m = forma.match(Texto.trimmed());
    if (!m.hasMatch() || Escala < 0)
        return Texto;
    const QString sinal = m.captured(1) == u"-" ? QStringLiteral("-") : QString();
    QString digitos = (m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2));
    QString fracao = m.captured(3);
    const bool sobe = fracao.size() > Escala && fracao.at(Escala) >= u'5';
    fracao = fracao.left(Escala).leftJustified(Escala, u'0');
    QString tudo = digitos + fracao;
    if (sobe) {
        int i = int(tudo.size()) - 1;
        for (; i >= 0 && tudo[i] == u'9'; --i)
            tudo[i] = u'0';
        if (i < 0)
            tudo.prepend(u'1');
        else
            tudo[i] = QChar(tudo[i].unicode() + 1);
    }
    digitos = tudo.left(tudo.size() - Escala);
    fracao = tudo.right(Escala);
    const bool zero = std::all_of(tudo.cbegin(), tudo.cend(), [](QChar c) { return c == u'0'; });
    return (zero ? QString() : sinal) + digitos + (Escala > 0 ? QLatin1Char('.') + fracao : QString());
}

bool parteDeData(const QString &Campo)
{
    return Campo.startsWith(QStringLiteral("DIA_COL"), Qt::CaseInsensitive)
           || Campo.startsWith(QStringLiteral("MES_COL"), Qt::CaseInsensitive);
}

// How one result column is written: worked out once, before the rows.
struct TColunaTexto {
    FieldKind Tipo;
    int Escala = -1;      // decimals of a number; -1 as read
    bool Somado = false;  // null is 0
    bool ParteDeData = false;
};

// A result that could not be written (a full disk, a closed output) fails the run: the
// rows that did not go out are not taken as written.
[[noreturn]] void FalhaSaida(const QString &Motivo)
{
    throw Erro(QStringLiteral("Não foi possível escrever o resultado: %1")
                   .arg(Motivo.isEmpty() ? QStringLiteral("erro de gravação") : Motivo));
}

// The rows are written as UTF-8 bytes straight from the typed columns, in blocks that go
// to the stream's device (or, for a stream over a string, into its string), so that no
// cell becomes a QString on the way.
class TSaidaBytes
{
public:
    explicit TSaidaBytes(QTextStream &Saida)
        : m_bloco([this, &Saida, dispositivo = Saida.device() && Saida.encoding() == QStringConverter::Utf8
                                                  ? Saida.device()
                                                  : nullptr](QByteArrayView Bytes) {
              if (!dispositivo) {
                  Saida << QString::fromUtf8(Bytes);
                  return true;
              }
              Saida.flush(); // what the stream still holds goes first
              if (dispositivo->write(Bytes.data(), Bytes.size()) == Bytes.size())
                  return true;
              m_erro = dispositivo->errorString();
              Saida.setStatus(QTextStream::WriteFailed);
              return false;
          })
    {
    }

    void Byte(char C) { m_bloco.append(C); }
    void Bytes(const char *B, qsizetype N) { m_bloco.append(B, N); }
    // A text in UTF-8, tabs and line breaks as blanks.
    void Texto(QStringView T)
    {
        // The common case, ASCII, a byte a character; the rest, if any, by the encoder.
        char *d = m_bloco.reserve(T.size() * 3);
        const char16_t *u = T.utf16();
        const char16_t *const fim = u + T.size();
        for (; u < fim && *u < 0x80; ++u, ++d)
            *d = *u == u'\t' || *u == u'\n' || *u == u'\r' ? ' ' : char(*u);
        m_bloco.advance(d);
        if (u == fim)
            return;
        char *ini = m_bloco.appendUtf8(QStringView(u, fim));
        std::replace_if(ini, m_bloco.position(), [](char c) { return c == '\t' || c == '\n' || c == '\r'; }, ' ');
    }
    // Sends what is held; throws when the output did not take it (a full disk, say).
    void Envia()
    {
        if (!m_bloco.flush())
            FalhaSaida(m_erro);
    }
    // Throws once a write failed: the reader stops instead of reading rows that go nowhere.
    void Confira() const
    {
        if (!m_bloco.ok())
            FalhaSaida(m_erro);
    }
    // Room for N bytes; Avanca says where they ended.
    char *Reserva(qsizetype N) { return m_bloco.reserve(N); }
    void Avanca(char *Fim) { m_bloco.advance(Fim); }
    // Puts N at P as Largura digits (zeros on the left).
    static void PoeDigitos(char *P, int N, int Largura)
    {
        for (int i = Largura - 1; i >= 0; --i, N /= 10)
            P[i] = char('0' + N % 10);
    }
    void Inteiro(qint64 N)
    {
        char *p = m_bloco.reserve(24);
        m_bloco.advance(std::to_chars(p, p + 24, N).ptr);
    }

private:
    QString m_erro; // why the device refused a write (before the block, which may still write when it goes)
    ombrix::BlockWriter m_bloco;
};

// Julian day to year, month and day of the Gregorian calendar (years 1 to 9999 only).
bool diaCivil(qint64 Juliano, int &Ano, int &Mes, int &Dia)
{
    constexpr qint64 kPrimeiroDia = 1721426;   // 0001-01-01
    constexpr qint64 kUltimoDia = 5373484;     // 9999-12-31
    if (Juliano < kPrimeiroDia || Juliano > kUltimoDia)
        return false;
    const qint64 z = Juliano - 2440588 + 719468; // days from 0000-03-01
    const qint64 era = z / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    Dia = int(doy - (153 * mp + 2) / 5 + 1);
    Mes = int(mp < 10 ? mp + 3 : mp - 9);
    Ano = int(yoe + era * 400 + (Mes <= 2 ? 1 : 0));
    return true;
}

void textoData(TSaidaBytes &b, qint64 Juliano)
{
    int ano = 0, mes = 0, dia = 0;
    if (!diaCivil(Juliano, ano, mes, dia)) { // outside what four digits hold: Qt's own text
        b.Texto(QDate::fromJulianDay(Juliano).toString(QStringLiteral("yyyy-MM-dd")));
        return;
    }
    char *p = b.Reserva(10);
    TSaidaBytes::PoeDigitos(p, ano, 4);
    p[4] = '-';
    TSaidaBytes::PoeDigitos(p + 5, mes, 2);
    p[7] = '-';
    TSaidaBytes::PoeDigitos(p + 8, dia, 2);
    b.Avanca(p + 10);
}

void textoHora(TSaidaBytes &b, int Ms)
{
    const int s = Ms / 1000;
    char *p = b.Reserva(8);
    TSaidaBytes::PoeDigitos(p, s / 3600, 2);
    p[2] = ':';
    TSaidaBytes::PoeDigitos(p + 3, s / 60 % 60, 2);
    p[5] = ':';
    TSaidaBytes::PoeDigitos(p + 6, s % 60, 2);
    b.Avanca(p + 8);
}

// An exact decimal of Escala decimals (at least the column's own) from its units.
void textoDecimal(TSaidaBytes &b, qint64 Unidades, int Escala, int Zeros)
{
    char digitos[24];
    const quint64 u = Unidades < 0 ? quint64(0) - quint64(Unidades) : quint64(Unidades);
    const int n = int(std::to_chars(digitos, digitos + sizeof digitos, u).ptr - digitos);
    if (Unidades < 0)
        b.Byte('-');
    if (n <= Escala) {
        b.Byte('0');
        b.Byte('.');
        for (int i = n; i < Escala; ++i)
            b.Byte('0');
        b.Bytes(digitos, n);
    } else {
        b.Bytes(digitos, n - Escala);
        if (Escala > 0) {
            b.Byte('.');
            b.Bytes(digitos + n - Escala, Escala);
        }
    }
    if (Zeros > 0 && Escala == 0)
        b.Byte('.');
    for (int i = 0; i < Zeros; ++i)
        b.Byte('0');
}

// A value the typed paths above do not write: through its QVariant.
QString textoGeral(const Dataset &Dados, int Linha, int Campo, const TColunaTexto &Coluna)
{
    const FieldKind k = Coluna.Tipo;
    const int Escala = Coluna.Escala;
    QString t;
    const QVariant v = Dados.value(Linha, Campo);
    if (Coluna.ParteDeData) // a day or a month: two digits on every server
        t = v.toString().trimmed().rightJustified(2, u'0');
    else if (ombrix::dataset::isDecimalKind(k))
        t = comEscala(Dados.decimalText(Linha, Campo), Escala);
    else if (ombrix::dataset::isFloatKind(k))
        t = Escala >= 0 ? QString::number(v.toDouble(), 'f', Escala)
                        : QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    else if (Escala > 0 && ombrix::dataset::isIntegerKind(k))
        t = comEscala(v.toString(), Escala);
    else if (k == FieldKind::Date)
        t = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    else if (k == FieldKind::Time)
        t = v.toTime().toString(QStringLiteral("HH:mm:ss"));
    else if (ombrix::dataset::isDateTimeKind(k))
        t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    else if (k == FieldKind::Boolean)
        t = v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    else
        t = v.toString();
    return t;
}

void escrevaValor(TSaidaBytes &b, const Dataset &Dados, int Linha, int Campo, const TColunaTexto &Coluna)
{
    using ombrix::dataset::Column;
    int r = 0;
    const Column &c = Dados.cell(Linha, Campo, &r);
    if (c.isNull(r)) { // a sum over rows that a join left empty is 0 (Firebird's sums have no COALESCE)
        if (Coluna.Somado)
            b.Texto(comEscala(QStringLiteral("0"), std::max(0, Coluna.Escala)));
        return;
    }
    const FieldKind k = Coluna.Tipo;
    if (Coluna.ParteDeData) { // a day or a month: two digits on every server
        if (c.store() == Column::Store::Text) {
            const QStringView t = c.textAt(r).trimmed();
            for (qsizetype i = t.size(); i < 2; ++i)
                b.Byte('0');
            return b.Texto(t);
        }
        if (c.store() == Column::Store::Int32 || c.store() == Column::Store::Int64) {
            if (const qint64 n = c.intAt(r); n >= 0 && n < 10)
                b.Byte('0');
            return b.Inteiro(c.intAt(r));
        }
    } else {
        switch (c.store()) {
        case Column::Store::Text:
            if (ombrix::dataset::isTextKind(k))
                return b.Texto(c.textAt(r));
            break;
        case Column::Store::Int32:
        case Column::Store::Int64:
            if (ombrix::dataset::isIntegerKind(k) && Coluna.Escala <= 0)
                return b.Inteiro(c.intAt(r));
            break;
        case Column::Store::Bool:
            if (k == FieldKind::Boolean)
                return b.Byte(c.intAt(r) != 0 ? 'T' : 'F');
            break;
        case Column::Store::Decimal:
            if (ombrix::dataset::isDecimalKind(k) && !c.decimalTextMode()
                && (Coluna.Escala < 0 || Coluna.Escala >= c.scale()))
                return textoDecimal(b, c.unitsAt(r), c.scale(), std::max(0, Coluna.Escala - c.scale()));
            break;
        // Dates and times straight from the stored stamp: no local-time conversion per value.
        case Column::Store::Date:
        case Column::Store::Time:
        case Column::Store::Stamp:
            if (k == FieldKind::Date || k == FieldKind::Time || ombrix::dataset::isDateTimeKind(k)) {
                const qint64 s = c.stampAt(r);
                if (k != FieldKind::Time)
                    textoData(b, s / ombrix::dataset::datetime::kMsPerDay);
                if (k == FieldKind::Date)
                    return;
                if (k != FieldKind::Time)
                    b.Byte(' ');
                return textoHora(b, int(s % ombrix::dataset::datetime::kMsPerDay));
            }
            break;
        default:
            break;
        }
    }
    b.Texto(textoGeral(Dados, Linha, Campo, Coluna));
}

QString legenda(const QString &Campo, const QHash<QString, QString> &Legendas)
{
    const auto l = Legendas.constFind(Campo.toUpper());
    if (l != Legendas.cend())
        return l.value();
    return Campo;
}

} // namespace

// How the rows of a result are written: each column's way worked out once, from its
// field and the options; then, for each run of rows, the path of each column's store.
class TEscritaLinhas
{
public:
    TEscritaLinhas(const Dataset &Dados, const QHash<QString, QString> &Legendas, const QHash<QString, int> &Escalas,
                   const QSet<QString> &Somados, const TSelecaoColunas &Selecao = {})
    {
        QList<TColunaImpressa> lista;
        if (Selecao) {
            lista = Selecao(Dados);
        } else {
            for (int c = 0; c < Dados.fieldCount(); ++c)
                lista << TColunaImpressa{Dados.field(c).name, {}, {}};
        }
        QStringList cabecalho;
        for (const TColunaImpressa &i : lista) {
            const int c = Dados.fieldIndex(i.Campo);
            if (c < 0)
                continue;
            const QString nome = Dados.field(c).name;
            // Scale and sum of the column the value stands for (a proportion's data column).
            const QString como = (i.Referencia.isEmpty() ? nome : i.Referencia).toUpper();
            cabecalho << (i.Legenda.isEmpty() ? legenda(nome, Legendas) : i.Legenda);
            TColuna k;
            k.Campo = c;
            // A server's sum that a join left empty is 0; a calculated column's empty cell is
            // one whose calculation failed, and stays empty.
            const bool somado = !Dados.field(c).calculated && (Somados.contains(nome.toUpper()) || Somados.contains(como));
            k.Texto = {Dados.field(c).kind, Escalas.value(nome.toUpper(), Escalas.value(como, -1)), somado,
                       parteDeData(nome)};
            if (k.Texto.Somado)
                k.Nulo = comEscala(QStringLiteral("0"), std::max(0, k.Texto.Escala)).toUtf8();
            m_colunas.push_back(k);
        }
        m_cabecalho = cabecalho.join(QLatin1Char('\t'));
    }

    const QString &Cabecalho() const { return m_cabecalho; }
    // A decimal column written without a declared scale (its text depends on every row).
    bool DecimalSemEscala() const
    {
        for (const TColuna &k : m_colunas)
            if (ombrix::dataset::isDecimalKind(k.Texto.Tipo) && k.Texto.Escala < 0)
                return true;
        return false;
    }

    void Linhas(TSaidaBytes &b, const Dataset &Dados)
    {
        for (int c = 0; c < int(m_colunas.size()); ++c)
            resolva(Dados, c);
        const int n = int(m_colunas.size());
        // The records in the order (and filter) of the dataset's view, as the grid shows
        // them: a sort saved on a column orders the rows; the plain rows when it has none.
        const bool vista = !Dados.indexName().isEmpty() || Dados.filtered() || Dados.hasRange();
        const int total = vista ? Dados.recordCount() : Dados.rowCount();
        for (int i = 0; i < total; ++i) {
            const int r = vista ? Dados.rowAt(i) : i;
            for (int c = 0; c < n; ++c) {
                if (c > 0)
                    b.Byte('\t');
                escreva(b, Dados, r, c);
            }
            b.Byte('\n');
        }
    }

private:
    // The paths that write a value straight from its store, and the general one
    // (escrevaValor) for any other store, kind or option.
    enum class TModo { Geral, Texto, TextoParte, Inteiro, InteiroParte, Logico, Decimal, Data, Hora, DataHora };
    struct TColuna {
        int Campo = 0;  // the field written
        TColunaTexto Texto;
        QByteArray Nulo;  // what a null is (a summed column's 0)
        const ombrix::dataset::Column *Col = nullptr;
        TModo Modo = TModo::Geral;
        int Zeros = 0;  // decimal places added to a decimal's own
    };

    void resolva(const Dataset &Dados, int Coluna)
    {
        using ombrix::dataset::Column;
        TColuna &k = m_colunas[size_t(Coluna)];
        const int Campo = k.Campo;
        k.Modo = TModo::Geral;
        k.Col = nullptr;
        if (Dados.field(Campo).calculated || Dados.rowCount() == 0)
            return;
        int r = 0;
        const Column &c = Dados.cell(0, Campo, &r);
        k.Col = &c;
        const FieldKind t = k.Texto.Tipo;
        const Column::Store s = c.store();
        const bool inteiro = s == Column::Store::Int32 || s == Column::Store::Int64;
        if (k.Texto.ParteDeData) {
            if (s == Column::Store::Text)
                k.Modo = TModo::TextoParte;
            else if (inteiro)
                k.Modo = TModo::InteiroParte;
        } else if (s == Column::Store::Text) {
            if (ombrix::dataset::isTextKind(t))
                k.Modo = TModo::Texto;
        } else if (inteiro) {
            if (ombrix::dataset::isIntegerKind(t) && k.Texto.Escala <= 0)
                k.Modo = TModo::Inteiro;
        } else if (s == Column::Store::Bool) {
            if (t == FieldKind::Boolean)
                k.Modo = TModo::Logico;
        } else if (s == Column::Store::Decimal) {
            if (ombrix::dataset::isDecimalKind(t) && !c.decimalTextMode()
                && (k.Texto.Escala < 0 || k.Texto.Escala >= c.scale())) {
                k.Modo = TModo::Decimal;
                k.Zeros = std::max(0, k.Texto.Escala - c.scale());
            }
        } else if (s == Column::Store::Date || s == Column::Store::Time || s == Column::Store::Stamp) {
            if (t == FieldKind::Date)
                k.Modo = TModo::Data;
            else if (t == FieldKind::Time)
                k.Modo = TModo::Hora;
            else if (ombrix::dataset::isDateTimeKind(t))
                k.Modo = TModo::DataHora;
        }
    }

    void escreva(TSaidaBytes &b, const Dataset &Dados, int r, int Coluna)
    {
        const TColuna &k = m_colunas[size_t(Coluna)];
        if (k.Modo == TModo::Geral)
            return escrevaValor(b, Dados, r, k.Campo, k.Texto);
        const ombrix::dataset::Column &c = *k.Col;
        if (c.isNull(r)) { // a sum over rows that a join left empty is 0 (Firebird's sums have no COALESCE)
            if (!k.Nulo.isEmpty())
                b.Bytes(k.Nulo.constData(), k.Nulo.size());
            return;
        }
        switch (k.Modo) {
        case TModo::Texto:
            return b.Texto(c.textAt(r));
        case TModo::TextoParte: { // a day or a month: two digits on every server
            QStringView t = c.textAt(r);
            if (t.size() == 2 && t[0] >= u'0' && t[0] <= u'9' && t[1] >= u'0' && t[1] <= u'9') {
                char *p = b.Reserva(2);
                p[0] = char(t[0].unicode());
                p[1] = char(t[1].unicode());
                return b.Avanca(p + 2);
            }
            t = t.trimmed();
            for (qsizetype i = t.size(); i < 2; ++i)
                b.Byte('0');
            return b.Texto(t);
        }
        case TModo::InteiroParte:
            if (const qint64 n = c.intAt(r); n >= 0 && n < 10)
                b.Byte('0');
            return b.Inteiro(c.intAt(r));
        case TModo::Inteiro:
            return b.Inteiro(c.intAt(r));
        case TModo::Logico:
            return b.Byte(c.intAt(r) != 0 ? 'T' : 'F');
        case TModo::Decimal:
            return textoDecimal(b, c.unitsAt(r), c.scale(), k.Zeros);
        case TModo::Data:
            return textoData(b, c.stampAt(r) / ombrix::dataset::datetime::kMsPerDay);
        case TModo::Hora:
            return textoHora(b, int(c.stampAt(r) % ombrix::dataset::datetime::kMsPerDay));
        case TModo::DataHora: {
            const qint64 s = c.stampAt(r);
            textoData(b, s / ombrix::dataset::datetime::kMsPerDay);
            b.Byte(' ');
            return textoHora(b, int(s % ombrix::dataset::datetime::kMsPerDay));
        }
        case TModo::Geral:
            break;
        }
    }

    std::vector<TColuna> m_colunas;
    QString m_cabecalho;
};

// Writes the rows given to Lote while the reader goes on reading: a batch given is kept
// (its rows exchanged for those of a batch already written, emptied) and written on a
// thread of its own, so that reading and writing overlap. A few batches may wait for the
// writing, so that a writer held up for a moment does not hold up the reader. The bytes
// go out through one block for the whole result.
class TEscritorLotes
{
public:
    TEscritorLotes(QTextStream &Saida, const Dataset &Campos, std::unique_ptr<TEscritaLinhas> Escrita)
        : m_saida(Saida), m_escrita(std::move(Escrita))
    {
        for (int f = 0; f < Campos.fieldCount(); ++f)
            m_campos.push_back(Campos.field(f));
        m_fio = std::thread([this] { escreve(); });
    }
    // Sends what was given (a fault of the writing now has no one to tell).
    ~TEscritorLotes()
    {
        try {
            Termina(nullptr);
        } catch (...) {
        }
    }

    // On the reader's thread: the rows of Dados go, Dados gets empty rows back.
    void Lote(Dataset &Dados)
    {
        std::unique_ptr<Dataset> lote;
        {
            std::unique_lock<std::mutex> l(m_mutex);
            m_livre.wait(l, [this] { return !m_vazios.empty() || m_lotes < kLotes || m_falha; });
            if (m_falha)
                std::rethrow_exception(m_falha);
            if (!m_vazios.empty()) {
                lote = std::move(m_vazios.back());
                m_vazios.pop_back();
            } else {
                ++m_lotes;
            }
        }
        if (!lote) {
            lote = std::make_unique<Dataset>();
            for (const ombrix::dataset::Field &f : m_campos)
                lote->addField(f);
        }
        Dados.swapRows(*lote);
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_cheios.push_back(std::move(lote));
        }
        m_livre.notify_all();
    }

    // Waits for what was given, then writes the rows of Dados (when given) and sends
    // every byte. Rethrows a fault of the writing.
    void Termina(const Dataset *Dados)
    {
        {
            std::lock_guard<std::mutex> l(m_mutex);
            m_fim = true;
        }
        m_livre.notify_all();
        if (m_fio.joinable())
            m_fio.join();
        if (m_falha) {
            const std::exception_ptr f = std::exchange(m_falha, nullptr);
            std::rethrow_exception(f);
        }
        if (Dados)
            m_escrita->Linhas(m_bytes, *Dados);
        m_bytes.Envia();
    }

private:
    static constexpr int kLotes = 4; // batches read and not yet written, at most

    void escreve()
    {
        for (;;) {
            std::unique_ptr<Dataset> lote;
            {
                std::unique_lock<std::mutex> l(m_mutex);
                m_livre.wait(l, [this] { return !m_cheios.empty() || m_fim; });
                if (m_cheios.empty())
                    return;
                lote = std::move(m_cheios.front());
                m_cheios.pop_front();
            }
            try {
                m_escrita->Linhas(m_bytes, *lote);
                m_bytes.Confira();
                lote->reuseRows();
            } catch (...) {
                std::lock_guard<std::mutex> l(m_mutex);
                m_falha = std::current_exception();
                m_cheios.clear();
                m_livre.notify_all();
                return;
            }
            {
                std::lock_guard<std::mutex> l(m_mutex);
                m_vazios.push_back(std::move(lote));
            }
            m_livre.notify_all();
        }
    }

    QTextStream &m_saida;
    std::unique_ptr<TEscritaLinhas> m_escrita;
    TSaidaBytes m_bytes{m_saida};
    std::vector<ombrix::dataset::Field> m_campos;
    std::mutex m_mutex;
    std::condition_variable m_livre;
    std::deque<std::unique_ptr<Dataset>> m_cheios;  // to be written, in order
    std::vector<std::unique_ptr<Dataset>> m_vazios; // written, their memory kept
    int m_lotes = 0;                                // batches made so far
    bool m_fim = false;
    std::exception_ptr m_falha;
    std::thread m_fio;
};

QString AjudaConsultaCli()
{
    return QStringLiteral(
        "Uso: ombrix_consulta [login] --fonte CODTAB... --campo CODTAB.NOMCPO... [opções]\n"
        "     ombrix_consulta [login] --analise ARQUIVO.QVF [--filtro ...] [opções]\n"
        "Consulta:\n"
        "  --fonte CODTAB                      tabela da consulta (repetível, na ordem)\n"
        "  --campo CODTAB.NOMCPO               campo mostrado (repetível)\n"
        "  --filtro CODTAB.NOMCPO FILTRO DE [ATE]  filtro: índice do operador e valores (datas\n"
        "                                      dd/mm/aaaa ou aaaa-mm-dd; domínios e listas: códigos\n"
        "                                      ou legendas separados por \",\")\n"
        "  --ordem CODTAB.NOMCPO[:D]           ordenação (:D decrescente)\n"
        "  --agrupa CODTAB.NOMCPO              agrupamento (os campos totalizáveis são somados)\n"
        "  --analise ARQUIVO.QVF               executa uma análise salva; --filtro dá valores\n"
        "                                      aos seus filtros e parâmetros\n"
        "  --so-sql --dialeto N                só o comando, no dialeto N (0 a 5), sem conectar\n"
        "  --cache PASTA                       pasta do cache de metadados (com --so-sql)\n"
        "Login:\n"
        "  --usuario NOME --senha SENHA|-      usuário do sistema (senha também em OMBRIX_SENHA;\n"
        "                                      \"-\" lê a senha da entrada padrão)\n"
        "  --chave ARQUIVO                     arquivo de chave de conexão (padrão: o da estação)\n"
        "  --tipo TIPO --endereco ENDERECO --usuario-banco USUARIO --senha-banco SENHA\n"
        "                                      conexão sem arquivo de chave (senha também em\n"
        "                                      OMBRIX_SENHA_BANCO)\n");
}

TOpcoesConsultaCli LeOpcoesConsultaCli(const QStringList &Argumentos, const std::function<QString()> &LeEntrada)
{
    TOpcoesConsultaCli o;
    bool dialetoDado = false;
    for (int i = 0; i < Argumentos.size(); ++i) {
        const QString &a = Argumentos[i];
        auto valor = [&]() -> QString {
            if (i + 1 >= Argumentos.size())
                throw erroOpcao(QStringLiteral("Falta o valor de %1.").arg(a));
            return Argumentos[++i];
        };
        if (a == u"--fonte") {
            o.Fontes << valor().trimmed().toUpper();
        } else if (a == u"--campo") {
            o.Campos << leCampo(a, valor());
        } else if (a == u"--filtro") {
            TOpcoesConsultaCli::Filtro f;
            f.Coluna = leCampo(a, valor());
            // One row per field: a second filter on it would be neither read nor joined.
            for (const auto &g : o.Filtros)
                if (mesmoCampo(g.Coluna, f.Coluna.CodTab, f.Coluna.NomCpo))
                    throw erroOpcao(QStringLiteral("--filtro com campo repetido: %1").arg(nomeCampo(f.Coluna)));
            f.Operador = valor().trimmed();
            bool numero = false;
            if (f.Operador.toInt(&numero) < 0 || !numero)
                throw erroOpcao(QStringLiteral("Operador de filtro inválido: \"%1\" (o índice do operador na lista "
                                               "do filtro)").arg(f.Operador));
            f.De = valor();
            if (i + 1 < Argumentos.size() && !Argumentos[i + 1].startsWith(QStringLiteral("--")))
                f.Ate = Argumentos[++i];
            else
                f.Ate = f.De;
            o.Filtros << f;
        } else if (a == u"--ordem") {
            QString t = valor();
            TOpcoesConsultaCli::Ordem d;
            if (t.endsWith(kMarcaDescendente, Qt::CaseInsensitive)) {
                d.Descendente = true;
                t.chop(kMarcaDescendente.size());
            }
            d.Coluna = leCampo(a, t);
            o.Ordens << d;
        } else if (a == u"--agrupa") {
            o.Agrupados << leCampo(a, valor());
        } else if (a == u"--analise") {
            o.Analise = valor();
        } else if (a == u"--so-sql") {
            o.SoSql = true;
        } else if (a == u"--dialeto") {
            const QString t = valor();
            bool numero = false;
            o.Dialeto = t.toInt(&numero);
            if (!numero || o.Dialeto < 0 || o.Dialeto > 5)
                throw erroOpcao(QStringLiteral("Dialeto inválido: \"%1\" (de 0 a 5).").arg(t));
            dialetoDado = true;
        } else if (a == u"--cache") {
            o.PastaCache = valor();
        } else if (a == u"--usuario") {
            o.Usuario = valor();
        } else if (a == u"--senha") {
            o.Senha = valor();
            if (o.Senha == u"-")
                o.Senha = LeEntrada ? LeEntrada() : QString();
        } else if (a == u"--chave") {
            o.ArquivoChave = valor();
        } else if (a == u"--tipo") {
            o.Tipo = valor();
        } else if (a == u"--endereco") {
            o.Endereco = valor();
        } else if (a == u"--usuario-banco") {
            o.UsuarioBanco = valor();
        } else if (a == u"--senha-banco") {
            o.SenhaBanco = valor();
        } else if (a == u"--ajuda" || a == u"-h" || a == u"--help") {
            o.Ajuda = true;
            return o;
        } else {
            throw erroOpcao(QStringLiteral("Opção desconhecida: %1").arg(a));
        }
    }

    if (o.Senha.isEmpty())
        o.Senha = qEnvironmentVariable("OMBRIX_SENHA");
    if (o.SenhaBanco.isEmpty())
        o.SenhaBanco = qEnvironmentVariable("OMBRIX_SENHA_BANCO");

    if (!o.Analise.isEmpty()) {
        if (!o.Fontes.isEmpty() || !o.Campos.isEmpty() || !o.Ordens.isEmpty() || !o.Agrupados.isEmpty())
            throw erroOpcao(QStringLiteral("--analise não se combina com --fonte, --campo, --ordem e --agrupa."));
    } else if (o.Fontes.isEmpty()) {
        throw erroOpcao(QStringLiteral("Informe ao menos uma tabela (--fonte)."));
    } else if (o.Campos.isEmpty()) {
        throw erroOpcao(QStringLiteral("Informe ao menos um campo (--campo)."));
    }
    if (o.SoSql != dialetoDado)
        throw erroOpcao(QStringLiteral("--so-sql e --dialeto vão juntos."));
    if (!o.Tipo.isEmpty() && (o.Endereco.isEmpty() || o.UsuarioBanco.isEmpty()))
        throw erroOpcao(QStringLiteral("Com --tipo informe também --endereco e --usuario-banco."));
    return o;
}

bool TMensageiroTexto::Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo)
{
    QString t = Texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!Titulo.isEmpty())
        m_saida << Titulo << QStringLiteral(": ");
    m_saida << t;
    if (EhPergunta(Tipo))
        m_saida << QStringLiteral(" [Sim]");
    m_saida << Qt::endl;
    return true;
}

void PreparaConsultaCli(const TOpcoesConsultaCli &Opcoes, const TDicionario &Dicionario,
                        const TContextoSessao &Contexto, TAssistenteConsulta &a, TOrdemConsulta &Ordem)
{
    for (const QString &f : Opcoes.Fontes)
        if (!Dicionario.Tabela(f))
            throw Erro(QStringLiteral("Tabela desconhecida: %1").arg(f));
    // Every field named by an option is a checked field of a source.
    QList<TOpcoesConsultaCli::Campo> marcados = Opcoes.Campos;
    for (const auto &d : Opcoes.Ordens)
        marcados << d.Coluna;
    marcados << Opcoes.Agrupados;
    QList<TOpcoesConsultaCli::Campo> nomeados = marcados;
    for (const auto &f : Opcoes.Filtros)
        nomeados << f.Coluna;
    for (const auto &c : nomeados) {
        if (!Opcoes.Fontes.contains(c.CodTab))
            throw Erro(QStringLiteral("A tabela do campo %1 não está entre as fontes (--fonte).").arg(nomeCampo(c)));
        if (!Dicionario.Coluna(c.CodTab, c.NomCpo))
            throw Erro(QStringLiteral("Campo desconhecido: %1").arg(nomeCampo(c)));
    }

    // The values are read by the rows themselves, as a saved format's are.
    const QList<TOpcoesConsultaCli::Filtro> &filtros = Opcoes.Filtros;

    a.Contexto = &Contexto;
    a.DefineDicionario(Dicionario);
    a.CriaCampos = [&a, &marcados](TFonteConsulta &Fonte) {
        CriaCampos(a.Dicionario, Fonte, [&marcados](const TColunaDicionario &c) {
            for (const auto &m : marcados)
                if (mesmoCampo(m, c.CODTAB, c.NOMCPO))
                    return true;
            return false;
        });
    };
    a.CriaFiltros = [&a, &filtros](TFonteConsulta &Fonte) {
        TContextoFiltro edicao;
        edicao.Situacao = 1;
        CriaFiltrosFonte(a.Dicionario, Fonte, edicao,
                         [&filtros](const TColunaDicionario &c) -> std::optional<TFiltroSalvo> {
                             for (const auto &f : filtros)
                                 if (mesmoCampo(f.Coluna, c.CODTAB, c.NOMCPO))
                                     return FiltroDado(c, f.Operador, f.De, f.Ate);
                             return std::nullopt;
                         });
        for (const auto &f : filtros)
            if (f.Coluna.CodTab == Fonte.Codigo)
                if (const QString erro = ConfiraFiltroDado(Fonte, *a.Dicionario.Coluna(f.Coluna.CodTab, f.Coluna.NomCpo),
                                                           f.Operador);
                    !erro.isEmpty())
                    throw Erro(erro, TipoErro::Conversao);
    };
    for (const QString &f : Opcoes.Fontes)
        if (!a.IncluaFonte(f))
            throw Erro(QStringLiteral("A tabela %1 não pode entrar na consulta.").arg(f));
    if (!a.FimEscolhaCampos())
        throw Erro(QStringLiteral("Nenhum campo escolhido."));
    if (!a.MonteFrom())
        throw Erro(QStringLiteral("As tabelas escolhidas não se relacionam."));

    Ordem.Contexto = &Contexto;
    if (!Ordem.FimEscolhaFiltros(a.Modelo, a.Dicionario))
        throw Erro(QStringLiteral("A tabela de colunas não pôde ser montada."));
    for (const auto &d : Opcoes.Ordens) {
        const int p = incluaNaLista(Ordem, TListaColuna::Ordem, d.Coluna, QStringLiteral("ordenação"));
        if (d.Descendente)
            Ordem.DefineDirecao(p, QStringLiteral("DESC"));
    }
    for (const auto &c : Opcoes.Agrupados)
        incluaNaLista(Ordem, TListaColuna::Sintese, c, QStringLiteral("agrupamento"));
}

std::optional<TConsultaMontada> MontaConsultaCli(const TOpcoesConsultaCli &Opcoes, const TDicionario &Dicionario,
                                                 const TContextoSessao &Contexto, TOrdemConsulta &Ordem,
                                                 TRegistroPropColuna &Registro)
{
    TAssistenteConsulta a;
    PreparaConsultaCli(Opcoes, Dicionario, Contexto, a, Ordem);
    // Built only: no connection.
    TEntradaConsultaFinal e;
    e.Assistente = &a;
    e.Ordem = &Ordem;
    e.Registro = &Registro;
    e.Execucao.Contexto = &Contexto;
    TConsultaFinalExecutada r = MonteEExecuteConsulta(e);
    if (!r.Erro.isEmpty())
        throw Erro(r.Erro);
    return r.Consulta;
}

QHash<QString, QString> LegendasDiaMesAno(const TConsultaMontada &Consulta)
{
    QHash<QString, QString> r;
    static const QRegularExpression linhas(QStringLiteral("[\\r\\n]+"));
    for (const QString &l : Consulta.cSQLDiaMesAno.split(linhas, Qt::SkipEmptyParts)) {
        const int pv = int(l.indexOf(QLatin1Char(';')));
        if (pv > 0)
            r.insert(l.left(pv).trimmed().toUpper(), l.mid(pv + 1).trimmed());
    }
    return r;
}

QHash<QString, QString> LegendasColunas(const TRegistroPropColuna &Registro, QHash<QString, QString> Legendas)
{
    for (const auto &e : Registro) {
        if (!e.Objeto || e.Objeto->PP_NOMUSU.isEmpty())
            continue;
        const QString chave = e.Chave.toUpper();
        if (Legendas.contains(chave))
            continue;
        QString t = e.Objeto->PP_NOMUSU;
        Legendas.insert(chave, t.replace(QLatin1Char('~'), QLatin1Char(' ')));
    }
    return Legendas;
}

QSet<QString> SomadosResultado(const TRegistroPropColuna &Registro)
{
    QSet<QString> r;
    for (const auto &e : Registro)
        if (const TPropriedadesColuna *p = e.Objeto.get(); p && p->PP_TOTAL == u"S")
            r.insert((p->FIELDNAME.isEmpty() ? e.Chave : p->FIELDNAME).toUpper());
    return r;
}

QHash<QString, int> EscalasResultado(const TRegistroPropColuna &Registro, const TDicionario &Dicionario)
{
    QHash<QString, int> r;
    for (const auto &e : Registro) {
        const TPropriedadesColuna *p = e.Objeto.get();
        if (!p)
            continue;
        // A calculated column: the decimals it was declared with.
        if (p->CODTAB.isEmpty() && p->NOMTAB == QLatin1String("Virtual")) {
            if (p->TIPCPO == QLatin1String("F"))
                r.insert((p->FIELDNAME.isEmpty() ? e.Chave : p->FIELDNAME).toUpper(), std::max(0, p->NUMDEC));
            continue;
        }
        const TColunaDicionario *c = Dicionario.Coluna(p->CODTAB, p->NOMCPO);
        const QString tipo = c ? c->TIPCPO.trimmed().toUpper() : QString();
        if (tipo.size() == 1 && QStringLiteral("FGNS").contains(tipo) && c->TIPFIL.left(1) != u"D"
            && c->TIPFIL.left(1) != u"V")
            r.insert((p->FIELDNAME.isEmpty() ? e.Chave : p->FIELDNAME).toUpper(), std::max(0, c->NUMDEC));
    }
    return r;
}

void EscrevaResultado(const Dataset &Dados, QTextStream &Saida, const QHash<QString, QString> &Legendas,
                      const QHash<QString, int> &Escalas, const QSet<QString> &Somados, const TSelecaoColunas &Selecao)
{
    TEscritaLinhas escrita(Dados, Legendas, Escalas, Somados, Selecao);
    Saida << escrita.Cabecalho() << '\n';
    TSaidaBytes b(Saida);
    escrita.Linhas(b, Dados);
    b.Envia();
}

TResultadoEmLotes::TResultadoEmLotes(QTextStream &Saida) : m_saida(Saida) {}

TResultadoEmLotes::~TResultadoEmLotes()
{
    // A run that stopped halfway (a fault of the server): what was given still goes out.
    try {
        m_escritor.reset();
    } catch (...) {
    }
}

void TResultadoEmLotes::Define(const QHash<QString, QString> &Legendas, const QHash<QString, int> &Escalas,
                               const QSet<QString> &Somados, const TSelecaoColunas &Selecao)
{
    m_legendas = Legendas;
    m_escalas = Escalas;
    m_somados = Somados;
    m_selecao = Selecao;
}

bool TResultadoEmLotes::Lote(Dataset &Dados)
{
    if (m_escritor) {
        m_escritor->Lote(Dados);
        return true;
    }
    if (m_escrita) { // calculated fields: each batch written here
        TSaidaBytes b(m_saida);
        m_escrita->Linhas(b, Dados);
        b.Envia();
        return true;
    }
    auto escrita = std::make_unique<TEscritaLinhas>(Dados, m_legendas, m_escalas, m_somados, m_selecao);
    if (escrita->DecimalSemEscala())
        return false;
    m_saida << escrita->Cabecalho() << '\n';
    m_cabecalho = true;
    // A calculated field is worked out by the dataset that holds it: such a result is
    // written batch by batch on the reader's thread.
    for (int c = 0; c < Dados.fieldCount(); ++c)
        if (Dados.field(c).calculated) {
            m_escrita = std::move(escrita);
            return Lote(Dados);
        }
    m_escritor = std::make_unique<TEscritorLotes>(m_saida, Dados, std::move(escrita));
    m_escritor->Lote(Dados);
    return true;
}

void TResultadoEmLotes::Fim(const Dataset &Dados)
{
    if (m_escritor) {
        const std::unique_ptr<TEscritorLotes> e = std::move(m_escritor);
        e->Termina(&Dados);
        return;
    }
    if (!m_escrita) {
        m_escrita = std::make_unique<TEscritaLinhas>(Dados, m_legendas, m_escalas, m_somados, m_selecao);
        if (!m_cabecalho)
            m_saida << m_escrita->Cabecalho() << '\n';
        m_cabecalho = true;
    }
    TSaidaBytes b(m_saida);
    m_escrita->Linhas(b, Dados);
    b.Envia();
}

void EnvieSaida(QTextStream &Saida)
{
    QString motivo;
    if (!ombrix::EnvieTexto(Saida, &motivo))
        FalhaSaida(motivo);
}

QString TextoResultado(const Dataset &Dados, const QHash<QString, QString> &Legendas, const QHash<QString, int> &Escalas,
                       const QSet<QString> &Somados)
{
    QString t;
    QTextStream s(&t);
    EscrevaResultado(Dados, s, Legendas, Escalas, Somados);
    s.flush();
    return t;
}
