/*
 * Builds a dialog that asks for a title bar without the usual buttons and stacks three centred
 * labels: a bold title, the version line and an initially empty company line. LabelVersao and
 * LabelEmpresa stay public so the caller can replace their text before exec().
 */
#include "tools/qvfabout.h"

#include <QLabel>
#include <QVBoxLayout>

namespace mendrel {

TfrmAboutBox::TfrmAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAboutBox"));
    setWindowTitle(QStringLiteral("Sobre o OmbrixMendrel"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *v = new QVBoxLayout(this);
    auto *titulo = new QLabel(QStringLiteral("OMBRIX Mendrel"), this);
    QFont f = titulo->font();
    // Twice the default point size, so the title stands above the other two lines.
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    titulo->setFont(f);
    titulo->setAlignment(Qt::AlignCenter);
    LabelVersao = new QLabel(QStringLiteral("Versão 1.9a (em Português)"), this);
    LabelVersao->setObjectName(QStringLiteral("LabelVersao"));
    LabelEmpresa = new QLabel(this);
    LabelEmpresa->setObjectName(QStringLiteral("LabelEmpresa"));
    for (QLabel *l : {titulo, LabelVersao, LabelEmpresa}) {
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
    }
    setMinimumSize(360, 180);
}

} // namespace mendrel
