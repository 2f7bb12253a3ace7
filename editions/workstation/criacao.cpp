#include "editions/workstation/criacao.h"

#include "core/qvdmain.h"
#include "core/qvufnger_geral.h"
#include "platform/interaction.h"

#include <QCoreApplication>
#include <QHash>
#include <QMessageBox>

namespace {
QHash<QString, std::function<void(QWidget *)>> &criacoes()
{
    static QHash<QString, std::function<void(QWidget *)>> h;
    return h;
}
} // namespace

void CaixaErroInicio(const QString &Texto, const QString &Titulo)
{
    ombrix::MessageBoxRequest req;
    req.text = Texto;
    req.title = Titulo;
    req.icon = QMessageBox::Critical;
    req.buttons = QMessageBox::Ok;
    ombrix::interaction().messageBox(nullptr, req);
}

void RegistraCriacao(const QString &Classe, std::function<void(QWidget *)> Cria) { criacoes().insert(Classe, std::move(Cria)); }

void CriaRegistrado(const QString &Classe, QWidget *FormPrincipal)
{
    if (const auto cria = criacoes().value(Classe))
        cria(FormPrincipal);
}

bool CriacaoRegistrada(const QString &Classe) { return bool(criacoes().value(Classe)); }

bool ExisteImpressoraOuAvisa()
{
    if (ExisteImpressora())
        return true;
    CaixaErroInicio(QStringLiteral("Nenhuma impressora padrão foi detectada. Defina ou adicione uma impressora e tente "
                                   "novamente. \r\n\r\nA aplicação será encerrada."),
                    QStringLiteral("Erro"));
    return false;
}

TdmLogoAppForm *ModuloDoInicio()
{
    return QCoreApplication::instance()
               ? QCoreApplication::instance()->findChild<TdmLogoAppForm *>(QString(), Qt::FindDirectChildrenOnly)
               : nullptr;
}
