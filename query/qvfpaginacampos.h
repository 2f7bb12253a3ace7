#pragma once
// The field page of the query wizard (FichaEscolheCampos): the fields of the chosen
// tables, one sheet per table (tab "CamSHEET"n of PageCampos, scroll box "CamBOX"n) with
// a check box per field ("QVCHECK"n) in the table's groups ("GROUPCPO"n). The sheets
// follow the sources of the query: a sheet is built when a source joins, and the last
// sheets go when the last sources go. The check boxes are views of the source's fields:
// ticking one checks the field in the query model.
#include "query/qvfpaginas_assistente.h"

class QScrollArea;
class QTabWidget;
class TMaisCheckBox;

class TPaginaEscolheCampos : public TPaginaWidget
{
    Q_OBJECT
public:
    explicit TPaginaEscolheCampos(const TAmbienteConsulta &Ambiente);

    // The sheet of each source that has one, in the order of the sources.
    struct TFicha {
        QString Codigo;
        QWidget *Sheet = nullptr;
        QScrollArea *Box = nullptr;
        QList<TMaisCheckBox *> Caixas;  // one per field of the source, same order
    };
    const QList<TFicha> &Fichas() const { return m_fichas; }

    // The boxes as the query's fields are.
    void Entra(TIdPagina De) override;
    // Needs at least one field checked.
    std::optional<TIdPagina> Avanca() override;

private:
    QTabWidget *PageCampos = nullptr;

    void sincronize();
    void crieFicha(int Indice);

    TAmbienteConsulta m_ambiente;
    QList<TFicha> m_fichas;
};
