// The user administration's rules without a database: collected entry checks, the stored
// code, and the role statements (Oracle with the database password only, valid names only).
#include "tools/qvuusuario.h"

#include <QtTest>

// Each test slot here either runs once or, when a matching "_data" slot exists, once for each row
// that slot adds, with QFETCH reading the columns in the order they were declared.
class TstUsuario : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the code, the password, its confirmation, whether the user is new, and the
    // expected joined message; nickname and email stay empty in validacao, so their two messages
    // appear in every row, joined by "\r\n" with no separator after the last.
    void validacao_data()
    {
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("senha");
        QTest::addColumn<QString>("confirmacao");
        QTest::addColumn<bool>("novo");
        QTest::addColumn<QString>("esperado");
        // With everything empty and a new user, four messages come in a fixed order: code,
        // nickname, email, password.
        QTest::newRow("tudo faltando") << "" << "" << "" << true
                                       << "Digite o código do usuário.\r\nDigite o apelido do usuário.\r\n"
                                          "Digite o email do usuário.\r\nDigite a senha do usuário.";
        // "abc" against "abd" replaces the missing-password message with the confirmation message.
        QTest::newRow("confirmação") << "1" << "abc" << "abd" << true << "Digite o apelido do usuário.\r\nDigite o email do usuário.\r\n"
                                                                         "A confirmação da senha não confere.";
        // An existing user (novo false) may leave the password empty: no password message at all.
        QTest::newRow("existente sem senha") << "1" << "" << "" << false
                                             << "Digite o apelido do usuário.\r\nDigite o email do usuário.";
        // The stored password is scrambled: one the scrambler cannot take is refused here,
        // with its message, and the window stays.
        QTest::newRow("senha fora do embaralhador") << "1" << "пароль1" << "пароль1" << true
                                                    << "Digite o apelido do usuário.\r\nDigite o email do usuário.\r\n"
                                                       "O texto contém um caractere que não pode ser criptografado.";
    }
    // A nickname longer than the column never reaches the server.
    void apelidoLongo()
    {
        TEntradaUsuario e;
        e.Codigo = QStringLiteral("1");
        e.Email = QStringLiteral("a@b");
        e.UsaSenhaBanco = true;
        // Boundary check: exactly TamanhoApelido characters give an empty list, and one more gives
        // only the length message.
        e.Apelido = QString(TamanhoApelido, QLatin1Char('A'));
        QCOMPARE(ValidaUsuario(e), QStringList());
        e.Apelido += QLatin1Char('A');
        QCOMPARE(ValidaUsuario(e), QStringList{QStringLiteral("O apelido pode ter no máximo 30 caracteres.")});
    }
    void validacao()
    {
        QFETCH(QString, codigo);
        QFETCH(QString, senha);
        QFETCH(QString, confirmacao);
        QFETCH(bool, novo);
        QFETCH(QString, esperado);
        TEntradaUsuario e;
        e.Codigo = codigo;
        e.Senha = senha;
        e.Confirmacao = confirmacao;
        e.NovoUsuario = novo;
        QCOMPARE(MensagemValidacao(ValidaUsuario(e)), esperado);
    }

    // The code is trimmed and padded with zeros to three digits (" 12 " becomes "012"); a code
    // longer than three digits is kept as it is.
    void codigo_data()
    {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("gravado");
        QTest::newRow("7") << "7" << "007";
        QTest::newRow("12") << " 12 " << "012";
        QTest::newRow("1234") << "1234" << "1234";
    }
    void codigo()
    {
        QFETCH(QString, entrada);
        QFETCH(QString, gravado);
        QCOMPARE(CodigoUsuario(entrada), gravado);
    }

    void papeis_data()
    {
        QTest::addColumn<int>("dialeto");
        QTest::addColumn<QString>("apelido");
        QTest::addColumn<bool>("concede");
        QTest::addColumn<QStringList>("comandos");
        QTest::addColumn<bool>("invalido");
        // The dialect goes through an int column and is cast back in papeis.
        const int ora = int(TCodigoDialeto::Oracle);
        QTest::newRow("só agenda") << ora << "JOAO" << true << QStringList{"GRANT QUORVIA_AGENDA_TAREFAS TO JOAO"} << false;
        QTest::newRow("revoga") << ora << "JOAO" << false << QStringList{"REVOKE QUORVIA_AGENDA_TAREFAS FROM JOAO"} << false;
        QTest::newRow("postgres") << int(TCodigoDialeto::PostgreSQL) << "JOAO" << true << QStringList{} << false;
        // Rows 85 to 87 are refused names (a semicolon and spaces, a leading digit, 31
        // characters): no statement is built and the flag is set.
        QTest::newRow("injeção") << ora << "X; DROP USER SYS" << true << QStringList{} << true;
        QTest::newRow("começa com dígito") << ora << "1ANA" << true << QStringList{} << true;
        QTest::newRow("longo demais") << ora << QString(31, QLatin1Char('A')) << true << QStringList{} << true;
    }
    void papeis()
    {
        QFETCH(int, dialeto);
        QFETCH(QString, apelido);
        QFETCH(bool, concede);
        QFETCH(QStringList, comandos);
        QFETCH(bool, invalido);
        TEntradaUsuario e;
        e.Apelido = apelido;
        e.UsaSenhaBanco = true;
        // AgeQVB is what selects the agenda role named in the expected statements.
        e.AgeQVB = true;
        // It starts false, so a true value in the invalid rows proves the call set it.
        bool inv = false;
        QCOMPARE(ComandosPapeis(TCodigoDialeto(dialeto), e, concede, &inv), comandos);
        QCOMPARE(inv, invalido);
        // Without the database password, no dialect gets statements; the call here omits the flag
        // pointer.
        e.UsaSenhaBanco = false;
        QVERIFY(ComandosPapeis(TCodigoDialeto(dialeto), e, concede).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstUsuario)
#include "tst_usuario.moc"
