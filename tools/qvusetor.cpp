/*
 * Reads, saves and deletes the sectors in TD_SET, and lists the candidate superiors from OX_USU.
 * Each write goes through emTransacao, which opens a transaction and, when asked, confirms that
 * the keyed sector is still exactly one row. It then runs the prepared statement and commits; on
 * any failure it rolls back and fills the error text. The read functions return an empty list when
 * their query fails.
 */
#include "tools/qvusetor.h"

#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Runs one statement in its own transaction; the server's error text on failure. With
// Existe, a statement keyed on a stored sector first checks that the sector is still there
// (a count of changed rows does not tell it on MariaDB).
bool emTransacao(QSqlDatabase db, QSqlQuery &q, QString *erro, const QVariant &Existe = {})
{
    // Existe is checked inside the same transaction as the write, and a count of 0 or of 2 is
    // refused. The query's own error text is used when the count itself failed.
    db.transaction();
    if (Existe.isValid()) {
        QSqlQuery c(db);
        c.prepare(QStringLiteral("SELECT COUNT(*) FROM TD_SET WHERE CODTAB = ?"));
        c.addBindValue(Existe);
        if (!c.exec() || !c.next() || c.value(0).toInt() != 1) {
            *erro = c.lastError().isValid() ? c.lastError().text()
                                            : QStringLiteral("O setor de código %1 não foi encontrado: ele pode ter sido "
                                                             "excluído por outra pessoa. Nada foi gravado.")
                                                  .arg(Existe.toString());
            db.rollback();
            return false;
        }
    }
    // A failed exec or commit is rolled back. The error text is the statement's if it has one,
    // else the connection's.
    if (q.exec() && db.commit())
        return true;
    *erro = q.lastError().isValid() ? q.lastError().text() : db.lastError().text();
    db.rollback();
    return false;
}

} // namespace

QList<TSetor> LeSetores(QSqlDatabase Db)
{
    // Ordering by code after the name keeps sectors of the same name in a fixed order. A failed
    // query yields an empty list.
    const QString sql = QStringLiteral("SELECT CODTAB, DESSET FROM TD_SET ORDER BY DESSET, CODTAB");
    GravaLog(QStringLiteral("Abrindo qr_Setor: ") + sql, false, true);
    QSqlQuery q(Db);
    QList<TSetor> l;
    if (q.exec(sql))
        while (q.next())
            l << TSetor{q.value(0), q.value(1).toString().trimmed()};
    return l;
}

QString ValidaSetor(const TSetor &Setor)
{
    return Setor.Nome.trimmed().isEmpty() ? QStringLiteral("\r\nDigite o setor.") : QString();
}

bool GraveSetor(QSqlDatabase Db, const TSetor &Setor, QString *Erro, QVariant *Codigo)
{
    GravaLog(QStringLiteral("GraveSetor - Inicio"));
    GravaLog(QStringLiteral("GraveSetor - Verifica entradas"));
    QString erro = ValidaSetor(Setor);
    bool ok = erro.isEmpty();
    QSqlQuery q(Db);
    if (ok) {
        // A null code means an insert of the name alone. For an update the name is bound before
        // the code, matching the placeholders, and only the update asks emTransacao to confirm
        // that the sector exists.
        const bool novo = Setor.Codigo.isNull();
        q.prepare(novo ? QStringLiteral("INSERT INTO TD_SET (DESSET) VALUES (?)")
                       : QStringLiteral("UPDATE TD_SET SET DESSET = ? WHERE CODTAB = ?"));
        q.addBindValue(Setor.Nome.trimmed());
        if (!novo)
            q.addBindValue(Setor.Codigo);
        ok = emTransacao(Db, q, &erro, novo ? QVariant() : Setor.Codigo);
        if (!ok) {
            erro = QStringLiteral("Problemas inclusão do setor. \r\n") + erro;
        } else if (Codigo) {
            *Codigo = Setor.Codigo;
            // For a new sector, the highest code among those with this name is taken. If that read
            // fails, *Codigo keeps the null code.
            if (novo) {
                // The code the database gave: the newest sector of that name.
                QSqlQuery c(Db);
                c.prepare(QStringLiteral("SELECT MAX(CODTAB) FROM TD_SET WHERE DESSET = ?"));
                c.addBindValue(Setor.Nome.trimmed());
                if (c.exec() && c.next())
                    *Codigo = c.value(0);
            }
        }
    }
    if (!ok && Erro)
        *Erro = erro;
    GravaLog(QStringLiteral("GraveSetor - Fim"));
    return ok;
}

bool ExcluiSetor(QSqlDatabase Db, const QVariant &Codigo, QString *Erro)
{
    QString erro;
    // The users of the sector would name a missing one: they are named and nothing goes.
    QSqlQuery u(Db);
    // Users are checked before the delete: any listed user fills erro, which skips the
    // transaction. A failed lookup also leaves its text in erro.
    u.prepare(QStringLiteral("SELECT APEUSU FROM OX_USU WHERE CODSET = ? ORDER BY APEUSU"));
    u.addBindValue(Codigo);
    QStringList usuarios;
    if (!u.exec())
        erro = u.lastError().text();
    while (u.next())
        usuarios << u.value(0).toString().trimmed();
    if (!usuarios.isEmpty())
        erro = QStringLiteral("O setor é o dos usuários abaixo e não foi excluído:\r\n") + usuarios.join(QStringLiteral(", "));
    QSqlQuery q(Db);
    q.prepare(QStringLiteral("DELETE FROM TD_SET WHERE CODTAB = ?"));
    q.addBindValue(Codigo);
    if (erro.isEmpty() && emTransacao(Db, q, &erro, Codigo))
        return true;
    if (Erro)
        *Erro = QStringLiteral("Problemas na exclusão do setor.\r\n") + erro;
    return false;
}

QList<TSuperior> LeSuperiores(QSqlDatabase Db, const QString &Codigo, const QString &Filial)
{
    const QString sql = QStringLiteral("SELECT FILUSU, CODUSU, APEUSU FROM OX_USU\nWHERE  CODUSU <> ? ORDER BY APEUSU");
    // The code is padded as it is stored, e.g. "7" becomes "007".
    const QString codigo = PreencheEsquerda(Codigo.trimmed(), QLatin1Char('0'), 3);
    const QString filial = Filial.trimmed();
    // A stored user leaves out only himself: the same code in another branch is another user.
    const QString todos = QStringLiteral("SELECT FILUSU, CODUSU, APEUSU FROM OX_USU ORDER BY APEUSU");
    GravaLog(QStringLiteral("Abrindo qr_Superior: ") + (filial.isEmpty() ? sql : todos), false, true);
    QSqlQuery q(Db);
    // Without a branch, the SQL itself excludes every user of that code. With a branch, all rows
    // are read and the loop skips only the row matching both branch and code.
    q.prepare(filial.isEmpty() ? sql : todos);
    if (filial.isEmpty())
        q.addBindValue(codigo);
    QList<TSuperior> l;
    if (q.exec())
        while (q.next()) {
            TSuperior s{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
            if (!filial.isEmpty() && s.Filial == filial && s.Codigo == codigo)
                continue;
            l << s;
        }
    return l;
}
