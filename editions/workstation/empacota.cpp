/*
 * Command-line packer: it logs into the database without a window, runs the saved analysis' query
 * and writes the result as a package file. Arguments without '=' are the two files, the analysis
 * and the package; the others are login parameters. Messages go to standard error and every
 * question is answered yes. The exit status is 0 when the package is written and its report
 * printed, 1 after any failure reported on standard error, and 2 for wrong usage.
 */
#include "editions/workstation/empacota.h"
#include "editions/workstation/pacote.h"

#include "core/qvdmain.h"
#include "core/qvfalha.h"
#include "shell/qvfmain_inicio.h"
#include "core/qvuconfig.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "core/qvumensageiro.h"
#include "core/qvusessao.h"
#include "core/qvusessaosemjanela.h"
#include "formats/qvuanalise.h"
#include "formats/qvuexecanalise.h"
#include "formats/qvupacoteanalise.h"
#include "formats/qvupacote.h"
#include "formats/ucompact.h"
#include "output/qvuexporte.h"
#include "platform/dataset/datasetlog.h"
#include "platform/erro.h"
#include "platform/saidatexto.h"
#include "platform/xml/xmlpath.h"
#include "platform/paths.h"
#include "query/qvudicionario.h"
#include "query/qvuencerramento.h"

#include <QFileInfo>
#include <QTextStream>

namespace {
// Each failure after the usage check returns through here: one prefixed line on standard error and
// exit status 1.
int falha(const QString &Texto)
{
    QTextStream(stderr) << "ombrix_empacota: " << Texto << '\n';
    return 1;
}

// Nobody sits at the packer: every message goes to standard error, every question is
// answered yes (whoever saved the analysis confirmed it).
class TMensageiroErro : public TMensageiro
{
public:
    // Returning true answers every question yes; each CRLF pair becomes a space, so each message
    // stays on one line.
    bool Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo) override
    {
        QTextStream s(stderr);
        if (!Titulo.isEmpty())
            s << Titulo << ": ";
        s << QString(Texto).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) << '\n';
        Q_UNUSED(Tipo);
        return true;
    }
};
} // namespace

// Any argument containing '=' is a login parameter, a path or not. For example, "a.qvf b.qvd USU=x
// PAS=-" gives Arquivos {a.qvf, b.qvd} and Login {USU=x, PAS=<line read>}. OMBRIX_SENHA is used
// only when no PAS= argument was given at all.
TArgumentosEmpacota LeArgumentosEmpacota(const QStringList &Argumentos, const std::function<QString()> &LeEntrada)
{
    TArgumentosEmpacota r;
    bool temSenha = false;
    for (const QString &a : Argumentos) {
        if (!a.contains(QLatin1Char('='))) {
            r.Arquivos << a;
            continue;
        }
        if (a.startsWith(QLatin1String("PAS="), Qt::CaseInsensitive)) {
            temSenha = true;
            // Only the exact value "-" reads standard input; without a reader the password is
            // empty, and any other PAS= value passes through unchanged.
            if (a.mid(4) == QLatin1String("-")) {
                r.Login << QStringLiteral("PAS=") + (LeEntrada ? LeEntrada() : QString());
                continue;
            }
        }
        r.Login << a;
    }
    if (!temSenha && qEnvironmentVariableIsSet("OMBRIX_SENHA"))
        r.Login << QStringLiteral("PAS=") + qEnvironmentVariable("OMBRIX_SENHA");
    return r;
}

int ExecutaEmpacotamento(int argc, char *argv[])
{
    DefineEdicao(TEdicao::OmbrixBI);
    EscolhaPlataformaSemJanela();
    TAplicacaoOmbrix app(argc, argv);
    // The end signal is heard from the start: the statement is stopped on the server and
    // the work folders go with the program (exit 1, nothing written).
    QTextStream erros(stderr);
    TEncerramentoSemJanela encerramento(erros);
    // Work folders that killed runs of any program left behind.
    ombrix::paths::removeAbandonedWorkFolders();
    const TArgumentosEmpacota argumentos = LeArgumentosEmpacota(QCoreApplication::arguments().mid(1),
                                                                [] { return QTextStream(stdin).readLine(); });
    const QStringList &arquivos = argumentos.Arquivos, &login = argumentos.Login;
    // Anything but two files prints the usage and exits with 2 before the log hooks and the
    // configuration are set up.
    if (arquivos.size() != 2) {
        QTextStream(stderr) << "Uso: ombrix_empacota ANALISE.QVF PACOTE.QVD USU=<usuário> [PAS=<senha>|PAS=-]\n"
                               "  A senha também pode vir de OMBRIX_SENHA; PAS=- a lê da entrada padrão.\n";
        return 2;
    }
    // The lower layers write their lines through the program's diagnostic log.
    ombrix::dataset::setDatasetLog([](const QString &m, bool ordinaria, bool forcada) { GravaLog(m, ordinaria, forcada); });
    DefinaLogCaminhosXml([](const QString &m) { GravaLog(m); });
    LeiaConfiguracoes();
    // Invalid parameters are only reported; the run goes on with the rest.
    const TParametrosInicio parametros = TrataParametros(login, false);
    for (const QString &i : parametros.Invalidos)
        QTextStream(stderr) << i << '\n';

    // A package that could not be written where it was asked is known before the login:
    // a device or a pipe (/dev/full) would be replaced by the package, the analysis itself
    // lost under it.
    const QString analise = QFileInfo(arquivos[0]).absoluteFilePath();
    const QString pacote = QFileInfo(arquivos[1]).absoluteFilePath();
    if (const QString recusa = TCompactFile::DestinoRecusado(pacote, {analise}); !recusa.isEmpty())
        return falha(recusa);

    TMensageiroErro mensagens;
    TSessaoSemJanela sessao(QStringLiteral("ombrix_empacota"), &mensagens);
    sessao.ExporteTabelaLocal = [](ombrix::dataset::Dataset &d, const QString &c) { ExecuteExporteParaTabelaLocal(d, c); };
    try {
        TLoginSemJanela l;
        l.Usuario = parametros.UsuarioSistema;
        l.Senha = parametros.SenhaSistema;
        // A failed login ends the run before the dictionary, the analysis or the package file is
        // touched.
        sessao.Entra(l);
    } catch (const ombrix::Erro &e) {
        return falha(QStringLiteral("não foi possível entrar no banco de dados: ") + e.mensagem());
    }

    TDicionario dicionario;
    // The dictionary is loaded from the logged-in session's cache, which is why the analysis can
    // only be read after the login.
    dicionario.Carrega(TDicionario::DoCache(sessao.Modulo().Cache));
    TDocumentoAnalise doc;
    QString erro;
    if (!LeiaAnaliseExecucao(analise, &dicionario, doc, &erro))
        return falha(erro);

    TEntradaExecucaoAnalise e;
    e.Contexto = &sessao.Contexto();
    e.Dicionario = &dicionario;
    e.Execucao.Conexao = sessao.Sessao().Conexao();
    e.Execucao.NomeConsulta = QFileInfo(analise).fileName();
    e.Execucao.UsuarioBanco = sessao.Sessao().UsuarioBancoSessao();
    e.Execucao.UsuarioKill = puConfiguracoes.UsuarioKill;
    e.Execucao.SenhaKill = puConfiguracoes.SenhaKill;
    e.Execucao.PreparaSessao = sessao.Sessao().PreparaSessaoTrabalho();
    // The run opens its statement through the end-signal handler's hook, which lets an end signal
    // stop a statement that is running.
    e.Execucao.Abre = encerramento.Abertura();
    const TAnaliseExecutada r = ExecuteAnalise(doc, e);
    // The end signal is checked before the run's own result, so a stopped run is reported as
    // stopped and not as a failed query.
    if (encerramento.Pedido())
        return falha(QStringLiteral("o pacote não foi gerado: o programa foi encerrado pelo sistema."));
    if (!r.Ok)
        return falha(r.Erro.isEmpty() ? QStringLiteral("a consulta do formato \"") + QFileInfo(analise).fileName()
                                            + QStringLiteral("\" não foi executada.")
                                      : r.Erro);

    TdmLogoAppForm &dm = sessao.Modulo();
    // The package is made from the analysis, its run, three cached tables of the data module and
    // the session's company name.
    const ombrix::pacote::TConteudoPacote conteudo = ConteudoPacoteAnalise(
        doc, r, {dm.Cache.tb_Relaciona, dm.Cache.tb_ListaVariavel, dm.Cache.tb_Dominios}, sessao.Sessao().NomeEmpresa());
    if (!ombrix::pacote::GravePacote(pacote, conteudo, &erro, LimitesPacoteConfigurados()))
        return falha(erro);
    QTextStream saida(stdout);
    saida << "Pacote gerado: " << pacote << '\n';
    // A failure to write the report line still exits with 1, although the package file was already
    // written.
    if (QString motivo; !ombrix::EnvieTexto(saida, &motivo))
        return falha(QStringLiteral("não foi possível escrever na saída padrão: ") + motivo);
    return 0;
}
