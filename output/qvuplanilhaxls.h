#pragma once
// Excel 97-2003 workbooks (BIFF8 inside an OLE2 compound file): the ".XLS" of a report
// page and of the cube page. Cells are given by position; the writer makes one sheet.
#include <QByteArray>
#include <QColor>
#include <QString>
#include <QVariant>
#include <vector>

namespace ombrix::planilha {

struct TCelulaXls {
    int Linha = 0, Coluna = 0;  // from 0
    QVariant Valor;             // text, number (int, double), date or date-time; null: empty
    bool Negrito = false;
    QColor CorFundo;            // invalid: none
    QString Mascara;            // number format ("#,##0.00"); empty: general
    // The cell's own font (empty name: the sheet's Arial 10), its text colour (invalid:
    // automatic) and thin borders on its four sides.
    QString Fonte;
    int TamanhoFonte = 10;      // points
    QColor CorTexto;
    bool Bordas = false;
};

struct TPlanilhaXls {
    QString Nome = QStringLiteral("Plan1");
    std::vector<TCelulaXls> Celulas;
    std::vector<double> LargurasColunas;  // characters; empty: default widths
};

// Writes the sheets as one workbook into Arquivo (written aside and renamed over it, so a
// failure leaves no half-written file under the name). False with Erro set on failure.
bool GraveXls(const QString &Arquivo, const std::vector<TPlanilhaXls> &Planilhas, QString *Erro = nullptr);

// The bytes of that workbook (an OLE2 compound file holding the "Workbook" stream).
QByteArray LivroXls(const std::vector<TPlanilhaXls> &Planilhas);

} // namespace ombrix::planilha
