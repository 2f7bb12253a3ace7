#pragma once
// A field of a source table as the wizard's field sheet shows it: the dictionary
// attributes of the column, its caption and hint, and whether it is checked. The query
// model keeps one per selectable column of each source; the field's check box on the
// sheet carries one (core/qvcfnger.h TMaisCheckBox).
#include <QString>

struct TItemCampo {
    QString Caption;
    QString Hint;
    bool Checked = false;
    bool Enabled = true;
    bool Visible = true;

    QString Arquivo;     // the table's code
    int TagParent = 0;
    // 1, 2, 3, ... in the order of the table's fields.
    int Tag = 0;
    QString Campo;
    QString NomCpo;
    QString Expres;
    QString NomCpoFis;
    QString TipoFiltro;
    QString TipoDado;
    QString TipoCampo;
    int TamCpo = 0;
    int NumDec = 0;
    QString CodLis;
    QString DesLis;
    QString ArqLis;
    QString Mascara;
    bool Totaliza = false;
    QString CaptionFmt;
    int NumDom = 0;
    // The filter row of this field in its source's Filtros; -1 when it has none.
    int IndiceFiltro = -1;
    // The name of the group of filter rows the field belongs to (empty: none).
    QString GrupoFiltro;
};
