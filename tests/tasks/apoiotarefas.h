#pragma once
// Small helpers of the task tests: a clock that tests set, and a task row built from the
// defaults of a new task.
#include "platform/machine.h"
#include "tasks/qvudadostarefas.h"

#include <QSqlQuery>
#include <QUuid>

struct RelogioTeste : ombrix::MachineResponder {
    QDateTime Agora;
    QDateTime now() override { return Agora; }
};

// A unique title for rows a test writes to a shared database.
inline QString tituloUnico(const QString &Prefixo)
{
    return Prefixo + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Inserts a task with the given values over the defaults; answers its SEQUEN.
inline QVariant insereTarefa(QSqlDatabase &db, const TContextoSessao &ctx, const QVariantMap &Valores)
{
    QVariantMap v = NovaTarefa(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
    for (auto it = Valores.begin(); it != Valores.end(); ++it)
        v[it.key()] = it.value();
    GravaTarefa(db, ctx, ComandoInsereTarefa(ctx, v));
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT SEQUEN FROM OX_TAR WHERE TITTAR = ?"));
    q.addBindValue(v.value(QStringLiteral("TITTAR")));
    if (!q.exec() || !q.next())
        return {};
    return q.value(0);
}
