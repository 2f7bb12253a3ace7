#pragma once
// The one writer of every file the suite writes for the user (analyses, packages, exports,
// ini and connection files, scripts, saved statements).
//
// The bytes go to a temporary file beside the target. Every write is checked whole (a
// write the system takes in part is followed by another for the rest, which then tells
// the system's reason), the file is flushed and synced to the disk, and only then renamed
// over the target. A target that exists and is not a regular file (a device, a pipe, a
// folder, a socket) is refused before anything is written. On any failure the temporary
// file is removed, the earlier file at the target stays as it was, and the system's reason
// is kept ("No space left on device") for the caller to tell. The temporary file is held
// locked while the writing lives: what a killed writer left is removed by the next writing
// in that folder (RemovaTemporariosAbandonados).
//
// A target that is a symbolic link is written through: the file it names is replaced and
// the link stays. A replaced file keeps its permissions (and, for the super-user, its
// owner); a new one gets the usual ones (0666 less the umask), or the owner's alone for a
// file that holds secrets.
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace ombrix {

enum class AcessoArquivo {
    Comum,    // as the umask gives (or as the replaced file had)
    Privado,  // the owner alone (0600), also when the replaced file had more
};

// What a node that is no regular file is, in a refusal's words ("é um pipe"), from its
// st_mode.
QString TextoTipoNo(unsigned int Modo);

// Why nothing may be written at Alvo: it exists and is no regular file ("... não é um
// arquivo comum: é um dispositivo"). Empty when a file can be tried there.
QString MotivoAlvoRecusado(const QString &Alvo);

// A file written on its own (the rename over the target is the last step, Conclua).
class GravacaoArquivo
{
public:
    // Starts the writing: checks the target and creates the temporary file beside it.
    // Erro() says why when that failed (Valida() is false then).
    explicit GravacaoArquivo(const QString &Alvo, AcessoArquivo Acesso = AcessoArquivo::Comum);
    // Not concluded: the temporary file goes, the target stays as it was.
    ~GravacaoArquivo();
    GravacaoArquivo(const GravacaoArquivo &) = delete;
    GravacaoArquivo &operator=(const GravacaoArquivo &) = delete;

    // Nothing failed so far.
    bool Valida() const;
    // The reason of the first failure (the system's text), empty while none.
    QString Erro() const;
    // Marks the writing failed with a reason of the caller's (the first reason stays).
    void Falha(const QString &Motivo);
    // The path written: the target, or the file its symbolic link names.
    QString Alvo() const;

    // The temporary file (write-only, without a buffer of its own, seekable): a write it
    // does not take whole returns -1 and fails the writing. For writers that take a device
    // (images, PDF, the archive packer).
    QIODevice &Dispositivo();
    // Writes every byte; false (Erro set) when the system refused one.
    bool Grave(QByteArrayView Bytes);

    // Flushes, syncs and closes the temporary file, each step checked, then renames it
    // over the target. False, with the reason in Erro, when any step failed: the temporary
    // file is gone and the target is as it was.
    bool Conclua();

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

// Writes the whole file at once. False, with the system's reason in *Erro.
bool GraveArquivo(const QString &Alvo, QByteArrayView Bytes, QString *Erro = nullptr,
                  AcessoArquivo Acesso = AcessoArquivo::Comum);
// The same, the bytes written by Escreve on the temporary file (false from it: failed,
// with the reason the device or Escreve gave).
bool GraveArquivo(const QString &Alvo, const std::function<bool(QIODevice &)> &Escreve, QString *Erro = nullptr,
                  AcessoArquivo Acesso = AcessoArquivo::Comum);

// Removes the temporary files (".ombrix-<12 hex digits>.tmp") that writers killed before
// their rename left in Pasta: a living writer holds its own locked (flock) from the moment
// it made it, and one younger than IdadeMinimaSegundos may not hold it yet. Every writing
// does this in its target's folder before it starts. Gives how many went.
int RemovaTemporariosAbandonados(const QString &Pasta, int IdadeMinimaSegundos = 5);

// Sends a file written by other means (a table store that writes by name) down to the
// disk. False, with the system's reason in *Erro.
bool SincronizeArquivo(const QString &Caminho, QString *Erro = nullptr);

// The system's text of an error number ("No space left on device").
QString TextoErroSistema(int Numero);

} // namespace ombrix
