#pragma once
// TCompactFile: packs a list of files into one archive and extracts such an archive.
//
// The archive is the suite's own format (viewer packages ".QVD", the server archive's
// ".cpt"): a 6-byte file header, then one entry per file with a CRC-32 of its bytes, a
// version tag "003" and the data, stored or compressed with a byte predictor.
//
// The engine shows nothing: failures come back as results and texts (MensagemErro), and
// progress goes to an optional ProgressoCompactacao (ProgressoDialogo is the window of the
// interactive programs; the unattended server sets none or switches MostreProgresso off).
//
// Archives arrive from other machines: the reader refuses stored names that are absolute
// or climb out of the target folder, truncated archives and sizes that cannot be, before
// it writes or allocates anything for them, and never reports a damaged entry as good.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class QDateTime;
class QFile;

namespace ombrix {
class LeituraArquivo;
}

// Receives the progress of a run. Avance() is called once per file.
class ProgressoCompactacao {
public:
    virtual ~ProgressoCompactacao();
    virtual void Abrir(int maximo) = 0;
    virtual void DefinaMaximo(int maximo) = 0;
    virtual void Avance() = 0;
    virtual void Fechar() = 0;
};

// True when the bytes start as an archive of this format (a viewer package, say).
bool EhArquivoCompactado(const QByteArray &Inicio);

class TCompactFile {
public:
    // Sender, file name, error text (empty when all went well).
    using TFileInfo = std::function<void(TCompactFile *Sender, const QString &NomeArquivo, const QString &MsgErro)>;
    using TNotifyEvent = std::function<void(TCompactFile *Sender)>;

    // One entry as the archive describes it (ListarArquivos).
    struct Entrada {
        QString nome;              // stored name, as written (may hold folders)
        int metodo = 0;            // 0 stored, 1 predictor
        quint32 tamanhoCompactado = 0;
        quint32 tamanho = 0;       // unpacked size
        quint32 dataDos = 0;       // last-write time, DOS form
        quint32 quantidadeArquivos = 0;
        quint32 crc = 0;
        QString versao;            // "003"
        qint64 posicaoDados = 0;   // offset of the data in the archive
    };

    static constexpr int MetodoArmazenado = 0;
    static constexpr int MetodoPreditor = 1;
    static constexpr char Versao[] = "003";

    TCompactFile();
    ~TCompactFile();
    TCompactFile(const TCompactFile &) = delete;
    TCompactFile &operator=(const TCompactFile &) = delete;

    // Full paths of the source files, in archive order.
    QStringList Files;
    // "base name=stored base name" pairs (base names without folder and extension).
    QStringList FilesNovoNome;
    // On extraction, give every stored base name a fresh temporary base name.
    bool CriarAquivoTMP = true;
    // After an extraction: the paths written and the stored file names, entry by entry.
    QStringList FilesExtractDestino;
    QStringList FilesExtractOrigem;
    // Report progress during a run (to the object given to DefinaProgresso).
    bool MostreProgresso = true;
    // A source that cannot be packed (unreadable, too large for the archive's fields) fails
    // the whole run, nothing written, instead of being left out: for a caller whose reader
    // needs every file (the viewer package).
    bool RecusaArquivoIgnorado = false;
    // The largest archive the reader takes (ListarArquivos, ExtrairArquivos): a larger one
    // is refused before a byte of it is read. The reader of a caller with a memory budget
    // (the viewer) sets what its budget allows.
    qint64 MaximoBytesArquivo = TamanhoIlimitado;
    static constexpr qint64 TamanhoIlimitado = 0x7FFFFFFFFFFFFFFF;

    TFileInfo OnFileInfo;
    TNotifyEvent OnInicio;
    TNotifyEvent OnFim;

    // The receiver of progress; not owned; nullptr for none.
    void DefinaProgresso(ProgressoCompactacao *progresso) { m_progresso = progresso; }

    // Packs Files with the predictor method. False when the archive could not be written
    // (MensagemErro says why, with the system's reason for a refused write, a full disk
    // say), or may not be written there (DestinoRecusado); source files that cannot be
    // read are left out and reported through OnFileInfo, as are files too large for the
    // format's 32-bit sizes.
    bool CompactarArquivos(const QString &Arquivo);
    // Method 0 (stored) or 1 (predictor); any other method is refused.
    bool CompactarArquivosMetodo(int Metodo, const QString &Arquivo);

    // Extracts every entry into the folder. False when the archive is missing, is no regular
    // file (a pipe, a device, a folder: refused without waiting), is not an archive, carries another version, is damaged (CRC, sizes, truncation, unknown method,
    // unsafe name), an output would replace the archive itself, or an output file cannot be
    // written; MensagemErro then holds the first such text (stored names with control
    // characters shown escaped, "\x1B").
    // Each entry is written to a fresh file beside its target and renamed into place once
    // its CRC and size are right: an existing file, hard link or symbolic link at the target
    // is replaced, never written through. Entries extracted before a stop stay on disk and
    // in the lists; a damaged entry leaves nothing behind and is left out of the lists.
    bool ExtrairArquivos(const QString &Arquivo, const QString &Pasta);

    // Reads the entry headers without extracting. False (MensagemErro) on a damaged archive
    // (unknown methods included).
    bool ListarArquivos(const QString &Arquivo, QList<Entrada> &Entradas);

    // Why an archive may not be written at Arquivo (empty when it may): something there
    // that is not a regular file (a device such as /dev/full or /dev/null, a pipe, a
    // folder), which the archive's temporary file would replace when renamed into place,
    // or the very file of one of Protegidos, however it is named (links, "..", another
    // hard link).
    static QString DestinoRecusado(const QString &Arquivo, const QStringList &Protegidos = {});

    // Creates a fresh empty file "t<number><Extensao>" in the folder and returns its path;
    // empty when no free name was found in 501 tries. Extensao includes its dot (".DAT").
    static QString GerarNomeTemporario(const QString &Pasta, const QString &Extensao);

    // Opens the progress receiver (only when MostreProgresso is on).
    void AbrirJanelaProgresso();

    const QString &MensagemErro() const { return m_erro; }

    // Texts of the failures.
    static QString TextoNaoEncontrado();   // "Arquivo não encontrado"
    static QString TextoInvalido();        // "Não é um arquivo válido!"
    static QString TextoVersao(const QString &versao);
    static QString TextoCrc();             // "Crc ERROR!!!"
    // A run stopped by the system's end signal (the program ends): nothing is kept of it.
    static QString TextoInterrompido();
    // A stored name (or any text read from an archive) as it may be shown in a message or
    // printed: control characters (below 0x20, DEL, 0x80-0x9F) are written escaped ("\x1B").
    static QString NomeVisivel(const QString &texto);

    // The stored name of a source path (FilesNovoNome, drive and leading separators dropped).
    QString NomeArmazenado(const QString &caminho) const;

    // Building blocks, exposed for tests and tools.
    static QByteArray CompactePreditor(const QByteArray &dados);
    static QByteArray DescompactePreditor(const QByteArray &compactado);
    static quint32 DataDos(const QDateTime &quando);

private:
    struct Estado;
    enum class Leitura { Ok, Fim, Erro };

    void inicieExecucao();
    void termineExecucao();
    void avance();
    bool falhe(const QString &mensagem);
    // Opens the archive through the suite's one reader (a regular file within
    // MaximoBytesArquivo) and reads its file header; nullptr (MensagemErro) when refused.
    QFile *abraArquivo(const QString &Arquivo, ombrix::LeituraArquivo &Leitura);
    Leitura leiaCabecalho(QFile &arq, Entrada &e);

    ProgressoCompactacao *m_progresso = nullptr;
    bool m_progressoAberto = false;
    int m_passoBase = 1;
    QString m_erro;
    qint64 m_tamanhoPacote = 0; // size of the archive being read, taken when it was opened
};
