#include "core/qvfimage.h"

TfrmImage &TfrmImage::Instancia()
{
    static TfrmImage imagens;
    return imagens;
}

QStringList TfrmImage::NomesBotoes()
{
    return {QStringLiteral("ABRE"),     QStringLiteral("MAIS"),     QStringLiteral("SALVA"),   QStringLiteral("NOVO"),
            QStringLiteral("AVANCA"),   QStringLiteral("ESQUERDA"), QStringLiteral("DIREITA"), QStringLiteral("ACIMA"),
            QStringLiteral("ABAIXO"),   QStringLiteral("GRAFICO1"), QStringLiteral("GRAFICO2"), QStringLiteral("INICIO"),
            QStringLiteral("CHAVE"),    QStringLiteral("BINOCULOS"), QStringLiteral("EDITA")};
}

QIcon TfrmImage::Botao(const QString &Nome) const { return il_Botoes.value(NomesBotoes().indexOf(Nome)); }

TfrmImage::TfrmImage() = default;
