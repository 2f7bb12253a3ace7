// Command line and remembered login of the start-up.
#include "shell/qvfmain_inicio.h"

#include <QtTest>

// Data-driven tests of the start-up's argument parser and of the login fields it offers. The _data
// slots fill tables, and each test slot runs once per row.
class TstParametros : public QObject
{
    Q_OBJECT
private slots:
    void obtemParametro_data();
    void obtemParametro();
    void tabela_data();
    void tabela();
    void precedencia_data();
    void precedencia();
    void arquivoPorUsuario();
};

// Each row gives one raw argument and the name and value that ObtemParametro must split from it.
void TstParametros::obtemParametro_data()
{
    QTest::addColumn<QString>("arg");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("dado");
    QTest::newRow("simples") << "USU=ana" << "USU" << "ana";
    // A single leading "/" or "\\" is dropped, and the name is upper-cased while the value keeps
    // its case: "/usu=Ana" gives USU and Ana.
    QTest::newRow("barra") << "/usu=Ana" << "USU" << "Ana";
    QTest::newRow("contrabarra") << "\\dir=C:\\x" << "DIR" << "C:\\x";
    // The split happens at the first "=", so "PAS=a=b" keeps "a=b" as the value.
    QTest::newRow("dois iguais") << "PAS=a=b" << "PAS" << "a=b";
    // With no "=" both parts are empty, even though the argument itself is not empty.
    QTest::newRow("sem igual") << "DIR" << "" << "";
    // Only one slash is removed, so "//USU=x" gives the name "/USU".
    QTest::newRow("so uma barra sai") << "//USU=x" << "/USU" << "x";
    QTest::newRow("valor vazio") << "PAS=" << "PAS" << "";
}

void TstParametros::obtemParametro()
{
    QFETCH(QString, arg);
    QFETCH(QString, nome);
    QFETCH(QString, dado);
    // The first parameter selects which part to return, "NOME" or "DADO".
    QCOMPARE(ObtemParametro(QStringLiteral("NOME"), arg), nome);
    QCOMPARE(ObtemParametro(QStringLiteral("DADO"), arg), dado);
}

void TstParametros::tabela_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("servidor");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<QString>("pasta");
    // exit is the expected Exit flag of the parsed parameters; invalidos is the exact list of
    // messages, in the order the arguments came.
    QTest::addColumn<bool>("exit");
    QTest::addColumn<QStringList>("invalidos");
    const QStringList nada;
    QTest::newRow("usu com barra") << QStringList{"/USU=ana"} << true << "ana" << "" << "" << false << nada;
    QTest::newRow("usu minusculo") << QStringList{"usu=ana"} << true << "ana" << "" << "" << false << nada;
    // EXT accepts "t" and "True" in any case, but "yes" leaves Exit false.
    QTest::newRow("ext t") << QStringList{"EXT=t"} << true << "" << "" << "" << true << nada;
    QTest::newRow("ext TRUE") << QStringList{"/ext=True"} << true << "" << "" << "" << true << nada;
    QTest::newRow("ext yes") << QStringList{"EXT=yes"} << true << "" << "" << "" << false << nada;
    // The same argument on a client (servidor false) is not applied and is reported as invalid.
    QTest::newRow("ext no cliente") << QStringList{"EXT=T"} << false << "" << "" << "" << false
                                    << QStringList{"Parâmetro inválido: EXT"};
    // Backslashes in DIR become forward slashes in PastaFormatos.
    QTest::newRow("dir") << QStringList{"DIR=C:\\Formatos\\Vendas"} << true << "" << "" << "C:/Formatos/Vendas" << false
                         << nada;
    QTest::newRow("ali aceito") << QStringList{"ALI=banco"} << true << "" << "" << "" << false << nada;
    // Start-up goes on after invalid arguments, and only their names are echoed.
    QTest::newRow("invalidos") << QStringList{"DIR", "XYZ=1", "PSA=segredo", "USU=bia", "PAS=x"} << true << "bia" << "x"
                               << "" << false
                               << QStringList{"Parâmetro inválido: DIR", "Parâmetro inválido: XYZ",
                                              "Parâmetro inválido: PSA"};
}

void TstParametros::tabela()
{
    QFETCH(QStringList, args);
    QFETCH(bool, servidor);
    // servidor tells the parser whether server-only arguments such as EXT are allowed.
    const TParametrosInicio p = TrataParametros(args, servidor);
    QTEST(p.UsuarioSistema, "usuario");
    QTEST(p.SenhaSistema, "senha");
    QTEST(p.PastaFormatos, "pasta");
    QTEST(p.Exit, "exit");
    QTEST(p.Invalidos, "invalidos");
    // Invalid arguments are echoed by name only: the value given to PSA must never appear in any
    // message.
    for (const QString &m : p.Invalidos)
        QVERIFY(!m.contains(QLatin1String("segredo")));
}

// Checks how command-line arguments and the remembered login combine into the initial login
// fields.
void TstParametros::precedencia_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("servidor");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<bool>("lembrar");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("automatico");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<QString>("senha");
    QTest::addColumn<bool>("loginAutomatico");
    // USU alone does not win: the remembered user name BETO is used, with no password.
    QTest::newRow("usu sozinho da lugar ao USER NAME")
        << QStringList{"USU=ana"} << true << "BETO" << false << "" << false << "BETO" << "" << false;
    // USU together with PAS overrides the remembered user name.
    QTest::newRow("usu com pas fica") << QStringList{"USU=ana", "PAS=1"} << true << "BETO" << false << "" << false << "ana"
                                      << "1" << false;
    // When LembrarSenha is set, the remembered password replaces PAS while USU is kept.
    QTest::newRow("senha lembrada substitui PAS")
        << QStringList{"USU=ana", "PAS=1"} << true << "" << true << "lembrada" << false << "ana" << "lembrada" << false;
    QTest::newRow("senha lembrada sem usuario")
        << QStringList{} << true << "ANA" << true << "lembrada" << false << "ANA" << "lembrada" << false;
    // Arguments alone never turn on automatic login; that needs LogarAutomaticamente.
    QTest::newRow("automatico so com a chave")
        << QStringList{"USU=ana", "PAS=1"} << true << "" << false << "" << false << "ana" << "1" << false;
    QTest::newRow("automatico ligado") << QStringList{} << true << "" << false << "" << true << "" << "" << true;
    // On a client the remembered user name stays, but the remembered password and the automatic
    // login are both dropped.
    QTest::newRow("cliente ignora senha lembrada e automatico")
        << QStringList{} << false << "ANA" << true << "lembrada" << true << "ANA" << "" << false;
}

void TstParametros::precedencia()
{
    QFETCH(QStringList, args);
    QFETCH(bool, servidor);
    TLoginLembrado l;
    QFETCH(QString, userName);
    QFETCH(bool, lembrar);
    QFETCH(QString, password);
    QFETCH(bool, automatico);
    l.UserName = userName;
    l.LembrarSenha = lembrar;
    l.Password = password;
    l.LogarAutomaticamente = automatico;
    // The parameters are parsed with the same servidor flag that CamposLoginIniciais receives.
    const TCamposLoginInicio c = CamposLoginIniciais(TrataParametros(args, servidor), l, servidor);
    QTEST(c.UsuarioSistema, "usuario");
    QTEST(c.SenhaSistema, "senha");
    QTEST(c.LoginAutomatico, "loginAutomatico");
}

void TstParametros::arquivoPorUsuario()
{
    // The user name is upper-cased and inserted with "_" before the extension: "OmbrixBI.Ini" with
    // "ana" gives "OmbrixBI_ANA.Ini".
    QCOMPARE(NomeArquivoPorUsuario(QStringLiteral("OmbrixBI.Ini"), QStringLiteral("ana")), QStringLiteral("OmbrixBI_ANA.Ini"));
    // Only the last extension counts, so the dot inside "jo.se" stays in the name part.
    QCOMPARE(NomeArquivoPorUsuario(QStringLiteral("db_conn_ombrix_bi.key"), QStringLiteral("jo.se")),
             QStringLiteral("db_conn_ombrix_bi_JO.SE.key"));
    // In "../x y" the letters are upper-cased, the slash and the space become "_", and of the two
    // dots only the second survives, giving "_._X_Y".
    QCOMPARE(UsuarioParaArquivo(QStringLiteral("../x y")), QStringLiteral("_._X_Y"));
}

// No widgets are involved here, so a core application is enough.
QTEST_GUILESS_MAIN(TstParametros)
#include "tst_parametros.moc"
