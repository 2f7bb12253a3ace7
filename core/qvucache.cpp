/*
 * Keeps a per-user local copy of the metadata dictionary in step with the server. TrataCache
 * checks the cache folders and takes a file lock in the user's folder, then trataCache compares
 * the version held in the local OX_IDF copy with the server's: on a match it opens the local
 * tables and rechecks only the variable lists, otherwise ReconstroiCache copies each dictionary
 * table through CriaBaseLocal, dropping rows whose SQL texts are refused, and writes OX_IDF last.
 * Every server statement runs watched, under a time limit and the end signal. The LocalTable
 * objects of TTabelasCache and the session's server queries are shared and repointed between
 * steps, so each step closes and resets them before use.
 */
#include "core/qvucache.h"

#include "core/qvdmain.h"
#include "core/qvucache_local.h"
#include "core/qvucolunas.h"
#include "core/qvudicionariosql.h"
#include "core/qvuesperabanco.h"
#include "core/qvufnger_dialeto.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tabelas.h"
#include "platform/dataset/batchmove.h"
#include "platform/paths.h"
#include "platform/sinais.h"
#include "platform/transactionguard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <algorithm>
#include <exception>
#include <optional>
#include <tuple>
#include <utility>

using namespace ombrix::dataset;

namespace {

// Only trailing whitespace is cut: "AB  " gives "AB", while " AB" keeps its leading space.
QString rtrim(const QString &t)
{
    qsizetype n = t.size();
    while (n > 0 && t[n - 1].isSpace())
        --n;
    return t.left(n);
}

// A value as a text for the version comparison: numbers by value, so that the copy
// (stored as float) and the server (exact decimal) give the same text.
QString textoValor(const Dataset &d, int linha, const QString &campo)
{
    const int f = d.fieldIndex(campo);
    // A missing field, an out-of-range row or a null value gives empty text, so a dataset with no
    // rows yields "" as its version.
    if (f < 0 || linha < 0 || linha >= d.rowCount() || d.isNull(linha, f))
        return {};
    if (isNumericKind(d.field(f).kind))
        return NumeroParaTexto(d.asFloat(linha, f));
    return rtrim(d.text(linha, f));
}

// A statement of the cache on the server, watched: within Limite seconds (0: the
// program's limit, TEMPO_LIMITE_BANCO), and cut at once by the end signal, after which no
// statement starts. The limit's or the signal's cut fails the statement with its reason.
ombrix::TModoVigiado vigia(int Limite = 0)
{
    return {Limite, QStringLiteral("O programa foi encerrado antes do fim do trabalho.")};
}

void abreVigiada(TQueryServidor &Consulta, int Limite = 0)
{
    ombrix::vigiado(Consulta.Conexao(), [&] { Consulta.Abre(); }, vigia(Limite));
}

void execVigiada(TQueryServidor &Consulta)
{
    ombrix::vigiado(Consulta.Conexao(), [&] { Consulta.ExecSQL(); }, vigia());
}

// A whole dictionary table is copied in one statement: room for a large one.
int limiteCopia() { return 10 * LimiteEsperaBanco(); }

} // namespace

// The lock file CACHE.trava lives inside the folder it guards, so each user folder has its own
// lock.
TTravaCache::TTravaCache(const QString &Pasta, int LimiteSegundos, const std::function<void()> &Aguardando)
    : m_trava(std::make_unique<QLockFile>(Pasta + QStringLiteral("/CACHE.trava")))
{
    QString erro;
    if (!ombrix::paths::ensurePrivateDir(Pasta, &erro))
        throw DatasetError(QStringLiteral("Pasta do cache recusada: ") + erro);
    // A lock is taken over from a program that is gone, never for its age: a long
    // rebuild is still a rebuild.
    m_trava->setStaleLockTime(0);
    // A negative limit becomes zero, so the deadline has already passed at the first failed try,
    // which then throws.
    const QDeadlineTimer prazo(std::chrono::seconds(std::max(LimiteSegundos, 0)));
    bool avisado = false;
    // Each try waits up to 250 ms, so the end signal and the deadline are checked about four times
    // a second.
    while (!m_trava->tryLock(250)) {
        // LockFailedError means another holder; a permission or unknown error ends the wait at
        // once.
        if (m_trava->error() != QLockFile::LockFailedError)
            throw DatasetError(QStringLiteral("Não foi possível travar o cache de metadados em %1 (%2).")
                                   .arg(QDir::toNativeSeparators(Pasta),
                                        m_trava->error() == QLockFile::PermissionError ? QStringLiteral("sem permissão")
                                                                                       : QStringLiteral("erro desconhecido")));
        if (ombrix::EncerramentoPorSinalPedido())
            throw DatasetError(QStringLiteral("A espera pelo cache de metadados foi interrompida pelo encerramento do programa."));
        if (prazo.hasExpired()) {
            // The holder's details are read only for the message; if they cannot be read, pid
            // stays 0 and the names stay empty.
            qint64 pid = 0;
            QString maquina, programa;
            m_trava->getLockInfo(&pid, &maquina, &programa);
            throw DatasetError(QStringLiteral("O cache de metadados em %1 está em uso por outro programa (%2, processo %3) "
                                              "há mais de %4 s.")
                                   .arg(QDir::toNativeSeparators(Pasta), programa)
                                   .arg(pid)
                                   .arg(LimiteSegundos));
        }
        // Aguardando is called once, after the first try that failed, so a lock taken at once
        // gives no notice.
        if (!avisado && Aguardando) {
            avisado = true;
            Aguardando();
        }
    }
}

// Destroying the QLockFile releases the lock if it is held.
TTravaCache::~TTravaCache() = default;

TCacheMetadados::TCacheMetadados(TDadosSessao &Sessao, TTabelasCache &Tabelas) : m_sessao(Sessao), m_tabelas(Tabelas) {}

TCacheMetadados::TCacheMetadados(TdmLogoAppForm &Modulo) : TCacheMetadados(Modulo.Sessao, Modulo.Cache) {}

// Example: "ana/x" becomes "ana%2Fx", ".hidden" becomes "%2Ehidden" and an empty name "%00"; since
// '%' itself is escaped, two different users never share a folder name.
QString TCacheMetadados::NomePastaUsuario(const QString &Usuario)
{
    QString out;
    for (qsizetype i = 0; i < Usuario.size(); ++i) {
        const QChar c = Usuario[i];
        const bool especial = c == u'/' || c == u'\\' || c == u'%' || c.unicode() < 0x20 || (i == 0 && c == u'.');
        if (especial)
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out.isEmpty() ? QStringLiteral("%00") : out;
}

QString TCacheMetadados::DiretorioCache() const
{
    QString base = PastaBase;
    // Example: a base "C:\data\cache\" becomes "C:/data/cache", to which "/" and the user's folder
    // name are added.
    base.replace(u'\\', u'/');
    while (base.endsWith(u'/') && base.size() > 1)
        base.chop(1);
    return base + u'/' + NomePastaUsuario(UsuarioLogado);
}

QString TCacheMetadados::caminho(const QString &Tabela) const { return DiretorioCache() + u'/' + Tabela; }

// The base and the user's folder must be ours: owned by this user, private and writable.
// Without Criar a missing folder is left for the rebuild.
void TCacheMetadados::verificaPasta(bool Criar) const
{
    // The base is checked before the user folder, so it is already private when the user folder is
    // made inside it.
    for (const QString &pasta : {PastaBase, DiretorioCache()}) {
        if (pasta.isEmpty())
            throw DatasetError(QStringLiteral("Pasta do cache não definida"));
        // Without Criar, a folder that does not exist is skipped rather than refused.
        if (!Criar && !QFileInfo::exists(pasta))
            continue;
        QString erro;
        if (!ombrix::paths::ensurePrivateDir(pasta, &erro))
            throw DatasetError(QStringLiteral("Pasta do cache recusada: ") + erro);
    }
}

void TCacheMetadados::AbreTabela(LocalTable &Tabela, const QString &NomeCurto)
{
    Tabela.close();
    Tabela.clearIndexes();
    Tabela.setDatabaseName(QString());
    // Example: NomeCurto "ARQ" opens "<user folder>/OX_ARQ.DAT" by its full path, with no index
    // set.
    Tabela.setFileName(DiretorioCache() + QStringLiteral("/OX_") + NomeCurto + QStringLiteral(".DAT"));
    Tabela.setIndexName(QString());
    Tabela.open();
}

bool TCacheMetadados::TrataCache()
{
    // Reset first, so after the call the flag tells only whether this call rebuilt the cache.
    Reconstruido = false;
    bool aguardou = false;
    // Built inside the try but declared outside it, so the lock is held through trataCache and any
    // rebuild until this method returns.
    std::optional<TTravaCache> trava;
    try {
        // The user's folder holds the lock of its cache.
        verificaPasta(true);
        trava.emplace(DiretorioCache(), LimiteEsperaTrava, [this, &aguardou] {
            aguardou = true;
            GravaLog(QStringLiteral("TrataSenha - Aguardando outro programa deste usuario com o cache de metadados"));
            if (Status)
                Status(1, QStringLiteral("Aguardando o cache de metadados..."));
            // User input is excluded, so the notice appears while the wait goes on without letting
            // the user act.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const ombrix::Erro &e) {
        // The status is cleared only when the waiting callback had set it.
        if (aguardou && Status)
            Status(0, QString());
        GravaLog(QStringLiteral("TrataSenha - ") + e.mensagem(), true, true);
        Contexto.Mensagem(TTipoMensagem::Erro,
                          QStringLiteral("Não foi possível conectar o banco de dados:") + QStringLiteral("\r\n") + e.mensagem(),
                          Endereco);
        // Failure is reported by message and a false result; no exception leaves this method.
        return false;
    }
    if (aguardou && Status)
        Status(0, QString());
    return trataCache();
}

bool TCacheMetadados::trataCache()
{
    bool reconstruir = false;
    try {
        // These tables are reopened on other files or replaced below, so none may keep its old
        // file open.
        for (LocalTable *t : {m_tabelas.tb_Tabelas, m_tabelas.tb_Relaciona, m_tabelas.tb_LayOut, m_tabelas.tb_Grupos})
            t->close();
        GravaLog(QStringLiteral("TrataSenha - Verificando versao metadados"));
        QString versaoLocal;
        QVariant dataLocal;
        // Without the version file, versaoLocal stays empty and the existence test below forces a
        // rebuild.
        if (QFileInfo::exists(caminho(QStringLiteral("OX_IDF.DAT")))) {
            AbreTabela(*m_tabelas.tb_IDF, QStringLiteral("IDF"));
            if (m_tabelas.tb_IDF->rowCount() > 0) {
                versaoLocal = textoValor(*m_tabelas.tb_IDF, 0, QStringLiteral("VERMET"));
                dataLocal = m_tabelas.tb_IDF->value(0, QStringLiteral("DATCAR"));
            }
            m_tabelas.tb_IDF->close();
        }

        m_sessao.da_BaseOrigem->SQL = SQLVersaoServidor(Contexto.Schema, Digesto);
        m_sessao.da_BaseOrigem->Parametros.clear();
        GravaLog(m_sessao.da_BaseOrigem->SQL, false);
        abreVigiada(*m_sessao.da_BaseOrigem);
        Dataset &v = *m_sessao.qr_BaseOrigem;
        // A server statement with no rows gives an empty VersaoServidor and a null load date.
        VersaoServidor = textoValor(v, 0, QStringLiteral("VERMET"));
        const QString empresa = textoValor(v, 0, QStringLiteral("NOMEMP"));
        DataCargaServidor = v.rowCount() > 0 ? v.value(0, QStringLiteral("DATCAR")) : QVariant();
        LogoEmpresa = textoValor(v, 0, QStringLiteral("IMGFIL"));
        m_sessao.da_BaseOrigem->Fecha();

        if (VersaoServidor != versaoLocal || !QFileInfo::exists(caminho(QStringLiteral("OX_IDF.DAT")))) {
            GravaLog(QStringLiteral("TrataSenha - Metadados está desatualizado e será reconstruído - Versao do Banco : ")
                     + VersaoServidor + QStringLiteral(" ; Versao Local: ") + versaoLocal);
            reconstruir = true;
        } else {
            // The company name is taken from the server row only on this path; a rebuild reads it
            // again itself.
            RepEmpresa = empresa;
            GravaLog(QStringLiteral("TrataSenha - Abrindo tabela do metadados"));
            AbreTabela(*m_tabelas.tb_Tabelas, QStringLiteral("ARQ"));
            AbreTabela(*m_tabelas.tb_Relaciona, QStringLiteral("SQL"));
            AbreTabela(*m_tabelas.tb_LayOut, QStringLiteral("LAY"));
            AbreTabela(*m_tabelas.tb_Grupos, QStringLiteral("GRU"));
            // On Oracle, a server load date unlike the local one reruns the star-model load; only
            // if that succeeds is the server's date stored in the local OX_IDF row, so later
            // logins with the same date skip it.
            if (Contexto.codigo() == TCodigoDialeto::Oracle && DataCargaServidor != dataLocal) {
                if (CarregueModeloEstrela()) {
                    AbreTabela(*m_tabelas.tb_IDF, QStringLiteral("IDF"));
                    if (m_tabelas.tb_IDF->rowCount() > 0) {
                        m_tabelas.tb_IDF->first();
                        m_tabelas.tb_IDF->edit();
                        m_tabelas.tb_IDF->setFieldValue(QStringLiteral("DATCAR"), DataCargaServidor);
                        m_tabelas.tb_IDF->post();
                    }
                    m_tabelas.tb_IDF->close();
                }
            }
            AbreTabela(*m_tabelas.tb_Dominios, QStringLiteral("DOM"));
            // Without Forcar, OX_LIS is reloaded only when the local and server counts differ.
            CriaBaseLista(false);
            AbreTabela(*m_tabelas.tb_ListaVariavel, QStringLiteral("LIS"));
            GravaLog(QStringLiteral("TrataSenha - Tabelas do Metadados foram abertas com sucesso"));
            return true;
        }
    } catch (const ombrix::Erro &e) {
        // Any error while reading the versions or opening the tables leads to a rebuild rather
        // than a failed login.
        GravaLog(QStringLiteral("TrataSenha - Erro abrindo tabelas do metadados: ") + e.mensagem());
        reconstruir = true;
    }
    if (!reconstruir)
        return true;

    try {
        ReconstroiCache();
    } catch (const ombrix::Erro &e) {
        if (Status)
            Status(0, QString());
        GravaLog(QStringLiteral("TrataSenha - Erro atualizando o cache: ") + e.mensagem(), true, true);
        Contexto.Mensagem(TTipoMensagem::Erro,
                          QStringLiteral("Não foi possível conectar o banco de dados:") + QStringLiteral("\r\n") + e.mensagem(),
                          Endereco);
        return false;
    }
    return true;
}

void TCacheMetadados::criaIndices(LocalTable &Tabela, const QString &Nome)
{
    if (const TTabelaCache *t = TabelaCache(Nome))
        for (const TIndiceCache &i : t->Indices)
            RecriaIndice(Tabela, QString::fromLatin1(i.Nome), QString::fromLatin1(i.Campos), i.Unico);
}

void TCacheMetadados::ReconstroiCache()
{
    if (Status)
        Status(1, QStringLiteral("Atualizando Cache..."));
    // Lets the status text appear before the long copies start, without accepting user input.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    GravaLog(QStringLiteral("TrataSenha - Atualizando o Cache"));
    // All seven tables are closed, the version and list tables included, since each of their files
    // is rewritten below.
    for (LocalTable *t : {m_tabelas.tb_Tabelas, m_tabelas.tb_Relaciona, m_tabelas.tb_LayOut, m_tabelas.tb_Grupos, m_tabelas.tb_Dominios, m_tabelas.tb_ListaVariavel, m_tabelas.tb_IDF})
        t->close();

    verificaPasta(true);
    // Emptied so the warning at the end names only the rows refused in this rebuild.
    TextosRecusados.clear();
    // The copy of the version is the mark of a whole cache: gone from the start of a
    // rebuild and written at its end, so that a rebuild stopped halfway (the program
    // killed, the disk full) leaves a cache that the next login rebuilds and never reads.
    const QString versao = caminho(QStringLiteral("OX_IDF.DAT"));
    if (QFileInfo::exists(versao) && !QFile::remove(versao))
        throw DatasetError(QStringLiteral("Não foi possível apagar o arquivo ") + versao);

    // Copied in this order; on Oracle the copy of OX_GRU is followed by the star-model load.
    const QList<QPair<QString, LocalTable *>> copias = {
        {QStringLiteral("OX_ARQ"), m_tabelas.tb_Tabelas}, {QStringLiteral("OX_SQL"), m_tabelas.tb_Relaciona},
        {QStringLiteral("OX_LAY"), m_tabelas.tb_LayOut},  {QStringLiteral("OX_GRU"), m_tabelas.tb_Grupos}};
    for (const auto &c : copias) {
        // When the dialect gives no layout statement nothing is copied, and the table is only
        // pointed at the path.
        if (c.first == QLatin1String("OX_LAY")) {
            const QString sql = SQLLayout(Contexto.codigo(), Contexto.Schema);
            if (!sql.isEmpty())
                CriaBaseLocal(c.first, sql, c.second);
            else
                c.second->setFileName(caminho(c.first));
        } else {
            CriaBaseLocal(c.first, QString(), c.second);
        }
        // Indexes come from the TabelaCache description of the name; a name without one gets none.
        criaIndices(*c.second, c.first);
        if (c.first == QLatin1String("OX_GRU") && Contexto.codigo() == TCodigoDialeto::Oracle)
            CarregueModeloEstrela();
    }
    CriaBaseLocal(QStringLiteral("OX_DOM"), SQLCopiaDominios(Contexto.Schema), m_tabelas.tb_Dominios);
    criaIndices(*m_tabelas.tb_Dominios, QStringLiteral("OX_DOM"));

    // The trim commands run on the local files in the user's folder, after all four copies and the
    // domains.
    m_tabelas.qr_UsoGeral.DefinePasta(DiretorioCache());
    for (const QString &c : ComandosRTrimCache())
        m_tabelas.qr_UsoGeral.ExecSQL(c);

    AbreTabela(*m_tabelas.tb_Tabelas, QStringLiteral("ARQ"));
    AbreTabela(*m_tabelas.tb_Relaciona, QStringLiteral("SQL"));
    AbreTabela(*m_tabelas.tb_LayOut, QStringLiteral("LAY"));
    AbreTabela(*m_tabelas.tb_Grupos, QStringLiteral("GRU"));
    AbreTabela(*m_tabelas.tb_Dominios, QStringLiteral("DOM"));
    // Forced: the list is always reloaded, and counts left open by the list check are closed
    // first.
    CriaBaseLista(true);
    m_tabelas.qr_UsoGeral.ExecSQL(ComandoRTrimListas());
    AbreTabela(*m_tabelas.tb_ListaVariavel, QStringLiteral("LIS"));

    // Last: the mark of a whole cache (see above).
    CriaBaseLocal(QStringLiteral("OX_IDF"), SQLCopiaIdf(Contexto.Schema), nullptr);
    AbreTabela(*m_tabelas.tb_IDF, QStringLiteral("IDF"));
    // Read from the fresh copy, then set again from the server's reread row just below.
    RepEmpresa = textoValor(*m_tabelas.tb_IDF, 0, QStringLiteral("NOMEMP"));

    // After all copies, a second server statement sets VersaoServidor and the company name again.
    m_sessao.da_BaseOrigem->SQL = SQLVersaoRelida(Contexto.Schema);
    m_sessao.da_BaseOrigem->Parametros.clear();
    abreVigiada(*m_sessao.da_BaseOrigem);
    VersaoServidor = textoValor(*m_sessao.qr_BaseOrigem, 0, QStringLiteral("VERMET"));
    RepEmpresa = textoValor(*m_sessao.qr_BaseOrigem, 0, QStringLiteral("NOMEMP"));
    m_sessao.da_BaseOrigem->Fecha();

    if (Status)
        Status(0, QString());
    Reconstruido = true;
    // The rows left out are told once, when the copy is made (they stay in the log).
    if (!TextosRecusados.isEmpty())
        Contexto.Mensagem(TTipoMensagem::Aviso,
                          TituloRecusasSQLDicionario() + QStringLiteral("\r\nEstas linhas do dicionário não serão usadas até "
                                                                        "serem corrigidas no Mendrel:\r\n") +
                              TextosRecusados.join(QStringLiteral("\r\n")),
                          Endereco);
}

void TCacheMetadados::CriaBaseLocal(const QString &Arquivo, const QString &SQL, LocalTable *Tabela)
{
    GravaLog(QStringLiteral("CriaBaseLocal - Inicio"));
    GravaLog(QStringLiteral("CriaBaseLocal - Parametro pArquivo: ") + Arquivo);
    GravaLog(QStringLiteral("CriaBaseLocal - Parametro pSql: ") + SQL);
    if (Tabela) {
        Tabela->close();
        Tabela->setIndexName(QString());
    }
    m_sessao.da_BaseOrigem->Fecha();
    m_sessao.qr_BaseOrigem->clearFields();
    // An empty SQL copies the whole server table named by Arquivo through SQLCopiaTabela.
    m_sessao.da_BaseOrigem->SQL = SQL.isEmpty() ? SQLCopiaTabela(Contexto.Schema, Arquivo) : SQL;
    m_sessao.da_BaseOrigem->Parametros.clear();
    GravaLog(QStringLiteral("CriaBaseLocal - Abrindo BaseOrigem"));
    GravaLog(QStringLiteral("CriaBaseLocal - ") + m_sessao.da_BaseOrigem->SQL, false);
    m_tabelas.BatchMove.Source = nullptr;
    // A copy may take ten times the program's limit for one statement.
    abreVigiada(*m_sessao.da_BaseOrigem, limiteCopia());
    GravaLog(QStringLiteral("CriaBaseLocal - Tabela BaseOrigem aberta com sucesso"));
    // A row whose SQL texts are unfit (the dictionary changed behind the tools' back) is not
    // copied: no statement of this user takes them.
    if (!ColunasSQLDicionario(Arquivo).isEmpty())
        recusaLinhas(Arquivo, *m_sessao.qr_BaseOrigem);

    const QString destino = caminho(Arquivo);
    // BatchMove is used when UsaBatchMove is set or no exporter is given; otherwise the exporter
    // writes the file at destino.
    if (UsaBatchMove || !ExporteTabelaLocal) {
        m_tabelas.BatchMove.Source = m_sessao.qr_BaseOrigem;
        m_tabelas.BatchMove.Destination = m_tabelas.tb_BatchMove;
        m_tabelas.tb_BatchMove->close();
        m_tabelas.tb_BatchMove->setDatabaseName(DiretorioCache());
        m_tabelas.tb_BatchMove->setTableName(Arquivo);
        GravaLog(QStringLiteral("CriaBaseLocal - Criando tabela BatchMove"));
        // The cache folder is private: a damaged file of a cache table is replaced.
        BatchMoveOptions opcoes;
        opcoes.mode = LocalTable::CreateMode::ReplaceForeign;
        CreateTableBatchMove(*m_sessao.qr_BaseOrigem, *m_tabelas.tb_BatchMove, opcoes);
        GravaLog(QStringLiteral("CriaBaseLocal - Executando BatchMove"));
        m_tabelas.BatchMove.Execute();
        m_sessao.da_BaseOrigem->Fecha();
        m_tabelas.tb_BatchMove->close();
    } else {
        ExporteTabelaLocal(*m_sessao.qr_BaseOrigem, destino);
        m_sessao.da_BaseOrigem->Fecha();
    }
    if (Tabela) {
        Tabela->close();
        Tabela->setDatabaseName(QString());
        // Example: Arquivo "OX_ARQ" leaves the table on "<user folder>/OX_ARQ.DAT", the same file
        // AbreTabela opens for "ARQ".
        Tabela->setFileName(destino + QStringLiteral(".DAT"));
    }
    GravaLog(QStringLiteral("CriaBaseLocal - Fim"));
}

void TCacheMetadados::recusaLinhas(const QString &Tabela, Dataset &Dados)
{
    QStringList nomes;
    for (int f = 0; f < Dados.fieldCount(); ++f)
        nomes << Dados.field(f).name.toUpper();
    // Walking from the last row back means a deleted row never shifts a row still to be checked.
    for (int r = Dados.rowCount() - 1; r >= 0; --r) {
        const QStringList motivos = RecusasLinhaDicionario(Tabela, [&](const QString &c) {
            const int f = int(nomes.indexOf(c));
            // A missing column or a null value reaches the check as empty text.
            return f < 0 || Dados.isNull(r, f) ? QString() : Dados.text(r, f);
        }, Contexto.codigo());
        if (motivos.isEmpty())
            continue;
        for (const QString &m : motivos)
            GravaLog(QStringLiteral("CriaBaseLocal - Texto SQL do dicionario recusado, linha nao copiada: ") + m, true, true);
        // Prepending while walking backwards leaves this table's reasons in row order, first row
        // first.
        TextosRecusados = motivos + TextosRecusados;
        Dados.deleteRow(r);
    }
}

void TCacheMetadados::CriaBaseLista(bool Forcar)
{
    GravaLog(QStringLiteral("CriaBaseLista - Inicio"));
    const TSelectDominios sel = _Obtem_SELECT_DOMINIOS();
    // The counts that the check of the lists read just now, still open.
    const bool contadas = std::exchange(m_contagemAberta, false) && m_sessao.qr_Select->Ativa() &&
                          m_sessao.qr_Select->SQL == sel.Contagem;
    // A forced reload needs no counts, so counts left open are closed here.
    if (contadas && Forcar)
        m_sessao.qr_Select->Fecha();
    GravaLog(sel.Lista, false);
    GravaLog(sel.Contagem, false);
    bool diferentes = false;
    if (!Forcar) {
        try {
            GravaLog(QStringLiteral("CriaBaseLista - Count de OX_LIS:"));
            m_tabelas.qr_UsoGeral.DefinePasta(DiretorioCache());
            const qint64 local =
                m_tabelas.qr_UsoGeral.Valor(QStringLiteral("SELECT COUNT(ARQUIVO||CODIGO) AS QTD FROM OX_LIS")).toLongLong();
            GravaLog(QStringLiteral("CriaBaseLista - OX_LIS: ") + QString::number(local) + QStringLiteral(" registros"));
            GravaLog(QStringLiteral("CriaBaseLista - Count dos dominios no banco:"));
            if (!contadas) {
                m_sessao.qr_Select->SQL = sel.Contagem;
                m_sessao.qr_Select->Parametros.clear();
                abreVigiada(*m_sessao.qr_Select);
            }
            Dataset &c = m_sessao.qr_Select->Dados();
            const int fq = c.fieldIndex(QStringLiteral("QTDROW"));
            qint64 soma = 0;
            for (int r = 0; r < c.rowCount(); ++r)
                soma += c.asInteger(r, fq);
            GravaLog(QStringLiteral("CriaBaseLista - Dominios no banco: ") + QString::number(soma) + QStringLiteral(" registros"));
            // Example: 120 rows in OX_LIS against 118 on the server logs both per-ARQUIVO reports
            // and reloads the list.
            if (soma != local) {
                diferentes = true;
                auto linha = [](const QString &arq, const QString &qtd) {
                    // Example: "ABC" and "42" give "ABC  : " followed by eight spaces and "42".
                    return arq.leftJustified(5, u' ') + QStringLiteral(": ") + qtd.rightJustified(10, u' ');
                };
                GravaLog(QStringLiteral("CriaBaseLista - Tabela local, relatorio detalhado:"), false);
                Dataset rel;
                m_tabelas.qr_UsoGeral.Abre(rel, QStringLiteral("select ARQUIVO, COUNT(CODIGO) AS QTDROW from OX_LIS group by ARQUIVO"));
                for (int r = 0; r < rel.rowCount(); ++r)
                    GravaLog(linha(rel.text(r, 0), rel.text(r, 1)), false);
                GravaLog(QStringLiteral("CriaBaseLista - Tabela do banco, relatorio detalhado:"), false);
                const int fa = c.fieldIndex(QStringLiteral("ARQUIVO"));
                for (int r = 0; r < c.rowCount(); ++r)
                    GravaLog(linha(c.text(r, fa), QString::number(c.asInteger(r, fq))), false);
            }
            m_sessao.qr_Select->Fecha();
        } catch (const ombrix::Erro &e) {
            GravaLog(QStringLiteral("CriaBaseLista - Erro: ") + e.mensagem());
            // Rethrown after logging; in trataCache this turns into a rebuild.
            throw;
        }
    }
    if (Forcar || diferentes) {
        GravaLog(QStringLiteral("CriaBaseLista - Carregando lista variavel..."));
        CriaBaseLocal(QStringLiteral("OX_LIS"), sel.Lista, m_tabelas.tb_ListaVariavel);
        criaIndices(*m_tabelas.tb_ListaVariavel, QStringLiteral("OX_LIS"));
    } else {
        GravaLog(QStringLiteral("CriaBaseLista - Lista variavel nao precisou ser recarregada..."));
    }
    GravaLog(QStringLiteral("CriaBaseLista - Fim"));
}

TSelectDominios TCacheMetadados::_Obtem_SELECT_DOMINIOS()
{
    GravaLog(QStringLiteral("_Obtem_SELECT_DOMINIOS - Inicio"));
    m_sessao.da_ListaVariavel->SQL = SQLListasVariaveis(Contexto.Schema);
    m_sessao.da_ListaVariavel->Parametros.clear();
    GravaLog(m_sessao.da_ListaVariavel->SQL, false);
    abreVigiada(*m_sessao.da_ListaVariavel);
    Dataset &d = m_sessao.da_ListaVariavel->Dados();
    QList<TLinhaListaVariavel> linhas;
    auto texto = [&d](int r, const char *campo) {
        const int f = d.fieldIndex(QString::fromLatin1(campo));
        return f < 0 || d.isNull(r, f) ? QString() : d.text(r, f);
    };
    // A list whose texts would not stay a piece of its statement is left out, named.
    QStringList recusadas;
    for (int r = 0; r < d.rowCount(); ++r) {
        // Initialised by position, so the order of these eight texts must match the fields of
        // TLinhaListaVariavel.
        const TLinhaListaVariavel l{texto(r, "CODTAB"), texto(r, "NOMCPO"), texto(r, "ARQLIS"), texto(r, "DESLIS"),
                                    texto(r, "CODLIS"), texto(r, "PATH"),   texto(r, "TIPDAD"), texto(r, "FILBAS")};
        // coluna names the OX_LAY row in the reasons; the table texts are named "tabela" plus
        // ARQLIS.
        const QString coluna = LinhaDicionario(QStringLiteral("OX_LAY"), [&](const QString &k) { return texto(r, qPrintable(k)); });
        const QString lista = QStringLiteral("tabela ") + l.ARQLIS.trimmed();
        QStringList motivos;
        // Six texts are checked; any reason leaves the whole list out and records it among the
        // ignored.
        for (const auto &[tabela, linha, campo, valor] :
             {std::tuple{"OX_LAY", coluna, "NOMCPO", l.NOMCPO}, std::tuple{"OX_LAY", coluna, "ARQLIS", l.ARQLIS},
              std::tuple{"OX_LAY", coluna, "DESLIS", l.DESLIS}, std::tuple{"OX_LAY", coluna, "CODLIS", l.CODLIS},
              std::tuple{"OX_ARQ", lista, "PATH", l.PATH}, std::tuple{"OX_ARQ", lista, "FILBAS", l.FILBAS}})
            if (const QString m = RecusaTextoSQLDicionario(QString::fromLatin1(tabela), linha, QString::fromLatin1(campo), valor,
                                                           Contexto.codigo());
                !m.isEmpty())
                motivos << m;
        if (motivos.isEmpty())
            linhas << l;
        else
            recusadas << motivos;
    }
    m_sessao.da_ListaVariavel->Fecha();
    GravaLog(QStringLiteral("_Obtem_SELECT_DOMINIOS - Iniciar LOOP"));
    TSelectDominios r = MontaSelectDominios(Contexto.codigo(), linhas);
    for (const QString &m : std::as_const(recusadas))
        r.Ignoradas << m;
    // The statement for unknown list tables is optional: its failure is only logged.
    try {
        m_sessao.da_ListaVariavel->SQL = SQLListasDesconhecidas(Contexto.Schema);
        abreVigiada(*m_sessao.da_ListaVariavel);
        Dataset &u = m_sessao.da_ListaVariavel->Dados();
        // Columns 2, 0 and 1 of that statement fill the name, table and field of each line.
        for (int l = 0; l < u.rowCount(); ++l)
            r.Ignoradas << QStringLiteral("%1 (tabela %2, campo %3): tabela da lista desconhecida")
                               .arg(u.text(l, 2).trimmed(), u.text(l, 0).trimmed(), u.text(l, 1).trimmed());
        m_sessao.da_ListaVariavel->Fecha();
    } catch (const ombrix::Erro &e) {
        GravaLog(QStringLiteral("_Obtem_SELECT_DOMINIOS - ") + e.mensagem(), true, true);
    }
    ValidaListas(r);
    for (const QString &i : r.Ignoradas)
        GravaLog(QStringLiteral("_Obtem_SELECT_DOMINIOS - Lista variavel ignorada: ") + i, true, true);
    GravaLog(QStringLiteral("_Obtem_SELECT_DOMINIOS - Fim"));
    return r;
}

void TCacheMetadados::ValidaListas(TSelectDominios &Select)
{
    // With no parts there is nothing to count, and m_contagemAberta stays false.
    if (Select.Partes.isEmpty())
        return;
    // Each count within the program's limit: a list whose count takes longer is left out.
    auto roda = [this](const QString &sql) {
        m_sessao.qr_Select->SQL = sql;
        m_sessao.qr_Select->Parametros.clear();
        abreVigiada(*m_sessao.qr_Select);
    };
    try {
        // The counts stay open for the lists' check that follows (CriaBaseLista).
        roda(Select.Contagem);
        m_contagemAberta = true;
        return;
    } catch (const ombrix::Erro &) {
        // A failure caused by the end signal is passed on; any other sends each part to be counted
        // on its own.
        if (ombrix::EncerramentoPorSinalPedido())
            throw;
    }
    QList<TParteDominios> boas;
    // Example: of three parts whose second count fails, two are kept and "ARQ: <error>" joins the
    // ignored; UneSelectDominios then rebuilds the combined statements from what is left.
    for (const TParteDominios &p : std::as_const(Select.Partes)) {
        try {
            roda(p.Contagem);
            m_sessao.qr_Select->Fecha();
            boas << p;
        } catch (const ombrix::Erro &e) {
            if (ombrix::EncerramentoPorSinalPedido())
                throw;
            Select.Ignoradas << p.Arquivo.trimmed() + QStringLiteral(": ") + e.mensagem();
        }
    }
    Select.Partes = boas;
    UneSelectDominios(Contexto.codigo(), Select);
}

bool TCacheMetadados::CarregueModeloEstrela()
{
    GravaLog(QStringLiteral("_Obtem_SELECT_DOMINIOS_ESTRELA - Inicio"));
    QSqlDatabase db = m_sessao.SQLConnection();
    try {
        m_sessao.da_ListaVariavel->SQL = SQLGeradorEstrela(Contexto.Schema);
        m_sessao.da_ListaVariavel->Parametros.clear();
        GravaLog(m_sessao.da_ListaVariavel->SQL, false);
        abreVigiada(*m_sessao.da_ListaVariavel);
        QStringList selects;
        Dataset &d = m_sessao.da_ListaVariavel->Dados();
        for (int r = 0; r < d.rowCount(); ++r)
            selects << d.text(r, 0);
        m_sessao.da_ListaVariavel->Fecha();
        GravaLog(selects.join(QStringLiteral(" UNION ALL\r\n")), false, true);
        // The delete and the insert go in one transaction: a failed insert keeps the old rows.
        ombrix::TransactionGuard transacao(db);
        m_sessao.qr_Atualizacao->Parametros.clear();
        m_sessao.qr_Atualizacao->SQL = SQLApagaEstrela(Contexto.Schema);
        execVigiada(*m_sessao.qr_Atualizacao);
        // With no generated selects only the delete runs, leaving the star table empty.
        if (!selects.isEmpty()) {
            m_sessao.qr_Atualizacao->SQL = SQLInsereEstrela(Contexto.Schema, selects);
            execVigiada(*m_sessao.qr_Atualizacao);
        }
        // A commit is attempted only while the guard reports an open transaction; a refused commit
        // becomes an error and a false result.
        if (transacao.aberta() && !transacao.commit())
            throw DatasetError(QStringLiteral("Commit recusado"));
        return true;
    } catch (const ombrix::Erro &e) {
        // The guard has rolled the transaction back on the way here.
        GravaLog(QStringLiteral("_Obtem_SELECT_DOMINIOS_ESTRELA - Erro: ") + e.mensagem(), false, true);
        // false tells trataCache not to store the new load date.
        return false;
    }
}

void TCacheMetadados::AbraTabelasLocais()
{
    const QString pasta = DiretorioCache();
    // Unless tb_TodosCampos already points at OX_COL, three tables are reopened by table name in
    // the user's folder.
    if (m_tabelas.tb_TodosCampos->baseName().compare(QStringLiteral("OX_COL"), Qt::CaseInsensitive) != 0) {
        const QList<QPair<LocalTable *, QString>> voltam = {
            {m_tabelas.tb_Relaciona, QStringLiteral("OX_SQL")}, {m_tabelas.tb_ListaVariavel, QStringLiteral("OX_LIS")},
            {m_tabelas.tb_Dominios, QStringLiteral("OX_DOM")}};
        for (const auto &v : voltam) {
            v.first->close();
            v.first->setDatabaseName(pasta);
            v.first->setTableName(v.second);
            v.first->setIndexName(QString());
            v.first->open();
        }
    }
    // Every column table is pointed at OX_COL, but only tb_TodosCampos is opened, and only when
    // its file exists.
    for (LocalTable *t : m_tabelas.TabelasColunas()) {
        t->close();
        t->setDatabaseName(pasta);
        t->setTableName(QStringLiteral("OX_COL"));
        t->setIndexName(QString());
    }
    if (m_tabelas.tb_TodosCampos->exists())
        m_tabelas.tb_TodosCampos->open();
}

void TCacheMetadados::PrepareTabelaColunas()
{
    const QString pasta = DiretorioCache();
    for (LocalTable *t : m_tabelas.TabelasColunas()) {
        t->close();
        t->setDatabaseName(pasta);
        t->setTableName(QStringLiteral("OX_COL"));
    }
    m_tabelas.qr_UsoGeral.DefinePasta(pasta);
    // An existing OX_COL is dropped so it is built afresh with its indexes; the three positions
    // then restart at 1.
    if (QFileInfo::exists(pasta + QStringLiteral("/OX_COL.DAT")))
        m_tabelas.qr_UsoGeral.ExecSQL(QStringLiteral("DROP TABLE OX_COL"));
    CrieTabelaColunas(pasta, QStringLiteral("OX_COL"));
    PosicaoOrdem = PosicaoSintese = PosicaoABC = 1;
}

void TCacheMetadados::CrieTabelaColunas(const QString &Pasta, const QString &Tabela)
{
    m_tabelas.qr_UsoGeral.DefinePasta(Pasta);
    m_tabelas.qr_UsoGeral.ExecSQL(ombrix::colunas::TextoCrieTabelaColunas(Tabela));
    CrieIndicesColunas(m_tabelas.qr_UsoGeral, Tabela);
}

void TCacheMetadados::CrieIndicesColunas(TConsultaLocal &Consulta, const QString &Tabela)
{
    // Each index text from ombrix::colunas runs as its own statement on the given query.
    for (const QString &c : ombrix::colunas::TextosIndicesColunas(Tabela))
        Consulta.ExecSQL(c);
}
