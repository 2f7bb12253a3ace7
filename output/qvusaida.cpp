#include "output/qvusaida.h"

#include "core/qvumensageiro.h"
#include "output/qvuexportagrade.h"
#include "output/qvuexporte.h"
#include "output/qvugravacao.h"
#include "platform/dataset/dataset.h"

#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

using namespace ombrix::relatorio;

namespace {
constexpr int kPaginaGrid = 8;

QString extensao(const QString &Caminho) { return QFileInfo(Caminho).suffix().toUpper(); }

struct CursorEspera {
    CursorEspera()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CursorEspera()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};
// Keeps the text of the last message (the data-access check's answer).
struct TUltimaMensagem : TMensageiro {
    QString Texto;
    bool Mensagem(TTipoMensagem, const QString &Mensagem, const QString &) override
    {
        Texto = Mensagem;
        return true;
    }
};

// The dBase export of the result: the local-table routine's dBase kind; the files written,
// or none with the reason in Erro.
QStringList exporteDBF(ombrix::dataset::Dataset &Dados, const QString &Caminho, QString *Erro)
{
    TResultadoExporte r;
    TUltimaMensagem verificacao;
    try {
        if (ExecuteExporteParaDBF(Dados, Caminho, &r, &verificacao))
            return r.Arquivos;
        if (Erro)
            *Erro = verificacao.Texto;
    } catch (const ombrix::Erro &e) {
        if (Erro)
            *Erro = e.mensagem();
    }
    return {};
}
} // namespace

bool ExportacaoDisponivel(int Pagina, const QString &Extensao, const TFonteExportacao &Fonte)
{
    QString e = Extensao.toUpper();
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    if (Pagina == kPaginaGrid)
        return Fonte.Resultado && QStringList{QStringLiteral("DBF"), QStringLiteral("DAT"), QStringLiteral("TXT"),
                                              QStringLiteral("XLS"), QStringLiteral("HTM")}
                                      .contains(e);
    return Fonte.Documento && MotorDocumento(e) != TMotorDocumento::Nenhum;
}

QStringList ExporteArquivos(int Pagina, const QString &Caminho, const TFonteExportacao &Fonte, QString *Erro)
{
    const QString e = extensao(Caminho);
    if (!ExportacaoDisponivel(Pagina, e, Fonte)) {
        if (Erro)
            *Erro = QStringLiteral("Tipo de arquivo sem exportação nesta página: ") + e;
        return {};
    }
    CursorEspera espera;
    QStringList escritos;
    if (Pagina == kPaginaGrid) {
        const ombrix::dataset::DatasetRows linhas(*Fonte.Resultado);
        if (e == QLatin1String("DBF"))
            escritos = exporteDBF(*Fonte.Resultado, Caminho, Erro);
        else if (e == QLatin1String("DAT"))
            escritos = ExporteTabelaLocal(*Fonte.Resultado, Caminho, Erro);
        else if (e == QLatin1String("TXT"))
            escritos = ExporteTexto(linhas, Caminho, OpcoesExportacaoTexto(), Erro);
        else if (e == QLatin1String("XLS"))
            escritos = ExporteXlsGrade(linhas, Caminho, Erro);
        else
            escritos = ExporteHtmlGrade(linhas, Caminho, Fonte.Titulo, Erro);
        if (QStringList *lista = ListaArquivosExecucao(); lista && !escritos.isEmpty())
            *lista = escritos;
        return escritos;
    }
    // The engines fill the run's list themselves.
    return GraveDocumento(*Fonte.Documento, Caminho, MotorDocumento(e), Fonte.Opcoes, Erro);
}

bool GraveResultadoTabela(ombrix::dataset::Dataset &Resultado, const QString &Caminho, TMensageiro &Mensageiro)
{
    QString erro;
    CursorEspera espera;
    if (!ExporteTabelaLocal(Resultado, Caminho, &erro).isEmpty())
        return true;
    Mensageiro.Mensagem(TTipoMensagem::Erro, MensagemFalhaArquivo(erro));
    return false;
}
