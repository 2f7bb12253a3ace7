/*
 * Start-up helpers for the workstation editions. A form creation is looked up by class name in the
 * extensions' Criacoes and run with the main form, and a separate test reports whether one is
 * registered. The default-printer check reports through a critical box, or through the log and
 * standard error when no screen is used.
 */
#include "editions/workstation/criacao.h"

#include "shell/qvfmain_extensoes.h"
#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "platform/interaction.h"

#include <QMessageBox>
#include <QTextStream>

void CaixaErroInicio(const QString &Texto, const QString &Titulo)
{
    ombrix::MessageBoxRequest req;
    req.text = Texto;
    req.title = Titulo;
    req.icon = QMessageBox::Critical;
    req.buttons = QMessageBox::Ok;
    ombrix::interaction().messageBox(nullptr, req);
}

void CriaRegistrado(const TExtensoesForm &Extensoes, const QString &Classe, QWidget *FormPrincipal)
{
    // A class missing from Criacoes yields an empty callable, which tests false, so an unknown
    // class creates nothing and raises no error.
    if (const auto cria = Extensoes.Criacoes.value(Classe))
        cria(FormPrincipal);
}

bool CriacaoRegistrada(const TExtensoesForm &Extensoes, const QString &Classe)
{
    return bool(Extensoes.Criacoes.value(Classe));
}

bool ExisteImpressoraOuAvisa(bool SemJanela)
{
    if (ExisteImpressora())
        return true;
    const QString texto = QStringLiteral("Nenhuma impressora padrão foi detectada. Defina ou adicione uma impressora e tente "
                                         "novamente. \r\n\r\nA aplicação será encerrada.");
    if (SemJanela) {
        // Nobody would see a box: the reason goes to the log and to whoever started it.
        QString linha = texto;
        // The blank lines suit a box; in the single log and stderr line they become one space
        // between the two sentences.
        linha.replace(QStringLiteral(" \r\n\r\n"), QStringLiteral(" "));
        GravaLog(QStringLiteral("Project - ") + linha, true, true);
        QTextStream(stderr) << linha << '\n';
        return false;
    }
    CaixaErroInicio(texto, QStringLiteral("Erro"));
    return false;
}
