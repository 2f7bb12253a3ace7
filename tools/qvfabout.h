#pragma once
// Mendrel's about box: a picture, the version line and the company's name.
#include <QDialog>

class QLabel;

// Its own namespace: the workstation has an about box of the same name.
namespace mendrel {

class TfrmAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmAboutBox(QWidget *parent = nullptr);
    QLabel *LabelVersao = nullptr;
    QLabel *LabelEmpresa = nullptr;
};

} // namespace mendrel
