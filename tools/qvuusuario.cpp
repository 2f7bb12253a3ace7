#include "tools/qvuusuario.h"

#include "core/qvufnger_cripto.h"
#include "core/qvufnger_geral.h"

#include <QRegularExpression>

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
