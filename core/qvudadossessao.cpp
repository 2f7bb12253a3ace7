/*
 * Creates the session's server queries and in-memory datasets as children of the session, and runs
 * statements on the connection found by NomeConexao. A provider query fills its paired dataset,
 * and a query without a pair fills a dataset of its own. Abre runs the BeforeOpen hook before the
 * statement, which lets da_Agenda rebuild its SQL from the current context on every open.
 * DBGeralAfterConnect uses qr_Select to read the SQL Server session id into IdSessao.
 */
#include "core/qvudadossessao.h"

#include "core/qvucache_sql.h"
#include "core/qvufnger_dialeto.h"
#include "platform/dataset/sqlfill.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace ombrix::dataset;

// The query's own dataset gets the same name, so it can be found by name even when it receives no
// provider rows.
TQueryServidor::TQueryServidor(const QString &Nome, const TDadosSessao &Sessao, QObject *Dono, Dataset *Destino)
    : QObject(Dono), m_sessao(Sessao), m_destino(Destino)
{
    setObjectName(Nome);
    m_proprio.setObjectName(Nome);
}

QSqlDatabase TQueryServidor::Conexao() const { return m_sessao.SQLConnection(); }

void TQueryServidor::Abre()
{
    // The hook runs first, so it can replace SQL and Parametros before they are used, as
    // da_AgendaBeforeOpen does.
    if (BeforeOpen)
        BeforeOpen();
    Dataset &d = Dados();
    // Closed first, so the rows of an earlier run are dropped before the new rows arrive.
    d.close();
    openQuery(d, Conexao(), SQL, Parametros);
}

void TQueryServidor::Fecha() { Dados().close(); }

int TQueryServidor::ExecSQL()
{
    QSqlQuery q(Conexao());
    if (!q.prepare(SQL))
        throw DatasetError(q.lastError().text());
    // Values are bound by position, in the order of the "?" marks.
    for (int i = 0; i < Parametros.size(); ++i)
        q.bindValue(i, Parametros[i]);
    if (!q.exec())
        throw DatasetError(q.lastError().text());
    // Qt returns -1 here when the driver cannot tell the count.
    return q.numRowsAffected();
}

TDadosSessao::TDadosSessao(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("Sessao"));
    auto dados = [this](const char *Nome) {
        // Parented to the session, so every dataset and query is destroyed with it.
        auto *d = new Dataset(this);
        d->setObjectName(QString::fromLatin1(Nome));
        return d;
    };
    auto consulta = [this](const char *Nome, Dataset *Destino = nullptr) {
        return new TQueryServidor(QString::fromLatin1(Nome), *this, this, Destino);
    };
    qr_BaseOrigem = dados("qr_BaseOrigem");
    qr_Busca = dados("qr_Busca");
    qr_Agenda = dados("qr_Agenda");
    // Each provider query fills the dataset of the same suffix; the last three queries keep rows
    // in their own datasets.
    da_BaseOrigem = consulta("da_BaseOrigem", qr_BaseOrigem);
    da_Busca = consulta("da_Busca", qr_Busca);
    da_Agenda = consulta("da_Agenda", qr_Agenda);
    da_Agenda->BeforeOpen = [this] { da_AgendaBeforeOpen(); };
    da_ListaVariavel = consulta("da_ListaVariavel");
    qr_Select = consulta("qr_Select");
    qr_Atualizacao = consulta("qr_Atualizacao");
}

// With open=false Qt only looks up the named connection; it does not open it.
QSqlDatabase TDadosSessao::SQLConnection() const { return QSqlDatabase::database(NomeConexao, false); }

const TContextoSessao &TDadosSessao::contexto() const
{
    // Used when no context is set: a default TContextoSessao, whose dialect is "other" and whose
    // schema is empty.
    static const TContextoSessao semSessao;
    return Contexto ? *Contexto : semSessao;
}

void TDadosSessao::DBGeralAfterConnect()
{
    // Only SQL Server needs the session id; with any other dialect IdSessao keeps its earlier
    // value.
    if (contexto().codigo() != TCodigoDialeto::SQLServer)
        return;
    qr_Select->SQL = SQLIdSessao();
    qr_Select->Parametros.clear();
    qr_Select->Abre();
    Dataset &d = qr_Select->Dados();
    // Empty when the read returned no row or no column.
    IdSessao = d.rowCount() > 0 && d.fieldCount() > 0 ? d.text(0, 0) : QString();
    qr_Select->Fecha();
}

void TDadosSessao::da_AgendaBeforeOpen()
{
    // Rebuilt on each open from the current dialect and schema, so a new login's context takes
    // effect without rebuilding the query.
    da_Agenda->SQL = SQLAgenda(contexto().codigo(), contexto().Schema);
    da_Agenda->Parametros.clear();
}
