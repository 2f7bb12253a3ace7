#pragma once
// The rules of the user administration (Pellux) that need no database: the entry checks,
// the stored forms of the code and the password, and the role statements given to a user's
// database login after a successful save.
#include "core/qvufnger_dialeto.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QStringList>

struct TEntradaUsuario {
    QString Codigo, Apelido, Nome, Email, Senha, Confirmacao;
    bool NovoUsuario = true;
    bool UsaSenhaBanco = false;  // "Usar senha do banco": the database checks the password
    bool TinhaSenhaBanco = false; // the stored user used the database password until now
    bool UsaQVB = false, AgeQVB = false, UsaQVC = false, EdiQVB = false;
    QString Pasta;                  // PATQVB
    QString FilialSuperior, CodigoSuperior; // empty: no superior
    QVariant Setor;                 // CODSET, null for none
    // The stored key of an existing user, as it was read from OX_USU when the user was chosen
    // (never taken from the form's fields): the row a save or a delete touches.
    QString FilialChave, CodigoChave;
    // The stored row as it was read when the user was chosen (the columns a save writes, by
    // name): a save finding any of them changed since is refused, so that nobody's change is
    // undone unseen. Empty for a new user.
    QHash<QString, QVariant> Lido;
};

// The columns of OX_USU that a save writes and compares with what was read.
QStringList ColunasGravadasUsuario();

// The width of OX_USU.APEUSU: the nickname box takes no more.
constexpr int TamanhoApelido = 30;

// The failed checks, one message each, in the form's order (a password the scrambler
// cannot take is refused with the scrambler's message; a nickname longer than the column). A password is required only for
// a new user or one leaving "Usar senha do banco": an empty password field on an existing
// user means "unchanged".
QStringList ValidaUsuario(const TEntradaUsuario &Entrada);
// The checks' messages as one box text, one per line.
QString MensagemValidacao(const QStringList &Mensagens);

// The stored user code: trimmed and padded on the left with "0" to three characters.
QString CodigoUsuario(const QString &Codigo);
// The stored password: Criptograr of the upper-case text.
QString SenhaArmazenada(const QString &Senha);

// True for a name that may stand in a GRANT/REVOKE: a letter, then up to 29 letters,
// digits, "_", "$" or "#".
bool IdentificadorValido(const QString &Nome);

// The role statements after a successful save (GRANT ... TO) or delete (REVOKE ... FROM),
// one per ticked right in the order USAQVB, AGEQVB, USAQVC; only on Oracle with the database
// password, otherwise none. An invalid nickname gives none and sets *Invalido.
QStringList ComandosPapeis(TCodigoDialeto Dialeto, const TEntradaUsuario &Entrada, bool Concede, bool *Invalido = nullptr);

// True when the superior chosen for the user (Filial, Codigo) has the user above it in the
// chain of superiors, so that saving would close a cycle.
bool SuperiorEmCiclo(QSqlDatabase Conexao, const QString &Filial, const QString &Codigo, const QString &FilialSuperior,
                     const QString &CodigoSuperior);
QString MensagemCicloSuperior();

// Saves the user into OX_USU in one transaction: a new user is inserted in branch Filial (a
// code already in use there is refused, naming its user); an existing user is updated where
// FILUSU and CODUSU equal FilialChave and CodigoChave, so its key never changes (a different
// code in Codigo is refused) and a save that finds no such row (deleted meanwhile) is refused
// with nothing written. An empty password on an existing user keeps the
// stored one, "Usar senha do banco" empties it; the name NOMUSU and the folder PATQVB are
// written as typed) and only then gives the roles. The nickname is stored upper-case except on
// MySQL. False with *Erro ("Problemas inclusão do usuário. \r\n..." for a new user and a
// change alike, or "Problemas na atribuição dos papéis. \r\n...") on failure; the save's
// reads and writes wait on a row someone else locked within the program's limit and not past
// the end signal (nothing written, the reason told); an existing user
// whose chosen superior is below him is refused (MensagemCicloSuperior). A nickname that
// another user has, in any branch, case and blanks ignored, is refused naming that user
// (the login looks users up by nickname); an existing user without a stored password who
// leaves "Usar senha do banco" without typing one is refused ("Digite a senha do usuário.").
// Never logs the password.
bool GravaUsuario(QSqlDatabase Conexao, TCodigoDialeto Dialeto, const QString &Filial, const TEntradaUsuario &Entrada,
                  QString *Erro);
// Deletes the user keyed FilialChave/CodigoChave (the rest of Entrada is not read: the
// roles withdrawn and the rights come from the stored row). A user that others name (as
// their superior, or as the owner of scheduled tasks) is refused, naming them. The roles
// are withdrawn first and a failure stops before the delete, so no role outlives its user;
// a delete that finds no row is refused.
bool ExcluiUsuario(QSqlDatabase Conexao, TCodigoDialeto Dialeto, const TEntradaUsuario &Entrada, QString *Erro);
// The question before a delete, naming the stored user.
QString PerguntaExclusaoUsuario(const QString &Apelido, const QString &Nome, const QString &Codigo);
