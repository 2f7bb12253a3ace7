/*
 * Checks that the SQLite driver of Qt SQL is both listed and loadable, through a pair of
 * replaceable functions. The real pair asks Qt for its driver list and opens a throwaway
 * connection. A test may assign its own pair to the static that DriversAcessoDados returns, then
 * call RestauraDriversAcessoDados. VerificaAcessoDados stops at the first failed test, so a driver
 * that is not listed is never loaded, and VerificaMDAC keeps only the text.
 */
#include "core/qvumdac.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>

namespace {
TDriversAcessoDados driversReais()
{
    TDriversAcessoDados d;
    d.Disponiveis = [] { return QSqlDatabase::drivers(); };
    d.Carrega = [](const QString &Driver) {
        // Adding a connection loads the plugin; a plugin whose libraries are missing
        // gives an invalid connection.
        const QString nome = QStringLiteral("verifica_") + QUuid::createUuid().toString(QUuid::Id128);
        QString erro;
        {
            const QSqlDatabase db = QSqlDatabase::addDatabase(Driver, nome);
            if (!db.isValid())
                erro = db.lastError().text().trimmed();
            // An invalid connection without error text still counts as a failure, so Carrega never
            // returns empty for a driver that did not load.
            if (!db.isValid() && erro.isEmpty())
                erro = QStringLiteral("driver inválido");
        }
        QSqlDatabase::removeDatabase(nome);
        return erro;
    };
    return d;
}
} // namespace

TDriversAcessoDados &DriversAcessoDados()
{
    // Built once on the first call; callers get a reference, so a test can overwrite its members
    // in place.
    static TDriversAcessoDados d = driversReais();
    return d;
}

void RestauraDriversAcessoDados() { DriversAcessoDados() = driversReais(); }

TVerificacaoAcessoDados VerificaAcessoDados()
{
    const QString driver = QString::fromLatin1(DriverAcessoDados);
    const TDriversAcessoDados &d = DriversAcessoDados();
    // A seam without Disponiveis is reported the same as a driver that is not listed.
    if (!d.Disponiveis || !d.Disponiveis().contains(driver))
        return {TSituacaoAcessoDados::DriverAusente, QStringLiteral("Driver ") + driver +
                                                         QStringLiteral(" do Qt não encontrado (pacote ") +
                                                         QString::fromLatin1(PacoteDriverAcessoDados) + QLatin1Char(')')};
    // A seam without Carrega is taken as a load that worked.
    if (const QString erro = d.Carrega ? d.Carrega(driver) : QString(); !erro.isEmpty())
        return {TSituacaoAcessoDados::DriverNaoCarrega,
                QStringLiteral("O driver ") + driver + QStringLiteral(" do Qt não pôde ser carregado: \r\n") + erro};
    return {TSituacaoAcessoDados::Ok, QStringLiteral("Ok")};
}

QString VerificaMDAC() { return VerificaAcessoDados().Texto; }
