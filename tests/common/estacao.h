#pragma once
// The workstation's main form as the walk tests drive it: the program's registrations in a
// home of the test's own, the sample user's login on a test server, the sample analyses of
// the library, and the two usual ways to a result grid (a new query of one source, a saved
// analysis run). Each step checks where the form is; a test goes on only while none failed
// (QTest::currentTestFailed()). A test that uses it names tests/common/testdb.h itself too:
// the build runs the tests whose source names that header one at a time.
#include "core/qvdmain.h"
#include "core/qvuresultado.h"
#include "shell/qvfmain.h"
#include "shell/qvfmain_cache.h"
#include "core/qvufnger_tipos.h"
#include "core/qvusessao.h"
#include "editions/workstation/analiseaberta.h"
#include "editions/workstation/paginas.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvuanalise.h"
#include "platform/interaction.h"
#include "query/qvfpaginas_assistente.h"
#include "query/qvuassistente.h"
#include "tests/common/testdb.h"
#include "tests/common/componentes.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace ombrix::test {

// The workstation's extensions together with the open analyses they make: a test that
// reads or sets the analysis of its form gives the form these extensions and asks here.
struct Estacao {
    std::shared_ptr<TAnalisesAbertas> Analises = std::make_shared<TAnalisesAbertas>();
    TExtensoesForm Extensoes = ExtensoesEstacao(Analises);
    TAnalise &analise(TfrmLogoAppForm &Form) { return Analises->De(Form); }
};

// A sample analysis of the format library (sample/formatos/Exemplos/<Nome>.QVF).
inline QString analiseExemplo(const QString &Nome = QStringLiteral("Clientes por UF"))
{
    return QDir::cleanPath(QStringLiteral(OMBRIX_TEST_DATA_DIR "/../../../sample/formatos/Exemplos/") + Nome
                           + QStringLiteral(".QVF"));
}

// The program's start as the workstation makes it, in a home of the test's own: the
// edition. The main form is given the workstation's extensions (ExtensoesEstacao: the
// metadata cache, the pages and their glue).
inline void iniciaEstacao(const QTemporaryDir &Home, TEdicao Edicao = TEdicao::OmbrixBI)
{
    qputenv("OMBRIX_HOME", Home.path().toUtf8());
    DefineEdicao(Edicao);
}

// What the login page confirms for the sample user ANA on that server's sample database.
inline TEntradaLogin entradaAna(Server S)
{
    const ServerParams p = serverParams(S);
    return {QStringLiteral("ANA"), QStringLiteral("Ana#2026"), loginKind(S),
            QStringLiteral("%1:%2/%3").arg(p.host).arg(p.port).arg(p.database), p.user, p.password, true};
}

// ANA logs in to the main form on that server (the connection is not saved) and the form
// goes to the format library; false, with the reason in the test's log, when either fails.
inline bool entraNaEstacao(TfrmLogoAppForm &Form, Server S)
{
    Form.Sessao().Ganchos.GravaConexao = [] { return true; };
    const TResultadoLogin r = Form.Sessao().Autentica(entradaAna(S));
    if (r != TResultadoLogin::Ok) {
        qWarning("login em %s: resultado %d", qPrintable(serverName(S)), int(r));
        return false;
    }
    if (!Form.MudaPagina(TIdPagina::pgAbreFormato)) {
        qWarning("a biblioteca de formatos não abriu");
        return false;
    }
    return true;
}

// A workstation on server S, as a test drives it: the data module, the workstation's
// extensions (the open analyses of Estacao) and the main form, with ANA logged in and the
// form on the format library (Mostrada: the window shown before the login, as the program
// shows it). Entrou is false, with the reason in the test's log, when either failed.
struct EstacaoLogada : Estacao {
    explicit EstacaoLogada(Server S, bool Mostrada = false) : Entrou(entra(Form, S, Mostrada)) {}
    TdmLogoAppForm Modulo;
    TfrmLogoAppForm Form{nullptr, &Modulo, Extensoes};
    bool Entrou;

private:
    static bool entra(TfrmLogoAppForm &Form, Server S, bool Mostrada)
    {
        if (Mostrada)
            Form.show();
        return entraNaEstacao(Form, S);
    }
};

// A click on an enabled button, as a user gives it; false when the button is disabled.
inline bool clique(QAbstractButton *Botao)
{
    if (!Botao || !Botao->isEnabled())
        return false;
    QTest::mouseClick(Botao, Qt::LeftButton);
    return true;
}

// Picks the entry of that display text in the sources combo, as a user closes its list on it.
inline void escolheFonte(TPaginaNova &Pagina, const QString &Texto)
{
    const int i = ombrix::test::componente<QComboBox>(Pagina, "cbNovos")->findText(Texto);
    QVERIFY2(i >= 0, qPrintable(Texto));
    ombrix::test::componente<QComboBox>(Pagina, "cbNovos")->setCurrentIndex(i);
    Pagina.cbNovosCloseUp();
}

// From the library: "Novo", on to the sources page, those tables picked (by their text in
// the combo), on to the field page.
inline void ateCampos(TfrmLogoAppForm &Form, const QStringList &Tabelas)
{
    auto *fontes = dynamic_cast<TPaginaNova *>(Form.Pagina(TIdPagina::pgNova));
    QVERIFY(fontes);
    QVERIFY(clique(ombrix::test::componente<QToolButton>(Form, "tbNovo")));
    QVERIFY(clique(ombrix::test::componente<QToolButton>(Form, "tbAvancar")));
    QCOMPARE(Form.PaginaAtual(), TIdPagina::pgNova);
    for (const QString &t : Tabelas) {
        escolheFonte(*fontes, t);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(clique(ombrix::test::componente<QToolButton>(Form, "tbAvancar")));
    QCOMPARE(Form.PaginaAtual(), TIdPagina::pgEscolheCampos);
}

// Ticks fields of a source of the query, as their boxes on the field sheet do.
inline void marcaCampos(TAnalise &Analise, int Fonte, const QStringList &Nomes)
{
    TAssistenteConsulta *a = Analise.Assistente;
    QVERIFY(a);
    for (TItemCampo &c : a->Modelo.Fontes()[Fonte].Campos)
        if (Nomes.contains(c.NomCpo))
            c.Checked = true;
}

// A new query of one table with those fields, walked from the library to the result grid.
inline void consultaAteGrade(TfrmLogoAppForm &Form, TAnalise &Analise, const QString &Tabela, const QStringList &Campos)
{
    ateCampos(Form, {Tabela});
    if (QTest::currentTestFailed())
        return;
    marcaCampos(Analise, 0, Campos);
    if (QTest::currentTestFailed())
        return;
    for (int n = 0; n < 5 && Form.PaginaAtual() != TIdPagina::pgGrid; ++n)
        QVERIFY(clique(ombrix::test::componente<QToolButton>(Form, "tbAvancar")));
    QCOMPARE(Form.PaginaAtual(), TIdPagina::pgGrid);
}

// The text of the last box shown, for the message of a failed check.
inline QString ultimaMensagem(const ombrix::TestResponder &Resposta)
{
    return Resposta.messages.isEmpty() ? QString() : Resposta.messages.last().text;
}

// An analysis file opened from the library to run (the library names it by its base
// name): the run page, with the analysis' query.
inline void abreDaBiblioteca(TfrmLogoAppForm &Form, const ombrix::TestResponder &Resposta, const QString &Caminho)
{
    auto *biblioteca = dynamic_cast<TPaginaAbreFormato *>(Form.Pagina(TIdPagina::pgAbreFormato));
    QVERIFY(biblioteca);
    Form.Assistente.Situacao = 2;
    biblioteca->LeFormato(Caminho, QFileInfo(Caminho).completeBaseName());
    QVERIFY2(Form.PaginaAtual() == TIdPagina::pgExecutaFormato, qPrintable(ultimaMensagem(Resposta)));
}

// "Avançar" on the run page, answering "Sim" to the question of running without a filter:
// the result grid. The question stays among the boxes shown.
inline void executaAteGrade(TfrmLogoAppForm &Form, ombrix::TestResponder &Resposta)
{
    Resposta.messageAnswers << QMessageBox::Yes;
    QVERIFY(clique(ombrix::test::componente<QToolButton>(Form, "tbAvancar")));
    QVERIFY2(Form.PaginaAtual() == TIdPagina::pgGrid, qPrintable(ultimaMensagem(Resposta)));
}

// Both: a saved analysis opened from the library and run to the result grid.
inline void abreEExecuta(TfrmLogoAppForm &Form, ombrix::TestResponder &Resposta, const QString &Caminho)
{
    abreDaBiblioteca(Form, Resposta, Caminho);
    if (!QTest::currentTestFailed())
        executaAteGrade(Form, Resposta);
}

// A crafted analysis file's text: the header of a version-4 analysis, then the body
// (PROPCONSULTA ... ABC, CUBO).
inline QByteArray analiseXml(const QString &Corpo)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OMBRIXBI><CABECALHO><VERSAO>4</VERSAO>"
                           "<DATA>13/12/2026 09:00:00</DATA><USUARIO>ANA</USUARIO><MODULO><NOME>Lumera</NOME>"
                           "<VERSAO>3.3</VERSAO><RELEASE>a - R3</RELEASE></MODULO></CABECALHO>")
            + Corpo + QStringLiteral("</OMBRIXBI>"))
        .toLatin1();
}

// The analysis file as its reader gives it (empty, with a warning, when it does not read).
inline TDocumentoAnalise leiaAnalise(const QString &Caminho)
{
    TDocumentoAnalise d;
    QString msg;
    if (LeiaArquivoAnalise(Caminho, {}, d, &msg) != ResultadoAnalise::Ok)
        qWarning() << msg;
    return d;
}

} // namespace ombrix::test
