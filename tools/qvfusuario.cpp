/*
 * A user register dialog over the session's connection. The constructor reads the branch code from
 * OX_IDF, loads the users, superiors and sectors, and starts in browse mode. Choosing a user reads
 * its OX_USU row by its FILUSU|CODUSU key, fills the fields, and keeps the key values and the
 * columns that ColunasGravadasUsuario lists. New clears the form and opens the code field. Ok
 * builds a TEntradaUsuario, validates it with ValidaUsuario and saves it with GravaUsuario; Delete
 * asks first and then calls ExcluiUsuario. m_alterado is raised only by user edits and reset by
 * modoEdicao. closeEvent offers to save when Alterado() reports pending changes.
 */
#include "tools/qvfusuario.h"

#include "platform/sinais.h"

#include "core/qvfmensageiro.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"
#include "tools/qvccomuns.h"
#include "tools/qvfsetor.h"
#include "tools/qvusenha.h"
#include "tools/qvusetor.h"
#include "tools/qvuusuario.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlRecord>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

TfrmUsuario::TfrmUsuario(TSessaoFerramenta &Sessao, QWidget *parent) : QDialog(parent), m_sessao(Sessao)
{
    GravaLog(QStringLiteral("CreateForm - Inicio"), false);
    setObjectName(QStringLiteral("frmUsuario"));
    setWindowTitle(QStringLiteral("Cadastro de Usuários") + QStringLiteral(" - ") + QStringLiteral("3.3a - R3"));
    cb_Usuario = new QComboBox(this);
    cb_Usuario->setObjectName(QStringLiteral("cb_Usuario"));
    cb_Usuario->setEditable(false);
    cb_Usuario->setMinimumWidth(240);
    bt_Novo = BotaoPlano(this, "bt_Novo", QStringLiteral("&Novo"), QStringLiteral("Insere novo usuário. Via teclado use F10."));
    bt_Desfazer = BotaoPlano(this, "bt_Desfazer", QStringLiteral("&Desfaz"),
                             QStringLiteral("Cancela a edição do registro. Via teclado use Escape."));
    bt_Excluir = BotaoPlano(this, "bt_Excluir", QStringLiteral("&Exclui"), QStringLiteral("Exclui o registro atual"));
    bt_Ok = BotaoPlano(this, "bt_Ok", QStringLiteral("&OK"), QStringLiteral("Grava as alterações. Via teclado use F12."));
    auto *topo = new QHBoxLayout;
    topo->addWidget(new QLabel(QStringLiteral("Usuário:"), this));
    topo->addWidget(cb_Usuario, 1);
    for (QPushButton *b : {bt_Novo, bt_Desfazer, bt_Excluir, bt_Ok})
        topo->addWidget(b);

    const auto campo = [this](QLineEdit *&e, const char *nome, bool senha = false) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(nome));
        if (senha)
            e->setEchoMode(QLineEdit::Password);
        // textEdited fires only on typing, never on setText, so loading a user does not mark the
        // form as changed.
        connect(e, &QLineEdit::textEdited, this, [this] { m_alterado = true; });
    };
    auto *identificacao = new QGroupBox(QStringLiteral("Identificação"), this);
    auto *fi = new QFormLayout(identificacao);
    campo(ed_Filial, "ed_Filial");
    // The branch field is never in modoEdicao's list, so it stays disabled. It shows m_filial for
    // a new user, or FILUSU for a user that was read.
    ed_Filial->setEnabled(false);
    campo(ed_Codigo, "ed_Codigo");
    campo(ed_Apelido, "ed_Apelido");
    ed_Apelido->setMaxLength(TamanhoApelido);
    campo(ed_Nome, "ed_Nome");
    campo(ed_Email, "ed_Email");
    fi->addRow(QStringLiteral("Filial:"), ed_Filial);
    fi->addRow(QStringLiteral("Código:"), ed_Codigo);
    fi->addRow(QStringLiteral("Apelido:"), ed_Apelido);
    fi->addRow(QStringLiteral("Nome:"), ed_Nome);
    fi->addRow(QStringLiteral("Email:"), ed_Email);
    cb_Superior = new QComboBox(this);
    cb_Superior->setObjectName(QStringLiteral("cb_Superior"));
    fi->addRow(QStringLiteral("Superior:"), cb_Superior);
    cb_Setor = new QComboBox(this);
    cb_Setor->setObjectName(QStringLiteral("cb_Setor"));
    bt_NovoSetor = new QPushButton(QStringLiteral("..."), this);
    bt_NovoSetor->setObjectName(QStringLiteral("bt_NovoSetor"));
    bt_NovoSetor->setToolTip(QStringLiteral("Insere novo setor"));
    bt_NovoSetor->setAutoDefault(false);
    // The button is as wide as its "..." text plus 24 pixels of margin.
    bt_NovoSetor->setFixedWidth(bt_NovoSetor->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 24);
    auto *setor = new QHBoxLayout;
    setor->addWidget(cb_Setor, 1);
    setor->addWidget(bt_NovoSetor);
    fi->addRow(QStringLiteral("Setor:"), setor);

    auto *seguranca = new QGroupBox(QStringLiteral("Segurança"), this);
    auto *fs = new QFormLayout(seguranca);
    campo(ed_Senha, "ed_Senha", true);
    campo(ed_Confirma, "ed_ConfSenha", true);
    fs->addRow(QStringLiteral("Senha:"), ed_Senha);
    fs->addRow(QStringLiteral("Confirmação:"), ed_Confirma);
    cb_SenhaBanco = new QCheckBox(QStringLiteral("Usar senha do banco"), this);
    cb_SenhaBanco->setObjectName(QStringLiteral("cb_SenhaBanco"));
    fs->addRow(cb_SenhaBanco);
    fs->addRow(new QLabel(QStringLiteral("Somente necessário quando os usuários não são criados em banco."), this));

    auto *permissoes = new QGroupBox(QStringLiteral("Permissões"), this);
    auto *vp = new QVBoxLayout(permissoes);
    const auto caixa = [&](QCheckBox *&c, const char *nome, const QString &t) {
        c = new QCheckBox(t, this);
        c->setObjectName(QLatin1String(nome));
        vp->addWidget(c);
        // clicked, unlike toggled, does not fire on setChecked, so filling the boxes from a stored
        // user leaves m_alterado alone.
        connect(c, &QCheckBox::clicked, this, [this] { m_alterado = true; });
    };
    caixa(cb_UsaQVConfig, "cb_UsaQVConfig", QStringLiteral("*Usa Ombrix BI - Config"));
    caixa(cb_AgendaTarefas, "cb_AgendaTarefas", QStringLiteral("*Agenda Tarefas"));
    caixa(cb_EditaFormatos, "cb_EditaFormatos", QStringLiteral("*Edita Formatos"));
    caixa(cb_UsaQVBrowser, "cb_UsaQVBrowser", QStringLiteral("*Usa Ombrix BI - Browser"));

    auto *diretorio = new QGroupBox(QStringLiteral("Diretório de consultas"), this);
    auto *hd = new QHBoxLayout(diretorio);
    // cb_Caminho is a line edit made by campo, so its typing marks the form changed like the other
    // fields.
    campo(cb_Caminho, "cb_Caminho");
    bt_Caminho = new QToolButton(this);
    bt_Caminho->setText(QStringLiteral("..."));
    hd->addWidget(new QLabel(QStringLiteral("Caminho"), this));
    hd->addWidget(cb_Caminho, 1);
    hd->addWidget(bt_Caminho);

    auto *v = new QVBoxLayout(this);
    v->addLayout(topo);
    auto *meio = new QHBoxLayout;
    auto *esquerda = new QVBoxLayout;
    esquerda->addWidget(identificacao);
    esquerda->addWidget(diretorio);
    auto *direita = new QVBoxLayout;
    direita->addWidget(seguranca);
    direita->addWidget(permissoes);
    meio->addLayout(esquerda, 1);
    meio->addLayout(direita, 1);
    v->addLayout(meio);

    connect(bt_Novo, &QPushButton::clicked, this, &TfrmUsuario::bt_NovoClick);
    connect(bt_Ok, &QPushButton::clicked, this, &TfrmUsuario::bt_OkClick);
    connect(bt_Desfazer, &QPushButton::clicked, this, &TfrmUsuario::bt_DesfazerClick);
    connect(bt_Excluir, &QPushButton::clicked, this, &TfrmUsuario::bt_ExcluirClick);
    connect(bt_NovoSetor, &QPushButton::clicked, this, &TfrmUsuario::bt_NovoSetorClick);
    connect(bt_Caminho, &QToolButton::clicked, this, &TfrmUsuario::cb_CaminhoCustomDlg);
    connect(cb_SenhaBanco, &QCheckBox::clicked, this, &TfrmUsuario::cb_SenhaBancoClick);
    connect(cb_Usuario, &QComboBox::activated, this, &TfrmUsuario::cb_UsuarioChange);
    // activated fires only on a user's choice; the reloads that pick an item do not mark changes.
    for (QComboBox *c : {cb_Superior, cb_Setor})
        connect(c, &QComboBox::activated, this, [this] { m_alterado = true; });
    QSqlQuery q(m_sessao.Conexao());
    // The first row's CODLOJ, trimmed, becomes m_filial. When the query fails or returns no row,
    // m_filial stays as it was.
    if (q.exec(QStringLiteral("SELECT CODLOJ FROM ") + m_sessao.Schema() + QStringLiteral("OX_IDF")) && q.next())
        m_filial = q.value(0).toString().trimmed();
    CarregaUsuarios();
    // The same superior and sector load that New does, before any user is chosen.
    CarregaSuperiores(QStringLiteral("000"));
    CarregaSetores(QVariant());
    modoEdicao(false);
    GravaLog(QStringLiteral("CreateForm - Fim"), false);
}

void TfrmUsuario::CarregaUsuarios()
{
    const QSignalBlocker b(cb_Usuario);
    cb_Usuario->clear();
    QSqlQuery q(m_sessao.Conexao());
    const QString sql = QStringLiteral("SELECT FILUSU, CODUSU, APEUSU, NOMUSU FROM OX_USU ORDER BY APEUSU, FILUSU, CODUSU");
    GravaLog(QStringLiteral("Abrindo qr_Usuario: ") + sql, false, true);
    // Sorted by nickname and then by key, with the full name as each item's tooltip. For example,
    // branch "01" and code "7" give the data "01|7".
    q.exec(sql);
    // Every user of every branch; each item carries its key "FILUSU|CODUSU".
    while (q.next()) {
        cb_Usuario->addItem(q.value(2).toString().trimmed(),
                            q.value(0).toString().trimmed() + QLatin1Char('|') + q.value(1).toString().trimmed());
        cb_Usuario->setItemData(cb_Usuario->count() - 1, q.value(3).toString().trimmed(), Qt::ToolTipRole);
    }
    cb_Usuario->setCurrentIndex(-1);
}

void TfrmUsuario::limpa()
{
    // The flag is raised for the duration of the reset.
    m_carregando = true;
    for (QLineEdit *e : {ed_Codigo, ed_Apelido, ed_Nome, ed_Email, ed_Senha, ed_Confirma, cb_Caminho})
        e->clear();
    for (QCheckBox *c : {cb_SenhaBanco, cb_UsaQVConfig, cb_AgendaTarefas, cb_EditaFormatos, cb_UsaQVBrowser})
        c->setChecked(false);
    ed_Filial->setText(m_filial);
    m_chaveFilial.clear();
    m_chaveCodigo.clear();
    m_chaveApelido.clear();
    m_chaveNome.clear();
    m_tinhaSenhaBanco = false;
    // No superior and no sector: the blank first item of each.
    cb_Superior->setCurrentIndex(cb_Superior->count() > 0 ? 0 : -1);
    cb_Setor->setCurrentIndex(cb_Setor->count() > 0 ? 0 : -1);
    m_carregando = false;
}

void TfrmUsuario::modoEdicao(bool Editando)
{
    m_editando = Editando;
    // Both entering and leaving edit mode start with no pending change. A freshly loaded user
    // therefore counts as unchanged.
    m_alterado = false;
    cb_Usuario->setEnabled(!Editando);
    bt_Novo->setEnabled(!Editando);
    for (QWidget *w : std::initializer_list<QWidget *>{bt_Desfazer, bt_Excluir, bt_Ok, ed_Codigo, ed_Apelido, ed_Nome, ed_Email,
                                                       cb_Superior, cb_Setor, bt_NovoSetor, cb_Caminho, bt_Caminho,
                                                       ed_Senha, ed_Confirma, cb_SenhaBanco, cb_UsaQVConfig,
                                                       cb_AgendaTarefas, cb_EditaFormatos, cb_UsaQVBrowser})
        w->setEnabled(Editando);
    if (Editando) {
        ed_Confirma->clear();
        // The code is the key of a stored user: typed only for a new one.
        ed_Codigo->setEnabled(m_novo);
        if (m_novo)
            ed_Codigo->setFocus();
        else
            ed_Apelido->setFocus();
        return;
    }
    // Leaving edit mode keeps the field contents; the callers run limpa afterwards.
    const QSignalBlocker b(cb_Usuario);
    cb_Usuario->setCurrentIndex(-1);
    cb_Usuario->setFocus();
}

void TfrmUsuario::bt_NovoClick()
{
    limpa();
    m_novo = true;
    modoEdicao(true);
    // modoEdicao(true) enabled Delete, but a user being created has no stored row.
    bt_Excluir->setEnabled(false);
    // Both lists are reloaded so that a new user sees the current superiors and sectors.
    CarregaSuperiores(QStringLiteral("000"));
    CarregaSetores(QVariant());
}

void TfrmUsuario::CarregaSuperiores(const QString &Codigo, const QString &FilialUsuario, const QString &Filial,
                                    const QString &Superior)
{
    cb_Superior->clear();
    // The blank item carries empty data. Splitting "" on '|' gives a single part, so GraveUsuario
    // leaves the superior empty.
    cb_Superior->addItem(QString(), QString());
    for (const TSuperior &s : LeSuperiores(m_sessao.Conexao(), Codigo, FilialUsuario)) {
        cb_Superior->addItem(s.Apelido, s.Filial + QLatin1Char('|') + s.Codigo);
        // An item is preselected only when both code and branch match after trimming. For example,
        // FILSUP "01" and CODSUP "12" select the item whose data is "01|12".
        if (!Superior.trimmed().isEmpty() && s.Codigo == Superior.trimmed() && s.Filial == Filial.trimmed())
            cb_Superior->setCurrentIndex(cb_Superior->count() - 1);
    }
}

void TfrmUsuario::CarregaSetores(const QVariant &Setor)
{
    cb_Setor->clear();
    // The blank item carries a null QVariant, which becomes e.Setor when no sector is chosen.
    cb_Setor->addItem(QString(), QVariant());
    for (const TSetor &s : LeSetores(m_sessao.Conexao())) {
        cb_Setor->addItem(s.Nome, s.Codigo);
        // The codes are compared as strings, so a stored 5 matches a code read as "5".
        if (!Setor.isNull() && s.Codigo.toString() == Setor.toString())
            cb_Setor->setCurrentIndex(cb_Setor->count() - 1);
    }
}

void TfrmUsuario::bt_NovoSetorClick()
{
    // The choice is kept across the sector dialog, which can add, rename or delete sectors. The
    // reload selects it again only if it still exists.
    const QVariant atual = cb_Setor->currentData();
    TfrmSetor setor(m_sessao.Conexao(), this);
    setor.exec();
    CarregaSetores(atual);
}

void TfrmUsuario::cb_UsuarioChange()
{
    if (cb_Usuario->currentIndex() < 0)
        return;
    const QStringList chave = cb_Usuario->currentData().toString().split(QLatin1Char('|'));
    // Any data that does not split into exactly branch and code is ignored.
    if (chave.size() != 2)
        return;
    QSqlQuery q(m_sessao.Conexao());
    q.prepare(QStringLiteral("SELECT * FROM OX_USU WHERE FILUSU = ? AND CODUSU = ?"));
    q.addBindValue(chave.at(0));
    q.addBindValue(chave.at(1));
    // The row is missing: the warning is shown and the user list is reloaded, while the form stays
    // as it was.
    if (!q.exec() || !q.next()) {
        MostraMensagem(QStringLiteral("O usuário %1 não foi encontrado: ele pode ter sido excluído por outra pessoa.")
                           .arg(cb_Usuario->currentText()),
                       QString(), TTipoMensagem::Aviso);
        CarregaUsuarios();
        return;
    }
    const auto texto = [&q](const char *c) { return q.value(QLatin1String(c)).toString().trimmed(); };
    // limpa lowers m_carregando as it ends, so the flag is raised again only after it.
    limpa();
    m_carregando = true;
    m_novo = false;
    m_chaveFilial = texto("FILUSU");
    m_chaveCodigo = texto("CODUSU");
    m_chaveApelido = texto("APEUSU");
    m_chaveNome = texto("NOMUSU");
    // m_lido holds the raw stored values of the listed columns that exist in the row. GraveUsuario
    // passes them as Lido for existing users only.
    m_lido.clear();
    for (const QString &c : ColunasGravadasUsuario())
        if (q.record().indexOf(c) >= 0)
            m_lido.insert(c, q.value(c));
    ed_Filial->setText(m_chaveFilial);
    ed_Codigo->setText(texto("CODUSU"));
    ed_Apelido->setText(texto("APEUSU"));
    ed_Nome->setText(texto("NOMUSU"));
    ed_Email->setText(texto("E_MAIL"));
    cb_Caminho->setText(texto("PATQVB"));
    // The stored flags count as set only when they hold "T".
    cb_UsaQVBrowser->setChecked(texto("USAQVB") == QLatin1String("T"));
    cb_EditaFormatos->setChecked(texto("EDIQVB") == QLatin1String("T"));
    cb_AgendaTarefas->setChecked(texto("AGEQVB") == QLatin1String("T"));
    cb_UsaQVConfig->setChecked(texto("USAQVC") == QLatin1String("T"));
    // An empty SENHA means the database checks the password.
    const bool senhaBanco = texto("SENHA").isEmpty();
    m_carregando = false;
    // modoEdicao(true) enables the password fields, so closing them has to come after it.
    modoEdicao(true);
    // Without a stored password the database checks it: the password fields stay closed.
    cb_SenhaBanco->setChecked(senhaBanco);
    ed_Senha->setEnabled(!senhaBanco);
    ed_Confirma->setEnabled(!senhaBanco);
    m_tinhaSenhaBanco = senhaBanco;
    // The superiors are read for this user's code and branch, with FILSUP and CODSUP preselected.
    CarregaSuperiores(m_chaveCodigo, m_chaveFilial, texto("FILSUP"), texto("CODSUP"));
    CarregaSetores(q.value(QStringLiteral("CODSET")));
}

void TfrmUsuario::cb_SenhaBancoClick()
{
    m_alterado = true;
    // Checking the box while editing clears and closes both password fields. Unchecking it opens
    // them again, and outside edit mode they stay closed.
    const bool fecha = m_editando && cb_SenhaBanco->isChecked();
    if (fecha) {
        ed_Senha->clear();
        ed_Confirma->clear();
    }
    ed_Senha->setEnabled(m_editando && !fecha);
    ed_Confirma->setEnabled(m_editando && !fecha);
}

void TfrmUsuario::cb_CaminhoCustomDlg()
{
    const QString d = ombrix::askExistingDirectory(this, QStringLiteral("Selecione o diretório"), cb_Caminho->text().trimmed());
    if (d.isEmpty())
        return;
    cb_Caminho->setText(QDir::toNativeSeparators(d));
    m_alterado = true;
}

bool TfrmUsuario::GraveUsuario()
{
    GravaLog(QStringLiteral("GraveUsuario - Inicio"));
    GravaLog(QStringLiteral("GraveUsuario - Verifica entradas"));
    TEntradaUsuario e;
    e.Codigo = ed_Codigo->text();
    e.Apelido = ed_Apelido->text();
    e.Nome = ed_Nome->text();
    e.Email = ed_Email->text();
    e.Senha = ed_Senha->text();
    e.Confirmacao = ed_Confirma->text();
    e.NovoUsuario = m_novo;
    // Only a stored user can have had a database password.
    e.TinhaSenhaBanco = !m_novo && m_tinhaSenhaBanco;
    e.FilialChave = m_chaveFilial;
    e.CodigoChave = m_chaveCodigo;
    // A new user carries no values that were read.
    e.Lido = m_novo ? QHash<QString, QVariant>() : m_lido;
    e.UsaSenhaBanco = cb_SenhaBanco->isChecked();
    e.UsaQVB = cb_UsaQVBrowser->isChecked();
    e.EdiQVB = cb_EditaFormatos->isChecked();
    e.AgeQVB = cb_AgendaTarefas->isChecked();
    e.UsaQVC = cb_UsaQVConfig->isChecked();
    e.Pasta = cb_Caminho->text().trimmed();
    // For example, "01|12" gives branch "01" and code "12". The blank item gives one part, leaving
    // both empty.
    const QStringList superior = cb_Superior->currentData().toString().split(QLatin1Char('|'));
    if (superior.size() == 2) {
        e.FilialSuperior = superior.at(0);
        e.CodigoSuperior = superior.at(1);
    }
    e.Setor = cb_Setor->currentData();
    const QStringList falhas = ValidaUsuario(e);
    if (!falhas.isEmpty()) {
        MostraMensagem(MensagemValidacao(falhas), QString(), TTipoMensagem::Aviso);
        return false;
    }
    QString erro;
    const bool ok = GravaUsuario(m_sessao.Conexao(), m_sessao.Dialeto(), m_filial, e, &erro);
    // When the system asked the program to end, the save was cut: no box is left waiting.
    if (!erro.isEmpty() && ombrix::EncerramentoPorSinalPedido())
        GravaLog(erro, true, true);
    else if (!erro.isEmpty())
        MostraMensagem(erro, QString(), TTipoMensagem::Aviso);
    GravaLog(QStringLiteral("GraveUsuario - Fim"));
    if (!ok)
        return false;
    // The passwords are cleared only after a successful save; after a failure they stay for
    // another try.
    ed_Senha->clear();
    ed_Confirma->clear();
    return true;
}

void TfrmUsuario::bt_OkClick()
{
    if (!GraveUsuario())
        return;
    // The list is reloaded first, so the saved nickname appears; then browse mode, then the
    // cleared form.
    CarregaUsuarios();
    modoEdicao(false);
    limpa();
}

void TfrmUsuario::bt_DesfazerClick()
{
    modoEdicao(false);
    limpa();
}

void TfrmUsuario::bt_ExcluirClick()
{
    // Delete acts only on a stored user that is being edited.
    if (m_novo || !m_editando || m_chaveCodigo.isEmpty())
        return;
    // The question defaults to No.
    if (PerguntaSimNao(this, PerguntaExclusaoUsuario(m_chaveApelido, m_chaveNome, m_chaveCodigo), QMessageBox::No) !=
        QMessageBox::Yes)
        return;
    // Only the key goes to the delete; the other fields of the entry stay empty.
    TEntradaUsuario e;
    e.FilialChave = m_chaveFilial;
    e.CodigoChave = m_chaveCodigo;
    QString erro;
    const bool ok = ExcluiUsuario(m_sessao.Conexao(), m_sessao.Dialeto(), e, &erro);
    if (!erro.isEmpty() && ombrix::EncerramentoPorSinalPedido())
        GravaLog(erro, true, true);
    else if (!erro.isEmpty())
        MostraMensagem(erro, QString(), TTipoMensagem::Aviso);
    if (!ok)
        return;
    CarregaUsuarios();
    modoEdicao(false);
    limpa();
}

void TfrmUsuario::keyPressEvent(QKeyEvent *e)
{
    switch (e->key()) {
    case Qt::Key_F10:
        if (bt_Novo->isEnabled())
            bt_Novo->click();
        return;
    case Qt::Key_F12:
        if (bt_Ok->isEnabled())
            bt_Ok->click();
        return;
    case Qt::Key_Escape:
        // While editing, Escape undoes only when Undo is enabled. When browsing, it asks before
        // closing.
        if (m_editando) {
            if (bt_Desfazer->isEnabled())
                bt_Desfazer->click();
        } else if (PerguntaSimNao(this, QStringLiteral("Deseja realmente sair do cadastro de usuários?")) ==
                   QMessageBox::Yes) {
            close();
        }
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    default: QDialog::keyPressEvent(e);
    }
}

void TfrmUsuario::closeEvent(QCloseEvent *e)
{
    if (Alterado()) {
        // Yes saves, and a failed save keeps the window open. No closes without saving, and
        // Cancel, or any other answer, keeps the window open.
        switch (ombrix::machine().ask(ombrix::MessageKind::YesNoCancel, QStringLiteral("Deseja gravar as alterações pendentes?"),
                                      QString())) {
        case ombrix::MessageAnswer::Yes:
            if (!GraveUsuario()) {
                e->ignore();
                return;
            }
            break;
        case ombrix::MessageAnswer::No: break;
        default: e->ignore(); return;
        }
    }
    // Leaves edit mode before the close goes through, so the dialog returns to browsing.
    modoEdicao(false);
    QDialog::closeEvent(e);
}
