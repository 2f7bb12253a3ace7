/*
 * Implements the fact-table editor: TTabelaFatos shows the fact rows of a MemoryRowSource and
 * keeps every edited value in m_alterados, keyed by row, without writing into the source. valor()
 * prefers an edited value over the one read, so display and edit both show the pending number. The
 * source is held by reference and must outlive the model and dialog. TEditorFatos wraps the model
 * in a table view. MostraEditorFatos runs the dialog, or the test hook, and copies the pending
 * edits out only when the result is Accepted.
 */
#include "cube/qvcfatos.h"
#include "cube/qvctextoscubo.h"

#include "platform/dataset/displayformat.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTableView>
#include <QVBoxLayout>

using namespace ombrix::cube;

namespace {
constexpr int ColunaValor = 0;

// A number as typed: the workstation's decimal comma first, then a plain decimal point.
bool leNumero(const QString &Texto, double &Valor)
{
    const QString t = Texto.trimmed();
    bool ok = false;
    // Tried first with the Brazilian locale, where the comma is the decimal separator; text it
    // rejects is read again with the C locale, where the point is.
    Valor = QLocale(QLocale::Portuguese, QLocale::Brazil).toDouble(t, &ok);
    if (!ok)
        Valor = QLocale::c().toDouble(t, &ok);
    return ok;
}
} // namespace

TTabelaFatos::TTabelaFatos(const MemoryRowSource &Fatos, bool Editavel, QObject *parent)
    : QAbstractTableModel(parent), m_fatos(Fatos), m_editavel(Editavel)
{
}

int TTabelaFatos::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children.
    return parent.isValid() ? 0 : int(m_fatos.rowCount());
}

int TTabelaFatos::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_fatos.fieldCount();
}

double TTabelaFatos::valor(int Linha) const
{
    const auto i = m_alterados.find(Linha);
    // An edited row wins over the value read from the source.
    return i != m_alterados.end() ? i->second : m_fatos.asFloat(Linha, ColunaValor);
}

QVariant TTabelaFatos::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const int r = index.row(), c = index.column();
    if (c != ColunaValor) {
        if (role == Qt::DisplayRole)
            return m_fatos.displayText(r, c);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole: {
        const QString mascara = m_fatos.field(ColunaValor).displayFormat;
        // With no mask the number is written with up to 15 significant digits in the Brazilian
        // locale.
        return mascara.isEmpty() ? QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor(r), 'g', 15)
                                 : ombrix::dataset::formatNumber(mascara, valor(r));
    }
    case Qt::EditRole:
        // The editor always gets the plain unmasked number, which leNumero can read back
        // unchanged.
        return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(valor(r), 'g', 15);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant TTabelaFatos::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_fatos.fieldCount() ? m_fatos.field(section).label() : QString();
    // The vertical header numbers the facts from 1.
    return section + 1;
}

Qt::ItemFlags TTabelaFatos::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Editable only when the dialog allows it, the cell is in the value column and the value field
    // is not read-only.
    if (m_editavel && index.isValid() && index.column() == ColunaValor && !m_fatos.field(ColunaValor).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TTabelaFatos::setData(const QModelIndex &index, const QVariant &value, int role)
{
    double v = 0;
    // flags() is checked again here, so a setData call from code follows the same rules as the
    // view; text that leNumero rejects changes nothing.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !leNumero(value.toString(), v))
        return false;
    const int r = index.row();
    // Typing the original value back drops the entry. If the source holds 10.5, entering "12,5"
    // stores 12.5; entering "10,5" later erases it, so Alterados() no longer reports the row.
    if (v == m_fatos.asFloat(r, ColunaValor))
        m_alterados.erase(r);
    else
        m_alterados[r] = v;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

std::vector<TPostedFact> TTabelaFatos::Alterados() const
{
    std::vector<TPostedFact> out;
    // std::map iterates in ascending row order, which gives the fact order.
    for (const auto &[linha, v] : m_alterados)
        out.push_back({linha, v});
    return out;
}

TEditorFatos::TEditorFatos(const MemoryRowSource &Fatos, bool Editavel, QWidget *parent)
    : QDialog(parent), m_modelo(new TTabelaFatos(Fatos, Editavel, this))
{
    setObjectName(QStringLiteral("EditorFatos"));
    setWindowTitle(Fatos.fieldCount() > 0 ? TextosCubo::TituloFatos.arg(Fatos.field(ColunaValor).label())
                                          : TextosCubo::TituloFatos.arg(QString()));
    auto *v = new QVBoxLayout(this);
    Tabela = new QTableView(this);
    Tabela->setObjectName(QStringLiteral("Tabela"));
    Tabela->setModel(m_modelo);
    Tabela->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A read-only editor opens no cell editors at all.
    Tabela->setEditTriggers(Editavel ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                           QAbstractItemView::AnyKeyPressed
                                     : QAbstractItemView::NoEditTriggers);
    Tabela->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    Tabela->horizontalHeader()->setStretchLastSection(true);
    Tabela->resizeColumnsToContents();
    // The count is the number of facts; the read-only note is appended only when editing is off.
    lb_Registros = new QLabel(TextosCubo::RegistrosFatos.arg(Fatos.rowCount()) +
                                  (Editavel ? QString() : QStringLiteral(" - ") + TextosCubo::SomenteLeitura),
                              this);
    lb_Registros->setObjectName(QStringLiteral("lb_Registros"));
    Botoes = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Botoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Botoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(Tabela);
    v->addWidget(lb_Registros);
    v->addWidget(Botoes);
    resize(560, 380);
}

void TEditorFatos::accept()
{
    // Enter in the cell editor commits only after the dialog has closed: commit it now.
    const QModelIndex atual = Tabela->currentIndex();
    if (QWidget *editor = atual.isValid() ? Tabela->indexWidget(atual) : nullptr)
        Tabela->itemDelegateForIndex(atual)->setModelData(editor, m_modelo, atual);
    QDialog::accept();
}

bool MostraEditorFatos(const MemoryRowSource &Fatos, bool Editavel, std::vector<TPostedFact> &Alterados, QWidget *Pai,
                       const std::function<int(TEditorFatos &)> &Resposta)
{
    TEditorFatos d(Fatos, Editavel, Pai);
    const int r = Resposta ? Resposta(d) : d.exec();
    if (r != QDialog::Accepted)
        return false;
    // The edits are copied out before the dialog, and with it the model, is destroyed on return.
    Alterados = d.Modelo().Alterados();
    return true;
}
