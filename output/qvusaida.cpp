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
} // namespace

bool ExportacaoDisponivel(int Pagina, const QString &Extensao, const TFonteExportacao &Fonte,
                          const TRegistroFormatos &Formatos)
{
    const TFormatoExportacao *f = Formatos.DoCodigo(Extensao);
    if (!f)
        return false;
    if (Pagina == kPaginaGrid)
        return Fonte.Resultado && f->EscritorGrade;
    return Fonte.Documento && f->Documento();
}

QStringList ExporteArquivos(int Pagina, const QString &Caminho, const TFonteExportacao &Fonte, QString *Erro,
                            const TRegistroFormatos &Formatos)
{
    const QString e = extensao(Caminho);
    if (!ExportacaoDisponivel(Pagina, e, Fonte, Formatos)) {
        if (Erro)
            *Erro = QStringLiteral("Tipo de arquivo sem exportação nesta página: ") + e;
        return {};
    }
    const TFormatoExportacao &f = *Formatos.DoCodigo(e);
    CursorEspera espera;
    if (Pagina == kPaginaGrid) {
        return f.EscritorGrade(Fonte, Caminho, Erro);
    }
    return GraveDocumento(*Fonte.Documento, Caminho, f.Motor, Fonte.Opcoes, Erro);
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
