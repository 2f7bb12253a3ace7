/*
 * Builds and runs the dictionary editor's small dialogs: table search, column search, duplication
 * pair and column copy. Each one is built from the anonymous helpers for fields, buttons and
 * layout, and sends its SQL through the data module's connection and table prefix. The table
 * search fills a query model that ObtemTabela reads after the modal run and then clears. The
 * column search only moves the current row of the editor's qrLay grid. The column copy writes into
 * qrLay and qrDom rows and leaves saving to the editor.
 */
#include "tools/qvfdialogos.h"

#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "tools/qvcdelegados.h"
#include "tools/qvudialogos.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
void aviso(const QString &texto) { MostraMensagem(texto, QStringLiteral("Aviso"), TTipoMensagem::Aviso); }

// Builds a named line edit; tamanho above zero caps the length, and maiusculas makes typed text
// uppercase.
QLineEdit *campo(QWidget *pai, const char *nome, bool maiusculas = false, int tamanho = 0)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(QLatin1String(nome));
    if (tamanho > 0)
        e->setMaxLength(tamanho);
    if (maiusculas)
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
            if (t != t.toUpper()) {
                const int c = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(c);
            }
        });
    return e;
}

QPushButton *botao(QWidget *pai, const char *nome, const QString &texto)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    // Without auto-default, focusing a button does not make it the dialog's default, so Enter in a
    // field is not taken as a click.
    b->setAutoDefault(false);
    return b;
}

// The fields above, OK and Cancelar at the bottom right.
void monta(QDialog *d, QFormLayout *campos, QPushButton *ok, QPushButton *cancela)
{
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(ok);
    h->addWidget(cancela);
    auto *v = new QVBoxLayout(d);
    v->addLayout(campos);
    v->addLayout(h);
}

// Logs the SQL, runs it with its bound values, and returns the query positioned before its first
// row. A failed execution throws a database Erro carrying the driver's text, which aborts the
// calling action.
QSqlQuery executa(QSqlDatabase db, const TComandoDialogo &c)
{
    QSqlQuery q(db);
    GravaLog(c.Sql, false);
    if (!ombrix::dataset::execBound(q, c.Sql, c.Valores))
        throw ombrix::Erro(q.lastError().text(), ombrix::TipoErro::Banco);
    return q;
}
} // namespace

// ---------------------------------------------------------------------------

TfrmAchaTabela::TfrmAchaTabela(TdmQVConfig &Dados, QWidget *parent) : QDialog(parent), m_dados(Dados)
{
    setObjectName(QStringLiteral("frmAchaTabela"));
    setWindowTitle(QStringLiteral("Pesquisa de Tabelas"));
    edNome = campo(this, "edNome");
    // Table codes are at most four uppercase characters. The same rule is used by the duplication
    // fields.
    edExpressao = campo(this, "edExpressao", true, 4);
    edNomFis = campo(this, "edNomFis", true);
    edNomusu = campo(this, "edNomusu");
    edExpress = campo(this, "edExpress", true);
    edNomCPO = campo(this, "edNomCPO", true);
    btPesquisar = botao(this, "btPesquisar", QStringLiteral("&Pesquisar"));
    btOk = botao(this, "btOk", QStringLiteral("O&K"));
    btOk->setEnabled(false);
    GridPesquisa = new QTableView(this);
    GridPesquisa->setObjectName(QStringLiteral("GridPesquisa"));
    GridPesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridPesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_modelo = new QSqlQueryModel(this);
    GridPesquisa->setModel(m_modelo);

    auto *esq = new QFormLayout;
    esq->addRow(QStringLiteral("Descrição da Tabela:"), edNome);
    esq->addRow(QStringLiteral("Apelido da Tabela:"), edExpressao);
    esq->addRow(QStringLiteral("Nome Físico da Tabela:"), edNomFis);
    auto *colunas = new QGroupBox(QStringLiteral("Colunas"), this);
    auto *fc = new QFormLayout(colunas);
    fc->addRow(QStringLiteral("Nome da Coluna:"), edNomusu);
    fc->addRow(QStringLiteral("Expressão da Coluna:"), edExpress);
    fc->addRow(QStringLiteral("Nome Lógico da Coluna:"), edNomCPO);
    auto *v = new QVBoxLayout;
    v->addLayout(esq);
    v->addWidget(colunas);
    v->addWidget(btPesquisar);
    v->addWidget(btOk);
    v->addStretch();
    auto *h = new QHBoxLayout(this);
    h->addLayout(v);
    h->addWidget(GridPesquisa, 1);
    resize(820, 420);

    connect(btPesquisar, &QPushButton::clicked, this, &TfrmAchaTabela::btPesquisarClick);
    connect(btOk, &QPushButton::clicked, this, &TfrmAchaTabela::btOkClick);
    connect(GridPesquisa, &QTableView::doubleClicked, this, &TfrmAchaTabela::btOkClick);
    // The filter on every field and on the grid lets eventFilter give Enter and F4 their own
    // meaning.
    for (QLineEdit *e : {edNome, edExpressao, edNomFis, edNomusu, edExpress, edNomCPO})
        e->installEventFilter(this);
    GridPesquisa->installEventFilter(this);
}

bool TfrmAchaTabela::eventFilter(QObject *o, QEvent *e)
{
    // In the grid, Enter accepts only after a search found rows. In any field, Enter or F4 runs
    // the search and the key is consumed, so the dialog never treats Enter there as accept.
    if (e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
        if (o == GridPesquisa) {
            if (enter && btOk->isEnabled()) {
                btOkClick();
                return true;
            }
        } else if (k == Qt::Key_F4 || enter) {
            btPesquisarClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TfrmAchaTabela::btPesquisarClick()
{
    // The six search texts go to SqlAchaTabela in this order: code, description, physical name,
    // column caption, column expression and logical name.
    const TBuscaTabela b{edExpressao->text(), edNome->text(), edNomFis->text(),
                         edNomusu->text(),    edExpress->text(), edNomCPO->text()};
    m_modelo->setQuery(executa(m_dados.Conexao(), SqlAchaTabela(m_dados.Prefixo(), m_dados.Dialeto(), b)));
    // QSqlQueryModel fetches rows lazily. Fetching everything makes rowCount the full result
    // count, which the empty check and OK's state depend on.
    while (m_modelo->canFetchMore())
        m_modelo->fetchMore();
    const QStringList titulos{QStringLiteral("Código"), QStringLiteral("Código Físico"), QStringLiteral("Nome"),
                              QStringLiteral("Caminho")};
    for (int i = 0; i < titulos.size(); ++i)
        m_modelo->setHeaderData(i, Qt::Horizontal, titulos[i]);
    GridPesquisa->setFocus();
    // An empty result disables OK so that neither Enter in the grid nor the button can accept.
    // Otherwise the first row is made current so OK has something to return.
    if (m_modelo->rowCount() == 0) {
        btOk->setEnabled(false);
        aviso(QStringLiteral("Nenhum item encontrado"));
    } else {
        btOk->setEnabled(true);
        GridPesquisa->setCurrentIndex(m_modelo->index(0, 0));
    }
}

void TfrmAchaTabela::btOkClick()
{
    if (m_modelo->rowCount() == 0) {
        aviso(QStringLiteral("Nenhuma seleção feita."));
        return;
    }
    accept();
}

QString TfrmAchaTabela::ObtemTabela()
{
    // The code is read whether the dialog was accepted or closed. Without a valid current index it
    // falls back to row 0, and column 0 holds the code.
    exec();
    QString codigo;
    if (m_modelo->rowCount() > 0) {
        const int l = GridPesquisa->currentIndex().isValid() ? GridPesquisa->currentIndex().row() : 0;
        codigo = m_modelo->index(l, 0).data().toString().trimmed();
    }
    // Clearing the model and disabling OK makes the next call start with no result. The search
    // texts are kept.
    m_modelo->clear();
    btOk->setEnabled(false);
    return codigo;
}

bool TfrmAchaTabela::BuscaPorColuna() const
{
    // Only the three column texts count, and each is trimmed, so a field holding only spaces does
    // not make this true.
    return !edExpress->text().trimmed().isEmpty() || !edNomCPO->text().trimmed().isEmpty() ||
           !edNomusu->text().trimmed().isEmpty();
}

// ---------------------------------------------------------------------------

TfrmBuscaColuna::TfrmBuscaColuna(TdmQVConfig &Dados, QTableView *GridLay, QWidget *parent)
    : QDialog(parent), m_dados(Dados), m_grid(GridLay)
{
    setObjectName(QStringLiteral("frmBuscaColuna"));
    setWindowTitle(QStringLiteral("Busca Coluna"));
    edNOMUSU = campo(this, "edNOMUSU");
    edEXPRES = campo(this, "edEXPRES", true);
    edNOMCPO = campo(this, "edNOMCPO", true);
    btOk = botao(this, "btOk", QStringLiteral("O&K"));
    btOk->setToolTip(QStringLiteral("Pesquisar"));
    btOk->setDefault(true);
    btCancelar = botao(this, "btCancelar", QStringLiteral("&Cancelar"));
    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("Nome da Coluna:"), edNOMUSU);
    f->addRow(QStringLiteral("Expressão da Coluna:"), edEXPRES);
    f->addRow(QStringLiteral("Nome Lógico da Coluna:"), edNOMCPO);
    monta(this, f, btOk, btCancelar);
    connect(btOk, &QPushButton::clicked, this, &TfrmBuscaColuna::btOkClick);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBuscaColuna::btOkClick()
{
    QString campoBusca, texto;
    int preenchidos = 0;
    // Counts the non-empty fields and keeps the last one's field name and text. These are used
    // only when exactly one field was filled. Here a text of spaces counts as filled.
    for (const auto &p : {std::pair<QLineEdit *, const char *>{edNOMUSU, "NOMUSU"}, {edEXPRES, "EXPRES"}, {edNOMCPO, "NOMCPO"}})
        if (!p.first->text().isEmpty()) {
            ++preenchidos;
            campoBusca = QLatin1String(p.second);
            texto = p.first->text();
        }
    // With nothing filled the dialog closes after the warning. With more than one filled it stays
    // open so the user can clear the extras.
    if (preenchidos == 0) {
        aviso(QStringLiteral("Nenhum campo foi informado"));
        reject();
        return;
    }
    if (preenchidos > 1) {
        aviso(QStringLiteral("Há mais de um Campo informado. Informe apenas um Campo"));
        return;
    }
    // The dialog is closed before searching, so a failed search only shows a warning.
    accept();
    auto &lay = m_dados.qrLay;
    // Scans qrLay rows in order for a case-insensitive prefix match. For example, EXPRES "cod"
    // stops at the first row whose expression begins "COD". The index comes from qrLay itself, so
    // the grid is expected to display qrLay; a missing field falls back to column 0.
    for (int i = 0; i < lay.count(); ++i)
        if (lay.text(i, campoBusca).startsWith(texto, Qt::CaseInsensitive)) {
            m_grid->setCurrentIndex(lay.index(i, qMax(0, lay.fieldIndex(campoBusca))));
            return;
        }
    aviso(QStringLiteral("Nenhum item encontrado"));
}

// ---------------------------------------------------------------------------

TfrmDuplicar::TfrmDuplicar(TdmQVConfig &Dados, QWidget *parent) : QDialog(parent), m_dados(Dados)
{
    setObjectName(QStringLiteral("frmDuplicar"));
    setWindowTitle(QStringLiteral("Duplicar Tabelas"));
    edOrigem = campo(this, "edOrigem", true, 4);
    edDestino = campo(this, "edDestino", true, 4);
    btOk = botao(this, "btOk", QStringLiteral("O&K"));
    btCancelar = botao(this, "btCancelar", QStringLiteral("&Cancelar"));
    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("Tabela de Origem"), edOrigem);
    f->addRow(QStringLiteral("Tabela de Destino"), edDestino);
    monta(this, f, btOk, btCancelar);
    connect(btOk, &QPushButton::clicked, this, &TfrmDuplicar::btOkClick);
    connect(btCancelar, &QPushButton::clicked, this, [this] {
        m_origem.clear();
        m_destino.clear();
        reject();
    });
}

std::pair<QString, QString> TfrmDuplicar::ObtemTabelas()
{
    // Clearing before exec means that closing by the title bar or Escape also returns two empty
    // texts, because only btOkClick fills them.
    m_origem.clear();
    m_destino.clear();
    exec();
    return {m_origem, m_destino};
}

void TfrmDuplicar::btOkClick()
{
    const QString origem = edOrigem->text().trimmed(), destino = edDestino->text().trimmed();
    // Each warning returns without accept, so the dialog stays open for a correction.
    if (origem.isEmpty() || destino.isEmpty()) {
        aviso(QStringLiteral("Informe Origem e Destino"));
        return;
    }
    // The origin must return at least one row from SqlOrigemDuplicacao. The destination must
    // return none from SqlDestinoDuplicacao. For example, an origin with no rows stops here before
    // the destination is checked.
    if (!executa(m_dados.Conexao(), SqlOrigemDuplicacao(m_dados.Prefixo(), origem)).next()) {
        aviso(QStringLiteral("Tabela de Origem não existe."));
        return;
    }
    if (executa(m_dados.Conexao(), SqlDestinoDuplicacao(m_dados.Prefixo(), m_dados.Dialeto(), destino)).next()) {
        aviso(QStringLiteral("Tabela de Destino já existe."));
        return;
    }
    // The stored pair is the edits' text as typed, not the trimmed copies checked above.
    m_origem = edOrigem->text();
    m_destino = edDestino->text();
    accept();
}

// ---------------------------------------------------------------------------

TfrmCopia::TfrmCopia(TdmQVConfig &Dados, std::function<int()> LinhaAtual, std::function<void()> Atualiza, QWidget *parent)
    : QDialog(parent), m_dados(Dados), m_linha(std::move(LinhaAtual)), m_atualiza(std::move(Atualiza))
{
    setObjectName(QStringLiteral("frmCopia"));
    setWindowTitle(QStringLiteral("Copiar linha"));
    edCodTab = campo(this, "edCodTab", true);
    gridPesquisa = new QTableView(this);
    gridPesquisa->setObjectName(QStringLiteral("gridPesquisa"));
    gridPesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridPesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridPesquisa->setModel(&m_pesquisa);
    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("Tabela"), edCodTab);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addWidget(gridPesquisa, 1);
    resize(760, 380);
    // Both delegates are created once, owned by the grid, and reattached after every reload.
    auto *dTipfil = new TDelegadoCodigo(ListaTIPFIL(), gridPesquisa);
    auto *dTipdad = new TDelegadoCodigo(ListaTIPCPO(), gridPesquisa);
    // Each open of m_pesquisa resets the model, and the column layout is rebuilt here. Only the
    // six listed fields stay visible, relabelled and moved to the list's order.
    connect(&m_pesquisa, &QAbstractItemModel::modelReset, this, [this, dTipfil, dTipdad] {
        const QStringList campos{"TIPDAD", "TIPFIL", "DESCPO", "EXPRES", "NOMCPO", "NOMUSU"};
        const QStringList titulos{"Tipo do Dado", "Filtro", "Descrição", "Expressão", "Nome", "Nome Usado"};
        for (int c = 0; c < m_pesquisa.columnCount(); ++c)
            gridPesquisa->setColumnHidden(c, !campos.contains(m_pesquisa.fields().value(c)));
        for (int i = 0; i < campos.size(); ++i) {
            m_pesquisa.setFieldLabel(campos[i], titulos[i]);
            const int c = m_pesquisa.fieldIndex(campos[i]);
            if (c >= 0)
                gridPesquisa->horizontalHeader()->moveSection(gridPesquisa->horizontalHeader()->visualIndex(c), i);
        }
        // The TIPFIL and TIPDAD cells show code descriptions from their lists. A missing field
        // falls back to column 0.
        gridPesquisa->setItemDelegateForColumn(qMax(0, m_pesquisa.fieldIndex(QStringLiteral("TIPFIL"))), dTipfil);
        // The data kind is shown through the column-type list, as the original grid does.
        gridPesquisa->setItemDelegateForColumn(qMax(0, m_pesquisa.fieldIndex(QStringLiteral("TIPDAD"))), dTipdad);
    });
    connect(edCodTab, &QLineEdit::returnPressed, this, &TfrmCopia::CarregaTabela);
    connect(gridPesquisa, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { CopiaLinha(i.row()); });
}

void TfrmCopia::CarregaTabela()
{
    // The code is trimmed and uppercased before matching CODTAB, so " abc" finds ABC.
    const QString codigo = edCodTab->text().trimmed().toUpper();
    m_pesquisa.open(m_dados.Conexao(), QStringLiteral("SELECT * FROM ") + m_dados.Prefixo() + QStringLiteral("OX_LAY WHERE CODTAB = ?"),
                    {codigo});
    if (m_pesquisa.isEmpty())
        aviso(QStringLiteral("Não foi encontrada nenhuma tabela com nome de ") + edCodTab->text() + QStringLiteral("."));
}

void TfrmCopia::CopiaLinha(int Linha)
{
    // The target is the editor's current column row. Without a callback, or with no current row,
    // nothing is copied. An out-of-range source row also returns silently.
    const int alvo = m_linha ? m_linha() : -1;
    if (Linha < 0 || Linha >= m_pesquisa.count() || alvo < 0)
        return;
    auto &lay = m_dados.qrLay;
    // The caption and description are copied only when the target's own value is blank, so the
    // user's texts survive. The type, size, filter and list fields below always overwrite.
    for (const char *c : {"NOMUSU", "DESCPO"})
        if (lay.text(alvo, QLatin1String(c)).trimmed().isEmpty())
            lay.setValue(alvo, QLatin1String(c), m_pesquisa.value(Linha, QLatin1String(c)));
    for (const char *c : {"TIPCPO", "TAMCPO", "NUMDEC", "TOTALIZADO", "TIPDAD", "TIPFIL", "NUMDOM", "ARQLIS", "DESLIS",
                          "CODLIS", "OUJOIN"})
        lay.setValue(alvo, QLatin1String(c), m_pesquisa.value(Linha, QLatin1String(c)));
    // The source column's domain values, under the target column's name.
    const QString nomcpo = lay.text(alvo, QStringLiteral("NOMCPO"));
    QSqlQuery q(m_dados.Conexao());
    q.prepare(QStringLiteral("SELECT * FROM ") + m_dados.Prefixo() + QStringLiteral("OX_DOM WHERE CODARQ = ? AND NOMCPO = ?"));
    // The source domain rows are found by the source table code and column name, and are then
    // appended to qrDom under the target's NOMCPO.
    q.addBindValue(m_pesquisa.text(Linha, QStringLiteral("CODTAB")).trimmed());
    q.addBindValue(m_pesquisa.text(Linha, QStringLiteral("NOMCPO")).trimmed());
    if (!q.exec())
        throw ombrix::Erro(q.lastError().text(), ombrix::TipoErro::Banco);
    m_dados.FiltraDominios(nomcpo);
    while (q.next()) {
        const int p = m_dados.qrDom.append();
        m_dados.qrDom.setValue(p, QStringLiteral("NOMCPO"), nomcpo);
        for (const char *c : {"CODINT", "CODCHR", "DESDOM", "SEQUEN", "CODSTR"})
            m_dados.qrDom.setValue(p, QLatin1String(c), q.value(QLatin1String(c)));
    }
    // Lets the editor redraw its grids and fields after the change; the copy is not saved here.
    if (m_atualiza)
        m_atualiza();
}
