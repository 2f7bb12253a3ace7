#pragma once
// What a viewer package made from the run of a saved analysis holds (the packer's, and the
// tests' that compare it with the window's): the dictionary subsets of the query's tables,
// the column work table, the column properties and rules, the named lists the viewer
// restores, the rows and the analysis.
#include "formats/qvuexecanalise.h"

#include <QStringList>
#include <memory>
#include <vector>

namespace ombrix::dataset {
class Dataset;
class LocalTable;
}

namespace ombrix::pacote {
struct TConteudoPacote;
}

// The dictionary tables of the local cache whose rows a package carries (subsets for
// the query's tables).
struct TTabelasPacote {
    ombrix::dataset::LocalTable *Relaciona = nullptr;     // OX_SQL
    ombrix::dataset::LocalTable *ListaVariavel = nullptr; // OX_LIS
    ombrix::dataset::LocalTable *Dominios = nullptr;      // OX_DOM
};

// A copy of the records of a table whose field (any of Campos) holds one of the codes.
std::shared_ptr<ombrix::dataset::Dataset> SubconjuntoTabela(ombrix::dataset::LocalTable *Tabela,
                                                            const QStringList &Campos, const QStringList &Codigos);
// The value lists that the filters of the work table use: the part of CAMPO between its
// first and second ";" of the rows whose filter kind's second letter is "V".
QStringList ListasDeValoresColunas(const ombrix::dataset::Dataset *OxCol);
// One row of REGRAS of a rule.
QStringList LinhaRegraPacote(const TRegras &Regra);

// The result rows of a package hold its virtual columns as the values they had, as
// expression fields captioned like them: for each virtual column of Doc, in order, the last
// such field of Grade of its caption not taken by a column before it (-1 when there is none).
std::vector<int> VirtuaisGravadasPacote(const ombrix::dataset::Dataset &Grade, const TDocumentoAnalise &Doc);
// Counts the virtual columns of those fields (Gravadas, of C.Grade) the viewer builds
// again, into C.VirtuaisNumericas and C.VirtuaisTextos: a column whose saved values are
// numbers holds numbers; any other is counted as a text.
void ContaVirtuaisPacote(ombrix::pacote::TConteudoPacote &C, const std::vector<int> &Gravadas);

// What a package of the run holds: the metadata subsets, the work table, the column
// properties and rules, the named lists the viewer restores, the rows and the document.
// NomeEmpresa is the company the package is made for; NiveisTotal the items of the print
// options' total levels.
ombrix::pacote::TConteudoPacote ConteudoPacoteAnalise(const TDocumentoAnalise &Doc, const TAnaliseExecutada &Execucao,
                                                      const TTabelasPacote &Tabelas, const QString &NomeEmpresa);
