/*
 * Defines the suite's export formats as one static table, built once on first use from the rows
 * that linhas() appends in order. Each row ties a file extension to its save-dialog filters and
 * menu items, to its writers (a grid writer function or a report engine), to the questions asked
 * before writing, and to an optional task letter. The grid writers take a TFonteExportacao; most
 * of them go through porLinhas, which shows the grid's dataset as rows. TRegistroFormatos looks
 * rows up by code, by file extension or by task letter, and lists the task formats in their combo
 * order.
 */
#include "output/qvuformatosexportacao.h"

#include "core/qvumensageiro.h"
#include "output/qvuexportadados.h"
#include "output/qvuexportagrade.h"
#include "output/qvuexporte.h"
#include "platform/dataset/dataset.h"
#include "platform/erro.h"

#include <QFileInfo>

#include <algorithm>

using ombrix::relatorio::TMotorDocumento;

namespace {

// Normalises a code or extension: " .xls " gives "XLS". Only one leading dot is removed, so
// "..XLS" gives ".XLS", which matches no row.
QString codigo(QString c)
{
    c = c.trimmed().toUpper();
    if (c.startsWith(QLatin1Char('.')))
        c.remove(0, 1);
    return c;
}

// Keeps the text of the last message (the data-access check's answer).
struct TUltimaMensagem : TMensageiro {
    QString Texto;
    // Always answers true and keeps only the text; the type and title are ignored, and each
    // message replaces the one before.
    bool Mensagem(TTipoMensagem, const QString &Mensagem, const QString &) override
    {
        Texto = Mensagem;
        return true;
    }
};

// The dBase export of the result: the local-table routine's dBase kind; the files written,
// or none with the reason in Erro.
QStringList exporteDBF(ombrix::dataset::Dataset &Dados, const QString &Caminho, QString *Erro)
{
    TResultadoExporte r;
    TUltimaMensagem verificacao;
    try {
        // A false return with no message leaves Erro empty; an empty list is what tells the caller
        // the export failed.
        if (ExecuteExporteParaDBF(Dados, Caminho, &r, &verificacao))
            return r.Arquivos;
        if (Erro)
            *Erro = verificacao.Texto;
    } catch (const ombrix::Erro &e) {
        if (Erro)
            *Erro = e.mensagem();
    }
    return {};
}

// The grid writers read the result through the row interface.
template <class Escrita> TEscritorGrade porLinhas(Escrita escrita)
{
    // The writer is captured by value, so the function outlives its argument. Fonte.Resultado is
    // dereferenced without a check and must not be null.
    return [escrita](const TFonteExportacao &Fonte, const QString &Caminho, QString *Erro) {
        const ombrix::dataset::DatasetRows linhas(*Fonte.Resultado);
        return escrita(linhas, Caminho, Fonte, Erro);
    };
}

// Analise stays false on items built here.
TItemMenuExportacao salvar(const char *Nome, const QString &Legenda, int Tag, int Posicao)
{
    return {TMenuExportacao::Salvar, QString::fromLatin1(Nome), Legenda, Tag, Posicao};
}

TItemMenuExportacao email(const char *Nome, const QString &Legenda, int Tag, int Posicao)
{
    return {TMenuExportacao::Email, QString::fromLatin1(Nome), Legenda, Tag, Posicao};
}

// Each row is filled through f right after linha returns it and never after the next linha call,
// because a later emplace_back may move the vector's elements.
std::vector<TFormatoExportacao> linhas()
{
    using R = const ombrix::dataset::Rows &;
    std::vector<TFormatoExportacao> l;
    l.reserve(32);
    // Appends a default row and returns it for filling; only the code is set here.
    auto linha = [&l](const char *Codigo) -> TFormatoExportacao & {
        l.emplace_back();
        l.back().Codigo = QString::fromLatin1(Codigo);
        return l.back();
    };
    auto tarefa = [](TFormatoExportacao &f, char Letra, const char *Legenda, int Posicao) {
        f.LetraTarefa = QLatin1Char(Letra);
        f.LegendaTarefa = QString::fromUtf8(Legenda);
        f.PosicaoTarefa = Posicao;
    };
    // The pages that a Tag of 81012 stands for, given one filter entry each.
    const QList<int> paginas{8, 10, 12};

    // The registry's order is the order of the save dialog's filter.
    TFormatoExportacao *f = &linha("QVF");
    f->Analise = true;
    for (int p : paginas)
        f->Filtro.push_back({p, QStringLiteral("OMBRIX BI Formato")});
    // Tag 81012 shows the item on pages 8, 10 and 12, the same pages as the filter entries above.
    f->Itens = {salvar("pmQVF", QStringLiteral("Ombrix BI Formato"), 81012, 1)};

    f = &linha("QVD");
    f->Analise = true;
    for (int p : paginas)
        f->Filtro.push_back({p, QStringLiteral("OMBRIX Selvane")});
    f->Itens = {salvar("pmQVD", QStringLiteral("Ombrix Selvane"), 81012, 3),
                email("pmEmailQVD", QStringLiteral("Ombrix Selvane"), 81012, 1)};
    // Task positions decide the combo order: XLS 1, BMP 2, JPEG 3, HTM 4, RTF 5, PDF 6, DBF 7, DB
    // 8, TXT 9, GIF 10, EMF 11, WMF 12, and this row, 13, comes last.
    tarefa(*f, 'N', "Quorvia Viewer (*.QVD)", 13);

    f = &linha("DBF");
    f->Filtro = {{8, QStringLiteral("dBase IV")}};
    f->Itens = {salvar("pmDBF", QStringLiteral("DBase IV"), 8, 5), email("pmEnvioDBF", QStringLiteral("DBase IV"), 8, 3)};
    // dBase reads the dataset directly, not through porLinhas.
    f->EscritorGrade = [](const TFonteExportacao &Fonte, const QString &Caminho, QString *Erro) {
        return exporteDBF(*Fonte.Resultado, Caminho, Erro);
    };
    // Marks the dBase row for the data-access check asked before writing.
    f->AcessoDados = true;
    tarefa(*f, 'D', "Dbase (*.DBF)", 7);

    // The local table file: written for a ".DAT" target typed in the save dialog; no menu
    // offers it.
    f = &linha("DAT");
    // No filter, menu item or task letter: this row is reached only through DoCodigo or DoArquivo.
    f->EscritorGrade = [](const TFonteExportacao &Fonte, const QString &Caminho, QString *Erro) {
        return ExporteTabelaLocal(*Fonte.Resultado, Caminho, Erro);
    };

    f = &linha("TXT");
    f->Filtro = {{8, QStringLiteral("Texto")}};
    f->Itens = {salvar("pmTXT", QStringLiteral("Texto"), 8, 6), email("pmEmailTXT", QStringLiteral("Texto"), 8, 4)};
    // Only the text writer reads the source's text options.
    f->EscritorGrade = porLinhas([](R Linhas, const QString &Caminho, const TFonteExportacao &Fonte, QString *Erro) {
        return ExporteTexto(Linhas, Caminho, Fonte.OpcoesTexto, Erro);
    });
    f->OpcoesTexto = true;
    tarefa(*f, 'T', "Texto (*.TXT)", 9);

    // The grid writes its spreadsheet in the SYLK form under the ".XLS" name; the report
    // page writes a real workbook.
    f = &linha("XLS");
    for (int p : paginas)
        f->Filtro.push_back({p, QStringLiteral("Excel")});
    f->Itens = {salvar("pmXLS", QStringLiteral("Excel"), 81012, 8), email("pmEmailXLS", QStringLiteral("Excel"), 81012, 6)};
    f->EscritorGrade = porLinhas([](R Linhas, const QString &Caminho, const TFonteExportacao &, QString *Erro) {
        return ExporteSylkGrade(Linhas, Caminho, Erro);
    });
    f->Motor = TMotorDocumento::XLS;
    f->Cubo = TEscritaCubo::Planilha;
    f->AvisoPlanilha = true;
    tarefa(*f, 'E', "Excel (*.XLS)", 1);

    f = &linha("XML");
    f->Filtro = {{8, QStringLiteral("XML")}};
    f->Itens = {salvar("pmXML", QStringLiteral("XML"), 8, 7), email("pmEmailXML", QStringLiteral(" XML"), 8, 5)};
    f->EscritorGrade = porLinhas([](R Linhas, const QString &Caminho, const TFonteExportacao &, QString *Erro) {
        return ExporteXmlDados(Linhas, Caminho, Erro);
    });

    f = &linha("BMP");
    f->Filtro = {{10, QStringLiteral("Windows Bitmap")}};
    f->Itens = {salvar("pmBMP", QStringLiteral("Windows Bitmap"), 10, 9)};
    f->Motor = TMotorDocumento::BMP;
    tarefa(*f, 'B', "Windows Bitmap (*.BMP)", 2);

    f = &linha("JPEG");
    // The same kind has a different filter caption on page 10 and on page 12.
    f->Filtro = {{10, QStringLiteral("JPEG")}, {12, QStringLiteral("Imagem JPEG")}};
    // Tag 1012 shows the item on pages 10 and 12 only.
    f->Itens = {salvar("pmJPEG", QStringLiteral("Imagem JPEG (Nome definido em tempo de execução)"), 1012, 10)};
    f->Motor = TMotorDocumento::JPEG;
    f->Cubo = TEscritaCubo::Grafico;
    tarefa(*f, 'J', "JPEG (*.JPEG)", 3);

    f = &linha("HTM");
    f->Filtro = {{8, QStringLiteral("Pagina Web")}, {10, QStringLiteral("Pagina Web")}};
    // Tag 810 covers pages 8 and 10, matching the two filter entries.
    f->Itens = {salvar("pmHTM", QStringLiteral("Pagina Web"), 810, 11)};
    f->EscritorGrade = porLinhas([](R Linhas, const QString &Caminho, const TFonteExportacao &Fonte, QString *Erro) {
        return ExporteHtmlGrade(Linhas, Caminho, Fonte.Titulo, Erro);
    });
    f->Motor = TMotorDocumento::HTML;
    tarefa(*f, 'W', "Pagina Web (*.HTM)", 4);

    f = &linha("RTF");
    f->Filtro = {{10, QStringLiteral("Rich Text")}};
    f->Itens = {salvar("pmRTF", QStringLiteral("Rich Text"), 10, 12), email("pmEmailRTF", QStringLiteral("Rich Text"), 10, 7)};
    f->Motor = TMotorDocumento::RTF;
    tarefa(*f, 'R', "Rich Text (*.RTF)", 5);

    f = &linha("PDF");
    f->Filtro = {{10, QStringLiteral("Acrobat")}};
    f->Itens = {salvar("pmPDF", QStringLiteral("Acrobat"), 10, 13), email("pmEmailPDF", QStringLiteral("Acrobat"), 10, 8)};
    f->Motor = TMotorDocumento::PDF;
    tarefa(*f, 'A', "Acrobat (*.PDF)", 6);

    f = &linha("GIF");
    f->Filtro = {{10, QStringLiteral("Gif Image File")}};
    f->Itens = {salvar("pmGIF", QStringLiteral("Gif Image File"), 10, 14)};
    f->Motor = TMotorDocumento::GIF;
    tarefa(*f, 'G', "Gif Image File (*.GIF)", 10);

    f = &linha("EMF");
    f->Filtro = {{10, QStringLiteral("Enhanced MetaFile")}};
    f->Itens = {salvar("pmEMF", QStringLiteral("Enhanced MetaFile"), 10, 15)};
    f->Motor = TMotorDocumento::EMF;
    tarefa(*f, '1', "Enhanced Metafile (*.EMF)", 11);

    f = &linha("WMF");
    f->Filtro = {{10, QStringLiteral("Windows Metafile")}};
    f->Itens = {salvar("pmWMF", QStringLiteral("Windows Metafile"), 10, 16)};
    f->Motor = TMotorDocumento::WMF;
    tarefa(*f, '2', "Windows Metafile (*.WMF)", 12);

    f = &linha("SQL");
    // Marks the row that saves the last query's statement, not a result.
    f->Instrucao = true;
    for (int p : paginas)
        f->Filtro.push_back({p, QStringLiteral("Arquivo SQL")});
    // Tag 14 shows the "Última SQL" items on page 14 only.
    f->Itens = {salvar("pmUltimaSQL", QStringLiteral("Última SQL"), 14, 4),
                salvar("pmSQL", QStringLiteral("Arquivo SQL"), 81012, 17),
                email("pmEmailUltimaSQL", QStringLiteral("Última SQL"), 14, 2),
                email("pmEmailSQL", QStringLiteral("Arquivo SQL"), 81012, 9)};

    // Tasks offer it; no page exports it, so the analysis is written under that name.
    f = &linha("DB");
    tarefa(*f, 'P', "Paradox (*.DB)", 8);
    return l;
}

} // namespace

// A linear scan in registry order returns the first row with the code. Empty text, such as the
// suffix of a path with no extension, gives null.
const TFormatoExportacao *TRegistroFormatos::DoCodigo(const QString &Codigo) const
{
    const QString c = codigo(Codigo);
    if (c.isEmpty())
        return nullptr;
    for (const TFormatoExportacao &f : m_linhas)
        if (f.Codigo == c)
            return &f;
    return nullptr;
}

const TFormatoExportacao *TRegistroFormatos::DoArquivo(const QString &Caminho) const
{
    // QFileInfo::suffix is the text after the last dot, so "relatorio.final.xls" gives "xls" and
    // finds the XLS row.
    return DoCodigo(QFileInfo(Caminho).suffix());
}

const TFormatoExportacao *TRegistroFormatos::DaLetra(const QString &Letra) const
{
    // Only the first character after blanks counts: "  d" gives "D", the DBF row, and "1" gives
    // the EMF row.
    const QString l = Letra.trimmed().left(1).toUpper();
    if (l.isEmpty())
        return nullptr;
    for (const TFormatoExportacao &f : m_linhas)
        if (!f.LetraTarefa.isNull() && f.LetraTarefa == l.at(0))
            return &f;
    return nullptr;
}

std::vector<const TFormatoExportacao *> TRegistroFormatos::FormatosTarefa() const
{
    std::vector<const TFormatoExportacao *> r;
    for (const TFormatoExportacao &f : m_linhas)
        if (!f.LetraTarefa.isNull())
            r.push_back(&f);
    // stable_sort keeps registry order among rows with the same PosicaoTarefa, such as the default
    // of 1000.
    std::stable_sort(r.begin(), r.end(), [](auto *a, auto *b) { return a->PosicaoTarefa < b->PosicaoTarefa; });
    return r;
}

const TRegistroFormatos &FormatosExportacao()
{
    // A function-local static, so the table is built on the first call only, and C++ makes that
    // first build thread-safe.
    static const TRegistroFormatos registro(linhas());
    return registro;
}
