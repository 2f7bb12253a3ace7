#pragma once
// What a filter row carries about its column and its place on the filter panels: the
// query model's filter rows (query/qvumodeloconsulta.h TLinhaFiltro) and the operator
// combo that shows one (core/qvcfnger.h TMaisComboBox) share it.
#include <QString>

struct TPropriedadesFiltro {
    QString Origem;
    QString Filtro;
    QString Arquivo;
    QString ArqLista;
    QString Campo;
    QString NomCpo;
    int SalvaIndex = -1;
    QString TipoFiltro;
    QString TipoCampo;
    int IndiceLabel = -1;
    QString CapParametro;
    QString NomeFuncao;
    QString FuncaoPai;
};
