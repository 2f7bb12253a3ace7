#pragma once
// The one way the suite opens a file to read it (analyses, packages, ini and connection
// files, exchange files, attachments, images), the counterpart of the one writer
// (platform/gravacao.h).
//
// Any file may come from a stranger, a shared folder or a careless hand: a name may lead to
// a pipe (whose opening waits for a writer for ever), a device (which may never end, as
// /dev/zero), a folder or a socket. So the file is opened without waiting (O_NONBLOCK) and
// the opened descriptor itself is checked (fstat): only a regular file is read, whatever
// the name was (a symbolic link to a regular file is fine; to a device it is refused). The
// reader's own limit bounds the size before a byte is read, and a reading that takes
// longer stops when the program is asked to end (SIGTERM and friends, platform/sinais.h).
// Anything else refuses the file with a reason that names it.
#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class QFile;

namespace ombrix {

// An opened file, checked and bounded. Its descriptor stays open while the object lives,
// so what is read is the file checked, whatever happens to its name meanwhile.
class LeituraArquivo
{
public:
    // Opens Caminho and checks it: a regular file of at most MaximoBytes bytes.
    explicit LeituraArquivo(const QString &Caminho, qint64 MaximoBytes);
    ~LeituraArquivo();
    LeituraArquivo(const LeituraArquivo &) = delete;
    LeituraArquivo &operator=(const LeituraArquivo &) = delete;

    // The file may be read.
    bool Valida() const;
    // Why not, in a sentence that names the file:
    // "O arquivo \"/x/a.QVF\" não pode ser lido: não é um arquivo comum (é um pipe)."
    QString Erro() const;
    // The reason alone ("não é um arquivo comum (é um pipe)"), for a caller whose own
    // message names the file.
    QString Motivo() const;
    QString Caminho() const;
    // The size found when the file was opened.
    qint64 Tamanho() const;
    // The opened descriptor (-1 when refused): for a library that reads by name, through
    // /proc/self/fd (see the table store's opening of a stranger's file).
    int Descritor() const;

    // The file as a read-only device, for readers that walk it (the archive reader): at
    // the start, seekable. Its reader asks EncerramentoPorSinalPedido() between its blocks.
    QFile &Dispositivo();

    // Reads the whole file (at most the bound: a file that grew past it since it was
    // opened is refused), asking between blocks (of 1 MB) whether the program was asked to
    // end: a file read in one block is read whole also during an orderly end.
    // Empty, with Erro set, on a refusal.
    std::optional<QByteArray> LeiaTudo();

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

// The whole file at once, or nothing with the reason (naming the file) in *Erro.
std::optional<QByteArray> LeiaArquivo(const QString &Caminho, qint64 MaximoBytes, QString *Erro = nullptr);

// Copies Origem (read as above, at most MaximoBytes) to Destino through the one writer
// (the earlier file at Destino stays when anything fails), asking between blocks whether
// the program was asked to end. False, with the reason naming the file in *Erro.
bool CopieArquivo(const QString &Origem, const QString &Destino, qint64 MaximoBytes, QString *Erro = nullptr);

// Whether a name leads to a regular file that could be read (a symbolic link is
// followed); asks nothing of the file itself. For listings that show files to open.
bool EhArquivoComum(const QString &Caminho);

// What a reading stopped by the program's end says.
QString TextoLeituraInterrompida();

} // namespace ombrix
