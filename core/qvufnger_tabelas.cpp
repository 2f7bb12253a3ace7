/*
 * Rebuilds a local table's index, tests for calculated fields and clears a dataset's field
 * definitions.
 */
#include "core/qvufnger_tabelas.h"

#include <QDir>
#include <QFile>

using namespace ombrix::dataset;

void RecriaIndice(LocalTable &Tabela, const QString &NomeIndice, const QString &Campos, bool Unico)
{
    // Without a database directory there is no path for a stray index file, so only the index
    // itself is rebuilt.
    if (!Tabela.databaseName().isEmpty())
        QFile::remove(QDir(Tabela.databaseName()).filePath(NomeIndice + QStringLiteral(".IND")));
    IndexDef def;
    def.name = NomeIndice;
    def.fields = IndexDef::splitFields(Campos);
    def.unique = Unico;
    // Unique indexes compare with case; non-unique ones ignore it.
    def.caseInsensitive = !Unico;
    Tabela.createIndex(def);
}

bool TemCampoCalculado(const Dataset &Dados)
{
    for (int i = 0; i < Dados.fieldCount(); ++i)
        if (Dados.field(i).calculated)
            return true;
    return false;
}

void RecriaCampos(Dataset &Dados)
{
    Dados.close();
    Dados.clearFields();
}
