// Every error the engines raise is caught at an edge as `const ombrix::Erro &`, with the
// kind of its class and the message it was made with.
#include "core/qvuautenticacaodb.h"
#include "core/qvufnger_cripto.h"
#include "core/qvufnger_geral.h"
#include "cube/xhconsts.h"
#include "platform/dataset/field.h"
#include "platform/erro.h"
#include "platform/xml/erros.h"
#include "query/qvuexpre.h"

#include <QtTest>
#include <functional>

using Lancador = std::function<void(const QString &mensagem)>;
// Registering the thrower type lets QTest carry one callable per data row, so a single test body
// can exercise every error class.
Q_DECLARE_METATYPE(Lancador)
Q_DECLARE_METATYPE(ombrix::TipoErro)

using ombrix::TipoErro;

class TstErros : public QObject {
    Q_OBJECT
private slots:
    void capturadoPelaBase_data();
    void capturadoPelaBase();
    void posicoesGuardadas();
};

void TstErros::capturadoPelaBase_data()
{
    QTest::addColumn<Lancador>("lanca");
    QTest::addColumn<TipoErro>("tipo");
    using namespace ombrix;
    using namespace ombrix::cube;
    using ombrix::dataset::DatasetError;
    using ombrix::query::TPSEvConvertError;
    using ombrix::query::TPSEvFloatError;
    // Each row is named after the class and pairs a thrower with the kind the shared base must
    // report. For example, ErroXml and EStreamError must both report Formato rather than a kind of
    // their own.
    auto linha = [](const char *nome, Lancador l, TipoErro t) { QTest::newRow(nome) << l << t; };
    linha("ErroFormato", [](const QString &m) { throw ErroFormato(m); }, TipoErro::Formato);
    linha("ErroConversao", [](const QString &m) { throw ErroConversao(m); }, TipoErro::Conversao);
    linha("ErroXml", [](const QString &m) { throw ErroXml(m); }, TipoErro::Formato);
    linha("DatasetError", [](const QString &m) { throw DatasetError(m); }, TipoErro::Dados);
    linha("XhError", [](const QString &m) { throw XhError(m); }, TipoErro::Cubo);
    linha("ECubeError", [](const QString &m) { throw ECubeError(m); }, TipoErro::Cubo);
    linha("ELookupHasntTheValueError", [](const QString &m) { throw ELookupHasntTheValueError(m); }, TipoErro::Cubo);
    linha("EUserCanceledError", [](const QString &m) { throw EUserCanceledError(m); }, TipoErro::Cancelado);
    linha("EArrayError", [](const QString &m) { throw EArrayError(m); }, TipoErro::Cubo);
    linha("EStreamError", [](const QString &m) { throw EStreamError(m); }, TipoErro::Formato);
    // EParseError and TPSEvConvertError also take a position after the message. These rows check
    // only the kind and the text; posicoesGuardadas checks the positions.
    linha("EParseError", [](const QString &m) { throw EParseError(m, 3); }, TipoErro::Expressao);
    linha("TPSEvConvertError", [](const QString &m) { throw TPSEvConvertError(m, 2); }, TipoErro::Conversao);
    // TPSEvFloatError is built from a narrow char pointer, so the message is passed as UTF-8
    // bytes. The comparison later shows that the accents still come back whole.
    linha("TPSEvFloatError", [](const QString &m) { throw TPSEvFloatError(m.toUtf8().constData()); }, TipoErro::Expressao);
    linha("ECriptografia", [](const QString &m) { throw ECriptografia(m); }, TipoErro::Criptografia);
    linha("EConvertError", [](const QString &m) { throw EConvertError(m); }, TipoErro::Conversao);
    linha("EIdUnicoInvalido", [](const QString &m) { throw EIdUnicoInvalido(m); }, TipoErro::Configuracao);
    linha("EConexaoArquivo", [](const QString &m) { throw EConexaoArquivo(m); }, TipoErro::Configuracao);
}

void TstErros::capturadoPelaBase()
{
    QFETCH(Lancador, lanca);
    QFETCH(TipoErro, tipo);
    // Accents and a line break: the text must come through whole, not through a narrow copy.
    const QString mensagem = QStringLiteral("Não foi possível ler \"ação\" na posição 7.\r\nÚltima linha: ç");
    try {
        lanca(mensagem);
        // This line is reached only if the thrower returns normally, so a row whose lambda throws
        // nothing fails instead of passing silently.
        QFAIL("nothing thrown");
    } catch (const ombrix::Erro &e) {
        QCOMPARE(e.tipo(), tipo);
        QCOMPARE(e.mensagem(), mensagem);
    }
    // An edge that still catches the standard base reads the same text.
    try {
        lanca(mensagem);
    } catch (const std::exception &e) {
        // what() is decoded as UTF-8, so it must hold the UTF-8 bytes of the same message for the
        // accented text and the line break to compare equal.
        QCOMPARE(QString::fromUtf8(e.what()), mensagem);
    }
}

// Positions given at construction must survive the throw and stay readable from the caught object.
void TstErros::posicoesGuardadas()
{
    try {
        throw ombrix::query::TPSEvConvertError(QStringLiteral("'1.2.3' não é um valor numérico válido"), 5);
    } catch (const ombrix::query::TPSEvConvertError &e) {
        QCOMPARE(e.Position, 5);
        QCOMPARE(e.mensagem(), QStringLiteral("'1.2.3' não é um valor numérico válido"));
    }
    try {
        throw ombrix::cube::EParseError(QStringLiteral("Fórmula inválida"), 4);
    } catch (const ombrix::cube::XhError &e) {
        // The catch names only the XhError base. The reference dynamic_cast therefore checks that
        // the thrown object is still an EParseError, since a failed cast throws std::bad_cast, and
        // then reads its caret.
        QCOMPARE(dynamic_cast<const ombrix::cube::EParseError &>(e).caret(), 4);
    }
}

QTEST_GUILESS_MAIN(TstErros)
#include "tst_erros.moc"
