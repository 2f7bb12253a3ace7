#pragma once
// The shared image lists of the workstation's forms (the image holder of the main form):
// made once, on first use, and never shown. Each list is indexed as the forms expect
// (the button images in the order of NomesBotoes, the run tree's images by number).
//
// A picture comes from the desktop's icon theme when it has one that fits, else from the
// style's standard icons, else it is drawn here; every entry has exactly its list's size.
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QStringList>

class QAbstractButton;
class QWidget;

// Numbers of il_ImagensAtivas (and of its disabled twin il_ImagesInativas).
namespace ImagemAtiva {
// The main tool bar, in the order of its buttons.
constexpr int Conexao = 0;
constexpr int Novo = 1;
constexpr int Editar = 2;
constexpr int Salvar = 3;
constexpr int Email = 4;
constexpr int Iniciar = 5;
constexpr int Voltar = 6;
constexpr int Wizard = 7;
constexpr int Avancar = 8;
constexpr int Imprimir = 9;
// The run tree: the login line, a task or action that failed, a message by kind (error
// and warning share one), and a task's own line.
constexpr int Logon = 21;
constexpr int FalhaTarefa = 22;
constexpr int ErroAviso = 25;
constexpr int Informacao = 26;
constexpr int Pergunta = 27;
constexpr int Tarefa = 28;
constexpr int EmailEnfileirado = 29;
// Grid titles and search buttons.
constexpr int ColunaNr = 24;
constexpr int RemoveBuscas = 34;
constexpr int ColunaComparacao = 36;
constexpr int Quantidade = 37;
} // namespace ImagemAtiva

// Numbers of il_Icones: the format library's (see also formats/qvubiblioteca.h), then
// general ones.
namespace ImagemIcone {
constexpr int Pasta = 0;        // a folder
constexpr int PastaAberta = 1;  // the selected folder
constexpr int FormatoQVM = 2;
constexpr int FormatoQVF = 3;
constexpr int PacoteQVD = 4;
constexpr int Tarefas = 5;      // scheduled tasks
constexpr int Tabela = 6;
constexpr int Campo = 7;
constexpr int Filtro = 8;
constexpr int Ordem = 9;
constexpr int Sintese = 10;
constexpr int CurvaABC = 11;
constexpr int Grafico = 12;
constexpr int Relatorio = 13;
constexpr int Cubo = 14;
constexpr int Usuario = 15;
constexpr int Quantidade = 16;
} // namespace ImagemIcone

class TfrmImage
{
public:
    // The program's one image holder (built on first use; needs the application object,
    // and goes with it).
    static const TfrmImage &Instancia();

    // Pictures of the wizard steps, 137 x 118: picture n goes with help sheet n (tables,
    // fields, filters, order, synthesis, ABC).
    QList<QPixmap> il_ImageListWizard;
    // 16 x 16: tool bars and the run tree (numbers in ImagemAtiva).
    QList<QIcon> il_ImagensAtivas;
    // 16 x 16: disabled images of the main tool bar, one for each of il_ImagensAtivas.
    QList<QIcon> il_ImagesInativas;
    // 16 x 16: the format library's tree and list, and other icons (numbers in ImagemIcone).
    QList<QIcon> il_Icones;
    // 32 x 16 button images, in the order of NomesBotoes ("ABRE" is 0, "EDITA" 14).
    QList<QIcon> il_Botoes;
    // 16 x 16: images of the result grid's titles: 0 to 8 the ascending order levels 1 to
    // 9, 9 to 17 the descending ones.
    QList<QIcon> il_TituloGrid;

    // The names of the button images, in list order.
    static QStringList NomesBotoes();
    // The button image of that name (an empty icon for an unknown name).
    QIcon Botao(const QString &Nome) const;

    // The icon of a tree node with an image and a selected image of il_Icones.
    QIcon Icone(int Imagem, int Selecionada) const;
    // A tool bar image: il_ImagensAtivas[Indice], shown as il_ImagesInativas[Indice] when
    // its button is disabled.
    QIcon ImagemBarra(int Indice) const;
    // The about box's background picture.
    static QPixmap FundoSobre(const QSize &Tamanho);

private:
    TfrmImage();
};

// Gives the main form's tool bar buttons their images, keeping their captions beside them:
// Botoes holds them in the order of ImagemAtiva (Conexao to Imprimir); a null one is
// skipped.
void ColocaImagensBarra(const QList<QAbstractButton *> &Botoes);
