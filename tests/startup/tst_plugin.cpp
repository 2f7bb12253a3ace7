// The optional customer plug-in: loaded from the program's folder only.
#include "shell/qvfmain.h"
#include "core/qvfmensageiro.h"
#include "core/qvufnger_tipos.h"
#include "core/qvusessao.h"
#include "platform/interaction.h"
#include "tests/common/componentes.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// Checks how TPluginCliente treats a plug-in library in a given folder. Each case copies a
// library, named by the path in PLUGIN_COM or PLUGIN_SEM, to the file name NomeArquivo() in a
// temporary folder, then compares the Estado that Carrega returns and Utilizavel(). A missing file
// gives Ausente. A library without the function gives SemFuncao. A copy writable by group or
// others gives Recusado. Only an owner-only copy that has the function gives Pronto and answers
// ObtemUsuario. The last case puts the library beside the test executable and expects the notice
// in the form's run tree instead.
class TstPlugin : public QObject
{
    Q_OBJECT
private slots:
    void ausente();
    void comFuncao();
    void semFuncao();
    void gravavelPorOutros();
    void mensagemSemFuncaoNaArvore();

private:
    // Any earlier copy is removed first, because QFile::copy does not overwrite an existing file;
    // a failed copy returns an empty string, which every caller checks with isEmpty.
    static QString instala(const QTemporaryDir &dir, const char *origem)
    {
        const QString destino = dir.filePath(TPluginCliente::NomeArquivo());
        QFile::remove(destino);
        if (!QFile::copy(QString::fromUtf8(origem), destino))
            return {};
        // Owner-only read, write and execute, so the state seen depends on the library itself;
        // gravavelPorOutros adds the group and other write bits on top of this to get Recusado.
        QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return destino;
    }
};

void TstPlugin::ausente()
{
    QTemporaryDir dir;
    TPluginCliente p;
    QCOMPARE(p.Carrega(dir.path()), TPluginCliente::Estado::Ausente);
    QVERIFY(!p.Utilizavel());
    QString u, s;
    QVERIFY(!p.ObtemUsuario(QStringLiteral("ana"), QStringLiteral("x"), &u, &s));
}

void TstPlugin::comFuncao()
{
    QTemporaryDir dir;
    QVERIFY(!instala(dir, PLUGIN_COM).isEmpty());
    qunsetenv("OMBRIX_PLUGIN_DB_USER");
    qunsetenv("OMBRIX_PLUGIN_DB_PASSWORD");
    TPluginCliente p;
    QCOMPARE(p.Carrega(dir.path()), TPluginCliente::Estado::Pronto);
    QString u, s;
    QVERIFY(p.ObtemUsuario(QStringLiteral("ana"), QStringLiteral("Açaí"), &u, &s));
    QCOMPARE(u, QStringLiteral("DB_ANA")); // the system user reaches it upper-cased
    QCOMPARE(s, QStringLiteral("Açaí_db"));
}

void TstPlugin::semFuncao()
{
    QTemporaryDir dir;
    QVERIFY(!instala(dir, PLUGIN_SEM).isEmpty());
    TPluginCliente p;
    QCOMPARE(p.Carrega(dir.path()), TPluginCliente::Estado::SemFuncao);
    QVERIFY(!p.Utilizavel());
}

void TstPlugin::gravavelPorOutros()
{
    QTemporaryDir dir;
    const QString arq = instala(dir, PLUGIN_COM);
    QFile::setPermissions(arq, QFile::permissions(arq) | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    TPluginCliente p;
    QCOMPARE(p.Carrega(dir.path()), TPluginCliente::Estado::Recusado);
    QVERIFY(!p.Utilizavel());
}

void TstPlugin::mensagemSemFuncaoNaArvore()
{
    // The main form loads the plug-in from the program's folder: the test's own folder.
    QTemporaryDir home;
    qputenv("OMBRIX_HOME", home.path().toUtf8());
    const QString destino = QCoreApplication::applicationDirPath() + QLatin1Char('/') + TPluginCliente::NomeArquivo();
    QFile::remove(destino);
    QVERIFY(QFile::copy(QString::fromUtf8(PLUGIN_SEM), destino));
    QFile::setPermissions(destino, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    DefineEdicao(TEdicao::Dravik);
    ombrix::TestResponder r;
    {
        TfrmLogoAppForm f;
        QCOMPARE(f.Plugin().EstadoAtual(), TPluginCliente::Estado::SemFuncao);
        QVERIFY(r.messages.isEmpty()); // no dialog: an entry of the run tree
        const auto achados = ombrix::test::componente<QTreeWidget>(f, "TreeViewServer")->findItems(
            QStringLiteral("Função GetUsuario não encontrado na biblioteca QVCustom.dll!"), Qt::MatchStartsWith | Qt::MatchRecursive);
        QCOMPARE(achados.size(), 1);
    }
    // Runs after the inner scope has destroyed the form, so the library beside the executable is
    // deleted only once the form is gone, and later runs start without it.
    QFile::remove(destino);
}

QTEST_MAIN(TstPlugin)
#include "tst_plugin.moc"
