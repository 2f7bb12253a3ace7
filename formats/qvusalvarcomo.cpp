/*
 * Decides what the save command does for a wizard page and target extension, using the
 * export-format registry, and builds the texts and file-dialog filter around saving. Each function
 * is independent and returns a value; none writes a file.
 */
#include "formats/qvusalvarcomo.h"

#include "output/qvuformatosexportacao.h"

#include <QFileInfo>

// Checks run in order. An unknown extension or an analysis kind gives Formato, then a statement
// kind gives UltimaSql. Page 12 chooses by the kind's cube writer and page 10 by whether it is a
// report document. Any other page exports the grid only when the kind has a grid writer.
TAcaoSalvar AcaoSalvarComo(int Pagina, const QString &Extensao)
{
    const TFormatoExportacao *f = FormatosExportacao().DoCodigo(Extensao);
    if (!f || f->Analise)
        return TAcaoSalvar::Formato;
    if (f->Instrucao)
        return TAcaoSalvar::UltimaSql;
    if (Pagina == 12) {
        switch (f->Cubo) {
        case TEscritaCubo::Planilha: return TAcaoSalvar::PlanilhaCubo;
        case TEscritaCubo::Grafico: return TAcaoSalvar::GraficoCuboJpeg;
        case TEscritaCubo::Nenhuma: return TAcaoSalvar::Formato;
        }
    }
    if (Pagina == 10)
        return f->Documento() ? TAcaoSalvar::Relatorio : TAcaoSalvar::Formato;
    return f->EscritorGrade ? TAcaoSalvar::Grade : TAcaoSalvar::Formato;
}

bool PerguntaPlanilhaGrande(qint64 Linhas)
{
    // The limit is strict: 65539 rows pass without asking, 65540 ask.
    return Linhas > 65539;
}

QString TextoPlanilhaGrande()
{
    return QStringLiteral("O Excel não suporta planilhas com grande quantidade de registro. \r\nEsta exportação pode "
                          "não funcionar corretamente.\r\nDeseja continuar mesmo assim?");
}

QString TextoArquivoGerado(const QString &Caminho)
{
    const QFileInfo f(Caminho);
    const QString ext = f.suffix().isEmpty() ? QString() : QLatin1Char('.') + f.suffix();
    const QString base = Caminho.left(Caminho.size() - ext.size());
    const TFormatoExportacao *formato = FormatosExportacao().DoCodigo(ext);
    const bool porPagina = formato && ombrix::relatorio::UmArquivoPorPagina(formato->Motor);
    return QStringLiteral("Arquivo Gerado: ") + base + (porPagina ? QStringLiteral("????") : QString()) + ext;
}

QString FiltroSalvarFormato(int Pagina, const QString &Descricao, const QString &Extensao, bool PacoteAberto)
{
    QStringList pares;
    bool analise = false;
    for (const TFormatoExportacao &f : FormatosExportacao().Linhas())
        for (const auto &[pagina, legenda] : f.Filtro) {
            // With a package open, analysis kinds are skipped, so Descricao is never put first
            // then either.
            if (pagina != Pagina || (PacoteAberto && f.Analise))
                continue;
            analise = analise || f.Analise;
            pares << legenda << QStringLiteral("*.") + f.Codigo;
        }
    if (!analise && !PacoteAberto)
        pares = QStringList{Descricao, QStringLiteral("*.") + Extensao} + pares;
    return pares.join(QLatin1Char('|'));
}

QStringList EntradasFiltroDialogo(const QString &Filtro)
{
    // Items are read in pairs; a trailing odd item is ignored. "Texto|*.TXT|Planilha|*.XLS" gives
    // "Texto (*.TXT)" and "Planilha (*.XLS)".
    const QStringList partes = Filtro.split(QLatin1Char('|'));
    QStringList r;
    for (int i = 0; i + 1 < partes.size(); i += 2)
        r << partes[i] + QStringLiteral(" (") + partes[i + 1] + QLatin1Char(')');
    return r;
}
