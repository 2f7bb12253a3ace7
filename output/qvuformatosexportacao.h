#pragma once
// The export formats: one row per kind of file that the save and e-mail menus, the save
// dialog, the save-as dispatch, the exports and the task editor and runner offer. The
// menus, the dialog's filter, the task combos and the writers are all read from the rows:
// a new kind is one row and its writer.
#include "output/qvudocumento.h"
#include "output/qvuexportagrade.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

namespace ombrix::dataset {
class Dataset;
}

// What an export writes from: the grid's result, or the report in front.
struct TFonteExportacao {
    ombrix::dataset::Dataset *Resultado = nullptr;                      // the grid's result
    const ombrix::relatorio::TDocumentoRelatorio *Documento = nullptr;  // the report in front
    QString Titulo;
    ombrix::relatorio::TOpcoesDocumento Opcoes;
    TOpcoesExportacaoTexto OpcoesTexto;  // of the analysis the rows come from
};

enum class TMenuExportacao { Salvar, Email };

// One item of the save menu (pm_SalvaFormato) or of the e-mail menu (pm_EnviaEmail).
struct TItemMenuExportacao {
    TMenuExportacao Menu = TMenuExportacao::Salvar;
    QString Nome;      // objectName
    QString Legenda;
    int Tag = 0;       // pages, two digits each: 81012 = pages 8, 10 and 12
    int Posicao = 1000; // place in its menu: items are ordered by it (equal ones keep their order)
    bool Analise = false; // saves the analysis itself, as the formats marked Analise do
};

// The writer of the grid's rows into a file of the row's kind: the files written, or none
// with Erro set.
using TEscritorGrade = std::function<QStringList(const TFonteExportacao &Fonte, const QString &Caminho, QString *Erro)>;

// What the cube page writes for a kind (its pivot grid or its chart); the page runs it.
enum class TEscritaCubo { Nenhuma, Planilha, Grafico };

struct TFormatoExportacao {
    QString Codigo;  // the file extension, upper case, without its dot ("XLS")
    // The analysis itself (".QVF", the viewer package ".QVD"): left out of the save dialog
    // while a viewer package is open; no page exports it.
    bool Analise = false;
    bool Instrucao = false;  // the statement of the last query run (".SQL")
    // Pages whose save dialog lists the kind, with its caption there, in the registry's order.
    std::vector<std::pair<int, QString>> Filtro;
    std::vector<TItemMenuExportacao> Itens;
    TEscritorGrade EscritorGrade;  // on the grid page; empty when the grid does not export it
    // The report page's engine (a "document" kind of the tasks); Nenhum when the report
    // does not export it.
    ombrix::relatorio::TMotorDocumento Motor = ombrix::relatorio::TMotorDocumento::Nenhum;
    TEscritaCubo Cubo = TEscritaCubo::Nenhuma;
    // Asked before writing: the spreadsheet row warning, the text-export options (client
    // edition), the data-access check of the dBase components.
    bool AvisoPlanilha = false;
    bool OpcoesTexto = false;
    bool AcessoDados = false;
    // The task's format letter (FORSAL, FORMAI), its caption in the task editor's combos
    // and its place there; no letter when tasks do not offer the kind.
    QChar LetraTarefa;
    QString LegendaTarefa;
    int PosicaoTarefa = 1000;

    // Exported from a report page by a task (else from the grid or the cube).
    bool Documento() const { return Motor != ombrix::relatorio::TMotorDocumento::Nenhum; }
};

class TRegistroFormatos
{
public:
    TRegistroFormatos() = default;
    explicit TRegistroFormatos(std::vector<TFormatoExportacao> Linhas) : m_linhas(std::move(Linhas)) {}

    const std::vector<TFormatoExportacao> &Linhas() const { return m_linhas; }
    void Acrescente(TFormatoExportacao Linha) { m_linhas.push_back(std::move(Linha)); }

    // The row of a code or extension ("XLS", ".xls"; letter case ignored); null when none.
    const TFormatoExportacao *DoCodigo(const QString &Codigo) const;
    // The row of the file's extension; null when none.
    const TFormatoExportacao *DoArquivo(const QString &Caminho) const;
    // The row of a task's format letter (its first character after blanks, any case).
    const TFormatoExportacao *DaLetra(const QString &Letra) const;
    // The rows that tasks offer, in the order of the task editor's combos.
    std::vector<const TFormatoExportacao *> FormatosTarefa() const;

private:
    std::vector<TFormatoExportacao> m_linhas;
};

// The kinds of the suite.
const TRegistroFormatos &FormatosExportacao();
