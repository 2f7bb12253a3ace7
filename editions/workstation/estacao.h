#pragma once
// The program block of the workstation editions Dravik and OmbrixBI: default-printer
// check, single instance per user, creation of the forms in the edition's order, the
// window handles in the per-user key, the configuration check, the automatic login and
// the message loop.
#include "shell/qvfmain_extensoes.h"
#include "editions/workstation/criacao.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QWidget;
class TAplicacaoOmbrix;
class TfrmLogoAppForm;
namespace ombrix {
class SingleInstance;
}

// What every edition's program sets up once its application exists: crash hooks and the
// log of the lower layers.
void PreparaEstacao();

// The main form's extensions of the program: the data module, the forms of the creation
// order, the workstation's pages and glue, e-mail, the image holder, the package reader.
TExtensoesForm ExtensoesPrograma();

// The application's crash hooks that read the main form: the open analysis' file name
// for the report, and whether a dialog may be shown. Set until the message loop ends. It
// takes the form itself: the program's start-up wires the hooks to the form it made.
void LigueGanchosFalha(TAplicacaoOmbrix &App, TfrmLogoAppForm &Principal);

// Runs the edition set by DefineEdicao. Returns the process's exit code.
int ExecutaEstacao(int argc, char *argv[]);

// The start-up steps before the message loop, in a running application: the main form
// (given Extensoes) when the program goes on, else null with the exit code in
// *CodigoSaida. The instance guard stays with the caller for the program's life.
std::unique_ptr<TfrmLogoAppForm> IniciaEstacao(ombrix::SingleInstance &Instancia, const TExtensoesForm &Extensoes,
                                              int *CodigoSaida);

// The fixed names of one edition's program block.
struct TNomesEdicao {
    QString Trava;          // lock and socket of the single instance
    QString ChaveUsuario;   // per-user key ("registry" ini file)
    QString Secao;          // its section with "Handle" and "Main"
    QString ErroInstancia;  // message when the running instance cannot be raised
    QString TituloErroInstancia;
    QStringList Ordem;      // classes created, in this order
};
TNomesEdicao NomesEdicao();

// The log line written before a class is created (client edition), or empty.
QString LinhaLogCriacao(const QString &Classe);

// The configuration check of the start-up: reads the configuration file and answers
// whether it is complete, and shows the configuration dialog (false: Cancel).
struct TConfiguracaoInicial {
    std::function<bool()> Leia;
    std::function<bool(QWidget *FormPrincipal)> Dialogo;
};
const TConfiguracaoInicial &ConfiguracaoInicial();
