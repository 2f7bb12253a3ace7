#pragma once
// The grid report of the workstation: the listing built from the result grid, its preview
// page and printing (the one entry Imprima).
#include <QString>
#include <QStringList>
#include <functional>

class QObject;
class QWidget;
class TAnalise;
struct TAlteracoes;
class TServicosShell;
class TPagina;
class TPaginaGrid;
struct TOpcoesImpressao;
enum class TIdPagina : int;

// On the result page: the options dialog (OmbrixBI) or its show step (Dravik), then the
// listing into the preview page. On the preview page: prints what it shows, on the
// printer named (Dravik, with Copias copies) or through the printer set-up (OmbrixBI).
void Imprima(TServicosShell &Form, TAnalise &Analise, QObject *Sender, const QString &Impressora, int Copias);

// A page that prints a report of its own (the cube page, the extensions' Impressoes):
// Imprima hands the command over while that page is in front.

// The print dialog's total levels for the open result, refreshed ("Não Totalizar" last),
// and the levels a package carried put back into the dialog's list (levels of the result
// only, in the carried order).
QStringList NiveisTotalImpressao(TAnalise &Analise);
void RestauraNiveisTotalImpressao(TAnalise &Analise, const QStringList &Itens);

// The print options dialog over Opcoes, set for the cube report or the grid listing (the
// legend and the comment offered where the analysis has them): shown modally (OmbrixBI) or
// only prepared (Dravik). Opcoes takes what the dialog holds when it closes; answers the
// dialog's result.
int EditeOpcoesImpressao(QWidget *Pai, TAlteracoes *Alteracoes, int TipoImpressao, TOpcoesImpressao &Opcoes, bool Cubo,
                         bool TemLegenda = false, bool TemComentario = false);

TPagina *CriaPaginaPreview(TServicosShell &Form, TAnalise &Analise);
