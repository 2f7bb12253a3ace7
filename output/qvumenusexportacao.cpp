#include "output/qvumenusexportacao.h"

#include "core/qvumensageiro.h"

#include <algorithm>

const std::vector<TItemMenuExportacao> &ItensSalvaFormato()
{
    static const std::vector<TItemMenuExportacao> itens{
        {"pmQVF", QStringLiteral("Ombrix BI Formato"), 81012},
        {"pmWizard", QStringLiteral("Ombrix BI Formato (Posição Wizard)"), 81012},
        {"pmQVD", QStringLiteral("Ombrix Selvane"), 81012},
        {"pmUltimaSQL", QStringLiteral("Última SQL"), 14},
        {"pmDBF", QStringLiteral("DBase IV"), 8},
        {"pmTXT", QStringLiteral("Texto"), 8},
        {"pmXML", QStringLiteral("XML"), 8},
        {"pmXLS", QStringLiteral("Excel"), 81012},
        {"pmBMP", QStringLiteral("Windows Bitmap"), 10},
        {"pmJPEG", QStringLiteral("Imagem JPEG (Nome definido em tempo de execução)"), 1012},
        {"pmHTM", QStringLiteral("Pagina Web"), 810},
        {"pmRTF", QStringLiteral("Rich Text"), 10},
        {"pmPDF", QStringLiteral("Acrobat"), 10},
        {"pmGIF", QStringLiteral("Gif Image File"), 10},
        {"pmEMF", QStringLiteral("Enhanced MetaFile"), 10},
        {"pmWMF", QStringLiteral("Windows Metafile"), 10},
        {"pmSQL", QStringLiteral("Arquivo SQL"), 81012},
        {"N8", QStringLiteral("-"), 8},
        {"pmSAC", QStringLiteral("Exportar para SAC"), 8}};
    return itens;
}

const std::vector<TItemMenuExportacao> &ItensEnviaEmail()
{
    static const std::vector<TItemMenuExportacao> itens{
        {"pmEmailQVD", QStringLiteral("Ombrix Selvane"), 81012}, {"pmEmailUltimaSQL", QStringLiteral("Última SQL"), 14},
        {"pmEnvioDBF", QStringLiteral("DBase IV"), 8},           {"pmEmailTXT", QStringLiteral("Texto"), 8},
        {"pmEmailXML", QStringLiteral(" XML"), 8},               {"pmEmailXLS", QStringLiteral("Excel"), 81012},
        {"pmEmailRTF", QStringLiteral("Rich Text"), 10},         {"pmEmailPDF", QStringLiteral("Acrobat"), 10},
        {"pmEmailSQL", QStringLiteral("Arquivo SQL"), 81012}};
    return itens;
}

QList<int> PaginasTag(int Tag)
{
    QString d = QString::number(std::max(0, Tag));
    if (d.size() % 2)
        d.prepend(QLatin1Char('0'));
    QList<int> paginas;
    for (int i = 0; i + 1 < d.size() && paginas.size() < 6; i += 2)
        paginas << d.mid(i, 2).toInt();
    return paginas;
}

bool ItemNaPagina(int Tag, int Pagina) { return PaginasTag(Tag).contains(Pagina); }

QString CodigoFormatoItem(const QString &NomeItem)
{
    qsizetype ultima = 0;  // 1-based position of the last lower-case letter
    for (qsizetype i = 0; i < NomeItem.size(); ++i)
        if (NomeItem.at(i).isLower())
            ultima = i + 1;
    const qsizetype inicio = ultima < 3 ? 2 : ultima;  // 0-based start of the code
    return NomeItem.mid(inicio, 50);
}

int IndiceFiltro(const QString &Filtro, const QString &Extensao)
{
    const QStringList partes = Filtro.split(QLatin1Char('|'));
    const QString mascara = QStringLiteral("*.") + Extensao;
    for (qsizetype k = partes.size() - 1; k >= 0; --k)
        if (k % 2 == 1 && partes.at(k) == mascara)
            return int((k + 1) / 2);
    return 0;
}

int EscolhaColunasChave(const QStringList &Campos, const QStringList &Legendas, QStringList &Chaves, QString &Assunto,
                        const TDialogoChavesCliente &Dialogo, TMensageiro &Mensageiro)
{
    if (Campos.size() != Legendas.size()) {
        Mensageiro.Mensagem(TTipoMensagem::Erro, QStringLiteral("Número de colunas deve ser igual ao número de descritivos"),
                            QStringLiteral("Erro"));
        return 0;
    }
    QStringList origem, destino;
    for (qsizetype i = 0; i < Campos.size(); ++i)
        if (!Chaves.contains(Campos.at(i)))
            origem << Legendas.at(i);
    origem.sort();
    for (const QString &k : Chaves) {
        const qsizetype i = Campos.indexOf(k);
        if (i >= 0)
            destino << Legendas.at(i);
    }
    Dialogo.Prepare(origem, destino, Assunto);
    const int resultado = Dialogo.Execute();
    if (resultado != 1 && resultado != 8)
        return resultado;
    Assunto = Dialogo.Assunto();
    Chaves.clear();
    const QStringList escolhidas = Dialogo.Destino();
    if (escolhidas.size() == 2) {
        for (const QString &l : escolhidas)
            Chaves << Campos.at(Legendas.indexOf(l));
    } else if (Dialogo.DevolvaDestino) {
        Dialogo.DevolvaDestino();
    }
    return resultado;
}
