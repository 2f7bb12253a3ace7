/*
 * Builds and runs the expression builder dialog. The constructor lays out the constant, operator,
 * function, column and expression areas, and wires each click to a call on the logic object
 * m_logica followed by atualizeDisplay, which refreshes the undo button, the error label and the
 * text box. Typing in the text box goes the other way: the text is handed to the logic, and
 * m_atualizando stops the box's own rewrite from being read back as an edit. Functions and
 * parentheses ask for each argument or part through pergunta, which opens a nested builder through
 * the replaceable Aninhado hook. MonteExpressao runs one builder modally and returns its display
 * text.
 */
#include "query/qvfmonex.h"

#include "platform/dataset/dataset.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ombrix::query;

// Auto-default is off so that Enter, as in the constant box, is not also taken by whichever button
// has focus.
QPushButton *BotaoDialogo(QWidget *Pai, const char *Nome, const QString &Texto)
{
    auto *b = new QPushButton(Texto, Pai);
    b->setObjectName(QString::fromLatin1(Nome));
    b->setAutoDefault(false);
    return b;
}

std::function<bool(const QString &, QString &, const ombrix::dataset::Dataset *, QWidget *)> &
TfrmMontaExpressao::Aninhado()
{
    // One static function object serves every builder, so replacing what Aninhado returns changes
    // how all nested builders run; by default each argument opens a further modal builder through
    // MonteExpressao.
    static std::function<bool(const QString &, QString &, const ombrix::dataset::Dataset *, QWidget *)> f =
        [](const QString &c, QString &e, const ombrix::dataset::Dataset *d, QWidget *p) {
            return MonteExpressao(c, e, d, p);
        };
    return f;
}

TfrmMontaExpressao::TfrmMontaExpressao(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMontaExpressao"));
    setWindowTitle(QStringLiteral("Montador de expressões"));
    auto *raiz = new QVBoxLayout(this);
    auto *cima = new QHBoxLayout;
    raiz->addLayout(cima, 1);

    // Constant and operators.
    auto *esquerda = new QVBoxLayout;
    auto *constGB = new QGroupBox(QStringLiteral("Constante"), this);
    constGB->setObjectName(QStringLiteral("ConstantGB"));
    auto *lc = new QHBoxLayout(constGB);
    aConstant = new QLineEdit(constGB);
    aConstant->setObjectName(QStringLiteral("aConstant"));
    ConstantType = new QComboBox(constGB);
    ConstantType->setObjectName(QStringLiteral("ConstantType"));
    ConstantType->addItems({QStringLiteral("Numeric"), QStringLiteral("String")});
    AddNumeric = BotaoDialogo(constGB, "AddNumeric", QStringLiteral("Adicionar"));
    lc->addWidget(aConstant, 1);
    lc->addWidget(ConstantType);
    lc->addWidget(AddNumeric);
    esquerda->addWidget(constGB);
    // Item 0 of ConstantType is "Numeric", so the second argument is true for a number and false
    // for a string. The box is cleared so the next constant starts empty.
    const auto adicionaConstante = [this] {
        m_logica.AdicioneConstante(aConstant->text(), ConstantType->currentIndex() == 0);
        aConstant->clear();
        atualizeDisplay();
    };
    connect(AddNumeric, &QPushButton::clicked, this, adicionaConstante);
    connect(aConstant, &QLineEdit::returnPressed, this, adicionaConstante);

    auto *opGB = new QGroupBox(QStringLiteral("Operadores"), this);
    opGB->setObjectName(QStringLiteral("OperatorsGB"));
    auto *lo = new QGridLayout(opGB);
    // Each entry holds the button's object name, its caption and the text appended. The appended
    // text carries a space on each side so pieces stay apart; for example "AddAnd" shows "And" and
    // appends " AND ".
    const struct {
        const char *nome, *texto, *pedaco;
    } ops[] = {{"AddPlus", "+", " + "},     {"AddMinus", "-", " - "},   {"AddMul", "*", " * "},
               {"AddDiv", "/", " / "},      {"AddEqual", "=", " = "},   {"AddSmaller", "<", " < "},
               {"AddLarger", ">", " > "},   {"AddNotEqual", "<>", " <> "}, {"Button2", "<=", " <= "},
               {"Button1", ">=", " >= "},   {"AddNot", "Not", " NOT "}, {"AddAnd", "And", " AND "},
               {"AddOr", "Or", " OR "}};
    int k = 0;
    for (const auto &o : ops) {
        QPushButton *b = BotaoDialogo(opGB, o.nome, QString::fromLatin1(o.texto));
        const QString pedaco = QString::fromLatin1(o.pedaco);
        connect(b, &QPushButton::clicked, this, [this, pedaco] { adicione(pedaco); });
        // Four buttons per row: the thirteen operators take k = 0..12, so the last one lands at
        // row 3, column 0. The parentheses button then takes k = 13, which is row 3, column 1.
        lo->addWidget(b, k / 4, k % 4);
        ++k;
    }
    QPushButton *par = BotaoDialogo(opGB, "AddParentese", QStringLiteral("(  )"));
    connect(par, &QPushButton::clicked, this, &TfrmMontaExpressao::AddParenteseClick);
    lo->addWidget(par, k / 4, k % 4);
    esquerda->addWidget(opGB);
    esquerda->addStretch(1);
    cima->addLayout(esquerda);

    // Functions.
    auto *funGB = new QGroupBox(QStringLiteral("Função"), this);
    funGB->setObjectName(QStringLiteral("FunctionGB"));
    auto *lf = new QVBoxLayout(funGB);
    lf->addWidget(new QLabel(QStringLiteral("Categoria"), funGB));
    FunctionType = new QComboBox(funGB);
    FunctionType->setObjectName(QStringLiteral("FunctionType"));
    FunctionType->addItems(TMontadorExpressao::Categorias());
    lf->addWidget(FunctionType);
    lf->addWidget(new QLabel(QStringLiteral("Funções disponíveis"), funGB));
    AvailableFunc = new QListWidget(funGB);
    AvailableFunc->setObjectName(QStringLiteral("AvailableFunc"));
    lf->addWidget(AvailableFunc, 1);
    FunctionName = new QLabel(QStringLiteral("Nome da Função"), funGB);
    FunctionName->setObjectName(QStringLiteral("FunctionName"));
    FunctionDescript = new QLabel(QStringLiteral("Descrição da função"), funGB);
    FunctionDescript->setObjectName(QStringLiteral("FunctionDescript"));
    FunctionDescript->setWordWrap(true);
    lf->addWidget(FunctionName);
    lf->addWidget(FunctionDescript);
    AddFunction = BotaoDialogo(funGB, "AddFunction", QStringLiteral("Adicionar"));
    lf->addWidget(AddFunction);
    cima->addWidget(funGB, 1);
    connect(FunctionType, &QComboBox::currentIndexChanged, this, [this](int i) { CarregueFuncoes(i); });
    connect(AvailableFunc, &QListWidget::currentRowChanged, this, [this](int r) { mostreDescricao(r); });
    connect(AvailableFunc, &QListWidget::itemDoubleClicked, this, [this] { AddFunctionClick(); });
    connect(AddFunction, &QPushButton::clicked, this, &TfrmMontaExpressao::AddFunctionClick);

    // Columns.
    auto *colGB = new QGroupBox(QStringLiteral("Campos da tabela"), this);
    colGB->setObjectName(QStringLiteral("DataFieldGB"));
    auto *lcol = new QVBoxLayout(colGB);
    lcol->addWidget(new QLabel(QStringLiteral("Campo"), colGB));
    DisplayName = new QListWidget(colGB);
    DisplayName->setObjectName(QStringLiteral("DisplayName"));
    lcol->addWidget(DisplayName, 1);
    AddDatafield = BotaoDialogo(colGB, "AddDatafield", QStringLiteral("Adicionar"));
    lcol->addWidget(AddDatafield);
    cima->addWidget(colGB, 1);
    // Adding a column needs a data set and a selected row. The row is the position in the list
    // from m_logica.Colunas() that DefinaDataSet put into DisplayName.
    const auto adicionaColuna = [this] {
        if (m_dados && DisplayName->currentRow() >= 0) {
            m_logica.AdicioneColuna(DisplayName->currentRow());
            atualizeDisplay();
        }
    };
    connect(AddDatafield, &QPushButton::clicked, this, adicionaColuna);
    connect(DisplayName, &QListWidget::itemDoubleClicked, this, adicionaColuna);

    // The expression.
    CurrentExpr = new QLabel(QStringLiteral("Expressão"), this);
    CurrentExpr->setObjectName(QStringLiteral("CurrentExpr"));
    QFont negrito = CurrentExpr->font();
    negrito.setBold(true);
    CurrentExpr->setFont(negrito);
    raiz->addWidget(CurrentExpr);
    mmDisplayElement = new QPlainTextEdit(this);
    mmDisplayElement->setObjectName(QStringLiteral("mmDisplayElement"));
    mmDisplayElement->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmDisplayElement->setMaximumHeight(90);
    raiz->addWidget(mmDisplayElement);
    // While atualizeDisplay writes the box, m_atualizando is true. Without this check, the
    // textChanged raised by setPlainText would send the builder's own text back as if the user had
    // typed it.
    connect(mmDisplayElement, &QPlainTextEdit::textChanged, this, [this] {
        if (m_atualizando)
            return;
        m_logica.EditeDisplay(mmDisplayElement->toPlainText());
        atualizeDisplay();
    });
    lb_Erro = new QLabel(this);
    lb_Erro->setObjectName(QStringLiteral("lb_Erro"));
    lb_Erro->setStyleSheet(QStringLiteral("color: #a00000"));
    raiz->addWidget(lb_Erro);

    auto *baixo = new QHBoxLayout;
    Undo = BotaoDialogo(this, "Undo", QStringLiteral("Voltar"));
    // Undo starts disabled; atualizeDisplay enables it only while the logic reports PodeVoltar.
    Undo->setEnabled(false);
    QPushButton *clear = BotaoDialogo(this, "Clear", QStringLiteral("Apagar"));
    QPushButton *ok = BotaoDialogo(this, "OK", QStringLiteral("OK"));
    QPushButton *cancel = BotaoDialogo(this, "Cancel", QStringLiteral("Cancelar"));
    baixo->addWidget(Undo);
    baixo->addWidget(clear);
    baixo->addStretch(1);
    baixo->addWidget(ok);
    baixo->addWidget(cancel);
    raiz->addLayout(baixo);
    connect(Undo, &QPushButton::clicked, this, [this] {
        m_logica.Volte();
        atualizeDisplay();
    });
    connect(clear, &QPushButton::clicked, this, [this] {
        m_logica.Apague();
        atualizeDisplay();
    });
    // OK and Cancel only close the dialog. MonteExpressao reads the builder's text back in either
    // case.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // addItems set FunctionType's index to 0 before its currentIndexChanged was connected, so no
    // signal loaded the first category; it is loaded here instead.
    CarregueFuncoes(0);
    resize(900, 560);
}

// A null data set leaves m_dados null, and with it adicionaColuna adds nothing. The column list is
// rebuilt from the logic after the logic has the new data set.
void TfrmMontaExpressao::DefinaDataSet(const ombrix::dataset::Dataset *DataSet)
{
    m_dados = DataSet;
    m_logica.DefinaDataSet(DataSet);
    DisplayName->clear();
    DisplayName->addItems(m_logica.Colunas());
}

void TfrmMontaExpressao::DefinaExpressao(const QString &Display)
{
    m_logica.DefinaExpressao(Display);
    atualizeDisplay();
}

void TfrmMontaExpressao::CarregueFuncoes(int Categoria)
{
    AvailableFunc->clear();
    for (const TPSLibraryEntry *e : TMontadorExpressao::Funcoes(Categoria)) {
        auto *item = new QListWidgetItem(e->Name, AvailableFunc);
        // Each item keeps a pointer to its library entry as a const void * under Qt::UserRole.
        // mostreDescricao and AddFunctionClick cast it back, so the entries from Funcoes must
        // outlive the list.
        item->setData(Qt::UserRole, QVariant::fromValue(static_cast<const void *>(e)));
    }
    // The first function's description is shown, or both labels are cleared when the category has
    // no functions.
    mostreDescricao(AvailableFunc->count() > 0 ? 0 : -1);
}

void TfrmMontaExpressao::mostreDescricao(int Linha)
{
    // Row -1 arrives when the list is cleared or empty; any row outside the list blanks the name
    // and the description.
    if (Linha < 0 || Linha >= AvailableFunc->count()) {
        FunctionName->clear();
        FunctionDescript->clear();
        return;
    }
    const auto *e = static_cast<const TPSLibraryEntry *>(AvailableFunc->item(Linha)->data(Qt::UserRole).value<const void *>());
    const auto d = TMontadorExpressao::DescricaoFuncao(*e);
    FunctionName->setText(d.first);
    FunctionDescript->setText(d.second);
}

ombrix::query::TMontadorExpressao::TPergunta TfrmMontaExpressao::pergunta()
{
    // This is the callback the logic calls for each function argument or parenthesised part.
    // Contexto is shown as the nested builder's heading, Argumento is cleared so the nested
    // builder starts empty, and its OK or cancel result goes back to the logic.
    return [this](const QString &Contexto, QString &Argumento) {
        Argumento.clear();
        return Aninhado()(Contexto, Argumento, m_dados, this);
    };
}

void TfrmMontaExpressao::AddFunctionClick()
{
    QListWidgetItem *item = AvailableFunc->currentItem();
    // Without a selected function, nothing is added.
    if (!item)
        return;
    const auto *e = static_cast<const TPSLibraryEntry *>(item->data(Qt::UserRole).value<const void *>());
    // The display is refreshed only when the logic reports that the function was added.
    if (m_logica.AdicioneFuncao(*e, pergunta()))
        atualizeDisplay();
}

void TfrmMontaExpressao::AddParenteseClick()
{
    if (m_logica.AdicioneParenteses(pergunta()))
        atualizeDisplay();
}

void TfrmMontaExpressao::adicione(const QString &Pedaco)
{
    m_logica.AdicioneTexto(Pedaco);
    atualizeDisplay();
}

void TfrmMontaExpressao::atualizeDisplay()
{
    Undo->setEnabled(m_logica.PodeVoltar());
    // The error label is worked out again from the internal form on every refresh, even when the
    // text box is left as it is.
    lb_Erro->setText(DiagnosticoExpressao(m_logica.ExpressaoInterna(), m_dados));
    // The box is rewritten only when its text differs from the logic's display form. A typed edit
    // that the logic keeps unchanged therefore leaves the cursor where it was; a rewrite moves the
    // cursor to the end.
    if (m_atualizando || mmDisplayElement->toPlainText() == m_logica.ExpressaoDisplay())
        return;
    m_atualizando = true;
    mmDisplayElement->setPlainText(m_logica.ExpressaoDisplay());
    mmDisplayElement->moveCursor(QTextCursor::End);
    m_atualizando = false;
}

bool MonteExpressao(const QString &Contexto, QString &Expressao, const ombrix::dataset::Dataset *DataSet, QWidget *Pai)
{
    TfrmMontaExpressao f(Pai);
    f.DefinaDataSet(DataSet);
    f.DefinaExpressao(Expressao);
    // The context text replaces the "Expressão" heading above the text box.
    f.CurrentExpr->setText(Contexto);
    f.setWindowState(f.windowState() | Qt::WindowMaximized);
    const bool ok = f.exec() == QDialog::Accepted;
    // The builder's text is copied back whichever button closed the dialog; only the return value
    // tells OK from cancel.
    Expressao = f.ExpressaoDisplay();
    return ok;
}
