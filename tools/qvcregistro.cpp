/*
 * Builds a record form for a QTableView: a dialog with one line edit per visible column, in the
 * header's visual order, bound to the grid's model through a QDataWidgetMapper, with first,
 * previous, next and last buttons. When the grid counts as editable the form also gets Gravar,
 * Cancelar edição, OK and Cancel. Moving through the form moves the grid's current cell to the
 * same row. AdicionaBotaoRegistro puts a small button at the grid's origin that builds and runs
 * this form.
 */
#include "tools/qvcregistro.h"

#include <QDataWidgetMapper>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
bool editavel(QTableView *g)
{
    if (!g->model() || g->editTriggers() == QAbstractItemView::NoEditTriggers)
        return false;
    // Editability is judged from row 0 alone: any editable cell there makes the form editable.
    // With no rows index(0, c) is invalid and has no flags, so an empty model falls to the last
    // line and counts as editable.
    for (int c = 0; c < g->model()->columnCount(); ++c)
        if (g->model()->index(0, c).flags() & Qt::ItemIsEditable)
            return true;
    return g->model()->rowCount() == 0;
}
} // namespace

QDialog *VisaoRegistro(QTableView *Grid)
{
    const QString nome = QStringLiteral("RecView_") + Grid->objectName();
    QWidget *janela = Grid->window();
    if (auto *d = janela->findChild<QDialog *>(nome))
        d->deleteLater();  // the grid's columns may have changed since: built anew
    auto *d = new QDialog(janela);
    d->setObjectName(nome);
    d->setWindowTitle(QStringLiteral("Ombrix BI (Editor)"));
    auto *mapper = new QDataWidgetMapper(d);
    mapper->setModel(Grid->model());
    // Edits stay in the line edits until Gravar or OK calls submit(); moving to another row
    // reloads the fields from the model, so unsubmitted edits are dropped, and Cancelar edição
    // reloads the current row.
    mapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);
    const bool edita = editavel(Grid);
    auto *f = new QFormLayout;
    QAbstractItemModel *m = Grid->model();
    for (int v = 0; v < Grid->horizontalHeader()->count(); ++v) {
        // Fields follow the columns as the user arranged them on screen, while the mapper is given
        // the logical column.
        const int c = Grid->horizontalHeader()->logicalIndex(v);
        if (Grid->isColumnHidden(c))
            continue;
        auto *e = new QLineEdit(d);
        e->setReadOnly(!edita);
        mapper->addMapping(e, c);
        f->addRow(m->headerData(c, Qt::Horizontal).toString(), e);
    }
    auto *nav = new QHBoxLayout;
    // Each navigation or edit button is added to the same row, in call order.
    const auto passo = [&](const char *texto, auto acao) {
        auto *b = new QPushButton(QString::fromUtf8(texto), d);
        QObject::connect(b, &QPushButton::clicked, d, acao);
        nav->addWidget(b);
    };
    passo("|<", [mapper] { mapper->toFirst(); });
    passo("<", [mapper] { mapper->toPrevious(); });
    passo(">", [mapper] { mapper->toNext(); });
    passo(">|", [mapper] { mapper->toLast(); });
    if (edita) {
        passo("Gravar", [mapper] { mapper->submit(); });
        passo("Cancelar edição", [mapper] { mapper->revert(); });
    }
    auto *v = new QVBoxLayout(d);
    v->addLayout(f);
    v->addLayout(nav);
    if (edita) {
        auto *h = new QHBoxLayout;
        h->addStretch();
        auto *ok = new QPushButton(QStringLiteral("OK"), d);
        auto *cancela = new QPushButton(QStringLiteral("Cancel"), d);
        QObject::connect(ok, &QPushButton::clicked, d, [d, mapper] {
            mapper->submit();
            d->accept();
        });
        QObject::connect(cancela, &QPushButton::clicked, d, &QDialog::reject);
        h->addWidget(ok);
        h->addWidget(cancela);
        v->addLayout(h);
    }
    QObject::connect(mapper, &QDataWidgetMapper::currentIndexChanged, Grid,
                     [Grid, m](int r) { Grid->setCurrentIndex(m->index(r, qMax(0, Grid->currentIndex().column()))); });
    // With no current cell in the grid the form opens on row 0.
    mapper->setCurrentIndex(Grid->currentIndex().isValid() ? Grid->currentIndex().row() : 0);
    return d;
}

void AdicionaBotaoRegistro(QTableView *Grid)
{
    auto *b = new QToolButton(Grid);
    b->setObjectName(QStringLiteral("btRegistro"));
    b->setToolTip(QStringLiteral("OMBRIX BI Editor"));
    b->setText(QStringLiteral("…"));
    // The button is placed at the grid's origin, the corner between the two headers. The vertical
    // header is kept at least as wide as the button, and the grid's own corner button, which
    // selects everything, is turned off.
    b->setFixedSize(22, 13 + 9);
    Grid->verticalHeader()->setMinimumWidth(22);
    Grid->setCornerButtonEnabled(false);
    b->move(0, 0);
    QObject::connect(b, &QToolButton::clicked, Grid, [Grid] {
        // A grid with no model or no columns opens nothing; each click builds the form anew and
        // runs it modally.
        if (Grid->model() && Grid->model()->columnCount() > 0)
            VisaoRegistro(Grid)->exec();
    });
}
