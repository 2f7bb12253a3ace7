#include "tools/qvuusuario.h"

#include <QSet>

#include "core/qvufnger_cripto.h"
#include "core/qvufnger_geral.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

QStringList ValidaUsuario(const TEntradaUsuario &e)
{
    QStringList m;
    if (e.Codigo.trimmed().isEmpty())
        m << QStringLiteral("Digite o código do usuário.");
    if (e.Apelido.trimmed().isEmpty())
        m << QStringLiteral("Digite o apelido do usuário.");
    if (e.Email.trimmed().isEmpty())
        m << QStringLiteral("Digite o email do usuário.");
    if (!e.UsaSenhaBanco) {
        const bool exigeSenha = e.NovoUsuario || e.TinhaSenhaBanco;
        if (e.Senha.isEmpty() && exigeSenha)
            m << QStringLiteral("Digite a senha do usuário.");
        else if (e.Senha != e.Confirmacao)
            m << QStringLiteral("A confirmação da senha não confere.");
    }
    return m;
}

QString MensagemValidacao(const QStringList &Mensagens)
{
    return Mensagens.join(QStringLiteral("\r\n"));
}

QString CodigoUsuario(const QString &Codigo)
{
    return PreencheEsquerda(Codigo.trimmed(), QLatin1Char('0'), 3);
}

QString SenhaArmazenada(const QString &Senha)
{
    return Criptograr(Senha.toUpper());
}

bool IdentificadorValido(const QString &Nome)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return re.match(Nome).hasMatch();
}

QStringList ComandosPapeis(TCodigoDialeto Dialeto, const TEntradaUsuario &e, bool Concede, bool *Invalido)
{
    if (Invalido)
        *Invalido = false;
    if (Dialeto != TCodigoDialeto::Oracle || !e.UsaSenhaBanco)
        return {};
    if (!IdentificadorValido(e.Apelido)) {
        if (Invalido)
            *Invalido = true;
        return {};
    }
    const QString verbo = Concede ? QStringLiteral("GRANT ") : QStringLiteral("REVOKE ");
    const QString liga = Concede ? QStringLiteral(" TO ") : QStringLiteral(" FROM ");
    QStringList l;
    const std::pair<bool, const char *> papeis[] = {
        {e.UsaQVB, "QUORVIA_BASICO"}, {e.AgeQVB, "QUORVIA_AGENDA_TAREFAS"}, {e.UsaQVC, "QUORVIA_CONFIG_METADADOS"}};
    for (const auto &[marcado, papel] : papeis)
        if (marcado)
            l << verbo + QLatin1String(papel) + liga + e.Apelido;
    return l;
}

namespace {

QString tf(bool b)
{
    return b ? QStringLiteral("T") : QStringLiteral("F");
}

QVariant ouNulo(const QString &s)
{
    return s.trimmed().isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

bool rodaPapeis(QSqlDatabase db, TCodigoDialeto d, const TEntradaUsuario &e, bool concede, const QString &titulo,
                QString *Erro)
{
    bool invalido = false;
    const QStringList l = ComandosPapeis(d, e, concede, &invalido);
    if (invalido) {
        if (Erro)
            *Erro = titulo + QStringLiteral("Apelido inválido para o banco de dados: ") + e.Apelido;
        return false;
    }
    for (const QString &c : l) {
        QSqlQuery q(db);
        if (!q.exec(c)) {
            if (Erro)
                *Erro = titulo + q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

QString MensagemCicloSuperior()
{
    return QStringLiteral("O superior escolhido está abaixo deste usuário na hierarquia.");
}

bool SuperiorEmCiclo(QSqlDatabase db, const QString &Filial, const QString &Codigo, const QString &FilialSuperior,
                     const QString &CodigoSuperior)
{
    QString fil = FilialSuperior.trimmed(), cod = CodigoSuperior.trimmed();
    QSet<QString> vistos;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT FILSUP, CODSUP FROM OX_USU WHERE FILUSU = ? AND CODUSU = ?"));
    // Up the chain of superiors from the chosen one: reaching the user is a cycle; a chain
    // that already loops elsewhere ends the walk.
    while (!cod.isEmpty()) {
        if (fil == Filial.trimmed() && cod == Codigo.trimmed())
            return true;
        if (vistos.contains(fil + u'|' + cod))
            return false;
        vistos.insert(fil + u'|' + cod);
        q.addBindValue(fil);
        q.addBindValue(cod);
        if (!q.exec() || !q.next())
            return false;
        fil = q.value(0).toString().trimmed();
        cod = q.value(1).toString().trimmed();
    }
    return false;
}

bool GravaUsuario(QSqlDatabase db, TCodigoDialeto d, const QString &Filial, const TEntradaUsuario &e, QString *Erro)
{
    TEntradaUsuario g = e;
    g.Apelido = d == TCodigoDialeto::MySQL ? e.Apelido.trimmed() : e.Apelido.trimmed().toUpper();
    const QString codigo = CodigoUsuario(e.Codigo);
    const bool trocaSenha = !e.UsaSenhaBanco && !e.Senha.isEmpty();
    QSqlQuery q(db);
    QVariantList v;
    if (e.NovoUsuario) {
        q.prepare(QStringLiteral("INSERT INTO OX_USU (FILUSU, CODUSU, APEUSU, NOMUSU, SENHA, USAQVB, EDIQVB, AGEQVB, USAQVC, "
                                 "PATQVB, E_MAIL, FILSUP, CODSUP, CODSET) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        v << Filial << codigo << g.Apelido << ouNulo(e.Nome)
          << (trocaSenha ? QVariant(SenhaArmazenada(e.Senha)) : QVariant(QMetaType::fromType<QString>()));
    } else {
        // The database's password: no stored one is left behind.
        const bool apagaSenha = e.UsaSenhaBanco;
        q.prepare(QStringLiteral("UPDATE OX_USU SET APEUSU = ?, NOMUSU = ?, %1USAQVB = ?, EDIQVB = ?, AGEQVB = ?, USAQVC = ?, "
                                 "PATQVB = ?, E_MAIL = ?, FILSUP = ?, CODSUP = ?, CODSET = ? WHERE FILUSU = ? AND CODUSU = ?")
                      .arg(trocaSenha || apagaSenha ? QStringLiteral("SENHA = ?, ") : QString()));
        v << g.Apelido << ouNulo(e.Nome);
        if (trocaSenha)
            v << SenhaArmazenada(e.Senha);
        else if (apagaSenha)
            v << QVariant(QMetaType::fromType<QString>());
    }
    v << tf(e.UsaQVB) << tf(e.EdiQVB) << tf(e.AgeQVB) << tf(e.UsaQVC) << ouNulo(e.Pasta) << e.Email.trimmed()
      << ouNulo(e.FilialSuperior) << ouNulo(e.CodigoSuperior) << (e.Setor.isValid() ? e.Setor : QVariant(QMetaType::fromType<int>()));
    if (!e.NovoUsuario)
        v << Filial << codigo;
    for (const QVariant &x : v)
        q.addBindValue(x);
    db.transaction();
    if (!e.NovoUsuario && SuperiorEmCiclo(db, Filial, codigo, e.FilialSuperior, e.CodigoSuperior)) {
        db.rollback();
        if (Erro)
            *Erro = QStringLiteral("Problemas inclusão do usuário. \r\n") + MensagemCicloSuperior();
        return false;
    }
    if (!q.exec() || !db.commit()) {
        const QString erro = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
        db.rollback();
        if (Erro)
            *Erro = QStringLiteral("Problemas inclusão do usuário. \r\n") + erro;
        return false;
    }
    return rodaPapeis(db, d, g, true, QStringLiteral("Problemas na atribuição dos papéis. \r\n"), Erro);
}

bool ExcluiUsuario(QSqlDatabase db, TCodigoDialeto d, const QString &Filial, const TEntradaUsuario &e, QString *Erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM OX_USU WHERE FILUSU = ? AND CODUSU = ?"));
    q.addBindValue(Filial);
    q.addBindValue(CodigoUsuario(e.Codigo));
    if (!q.exec()) {
        if (Erro)
            *Erro = QStringLiteral("Problemas na exclusão do usuário.\r\n") + q.lastError().text();
        return false;
    }
    return rodaPapeis(db, d, e, false, QStringLiteral("Problemas na remoção dos papéis.\r\n"), Erro);
}
