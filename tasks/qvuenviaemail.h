#pragma once
// The mail queue of the company database (EnvieEmail): one OX_MAI row per e-mail and one
// OX_ANX row per attachment, written in one transaction, for a mail sender outside the
// suite. Every text reaches the statements as a bound value, so it is stored as given.
#include "core/qvucontexto.h"
#include "core/qvuexecconsulta.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>
#include <QVariant>
#include <optional>

struct TEmailTarefa {
    QString Arquivo;                      // the exported file of the e-mail; empty for an error mail
    QString Destinatarios;                // separated by ";"
    std::optional<QStringList> Anexos;    // stored paths (attachments) or link paths (link mode)
    QString Link;                         // "::LINK::" + path in link mode
    QString Assunto;
    QString Remetente;
    QString Erro;                         // an error mail: what went wrong (its body says it)

    bool ModoLink() const { return Link.startsWith(QLatin1String("::LINK::")); }
};

// The length of the subject column (OX_MAI.ASSUNT), in characters.
inline constexpr int TamanhoAssuntoEmail = 254;
// The subject as the column takes it: its first TamanhoAssuntoEmail characters, never
// half of one (a character outside the basic plane is two UTF-16 units).
QString AssuntoEmail(const QString &Assunto);

// The bodies, exactly as the mail sender expects them.
QString CorpoEmailAnexos();
// The body of an error mail: the cause (as HTML text, its line breaks as "<BR>"), and no
// word of files sent.
QString CorpoEmailErro(const QString &Causa);
QString CorpoEmailCuboSemAnexos();
// The link body: each path once with its blanks as "%20" in the href and once as written.
QString CorpoEmailLinks(const QStringList &Caminhos);
// The body of an e-mail: an error mail's cause; the cube body when not in link mode, the
// subject names a cube ("DECISOR") and there is nothing attached. A subject longer than
// its column stands whole at the top of the body ("Assunto: ...").
QString CorpoEmail(const TEmailTarefa &Email);

// The statement that reads the next mail number (SEQUEN) and the branch (CODFIL); empty
// for a dialect without one.
QString ComandoSequenciaEmail(const TContextoSessao &Contexto);
// A mail number as stored: right-aligned with blanks to 10 characters; blank gives "1".
QString SequenciaEmail(const QVariant &Valor);

// The two inserts (the attachment rows only when a file is given outside link mode).
TComandoSQL ComandoInsereEmail(const TContextoSessao &Contexto, const TEmailTarefa &Email, const QString &Filial,
                               const QString &Sequencia, const QDateTime &Agora);
QList<TComandoSQL> ComandosInsereAnexos(const TContextoSessao &Contexto, const TEmailTarefa &Email,
                                        const QString &Filial, const QString &Sequencia);

// A refused insert that broke a unique key (MySQL/MariaDB, SQL Server).
bool ChaveDuplicada(const QSqlError &Erro);
// How often a mail number drawn as maximum plus one is drawn again after another program
// took it first.
inline constexpr int TentativasNumeroEmail = 20;

// An address the queue takes: local part "@" domain, without blanks, control characters
// or the characters that separate or quote addresses in a mail header.
bool EnderecoEmailValido(const QString &Endereco);
// The recipients of a ";"-separated list that are not such addresses (blank entries are
// passed over), as written.
QStringList EnderecosEmailInvalidos(const QString &Destinatarios);
// Why the queue refuses these recipients ("Endereço de e-mail inválido: ..."), empty when
// every one is an address.
QString TextoDestinatariosInvalidos(const QString &Destinatarios);

// Queues the e-mail, as one watched wait (the limit and the end signal: a cut wait raises
// Cancelado with its reason); raises ombrix::Erro (Banco) after rolling back: the mail and
// its attachments are stored together or not at all. Answers the padded mail number. A
// recipient that is no address refuses the e-mail (ombrix::Erro, Dados) before anything
// is stored.
QString EnfileiraEmail(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TEmailTarefa &Email);
// The same inside a transaction the caller holds (its commit keeps the mail with the rest
// of its work); raises ombrix::Erro, leaving the rollback to the caller.
QString InsereEmailNaTransacao(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TEmailTarefa &Email);

// As the runner calls it: logs "EnvieEmail - Inicio"/"- Fim"; a failure is reported to
// the context's sink as "Erro ao enviar Email: " + message (no dialog in the server
// edition) and swallowed, the message also in Motivo when given. True when the e-mail was
// queued.
bool EnvieEmail(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TEmailTarefa &Email,
                QString *Motivo = nullptr);
