#pragma once
// The server file archive (ToxSalvaArqServidor): files a copy of one file in the public
// folder of the company (OX_CFG.PATH_ARQUIVOS), below an optional sub-folder and a
// yyyy/mm/dd folder tree, numbering the name when it is taken, plain, packed (".cpt",
// through the archive packer) or encrypted (".cps": AES-128 in ECB mode with PKCS#7
// padding, so that `openssl enc -d -aes-128-ecb -K <hex key>` restores the file).
//
// The key of the encrypted form is a setting with no built-in value ("CHAVE_COMPACTA_SEGUR"
// of section "GERAL": 32 hexadecimal digits). Without it the encrypted form fails with a
// clear message and copies nothing. Names are taken with exclusive creation, so two
// servers sharing the public folder never overwrite each other's files; stored names are
// bare file names (a name that holds a folder is refused).
#include <QByteArray>
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace ombrix { class IniFile; }

class ToxSalvaArqServidor
{
public:
    // The packer of the ".cpt" form: packs the one file Origem into the archive Destino
    // (an empty file already created for it); false with Erro filled on failure.
    using TEmpacotador = std::function<bool(const QString &Origem, const QString &Destino, QString *Erro)>;

    ToxSalvaArqServidor(QSqlDatabase Sessao, const QString &SubPasta, const QString &ArquivoOrigem, bool Compacta,
                        bool PastasPorData);

    QString SubPasta;
    QString ArquivoOrigem;
    QString PastaPublica;      // empty: read from OX_CFG.PATH_ARQUIVOS
    QString Destino;           // the stored file, relative to PastaPublica ("/" separators)
    bool Compacta = false;
    bool PastasPorData = false;
    bool NumeraSeExiste = true;
    QString NomeArmazenado;    // file name of the stored file
    QString Schema;            // prefix of OX_CFG ("X." or empty)

    // Settings: "COMPACTA_USANDO_SEGUR" (true: ".cps", false: ".cpt") and the key.
    bool UsaCriptografia = true;
    QByteArray Chave;          // 16 bytes; empty: not configured
    TEmpacotador Empacota;
    // The date of the dated folders; invalid: today by the clock seam.
    QDate Hoje;

    // Reads "COMPACTA_USANDO_SEGUR" (default true) and "CHAVE_COMPACTA_SEGUR" of section
    // "GERAL"; a key that is not 32 hexadecimal digits counts as missing.
    void LeConfiguracao(const ombrix::IniFile &Ini);

    // Files the source and answers PastaPublica + "/" + Destino (CaminhoCompleto) or
    // Destino. NovoNome replaces the stored file name (a bare name). Raises ombrix::Erro
    // with the texts of the archive; nothing is left behind on a failure.
    QString SalvaArquivo(bool CaminhoCompleto, const QString &NovoNome = {});

    // AES-128-ECB with PKCS#7 padding; raises ombrix::Erro (Criptografia).
    static QByteArray Criptografa(const QByteArray &Dados, const QByteArray &Chave);

    static QString TextoSemChave();

    // OX_CFG.PATH_ARQUIVOS (trimmed; empty when there is no row) read on Sessao as one
    // watched wait: its limit and the end signal. Raises ombrix::Erro (a cut wait:
    // Cancelado, with the watcher's reason).
    static QString LePastaPublica(const QSqlDatabase &Sessao, const QString &Schema);

private:
    QString pastaDestino();
    QSqlDatabase m_sessao;
};
