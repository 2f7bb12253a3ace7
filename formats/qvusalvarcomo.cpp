#include "formats/qvusalvarcomo.h"

#include <QFileInfo>

TAcaoSalvar AcaoSalvarComo(int Pagina, const QString &Extensao)
{
    const QString e = Extensao.toUpper();
    if (e == QLatin1String(".SQL"))
        return TAcaoSalvar::UltimaSql;
    if (Pagina == 12) {
        if (e == QLatin1String(".XLS"))
            return TAcaoSalvar::PlanilhaCubo;
        if (e == QLatin1String(".JPEG"))
            return TAcaoSalvar::GraficoCuboJpeg;
        return TAcaoSalvar::Formato;
    }
    if (Pagina == 10)
        return EhExportacaoRelatorio(e) ? TAcaoSalvar::Relatorio : TAcaoSalvar::Formato;
    if (e == QLatin1String(".DBF"))
        return TAcaoSalvar::Dbf;
    if (e == QLatin1String(".DAT"))
        return TAcaoSalvar::TabelaLocal;
    if (e == QLatin1String(".TXT"))
        return TAcaoSalvar::TextoGrade;
    if (e == QLatin1String(".XLS"))
        return TAcaoSalvar::SylkGrade;
    if (e == QLatin1String(".HTM"))
        return TAcaoSalvar::HtmlGrade;
    if (e == QLatin1String(".XML"))
        return TAcaoSalvar::XmlDados;
    return TAcaoSalvar::Formato;
}

bool EhExportacaoRelatorio(const QString &Extensao)
{
    static const QStringList e = {QStringLiteral(".XLS"), QStringLiteral(".BMP"), QStringLiteral(".JPEG"),
                                  QStringLiteral(".GIF"), QStringLiteral(".HTM"), QStringLiteral(".RTF"),
                                  QStringLiteral(".PDF"), QStringLiteral(".EMF"), QStringLiteral(".WMF")};
    return e.contains(Extensao.toUpper());
}

bool PerguntaPlanilhaGrande(qint64 Linhas)
{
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
    static const QStringList porPagina = {QStringLiteral(".BMP"), QStringLiteral(".HTM"), QStringLiteral(".JPEG"),
                                          QStringLiteral(".GIF"), QStringLiteral(".EMF"), QStringLiteral(".WMF")};
    return QStringLiteral("Arquivo Gerado: ") + base
           + (porPagina.contains(ext.toUpper()) ? QStringLiteral("????") : QString()) + ext;
}

QString ExtensaoDoItem(const QString &NomeItem)
{
    const QString resto = NomeItem.mid(2);
    int i = int(resto.size()) - 1;
    while (i >= 0 && !resto[i].isLower())
        --i;
    return resto.mid(i + 1);
}

QList<int> PaginasDoTag(int Tag)
{
    QList<int> r;
    const QString t = QString::number(Tag);
    // Pages are 1 or 2 digits; the first page of the tag may have one digit.
    int pos = t.size() % 2;
    if (pos == 1)
        r << t.left(1).toInt();
    for (; pos + 2 <= t.size(); pos += 2)
        r << t.mid(pos, 2).toInt();
    return r;
}

QString FiltroSalvarFormato(int Pagina, const QString &Descricao, const QString &Extensao, bool PacoteAberto)
{
    QString tipos;
    if (Pagina == 8)
        tipos = QStringLiteral("dBase IV|*.DBF|Texto|*.TXT|Excel|*.XLS|XML|*.XML|Pagina Web|*.HTM|Arquivo SQL|*.SQL");
    else if (Pagina == 10)
        tipos = QStringLiteral("Excel|*.XLS|Windows Bitmap|*.BMP|JPEG|*.JPEG|Pagina Web|*.HTM|Rich Text|*.RTF|"
                               "Acrobat|*.PDF|Gif Image File|*.GIF|Enhanced MetaFile|*.EMF|Windows Metafile|*.WMF|"
                               "Arquivo SQL|*.SQL");
    else if (Pagina == 12)
        tipos = QStringLiteral("Excel|*.XLS|Imagem JPEG|*.JPEG|Arquivo SQL|*.SQL");
    if (PacoteAberto)
        return tipos;
    const QString formatos = Pagina == 8 || Pagina == 10 || Pagina == 12
                                 ? QStringLiteral("OMBRIX BI Formato|*.QVF|OMBRIX Selvane|*.QVD")
                                 : Descricao + QStringLiteral("|*.") + Extensao;
    return tipos.isEmpty() ? formatos : formatos + QLatin1Char('|') + tipos;
}

QStringList EntradasFiltroDialogo(const QString &Filtro)
{
    const QStringList partes = Filtro.split(QLatin1Char('|'));
    QStringList r;
    for (int i = 0; i + 1 < partes.size(); i += 2)
        r << partes[i] + QStringLiteral(" (") + partes[i + 1] + QLatin1Char(')');
    return r;
}
