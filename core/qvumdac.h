#pragma once
// The data-access check that runs before the dBase and local-table exports: the SQLite
// driver of Qt SQL, in which the local tables live, must be installed and loadable. The
// drivers come through a seam, so the check is tested with any list.
#include <QString>
#include <QStringList>
#include <functional>

// The driver the exports need.
inline constexpr const char *DriverAcessoDados = "QSQLITE";
// Its Debian package.
inline constexpr const char *PacoteDriverAcessoDados = "libqt6sql6-sqlite";

struct TDriversAcessoDados {
    // The drivers Qt finds (QSqlDatabase::drivers()).
    std::function<QStringList()> Disponiveis;
    // Loads one driver: empty when it loads, else the reason.
    std::function<QString(const QString &Driver)> Carrega;
};
// The seam in force (the real Qt SQL unless a test replaced it); Restaura puts the real one back.
TDriversAcessoDados &DriversAcessoDados();
void RestauraDriversAcessoDados();

enum class TSituacaoAcessoDados { Ok, DriverAusente, DriverNaoCarrega };

struct TVerificacaoAcessoDados {
    TSituacaoAcessoDados Situacao = TSituacaoAcessoDados::Ok;
    QString Texto; // "Ok", or the text of the first failed test
};

// The check without any window; it never raises.
TVerificacaoAcessoDados VerificaAcessoDados();
// Its text alone: "Ok", "Driver QSQLITE do Qt não encontrado (pacote libqt6sql6-sqlite)" or
// "O driver QSQLITE do Qt não pôde ser carregado: " + CR LF + the reason.
QString VerificaMDAC();
