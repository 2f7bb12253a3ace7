/*
 * Runs a modal dialog for a query's properties, with a general tab, a per-column attribute grid
 * and a grid of conditional formatting rules. All edited data lives in the TControlePropriedades
 * m_ctrl. Execute fills it from the caller's context, the two table models read and write its
 * Atributos and Regras vectors in place, and bt_OkClick copies it back. One delegate class asks a
 * per-grid callback which editor each cell gets. The rules grid keeps one row "in edit"
 * (m_emEdicao), which is validated and re-sorted when the user leaves it, adds a row, renumbers or
 * presses OK; m_voltando silences that logic while the code itself moves the current cell.
 */
#include "output/qvfpropriedade.h"

#include "core/qvfimage.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_paleta.h"
#include "platform/fmt/formatfloat.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// $BBGGRR (or a system colour) as a QColor.
QColor corQt(qint32 Cor)
{
    const int c = ResolveCorSistema(Cor);
    // The value is read as $BBGGRR after system colours are resolved, so the low byte is red. For
    // example, 0x0000FF gives pure red.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

const QList<qint32> &coresNomeadas()
{
    // The fixed list TComboCor offers, in this order.
    static const QList<qint32> cores{0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000,
                                     0x808080, 0xC0C0C0, 0xA4A0A0, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000,
                                     0xFF00FF, 0xFFFF00, 0xFFFFFF, 0xC0DCC0, 0xF0CAA6, 0xF0FBFF};
    return cores;
}

QIcon amostra(qint32 Cor)
{
    QPixmap p(16, 12);
    p.fill(corQt(Cor));
    // The temporary painter outlines the swatch with its default pen. It is destroyed at the end
    // of this statement, before the pixmap is copied into the icon.
    QPainter(&p).drawRect(0, 0, 15, 11);
    return QIcon(p);
}

// The two-decimal mask used to display rule comparison values.
QString mascara2() { return MontaMascaraNumerica(false, 2, QStringLiteral("F")); }

// A colour cell: the stored colour as a swatch, the window colour when empty.
QVariant fundoCor(const std::optional<qint32> &Cor)
{
    return Cor ? QBrush(corQt(*Cor)) : QBrush(QApplication::palette().color(QPalette::Base));
}

// A colour cell: the colour as its edit value, drawn as a swatch.
QVariant dadoCor(const std::optional<qint32> &Cor, int role)
{
    if (role == Qt::EditRole)
        return Cor ? QVariant(*Cor) : QVariant();
    if (role == Qt::BackgroundRole)
        return fundoCor(Cor);
    return {};
}

// The colour an edit gives: null is no colour.
std::optional<qint32> corDe(const QVariant &v)
{
    return v.isNull() ? std::nullopt : std::optional<qint32>(v.toInt());
}

// A check-box cell: ticked when it holds the letter Sim ("T" or "S").
QVariant dadoMarca(const QString &Valor, const char *Sim, int role)
{
    if (role != Qt::CheckStateRole)
        return {};
    // Every other role is empty, so check cells show no text.
    return Valor == QLatin1String(Sim) ? Qt::Checked : Qt::Unchecked;
}

// The kinds of editor of the two grids.
enum class Editor { Nenhum, Texto, Numero, Combo, Cor };
// Items is used only by Combo; the other kinds leave it empty.
struct TipoEditor {
    Editor Tipo = Editor::Nenhum;
    QList<QPair<QString, QString>> Itens;  // combos: caption, stored value
};
using FonteEditor = std::function<TipoEditor(const QModelIndex &)>;

// The editor kind is asked for on every edit, so a column can change its editor at run time, as
// the rules' comparison column does.
class DelegadoPropriedades : public QStyledItemDelegate
{
public:
    DelegadoPropriedades(FonteEditor Fonte, QObject *Pai) : QStyledItemDelegate(Pai), m_fonte(std::move(Fonte)) {}

    QWidget *createEditor(QWidget *pai, const QStyleOptionViewItem &op, const QModelIndex &i) const override
    {
        const TipoEditor t = m_fonte(i);
        switch (t.Tipo) {
        case Editor::Combo: {
            auto *c = new QComboBox(pai);
            for (const auto &item : t.Itens)
                c->addItem(item.first, item.second);
            return c;
        }
        // A colour combo with a blank entry, so a colour cell can be set back to no colour.
        case Editor::Cor: return new TComboCor(true, pai);
        // No editor means the cell cannot be edited even when its flags allow it.
        case Editor::Nenhum: return nullptr;
        // Texto and Numero both get the default editor.
        default: return QStyledItemDelegate::createEditor(pai, op, i);
        }
    }
    void setEditorData(QWidget *e, const QModelIndex &i) const override
    {
        // TComboCor is a QComboBox, so it must be tested first or it would be filled as a plain
        // combo.
        if (auto *cor = qobject_cast<TComboCor *>(e)) {
            cor->DefinaCor(corDe(i.data(Qt::EditRole)));
        } else if (auto *c = qobject_cast<QComboBox *>(e)) {
            // A stored code not found among the items selects the first item instead of none.
            c->setCurrentIndex(std::max(0, c->findData(i.data(Qt::EditRole).toString())));
        } else if (auto *l = qobject_cast<QLineEdit *>(e)) {
            l->setText(i.data(Qt::EditRole).toString());
        } else {
            QStyledItemDelegate::setEditorData(e, i);
        }
    }
    void setModelData(QWidget *e, QAbstractItemModel *m, const QModelIndex &i) const override
    {
        if (auto *cor = qobject_cast<TComboCor *>(e)) {
            const auto c = cor->Cor();
            m->setData(i, c ? QVariant(*c) : QVariant(), Qt::EditRole);
        } else if (auto *c = qobject_cast<QComboBox *>(e)) {
            // Combos write back the stored code, not the caption.
            m->setData(i, c->currentData(), Qt::EditRole);
        } else if (auto *l = qobject_cast<QLineEdit *>(e)) {
            m->setData(i, l->text(), Qt::EditRole);
        } else {
            QStyledItemDelegate::setModelData(e, m, i);
        }
    }

private:
    FonteEditor m_fonte;
};

// ---- the "Atributos" grid -------------------------------------------------------------------

enum ColAtr { aOrigem, aCampo, aLargura, aAlinha, aCor, aCorFundo, aItalico, aNegrito, aTotal, aDec, aFiltro,
              // aQtd is the column count; columnCount and the width array are sized by it.
              aVisivel, aQtd };

const QList<QPair<QString, QString>> &alinhamentos()
{
    static const QList<QPair<QString, QString>> l{{QStringLiteral("Esquerda"), QStringLiteral("E")},
                                                  {QStringLiteral("Direita"), QStringLiteral("D")},
                                                  {QStringLiteral("Centro"), QStringLiteral("C")}};
    return l;
}

const QList<QPair<QString, QString>> &filtros()
{
    static const QList<QPair<QString, QString>> l{{QStringLiteral("Alfanumerico"), QStringLiteral("A")},
                                                  {QStringLiteral("Intervalo"), QStringLiteral("I")}};
    return l;
}

QString legendaDe(const QList<QPair<QString, QString>> &Itens, const QString &Codigo)
{
    for (const auto &i : Itens)
        if (i.second == Codigo)
            return i.first;
    // An unknown code is shown as it stands, not as a blank.
    return Codigo;
}

class ModeloAtributos : public QAbstractTableModel
{
public:
    explicit ModeloAtributos(TControlePropriedades &C, QObject *Pai) : QAbstractTableModel(Pai), m_c(C) {}
    void recarregue()
    {
        // A full reset is needed because Atributos is replaced wholesale by the controller.
        beginResetModel();
        endResetModel();
    }
    // A flat table: items have no child rows.
    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_c.Atributos.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : aQtd; }

    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        // Twelve titles, one per column from aOrigem to aVisivel. value() gives an empty title for
        // any other section.
        static const QStringList titulos{"Origem",   "Campo",    "Largura", "Alinham.", "Cor",    "Cor Fundo",
                                         "Itálico?", "Negrito?", "Total?",  "Dec",      "Filtro", "Visível?"};
        if (o == Qt::Horizontal && role == Qt::DisplayRole)
            return titulos.value(s);
        return QAbstractTableModel::headerData(s, o, role);
    }

    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        if (!i.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        switch (i.column()) {
        case aOrigem: return f;
        case aItalico:
        case aNegrito:
        case aTotal:
        case aVisivel: return f | Qt::ItemIsUserCheckable;
        // The filter kind is editable only on rows whose Virtual() is true.
        case aFiltro: return m_c.Atributos[size_t(i.row())].Virtual() ? f | Qt::ItemIsEditable : f;
        default: return f | Qt::ItemIsEditable;
        }
    }

    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid())
            return {};
        // The model keeps no copy and reads m_c directly, so any change to Atributos made
        // elsewhere needs recarregue.
        const TLinhaAtributo &l = m_c.Atributos[size_t(i.row())];
        const bool texto = role == Qt::DisplayRole || role == Qt::EditRole;
        switch (i.column()) {
        case aOrigem:
            if (texto)
                return l.NOMTAB;
            // An empty origin is painted with a hatched brush instead of being left blank.
            if (role == Qt::BackgroundRole && l.NOMTAB.isEmpty()) {
                const QImage h = CriaImagemHachurada(QRect(0, 0, 16, 16), Qt::black,
                                                     QApplication::palette().color(QPalette::Button));
                return QBrush(h);
            }
            break;
        case aCampo:
            if (texto)
                return l.PP_NOMUSU;
            // A field whose user name differs from its original NOMUSU is shown in bold red.
            if (l.PP_NOMUSU != l.NOMUSU) {
                if (role == Qt::ForegroundRole)
                    return QBrush(Qt::red);
                if (role == Qt::FontRole) {
                    QFont f;
                    f.setBold(true);
                    return f;
                }
            }
            break;
        case aLargura:
            if (texto)
                return l.PP_LARGURA;
            break;
        case aAlinha:
            if (role == Qt::DisplayRole)
                return legendaDe(alinhamentos(), l.PP_ALINHA);
            // Edit gives the code, so the combo editor can find its item by data.
            if (role == Qt::EditRole)
                return l.PP_ALINHA;
            break;
        case aCor: return dadoCor(l.PP_CORFON, role);
        case aCorFundo: return dadoCor(l.PP_CORFUN, role);
        case aItalico: return dadoMarca(l.PP_ITALICO, "T", role);
        case aNegrito: return dadoMarca(l.PP_NEGRITO, "T", role);
        case aTotal: return dadoMarca(l.PP_TOTAL, "S", role);
        case aVisivel: return dadoMarca(l.PP_VISIVEL, "S", role);
        case aDec:
            if (texto)
                return l.PP_NUMDEC;
            break;
        case aFiltro:
            if (role == Qt::DisplayRole)
                return legendaDe(filtros(), l.PP_TIPFIL);
            if (role == Qt::EditRole)
                return l.PP_TIPFIL;
            break;
        }
        return {};
    }

    bool setData(const QModelIndex &i, const QVariant &v, int role) override
    {
        if (!i.isValid())
            return false;
        const int r = i.row();
        TLinhaAtributo &l = m_c.Atributos[size_t(r)];
        bool ok = true;
        // Italic and bold store T/F, while total and visible store S/N, matching the letters
        // dadoMarca checks when reading.
        if (role == Qt::CheckStateRole) {
            const bool sim = v.toInt() == Qt::Checked;
            const QString tf = sim ? QStringLiteral("T") : QStringLiteral("F");
            const QString sn = sim ? QStringLiteral("S") : QStringLiteral("N");
            switch (i.column()) {
            case aItalico: l.PP_ITALICO = tf; break;
            case aNegrito: l.PP_NEGRITO = tf; break;
            // The controller may refuse the total; ok is false then, but the row is still redrawn.
            case aTotal: ok = m_c.DefinaTotal(r, sim); break;
            case aVisivel: l.PP_VISIVEL = sn; break;
            default: return false;
            }
        } else if (role == Qt::EditRole) {
            switch (i.column()) {
            case aCampo: l.PP_NOMUSU = v.toString(); break;
            case aLargura: {
                bool numero = false;
                // Text that is not a number is passed to DefinaLargura as 0, and the controller
                // decides whether to accept it.
                const int n = v.toString().trimmed().toInt(&numero);
                ok = m_c.DefinaLargura(r, numero ? n : 0);
                break;
            }
            case aAlinha: l.PP_ALINHA = v.toString(); break;
            case aCor: ok = m_c.DefinaCor(r, false, corDe(v)); break;
            case aCorFundo: ok = m_c.DefinaCor(r, true, corDe(v)); break;
            case aFiltro: ok = m_c.DefinaFiltro(r, v.toString()); break;
            default: return false;
            }
        } else {
            return false;
        }
        // The whole row is redrawn, so any other column a controller setter touched is refreshed
        // too.
        emit dataChanged(index(r, 0), index(r, aQtd - 1));
        return ok;
    }

private:
    TControlePropriedades &m_c;
};

// ---- the "Regras" grid -----------------------------------------------------------------------

enum ColReg { rNr, rCampo, rOperador, rComparacao, rAcao, rCor, rCorFundo, rItalico, rNegrito, rTachado, rQtd };

class ModeloRegras : public QAbstractTableModel
{
public:
    explicit ModeloRegras(TControlePropriedades &C, QObject *Pai) : QAbstractTableModel(Pai), m_c(C) {}
    // Called for every handled edit, before the row is redrawn.
    std::function<void(int)> Editada;  // a row changed
    // The variant named in the comparison column's header.
    QString TituloComparacao = QStringLiteral("Valor");

    void recarregue()
    {
        beginResetModel();
        endResetModel();
    }
    void anuncieNova()
    {
        // Announces a row the controller has already appended at the end of Regras, so it must be
        // called after NovaRegra on m_c.
        const int n = int(m_c.Regras.size()) - 1;
        beginInsertRows({}, n, n);
        endInsertRows();
    }
    void titulos() { emit headerDataChanged(Qt::Horizontal, 0, rQtd - 1); }
    void linha(int r) { emit dataChanged(index(r, 0), index(r, rQtd - 1)); }

    int rowCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : int(m_c.Regras.size()); }
    int columnCount(const QModelIndex &p = {}) const override { return p.isValid() ? 0 : rQtd; }

    QVariant headerData(int s, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal)
            return QAbstractTableModel::headerData(s, o, role);
        if (role == Qt::DisplayRole) {
            static const QStringList titulos{"Nr",      "Regra\nCampo", "Regra\nOperador", "",
                                             "Ação\nCampo", "Ação\nCor",  "Ação\nCor Fundo", "Ação\nItálico?",
                                             "Ação\nNegrito?", "Ação\nTachado?"};
            // The comparison header follows TituloComparacao, so it names the variant currently
            // being edited.
            return s == rComparacao ? QStringLiteral("Regra\n") + TituloComparacao : titulos.value(s);
        }
        if (role == Qt::DecorationRole && (s == rNr || s == rComparacao)) {
            // Icons mark the two clickable headers. The size check leaves the header plain when
            // the image list is short.
            const auto &imagens = TfrmImage::Instancia().il_ImagensAtivas;
            const int n = s == rNr ? ImagemAtiva::ColunaNr : ImagemAtiva::ColunaComparacao;
            return n < imagens.size() ? QVariant(imagens[n]) : QVariant();
        }
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &i) const override
    {
        if (!i.isValid())
            return Qt::NoItemFlags;
        const Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // Columns from rItalico on (italic, bold, strikeout) are check boxes; every earlier column
        // is editable.
        if (i.column() >= rItalico)
            return f | Qt::ItemIsUserCheckable;
        return f | Qt::ItemIsEditable;
    }

    QVariant data(const QModelIndex &i, int role) const override
    {
        if (!i.isValid())
            return {};
        const TLinhaRegra &l = m_c.Regras[size_t(i.row())];
        const bool mostra = role == Qt::DisplayRole;
        switch (i.column()) {
        case rNr:
            if (mostra || role == Qt::EditRole)
                return l.ID;
            break;
        case rCampo:
            if (mostra)
                return m_c.LegendaColuna(l.REGRA_COLUNA);
            if (role == Qt::EditRole)
                return l.REGRA_COLUNA;
            break;
        case rOperador:
            if (mostra || role == Qt::EditRole)
                return l.REGRA_OPERADOR;
            if (role == Qt::TextAlignmentRole)
                return int(Qt::AlignCenter);
            break;
        case rComparacao: {
            // Each row shows its own comparison, whatever variant the place edits.
            const bool valor = l.REGRA_VAL_COL == QLatin1String("V");
            if (mostra) {
                if (!valor)
                    return m_c.LegendaColuna(l.REGRA_VC_COLUNA);
                return l.REGRA_VC_VALOR ? ombrix::fmt::FormatFloat(mascara2(), *l.REGRA_VC_VALOR) : QString();
            }
            if (role == Qt::EditRole) {
                // Editing follows the dialog-wide ValorVisivel, not the row's own flag.
                // ComparacaoNaLinha sets it from the current row, so the editor kind, the value
                // loaded here and setData agree. The value is given as plain text, not through the
                // mask.
                if (m_c.ValorVisivel)
                    return l.REGRA_VC_VALOR ? NumeroParaTexto(*l.REGRA_VC_VALOR) : QString();
                return l.REGRA_VC_COLUNA;
            }
            if (role == Qt::TextAlignmentRole)
                return int((valor ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
            break;
        }
        case rAcao:
            if (mostra)
                return m_c.LegendaColuna(l.ACAO_COLUNA);
            if (role == Qt::EditRole)
                return l.ACAO_COLUNA;
            break;
        case rCor: return dadoCor(l.ACAO_CORFON, role);
        case rCorFundo: return dadoCor(l.ACAO_CORFUN, role);
        case rItalico: return dadoMarca(l.ACAO_ITALICO, "T", role);
        case rNegrito: return dadoMarca(l.ACAO_NEGRITO, "T", role);
        case rTachado: return dadoMarca(l.ACAO_TACHADO, "T", role);
        }
        return {};
    }

    bool setData(const QModelIndex &i, const QVariant &v, int role) override
    {
        if (!i.isValid())
            return false;
        const int r = i.row();
        TLinhaRegra &l = m_c.Regras[size_t(r)];
        bool ok = true;
        if (role == Qt::CheckStateRole) {
            // All three action check boxes store T/F.
            const QString tf = v.toInt() == Qt::Checked ? QStringLiteral("T") : QStringLiteral("F");
            switch (i.column()) {
            case rItalico: l.ACAO_ITALICO = tf; break;
            case rNegrito: l.ACAO_NEGRITO = tf; break;
            case rTachado: l.ACAO_TACHADO = tf; break;
            default: return false;
            }
        } else if (role == Qt::EditRole) {
            switch (i.column()) {
            case rNr: {
                bool numero = false;
                const int n = v.toString().trimmed().toInt(&numero);
                // Only an integer changes the ID. Other text leaves it as it was and makes setData
                // return false.
                if (numero)
                    l.ID = n;
                ok = numero;
                break;
            }
            case rCampo: l.REGRA_COLUNA = v.toString(); break;
            case rOperador: l.REGRA_OPERADOR = v.toString(); break;
            case rComparacao:
                // ValorVisivel decides whether the text is parsed as a value by the controller or
                // stored as a column name.
                if (m_c.ValorVisivel)
                    ok = m_c.DefinaValorRegra(r, v.toString());
                else
                    l.REGRA_VC_COLUNA = v.toString();
                break;
            case rAcao: l.ACAO_COLUNA = v.toString(); break;
            case rCor: ok = m_c.DefinaCorRegra(r, false, corDe(v)); break;
            case rCorFundo: ok = m_c.DefinaCorRegra(r, true, corDe(v)); break;
            default: return false;
            }
        } else {
            return false;
        }
        // Editada marks the row as in edit, so leaving it later validates it.
        if (Editada)
            Editada(r);
        linha(r);
        return ok;
    }

private:
    TControlePropriedades &m_c;
};

// Turns column options into caption/field pairs for a combo editor.
QList<QPair<QString, QString>> itensColunas(const std::vector<TOpcaoColuna> &Opcoes)
{
    QList<QPair<QString, QString>> l;
    for (const auto &o : Opcoes)
        l.append({o.Legenda, o.Campo});
    return l;
}

// Width of n characters of the view's font.
int larguraCaracteres(const QWidget *w, int n) { return QFontMetrics(w->font()).averageCharWidth() * n + 8; }

} // namespace

// ---- TComboCor ---------------------------------------------------------------------------------

TComboCor::TComboCor(bool PermiteVazio, QWidget *Pai) : QComboBox(Pai), m_permiteVazio(PermiteVazio)
{
    if (PermiteVazio)
        addItem(QString(), QVariant());
    for (qint32 c : coresNomeadas())
        addItem(amostra(c), NomeCor(c), c);
}

std::optional<qint32> TComboCor::Cor() const
{
    const QVariant v = currentData();
    // The blank item and having no selection at all both give null data, and so nullopt.
    if (v.isNull())
        return std::nullopt;
    return v.toInt();
}

void TComboCor::DefinaCor(std::optional<qint32> Cor)
{
    if (!Cor) {
        // Without a blank item, an empty colour leaves the combo with no selection.
        setCurrentIndex(m_permiteVazio ? 0 : -1);
        return;
    }
    int i = findData(*Cor);
    // A colour outside the named list is appended with a hex caption; for example, 0x123456
    // appears as "$00123456". The item stays in the combo for the rest of its life.
    if (i < 0) {
        addItem(amostra(*Cor), QStringLiteral("$%1").arg(quint32(*Cor), 8, 16, QLatin1Char('0')).toUpper(), *Cor);
        i = count() - 1;
    }
    setCurrentIndex(i);
}

// ---- TMemoLimitado ------------------------------------------------------------------------------

TMemoLimitado::TMemoLimitado(int Maximo, QWidget *Pai) : QPlainTextEdit(Pai), m_maximo(Maximo)
{
    // Text over the limit is cut back after each change. For example, pasting 1005 characters into
    // a 1000 limit keeps the first 1000. The signal blocker stops setPlainText from firing this
    // handler again, and the cursor is moved because setPlainText resets it.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = toPlainText();
        if (t.size() > m_maximo) {
            QSignalBlocker b(this);
            setPlainText(t.left(m_maximo));
            moveCursor(QTextCursor::End);
        }
    });
}

void TMemoLimitado::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        e->ignore();  // the dialog's default button takes it
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---- the dialog ----------------------------------------------------------------------------------

TfrmPropriedadeConsulta::~TfrmPropriedadeConsulta() = default;

TfrmPropriedadeConsulta::TfrmPropriedadeConsulta(QWidget *Pai)
    : QDialog(Pai), m_mensageiro(std::make_unique<TMensageiroCaixa>()), m_ctrl(*m_mensageiro)
{
    setObjectName(QStringLiteral("frmPropriedadeConsulta"));
    setWindowTitle(QStringLiteral("Propriedades da Consulta"));
    resize(732, 440);

    auto *principal = new QVBoxLayout(this);
    pc_Paginas = new QTabWidget(this);
    pc_Paginas->setObjectName(QStringLiteral("pc_Paginas"));
    principal->addWidget(pc_Paginas);

    // "Geral"
    auto *geral = new QWidget;
    geral->setObjectName(QStringLiteral("ts_Geral"));
    auto *lg = new QVBoxLayout(geral);
    auto *linhaTitulo = new QHBoxLayout;
    linhaTitulo->addWidget(new QLabel(QStringLiteral("Título")));
    ed_Titulo = new QLineEdit;
    ed_Titulo->setObjectName(QStringLiteral("ed_Titulo"));
    linhaTitulo->addWidget(ed_Titulo);
    lg->addLayout(linhaTitulo);

    auto *opcoes = new QGroupBox(QStringLiteral("Opções"));
    auto *lo = new QVBoxLayout(opcoes);
    auto *linhaCong = new QHBoxLayout;
    linhaCong->addWidget(new QLabel(QStringLiteral("Número de colunas congeladas")));
    ed_NroCongelado = new QSpinBox;
    ed_NroCongelado->setObjectName(QStringLiteral("ed_NroCongelado"));
    ed_NroCongelado->setRange(0, 999);
    ed_NroCongelado->setSingleStep(1);
    linhaCong->addWidget(ed_NroCongelado);
    linhaCong->addStretch();
    lo->addLayout(linhaCong);
    ck_VerOrigem = new QCheckBox(QStringLiteral("Mostrar origem das colunas nos títulos"));
    ck_VerOrigem->setObjectName(QStringLiteral("ck_VerOrigem"));
    lo->addWidget(ck_VerOrigem);
    lg->addWidget(opcoes);

    auto *zebrado = new QGroupBox(QStringLiteral("Zebrado"));
    auto *lz = new QHBoxLayout(zebrado);
    ck_Zebrado = new QCheckBox(QStringLiteral("Zebrado"));
    ck_Zebrado->setObjectName(QStringLiteral("ck_Zebrado"));
    cb_CorZebrado = new TComboCor(false);
    cb_CorZebrado->setObjectName(QStringLiteral("cb_CorZebrado"));
    lz->addWidget(ck_Zebrado);
    lz->addWidget(cb_CorZebrado);
    lz->addStretch();
    // The zebra colour is editable only while zebra is ticked. Execute sets the starting state
    // itself, since toggled fires only on a change.
    connect(ck_Zebrado, &QCheckBox::toggled, cb_CorZebrado, &QWidget::setEnabled);
    lg->addWidget(zebrado);

    auto *comentario = new QGroupBox(QStringLiteral("Comentário sobre esta consulta"));
    auto *lc = new QVBoxLayout(comentario);
    // Limits the comment to 1000 characters.
    ed_comentario = new TMemoLimitado(1000);
    ed_comentario->setObjectName(QStringLiteral("ed_comentario"));
    lc->addWidget(ed_comentario);
    lg->addWidget(comentario);

    auto *cubo = new QGroupBox(QStringLiteral("Cubo"));
    auto *lcubo = new QVBoxLayout(cubo);
    ck_MembrosSelecionados =
        new QCheckBox(QStringLiteral("Considerar somente membros selecionados nas dimensões do Cubo"));
    ck_MembrosSelecionados->setObjectName(QStringLiteral("ck_MembrosSelecionados"));
    lcubo->addWidget(ck_MembrosSelecionados);
    lg->addWidget(cubo);
    pc_Paginas->addTab(geral, QStringLiteral("Geral"));

    // "Atributos"
    auto *modeloAtr = new ModeloAtributos(m_ctrl, this);
    // Kept as a base pointer and cast back to ModeloAtributos where its own members are needed.
    m_atributos = modeloAtr;
    gd_PropriedadeColuna = new QTableView;
    gd_PropriedadeColuna->setObjectName(QStringLiteral("gd_PropriedadeColuna"));
    gd_PropriedadeColuna->setModel(modeloAtr);
    // Any click or key on a cell opens its editor.
    gd_PropriedadeColuna->setEditTriggers(QAbstractItemView::AllEditTriggers);
    gd_PropriedadeColuna->setItemDelegate(new DelegadoPropriedades(
        [](const QModelIndex &i) {
            switch (i.column()) {
            case aCampo: return TipoEditor{Editor::Texto, {}};
            case aLargura: return TipoEditor{Editor::Numero, {}};
            case aAlinha: return TipoEditor{Editor::Combo, alinhamentos()};
            case aCor:
            case aCorFundo: return TipoEditor{Editor::Cor, {}};
            case aFiltro: return TipoEditor{Editor::Combo, filtros()};
            default: return TipoEditor{};
            }
        },
        gd_PropriedadeColuna));
    {
        // Widths are counted in average characters, one per column, and larguraCaracteres adds 8
        // pixels. For example, an average width of 7 gives 12 × 7 + 8 = 92 pixels for Origem.
        const int larguras[aQtd] = {12, 18, 8, 8, 5, 8, 5, 6, 5, 4, 11, 6};
        for (int c = 0; c < aQtd; ++c)
            gd_PropriedadeColuna->setColumnWidth(c, larguraCaracteres(gd_PropriedadeColuna, larguras[c]));
        // The decimals column stays in the model but is not shown.
        gd_PropriedadeColuna->setColumnHidden(aDec, true);
    }
    // The filter handles Delete on colour and filter cells.
    gd_PropriedadeColuna->installEventFilter(this);
    pc_Paginas->addTab(gd_PropriedadeColuna, QStringLiteral("Atributos"));

    // "Regras"
    auto *modeloReg = new ModeloRegras(m_ctrl, this);
    m_regras = modeloReg;
    // Edits made while m_voltando is set do not mark a row as in edit.
    modeloReg->Editada = [this](int r) {
        if (!m_voltando)
            m_emEdicao = r;
    };
    gd_Regras = new QTableView;
    gd_Regras->setObjectName(QStringLiteral("gd_Regras"));
    gd_Regras->setModel(modeloReg);
    gd_Regras->setEditTriggers(QAbstractItemView::AllEditTriggers);
    gd_Regras->setItemDelegate(new DelegadoPropriedades(
        [this](const QModelIndex &i) {
            static const QList<QPair<QString, QString>> operadores{
                {"=", "="}, {"<", "<"}, {"<=", "<="}, {">", ">"}, {">=", ">="}};
            switch (i.column()) {
            case rNr: return TipoEditor{Editor::Numero, {}};
            case rCampo: return TipoEditor{Editor::Combo, itensColunas(m_ctrl.ColunasNumericas)};
            case rOperador: return TipoEditor{Editor::Combo, operadores};
            case rComparacao:
                // The comparison cell edits a number or picks a numeric column, following
                // ValorVisivel.
                return m_ctrl.ValorVisivel ? TipoEditor{Editor::Numero, {}}
                                           : TipoEditor{Editor::Combo, itensColunas(m_ctrl.ColunasNumericas)};
            case rAcao: return TipoEditor{Editor::Combo, itensColunas(m_ctrl.ColunasAcao)};
            case rCor:
            case rCorFundo: return TipoEditor{Editor::Cor, {}};
            default: return TipoEditor{};
            }
        },
        gd_Regras));
    {
        const int larguras[rQtd] = {6, 22, 7, 12, 20, 8, 8, 6, 6, 8};
        for (int c = 0; c < rQtd; ++c)
            gd_Regras->setColumnWidth(c, larguraCaracteres(gd_Regras, larguras[c]));
    }
    gd_Regras->horizontalHeader()->setSectionsClickable(true);
    connect(gd_Regras->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int s) {
        // Clicking the Nr header renumbers the rules. Clicking the comparison header selects that
        // column and pops up the Valor/Coluna menu, with the current variant ticked.
        if (s == rNr) {
            RenumereRegras();
        } else if (s == rComparacao) {
            gd_Regras->selectColumn(rComparacao);
            im_Valor->setChecked(m_ctrl.ValorVisivel);
            im_Coluna->setChecked(!m_ctrl.ValorVisivel);
            mn_Valor_Coluna->popup(QCursor::pos());
        }
    });
    // Row changes let the dialog post the row in edit when the user leaves it.
    connect(gd_Regras->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual, const QModelIndex &anterior) {
                LinhaRegraMudou(anterior.isValid() ? anterior.row() : -1, atual.isValid() ? atual.row() : -1);
            });
    // The filter handles Insert, Down on the last row, and Ctrl+Delete on the rules grid.
    gd_Regras->installEventFilter(this);
    pc_Paginas->addTab(gd_Regras, QStringLiteral("Regras"));

    mn_Valor_Coluna = new QMenu(this);
    mn_Valor_Coluna->setObjectName(QStringLiteral("mn_Valor_Coluna"));
    im_Valor = mn_Valor_Coluna->addAction(QStringLiteral("Valor"));
    im_Valor->setObjectName(QStringLiteral("im_Valor"));
    im_Valor->setCheckable(true);
    im_Coluna = mn_Valor_Coluna->addAction(QStringLiteral("Coluna"));
    im_Coluna->setObjectName(QStringLiteral("im_Coluna"));
    im_Coluna->setCheckable(true);
    // Each menu choice switches the current row's comparison variant.
    connect(im_Valor, &QAction::triggered, this, [this] { MostreValor(true); });
    connect(im_Coluna, &QAction::triggered, this, [this] { MostreValor(false); });

    // Buttons
    auto *botoes = new QHBoxLayout;
    bt_Limpar = new QPushButton(QStringLiteral("Limpar"));
    bt_Limpar->setObjectName(QStringLiteral("bt_Limpar"));
    // Only OK is a default button, so Enter, which the comment box passes on, presses OK.
    bt_Limpar->setAutoDefault(false);
    bt_Ok = new QPushButton(QStringLiteral("OK"));
    bt_Ok->setObjectName(QStringLiteral("bt_Ok"));
    bt_Ok->setDefault(true);
    bt_Cancel = new QPushButton(QStringLiteral("Cancelar"));
    bt_Cancel->setObjectName(QStringLiteral("bt_Cancel"));
    bt_Cancel->setAutoDefault(false);
    botoes->addWidget(bt_Limpar);
    botoes->addStretch();
    botoes->addWidget(bt_Ok);
    botoes->addWidget(bt_Cancel);
    principal->addLayout(botoes);
    connect(bt_Ok, &QPushButton::clicked, this, &TfrmPropriedadeConsulta::bt_OkClick);
    connect(bt_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(bt_Limpar, &QPushButton::clicked, this, &TfrmPropriedadeConsulta::bt_LimparClick);
}

bool TfrmPropriedadeConsulta::Execute(TListaRegras &Regras, QWidget *bt_FiltroRegras,
                                      const TContextoPropriedades &Contexto)
{
    // Keeps the targets that bt_OkClick writes back. No row is in edit at the start.
    m_lista = &Regras;
    m_botao = bt_FiltroRegras;
    m_ctx = Contexto;
    m_emEdicao = -1;

    // Attributes are loaded only when both the columns and OxCol are given; otherwise the grid is
    // empty.
    if (m_ctx.OxCol && m_ctx.Colunas)
        m_ctrl.PreenchaAtributos(*m_ctx.Colunas, *m_ctx.OxCol);
    else
        m_ctrl.Atributos.clear();
    static_cast<ModeloAtributos *>(m_atributos)->recarregue();

    if (m_ctx.Resultado) {
        m_ctrl.PreenchaRegras(Regras, *m_ctx.Resultado);
    } else {
        // Without a result dataset, the rules are loaded against an empty one.
        ombrix::dataset::Dataset vazio;
        m_ctrl.PreenchaRegras(Regras, vazio);
    }
    // Selects row 0 if there is one and sets the comparison header from it.
    RecarregueRegras(0);

    // A default TGeralConsulta is used when the caller gives none.
    m_ctrl.PreenchaGeral(m_ctx.Geral ? *m_ctx.Geral : TGeralConsulta());
    const TGeralConsulta &g = m_ctrl.Geral;
    ed_Titulo->setText(g.TITULO);
    ed_comentario->setPlainText(g.COMENTARIO);
    ed_NroCongelado->setValue(g.QTDCOLUNASCONGELADAS);
    ck_Zebrado->setChecked(g.ZEBRADO);
    // Set here because setChecked emits no toggled when the state does not change.
    cb_CorZebrado->setEnabled(g.ZEBRADO);
    cb_CorZebrado->DefinaCor(g.CORZEBRADO);
    ck_VerOrigem->setChecked(g.MOSTRARORIGEM);
    ck_MembrosSelecionados->setChecked(g.MEMBROSSELECIONADOS);

    // Blocks until the dialog closes. Only bt_OkClick accepts it.
    return exec() == QDialog::Accepted;
}

void TfrmPropriedadeConsulta::RecarregueRegras(int LinhaAtual)
{
    auto *m = static_cast<ModeloRegras *>(m_regras);
    // m_voltando makes LinhaRegraMudou ignore this code-driven move. An out-of-range LinhaAtual
    // such as -1 leaves the current cell to the view. The column is kept, or is 0 when there was
    // none.
    m_voltando = true;
    m->recarregue();
    if (LinhaAtual >= 0 && LinhaAtual < m->rowCount())
        gd_Regras->setCurrentIndex(m->index(LinhaAtual, std::max(0, gd_Regras->currentIndex().column())));
    m_voltando = false;
    // Runs after m_voltando is cleared, setting the header and ValorVisivel from whatever row is
    // now current.
    ComparacaoNaLinha(gd_Regras->currentIndex().row());
}

bool TfrmPropriedadeConsulta::GraveRegraEmEdicao()
{
    // Returns true at once when no row is in edit, so callers can go ahead.
    const int r = m_emEdicao;
    if (r < 0 || r >= int(m_ctrl.Regras.size()))
        return true;
    QString coluna;
    if (!m_ctrl.ValideRegra(m_ctrl.Regras[size_t(r)], &coluna)) {
        // Maps the field name reported by ValideRegra to a grid column by position: ID to rNr,
        // REGRA_COLUNA to rCampo, REGRA_OPERADOR to rOperador, ACAO_COLUNA to rAcao and
        // ACAO_CORFON to rCor. Both comparison fields map to rComparacao, and an unknown name
        // gives -1, which is clamped to column 0.
        static const QStringList colunas{"ID", "REGRA_COLUNA", "REGRA_OPERADOR", "", "ACAO_COLUNA", "ACAO_CORFON"};
        int c = colunas.indexOf(coluna);
        if (coluna == QLatin1String("REGRA_VC_VALOR") || coluna == QLatin1String("REGRA_VC_COLUNA"))
            c = rComparacao;
        // A refused row stays in edit, and the jump back to it must not be taken for leaving the
        // row.
        m_voltando = true;
        gd_Regras->setCurrentIndex(m_regras->index(r, std::max(0, c)));
        m_voltando = false;
        return false;
    }
    // Kept in ID order, as the rule table's index keeps it.
    const TLinhaRegra gravada = m_ctrl.Regras[size_t(r)];
    // Cleared before sorting and reloading, so the reload does not post the row again.
    m_emEdicao = -1;
    m_ctrl.OrdeneRegras();
    int nova = 0;
    for (size_t i = 0; i < m_ctrl.Regras.size(); ++i)
        if (m_ctrl.Regras[i].ID == gravada.ID && m_ctrl.Regras[i].REGRA_COLUNA == gravada.REGRA_COLUNA)
            nova = int(i);
    RecarregueRegras(nova);
    return true;
}

void TfrmPropriedadeConsulta::LinhaRegraMudou(int Anterior, int Atual)
{
    // Moves made by the code are ignored.
    if (m_voltando)
        return;
    if (m_emEdicao >= 0 && Anterior == m_emEdicao && Atual != Anterior) {
        // Leaving a row posts it; a refused row keeps the grid on it.
        QTimer::singleShot(0, this, [this] { GraveRegraEmEdicao(); });
        return;
    }
    // Leaving any other row only updates the comparison header.
    ComparacaoNaLinha(Atual);
}

void TfrmPropriedadeConsulta::ComparacaoNaLinha(int Linha)
{
    if (Linha < 0 || Linha >= int(m_ctrl.Regras.size()))
        return;
    const bool valor = m_ctrl.Regras[size_t(Linha)].REGRA_VAL_COL == QLatin1String("V");
    // The dialog-wide variant that both the comparison editor and setData follow.
    m_ctrl.ValorVisivel = valor;
    auto *m = static_cast<ModeloRegras *>(m_regras);
    m->TituloComparacao = valor ? QStringLiteral("Valor") : QStringLiteral("Coluna");
    m->titulos();
}

void TfrmPropriedadeConsulta::MostreValor(bool Valor)
{
    const int r = gd_Regras->currentIndex().row();
    // The controller switches the row's variant. The row is marked as in edit, so it is validated
    // when left. With no current row, only the header changes.
    m_ctrl.MostreValor(r, Valor);
    auto *m = static_cast<ModeloRegras *>(m_regras);
    m->TituloComparacao = Valor ? QStringLiteral("Valor") : QStringLiteral("Campo");
    m->titulos();
    if (r >= 0) {
        m_emEdicao = r;
        m->linha(r);
    }
}

void TfrmPropriedadeConsulta::NovaRegra()
{
    // No new row is added while the row in edit is refused.
    if (!GraveRegraEmEdicao())
        return;
    const int r = m_ctrl.NovaRegra();
    static_cast<ModeloRegras *>(m_regras)->anuncieNova();
    // The jump to the new row is not treated as leaving the row in edit. The new row then becomes
    // the row in edit, with the focus on its field column.
    m_voltando = true;
    gd_Regras->setCurrentIndex(m_regras->index(r, rCampo));
    m_voltando = false;
    m_emEdicao = r;
}

void TfrmPropriedadeConsulta::ExcluaRegra()
{
    const int r = gd_Regras->currentIndex().row();
    if (r < 0)
        return;
    // Deleting a row skips validation and drops any edit state. The same index is then reselected,
    // or the new last row: deleting row 4 of 5 selects row 3, and deleting the only row selects
    // none.
    m_ctrl.Regras.erase(m_ctrl.Regras.begin() + r);
    m_emEdicao = -1;
    RecarregueRegras(std::min(r, int(m_ctrl.Regras.size()) - 1));
}

void TfrmPropriedadeConsulta::RenumereRegras()
{
    // Renumbering waits until the row in edit is accepted.
    if (!GraveRegraEmEdicao())
        return;
    m_ctrl.RenumereRegras();
    RecarregueRegras(gd_Regras->currentIndex().row());
}

bool TfrmPropriedadeConsulta::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && (o == gd_Regras || o == gd_PropriedadeColuna)) {
        auto *k = static_cast<QKeyEvent *>(e);
        auto *grade = static_cast<QTableView *>(o);
        const QModelIndex i = grade->currentIndex();
        // Plain Delete writes a null into a colour or filter cell, and returning true stops the
        // view from also acting on the key. In any other column plain Delete falls through.
        if (k->key() == Qt::Key_Delete && i.isValid() && !(k->modifiers() & Qt::ControlModifier)) {
            // Delete empties a colour (or the filter kind) cell.
            const bool vazia = o == gd_Regras ? (i.column() == rCor || i.column() == rCorFundo)
                                              : (i.column() == aCor || i.column() == aCorFundo || i.column() == aFiltro);
            if (vazia) {
                grade->model()->setData(i, QVariant(), Qt::EditRole);
                return true;
            }
        }
        if (o == gd_Regras) {
            // An empty grid counts as being on the last row. Down adds a row only when no row is
            // in edit, while Insert always tries.
            const bool ultima = !i.isValid() || i.row() == m_regras->rowCount() - 1;
            if (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Down && ultima && m_emEdicao < 0)) {
                NovaRegra();
                return true;
            }
            // Ctrl+Delete removes the current rule.
            if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
                ExcluaRegra();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmPropriedadeConsulta::bt_OkClick()
{
    // The dialog will not close while the row in edit is refused.
    if (!GraveRegraEmEdicao())
        return;
    m_ctrl.Geral.TITULO = ed_Titulo->text();
    m_ctrl.Geral.COMENTARIO = ed_comentario->toPlainText();
    m_ctrl.Geral.QTDCOLUNASCONGELADAS = ed_NroCongelado->value();
    m_ctrl.Geral.ZEBRADO = ck_Zebrado->isChecked();
    // With no zebra colour chosen, the last of the named colours is stored.
    m_ctrl.Geral.CORZEBRADO = cb_CorZebrado->Cor().value_or(0xF0FBFF);
    m_ctrl.Geral.MOSTRARORIGEM = ck_VerOrigem->isChecked();
    m_ctrl.Geral.MEMBROSSELECIONADOS = ck_MembrosSelecionados->isChecked();

    // Each part is written back only when the caller gave a target for it.
    if (m_ctx.Colunas)
        m_ctrl.GraveAtributos(*m_ctx.Colunas);
    if (m_lista) {
        m_ctrl.GraveRegras(*m_lista);
        // The filter-rules button is enabled only while the rule list is not empty.
        if (m_botao)
            m_botao->setEnabled(!m_lista->isEmpty());
    }
    if (m_ctx.Geral)
        m_ctrl.GraveGeral(*m_ctx.Geral);
    accept();
    // Runs after the dialog is accepted and all targets are written.
    if (m_ctx.FormatoAlterado)
        m_ctx.FormatoAlterado();
}

void TfrmPropriedadeConsulta::bt_LimparClick()
{
    // Clears only the tab being shown: Atributos goes back to its defaults, Regras is emptied, and
    // Geral is left as it is.
    QWidget *pagina = pc_Paginas->currentWidget();
    if (pagina == gd_PropriedadeColuna) {
        m_ctrl.RestaureAtributosPadrao();
        static_cast<ModeloAtributos *>(m_atributos)->recarregue();
    } else if (pagina == gd_Regras) {
        m_ctrl.LimpeRegras();
        m_emEdicao = -1;
        RecarregueRegras(-1);
    }
}
