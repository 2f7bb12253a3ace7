#pragma once
// What a login decides, as one value: the dialect, the schema prefix, the result-column
// prefixes, the program switches, the edition and the message sink. Statement builders,
// the cache, the query runner and the pages receive it; none of them reads a global
// dialect. Two contexts can live in one process (tests build SQL for every dialect side
// by side).
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_tipos.h"
#include "core/qvumensageiro.h"

#include <QString>

struct TContextoSessao {
    // The dialect record of the connection (never null; the record of "other" before a login).
    const TDialetoSQL *Dialeto = &DialetoSQL(TCodigoDialeto::Outro);
    // Schema prefix of the dictionary tables: "SCHEMA." or empty.
    QString Schema;
    // The configured date format for literals when it applies ("USA_FORMATO_DATA" on,
    // "FORMATO_DATA" valid and taken by the dialect), else empty.
    QString FormatoData;
    TPrefixosColuna Prefixos;
    TEdicao Edicao = TEdicao::OmbrixBI;
    // Switches of the running program (its owner's, shared, not copied).
    TFlags *Flags = nullptr;
    // The user's preference "Diferenciar maiúscula de minúscula" (MnDiferenciar): on, text
    // filters compare the column and the typed text as they are; off, both upper-cased.
    // A login sets it from the preferences (on unless the user turned it off); a context
    // outside any session compares upper-cased.
    bool DiferenciarMaiusculas = false;
    // Where logic reports (never null once a program runs; tests install their own).
    TMensageiro *Mensagens = nullptr;

    const TDialetoSQL &dialeto() const { return *Dialeto; }
    TCodigoDialeto codigo() const { return Dialeto->Codigo; }

    // Sets the dialect and, from the program's date settings, the date format that
    // applies to it (FormatoDataEmUso).
    void DefineConexao(TCodigoDialeto Codigo, bool UsaFormatoData, const QString &Formato)
    {
        Dialeto = &DialetoSQL(Codigo);
        FormatoData = FormatoDataEmUso(*Dialeto, UsaFormatoData, Formato);
    }

    // Tells the sink; without one the message is dropped and a question reads as yes.
    bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo = {}) const
    {
        return Mensagens ? Mensagens->Mensagem(Tipo, Texto, Titulo) : true;
    }
};

// A context of a dialect alone (schema, date format and prefixes empty, no sink): for
// text built for a dialect outside any session.
inline TContextoSessao ContextoDoDialeto(TCodigoDialeto Codigo)
{
    TContextoSessao c;
    c.Dialeto = &DialetoSQL(Codigo);
    return c;
}
