/*
 * Main window of the dictionary editor: it lays out the Dados, Colunas and Relacionamentos pages
 * over the row sets held by TdmQVConfig (qrArq's row 0 for the table, qrLay for columns, qrGRU for
 * groups, qrSQL for relations, qrDom for domains) and keeps widgets and rows in step. A definition
 * is opened by code or by search, which loads the rows and moves the window from the idle state to
 * the editing state. OK validates and saves, while Desfazer, Excluir, Duplicar and exit close the
 * rows and return to idle. Widget edits write straight into the rows, except while m_mostrando is
 * set during the filling of widgets from rows.
 */
#include "tools/qvfconfi.h"

#include "platform/sinais.h"

#include "core/qvfmensageiro.h"
#include "core/qvudicionariosql.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "platform/interaction.h"
#include "platform/paths.h"
#include "tools/qvcdelegados.h"
#include "tools/qvfabout.h"
#include "tools/qvfdialogos.h"
#include "tools/qvfdiare.h"
#include "tools/qvfscrip.h"
#include "tools/qvcregistro.h"
#include "tools/qvuconsistencias.h"

#include <algorithm>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// Fields of the column grid in display order. LAY_TITULOS and LAY_LARGURAS are read at the same
// index, and montaTela walks all three for thirteen entries, so the three must keep the same
// length.
const QString LAY_CAMPOS[] = {"CODGRU", "SEQUEN", "NOMUSU",   "TIPCPO", "TAMCPO", "NUMDEC",  "TOTALIZADO",
                              "TIPDAD", "TIPFIL", "NOMCPO",   "EXPRES", "DESCPO", "TIP_LGPD"};
const char *const LAY_TITULOS[] = {"Código", "Número",      "Nome",      "Tipo",      "Tamanho",   "Decimal",        "Totalizável",
                                   "Dado",   "Filtro",      "Nome Lógico", "Expressão", "Descrição", "Tipo Dados LGPD"};
// Widths are in characters; mostraCampos multiplies them by 8 pixels, so NOMUSU's 20 gives 160 px
// unless its title needs more.
const int LAY_LARGURAS[] = {2, 7, 20, 15, 8, 5, 8, 25, 20, 20, 100, 45, 15};

// Yes/No box through the interaction service, with Yes as the default; returns the button chosen.
QMessageBox::StandardButton pergunta(QWidget *w, const QString &texto, const QString &titulo, QMessageBox::Icon icone)
{
    ombrix::MessageBoxRequest r;
    r.text = texto;
    r.title = titulo;
    r.icon = icone;
    r.buttons = QMessageBox::Yes | QMessageBox::No;
    r.defaultButton = QMessageBox::Yes;
    return ombrix::interaction().messageBox(w, r);
}

// Push button with an object name and a tooltip, owned by the given parent widget.
QPushButton *botao(QWidget *pai, const char *nome, const QString &texto, const QString &dica)
{
    auto *b = new QPushButton(texto, pai);
    b->setObjectName(QLatin1String(nome));
    b->setToolTip(dica);
    return b;
}

// Shows only the listed fields of the rows, in that order, with their titles and widths.
void mostraCampos(QTableView *v, TdmQVConfig::Rows &rows, const QStringList &campos, const QStringList &titulos = {},
                  const QList<int> &larguras = {})
{
    // The row set itself is the view's model, so every grid over the same set shows the same rows.
    v->setModel(&rows);
    // Column hiding, order, titles and widths are applied now and again after each model reset,
    // when the set's columns may have changed; rows is captured by reference and must outlive the
    // view.
    auto arruma = [v, &rows, campos, titulos, larguras] {
        QHeaderView *h = v->horizontalHeader();
        for (int c = 0; c < rows.columnCount(); ++c)
            v->setColumnHidden(c, !campos.contains(rows.fields().value(c)));
        for (int i = 0; i < campos.size(); ++i) {
            const int c = rows.fieldIndex(campos[i]);
            // A listed field that the set lacks is skipped, leaving its title and width unapplied.
            if (c < 0)
                continue;
            if (i < titulos.size())
                rows.setFieldLabel(campos[i], titulos[i]);
            // Moves the column to visual position i, so the grid follows the list's order whatever
            // the set's column order.
            h->moveSection(h->visualIndex(c), i);
            // Wide enough for the field's size and for its whole title.
            const int titulo = h->fontMetrics().horizontalAdvance(rows.headerData(c, Qt::Horizontal).toString()) + 24;
            if (i < larguras.size())
                v->setColumnWidth(c, std::max({30, larguras[i] * 8, titulo}));
            else
                v->setColumnWidth(c, qMax(v->columnWidth(c), titulo));
        }
    };
    QObject::connect(&rows, &QAbstractItemModel::modelReset, v, arruma);
    // Applies the layout to the current state at once; the connection above only covers later
    // resets.
    arruma();
}
// Row keys of the editing grids: Insert, or the down arrow on the last row, appends a row
// (with the set's defaults); Ctrl+Delete deletes the current row after asking.
class TTeclasGrade : public QObject
{
public:
    // Owned by the grid, so it is destroyed with it; rows is kept by reference.
    TTeclasGrade(QTableView *grade, TdmQVConfig::Rows &rows) : QObject(grade), m_grade(grade), m_rows(rows)
    {
        grade->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Only key presses on an open, enabled grid are handled; everything else passes to the
        // view.
        if (e->type() != QEvent::KeyPress || !m_rows.isOpen() || !m_grade->isEnabled())
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        const QModelIndex atual = m_grade->currentIndex();
        // Having no current cell counts as being on the last row, so Down then appends as well.
        const bool ultima = !atual.isValid() || atual.row() == m_rows.count() - 1;
        if (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Down && ultima && k->modifiers() == Qt::NoModifier)) {
            const int p = m_rows.append();
            int coluna = atual.isValid() ? atual.column() : 0;
            // Keeps the current column but steps right past hidden ones, so the cursor lands on a
            // visible cell of the new row.
            while (coluna < m_rows.columnCount() && m_grade->isColumnHidden(coluna))
                ++coluna;
            m_grade->setCurrentIndex(m_rows.index(p, coluna));
            // Consuming the key stops the view from also moving the cursor.
            return true;
        }
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier) && atual.isValid()) {
            if (pergunta(m_grade, QStringLiteral("Excluir o registro?"), QString(), QMessageBox::Question) ==
                QMessageBox::Yes)
                m_rows.remove(atual.row());
            // The key is consumed whether or not the deletion was confirmed.
            return true;
        }
        return false;
    }

private:
    QTableView *m_grade;
    TdmQVConfig::Rows &m_rows;
};
} // namespace

// Login and CamposLogin are not set here; the methods that use them test them first.
TfrmQuorviaConfig::TfrmQuorviaConfig(TSessaoFerramenta &Sessao, TdmQVConfig &Dados, const QString &IniFerramenta,
                                     QWidget *parent)
    : QMainWindow(parent), m_sessao(Sessao), m_dados(Dados), m_ini(IniFerramenta)
{
    setObjectName(QStringLiteral("frmQuorviaConfig"));
    setWindowTitle(QStringLiteral("OMBRIX Mendrel"));
    // montaTela must run first, because estadoOcioso and the loops below reach widgets it creates.
    montaTela();
    estadoOcioso();
    // Every table view on the window gets the row button, the two relationship grids included.
    for (QTableView *g : findChildren<QTableView *>())
        AdicionaBotaoRegistro(g);
    // Row keys for each editing grid; the three domain grids share qrDom.
    new TTeclasGrade(gridLay, m_dados.qrLay);
    new TTeclasGrade(gridGru, m_dados.qrGRU);
    new TTeclasGrade(gridSql, m_dados.qrSQL);
    for (QTableView *g : {gridDomInt, gridDomChr, gridDomStr})
        new TTeclasGrade(g, m_dados.qrDom);
    // Helper dialogs are made once and kept as children for the window's life.
    m_achaTabela = new TfrmAchaTabela(m_dados, this);
    m_duplicar = new TfrmDuplicar(m_dados, this);
    m_script = new TfrmScript(m_sessao, this);
    m_diagnostico = new TfrmDiaRelacionamento(m_sessao, this);
    // Diagnosticar opens its dialog modally through exec.
    connect(btDiagnostico, &QPushButton::clicked, m_diagnostico, &QDialog::exec);
    connect(btAtualizar, &QPushButton::clicked, this, &TfrmQuorviaConfig::btAtualizarClick);
    // The lookups are std::function members, so AbreTabela and btDuplicarClick can test for them
    // before calling.
    ObtemTabela = [this] { return m_achaTabela->ObtemTabela(); };
    ObtemTabelasDuplicacao = [this] { return m_duplicar->ObtemTabelas(); };
}

// Creates every widget in one pass, page by page, then connects behaviour; the member pointers it
// fills are used by all the other methods.
void TfrmQuorviaConfig::montaTela()
{
    auto *principal = menuBar()->addMenu(QStringLiteral("Principal"));
    // Sair goes through close(), so closeEvent still asks before leaving.
    principal->addAction(QStringLiteral("Sair"), this, &QWidget::close);
    auto *ajuda = menuBar()->addMenu(QStringLiteral("&Ajuda"));
    ajuda->addAction(QStringLiteral("Sobre"), this, &TfrmQuorviaConfig::Sobre);
    // The help program beside this one, started on its own; nothing when it is missing.
    ajuda->addAction(QStringLiteral("&Ajuda"), QKeySequence(Qt::Key_F1), this, [] {
        // The help file's path, also in the program folder, is the only argument passed.
        const QString programa = ombrix::paths::programDir() + QStringLiteral("Help Ombrix BI");
        if (QFileInfo(programa).isExecutable())
            QProcess::startDetached(programa, {ombrix::paths::programDir() + ArquivoAjuda()});
    });

    auto *central = new QWidget(this);
    auto *v = new QVBoxLayout(central);
    auto *barra = new QHBoxLayout;
    barra->addWidget(new QLabel(QStringLiteral("Código:"), central));
    edCodTab = new QLineEdit(central);
    edCodTab->setObjectName(QStringLiteral("edCodTab"));
    // Four characters at most, the same limit btNovoClick enforces on new codes.
    edCodTab->setMaxLength(4);
    edCodTab->setMaximumWidth(80);
    barra->addWidget(edCodTab);
    btNovo = botao(central, "btNovo", QStringLiteral("&Novo"), QStringLiteral("Nova tabela"));
    btBusca = botao(central, "btBusca", QStringLiteral("&Buscar"), QStringLiteral("Pesquisa "));
    btDesfaz = botao(central, "btDesfaz", QStringLiteral("&Desfazer"), QStringLiteral("Cancela Alterações"));
    btOK = botao(central, "btOK", QStringLiteral("O&K"), QStringLiteral("Confirma Alterações"));
    btExcluir = botao(central, "btExcluir", QStringLiteral("&Excluir"), QStringLiteral("Exclui tabela do Metadados"));
    btAtualizar = botao(central, "btAtualizar", QStringLiteral("Atualiza&r"), QStringLiteral("Atualiza tabela OX_LAY"));
    btDiagnostico = botao(central, "btDiagnostico", QStringLiteral("D&iagnosticar"), QStringLiteral("Busca por Inconsistências"));
    btDuplicar = botao(central, "btDuplicar", QStringLiteral("D&uplicar"), QStringLiteral("Duplica"));
    btScript = botao(central, "btScript", QStringLiteral("&Script"), QStringLiteral("Gera Script"));
    btTrocaBase = botao(central, "btTrocaBase", QStringLiteral("&Trocar Base"), QStringLiteral("Troca de Base"));
    btSair = botao(central, "btSair", QStringLiteral("Sai&r"), QStringLiteral("Sair do Mendrel"));
    for (QPushButton *b : {btNovo, btBusca, btDesfaz, btOK, btExcluir, btAtualizar, btDiagnostico, btDuplicar, btScript,
                           btTrocaBase, btSair})
        barra->addWidget(b);
    barra->addStretch();
    v->addLayout(barra);

    PanelGeral = new QWidget(central);
    PanelGeral->setObjectName(QStringLiteral("PanelGeral"));
    auto *vp = new QVBoxLayout(PanelGeral);
    vp->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(PanelGeral);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    vp->addWidget(PageControl);
    v->addWidget(PanelGeral, 1);
    setCentralWidget(central);

    // ---- "D&ados"
    tsDados = new QWidget;
    tsDados->setObjectName(QStringLiteral("tsDados"));
    auto *fd = new QFormLayout;
    edNOMTAB = new QLineEdit;
    edNOMTAB->setObjectName(QStringLiteral("NOMTAB"));
    edNOMTAB->setMaxLength(20);
    edCODFIS = new QLineEdit;
    edCODFIS->setObjectName(QStringLiteral("CODFIS"));
    edCODFIS->setMaxLength(4);
    // Read-only: the short code is set from the typed code when a definition is created.
    edCODFIS->setReadOnly(true);
    edPATH = new QLineEdit;
    edPATH->setObjectName(QStringLiteral("PATH"));
    edPATH->setMaxLength(254);
    ckGERAL = new QCheckBox(QStringLiteral("Global"));
    ckGERAL->setObjectName(QStringLiteral("GERAL"));
    // The tables marked here are the ones the export tool copies to other databases.
    ckEXPQUO = new QCheckBox(QStringLiteral("Exportar"));
    ckEXPQUO->setObjectName(QStringLiteral("EXPQUO"));
    ckEXPQUO->setToolTip(QStringLiteral("Exporta a tabela com o metadados (Quiros)"));
    // Monospace font for the filter and description texts, with a typewriter style hint.
    QFont fixa(QStringLiteral("Monospace"));
    fixa.setStyleHint(QFont::TypeWriter);
    mmFILBAS = new QPlainTextEdit;
    mmFILBAS->setObjectName(QStringLiteral("FILBAS"));
    mmFILBAS->setFont(fixa);
    mmID_UNI = new QPlainTextEdit;
    mmID_UNI->setObjectName(QStringLiteral("ID_UNI"));
    fd->addRow(QStringLiteral("Descrição da Tabela:"), edNOMTAB);
    fd->addRow(QStringLiteral("Apelido da Tabela:"), edCODFIS);
    fd->addRow(QStringLiteral("Nome Físico da Tabela:"), edPATH);
    auto *marcas = new QHBoxLayout;
    marcas->addWidget(ckGERAL);
    marcas->addWidget(ckEXPQUO);
    marcas->addStretch();
    fd->addRow(QString(), marcas);
    fd->addRow(QStringLiteral("Filtro Básico:"), mmFILBAS);
    fd->addRow(QStringLiteral("Unicidades"), mmID_UNI);
    gridSql = new QTableView;
    gridSql->setObjectName(QStringLiteral("gridSql"));
    // Five fields of qrSQL; RELORI, RELDES and PROPOR get the cardinality list editor below.
    mostraCampos(gridSql, m_dados.qrSQL, {"RELORI", "RELDES", "CODDES", "RELNXN", "PROPOR"},
                 {"De", "Para", "Destino", "N x N", "Proporcionalidade"}, {4, 4, 8, 6, 16});
    // Room for five relations at least.
    gridSql->setMinimumHeight(gridSql->horizontalHeader()->sizeHint().height() +
                              5 * gridSql->verticalHeader()->defaultSectionSize() + 2 * gridSql->frameWidth());
    auto *card = new TDelegadoCodigo(ListaCardinalidade(), gridSql);
    // Column positions are known only once the set is opened, so the editor is assigned to them
    // again on each reset.
    connect(&m_dados.qrSQL, &QAbstractItemModel::modelReset, gridSql, [this, card] {
        for (const char *c : {"RELORI", "RELDES", "PROPOR"}) {
            const int i = m_dados.qrSQL.fieldIndex(QLatin1String(c));
            if (i >= 0)
                gridSql->setItemDelegateForColumn(i, card);
        }
    });
    // Holds the rule texts of the current relation; mmRELON_DES is made here but left out of the
    // tabs, and regrasRelacao inserts it only for N x N relations.
    pcRegras = new QTabWidget;
    pcRegras->setObjectName(QStringLiteral("pcRegras"));
    mmREL_ON = new QPlainTextEdit;
    mmREL_ON->setObjectName(QStringLiteral("REL_ON"));
    mmRELON_DES = new QPlainTextEdit;
    mmRELON_DES->setObjectName(QStringLiteral("RELON_DES"));
    mmFILTRO = new QPlainTextEdit;
    mmFILTRO->setObjectName(QStringLiteral("FILTRO"));
    pcRegras->addTab(mmREL_ON, QStringLiteral("Origem/Destino"));
    pcRegras->addTab(mmFILTRO, QStringLiteral("Filtros"));
    auto *rel = new QSplitter(Qt::Horizontal);
    auto *relEsq = new QWidget;
    auto *vre = new QVBoxLayout(relEsq);
    vre->addWidget(new QLabel(QStringLiteral("Relacionamentos")));
    vre->addWidget(gridSql);
    rel->addWidget(relEsq);
    rel->addWidget(pcRegras);
    auto *vd = new QVBoxLayout(tsDados);
    vd->addLayout(fd);
    vd->addWidget(rel, 1);
    PageControl->addTab(tsDados, QStringLiteral("D&ados"));

    // Text fields and check boxes on this page write into row 0 of qrArq, which every method here
    // treats as the table's row.
    ligaCampo(edNOMTAB, QStringLiteral("NOMTAB"));
    ligaCampo(edPATH, QStringLiteral("PATH"));
    // Checked writes "T" and unchecked writes "F". clicked is not raised by setChecked, and
    // m_mostrando also guards against writes while the screen is being filled.
    connect(ckGERAL, &QCheckBox::clicked, this, [this](bool on) {
        if (m_dados.Aberta() && !m_mostrando)
            m_dados.qrArq.setValue(0, QStringLiteral("GERAL"), on ? QStringLiteral("T") : QStringLiteral("F"));
    });
    connect(ckEXPQUO, &QCheckBox::clicked, this, [this](bool on) {
        if (m_dados.Aberta() && !m_mostrando)
            m_dados.qrArq.setValue(0, QStringLiteral("EXPQUO"), on ? QStringLiteral("T") : QStringLiteral("F"));
    });
    // The header memos always edit row 0.
    ligaMemo(mmFILBAS, QStringLiteral("FILBAS"), m_dados.qrArq, [] { return 0; });
    ligaMemo(mmID_UNI, QStringLiteral("ID_UNI"), m_dados.qrArq, [] { return 0; });
    // Current relation row, or -1 when there is none, which ligaMemo ignores.
    const auto linhaSql = [this] { return gridSql->currentIndex().isValid() ? gridSql->currentIndex().row() : -1; };
    ligaMemo(mmREL_ON, QStringLiteral("REL_ON"), m_dados.qrSQL, linhaSql);
    ligaMemo(mmRELON_DES, QStringLiteral("RELON_DES"), m_dados.qrSQL, linhaSql);
    ligaMemo(mmFILTRO, QStringLiteral("FILTRO"), m_dados.qrSQL, linhaSql);

    // ---- "&Colunas"
    tsColunas = new QWidget;
    tsColunas->setObjectName(QStringLiteral("tsColunas"));
    gridLay = new QTableView;
    gridLay->setObjectName(QStringLiteral("gridLay"));
    {
        QStringList campos, titulos;
        QList<int> larguras;
        // Thirteen is the length of the three LAY_ arrays.
        for (int i = 0; i < 13; ++i) {
            campos << LAY_CAMPOS[i];
            titulos << QString::fromUtf8(LAY_TITULOS[i]);
            larguras << LAY_LARGURAS[i];
        }
        mostraCampos(gridLay, m_dados.qrLay, campos, titulos, larguras);
    }
    // Code-list editors for the type, data, filter and personal-data columns, all owned by
    // gridLay.
    auto *dTipcpo = new TDelegadoCodigo(ListaTIPCPO(), gridLay);
    auto *dTipdad = new TDelegadoCodigo(ListaTIPDAD(), gridLay);
    auto *dTipfil = new TDelegadoCodigo(ListaTIPFIL(), gridLay);
    dTipfil->setDica(QStringLiteral("Após Escolha pressione <ENTER> ou setas <-- -->"));
    auto *dLgpd = new TDelegadoCodigo(ListaTIP_LGPD(), gridLay);
    auto *dTot = new TDelegadoTF(gridLay);
    // Same reason as on the relations grid: columns are located by name after each reset.
    connect(&m_dados.qrLay, &QAbstractItemModel::modelReset, gridLay, [=, this] {
        const auto poe = [&](const char *c, QAbstractItemDelegate *d) {
            const int i = m_dados.qrLay.fieldIndex(QLatin1String(c));
            if (i >= 0)
                gridLay->setItemDelegateForColumn(i, d);
        };
        poe("TIPCPO", dTipcpo);
        poe("TIPDAD", dTipdad);
        poe("TIPFIL", dTipfil);
        poe("TIP_LGPD", dLgpd);
        poe("TOTALIZADO", dTot);
    });
    gridGru = new QTableView;
    gridGru->setObjectName(QStringLiteral("gridGru"));
    // Groups grid: code and description only.
    mostraCampos(gridGru, m_dados.qrGRU, {"CODGRU", "DESGRU"}, {"Cód", "Descrição"}, {2, 35});
    btExcluiGrupo = botao(tsColunas, "btExcluiGrupo", QStringLiteral("Excluir"), QStringLiteral("Excluir grupo"));

    // Panel below the columns: the variable-list page, the domain page or an empty page, chosen by
    // gridLayRowChanged from the current column's TIPFIL.
    pcDominios = new QStackedWidget;
    pcDominios->setObjectName(QStringLiteral("pcDominios"));
    tsListaVariavel = new QWidget;
    auto *fl = new QFormLayout(tsListaVariavel);
    edARQLIS = new QLineEdit;
    edARQLIS->setObjectName(QStringLiteral("ARQLIS"));
    edCODLIS = new QLineEdit;
    edCODLIS->setObjectName(QStringLiteral("CODLIS"));
    edDESLIS = new QLineEdit;
    edDESLIS->setObjectName(QStringLiteral("DESLIS"));
    ckOUJOIN = new QCheckBox(QStringLiteral("Outer Join"));
    ckOUJOIN->setObjectName(QStringLiteral("OUJOIN"));
    fl->addRow(QStringLiteral("Arquivo"), edARQLIS);
    fl->addRow(QStringLiteral("Regra"), edCODLIS);
    fl->addRow(QStringLiteral("Campo"), edDESLIS);
    fl->addRow(QString(), ckOUJOIN);
    tsDominio = new QWidget;
    auto *vdom = new QVBoxLayout(tsDominio);
    gridDomInt = new QTableView;
    gridDomInt->setObjectName(QStringLiteral("gridDomInt"));
    gridDomChr = new QTableView;
    gridDomChr->setObjectName(QStringLiteral("gridDomChr"));
    gridDomStr = new QTableView;
    gridDomStr->setObjectName(QStringLiteral("gridDomStr"));
    // Three grids over the same qrDom, each showing a different code field next to the
    // description; gridLayRowChanged makes only the one matching the column's type visible.
    mostraCampos(gridDomInt, m_dados.qrDom, {"CODINT", "DESDOM"}, {"Código", "Descrição"}, {3, 30});
    mostraCampos(gridDomChr, m_dados.qrDom, {"CODCHR", "DESDOM"}, {"Cod.", "Descrição"}, {1, 30});
    mostraCampos(gridDomStr, m_dados.qrDom, {"CODSTR", "DESDOM"}, {"Código", "Descrição"}, {12, 30});
    btExcluiDominio = botao(tsDominio, "btExcluiDominio", QStringLiteral("Excluir"), QStringLiteral("Excluir domínio"));
    for (QWidget *w : {static_cast<QWidget *>(gridDomInt), static_cast<QWidget *>(gridDomChr),
                       static_cast<QWidget *>(gridDomStr), static_cast<QWidget *>(btExcluiDominio)})
        vdom->addWidget(w);
    tsVazio = new QWidget;
    pcDominios->addWidget(tsListaVariavel);
    pcDominios->addWidget(tsDominio);
    pcDominios->addWidget(tsVazio);
    pcDominios->setCurrentWidget(tsVazio);
    auto *pcDescricao = new QTabWidget;
    mmCLAFIL = new QPlainTextEdit;
    mmCLAFIL->setObjectName(QStringLiteral("CLAFIL"));
    mmCLAFIL->setFont(fixa);
    pcDescricao->addTab(mmCLAFIL, QStringLiteral("Descrição"));
    // The description memo edits the current column row; without one, ligaMemo writes nothing.
    const auto linhaLay = [this] { return LinhaLay(); };
    ligaMemo(mmCLAFIL, QStringLiteral("CLAFIL"), m_dados.qrLay, linhaLay);

    // Side buttons are labelled with the function keys that keyPressEvent maps onto them.
    btExcluiGrade = botao(tsColunas, "btExcluiGrade", QStringLiteral("F8"), QStringLiteral("Excluir Coluna do MetaDados (F8)"));
    btFiltro = botao(tsColunas, "btFiltro", QStringLiteral("F7"), QStringLiteral("Filtrar grupo (F7)"));
    // Checkable: btFiltroClick reads the checked state to choose between filtering and clearing.
    btFiltro->setCheckable(true);
    btCopiar = botao(tsColunas, "btCopiar", QStringLiteral("F6"), QStringLiteral("Copiar Linhas (F6)"));
    btSugestao = botao(tsColunas, "btSugestao", QStringLiteral("F5"), QStringLiteral("Preencher automaticamente os filtros (F5)"));
    btBuscaColuna = botao(tsColunas, "btBuscaColuna", QStringLiteral("F4"), QStringLiteral("Procurar colunas no Grid (F4)"));
    auto *lado = new QVBoxLayout;
    for (QPushButton *b : {btExcluiGrade, btFiltro, btCopiar, btSugestao, btBuscaColuna})
        lado->addWidget(b);
    lado->addStretch();
    auto *baixo = new QHBoxLayout;
    auto *vg = new QVBoxLayout;
    vg->addWidget(new QLabel(QStringLiteral("Grupos")));
    vg->addWidget(gridGru);
    vg->addWidget(btExcluiGrupo);
    baixo->addLayout(vg, 1);
    baixo->addWidget(pcDominios, 2);
    baixo->addWidget(pcDescricao, 2);
    auto *vc = new QVBoxLayout;
    vc->addWidget(gridLay, 3);
    vc->addLayout(baixo, 2);
    auto *hc = new QHBoxLayout(tsColunas);
    hc->addLayout(vc, 1);
    hc->addLayout(lado);
    PageControl->addTab(tsColunas, QStringLiteral("&Colunas"));

    // ---- "Re&lacionamentos"
    tsRelacionamentos = new QWidget;
    tsRelacionamentos->setObjectName(QStringLiteral("tsRelacionamentos"));
    auto *vr = new QVBoxLayout(tsRelacionamentos);
    auto *fr = new QFormLayout;
    edOwner = new QLineEdit;
    edOwner->setObjectName(QStringLiteral("edOwner"));
    edNomeTabela = new QLineEdit;
    edNomeTabela->setObjectName(QStringLiteral("edNomeTabela"));
    fr->addRow(QStringLiteral("Owner:"), edOwner);
    fr->addRow(QStringLiteral("Tabela:"), edNomeTabela);
    vr->addLayout(fr);
    lbPais = new QLabel(QStringLiteral("Tabelas Pais de"));
    lbFilhas = new QLabel(QStringLiteral("Tabelas Filhas de"));
    gridPais = new QTableView;
    gridPais->setObjectName(QStringLiteral("gridPais"));
    gridFilhas = new QTableView;
    gridFilhas->setObjectName(QStringLiteral("gridFilhas"));
    // Read-only query models owned by the grids; CarregaRelacionamentos gets them back with a cast
    // and fills them.
    gridPais->setModel(new QSqlQueryModel(gridPais));
    gridFilhas->setModel(new QSqlQueryModel(gridFilhas));
    for (QWidget *w : {static_cast<QWidget *>(lbPais), static_cast<QWidget *>(gridPais),
                       static_cast<QWidget *>(lbFilhas), static_cast<QWidget *>(gridFilhas)})
        vr->addWidget(w);
    PageControl->addTab(tsRelacionamentos, QStringLiteral("Re&lacionamentos"));

    // ---- behaviour
    connect(btNovo, &QPushButton::clicked, this, &TfrmQuorviaConfig::btNovoClick);
    connect(btBusca, &QPushButton::clicked, this, &TfrmQuorviaConfig::btBuscaClick);
    connect(btDesfaz, &QPushButton::clicked, this, &TfrmQuorviaConfig::btDesfazClick);
    connect(btOK, &QPushButton::clicked, this, &TfrmQuorviaConfig::btOKClick);
    connect(btExcluir, &QPushButton::clicked, this, &TfrmQuorviaConfig::btExcluirClick);
    connect(btDuplicar, &QPushButton::clicked, this, &TfrmQuorviaConfig::btDuplicarClick);
    connect(btScript, &QPushButton::clicked, this, &TfrmQuorviaConfig::btScriptClick);
    connect(btTrocaBase, &QPushButton::clicked, this, &TfrmQuorviaConfig::btTrocaBaseClick);
    // Sai&r closes like the menu item, through closeEvent's question.
    connect(btSair, &QPushButton::clicked, this, &QWidget::close);
    // editingFinished also fires on focus loss; the checks stop it reopening while a definition is
    // being edited or when the field is left empty.
    connect(edCodTab, &QLineEdit::editingFinished, this, [this] {
        if (!m_dados.Aberta() && edCodTab->isEnabled() && !edCodTab->text().trimmed().isEmpty())
            AbreTabela();
    });
    connect(btExcluiGrade, &QPushButton::clicked, this, &TfrmQuorviaConfig::btExcluiGradeClick);
    connect(btFiltro, &QPushButton::clicked, this, &TfrmQuorviaConfig::btFiltroClick);
    connect(btCopiar, &QPushButton::clicked, this, &TfrmQuorviaConfig::btCopiarClick);
    connect(btSugestao, &QPushButton::clicked, this, &TfrmQuorviaConfig::btSugestaoClick);
    connect(btBuscaColuna, &QPushButton::clicked, this, &TfrmQuorviaConfig::btBuscaColunaClick);
    connect(btExcluiGrupo, &QPushButton::clicked, this, &TfrmQuorviaConfig::btExcluiGrupoClick);
    // Deletes from the visible domain grid. When none is visible, the string grid is used, and
    // nothing happens without a current row.
    connect(btExcluiDominio, &QPushButton::clicked, this, [this] {
        QTableView *g = gridDomInt->isVisible() ? gridDomInt : gridDomChr->isVisible() ? gridDomChr : gridDomStr;
        if (g->currentIndex().isValid())
            m_dados.qrDom.remove(g->currentIndex().row());
    });
    // Rows added to the domain grids get the current column.
    for (QTableView *g : {gridDomInt, gridDomChr, gridDomStr})
        g->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The reconnection after each reset uses UniqueConnection, so repeated resets never stack
    // duplicate calls of gridLayRowChanged.
    connect(&m_dados.qrLay, &QAbstractItemModel::modelReset, this, [this] {
        connect(gridLay->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TfrmQuorviaConfig::gridLayRowChanged, Qt::UniqueConnection);
    });
    connect(gridLay->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmQuorviaConfig::gridLayRowChanged);
    // Any column change except description, user name and group rechecks which fields may be
    // edited, except on SQL Server; a change of filter type redraws the domain panel.
    connect(&m_dados.qrLay, &ombrix::dataset::CachedRows::valueChanged, this, [this](int, const QString &f) {
        if (f != QLatin1String("DESCPO") && f != QLatin1String("NOMUSU") && f != QLatin1String("CODGRU") &&
            m_sessao.Dialeto() != TCodigoDialeto::SQLServer)
            HabilitaCampos();
        if (f == QLatin1String("TIPFIL"))
            gridLayRowChanged();
    });
    // Same scheme for relations: a change of current relation refills the rule texts.
    connect(&m_dados.qrSQL, &QAbstractItemModel::modelReset, this, [this] {
        connect(gridSql->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &TfrmQuorviaConfig::regrasRelacao, Qt::UniqueConnection);
    });
    connect(&m_dados.qrSQL, &ombrix::dataset::CachedRows::valueChanged, this, [this](int pos, const QString &f) {
        // Codes in these three fields are kept upper case; if setValue raises valueChanged again,
        // the second pass stops at once because the text already equals its upper case.
        if (f == QLatin1String("RELORI") || f == QLatin1String("CODDES") || f == QLatin1String("RELNXN")) {
            const QString v = m_dados.qrSQL.text(pos, f);
            if (v != v.toUpper())
                m_dados.qrSQL.setValue(pos, f, v.toUpper());
        }
        // Filling or clearing the N x N flag adds or removes the Destino tab.
        if (f == QLatin1String("RELNXN"))
            regrasRelacao();
    });
    // Variable list: the fields write into the current column; leaving "Arquivo" suggests.
    const auto ligaLista = [this](QLineEdit *ed, const QString &campo) {
        // Writes into the current column row, with an empty text stored as null; without a current
        // row, the typing is dropped.
        connect(ed, &QLineEdit::textEdited, this, [this, campo](const QString &t) {
            if (LinhaLay() >= 0)
                m_dados.qrLay.setValue(LinhaLay(), campo, t.isEmpty() ? QVariant() : QVariant(t));
        });
    };
    ligaLista(edARQLIS, QStringLiteral("ARQLIS"));
    ligaLista(edCODLIS, QStringLiteral("CODLIS"));
    ligaLista(edDESLIS, QStringLiteral("DESLIS"));
    // Outer-join flag, stored as "T" or "F" on the current column row.
    connect(ckOUJOIN, &QCheckBox::clicked, this, [this](bool on) {
        if (LinhaLay() >= 0)
            m_dados.qrLay.setValue(LinhaLay(), QStringLiteral("OUJOIN"), on ? QStringLiteral("T") : QStringLiteral("F"));
    });
    // Leaving Arquivo fills CODLIS and DESLIS with a suggestion when the rule is still empty.
    connect(edARQLIS, &QLineEdit::editingFinished, this, &TfrmQuorviaConfig::SugereListaVariavel);
    // Relationships are read when their page is shown with a definition open, and again on Enter
    // in the owner or table field.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int i) {
        if (PageControl->widget(i) == tsRelacionamentos && m_dados.Aberta())
            CarregaRelacionamentos();
    });
    connect(edNomeTabela, &QLineEdit::returnPressed, this, &TfrmQuorviaConfig::CarregaRelacionamentos);
    connect(edOwner, &QLineEdit::returnPressed, this, &TfrmQuorviaConfig::CarregaRelacionamentos);
    // Upper-case typing, except on SQL Server.
    for (QLineEdit *ed : {edCodTab, edCODFIS, edPATH, edARQLIS, edCODLIS, edDESLIS, edNomeTabela})
        connect(ed, &QLineEdit::textEdited, ed, [this, ed](const QString &t) {
            // setText raises no textEdited, so the upper-case text is re-emitted for the handlers
            // that store it; the re-emitted signal reaches this handler again and returns, since
            // the text is already upper case. The cursor position is kept so typing goes on where
            // it was.
            if (m_sessao.Dialeto() == TCodigoDialeto::SQLServer || t == t.toUpper())
                return;
            const int c = ed->cursorPosition();
            ed->setText(t.toUpper());
            ed->setCursorPosition(c);
            emit ed->textEdited(ed->text());
        });
}

// Binds a line edit to a field of qrArq row 0: each user edit is stored, an empty text as null,
// but only with a definition open and outside screen filling.
void TfrmQuorviaConfig::ligaCampo(QLineEdit *ed, const QString &campo)
{
    connect(ed, &QLineEdit::textEdited, this, [this, campo](const QString &t) {
        if (m_dados.Aberta() && !m_mostrando)
            m_dados.qrArq.setValue(0, campo, t.isEmpty() ? QVariant() : QVariant(t));
    });
}

// Binds a memo to a field of whichever row linha returns at the time of the change; rows is
// captured by reference and must outlive the window.
void TfrmQuorviaConfig::ligaMemo(QPlainTextEdit *ed, const QString &campo, TdmQVConfig::Rows &rows,
                                 std::function<int()> linha)
{
    connect(ed, &QPlainTextEdit::textChanged, this, [this, ed, campo, &rows, linha] {
        // textChanged also fires on setPlainText, so filling the screen under m_mostrando writes
        // nothing back.
        if (m_mostrando || !rows.isOpen())
            return;
        const int l = linha();
        // A row of -1, or one past the end, means there is nowhere to write.
        if (l < 0 || l >= rows.count())
            return;
        const QString t = ed->toPlainText();
        // Writes only when the text differs from the stored one, so a row is not marked changed
        // with its own value.
        if (rows.text(l, campo) != t)
            rows.setValue(l, campo, t.isEmpty() ? QVariant() : QVariant(t));
    });
}

// Row of gridLay's current cell, or -1; several handlers use it as the column row to act on.
int TfrmQuorviaConfig::LinhaLay() const
{
    const QModelIndex i = gridLay->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// ---------------------------------------------------------------------------
// States

void TfrmQuorviaConfig::estadoOcioso()
{
    // No definition open: nothing of the last one stays on screen.
    m_mostrando = true;
    // Line edits and check boxes raise no user signals when cleared, but memos do, hence
    // m_mostrando around the clearing.
    for (QLineEdit *e : {edNOMTAB, edCODFIS, edPATH, edARQLIS, edCODLIS, edDESLIS})
        e->clear();
    for (QCheckBox *c : {ckGERAL, ckEXPQUO, ckOUJOIN})
        c->setChecked(false);
    for (QPlainTextEdit *m : {mmFILBAS, mmID_UNI, mmREL_ON, mmRELON_DES, mmFILTRO, mmCLAFIL})
        m->clear();
    m_mostrando = false;
    pcDominios->setCurrentWidget(tsVazio);
    // Disabling the panel blocks every page; only the open and create controls stay usable.
    PanelGeral->setEnabled(false);
    for (QWidget *w : {btDesfaz, btOK, btExcluir, btAtualizar, btFiltro})
        w->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(btBusca), static_cast<QWidget *>(btDuplicar),
                       static_cast<QWidget *>(btNovo), static_cast<QWidget *>(btTrocaBase),
                       static_cast<QWidget *>(edCodTab)})
        w->setEnabled(true);
}

// Opposite of estadoOcioso: pages and edit buttons on, opening controls off, and Excluir only for
// a definition already in the database.
void TfrmQuorviaConfig::estadoEdicao(bool Existente)
{
    PanelGeral->setEnabled(true);
    for (QWidget *w : {btDesfaz, btOK, btAtualizar, btFiltro})
        w->setEnabled(true);
    btExcluir->setEnabled(Existente);
    for (QWidget *w : {static_cast<QWidget *>(btBusca), static_cast<QWidget *>(btDuplicar),
                       static_cast<QWidget *>(btNovo), static_cast<QWidget *>(btTrocaBase),
                       static_cast<QWidget *>(edCodTab)})
        w->setEnabled(false);
}

// Copies qrArq row 0 onto the Dados page with writes suppressed, then selects the first relation
// and refreshes the rule texts.
void TfrmQuorviaConfig::mostraTabela()
{
    m_mostrando = true;
    const auto &a = m_dados.qrArq;
    edNOMTAB->setText(a.text(0, QStringLiteral("NOMTAB")));
    edCODFIS->setText(a.text(0, QStringLiteral("CODFIS")));
    edPATH->setText(a.text(0, QStringLiteral("PATH")));
    // Only "T", after trimming, counts as checked.
    ckGERAL->setChecked(a.text(0, QStringLiteral("GERAL")).trimmed() == QLatin1String("T"));
    ckEXPQUO->setChecked(a.text(0, QStringLiteral("EXPQUO")).trimmed() == QLatin1String("T"));
    mmFILBAS->setPlainText(a.text(0, QStringLiteral("FILBAS")));
    mmID_UNI->setPlainText(a.text(0, QStringLiteral("ID_UNI")));
    m_mostrando = false;
    pcDominios->setCurrentWidget(tsVazio);
    if (m_dados.qrSQL.count() > 0)
        gridSql->setCurrentIndex(m_dados.qrSQL.index(0, m_dados.qrSQL.fieldIndex(QStringLiteral("CODDES"))));
    // Called even without relations, so the memos of a previous definition are cleared.
    regrasRelacao();
}

// Rechecked on every show, since Trocar Base hides and reshows the window on a possibly different
// server; on SQL Server the script button and the relationships page are off.
void TfrmQuorviaConfig::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    m_novaTabela = false;
    btScript->setEnabled(m_sessao.Dialeto() != TCodigoDialeto::SQLServer);
    PageControl->setTabVisible(PageControl->indexOf(tsRelacionamentos), m_sessao.Dialeto() != TCodigoDialeto::SQLServer);
}

// ---------------------------------------------------------------------------
// Opening, new, save, undo, delete, duplicate

void TfrmQuorviaConfig::AbreTabela()
{
    // A code found in OX_ARQ is taken as stored there, trimmed; any other code sends the user to
    // the search dialog, whose choice is used instead.
    QString codigo = edCodTab->text().trimmed().toUpper();
    {
        QSqlQuery q(m_dados.Conexao());
        q.prepare(QStringLiteral("SELECT * FROM ") + m_dados.Prefixo() + QStringLiteral("OX_ARQ WHERE CODTAB = ?"));
        q.addBindValue(codigo);
        if (!q.exec()) {
            // A failing lookup leaves the window as it was.
            MostraMensagem(q.lastError().text(), QStringLiteral("Erro"), TTipoMensagem::Erro);
            return;
        }
        if (q.next())
            codigo = q.value(QStringLiteral("CODTAB")).toString().trimmed();
        else
            codigo = ObtemTabela ? ObtemTabela().trimmed() : QString();
    }
    // With no code from either path, focus returns to the field and nothing opens.
    if (codigo.isEmpty()) {
        edCodTab->setFocus();
        return;
    }
    edCodTab->setText(codigo);
    try {
        m_dados.AbreTabela(codigo);
    } catch (const ombrix::Erro &e) {
        // A failed open closes whatever part of the data was loaded before the error is shown.
        m_dados.Fecha();
        MostraMensagem(e.mensagem(), QStringLiteral("Erro"), TTipoMensagem::Erro);
        return;
    }
    estadoEdicao(true);
    mostraTabela();
    // When the search was made by column, the Colunas page opens directly.
    if (m_achaTabela->BuscaPorColuna())
        PageControl->setCurrentWidget(tsColunas);
    PageControl->setFocus();
}

void TfrmQuorviaConfig::btBuscaClick()
{
    // Clearing the code first lets AbreTabela fall back to the search dialog.
    edCodTab->clear();
    AbreTabela();
}

void TfrmQuorviaConfig::btNovoClick()
{
    ombrix::InputTextRequest r;
    r.caption = QStringLiteral("Caixa de Entrada");
    r.prompt = QStringLiteral("Código Físico (4 Dígitos)");
    const QString codigo = ombrix::interaction().inputText(this, r).trimmed().toUpper();
    // Five or more characters are refused before the blank check; a blank answer just returns.
    if (codigo.size() >= 5) {
        MostraMensagem(QStringLiteral("O código físico deve ter no máximo 4 dígitos"), QStringLiteral("Aviso"),
                       TTipoMensagem::Aviso);
        return;
    }
    if (codigo.isEmpty())
        return;
    // TestaCodigoTabela returns a message for a code that may not be used, and an empty string
    // otherwise.
    if (const QString reservada = TestaCodigoTabela(codigo); !reservada.isEmpty()) {
        MostraMensagem(reservada, QStringLiteral("Aviso"), TTipoMensagem::Aviso);
        return;
    }
    // The relations grid stays disabled while the empty sets are opened, and is enabled again
    // after the defaults are in.
    gridSql->setEnabled(false);
    PageControl->setCurrentWidget(tsDados);
    PanelGeral->setEnabled(true);
    try {
        m_dados.AbraTabelaVazia();
    } catch (const ombrix::Erro &e) {
        // On failure the partly opened data is closed and the window goes back to idle.
        m_dados.Fecha();
        estadoOcioso();
        MostraMensagem(e.mensagem(), QStringLiteral("Erro"), TTipoMensagem::Erro);
        return;
    }
    estadoEdicao(false);
    // Marks the definition as unsaved; Atualizar on Oracle refuses while this is set, and both OK
    // and showEvent clear it.
    m_novaTabela = true;
    edOwner->clear();
    auto &a = m_dados.qrArq;
    // The typed code becomes both the table code and the short code, with fixed defaults for
    // APELID and FORMUL.
    a.setValue(0, QStringLiteral("CODFIS"), codigo);
    a.setValue(0, QStringLiteral("CODTAB"), codigo);
    a.setValue(0, QStringLiteral("APELID"), QStringLiteral("OMBRIX"));
    a.setValue(0, QStringLiteral("FORMUL"), QStringLiteral("T"));
    gridSql->setEnabled(true);
    // Three starting groups: "--" without a description, "01" and "99"; OK refuses a definition
    // with no group.
    const QList<QPair<QString, QString>> grupos{{"--", {}}, {"01", "Identificação"}, {"99", "Outros"}};
    for (const auto &g : grupos) {
        const int p = m_dados.qrGRU.append();
        m_dados.qrGRU.setValue(p, QStringLiteral("CODGRU"), g.first);
        m_dados.qrGRU.setValue(p, QStringLiteral("DESGRU"), g.second.isEmpty() ? QVariant() : QVariant(g.second));
    }
    mostraTabela();
    edNOMTAB->setFocus();
}

void TfrmQuorviaConfig::btOKClick()
{
    if (QWidget *f = QApplication::focusWidget())
        f->clearFocus();  // a pending grid edit reaches its row
    if (m_dados.qrGRU.count() == 0) {
        MostraMensagem(QStringLiteral("A tabela de grupos precisa de ao menos uma linha para ser salva"),
                       QStringLiteral("Aviso"), TTipoMensagem::Aviso);
        return;
    }
    m_novaTabela = false;
    // Validation runs in three stages, each only when the ones before found nothing: the checks
    // over groups, columns, relations and ID_UNI; then columns and destinations against every code
    // in OX_ARQ; then the SQL texts the dictionary rejects.
    QString erros =
        TestaConsistencias(m_dados.qrGRU, m_dados.qrLay, m_dados.qrSQL, m_dados.qrArq.value(0, QStringLiteral("ID_UNI")));
    if (erros.trimmed().isEmpty()) {
        QStringList existentes;
        QSqlQuery q(m_dados.Conexao());
        // If this query fails, the list of existing codes stays empty.
        if (q.exec(QStringLiteral("SELECT CODTAB FROM ") + m_dados.Prefixo() + QStringLiteral("OX_ARQ")))
            while (q.next())
                existentes << q.value(0).toString().trimmed();
        erros = TestaColunasEDestinos(m_dados.qrLay, m_dados.qrSQL, m_dados.CodigoAberto(), existentes);
    }
    if (erros.trimmed().isEmpty())
        if (const QStringList recusados = m_dados.TextosSqlRecusados(); !recusados.isEmpty())
            erros = TituloRecusasSQLDicionario() + QStringLiteral("\r\n") + recusados.join(QStringLiteral("\r\n"));
    if (!erros.trimmed().isEmpty()) {
        // The whole list, however long: every problem must be seen to be mended.
        ombrix::machine().ask(ombrix::MessageKind::Error, erros, QStringLiteral("Erro"));
        return;
    }
    const QString codigo = m_dados.CodigoAberto();
    try {
        m_dados.Salva();
    } catch (const ombrix::Erro &e) {
        // Leaves the definition open and editable after a failed save.
        PanelGeral->setEnabled(true);
        // The system asked the program to end (the statement that waited was cancelled,
        // nothing was written): no box is left waiting.
        if (ombrix::EncerramentoPorSinalPedido()) {
            GravaLog(e.mensagem(), true, true);
            return;
        }
        MostraMensagem(e.mensagem(), QStringLiteral("Erro"), TTipoMensagem::Erro);
        return;
    }
    // After a save the user either leaves, with the code kept in the field for reopening, or keeps
    // editing on a fresh read of the saved definition.
    if (pergunta(this, QStringLiteral("Os dados foram gravados corretamente. Deseja continuar editando?"), QString(),
                 QMessageBox::Information) == QMessageBox::No) {
        estadoOcioso();
        edNomeTabela->clear();
        edCodTab->setText(codigo);
        m_dados.Fecha();
        PageControl->setCurrentWidget(tsDados);
        return;
    }
    try {
        // Rereads what was saved; if that fails, the error is shown and the window still enters
        // the editing state.
        m_dados.AbreTabela(codigo);
    } catch (const ombrix::Erro &e) {
        MostraMensagem(e.mensagem(), QStringLiteral("Erro"), TTipoMensagem::Erro);
    }
    estadoEdicao(true);
    mostraTabela();
}

void TfrmQuorviaConfig::btDesfazClick()
{
    // Asks only when something changed; a No keeps the definition open.
    if (m_dados.Modificado() &&
        !MostraMensagem(QStringLiteral("Foram alterados dados no metadados!  \r\nDeseja abandonar as alterações? "),
                        QStringLiteral("Abandono de alteração"), TTipoMensagem::SimNao))
        return;
    // The screen goes idle before the data is closed, and the code field takes focus for the next
    // code.
    m_novaTabela = false;
    estadoOcioso();
    edNomeTabela->clear();
    PageControl->setCurrentWidget(tsDados);
    m_dados.Fecha();
    edCodTab->setFocus();
}

void TfrmQuorviaConfig::btScriptClick()
{
    // With a definition open, writes the script of that table only; otherwise, after confirmation,
    // writes the script of every table and reports the file count and folder.
    if (m_dados.Aberta() && !m_dados.CodigoAberto().trimmed().isEmpty()) {
        m_script->Mostra(m_dados.CodigoAberto());
        return;
    }
    if (pergunta(this, QStringLiteral("Deseja gerar todos os arquivos do metadados?"), QString(),
                 QMessageBox::Question) != QMessageBox::Yes)
        return;
    try {
        const QStringList arquivos = m_script->GeraScriptTodas();
        // Where the files went, so they can be found.
        MostraMensagem(QString::number(arquivos.size()) + QStringLiteral(" arquivo(s) de script gravado(s) em ") +
                           QDir::toNativeSeparators(DiretorioTemporario()),
                       QStringLiteral("Aviso"), TTipoMensagem::Informacao);
    } catch (const ombrix::Erro &e) {
        MostraMensagem(e.mensagem(), QStringLiteral("Erro"), TTipoMensagem::Erro);
    }
}

void TfrmQuorviaConfig::btExcluirClick()
{
    // Deletes the whole definition from the dictionary after confirmation; on failure the message
    // gets a prefix and the definition stays open.
    if (pergunta(this, QStringLiteral("Você irá excluir todos os itens desta tabela. Confirma a Exclusão?"), QString(),
                 QMessageBox::Question) != QMessageBox::Yes)
        return;
    PageControl->setCurrentWidget(tsDados);
    try {
        m_dados.ExcluiTabela(m_dados.CodigoAberto());
    } catch (const ombrix::Erro &e) {
        MostraMensagem(QStringLiteral("Não foi possível excluir este registro.") + e.mensagem(), QStringLiteral("Aviso"),
                       TTipoMensagem::Erro);
        return;
    }
    MostraMensagem(QStringLiteral("Todos os registros foram excluídos com sucesso."), QStringLiteral("Aviso"),
                   TTipoMensagem::Informacao);
    estadoOcioso();
    edNomeTabela->clear();
    m_dados.Fecha();
    PageControl->setCurrentWidget(tsDados);
}

void TfrmQuorviaConfig::btDuplicarClick()
{
    // The dialog supplies two codes; a missing function, or either code blank, cancels.
    const auto par = ObtemTabelasDuplicacao ? ObtemTabelasDuplicacao() : std::pair<QString, QString>{};
    if (par.first.trimmed().isEmpty() || par.second.trimmed().isEmpty())
        return;
    try {
        m_dados.Duplica(par.first, par.second);
        m_novaTabela = false;
        estadoOcioso();
        PageControl->setCurrentWidget(tsDados);
        MostraMensagem(QStringLiteral("Duplicação efetivada com sucesso."), QStringLiteral("Aviso"),
                       TTipoMensagem::Informacao);
    } catch (const ombrix::Erro &e) {
        MostraMensagem(QStringLiteral("Duplicação não efetivada. \r\n") + e.mensagem(), QStringLiteral("Erro"),
                       TTipoMensagem::Erro);
    }
    // Closes the data on success and on failure alike.
    m_dados.Fecha();
}

bool TfrmQuorviaConfig::confirmaSaida(const QString &Texto, const QString &Titulo)
{
    // Shared by exit and base change: on Yes the login settings are saved and the data closed; on
    // No nothing changes.
    if (!MostraMensagem(Texto, Titulo, TTipoMensagem::SimNao))
        return false;
    gravaIni();
    m_dados.Fecha();
    return true;
}

void TfrmQuorviaConfig::gravaIni()
{
    // Saved only with a live connection, a CamposLogin callback and an ini path; a failed write is
    // only logged.
    if (!m_sessao.Conectado() || !CamposLogin || m_ini.isEmpty())
        return;
    QString fonte, usuario, servidor;
    // CamposLogin fills the source, user and server through its reference arguments.
    CamposLogin(fonte, usuario, servidor);
    QString erro;
    if (!GravaConfigFerramenta(m_ini, fonte, usuario, servidor, &erro))
        GravaLog(QStringLiteral("Mendrel - ") + erro);
}

void TfrmQuorviaConfig::btTrocaBaseClick()
{
    if (!confirmaSaida(QStringLiteral("Confirma a Troca de Base?"), QStringLiteral("Troca de base")))
        return;
    estadoOcioso();
    hide();
    // A missing or failed login ends the program; m_saindo lets closeEvent accept without asking
    // again.
    if (!Login || !Login()) {
        m_saindo = true;
        close();
        return;
    }
    // Refreshes the owner field for the new base before the window shows again.
    Owner();
    PageControl->setCurrentWidget(tsDados);
    show();
}

void TfrmQuorviaConfig::EncerraSemPerguntar()
{
    // m_saindo makes a second call only close, without saving the ini or closing the data again.
    if (!m_saindo) {
        gravaIni();
        m_dados.Fecha();
        m_saindo = true;
    }
    // Close always follows, and closeEvent then accepts because m_saindo is set.
    close();
}

void TfrmQuorviaConfig::closeEvent(QCloseEvent *e)
{
    // Accepted without a question when exit was already decided elsewhere.
    if (m_saindo) {
        e->accept();
        return;
    }
    if (!confirmaSaida(QStringLiteral("Deseja realmente sair do Ombrix Mendrel?"), QStringLiteral("Saída"))) {
        e->ignore();
        return;
    }
    m_saindo = true;
    e->accept();
}

void TfrmQuorviaConfig::keyPressEvent(QKeyEvent *e)
{
    // Alt alone is left out, so Alt+F4 and the menu accelerators keep their meaning; F4 to F8 act
    // only on the Colunas page with a definition open.
    const bool soAlt = (e->modifiers() & Qt::AltModifier) && !(e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier));
    if (!soAlt && PageControl->currentWidget() == tsColunas && m_dados.Aberta()) {
        QPushButton *b = nullptr;
        switch (e->key()) {
        case Qt::Key_F4: b = btBuscaColuna; break;
        case Qt::Key_F5: b = btSugestao; break;
        case Qt::Key_F6: b = btCopiar; break;
        case Qt::Key_F7:
            // F7 calls the filter handler directly, with the button's current checked state, when
            // the button is enabled.
            if (btFiltro->isEnabled())
                btFiltroClick();
            return;
        case Qt::Key_F8: b = btExcluiGrade; break;
        default: break;
        }
        if (b && b->isEnabled()) {
            b->click();
            return;
        }
    }
    // Keys not taken go on to the default handling.
    QMainWindow::keyPressEvent(e);
}

void TfrmQuorviaConfig::Sobre()
{
    QSqlQuery q(m_dados.Conexao());
    // Company name from OX_CFG; a failing query or no row leaves it empty in the box.
    const QString sql = QStringLiteral("SELECT CFG.NOMEMP \r\n  FROM ") + m_dados.Prefixo() + QStringLiteral("OX_CFG CFG");
    GravaLog(QStringLiteral("Abrindo qr_Select: ") + sql, false);
    QString empresa;
    if (q.exec(sql) && q.next())
        empresa = q.value(0).toString();
    mendrel::TfrmAboutBox caixa(this);
    // Overrides the version text the dialog starts with.
    caixa.LabelVersao->setText(QStringLiteral("Versão 3.3a - R3 (em Português)"));
    caixa.LabelEmpresa->setText(empresa);
    caixa.exec();
}

// ---------------------------------------------------------------------------
// Column page

void TfrmQuorviaConfig::gridLayRowChanged()
{
    // Shows the panels for the current column: the description memo, the domain rows filtered by
    // NOMCPO, and a page chosen by TIPFIL, where V gives the list, D the domains and anything else
    // the empty page.
    const int l = LinhaLay();
    auto &lay = m_dados.qrLay;
    if (l < 0 || l >= lay.count()) {
        pcDominios->setCurrentWidget(tsVazio);
        return;
    }
    const QString tipfil = lay.text(l, QStringLiteral("TIPFIL")).trimmed();
    m_mostrando = true;
    // Filled under m_mostrando so the memo's change is not written back to the row.
    mmCLAFIL->setPlainText(lay.text(l, QStringLiteral("CLAFIL")));
    m_mostrando = false;
    // Domains are filtered to this column's name before any domain grid is shown.
    m_dados.FiltraDominios(lay.text(l, QStringLiteral("NOMCPO")));
    if (tipfil == QLatin1String("V")) {
        edARQLIS->setText(lay.text(l, QStringLiteral("ARQLIS")));
        edCODLIS->setText(lay.text(l, QStringLiteral("CODLIS")));
        edDESLIS->setText(lay.text(l, QStringLiteral("DESLIS")));
        ckOUJOIN->setChecked(lay.text(l, QStringLiteral("OUJOIN")).trimmed() == QLatin1String("T"));
        pcDominios->setCurrentWidget(tsListaVariavel);
    } else if (tipfil == QLatin1String("D")) {
        // All three grids are hidden first; at most one is shown again below.
        pcDominios->setCurrentWidget(tsDominio);
        for (QTableView *g : {gridDomInt, gridDomChr, gridDomStr})
            g->setVisible(false);
        // Showing a domain column sets its OUJOIN to "T".
        if (lay.text(l, QStringLiteral("OUJOIN")) != QLatin1String("T"))
            lay.setValue(l, QStringLiteral("OUJOIN"), QStringLiteral("T"));
        const QString tipo = lay.text(l, QStringLiteral("TIPCPO")).trimmed().left(1);
        const int tam = lay.value(l, QStringLiteral("TAMCPO")).toInt();
        // The empty check matters because contains with an empty string returns true. For example,
        // N with 0 decimals shows the integer grid, A with size 1 the char grid, A with size 12
        // the string grid, and N with 2 decimals none.
        if (QStringLiteral("FGNS").contains(tipo) && !tipo.isEmpty() && lay.value(l, QStringLiteral("NUMDEC")).toInt() == 0)
            gridDomInt->setVisible(true);
        else if (tipo == QLatin1String("A") && tam == 1)
            gridDomChr->setVisible(true);
        else if (tipo == QLatin1String("A") && tam > 1)
            gridDomStr->setVisible(true);
    } else {
        pcDominios->setCurrentWidget(tsVazio);
    }
    HabilitaCampos();
}

void TfrmQuorviaConfig::HabilitaCampos()
{
    const int l = LinhaLay();
    auto &lay = m_dados.qrLay;
    if (l < 0 || l >= lay.count())
        return;
    // Only the type's first letter counts.
    const QString tipo = lay.text(l, QStringLiteral("TIPCPO")).trimmed().left(1);
    const QString tot = QStringLiteral("TOTALIZADO");
    // TOTALIZADO is editable for numeric types, an empty type excluded; for others a "T" becomes
    // "F" and the field is locked, while any other value leaves the lock as it was.
    if (!tipo.isEmpty() && QStringLiteral("FGNS").contains(tipo)) {
        lay.setReadOnly(tot, false);
    } else if (lay.text(l, tot).trimmed() == QLatin1String("T")) {
        lay.setValue(l, tot, QStringLiteral("F"));
        lay.setReadOnly(tot, true);
    }
    const QString dec = QStringLiteral("NUMDEC");
    // Decimals on a non-F type are zeroed and locked, but only on new or changed rows, so rows
    // loaded as stored keep their value; otherwise NUMDEC is editable.
    if (tipo != QLatin1String("F") && lay.value(l, dec).toInt() > 0 && lay.state(l) != ombrix::dataset::CachedRows::RowState::Unchanged) {
        lay.setValue(l, dec, 0);
        lay.setReadOnly(dec, true);
    } else {
        lay.setReadOnly(dec, false);
    }
}

void TfrmQuorviaConfig::btSugestaoClick()
{
    const int l = LinhaLay();
    auto &lay = m_dados.qrLay;
    if (l < 0 || lay.text(l, QStringLiteral("TIPCPO")).trimmed().isEmpty())
        return;
    // Maps the type letter to data and filter type: 4, A or M give A and A; @ gives @ and I; D
    // gives D and I; F, G, N or S give null and I; any other letter changes nothing.
    const QString tipo = lay.text(l, QStringLiteral("TIPCPO")).trimmed().left(1);
    QVariant tipdad, tipfil;
    if (tipo == QLatin1String("4") || tipo == QLatin1String("A") || tipo == QLatin1String("M"))
        tipdad = QStringLiteral("A"), tipfil = QStringLiteral("A");
    else if (tipo == QLatin1String("@"))
        tipdad = QStringLiteral("@"), tipfil = QStringLiteral("I");
    else if (tipo == QLatin1String("D"))
        tipdad = QStringLiteral("D"), tipfil = QStringLiteral("I");
    else if (QStringLiteral("FGNS").contains(tipo))
        tipdad = QVariant(), tipfil = QStringLiteral("I");
    else
        return;
    lay.setValue(l, QStringLiteral("TIPDAD"), tipdad);
    lay.setValue(l, QStringLiteral("TIPFIL"), tipfil);
}

void TfrmQuorviaConfig::btFiltroClick()
{
    const int l = LinhaLay();
    auto &lay = m_dados.qrLay;
    // Checked with a current row, filters the columns to that row's group; checked without a row,
    // does nothing; unchecked, clears the filter.
    if (btFiltro->isChecked() && l >= 0)
        lay.setFilter(QStringLiteral("CODGRU"), lay.text(l, QStringLiteral("CODGRU")));
    else if (!btFiltro->isChecked())
        lay.clearFilter();
}

void TfrmQuorviaConfig::btExcluiGradeClick()
{
    const int l = LinhaLay();
    if (l < 0 || m_dados.qrLay.isEmpty())
        return;
    if (pergunta(this, QStringLiteral("Você irá excluir uma coluna do MetaDados. Confirma a Exclusão?"), QString(),
                 QMessageBox::Question) != QMessageBox::Yes)
        return;
    // The column's domain rows are deleted first, by filtering qrDom to its name and removing the
    // first row until none remain.
    m_dados.FiltraDominios(m_dados.qrLay.text(l, QStringLiteral("NOMCPO")));
    while (m_dados.qrDom.count() > 0)
        m_dados.qrDom.remove(0);
    // The column row goes last, after its domain rows.
    m_dados.qrLay.remove(l);
}

void TfrmQuorviaConfig::btExcluiGrupoClick()
{
    const QModelIndex i = gridGru->currentIndex();
    if (!i.isValid())
        return;
    const QString grupo = m_dados.qrGRU.text(i.row(), QStringLiteral("CODGRU")).trimmed();
    // Any column row in the group, compared trimmed, blocks the deletion with a notice.
    for (int l = 0; l < m_dados.qrLay.count(); ++l)
        if (m_dados.qrLay.text(l, QStringLiteral("CODGRU")).trimmed() == grupo) {
            MostraMensagem(QStringLiteral("Não é possível excluir o grupo \"") + grupo +
                               QStringLiteral("\" enquanto ainda houverem registros dele na opção \"colunas\"."),
                           QStringLiteral("Excluir grupo"), TTipoMensagem::Informacao);
            return;
        }
    // Only a confirmation removes the group; its columns were checked above.
    if (pergunta(this, QStringLiteral("Confirma a Exclusão?"), QString(), QMessageBox::Question) == QMessageBox::Yes)
        m_dados.qrGRU.remove(i.row());
}

void TfrmQuorviaConfig::btCopiarClick()
{
    // Made on first use and kept; the callbacks give it the current column row and redraw the
    // panels after copying.
    if (!m_copia)
        m_copia = new TfrmCopia(
            m_dados, [this] { return LinhaLay(); }, [this] { gridLayRowChanged(); }, this);
    m_copia->exec();
}

void TfrmQuorviaConfig::btBuscaColunaClick()
{
    // Also made once and reused; it works on gridLay directly.
    if (!m_buscaColuna)
        m_buscaColuna = new TfrmBuscaColuna(m_dados, gridLay, this);
    m_buscaColuna->exec();
}

void TfrmQuorviaConfig::SugereListaVariavel()
{
    const int l = LinhaLay();
    auto &lay = m_dados.qrLay;
    if (l < 0 || edARQLIS->text().trimmed().isEmpty())
        return;
    // The open code, upper-cased, is the prefix put into suggestions and the code excluded from
    // them.
    const QString t = m_dados.CodigoAberto().toUpper();
    const TCodigoDialeto d = m_dados.Dialeto();
    QString r;
    // The replace swaps another table's own prefix in its rule for this table's code: with open
    // code VEN, a PED row's "CLI.COD = PED.CODCLI AND ..." becomes "CLI.COD = VEN.CODCLI AND ...".
    if (d == TCodigoDialeto::MySQL)
        r = QStringLiteral("REPLACE(CODLIS,CONCAT(RTRIM(CODTAB),'.'),?)");
    else
        // Firebird's own REPLACE takes three arguments.
        r = QStringLiteral("REPLACE(CODLIS,RTRIM(CODTAB)") + GetOperadorConcat(m_sessao.dialeto()) + QStringLiteral("'.',?)");
    // Cut to 255 characters through the dialect's substring function.
    const QString s = GetFuncaoSUBSTR(m_sessao.dialeto(), r, QStringLiteral("1"), QStringLiteral("255"));
    // Only rules of other tables on the same Arquivo, not null and holding " AND ", are
    // candidates, and MIN picks one; the second column uses the same expression.
    const QString sql = QStringList{QStringLiteral("SELECT "), QStringLiteral("  MIN(") + s + QStringLiteral(") as CODLIS, "),
                                    QStringLiteral("  MIN(") + s + QStringLiteral(") as CODDES "),
                                    QStringLiteral("FROM ") + m_dados.Prefixo() + QStringLiteral("OX_LAY "),
                                    QStringLiteral("WHERE "), QStringLiteral("  ARQLIS = ? "),
                                    QStringLiteral("  and CODTAB <> ? "), QStringLiteral("  and CODLIS like '% AND %'"),
                                    QStringLiteral("  and CODLIS IS NOT NULL ")}
                            .join(QLatin1Char('\n'));
    GravaLog(QStringLiteral("Abrindo qr_sugreg: ") + sql, false);
    QSqlQuery q(m_dados.Conexao());
    QString sugestao, campo;
    // A statement that fails to prepare leaves both suggestion parts empty; one that fails to run
    // is logged and also leaves them empty.
    if (q.prepare(sql)) {
        // Bind order follows the placeholders: the two replacements in the expression, then
        // Arquivo, then the open code to exclude.
        q.addBindValue(t + QLatin1Char('.'));
        q.addBindValue(t + QLatin1Char('.'));
        q.addBindValue(edARQLIS->text().trimmed().toUpper());
        q.addBindValue(t);
        if (q.exec() && q.next()) {
            sugestao = q.value(0).toString().trimmed();
            campo = q.value(1).toString().trimmed();
        } else {
            GravaLog(QStringLiteral("qr_sugreg - ") + q.lastError().text());
        }
    }
    const QString arquivo = edARQLIS->text();
    // Only an empty rule is filled. Without a suggestion it becomes, for example, "CLI. =
    // VEN.CODCLI", with DESLIS "CLI."; otherwise CODLIS gets the prefix "Sugestão: ".
    if (lay.text(l, QStringLiteral("CODLIS")).trimmed().isEmpty()) {
        if (sugestao.isEmpty() && campo.isEmpty()) {
            lay.setValue(l, QStringLiteral("CODLIS"),
                         arquivo + QStringLiteral(". = ") + lay.text(l, QStringLiteral("CODTAB")).trimmed() +
                             QLatin1Char('.') + lay.text(l, QStringLiteral("NOMCPO")).trimmed());
            lay.setValue(l, QStringLiteral("DESLIS"), arquivo + QLatin1Char('.'));
        } else {
            if (!sugestao.isEmpty())
                lay.setValue(l, QStringLiteral("CODLIS"), QStringLiteral("Sugestão: ") + sugestao);
            lay.setValue(l, QStringLiteral("DESLIS"), campo.isEmpty() ? arquivo + QLatin1Char('.') : campo);
        }
        // setText raises no textEdited, so the shown values are not written back.
        edCODLIS->setText(lay.text(l, QStringLiteral("CODLIS")));
        edDESLIS->setText(lay.text(l, QStringLiteral("DESLIS")));
    }
}

void TfrmQuorviaConfig::regrasRelacao()
{
    const QModelIndex i = gridSql->currentIndex();
    // A relation with RELNXN filled counts as N x N: its Destino memo is inserted as the second
    // tab and the first tab is renamed Origem; otherwise the Destino tab is removed.
    const bool nxn = i.isValid() && !m_dados.qrSQL.text(i.row(), QStringLiteral("RELNXN")).trimmed().isEmpty();
    const int idx = pcRegras->indexOf(mmRELON_DES);
    if (nxn && idx < 0)
        pcRegras->insertTab(1, mmRELON_DES, QStringLiteral("Destino"));
    else if (!nxn && idx >= 0)
        pcRegras->removeTab(idx);
    pcRegras->setTabText(0, nxn ? QStringLiteral("Origem") : QStringLiteral("Origem/Destino"));
    // Memos are refilled from the current relation, blank without one, with writes suppressed.
    m_mostrando = true;
    const int l = i.isValid() ? i.row() : -1;
    mmREL_ON->setPlainText(l >= 0 ? m_dados.qrSQL.text(l, QStringLiteral("REL_ON")) : QString());
    mmRELON_DES->setPlainText(l >= 0 ? m_dados.qrSQL.text(l, QStringLiteral("RELON_DES")) : QString());
    mmFILTRO->setPlainText(l >= 0 ? m_dados.qrSQL.text(l, QStringLiteral("FILTRO")) : QString());
    m_mostrando = false;
}

void TfrmQuorviaConfig::Owner()
{
    QSqlDatabase db = m_dados.Conexao();
    QString dono;
    bool falhou = false;
    {
        QSqlQuery q(db);
        // The database function is tried first; only if its query fails is the owner of the table
        // with the lowest PATH in OX_ARQ looked up, on Oracle and PostgreSQL.
        if (q.exec(QStringLiteral("SELECT QUALDONO() as QUALDONO  FROM DUAL      "))) {
            // A successful call that returns nothing leaves the owner blank, with no fallback.
            if (q.next())
                dono = q.value(0).toString().trimmed();
        } else {
            falhou = true;
        }
    }
    if (falhou) {
        QString sql;
        if (m_sessao.Dialeto() == TCodigoDialeto::Oracle)
            sql = QStringLiteral("SELECT OWNER  FROM ALL_TABLES WHERE UPPER(TABLE_NAME)=UPPER((SELECT MIN(PATH) FROM OX_ARQ))");
        else if (m_sessao.Dialeto() == TCodigoDialeto::PostgreSQL)
            sql = QStringLiteral("SELECT SCM.NSPNAME::VARCHAR AS OWNER  FROM PG_CLASS TAB LEFT JOIN PG_NAMESPACE SCM ON "
                                 "(SCM.OID = TAB.RELNAMESPACE) WHERE TAB.RELNAME = LOWER((SELECT MIN(PATH) FROM OX_ARQ))");
        // Other servers have no catalogue query here, so they go straight to the session's
        // database user.
        if (!sql.isEmpty()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next()) {
                const QString v = q.value(0).toString().trimmed();
                // The catalogue answer is used only when exactly one row comes back; otherwise the
                // session's database user is used.
                if (!q.next())
                    dono = v;
            }
        }
        if (dono.isEmpty())
            dono = m_sessao.UsuarioBanco();
    }
    edOwner->setText(dono);
}

void TfrmQuorviaConfig::CarregaRelacionamentos()
{
    // A blank table name defaults to the definition's physical name.
    if (edNomeTabela->text().trimmed().isEmpty())
        edNomeTabela->setText(m_dados.qrArq.text(0, QStringLiteral("PATH")).trimmed());
    const QString tabela = edNomeTabela->text().trimmed();
    if (tabela.isEmpty()) {
        MostraMensagem(QStringLiteral("Informe um nome físico para consulta."), QStringLiteral("Aviso"), TTipoMensagem::Aviso);
        PageControl->setCurrentWidget(tsDados);
        return;
    }
    const TCodigoDialeto d = m_sessao.Dialeto();
    auto *pais = static_cast<QSqlQueryModel *>(gridPais->model());
    auto *filhas = static_cast<QSqlQueryModel *>(gridFilhas->model());
    // Prepares named parameters from the map by upper-cased name; a prepare or execution failure
    // becomes a database error, caught below, and on success the model takes the query.
    const auto abre = [&](QSqlQueryModel *m, const QString &sql, const QVariantMap &valores) {
        QSqlQuery q(m_dados.Conexao());
        if (!ombrix::dataset::prepareNamed(q, sql, [&](const QString &n) { return valores.value(n.toUpper()); }) || !q.exec())
            throw ombrix::Erro(q.lastError().text(), ombrix::TipoErro::Banco);
        // setQuery takes the executed query, replacing the model's previous rows.
        m->setQuery(std::move(q));
    };
    try {
        // On Oracle a blank owner is filled with the first owner that has columns for this table
        // name.
        if (d == TCodigoDialeto::Oracle && edOwner->text().trimmed().isEmpty()) {
            QSqlQuery q(m_dados.Conexao());
            q.prepare(QStringLiteral("SELECT OWNER \r\n  FROM ALL_TAB_COLUMNS \r\n WHERE UPPER(TABLE_NAME) = UPPER(?) \r\n "
                                     "GROUP BY OWNER,TABLE_NAME"));
            q.addBindValue(tabela);
            if (q.exec() && q.next())
                edOwner->setText(q.value(0).toString().trimmed());
        }
        const QString dono = edOwner->text().trimmed();
        // Only Oracle, InterBase and PostgreSQL read parents and children; the other servers get
        // empty grids.
        if (d == TCodigoDialeto::Oracle || d == TCodigoDialeto::InterBase || d == TCodigoDialeto::PostgreSQL) {
            abre(filhas, TdmQVConfig::SqlFilhas(d), TdmQVConfig::ValoresFilhas(d, tabela, dono));
            abre(pais, TdmQVConfig::SqlPais(d), TdmQVConfig::ValoresPais(d, tabela, dono));
        } else {
            pais->clear();
            filhas->clear();
        }
        lbPais->setText(QStringLiteral("Tabelas pais de ") + tabela);
        lbFilhas->setText(QStringLiteral("Tabelas filhas de ") + tabela);
    } catch (const ombrix::Erro &e) {
        // The database message goes to the log, while the user sees a general warning.
        GravaLog(QStringLiteral("Relacionamentos - ") + e.mensagem());
        MostraMensagem(QStringLiteral("Não foi possivel carregar os Relacionamentos. "), QStringLiteral("Atenção"),
                       TTipoMensagem::Aviso);
    }
}
