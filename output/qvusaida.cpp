/*
 * Routes exports by wizard page and kind code through the format registry. On the grid page the
 * dataset result goes to the kind's grid writer; on any other page the laid-out report goes
 * through GraveDocumento with the kind's engine. Both export functions pass ExportacaoDisponivel
 * before writing. TipoDoAlvo and AlvoDoDialogo turn a save dialog's typed name into a kind code
 * and a target path. A wait cursor is shown while each write runs.
 */
#include "output/qvusaida.h"

#include "core/qvumensageiro.h"
#include "output/qvuexportagrade.h"
#include "output/qvugravacao.h"
#include "platform/dataset/dataset.h"

#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

using namespace ombrix::relatorio;

namespace {
// The wizard page whose output is the result grid rather than the report.
constexpr int kPaginaGrid = 8;

QString extensao(const QString &Caminho) { return QFileInfo(Caminho).suffix().toUpper(); }

struct CursorEspera {
    CursorEspera()
    {
        // Only a GUI application has a cursor to change; under a plain QCoreApplication both
        // constructor and destructor do nothing, which keeps them paired.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    ~CursorEspera()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
};
} // namespace

bool ExportacaoDisponivel(int Pagina, const QString &Extensao, const TFonteExportacao &Fonte,
                          const TRegistroFormatos &Formatos)
{
    const TFormatoExportacao *f = Formatos.DoCodigo(Extensao);
    if (!f)
        return false;
    // The grid page needs a result and a grid writer; every other page needs a laid-out document
    // and the kind's document support.
    if (Pagina == kPaginaGrid)
        return Fonte.Resultado && f->EscritorGrade;
    return Fonte.Documento && f->Documento();
}

QStringList ExporteArquivos(int Pagina, const QString &Caminho, const TFonteExportacao &Fonte, QString *Erro,
                            const TRegistroFormatos &Formatos)
{
    return ExporteArquivosDoTipo(Pagina, extensao(Caminho), Caminho, Fonte, Erro, Formatos);
}

QStringList ExporteArquivosDoTipo(int Pagina, const QString &Codigo, const QString &Caminho, const TFonteExportacao &Fonte,
                                  QString *Erro, const TRegistroFormatos &Formatos)
{
    // Codes are compared trimmed and in upper case, so " htm" reaches the same kind as "HTM".
    const QString e = Codigo.trimmed().toUpper();
    if (!ExportacaoDisponivel(Pagina, e, Fonte, Formatos)) {
        if (Erro)
            *Erro = QStringLiteral("Tipo de arquivo sem exportação nesta página: ") + e;
        return {};
    }
    // Not null here: the availability check above already found this code in the registry.
    const TFormatoExportacao &f = *Formatos.DoCodigo(e);
    // Held until the writer returns, so the cursor is restored on success, on error or when an
    // exception leaves.
    CursorEspera espera;
    if (Pagina == kPaginaGrid) {
        return f.EscritorGrade(Fonte, Caminho, Erro);
    }
    return GraveDocumento(*Fonte.Documento, Caminho, f.Motor, Fonte.Opcoes, Erro);
}

QStringList ExtensoesDoTipo(const TFormatoExportacao &Formato)
{
    QStringList r{Formato.Codigo};
    if (Formato.Codigo == QLatin1String("HTM"))
        r << QStringLiteral("HTML");
    else if (Formato.Codigo == QLatin1String("JPEG"))
        r << QStringLiteral("JPG");
    else if (Formato.Codigo == QLatin1String("TXT"))
        r << QStringLiteral("CSV");
    return r;
}

QString AlvoDoDialogo(const QString &Codigo, const QString &Caminho, const TRegistroFormatos &Formatos)
{
    const QString sufixo = QFileInfo(Caminho).suffix();
    const TFormatoExportacao *item = Formatos.DoCodigo(Codigo);
    const bool analise = item && item->Analise && item->Codigo == QLatin1String("QVF");
    // "Vendas v1.2" has suffix "2"; for QVF, when the registry names no kind for it, ".QVF" is
    // appended, while any other kind keeps the name as typed because it has a suffix.
    if (sufixo.isEmpty() || (analise && !Formatos.DoArquivo(Caminho)))
        return Caminho + u'.' + Codigo;
    return Caminho;
}

QString TipoDoAlvo(const QString &Codigo, const QString &Caminho, QString *Erro, const TRegistroFormatos &Formatos)
{
    const TFormatoExportacao *item = Formatos.DoCodigo(Codigo);
    const TFormatoExportacao *digitado = Formatos.DoArquivo(Caminho);
    // A code outside the registry: the kind of the typed extension if there is one, else the code
    // itself in upper case.
    if (!item)
        return digitado ? digitado->Codigo : Codigo.trimmed().toUpper();
    if (digitado == item)
        return item->Codigo;
    if (!digitado) {
        // A name without extension, or with one this kind also goes by (".html" for HTM,
        // ".jpg" for JPEG, ".csv" for the semicolon text): the item's kind. Any other
        // extension would name a file that is not what it says.
        const QString typed = QFileInfo(Caminho).suffix();
        const QStringList proprias = ExtensoesDoTipo(*item);
        if (typed.isEmpty() || proprias.contains(typed, Qt::CaseInsensitive))
            return item->Codigo;
        if (item->Analise && item->Codigo == QLatin1String("QVF"))
            return item->Codigo;
        if (Erro)
            *Erro = QStringLiteral("O nome \"") + QFileInfo(Caminho).fileName() + QStringLiteral("\" tem a extensão .")
                    + typed + QStringLiteral(", que este tipo de arquivo não grava.\r\nUse a extensão .")
                    + proprias.join(QStringLiteral(" ou ."))
                    + QStringLiteral(" para este arquivo.");
        return {};
    }
    // Only the analysis item takes a different kind named by the typed extension; every other kind
    // refuses it below.
    if (item->Analise && item->Codigo == QLatin1String("QVF"))
        return digitado->Codigo;
    if (Erro)
        *Erro = QStringLiteral("O nome \"") + QFileInfo(Caminho).fileName() + QStringLiteral("\" tem a extensão .")
                + QFileInfo(Caminho).suffix() + QStringLiteral(" de outro tipo de arquivo.\r\nUse a extensão .")
                + ExtensoesDoTipo(*item).join(QStringLiteral(" ou .")) + QStringLiteral(" para este arquivo.");
    return {};
}

bool GraveResultadoTabela(ombrix::dataset::Dataset &Resultado, const QString &Caminho, TMensageiro &Mensageiro)
{
    QString erro;
    CursorEspera espera;
    // A non-empty list of written files means success; erro is read only on failure.
    if (!ExporteTabelaLocal(Resultado, Caminho, &erro).isEmpty())
        return true;
    Mensageiro.Mensagem(TTipoMensagem::Erro, MensagemFalhaArquivo(erro));
    return false;
}
