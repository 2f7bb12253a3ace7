#pragma once
// The format library on disk: the folder tree below the library root and the saved
// formats of one folder. Folders are read in name order (ignoring case); hidden entries
// are skipped. The library page (formats/qvfpaginas_formatos.h) shows what this reads.
#include <QList>
#include <QString>
#include <QStringList>

// The image numbers of the library (indices of the image store's icon list).
namespace ImagemBiblioteca {
constexpr int Pasta = 1;       // a folder node (selected image)
constexpr int FormatoQVM = 2;
constexpr int FormatoQVF = 3;
constexpr int PacoteQVD = 4;
constexpr int Tarefas = 5;     // the scheduled-tasks node
} // namespace ImagemBiblioteca

// The default sub-folders that a new library root gets.
QStringList PastasPadraoBiblioteca();

// The sub-folders of Pasta (names only), in name order ignoring case; hidden ones are
// left out.
QStringList SubPastasBiblioteca(const QString &Pasta);

// Creates the root (with its missing parents) and the default sub-folders below it.
// True when every one of them is a folder afterwards.
bool CriaPastasPadraoBiblioteca(const QString &Raiz);

// The image of a file by its extension ".QVF", ".QVM" or ".QVD" (any case); -1 when the
// file is not a format.
int ImagemArquivoFormato(const QString &NomeArquivo);

// One saved format of a folder, as the file list shows it.
struct TArquivoFormato {
    QString Nome;     // the file name without its extension
    QString Data;     // the modification date as a short date, "Erro" when unreadable
    QString Caminho;  // the full path
    int Imagem = -1;
};

// The formats lying in Pasta (not below it), in name order ignoring case: regular files
// only (a link to one is listed, a link to a device is not). Writes the
// "LeDiretorio" lines of the diagnostic log.
QList<TArquivoFormato> FormatosDaPasta(const QString &Pasta);
