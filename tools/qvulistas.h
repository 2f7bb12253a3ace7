#pragma once
// The code lists of the dictionary's columns: the code stored and the caption the editor
// lists.
#include <QList>
#include <QPair>
#include <QString>

using TListaCodigos = QList<QPair<QString, QString>>;  // (code, caption)

const TListaCodigos &ListaTIPCPO();
const TListaCodigos &ListaTIPDAD();
const TListaCodigos &ListaTIPFIL();
const TListaCodigos &ListaTIP_LGPD();
const TListaCodigos &ListaCardinalidade();  // RELORI, RELDES, PROPOR
// The caption of a code (the code itself when the list lacks it).
QString LegendaCodigo(const TListaCodigos &Lista, const QString &Codigo);
