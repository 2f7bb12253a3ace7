#pragma once
// The sectors of the user administration (TD_SET) and the lookups of the user window, without
// widgets. A new sector's code (CODTAB) is assigned by the database; the tool never gives it.
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

struct TSetor {
    QVariant Codigo;  // CODTAB; null for a sector not saved yet
    QString Nome;     // DESSET
};

// The sectors ordered by name.
QList<TSetor> LeSetores(QSqlDatabase Db);

// The checks of a sector before it is saved: "\r\nDigite o setor." for a blank name, else
// empty.
QString ValidaSetor(const TSetor &Setor);

// Saves a sector in one transaction (insert of DESSET alone for a new one, update keyed on
// its code otherwise; a sector no longer there is refused). False with *Erro: the check's text, or "Problemas inclusão do setor.
// \r\n" + the server's error (rolled back). On success *Codigo gets the sector's code.
bool GraveSetor(QSqlDatabase Db, const TSetor &Setor, QString *Erro, QVariant *Codigo = nullptr);

// Deletes a sector in one transaction. A sector that users belong to is refused, naming
// them; a sector no longer there is refused too. False with *Erro ("Problemas na exclusão do
// setor.\r\n" + the reason or the server's error).
bool ExcluiSetor(QSqlDatabase Db, const QVariant &Codigo, QString *Erro);

// A candidate superior of a user.
struct TSuperior {
    QString Filial, Codigo, Apelido;
};

// The users that may be the superior of the user Filial/Codigo (the code zero-padded to
// three characters): every other user of every branch, by nickname; users of other
// branches that share the code are offered too. A new user passes "000" and no branch:
// then every user of code "000" is left out.
QList<TSuperior> LeSuperiores(QSqlDatabase Db, const QString &Codigo, const QString &Filial = {});
