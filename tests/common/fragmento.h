#pragma once
// A fragment's statement run through the Qt driver, for the tests that look at what the
// driver gives (its value types, the numeric precision): the suite itself runs them through
// LeiaFragmento (query/qvufragmentosql.h).
#include "platform/erro.h"
#include "query/qvufragmentosql.h"

#include <QSqlError>
#include <QSqlQuery>

// How numeric columns come back.
enum class TPrecisaoNumerica {
    Padrao, // the driver's default: NUMERIC/DECIMAL as double
    Alta,   // QSql::HighPrecision: exact texts
};

// Prepares a forward-only query for the fragment, binds its values and runs it; the
// refusal of Comando() or the driver's message as ombrix::Erro (Banco).
inline void ExecutaFragmento(QSqlQuery &Consulta, const TFragmentoSQL &Fragmento,
                             TPrecisaoNumerica Precisao = TPrecisaoNumerica::Padrao)
{
    const TComandoSQL c = Fragmento.Comando();
    Consulta.setForwardOnly(true);
    if (Precisao == TPrecisaoNumerica::Alta)
        Consulta.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!Consulta.prepare(c.Texto))
        throw ombrix::Erro(Consulta.lastError().text(), ombrix::TipoErro::Banco);
    for (const QVariant &v : c.Parametros)
        Consulta.addBindValue(v);
    if (!Consulta.exec())
        throw ombrix::Erro(Consulta.lastError().text(), ombrix::TipoErro::Banco);
}
