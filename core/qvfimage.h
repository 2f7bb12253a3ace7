#pragma once
// The shared image lists of the workstation's forms (the image holder of the main form):
// made once, on first use, and never shown. Each list is indexed as the forms expect
// (the button images in the order of NomesBotoes, the run tree's images by number).
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStringList>

class TfrmImage
{
public:
    // The program's one image holder.
    static TfrmImage &Instancia();

    // Pictures of the wizard steps, 137 x 118: picture n goes with help sheet n.
    QList<QPixmap> il_ImageListWizard;
    // 16 x 16: tool bars and the run tree.
    QList<QIcon> il_ImagensAtivas;
    // 16 x 16: disabled images of the main tool bar.
    QList<QIcon> il_ImagesInativas;
    // 16 x 16: the format library's tree and list, and other icons.
    QList<QIcon> il_Icones;
    // 32 x 16 button images, in the order of NomesBotoes ("ABRE" is 0, "EDITA" 14).
    QList<QIcon> il_Botoes;
    // 16 x 16: images of the result grid's titles.
    QList<QIcon> il_TituloGrid;

    // The names of the button images, in list order.
    static QStringList NomesBotoes();
    // The button image of that name (an empty icon for an unknown name).
    QIcon Botao(const QString &Nome) const;

private:
    TfrmImage();
};
