#pragma once
// Files of one output (a document, its pages, a table with its memo file) are written
// aside, in a hidden folder beside the target, each through the suite's one writer
// (platform/gravacao.h: every write checked, synced), and moved over their names only when
// every one of them was written whole: a folder without write permission, a full disk, a
// bad file name or a target that is no regular file (a device, a pipe) end with a message
// and leave no half-written file under the target's name.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QIODevice;
class QTemporaryDir;

class TArquivosDestino
{
public:
    // Alvo: the path of the (first) file of the output; its folder must exist.
    explicit TArquivosDestino(const QString &Alvo);
    ~TArquivosDestino();  // removes whatever is still aside
    TArquivosDestino(const TArquivosDestino &) = delete;
    TArquivosDestino &operator=(const TArquivosDestino &) = delete;

    bool Valido() const { return m_erro.isEmpty(); }
    QString Erro() const { return m_erro; }
    void Falha(const QString &Mensagem);
    // True (and the output failed, nothing of it kept) once the program was asked to end
    // by the system: writers ask between pages or rows, so that a long output does not
    // hold the program's end.
    bool Interrompido();

    // The path aside for a final path of the output (a file beside the target); the final
    // path is remembered for Conclua. Empty when the name is refused (Erro says why).
    QString Caminho(const QString &Final);
    // Writes bytes to a path aside; false (Erro set) when the writing failed.
    bool Grave(const QString &Aside, const QByteArray &Bytes);
    // Writes through a device opened on a path aside (image writers, the PDF writer).
    bool GraveDispositivo(const QString &Aside, const std::function<bool(QIODevice &)> &Escreve);
    // Moves every file aside over its final name, in the order they were asked for. On a
    // failure the files already moved are removed again. The final paths, in order.
    bool Conclua();
    QStringList Arquivos() const { return m_finais; }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_trava = -1; // the folder aside, held (flock) while the output lives
    QString m_pasta;
    QStringList m_finais, m_asides;
    QString m_erro;
};

// Removes the folders aside that outputs left in Pasta when their program was killed: no
// output holds them any more (a living one holds its folder locked from the moment it made
// it), and they are a few seconds old. Answers how many went.
int RemoveSobrasDestino(const QString &Pasta);

// What an output that the program's end cut short says.
QString TextoGravacaoInterrompida();

// The message of an output that could not be written: "Não foi possível gerar o arquivo:",
// CR LF and the reason.
QString MensagemFalhaArquivo(const QString &Motivo);
