#include "editions/workstation/empacota.h"

#include "editions/workstation/estacao.h"
#include "editions/workstation/pacote.h"
#include "editions/workstation/tarefas.h"

#include "core/qvfalha.h"
#include "core/qvfmain.h"
#include "core/qvfmain_inicio.h"
#include "core/qvufnger_tipos.h"
#include "formats/qvuanalise.h"
#include "platform/interaction.h"
#include "platform/singleinstance/singleinstance.h"
#include "query/qvuassistente.h"

#include <QFileInfo>
#include <QTextStream>

namespace {
int falha(const QString &Texto)
{
    QTextStream(stderr) << "ombrix_empacota: " << Texto << '\n';
    return 1;
}
} // namespace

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
    TAplicacaoOmbrix app(argc, argv);
    const TArgumentosEmpacota argumentos = LeArgumentosEmpacota(QCoreApplication::arguments().mid(1),
                                                                [] { return QTextStream(stdin).readLine(); });
    const QStringList &arquivos = argumentos.Arquivos, &login = argumentos.Login;
    if (arquivos.size() != 2) {
        QTextStream(stderr) << "Uso: ombrix_empacota ANALISE.QVF PACOTE.QVD USU=<usuário> [PAS=<senha>|PAS=-]\n"
                               "  A senha também pode vir de OMBRIX_SENHA; PAS=- a lê da entrada padrão.\n";
        return 2;
    }
    // The start-up reads the login from the command line, without the two files.
    DefineArgumentosPrograma(login);
    PreparaEstacao();
    // Boxes go to standard error.
    TRespostasAutomaticas respostas(
        [](const ombrix::MessageBoxRequest &req) { QTextStream(stderr) << req.title << ": " << req.text << '\n'; });
    ombrix::SingleInstance instancia(QStringLiteral("OmbrixEmpacota"));
    int codigo = 0;
    const std::unique_ptr<TfrmLogoAppForm> principal = IniciaEstacao(instancia, &codigo);
    if (!principal)
        return codigo ? codigo : 1;
    if (!principal->Sessao().Conectado())
        return falha(QStringLiteral("não foi possível entrar no banco de dados."));

    const QString analise = QFileInfo(arquivos[0]).absoluteFilePath();
    QString erro;
    if (!AbraExecuteFormato(*principal, analise, &erro))
        return falha(erro);
    TDocumentoAnalise doc;
    OpcoesLeituraAnalise op;
    op.caminho = analise;
    if (LeiaArquivoAnalise(analise, op, doc, &erro) != ResultadoAnalise::Ok)
        return falha(erro);
    auto *a = principal->findChild<TAssistenteConsulta *>(QStringLiteral("AssistenteConsulta"), Qt::FindDirectChildrenOnly);
    if (!a)
        return falha(QStringLiteral("o assistente de consultas não está disponível."));
    const QString pacote = QFileInfo(arquivos[1]).absoluteFilePath();
    if (!GravePacoteAnalise(*principal, *a, doc, pacote, &erro))
        return falha(erro);
    QTextStream(stdout) << "Pacote gerado: " << pacote << '\n';
    principal->DefineFechando(true);
    return 0;
}
