#pragma once
// Task storage (TdmTarefas): the task list of the user's circle, the record of one task,
// its insert, update and delete, the defaults of a new task and the checks of a save.
// Every value reaches the statements as a bound parameter; Oracle and SQL Server get the
// same statements as text.
#include "core/qvucontexto.h"
#include "core/qvuexecconsulta.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// The 44 written columns of OX_TAR in the order of the insert (CODFIL first).
const QStringList &ColunasGravadasTarefa();
// The columns of the record query (the written ones, SEQUEN and TXTMAI).
const QStringList &ColunasRegistroTarefa();

// The task list (CODFIL, SEQUEN, TITTAR, AGENDA, CODUSU) of the circle of the user
// (Filial, Codigo): himself, his sector, users without a sector and his subordinates
// (the whole tree on Oracle and PostgreSQL, the direct ones elsewhere), by TITTAR. Empty
// text for the dialect "other".
TComandoSQL ComandoGridTarefas(const TContextoSessao &Contexto, const QString &Filial, const QString &Codigo);
// The record of one task.
TComandoSQL ComandoRegistroTarefa(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen);
TComandoSQL ComandoInsereTarefa(const TContextoSessao &Contexto, const QVariantMap &Valores);
TComandoSQL ComandoAtualizaTarefa(const TContextoSessao &Contexto, const QVariantMap &Valores,
                                  const QString &CodFilAntigo, const QVariant &SequenAntigo);
TComandoSQL ComandoExcluiTarefa(const TContextoSessao &Contexto, const QString &CodFil, const QVariant &Sequen);

// The values of a new task at Agora (TIPMES "0", FLGEST 0, flags "F", DIAMES 1, SEMANA 1,
// DIASEM 2, REPETE 1, NUMCOP 1, next run Agora).
QVariantMap NovaTarefa(const QDateTime &Agora, const QString &CodFil = {});

// What the save checks look at.
struct TValidacaoTarefa {
    QVariantMap Valores;          // the record as posted
    QString PastaFormatos;        // the format library folder
    bool Link = false;            // "Enviar anexo como link fixo"
    QString RotuloFormato = QStringLiteral("Formato");     // caption of the save-format label
    QString RotuloCaminho = QStringLiteral("Salvar em");   // caption of the save-path label
    std::function<bool(const QString &)> Existe;           // the format file exists
};
// Normalises the record as a save does (empty FORSAL, SALVAR, IMPRIM null; AGENDA 0 when
// null) and answers the message of the first check that fails, empty when all pass.
QString ValidaTarefa(TValidacaoTarefa &Validacao);

// The format's path relative to the format folder ("/" separators); empty when it lies
// outside (compared on canonical paths, case-sensitively).
QString FormatoRelativoTarefa(const QString &PastaFormatos, const QString &Arquivo);
// The format folder of a task's owner as the runner resolves it: the user's PATQVB, a
// relative one below the working folder (the sample's "Formatos/<user>"), as an absolute
// path; Padrao when the user has none. Raises ombrix::Erro (Banco) when it cannot be read.
QString PastaFormatosDono(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const QString &Filial,
                          const QString &Codigo, const QString &Padrao);

// Runs the statement; raises ombrix::Erro (Banco) after rolling back.
int GravaTarefa(QSqlDatabase &Conexao, const TContextoSessao &Contexto, const TComandoSQL &Comando);
