#include "tools/qvfusuario.h"

#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "tools/qvfsetor.h"
#include "tools/qvusenha.h"
#include "tools/qvusetor.h"
#include "tools/qvuusuario.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

TfrmUsuario::TfrmUsuario(TSessaoFerramenta &Sessao, QWidget *parent) : QDialog(parent), m_sessao(Sessao)
{
    setObjectName(QStringLiteral("frmUsuario"));
    setWindowTitle(QStringLiteral("Cadastro de Usuários - 3.3a - R3"));
    auto *f = new QFormLayout(this);
    cb_Usuario = new QComboBox(this);
    f->addRow(QStringLiteral("Usuário"), cb_Usuario);
    const auto linha = [&](QLineEdit *&e, const QString &rotulo, bool senha = false) {
        e = new QLineEdit(this);
        if (senha)
            e->setEchoMode(QLineEdit::Password);
        f->addRow(rotulo, e);
    };
    linha(ed_Codigo, QStringLiteral("Código"));
    linha(ed_Apelido, QStringLiteral("Apelido"));
    linha(ed_Email, QStringLiteral("E-mail"));
    cb_Superior = new QComboBox(this);
    cb_Superior->setObjectName(QStringLiteral("cb_Superior"));
    f->addRow(QStringLiteral("Superior:"), cb_Superior);
    cb_Setor = new QComboBox(this);
    cb_Setor->setObjectName(QStringLiteral("cb_Setor"));
    bt_NovoSetor = new QPushButton(QStringLiteral("..."), this);
    bt_NovoSetor->setObjectName(QStringLiteral("bt_NovoSetor"));
    bt_NovoSetor->setToolTip(QStringLiteral("Insere novo setor"));
    bt_NovoSetor->setAutoDefault(false);
    auto *setor = new QHBoxLayout;
    setor->addWidget(cb_Setor, 1);
    setor->addWidget(bt_NovoSetor);
    f->addRow(QStringLiteral("Setor:"), setor);
    connect(bt_NovoSetor, &QPushButton::clicked, this, &TfrmUsuario::bt_NovoSetorClick);
    linha(ed_Senha, QStringLiteral("Senha"), true);
    linha(ed_Confirma, QStringLiteral("Confirmação"), true);
    const auto caixa = [&](QCheckBox *&c, const QString &t) {
        c = new QCheckBox(t, this);
        f->addRow(c);
    };
    caixa(cb_SenhaBanco, QStringLiteral("Usar senha do banco"));
    caixa(cb_UsaQVConfig, QStringLiteral("*Usa Ombrix BI - Config"));
    caixa(cb_AgendaTarefas, QStringLiteral("*Agenda Tarefas"));
    caixa(cb_EditaFormatos, QStringLiteral("*Edita Formatos"));
    caixa(cb_UsaQVBrowser, QStringLiteral("*Usa Ombrix BI - Browser"));
    auto *h = new QHBoxLayout;
    bt_Novo = new QPushButton(QStringLiteral("Novo"), this);
    bt_Excluir = new QPushButton(QStringLiteral("Exclui"), this);
    bt_Ok = new QPushButton(QStringLiteral("OK"), this);
    h->addWidget(bt_Novo);
    h->addWidget(bt_Excluir);
    h->addWidget(bt_Ok);
    f->addRow(h);
    connect(bt_Novo, &QPushButton::clicked, this, &TfrmUsuario::bt_NovoClick);
    connect(bt_Ok, &QPushButton::clicked, this, [this] {
        if (GraveUsuario())
            CarregaUsuarios();
    });
    connect(bt_Excluir, &QPushButton::clicked, this, &TfrmUsuario::bt_ExcluirClick);
    connect(cb_Usuario, &QComboBox::activated, this, &TfrmUsuario::cb_UsuarioChange);
    QSqlQuery q(m_sessao.Conexao());
    if (q.exec(QStringLiteral("SELECT CODLOJ FROM ") + m_sessao.Schema() + QStringLiteral("OX_IDF")) && q.next())
        m_filial = q.value(0).toString().trimmed();
    CarregaUsuarios();
    bt_NovoClick();
}

void TfrmUsuario::CarregaUsuarios()
{
    cb_Usuario->clear();
    QSqlQuery q(m_sessao.Conexao());
    q.exec(QStringLiteral("SELECT CODUSU, APEUSU FROM OX_USU WHERE FILUSU = '%1' ORDER BY APEUSU").arg(m_filial));
    while (q.next())
        cb_Usuario->addItem(q.value(1).toString().trimmed(), q.value(0).toString().trimmed());
    cb_Usuario->setCurrentIndex(-1);
}

void TfrmUsuario::bt_NovoClick()
{
    m_novo = true;
    for (QLineEdit *e : {ed_Codigo, ed_Apelido, ed_Email, ed_Senha, ed_Confirma})
        e->clear();
    for (QCheckBox *c : {cb_SenhaBanco, cb_UsaQVConfig, cb_AgendaTarefas, cb_EditaFormatos, cb_UsaQVBrowser})
        c->setChecked(false);
    ed_Codigo->setReadOnly(false);
    CarregaSuperiores(QStringLiteral("000"));
    CarregaSetores(QVariant());
    ed_Codigo->setFocus();
}

void TfrmUsuario::CarregaSuperiores(const QString &Codigo, const QString &Filial, const QString &Superior)
{
    cb_Superior->clear();
    cb_Superior->addItem(QString(), QString());
    for (const TSuperior &s : LeSuperiores(m_sessao.Conexao(), Codigo)) {
        cb_Superior->addItem(s.Apelido, s.Filial + QLatin1Char('|') + s.Codigo);
        if (!Superior.trimmed().isEmpty() && s.Codigo == Superior.trimmed() && s.Filial == Filial.trimmed())
            cb_Superior->setCurrentIndex(cb_Superior->count() - 1);
    }
}

void TfrmUsuario::CarregaSetores(const QVariant &Setor)
{
    cb_Setor->clear();
    cb_Setor->addItem(QString(), QVariant());
    for (const TSetor &s : LeSetores(m_sessao.Conexao())) {
        cb_Setor->addItem(s.Nome, s.Codigo);
        if (!Setor.isNull() && s.Codigo.toString() == Setor.toString())
            cb_Setor->setCurrentIndex(cb_Setor->count() - 1);
    }
}

void TfrmUsuario::bt_NovoSetorClick()
{
    const QVariant atual = cb_Setor->currentData();
    TfrmSetor setor(m_sessao.Conexao(), this);
    setor.exec();
    CarregaSetores(atual);
}

void TfrmUsuario::cb_UsuarioChange()
{
    QSqlQuery q(m_sessao.Conexao());
    q.prepare(QStringLiteral("SELECT CODUSU, APEUSU, E_MAIL, USAQVB, EDIQVB, AGEQVB, USAQVC, FILSUP, CODSUP, CODSET "
                             "FROM OX_USU WHERE FILUSU = ? AND CODUSU = ?"));
    q.addBindValue(m_filial);
    q.addBindValue(cb_Usuario->currentData());
    if (!q.exec() || !q.next())
        return;
    m_novo = false;
    ed_Codigo->setText(q.value(0).toString().trimmed());
    ed_Codigo->setReadOnly(true);
    ed_Apelido->setText(q.value(1).toString().trimmed());
    ed_Email->setText(q.value(2).toString().trimmed());
    ed_Senha->clear();
    ed_Confirma->clear();
    cb_UsaQVBrowser->setChecked(q.value(3).toString() == QLatin1String("T"));
    cb_EditaFormatos->setChecked(q.value(4).toString() == QLatin1String("T"));
    cb_AgendaTarefas->setChecked(q.value(5).toString() == QLatin1String("T"));
    cb_UsaQVConfig->setChecked(q.value(6).toString() == QLatin1String("T"));
    CarregaSuperiores(ed_Codigo->text(), q.value(7).toString(), q.value(8).toString());
    CarregaSetores(q.value(9));
}

bool TfrmUsuario::GraveUsuario()
{
    TEntradaUsuario e;
    e.Codigo = ed_Codigo->text();
    e.Apelido = ed_Apelido->text();
    e.Email = ed_Email->text();
    e.Senha = ed_Senha->text();
    e.Confirmacao = ed_Confirma->text();
    e.NovoUsuario = m_novo;
    e.UsaSenhaBanco = cb_SenhaBanco->isChecked();
    e.UsaQVB = cb_UsaQVBrowser->isChecked();
    e.EdiQVB = cb_EditaFormatos->isChecked();
    e.AgeQVB = cb_AgendaTarefas->isChecked();
    e.UsaQVC = cb_UsaQVConfig->isChecked();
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
    if (!GravaUsuario(m_sessao.Conexao(), m_sessao.Dialeto(), m_filial, e, &erro)) {
        MostraMensagem(erro, QString(), TTipoMensagem::Aviso);
        return false;
    }
    ed_Senha->clear();
    ed_Confirma->clear();
    return true;
}

void TfrmUsuario::bt_ExcluirClick()
{
    if (m_novo)
        return;
    TEntradaUsuario e;
    e.Codigo = ed_Codigo->text();
    e.Apelido = ed_Apelido->text();
    e.UsaSenhaBanco = cb_SenhaBanco->isChecked();
    e.UsaQVB = cb_UsaQVBrowser->isChecked();
    e.AgeQVB = cb_AgendaTarefas->isChecked();
    e.UsaQVC = cb_UsaQVConfig->isChecked();
    QString erro;
    if (!ExcluiUsuario(m_sessao.Conexao(), m_sessao.Dialeto(), m_filial, e, &erro))
        MostraMensagem(erro, QString(), TTipoMensagem::Aviso);
    CarregaUsuarios();
    bt_NovoClick();
}
