// The diagnostic log of the wizard's main road, as the support team reads a user's log: a
// new query walked from the library to the result grid, then a saved analysis opened from
// the library and run. Each routine's lines appear, with their texts and in their order.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "core/qvufnger_log.h"
#include "core/qvufnger_tipos.h"
#include "platform/interaction.h"
#include "tests/common/diagnostico.h"
#include "tests/common/estacao.h"
#include "tests/common/testdb.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using ombrix::test::Server;
using ombrix::test::linhasDoLog;
using ombrix::test::tamanhoDoLog;

namespace {
// The lines of each road, read once.
QStringList g_novaConsulta, g_analise;
} // namespace

// m_home lives as long as the test object, so the workstation set up in initTestCase lasts through
// every row of linhas.
class TstLogAssistente : public QObject
{
    Q_OBJECT
    QTemporaryDir m_home;

private slots:
    // Both roads are walked once here and their log lines kept in g_novaConsulta and g_analise;
    // each row of linhas only reads these lists.
    void initTestCase()
    {
        ombrix::test::iniciaEstacao(m_home);
        const auto s = Server::PostgreSQL;
        // Only PostgreSQL is used to record the roads.
        OMBRIX_SERVER_OR_SKIP(s);
        // Logging is switched on before any step of the road, so that every routine's lines are
        // written.
        DefineLogAtivo(true);
        GravaLog(QStringLiteral("inicio do teste"));
        // The responder stays in scope for both roads and answers their message boxes from
        // messageAnswers.
        ombrix::TestResponder resposta;
        ombrix::test::EstacaoLogada estacao(s);
        TfrmLogoAppForm &form = estacao.Form;
        QVERIFY(estacao.Entrou);
        // A synthesis of one table, so that the run groups and charts.
        qint64 desde = tamanhoDoLog();
        // Two Yes answers are queued for the message boxes the new query raises.
        resposta.messageAnswers << QMessageBox::Yes << QMessageBox::Yes;
        // One table with three fields, NOMCLI, UF and LIMCRE, taken to the result grid.
        ombrix::test::consultaAteGrade(form, estacao.analise(form), QStringLiteral("Clientes (CLIENTES)"), {"NOMCLI", "UF", "LIMCRE"});
        // A failure inside consultaAteGrade does not return from initTestCase by itself. Stopping
        // here leaves g_novaConsulta empty, and every row of linhas then fails on the empty log.
        if (QTest::currentTestFailed())
            return;
        g_novaConsulta = linhasDoLog(desde);

        // Back to the library, and a saved analysis opened and run.
        form.VoltaPaginas();
        // The saved analysis is opened from the library page, so the form must be back on
        // pgAbreFormato first.
        QCOMPARE(form.PaginaAtual(), TIdPagina::pgAbreFormato);
        desde = tamanhoDoLog();
        ombrix::test::abreEExecuta(form, resposta, ombrix::test::analiseExemplo());
        g_analise = linhasDoLog(desde);
    }

    // Each row picks the road (true for the saved analysis), the routine's line prefix, and the
    // lines expected in order.
    void linhas_data()
    {
        QTest::addColumn<bool>("analise");
        QTest::addColumn<QString>("rotina");
        QTest::addColumn<QStringList>("esperadas");
        QTest::newRow("CriaListaCampos") << false << "CriaListaCampos - " << QStringList{
            "CriaListaCampos - Inicio",
            "CriaListaCampos - Cria a \"Sheet\" no NoteBook de Campos",
            "CriaListaCampos - Cria a \"Sheet\" no NoteBook de Filtros",
            "CriaListaCampos - Define se deve ou nao buscar filtro unico",
            "CriaListaCampos - Cria Filtro com LookUp se houver um",
            "CriaListaCampos - Cria CheckBox para Unico registro",
            "CriaListaCampos - Cria ComboBox Somente e Exceto",
            "CriaListaCampos - Cria o SpeedButon para busca",
            "CriaListaCampos - Cria botão remover buscas",
            "CriaListaCampos - Cria Memo para Unico registro",
            "CriaListaCampos - Verficando funcoes com parametro",
            "CriaListaCampos - Group box sem uso, apenas para que seja criado um antes do while",
            "CriaListaCampos - Cria um panel também na pagina de filtros",
            "CriaListaCampos - Joga lixo para ser diferente no primeiro campo",
            "CriaListaCampos - Loop de criação dos campos e dos filtros",
            "CriaListaCampos - Fim do Loop de criação dos campos e dos filtros",
            "CriaListaCampos - Loop para incluir evento de busca e check em campos e filtros",
            "CriaListaCampos - Fim"};
        // Shared by two rows: the new query's list as is, and the saved analysis's list with one
        // more line.
        const QStringList fimEscolhaFiltros{
            "FimEscolhaFiltros - Inicio",
            "FimEscolhaFiltros - Salvando as ordens, sintezes e abc",
            "FimEscolhaFiltros - Execute LimpeGridOrder",
            "FimEscolhaFiltros - Este loop traz os fields da SQL para o Grid do Order",
            "FimEscolhaFiltros - Devolve situacao ordenacao, sinteze e abc salvos",
            "FimEscolhaFiltros - Este loop traz o FROM e ON de relacionamento",
            "FimEscolhaFiltros - Loop chamando MontaFrom",
            "FimEscolhaFiltros - Loop montaFrom concluido",
            "FimEscolhaFiltros - Abra Tabelas OX_COL",
            "FimEscolhaFiltros - Fim"};
        QTest::newRow("FimEscolhaFiltros") << false << "FimEscolhaFiltros - " << fimEscolhaFiltros;
        QStringList doFormato = fimEscolhaFiltros;
        // Insert at index 4 lands between "Este loop traz os fields..." (index 3) and "Devolve
        // situacao...", which moves down to index 5. A saved format therefore builds its order and
        // groups right after the fields loop.
        doFormato.insert(4, "FimEscolhaFiltros - Monta a Ordem e os Grupos de acordo com o formato gravado");
        QTest::newRow("FimEscolhaFiltros de um formato") << true << "FimEscolhaFiltros - " << doFormato;
        QTest::newRow("FimGroups") << false << "FimGroups - " << QStringList{
            "FimGroups - Inicio",
            "FimGroups - Inicialicao de variaveis",
            "FimGroups - Execute LimpePropriedadesColuna",
            "FimGroups - para tratar campo do tipo parametro (Nao deveria estar sendo usado)",
            "FimGroups - Inicializacao de variaveis",
            "FimGroups - Executando BuscaFields",
            "FimGroups - BuscaFields Executado",
            "FimGroups - Busca os filtros",
            "FimGroups - filtro com os campos lógicos",
            "FimGroups - Para descobrir qual a tabela irá para o início do cone",
            "FimGroups - para tirar o \"AND\" no final (se houver)",
            "FimGroups - Funcao sendo usada no filtro e no select, criando subselect",
            "FimGroups - Preparando query principal",
            "FimGroups - Não foi escolhido nenhum filtro, aviso: \"consulta pode ser muito demorada.\"",
            "FimGroups - Preparando para abrir querys",
            "FimGroups - Excluindo campos agregados",
            "FimGroups - Excluindo regras",
            "FimGroups - Substituir os parâmetros pelos valores",
            "FimGroups - Limpando ListaRich",
            "FimGroups - Abrindo query principal",
            "FimGroups - Criando objeto de campos da query principal",
            "FimGroups - LimpeListaExpressao",
            "FimGroups - Execute TrateColunasVirtuais",
            "FimGroups - Execute _CarregueRegras",
            "FimGroups - Dispara evento TotalizarAteCloseUp",
            "FimGroups - Gravando log de consulta",
            "FimGroups - FIM"};
        QTest::newRow("LeFormato") << true << "LeFormato - " << QStringList{
            "LeFormato - Inicio",
            "LeFormato - Execute Reabretabelascache",
            "LeFormato - Inicializando variaveis",
            "LeFormato - Valindando formato",
            "LeFormato - Abrindo formato XML",
            "LeFormato - FimEscolhaFiltros",
            "LeFormato - Execute ConfigureTelaImpressao",
            "LeFormato - Execute PrepareAmbiente",
            "LeFormato - Ajustando os paines princiais",
            "LeFormato - Execute MudaPagina",
            "LeFormato - Fim"};
        // Only the loading steps are expected here, with no start or end line.
        QTest::newRow("AbraFormatoXML") << true << "AbraFormatoXML - " << QStringList{
            "AbraFormatoXML - Carregando tabelas...",
            "AbraFormatoXML - Execute CriaBase",
            "AbraFormatoXML - Carregando Configuracoes...",
            "AbraFormatoXML - Carregando Grafico ABC - Opcoes da Serie...",
            "AbraFormatoXML - Carregando Grafico ABC - Opcoes Gerais...",
            "AbraFormatoXML - Carregando opcoes de impressao...",
            "AbraFormatoXML - Carregando opcoes do cubo...",
            "AbraFormatoXML - Carregando Ordenação do Grid"};
        QTest::newRow("_ReordeneINDCOL") << true << "_ReordeneINDCOL - " << QStringList{
            "_ReordeneINDCOL - INICIO", "_ReordeneINDCOL - FIM"};
    }

    // Each routine's lines of the road, in the log's order, hold the lines the support
    // team reads (a routine may write more: the statements, conditional steps).
    void linhas()
    {
        QFETCH(bool, analise);
        QFETCH(QString, rotina);
        QFETCH(QStringList, esperadas);
        // A reference to the road's list read in initTestCase; nothing is read from the log again.
        const QStringList &log = analise ? g_analise : g_novaConsulta;
        // An empty list means initTestCase stopped early or the road wrote nothing.
        QVERIFY(!log.isEmpty());
        QStringList daRotina;
        // Only lines with this routine's prefix are kept, so lines of other routines in between do
        // not break the order.
        for (const QString &l : log)
            if (l.startsWith(rotina))
                daRotina << l;
        // The expected lines must be an ordered subsequence: each is searched from just after the
        // previous match. For daRotina [A, X, B], the list [A, B] passes (A at 0, then B at 2),
        // while [B, A] fails because A is searched from 3. A line expected twice needs two
        // matches.
        qsizetype de = 0;
        for (const QString &e : esperadas) {
            const qsizetype at = daRotina.indexOf(e, de);
            // On failure the message lists every line the routine wrote, to show what is missing
            // or out of place.
            QVERIFY2(at >= 0, qPrintable(QStringLiteral("falta ou fora de ordem: ") + e + QStringLiteral("\nlidas:\n")
                                         + daRotina.join(u'\n')));
            de = at + 1;
        }
    }
};

QTEST_MAIN(TstLogAssistente)
#include "tst_logassistente.moc"
