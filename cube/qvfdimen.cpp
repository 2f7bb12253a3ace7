/*
 * Edits a copy of the dimension and summary work tables in a two-tab dialog and hands the edited
 * copy back through Tabelas(). CarregaTabelas copies the tables in and builds one row per record.
 * Each later user change is written into m_tabelas first, through MudaCheck, MudaTotal, MudaGrupo
 * or the typed name, and the row is then redrawn from its record by mostraLinha. The flag
 * m_carregando is raised around every write the code itself makes to the tables, so cellChanged
 * and the combo signals ignore those writes. Ok closes the dialog only when ValidaEscolha returns
 * no error text.
 */
#include "cube/qvfdimen.h"

#include "core/qvfmensageiro.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace ombrix::cube;

namespace {
// Column positions of gd_Dimensao. The header labels in the constructor and the items made in
// CarregaTabelas follow this order.
enum ColunaDimensao { cdCheck, cdNome, cdTotal, cdGrupo };
// The combo puts a blank item first, so combo index k+1 stands for ValoresGrupo[k] and both lists
// must keep the same order. For example, "Linha" is combo index 2 and stores "L".
const QStringList ItensGrupo = {QStringLiteral("Página"), QStringLiteral("Linha"), QStringLiteral("Coluna")};
const QStringList ValoresGrupo = {QStringLiteral("P"), QStringLiteral("L"), QStringLiteral("C")};

// A check-box cell that can be checked and selected but not edited as text.
QTableWidgetItem *caixa(bool Marcada)
{
    auto *i = new QTableWidgetItem;
    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    i->setCheckState(Marcada ? Qt::Checked : Qt::Unchecked);
    return i;
}
} // namespace

TfrmDimensoesCUBO::TfrmDimensoesCUBO(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDimensoesCUBO"));
    setWindowTitle(QStringLiteral("Dimensões"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    resize(359, 398);
    auto *v = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // The table has no rows until CarregaTabelas runs. Its four columns follow ColunaDimensao.
    gd_Dimensao = new QTableWidget(0, 4, this);
    gd_Dimensao->setObjectName(QStringLiteral("gd_Dimensao"));
    gd_Dimensao->setHorizontalHeaderLabels({QStringLiteral(" X "), QStringLiteral("Dimensão"), QStringLiteral("Total"),
                                            QStringLiteral("Grupo")});
    // The names take what the check box, the total and the area leave of the narrow form.
    QHeaderView *cabecalho = gd_Dimensao->horizontalHeader();
    // A one-pixel minimum lets the check and total columns shrink to their contents instead of
    // stopping at the header's default minimum width.
    cabecalho->setMinimumSectionSize(1);
    cabecalho->setSectionResizeMode(QHeaderView::ResizeToContents);
    cabecalho->setSectionResizeMode(cdNome, QHeaderView::Stretch);
    gd_Dimensao->verticalHeader()->hide();
    gd_Sumario = new QTableWidget(0, 2, this);
    gd_Sumario->setObjectName(QStringLiteral("gd_Sumario"));
    gd_Sumario->setHorizontalHeaderLabels({QStringLiteral(" X "), QStringLiteral("Sumário")});
    gd_Sumario->horizontalHeader()->setMinimumSectionSize(1);
    gd_Sumario->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    gd_Sumario->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    gd_Sumario->verticalHeader()->hide();
    PageControl->addTab(gd_Dimensao, QStringLiteral("Dimensões"));
    PageControl->addTab(gd_Sumario, QStringLiteral("Sumários"));
    PageControl->setCurrentIndex(0);
    v->addWidget(PageControl);
    ck_RestauraLargura = new QCheckBox(QStringLiteral("Restaurar a largura das colunas"), this);
    ck_RestauraLargura->setObjectName(QStringLiteral("ck_RestauraLargura"));
    ck_RestauraLargura->setChecked(true);
    ck_RestauraSituacao = new QCheckBox(QStringLiteral("Restaurar a situação das dimensões"), this);
    ck_RestauraSituacao->setObjectName(QStringLiteral("ck_RestauraSituacao"));
    ck_RestauraSituacao->setChecked(true);
    v->addWidget(ck_RestauraLargura);
    v->addWidget(ck_RestauraSituacao);
    auto *h = new QHBoxLayout;
    btOk = new QPushButton(QStringLiteral("&Ok"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    h->addStretch();
    h->addWidget(btOk);
    h->addWidget(btCancel);
    v->addLayout(h);
    connect(btOk, &QPushButton::clicked, this, &TfrmDimensoesCUBO::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(gd_Dimensao, &QTableWidget::cellChanged, this, &TfrmDimensoesCUBO::gd_DimensaoFieldChanged);
    // Summary names are read-only, so only the check in column 0 is written back, as "T" or "F".
    // The row bound ignores signals for rows beyond the copied list.
    connect(gd_Sumario, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (!m_carregando && c == 0 && r < int(m_tabelas.Sumarios.size()))
            m_tabelas.Sumarios[size_t(r)].CHECK =
                gd_Sumario->item(r, 0)->checkState() == Qt::Checked ? QStringLiteral("T") : QStringLiteral("F");
    });
}

void TfrmDimensoesCUBO::CarregaTabelas(const TTabelasDimensao &Tabelas)
{
    // Raised for the whole load, so the cellChanged signals fired by setItem and the combos' first
    // index changes write nothing back.
    m_carregando = true;
    m_tabelas = Tabelas;
    gd_Dimensao->setRowCount(int(m_tabelas.Dimensoes.size()));
    for (int r = 0; r < int(m_tabelas.Dimensoes.size()); ++r) {
        // Items start blank and mostraLinha fills them, so the first display and every later
        // redraw go through the same path.
        gd_Dimensao->setItem(r, cdCheck, caixa(false));
        gd_Dimensao->setItem(r, cdNome, new QTableWidgetItem);
        gd_Dimensao->setItem(r, cdTotal, caixa(false));
        auto *combo = new QComboBox(gd_Dimensao);
        combo->addItem(QString());
        combo->addItems(ItensGrupo);
        // The row index is captured by value, so each combo stays tied to its row only while no
        // rows are inserted or removed after loading.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, r](int i) {
            if (m_carregando)
                return;
            // Index 0 (blank) or -1 clears the area; any other index maps through ValoresGrupo.
            // The row is then redrawn, so the record is shown as MudaGrupo left it, which may
            // differ from the item that was picked.
            MudaGrupo(m_tabelas.Dimensoes[size_t(r)], i <= 0 ? QString() : ValoresGrupo[i - 1]);
            mostraLinha(r);
        });
        gd_Dimensao->setCellWidget(r, cdGrupo, combo);
        mostraLinha(r);
    }
    gd_Sumario->setRowCount(int(m_tabelas.Sumarios.size()));
    for (int r = 0; r < int(m_tabelas.Sumarios.size()); ++r) {
        gd_Sumario->setItem(r, 0, caixa(m_tabelas.Sumarios[size_t(r)].CHECK == QLatin1String("T")));
        auto *nome = new QTableWidgetItem(m_tabelas.Sumarios[size_t(r)].NOMUSU);
        nome->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        gd_Sumario->setItem(r, 1, nome);
    }
    m_carregando = false;
}

// Redraws one row from its record. The previous flag value is restored rather than cleared, so a
// call made during CarregaTabelas keeps the load muted.
void TfrmDimensoesCUBO::mostraLinha(int Linha)
{
    const bool antes = m_carregando;
    m_carregando = true;
    const TLinhaDimensao &l = m_tabelas.Dimensoes[size_t(Linha)];
    gd_Dimensao->item(Linha, cdCheck)->setCheckState(l.CHECK == QLatin1String("T") ? Qt::Checked : Qt::Unchecked);
    gd_Dimensao->item(Linha, cdNome)->setText(l.NOMUSU);
    gd_Dimensao->item(Linha, cdTotal)->setCheckState(l.TOTAL == QLatin1String("T") ? Qt::Checked : Qt::Unchecked);
    // A group value not found in ValoresGrupo gives indexOf -1, so the combo shows the blank item
    // at index 0.
    if (auto *c = qobject_cast<QComboBox *>(gd_Dimensao->cellWidget(Linha, cdGrupo)))
        c->setCurrentIndex(int(ValoresGrupo.indexOf(l.GRUPO)) + 1);
    m_carregando = antes;
}

void TfrmDimensoesCUBO::gd_DimensaoFieldChanged(int Linha, int Coluna)
{
    // Its own changes do not come back here (m_carregando).
    if (m_carregando || Linha < 0 || Linha >= int(m_tabelas.Dimensoes.size()))
        return;
    TLinhaDimensao &l = m_tabelas.Dimensoes[size_t(Linha)];
    QTableWidgetItem *i = gd_Dimensao->item(Linha, Coluna);
    // The check and the total go through MudaCheck and MudaTotal, and a name edit is stored as
    // typed. The redraw that follows shows the record, which may not match the state that was
    // clicked.
    if (Coluna == cdCheck)
        MudaCheck(l, i->checkState() == Qt::Checked);
    else if (Coluna == cdTotal)
        MudaTotal(l, i->checkState() == Qt::Checked);
    else if (Coluna == cdNome)
        l.NOMUSU = i->text();
    mostraLinha(Linha);
}

void TfrmDimensoesCUBO::btOkClick()
{
    // An empty text means the choice is valid. Otherwise the message is shown and the dialog stays
    // open.
    const QString erro = ValidaEscolha(m_tabelas);
    if (!erro.isEmpty()) {
        MostraMensagem(erro, QStringLiteral("Erro"), TTipoMensagem::Erro);
        return;
    }
    accept();
}
