/*
 * Provides the editor for the user's scheduled tasks, with a task list on the left and a form on
 * the right holding schedule, output and e-mail tabs. FormShow loads the list and the printers and
 * then shows a record. A change of row calls carregaRegistro, which reads the row into m_registro,
 * and mostra copies it into the widgets while m_mostrando blocks change tracking. Any change the
 * user makes goes through alterado to editando(true), which locks the list until Ok or Desfaz.
 * bt_OkClick gathers the widgets with colhe, validates them, then inserts or updates according to
 * m_novo, reloads the list and selects the saved task again.
 */
#include "tasks/qvftaref.h"
#include "platform/interaction.h"

#include "core/qvfmensageiro.h"
#include "core/qvucontexto.h"
#include "core/qvuesperabanco.h"
#include "core/qvuexecconsulta.h"
#include "core/qvufnger_log.h"
#include "output/qvuformatosexportacao.h"
#include "platform/erro.h"
#include "platform/machine.h"
#include "tasks/qvudadostarefas.h"
#include "tasks/qvuproximaexecucao.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>

namespace {
// Returns the same pointer it was given, so a widget can be created, named and assigned in one
// expression.
template <typename W> W *nomeado(W *w, const char *Nome)
{
    w->setObjectName(QLatin1String(Nome));
    return w;
}

// Both format combos: the formats that tasks offer, each with its letter as the value.
QComboBox *comboFormatos(const char *Nome)
{
    auto *c = nomeado(new QComboBox, Nome);
    // The first item has empty text and empty data and stands for "no format"; escolhe falls back
    // to it, and the clear-key filter goes back to it.
    c->addItem(QString(), QString());
    for (const TFormatoExportacao *f : FormatosExportacao().FormatosTarefa())
        c->addItem(f->LegendaTarefa, QString(f->LetraTarefa));
    return c;
}

void escolhe(QComboBox *c, const QVariant &v)
{
    // Trimming lets a stored value with trailing padding still match. A null or unknown value
    // gives -1, which selects index 0, so cb_DiaMes falls back to day 01 and cb_Semana to
    // "Primeiro(a)".
    const int i = c->findData(v.toString().trimmed());
    c->setCurrentIndex(i < 0 ? 0 : i);
}

// Backspace or Delete pressed in a widget runs Limpa instead of the key's own work.
class TLimpaComTecla : public QObject
{
public:
    // The filter is parented to its target, so it is deleted with the widget and needs no explicit
    // delete.
    TLimpaComTecla(QWidget *Alvo, std::function<void()> Limpa) : QObject(Alvo), m_limpa(std::move(Limpa))
    {
        Alvo->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int tecla = static_cast<QKeyEvent *>(e)->key();
        // Every other key passes through to the widget untouched.
        if (tecla != Qt::Key_Backspace && tecla != Qt::Key_Delete)
            return false;
        m_limpa();
        // Returning true consumes the key, so the widget's own Backspace or Delete handling never
        // runs.
        return true;
    }

private:
    std::function<void()> m_limpa;
};

QTableWidgetItem *celula(const QString &t)
{
    auto *i = new QTableWidgetItem(t);
    // Only editing is switched off; rows can still be selected.
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}
} // namespace

TfrmTarefas::TfrmTarefas(QSqlDatabase Conexao, const TContextoSessao &Contexto, const QString &Filial,
                         const QString &Codigo, QWidget *Parent)
    : QWidget(Parent), m_conexao(std::move(Conexao)), m_contexto(Contexto), m_filial(Filial), m_codigo(Codigo)
{
    setObjectName(QStringLiteral("frmTarefas1"));
    auto *raiz = new QHBoxLayout(this);
    // A single-column list in which each item holds the title as text, CODFIL in UserRole and
    // SEQUEN in UserRole + 1, as set in carregaGrid.
    gd_Principal = nomeado(new QTableWidget(0, 1), "gd_Principal");
    gd_Principal->setHorizontalHeaderLabels({QStringLiteral("Tarefas Agendadas")});
    gd_Principal->horizontalHeader()->setStretchLastSection(true);
    gd_Principal->setSelectionBehavior(QAbstractItemView::SelectRows);
    gd_Principal->setSelectionMode(QAbstractItemView::SingleSelection);
    gd_Principal->verticalHeader()->hide();
    gd_Principal->setMaximumWidth(260);
    raiz->addWidget(gd_Principal);

    auto *direita = new QVBoxLayout;
    raiz->addLayout(direita, 1);
    auto *cabecalho = new QFormLayout;
    ed_Titulo = nomeado(new QLineEdit, "ed_Titulo");
    cabecalho->addRow(QStringLiteral("Título"), ed_Titulo);
    auto *linhaConsulta = new QHBoxLayout;
    ed_Consulta = nomeado(new QLineEdit, "cb_Consulta");
    // It is read-only because it is filled only through bt_Consulta, which stores the path
    // relative to the format folder.
    ed_Consulta->setReadOnly(true);
    bt_Consulta = nomeado(new QPushButton(QStringLiteral("...")), "bt_Consulta");
    linhaConsulta->addWidget(ed_Consulta, 1);
    linhaConsulta->addWidget(bt_Consulta);
    cabecalho->addRow(QStringLiteral("Consulta"), linhaConsulta);
    direita->addLayout(cabecalho);

    pc_Principal = nomeado(new QTabWidget, "pc_Principal");
    direita->addWidget(pc_Principal, 1);

    // Schedule.
    auto *agenda = new QWidget;
    auto *la = new QFormLayout(agenda);
    ed_DataHora = nomeado(new QDateTimeEdit, "ed_DataHora");
    ed_DataHora->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    ed_DataHora->setCalendarPopup(true);
    la->addRow(QStringLiteral("Próxima execução"), ed_DataHora);
    auto *linhaMax = new QHBoxLayout;
    ck_DataMaxima = nomeado(new QCheckBox(QStringLiteral("Suspender após")), "ck_DataMaxima");
    ed_DataMaxima = nomeado(new QDateTimeEdit, "ed_DataMaxima");
    ed_DataMaxima->setDisplayFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
    linhaMax->addWidget(ck_DataMaxima);
    linhaMax->addWidget(ed_DataMaxima, 1);
    la->addRow(QString(), linhaMax);
    cb_Situacao = nomeado(new QComboBox, "rg_Situacao");
    // The data 0 and 1 is what colhe stores in FLGEST; mostra selects index 1 only when FLGEST is
    // exactly 1.
    cb_Situacao->addItem(QStringLiteral("Ativa"), 0);
    cb_Situacao->addItem(QStringLiteral("Suspensa"), 1);
    la->addRow(QStringLiteral("Situação"), cb_Situacao);
    auto *linhaRep = new QHBoxLayout;
    rb_Diaria = nomeado(new QRadioButton(QStringLiteral("Diária")), "rb_Diaria");
    rb_Semanal = nomeado(new QRadioButton(QStringLiteral("Semanal")), "rb_Semanal");
    rb_Mensal = nomeado(new QRadioButton(QStringLiteral("Mensal")), "rb_Mensal");
    for (auto *r : {rb_Diaria, rb_Semanal, rb_Mensal})
        linhaRep->addWidget(r);
    la->addRow(QStringLiteral("Repetição"), linhaRep);
    // Pages 0, 1 and 2 are daily, weekly and monthly, the same numbers that AGENDA stores and the
    // repetition radios pass.
    pg_Repeticao = nomeado(new QStackedWidget, "pg_Repeticao");
    // daily
    auto *diaria = new QWidget;
    auto *ld = new QFormLayout(diaria);
    ed_RepeteDias = nomeado(new QSpinBox, "ed_RepeteDias");
    ed_RepeteDias->setRange(1, 366);
    ld->addRow(QStringLiteral("A cada (dias)"), ed_RepeteDias);
    pg_Repeticao->addWidget(diaria);
    // weekly, Monday first as the editor shows them
    auto *semanal = new QWidget;
    auto *ls = new QGridLayout(semanal);
    ed_RepeteSemanas = nomeado(new QSpinBox, "ed_RepeteSemanas");
    // mostra also caps the stored REPETE at 50 before it fills this box.
    ed_RepeteSemanas->setRange(1, 50);
    ls->addWidget(new QLabel(QStringLiteral("A cada (semanas)")), 0, 0);
    ls->addWidget(ed_RepeteSemanas, 0, 1);
    // The empty entry at index 0 lets day numbers 1 (Domingo) to 7 (Sábado) index the array and
    // ck_Dias directly.
    const char *dias[] = {"", "Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
    int col = 0;
    // col counts 0 to 6 in Monday-first order, giving four columns from grid row 1. Saturday (7)
    // has col 5, which puts it at row 1 + 5/4 = 2, column 5 % 4 = 1; Sunday has col 6, which puts
    // it at row 2, column 2.
    for (int d : {2, 3, 4, 5, 6, 7, 1}) {
        // The object name is the day's column name, the same key that mostra reads and colhe
        // writes for that flag.
        ck_Dias[d] = nomeado(new QCheckBox(QString::fromUtf8(dias[d])), ColunaDiaSemana(d));
        ls->addWidget(ck_Dias[d], 1 + col / 4, col % 4);
        ++col;
    }
    pg_Repeticao->addWidget(semanal);
    // monthly
    auto *mensal = nomeado(new QWidget, "ts_FichaMensal");
    auto *lm = new QGridLayout(mensal);
    rb_TodoDia = nomeado(new QRadioButton(QStringLiteral("Todo dia")), "rb_TodoDia");
    rb_Somente = nomeado(new QRadioButton(QStringLiteral("Somente")), "rb_Somente");
    cb_DiaMes = nomeado(new QComboBox, "cb_DiaMes");
    // Each item's data is the day number itself, shown zero-padded, so escolhe can match the
    // stored DIAMES.
    for (int d = 1; d <= 28; ++d)
        cb_DiaMes->addItem(QStringLiteral("%1").arg(d, 2, 10, QLatin1Char('0')), d);
    cb_DiaMes->addItem(QStringLiteral("29 (ou último dia de fevereiro)"), 29);
    cb_DiaMes->addItem(QStringLiteral("30 (ou último dia de fevereiro)"), 30);
    cb_DiaMes->addItem(QStringLiteral("31 (ou último dia do mês)"), 31);
    cb_Semana = nomeado(new QComboBox, "cb_Semana");
    // Ordinals 1 to 4 are stored as themselves, and "last" is stored as 9 in SEMANA.
    for (auto s : {std::pair{"Primeiro(a)", 1}, {"Segundo(a)", 2}, {"Terceiro(a)", 3}, {"Quarto(a)", 4}, {"Último(a)", 9}})
        cb_Semana->addItem(QString::fromUtf8(s.first), s.second);
    cb_DiaSemana = nomeado(new QComboBox, "cb_DiaSemana");
    // Listed Monday first but numbered like ck_Dias, from 1 for Sunday to 7 for Saturday, which is
    // what DIASEM stores.
    for (auto s : {std::pair{"Segunda - Feira", 2}, {"Terça - Feira", 3}, {"Quarta - Feira", 4}, {"Quinta - Feira", 5},
                   {"Sexta - Feira", 6}, {"Sábado", 7}, {"Domingo", 1}})
        cb_DiaSemana->addItem(QString::fromUtf8(s.first), s.second);
    lm->addWidget(rb_TodoDia, 0, 0);
    lm->addWidget(cb_DiaMes, 0, 1, 1, 2);
    lm->addWidget(rb_Somente, 1, 0);
    lm->addWidget(cb_Semana, 1, 1);
    lm->addWidget(cb_DiaSemana, 1, 2);
    // The empty entry at index 0 lets month numbers 1 to 12 index the array and ck_Meses directly.
    const char *meses[] = {"", "Janeiro", "Fevereiro", "Março", "Abril", "Maio", "Junho", "Julho", "Agosto",
                           "Setembro", "Outubro", "Novembro", "Dezembro"};
    for (int m = 1; m <= 12; ++m) {
        ck_Meses[m] = nomeado(new QCheckBox(QString::fromUtf8(meses[m])), ColunaMes(m));
        // Four months per row starting at grid row 2; for example May (5) goes to row 2 + 4/4 = 3,
        // column 4 % 4 = 0.
        lm->addWidget(ck_Meses[m], 2 + (m - 1) / 4, (m - 1) % 4);
    }
    pg_Repeticao->addWidget(mensal);
    la->addRow(pg_Repeticao);
    pc_Principal->addTab(agenda, QStringLiteral("Agendamento"));

    // Outputs.
    auto *saidas = new QWidget;
    auto *lo = new QFormLayout(saidas);
    auto *tipos = new QHBoxLayout;
    ck_Consulta = nomeado(new QCheckBox(QStringLiteral("Consulta")), "ck_Consulta");
    ck_Decisor = nomeado(new QCheckBox(QStringLiteral("Decisor")), "ck_Decisor");
    ck_SAC = nomeado(new QCheckBox(QStringLiteral("Exportação SAC")), "ck_SAC");
    for (auto *c : {ck_Consulta, ck_Decisor, ck_SAC})
        tipos->addWidget(c);
    lo->addRow(QStringLiteral("Gerar"), tipos);
    gb_Salvar = nomeado(new QGroupBox(QStringLiteral("Salvar o Arquivo")), "gb_Salvar");
    auto *lsalvar = new QFormLayout(gb_Salvar);
    cb_FormatoSalvar = comboFormatos("cb_FormatoSalvar");
    ed_SalvarEm = nomeado(new QLineEdit, "ed_SalvarEm");
    bt_SalvarEm = nomeado(new QPushButton(QStringLiteral("...")), "bt_SalvarEm");
    auto *linhaSalvar = new QHBoxLayout;
    linhaSalvar->addWidget(ed_SalvarEm, 1);
    linhaSalvar->addWidget(bt_SalvarEm);
    lsalvar->addRow(QStringLiteral("Formato"), cb_FormatoSalvar);
    lsalvar->addRow(QStringLiteral("Salvar em"), linhaSalvar);
    lo->addRow(gb_Salvar);
    cb_Impressora = nomeado(new QComboBox, "cb_Impressora");
    // It is editable so that a printer not listed in OX_IMP can be typed; colhe saves the trimmed
    // text.
    cb_Impressora->setEditable(true);
    lo->addRow(QStringLiteral("Impressora"), cb_Impressora);
    ed_Copias = nomeado(new QSpinBox, "ed_Copias");
    ed_Copias->setRange(1, 2000);
    lo->addRow(QStringLiteral("Cópias"), ed_Copias);
    pc_Principal->addTab(saidas, QStringLiteral("Saídas"));

    // E-mail.
    auto *email = new QWidget;
    auto *le = new QFormLayout(email);
    cb_FormatoEmail = comboFormatos("cb_FormatoEmail");
    le->addRow(QStringLiteral("Formato do anexo"), cb_FormatoEmail);
    ed_Email = nomeado(new QPlainTextEdit, "ed_Email");
    le->addRow(QStringLiteral("Destinatários (um por linha)"), ed_Email);
    // Toggling this box also changes the save group through the link lambda below.
    ck_Link = nomeado(new QCheckBox(QStringLiteral("Enviar anexo como link fixo")), "ck_Link");
    le->addRow(ck_Link);
    ed_EmailErro = nomeado(new QLineEdit, "ed_EmailErro");
    le->addRow(QStringLiteral("Avisar erros a"), ed_EmailErro);
    pc_Principal->addTab(email, QStringLiteral("E-mail"));

    auto *botoes = new QHBoxLayout;
    bt_Novo = nomeado(new QPushButton(QStringLiteral("Novo")), "bt_Novo");
    bt_Exclui = nomeado(new QPushButton(QStringLiteral("Exclui")), "bt_Exclui");
    bt_Desfaz = nomeado(new QPushButton(QStringLiteral("Desfaz")), "bt_Desfaz");
    bt_Ok = nomeado(new QPushButton(QStringLiteral("Ok")), "bt_Ok");
    botoes->addStretch();
    for (auto *b : {bt_Novo, bt_Exclui, bt_Desfaz, bt_Ok})
        botoes->addWidget(b);
    direita->addLayout(botoes);

    connect(bt_Novo, &QPushButton::clicked, this, [this] { bt_NovoClick(); });
    connect(bt_Ok, &QPushButton::clicked, this, [this] { bt_OkClick(); });
    connect(bt_Desfaz, &QPushButton::clicked, this, [this] { bt_DesfazClick(); });
    connect(bt_Exclui, &QPushButton::clicked, this, [this] { bt_ExcluiClick(); });
    // The first argument is the new current row. While editing, the list is disabled and
    // m_editando skips the reload, so rows that carregaGrid rebuilds during a save do not
    // overwrite the form.
    connect(gd_Principal, &QTableWidget::currentCellChanged, this, [this](int linha) {
        if (!m_editando)
            carregaRegistro(linha);
    });
    // The repetition radios are hooked to clicked, which fires only on user action, so the
    // setChecked calls in mostra never reach here; editing starts directly.
    auto repeticao = [this](int pagina) {
        pg_Repeticao->setCurrentIndex(pagina);
        editando(true);
    };
    connect(rb_Diaria, &QRadioButton::clicked, this, [repeticao] { repeticao(0); });
    connect(rb_Semanal, &QRadioButton::clicked, this, [repeticao] { repeticao(1); });
    connect(rb_Mensal, &QRadioButton::clicked, this, [repeticao] { repeticao(2); });
    auto tipoMes = [this] {
        cb_DiaMes->setEnabled(rb_TodoDia->isChecked());
        cb_Semana->setEnabled(!rb_TodoDia->isChecked());
        cb_DiaSemana->setEnabled(!rb_TodoDia->isChecked());
    };
    // Both radios share the monthly page and exclude each other, so watching rb_TodoDia's toggle
    // covers a click on either one.
    connect(rb_TodoDia, &QRadioButton::toggled, this, tipoMes);
    // In link mode the group title changes and the save format is locked. Any chosen e-mail format
    // is copied into it by index, which is valid because comboFormatos builds both combos with the
    // same items.
    auto link = [this] {
        const bool l = ck_Link->isChecked();
        gb_Salvar->setTitle(l ? QStringLiteral("Salvar Link") : QStringLiteral("Salvar o Arquivo"));
        if (l && cb_FormatoEmail->currentIndex() > 0)
            cb_FormatoSalvar->setCurrentIndex(cb_FormatoEmail->currentIndex());
        cb_FormatoSalvar->setEnabled(!l);
    };
    connect(ck_Link, &QCheckBox::toggled, this, link);
    // This reruns on an e-mail format change so that a locked save format follows it.
    connect(cb_FormatoEmail, &QComboBox::currentIndexChanged, this, link);
    connect(bt_Consulta, &QPushButton::clicked, this, [this] {
        // The EscolheFormato hook is used when it is set; otherwise a file dialog opens in
        // m_pasta.
        const QString arquivo = EscolheFormato ? EscolheFormato(m_pasta)
                                               : ombrix::askOpenFileName(this, QString(), m_pasta,
                                                                              QStringLiteral("OMBRIX BI Formato (*.qvf);;"
                                                                                             "OMBRIX BI Modelo (*.qvm)"));
        if (arquivo.isEmpty())
            return;
        // An empty result means the file lies outside m_pasta, so the user is warned and the field
        // is left as it was.
        const QString relativo = FormatoRelativoTarefa(m_pasta, arquivo);
        if (relativo.isEmpty()) {
            avisa(QStringLiteral("Erro"), QStringLiteral("A consulta deve estar contida dentro do diretório: ") + m_pasta);
            return;
        }
        ed_Consulta->setText(relativo);
        // ed_Consulta has no textChanged connection, so editing is switched on here.
        editando(true);
    });
    connect(bt_SalvarEm, &QPushButton::clicked, this, [this] { ed_SalvarEmCustomDlg(); });

    // Any change the user makes puts the record into editing.
    for (QLineEdit *e : {ed_Titulo, ed_SalvarEm, ed_EmailErro})
        connect(e, &QLineEdit::textChanged, this, [this] { alterado(); });
    for (QDateTimeEdit *d : {ed_DataHora, ed_DataMaxima})
        connect(d, &QDateTimeEdit::dateTimeChanged, this, [this] { alterado(); });
    for (QSpinBox *b : {ed_RepeteDias, ed_RepeteSemanas, ed_Copias})
        connect(b, &QSpinBox::valueChanged, this, [this] { alterado(); });
    for (QComboBox *c : {cb_Situacao, cb_FormatoSalvar, cb_FormatoEmail, cb_DiaMes, cb_Semana, cb_DiaSemana})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { alterado(); });
    connect(cb_Impressora, &QComboBox::currentTextChanged, this, [this] { alterado(); });
    // These are the check boxes and the monthly radios; the repetition radios are left out because
    // they are handled through clicked above.
    QList<QAbstractButton *> marcas{ck_DataMaxima, ck_Consulta, ck_Decisor, ck_SAC, ck_Link, rb_TodoDia, rb_Somente};
    for (int d = 1; d <= 7; ++d)
        marcas << ck_Dias[d];
    for (int m = 1; m <= 12; ++m)
        marcas << ck_Meses[m];
    for (QAbstractButton *b : marcas)
        connect(b, &QAbstractButton::toggled, this, [this] { alterado(); });
    connect(ed_Email, &QPlainTextEdit::textChanged, this, [this] { alterado(); });

    // Backspace or Delete in the save-format combo or the printer combo clears it.
    new TLimpaComTecla(cb_FormatoSalvar, [this] { cb_FormatoSalvar->setCurrentIndex(0); });
    auto limpaImpressora = [this] {
        // Index -1 drops the selection, and clearing the edit text empties currentText, so an
        // empty IMPRIM is saved.
        cb_Impressora->setCurrentIndex(-1);
        cb_Impressora->setEditText(QString());
    };
    new TLimpaComTecla(cb_Impressora, limpaImpressora);
    // Keys in an editable combo go to its line edit, so the filter is installed there as well.
    if (cb_Impressora->lineEdit())
        new TLimpaComTecla(cb_Impressora->lineEdit(), limpaImpressora);
    // The form starts out of editing, with the list usable.
    editando(false);
}

void TfrmTarefas::alterado()
{
    // Only a record on screen (a task of the list, or a new one) can be edited.
    if (m_mostrando || m_editando || !pc_Principal->isEnabled())
        return;
    editando(true);
}

void TfrmTarefas::ed_SalvarEmCustomDlg()
{
    // The selected format's caption becomes the dialog filter; "no format" gives an empty caption
    // and falls back to all files.
    QString filtro = cb_FormatoSalvar->currentText();
    if (filtro.isEmpty())
        filtro = QStringLiteral("Todos (*)");
    QString atual = ed_SalvarEm->text().trimmed();
    // Backslashes are turned into forward slashes so that QFileInfo can split a stored
    // Windows-style path into its folder.
    atual.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString pasta = atual.isEmpty() ? QString() : QFileInfo(atual).path();
    const QString arquivo = ombrix::askSaveFileName(this, QString(), pasta, filtro);
    if (arquivo.isEmpty())
        return;
    ed_SalvarEm->setText(arquivo);
}

void TfrmTarefas::avisa(const QString &Titulo, const QString &Texto)
{
    // The Mensagem hook is used when it is set; otherwise the standard error message is shown.
    if (Mensagem)
        Mensagem(Titulo, Texto);
    else
        MostraMensagem(Texto, Titulo, TTipoMensagem::Erro);
}

void TfrmTarefas::DefinaDiretorioFormatos(const QString &Pasta) { m_pasta = Pasta; }

// The list is disabled while editing, so Ok or Desfaz must end editing before another task can be
// picked.
void TfrmTarefas::editando(bool Sim)
{
    m_editando = Sim;
    bt_Novo->setEnabled(!Sim);
    bt_Exclui->setEnabled(!Sim);
    bt_Desfaz->setEnabled(Sim);
    bt_Ok->setEnabled(Sim);
    gd_Principal->setEnabled(!Sim);
}

void TfrmTarefas::carregaGrid()
{
    // The list is emptied first; if ComandoGridTarefas yields no command text, it stays empty.
    gd_Principal->setRowCount(0);
    const TComandoSQL c = ComandoGridTarefas(m_contexto, m_filial, m_codigo);
    if (c.Texto.isEmpty())
        return;
    GravaLog(QStringLiteral("qr_GridTarefasBeforeOpen"));
    GravaLog(TextoComandoLiteral(c, m_contexto), false);
    // The rows are read under the limit and the end signal; a box waits outside the watch.
    try {
        ombrix::vigiado(m_conexao, [&](const TEsperaBanco &) {
            QSqlQuery q(m_conexao);
            ExecutaComandoSQL(q, c);
            while (q.next()) {
                // Each result row is appended at the end, keeping the query's order.
                const int l = gd_Principal->rowCount();
                gd_Principal->insertRow(l);
                auto *i = celula(q.value(QStringLiteral("TITTAR")).toString());
                i->setData(Qt::UserRole, q.value(QStringLiteral("CODFIL")).toString());
                i->setData(Qt::UserRole + 1, q.value(QStringLiteral("SEQUEN")));
                gd_Principal->setItem(l, 0, i);
            }
        });
    } catch (const ombrix::Erro &e) {
        QString m = e.mensagem();
        // When the error text contains this code, the explanation about users being their own
        // superior is appended.
        if (m.contains(QLatin1String("01436")))
            m += QStringLiteral(".\r\n\r\nOcorreu um erro de recursividade no cadastro de usuários, e é muito provável "
                                "que existam usuários onde o seu superior seja ele mesmo. Um usuário não pode ser seu "
                                "próprio superior, por favor verifique esta configuração.");
        // After a failure the whole editor is disabled until the next FormShow enables it again.
        setEnabled(false);
        avisa(QStringLiteral("Agendamento de tarefas"), m);
        return;
    }
}

void TfrmTarefas::FormShow()
{
    // Enabling comes first, because a failed list load in carregaGrid disables the editor again.
    setEnabled(true);
    carregaGrid();
    cb_Impressora->clear();
    // The leading blank item lets a task have no printer.
    cb_Impressora->addItem(QString());
    {
        TEsperaBanco espera(m_conexao);
        QSqlQuery q(m_conexao);
        // A failed query leaves only the blank item; the PATH column becomes each item's text.
        if (q.exec(QStringLiteral("SELECT CODTAB, PATH FROM ") + m_contexto.Schema + QStringLiteral("OX_IMP")))
            while (q.next())
                cb_Impressora->addItem(q.value(1).toString());
    }
    // Selecting row 0 may already load the record through the row-change lambda. The explicit call
    // covers an empty list, where the row is -1, and a current row that did not change.
    if (gd_Principal->rowCount())
        gd_Principal->setCurrentCell(0, 0);
    carregaRegistro(gd_Principal->currentRow());
}

void TfrmTarefas::carregaRegistro(int Linha)
{
    // Resetting the state first means a missing row, no result or a failed query all leave
    // m_registro empty.
    m_novo = false;
    m_registro.clear();
    QTableWidgetItem *i = gd_Principal->item(Linha, 0);
    if (i) {
        const TComandoSQL c = ComandoRegistroTarefa(m_contexto, i->data(Qt::UserRole).toString(),
                                                    i->data(Qt::UserRole + 1));
        GravaLog(QStringLiteral("qr_TarefasBeforeOpen"));
        GravaLog(TextoComandoLiteral(c, m_contexto), false);
        try {
            ombrix::vigiado(m_conexao, [&](const TEsperaBanco &) {
                QSqlQuery q(m_conexao);
                ExecutaComandoSQL(q, c);
                if (q.next()) {
                    const QSqlRecord r = q.record();
                    for (int k = 0; k < r.count(); ++k)
                        m_registro.insert(r.fieldName(k).toUpper(), r.value(k));
                }
            });
        } catch (const ombrix::Erro &e) {
            avisa(QStringLiteral("Agendamento de tarefas"), e.mensagem());
        }
    }
    // With no record, a fresh task dated now is shown, but the title and tabs are disabled, so
    // nothing can be edited until Novo.
    mostra(m_registro.isEmpty() ? NovaTarefa(ombrix::agora()) : m_registro);
    ed_Titulo->setEnabled(!m_registro.isEmpty());
    pc_Principal->setEnabled(!m_registro.isEmpty());
    editando(false);
}

void TfrmTarefas::mostra(const QVariantMap &v)
{
    // m_mostrando stays true until mostra returns and is then restored, so the setters' change
    // signals do not start editing.
    const QScopedValueRollback<bool> mostrando(m_mostrando, true);
    auto t = [&](const char *c) { return v.value(QLatin1String(c)).toString(); };
    ed_Titulo->setText(t("TITTAR"));
    ed_Consulta->setText(t("NOMCON"));
    ed_DataHora->setDateTime(v.value(QStringLiteral("DATHOR")).toDateTime());
    // A null DATMAX means there is no limit: the box is unchecked and the date shows the current
    // time.
    ck_DataMaxima->setChecked(!v.value(QStringLiteral("DATMAX")).isNull());
    ed_DataMaxima->setDateTime(v.value(QStringLiteral("DATMAX")).isNull() ? ombrix::agora()
                                                                         : v.value(QStringLiteral("DATMAX")).toDateTime());
    cb_Situacao->setCurrentIndex(v.value(QStringLiteral("FLGEST")).toInt() == 1 ? 1 : 0);
    // Values outside 0 to 2 are clamped, so a stored 5 shows as monthly and a negative value as
    // daily.
    const int agenda = std::clamp(v.value(QStringLiteral("AGENDA")).toInt(), 0, 2);
    (agenda == 0 ? rb_Diaria : agenda == 1 ? rb_Semanal : rb_Mensal)->setChecked(true);
    pg_Repeticao->setCurrentIndex(agenda);
    // REPETE is at least 1 and goes into both boxes; the weekly box is capped at 50, so a stored
    // 80 shows as 50 weeks.
    const int repete = std::max(1, v.value(QStringLiteral("REPETE")).toInt());
    ed_RepeteDias->setValue(repete);
    ed_RepeteSemanas->setValue(std::min(repete, 50));
    for (int d = 1; d <= 7; ++d)
        ck_Dias[d]->setChecked(t(ColunaDiaSemana(d)).trimmed() == QLatin1String("T"));
    for (int m = 1; m <= 12; ++m)
        ck_Meses[m]->setChecked(t(ColunaMes(m)).trimmed() == QLatin1String("T"));
    (v.value(QStringLiteral("TIPMES")).toInt() == 0 ? rb_TodoDia : rb_Somente)->setChecked(true);
    // The enabled states are set here because setChecked emits no toggle when the radio is already
    // checked, so tipoMes might not run.
    cb_DiaMes->setEnabled(rb_TodoDia->isChecked());
    cb_Semana->setEnabled(!rb_TodoDia->isChecked());
    cb_DiaSemana->setEnabled(!rb_TodoDia->isChecked());
    escolhe(cb_DiaMes, v.value(QStringLiteral("DIAMES")));
    escolhe(cb_Semana, v.value(QStringLiteral("SEMANA")));
    escolhe(cb_DiaSemana, v.value(QStringLiteral("DIASEM")));
    ck_Consulta->setChecked(t("CONSUL").trimmed() == QLatin1String("T"));
    ck_Decisor->setChecked(t("DECISO").trimmed() == QLatin1String("T"));
    ck_SAC->setChecked(t("EXPSAC").trimmed() == QLatin1String("T"));
    escolhe(cb_FormatoSalvar, v.value(QStringLiteral("FORSAL")));
    escolhe(cb_FormatoEmail, v.value(QStringLiteral("FORMAI")));
    ed_SalvarEm->setText(t("SALVAR"));
    cb_Impressora->setCurrentText(t("IMPRIM"));
    ed_Copias->setValue(std::max(1, v.value(QStringLiteral("NUMCOP")).toInt()));
    ed_Email->setPlainText(t("E_MAIL"));
    ck_Link->setChecked(t("LNKANX").trimmed() == QLatin1String("T"));
    ed_EmailErro->setText(t("EMAERR"));
    // The form always opens on the schedule tab.
    pc_Principal->setCurrentIndex(0);
}

QVariantMap TfrmTarefas::colhe() const
{
    // A new or empty record starts from a fresh template that keeps the CODFIL bt_NovoClick chose;
    // otherwise it starts from the loaded record, so columns not on screen are written back
    // unchanged.
    QVariantMap v = m_registro.isEmpty() || m_novo ? NovaTarefa(ombrix::agora(), m_registro.value("CODFIL").toString())
                                                    : m_registro;
    auto flag = [](bool b) { return b ? QStringLiteral("T") : QStringLiteral("F"); };
    v["TITTAR"] = ed_Titulo->text();
    v["NOMCON"] = ed_Consulta->text();
    v["DATHOR"] = ed_DataHora->dateTime();
    // An unchecked limit is stored as a null value.
    v["DATMAX"] = ck_DataMaxima->isChecked() ? QVariant(ed_DataMaxima->dateTime()) : QVariant();
    v["FLGEST"] = cb_Situacao->currentData();
    const int agenda = rb_Mensal->isChecked() ? 2 : rb_Semanal->isChecked() ? 1 : 0;
    v["AGENDA"] = agenda;
    // Weekly tasks take the weeks box; daily and monthly tasks both take ed_RepeteDias.
    v["REPETE"] = agenda == 1 ? ed_RepeteSemanas->value() : ed_RepeteDias->value();
    for (int d = 1; d <= 7; ++d)
        v[QString::fromLatin1(ColunaDiaSemana(d))] = flag(ck_Dias[d]->isChecked());
    for (int m = 1; m <= 12; ++m)
        v[QString::fromLatin1(ColunaMes(m))] = flag(ck_Meses[m]->isChecked());
    v["TIPMES"] = rb_TodoDia->isChecked() ? 0 : 1;
    v["DIAMES"] = cb_DiaMes->currentData();
    v["SEMANA"] = cb_Semana->currentData();
    v["DIASEM"] = cb_DiaSemana->currentData();
    v["CONSUL"] = flag(ck_Consulta->isChecked());
    v["DECISO"] = flag(ck_Decisor->isChecked());
    v["EXPSAC"] = flag(ck_SAC->isChecked());
    // The blank "no format" item contributes an empty string.
    v["FORSAL"] = cb_FormatoSalvar->currentData();
    v["FORMAI"] = cb_FormatoEmail->currentData();
    v["SALVAR"] = ed_SalvarEm->text().trimmed();
    v["IMPRIM"] = cb_Impressora->currentText().trimmed();
    v["NUMCOP"] = ed_Copias->value();
    v["E_MAIL"] = ed_Email->toPlainText().trimmed();
    v["LNKANX"] = flag(ck_Link->isChecked());
    v["EMAERR"] = ed_EmailErro->text().trimmed();
    // A task belongs to the user who saved it last.
    v["FILUSU"] = m_filial;
    v["CODUSU"] = m_codigo;
    return v;
}

void TfrmTarefas::bt_NovoClick()
{
    QString codfil;
    // Only the SQL Server dialect reads CODFIL from OX_IDF; with any other dialect, or when the
    // query fails or returns no row, it stays empty.
    if (m_contexto.codigo() == TCodigoDialeto::SQLServer) {
        TEsperaBanco espera(m_conexao);
        QSqlQuery q(m_conexao);
        if (q.exec(QStringLiteral("SELECT CODLOJ AS CODFIL FROM ") + m_contexto.Schema + QStringLiteral("OX_IDF")) &&
            q.next())
            codfil = q.value(0).toString();
    }
    // m_registro now holds the template, and m_novo makes bt_OkClick insert it and makes colhe
    // rebuild from a template.
    m_registro = NovaTarefa(ombrix::agora(), codfil);
    m_novo = true;
    mostra(m_registro);
    ed_Titulo->setEnabled(true);
    pc_Principal->setEnabled(true);
    editando(true);
    ed_Titulo->setFocus();
}

bool TfrmTarefas::bt_OkClick()
{
    // The gathered values, the format folder and the link flag are validated together; a non-empty
    // message aborts before anything is written.
    TValidacaoTarefa v;
    v.Valores = colhe();
    v.PastaFormatos = m_pasta;
    v.Link = ck_Link->isChecked();
    const QString erro = ValidaTarefa(v);
    if (!erro.isEmpty()) {
        avisa(QStringLiteral("Erro"), erro);
        return false;
    }
    try {
        // A new task is inserted; an existing one is updated by the CODFIL and SEQUEN of the
        // loaded record.
        if (m_novo)
            GravaTarefa(m_conexao, m_contexto, ComandoInsereTarefa(m_contexto, v.Valores));
        else
            GravaTarefa(m_conexao, m_contexto,
                        ComandoAtualizaTarefa(m_contexto, v.Valores, m_registro.value("CODFIL").toString(),
                                              m_registro.value("SEQUEN")));
    } catch (const ombrix::Erro &e) {
        avisa(QStringLiteral("Titulo"), e.mensagem());
        return false;
    }
    const QString titulo = v.Valores.value("TITTAR").toString();
    // A new task has no SEQUEN yet, so after the reload it is found by its title instead.
    const QVariant sequen = m_registro.value("SEQUEN");
    // Reloading the list moves its current row, which reloads the record: keep what was saved.
    const bool novo = m_novo;
    // Editing ends before the reload so the list is enabled again and the row-change lambda is
    // allowed to run.
    editando(false);
    carregaGrid();
    int linha = 0;
    // The last matching row wins, so among several new tasks with the same title the lowest row is
    // chosen; with no match, row 0 is used.
    for (int i = 0; i < gd_Principal->rowCount(); ++i)
        if ((!novo && gd_Principal->item(i, 0)->data(Qt::UserRole + 1) == sequen) ||
            (novo && gd_Principal->item(i, 0)->text() == titulo))
            linha = i;
    if (gd_Principal->rowCount())
        gd_Principal->setCurrentCell(linha, 0);
    // The explicit reload makes sure the selected task is shown even when the current row did not
    // change.
    carregaRegistro(gd_Principal->currentRow());
    return true;
}

void TfrmTarefas::bt_DesfazClick()
{
    // Reloading the current row throws away the edits; for an unsaved new task the row still
    // points to the previously selected task, which is shown again.
    editando(false);
    carregaRegistro(gd_Principal->currentRow());
}

void TfrmTarefas::bt_ExcluiClick()
{
    QTableWidgetItem *i = gd_Principal->currentItem();
    // Nothing happens without a selected row and a loaded record.
    if (!i || m_registro.isEmpty())
        return;
    // The Mensagem call on the session context asks a yes/no question; anything but yes returns
    // with nothing deleted.
    if (!m_contexto.Mensagem(TTipoMensagem::SimNao, QStringLiteral("Confirma exclusão da Consulta?"),
                             QStringLiteral("Confirmação")))
        return;
    try {
        GravaTarefa(m_conexao, m_contexto,
                    ComandoExcluiTarefa(m_contexto, m_registro.value("CODFIL").toString(), m_registro.value("SEQUEN")));
    } catch (const ombrix::Erro &e) {
        avisa(QStringLiteral("Titulo"), e.mensagem());
        return;
    }
    // After a deletion the list is reloaded and the first task, if any, is shown.
    carregaGrid();
    if (gd_Principal->rowCount())
        gd_Principal->setCurrentCell(0, 0);
    carregaRegistro(gd_Principal->currentRow());
}
