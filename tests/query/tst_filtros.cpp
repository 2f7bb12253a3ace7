// The filter rows of a source as values: saved lines read and written back, the choice
// of an operator, the values read as saved texts and the checks before going on.
#include "core/qvufnger_log.h"
#include "core/qvufnger_periodo.h"
#include "platform/interaction.h"
#include "query/qvufiltros.h"
#include "filtrosfixture.h"

#include <QFile>
#include <QTest>

namespace {
using namespace filtros;

// Returns the first row whose field name matches and, when Filtro is given, whose Filtro code
// matches too. Returns -1 when there is none.
int indice(const TFonteConsulta &f, const QString &NomCpo, const QString &Filtro = {})
{
    for (int i = 0; i < f.Filtros.size(); ++i)
        if (f.Filtros.at(i).NomCpo == NomCpo && (Filtro.isEmpty() || f.Filtros.at(i).Filtro == Filtro))
            return i;
    return -1;
}

// The source CLI with its rows built from saved lines (by NOMCPO; "99" for the others),
// and a checked field for the function.
TFonteConsulta fonte(const TDicionario &d, const QHash<QString, QString> &Linhas = {}, int Situacao = 0)
{
    // The source holds a single field: the checked function VENDAS with caption "Vendas". The
    // filter rows come from the dictionary through CriaFiltrosFonte.
    TFonteConsulta f;
    f.Codigo = QStringLiteral("CLI");
    TItemCampo funcao;
    funcao.Arquivo = f.Codigo;
    funcao.NomCpoFis = QStringLiteral("VENDAS");
    funcao.Caption = QStringLiteral("Vendas");
    funcao.Checked = true;
    f.Campos << funcao;
    TContextoFiltro ctx;
    ctx.Situacao = Situacao;
    // Situacao 2 builds the source for a run (Edicao false). Any other value builds it for
    // editing.
    ctx.Edicao = Situacao != 2;
    // Each dictionary column gets the saved line stored under its NOMCPO. A column missing from
    // Linhas gets an empty string.
    CriaFiltrosFonte(d, f, ctx, [&](const TColunaDicionario &c) { return FiltroDaLinha(Linhas.value(c.NOMCPO)); });
    return f;
}

} // namespace

class TstFiltros : public QObject
{
    Q_OBJECT

private slots:
    // The log is reset once before all tests. indiceInexistenteNoLog later looks in the log file
    // for the line its source writes.
    void initTestCase() { ombrix::log::reiniciaParaTeste(); }

    void construcao()
    {
        const TDicionario d = dicionario();
        const TFonteConsulta f = fonte(d);
        // The date-time column gives a date row and an hour row; the memo text a row.
        QCOMPARE(f.Filtros.size(), 12);
        QCOMPARE(f.Filtros.at(indice(f, QStringLiteral("DTHR"), QStringLiteral("H"))).Label, QString());
        // The hour row of DTHR has no label and seven operators.
        QCOMPARE(f.Filtros.at(indice(f, QStringLiteral("DTHR"), QStringLiteral("H"))).Operadores.size(), 7);
        // Domain items: the code after a tab, the caption trimmed.
        const TLinhaFiltro &sit = f.Filtros.at(indice(f, QStringLiteral("SIT")));
        // Each domain item is the caption, a tab, then the code: "Situação 1" with code 1.
        QCOMPARE(sit.Itens.size(), 9);
        QCOMPARE(sit.Itens.first(), QStringLiteral("Situação 1\t1"));
        QCOMPARE(f.Filtros.at(indice(f, QStringLiteral("UF"))).Itens,
                 (QStringList{QStringLiteral("rj\tRJ"), QStringLiteral("sp\tSP")}));
        // Value-list items: the list's columns replaced by the item's values.
        QVERIFY(f.Filtros.at(indice(f, QStringLiteral("REG")))
                    .Itens.contains(QStringLiteral("Zona SP\t(\"SP\" = CLI.UF  and \"1\"= 1)")));
        // The function's parameter: its own group, a daily date.
        const TLinhaFiltro &dia = f.Filtros.at(indice(f, QStringLiteral("DIA")));
        QVERIFY(dia.Parametro);
        QCOMPARE(dia.FuncaoPai, QStringLiteral("VENDAS"));
        QCOMPARE(dia.Operador, int(cpDiario));
        // The function row's group is spelled "Funcões", as compared. The parameter DIA is in
        // "Dados" and NOME in "Cadastro".
        QCOMPARE(f.Filtros.at(indice(f, QStringLiteral("VENDAS"))).Grupo, QStringLiteral("Funcões"));
        QCOMPARE(dia.Grupo, QStringLiteral("Dados"));
        QCOMPARE(f.Filtros.at(indice(f, QStringLiteral("NOME"))).Grupo, QStringLiteral("Cadastro"));
        // The function field points at its own filter row.
        QCOMPARE(f.Campos.first().IndiceFiltro, indice(f, QStringLiteral("VENDAS")));
    }

    void linhasSalvas_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<int>("situacao");
        QTest::addColumn<int>("operador");
        QTest::addColumn<QString>("escrita");
        // An empty expected line means the line must be written back exactly as it was read.
        const QString mesmo;
        // A saved line is separated by ';' into a leading number, the source, the field, the
        // operator index, the from value and the to value.
        QTest::newRow("text contains") << "30;CLI;NOME;2;ABC;" << 1 << 2 << mesmo;
        // Operator 6 with no dates becomes 1 when edited and 0 when run.
        QTest::newRow("period without dates, edited") << "30;CLI;DATA;6;;" << 1 << 1 << "30;CLI;DATA;1;;";
        QTest::newRow("period without dates, run") << "30;CLI;DATA;6;;" << 2 << 0 << "30;CLI;DATA;0;;";
        // With no operator and no values, editing gives operator 1, while a run keeps 0 and writes
        // the line back unchanged.
        QTest::newRow("no operator, no values, edited") << "30;CLI;NOME;0;;" << 1 << 1 << "30;CLI;NOME;1;;";
        QTest::newRow("no operator, no values, run") << "30;CLI;NOME;0;;" << 2 << 0 << mesmo;
        // Index 60 is past the operator list, so editing falls back to 1.
        QTest::newRow("index beyond the list") << "30;CLI;SIT;60;;" << 1 << 1 << "30;CLI;SIT;1;;";
        // A non-number index gives operator 0, and the from value 3 is kept.
        QTest::newRow("index not a number") << "30;CLI;SIT;x;3;" << 1 << 0 << "30;CLI;SIT;0;3;";
        QTest::newRow("domain item") << "30;CLI;SIT;1;3;" << 1 << 1 << mesmo;
        QTest::newRow("domain several") << "30;CLI;SIT;7;3,7;" << 1 << 7 << mesmo;
        QTest::newRow("text domain") << "30;CLI;UF;2;SP;" << 1 << 2 << mesmo;
        QTest::newRow("value list") << "30;CLI;REG;1;(\"RJ\" = CLI.UF  and \"2\"= 1);" << 1 << 1 << mesmo;
        QTest::newRow("number interval") << "30;CLI;VALOR;3;10,5;20" << 1 << 3 << mesmo;
        QTest::newRow("date interval") << "30;CLI;DATA;1;01/02/2024;29/02/2024" << 1 << 1 << mesmo;
        QTest::newRow("date and time") << "30;CLI;DTHR;1;01/02/2024 10:30:00;02/02/2024" << 1 << 1 << mesmo;
        QTest::newRow("filled, no values") << "30;CLI;VALOR;8;;" << 1 << 8 << mesmo;
    }
    void linhasSalvas()
    {
        QFETCH(QString, linha);
        QFETCH(int, situacao);
        QFETCH(int, operador);
        QFETCH(QString, escrita);
        // The field name comes from the line itself, so each case builds a source holding only its
        // own saved line.
        const QString nome = LeFiltroSalvo(linha).NomCpo;
        const TFonteConsulta f = fonte(dicionario(), {{nome, linha}}, situacao);
        const TLinhaFiltro &l = f.Filtros.at(indice(f, nome));
        QCOMPARE(l.Operador, operador);
        // The written line also shows the operator the row settled on, as in "30;CLI;DATA;1;;".
        QCOMPARE(LinhaFiltroSalva(l), escrita.isEmpty() ? linha : escrita);
    }

    // Saved values are read as the column holds them: ISO dates, captions and grouped
    // numbers are taken; a value the column cannot hold keeps the row's operator and marks
    // the row with a message naming the field and the value, whether edited or run.
    void valoresSalvos_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("escrita"); // the line written back; empty when refused
        QTest::addColumn<QString>("erro");
        QTest::newRow("iso dates") << "30;CLI;DATA;1;2025-01-31;2025-03-01" << "30;CLI;DATA;1;31/01/2025;01/03/2025"
                                   << "";
        QTest::newRow("domain caption") << "30;CLI;SIT;1;Situação 3;" << "30;CLI;SIT;1;3;" << "";
        QTest::newRow("grouped number") << "30;CLI;VALOR;1;1.234,56;" << "30;CLI;VALOR;1;1.234,56;" << "";
        QTest::newRow("zero date") << "30;CLI;DATA;1;0000-00-00;0000-00-00" << ""
                                   << "Data inválida em \"Data\" (CLI.DATA): \"0000-00-00\"";
        QTest::newRow("impossible start date") << "30;CLI;DATA;1;31/02/2026;10/03/2026" << ""
                                               << "Data inválida em \"Data\" (CLI.DATA): \"31/02/2026\"";
        QTest::newRow("quote in a date") << "30;CLI;DATA;1;01/01/2020' OR '1'='1;" << ""
                                         << "Data inválida em \"Data\" (CLI.DATA): \"01/01/2020' OR '1'='1\"";
        QTest::newRow("date-time without a date") << "30;CLI;DTHR;1;10;20" << ""
                                                  << "Data inválida em \"Dthr\" (CLI.DTHR): \"10\"";
        QTest::newRow("domain code it lacks") << "30;CLI;SIT;1;999;" << ""
                                              << "Valor inexistente em \"Sit\" (CLI.SIT): \"999\"";
        QTest::newRow("mixed separators") << "30;CLI;VALOR;1;1,000.50;" << ""
                                          << "Número inválido em \"Valor\" (CLI.VALOR): \"1,000.50\"";
    }
    void valoresSalvos()
    {
        QFETCH(QString, linha);
        QFETCH(QString, escrita);
        QFETCH(QString, erro);
        const QString nome = LeFiltroSalvo(linha).NomCpo;
        // Each case runs both edited (1) and run (2). The operator stays 1 and the same message is
        // given either way.
        for (const int situacao : {1, 2}) {
            TModeloConsulta m;
            m.Fontes() << fonte(dicionario(), {{nome, linha}}, situacao);
            const TLinhaFiltro &l = m.Fontes().first().Filtros.at(indice(m.Fontes().first(), nome));
            QCOMPARE(l.Operador, 1);
            QCOMPARE(l.ErroValor, erro);
            // The model's error text is the row's own error, since only one row holds a saved
            // value.
            QCOMPARE(ErroValoresFiltro(m), erro);
            if (!erro.isEmpty()) {
                // A refused value makes the execution check fail. No written line is compared for
                // it.
                QVERIFY(!VerifiqueLinhasExecucao(m, nullptr));
                continue;
            }
            QCOMPARE(LinhaFiltroSalva(l), escrita);
        }
    }

    // A caption that two items share stands for both: "Somente" becomes "Múltipla
    // Inclusão" of the two, "Exceto" "Múltipla Exclusão".
    void legendaRepetida()
    {
        // A second domain item, code 10, is added with the caption "Situação 3", which code 3
        // already uses. Conclui follows Inclui before the dictionary is used.
        TDicionario d = dicionario();
        TDominioDicionario dom;
        dom.CODARQ = QStringLiteral("CLI");
        dom.NOMCPO = QStringLiteral("SIT");
        dom.CODINT = 10;
        dom.DESDOM = QStringLiteral("Situação 3");
        dom.SEQUEN = 10;
        d.Inclui(dom);
        d.Conclui();
        // Operator 1 must become MultiplaInclusao and 2 MultiplaExclusao. Both times codes 3 and
        // 10 are selected and ConfiraFiltroDado finds no error.
        for (const auto &[pedido, multipla] : {std::pair{1, TOperadorFiltro::MultiplaInclusao},
                                               std::pair{2, TOperadorFiltro::MultiplaExclusao}}) {
            const TFonteConsulta f =
                fonte(d, {{QStringLiteral("SIT"), QStringLiteral("30;CLI;SIT;%1;Situação 3;").arg(pedido)}}, 1);
            const TLinhaFiltro &l = f.Filtros.at(indice(f, QStringLiteral("SIT")));
            QCOMPARE(l.OperadorEscolhido(), multipla);
            QCOMPARE(l.Selecionados, (QStringList{QStringLiteral("3"), QStringLiteral("10")}));
            QCOMPARE(ConfiraFiltroDado(f, *d.Coluna(QStringLiteral("CLI"), QStringLiteral("SIT")), QString::number(pedido)),
                     QString());
        }
    }

    // A filter given with an operator that takes a value and no value: refused naming the
    // field, never dropped; "Vazio" and "Preenchido" need none.
    void valorAusente_data()
    {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<QString>("erro");
        QTest::newRow("number, empty") << "30;CLI;VALOR;1;;" << "Valor ausente para \"Somente\" em \"Valor\" (CLI.VALOR)";
        // Values made of a single space count as missing, as does an interval with only its from
        // value.
        QTest::newRow("number, blank") << "30;CLI;VALOR;5; ; " << "Valor ausente para \"Menor que\" em \"Valor\" (CLI.VALOR)";
        QTest::newRow("interval without its end") << "30;CLI;VALOR;3;5;"
                                                  << "Valor ausente para \"Somente Intervalo\" em \"Valor\" (CLI.VALOR)";
        QTest::newRow("date, empty") << "30;CLI;DATA;1;;" << "Valor ausente para \"Somente\" em \"Data\" (CLI.DATA)";
        QTest::newRow("domain, empty") << "30;CLI;SIT;1;;" << "Valor ausente para \"Somente\" em \"Sit\" (CLI.SIT)";
        // A domain value of only a comma has no code in it.
        QTest::newRow("domain, a comma") << "30;CLI;SIT;1;,;," << "Valor ausente para \"Somente\" em \"Sit\" (CLI.SIT)";
        QTest::newRow("text, empty") << "30;CLI;NOME;2;;" << "Valor ausente para \"Só se Contém\" em \"Nome\" (CLI.NOME)";
        // Per the row names, operator 9 on the number and 4 on the domain are the ones that take
        // no value. Operator 1 with both values given passes.
        QTest::newRow("empty") << "30;CLI;VALOR;9;;" << "";
        QTest::newRow("filled") << "30;CLI;SIT;4;;" << "";
        QTest::newRow("with its value") << "30;CLI;VALOR;1;5;5" << "";
    }
    void valorAusente()
    {
        QFETCH(QString, linha);
        QFETCH(QString, erro);
        const TFiltroSalvo s = LeFiltroSalvo(linha);
        const TDicionario d = dicionario();
        const TFonteConsulta f = fonte(d, {{s.NomCpo, linha}}, 1);
        // ConfiraFiltroDado gets the source, the dictionary column and the saved line's Filtro
        // code.
        QCOMPARE(ConfiraFiltroDado(f, *d.Coluna(QStringLiteral("CLI"), s.NomCpo), s.Filtro), erro);
    }

    void numeroDigitado_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("numero"); // empty: no number
        // The comma and the point each act as the decimal mark when alone. "1.234.567,5" reads
        // points as thousands and the comma as decimal.
        QTest::newRow("decimal comma") << "12,5" << "12.5";
        QTest::newRow("decimal point") << "12.5" << "12.5";
        QTest::newRow("grouped thousands") << "1.234.567,5" << "1234567.5";
        // Mixed or badly placed separators are refused rather than guessed. So are "12.345.678"
        // and "1,2,3".
        QTest::newRow("comma then point") << "1,000.50" << "";
        QTest::newRow("badly grouped") << "1.00,5" << "";
        QTest::newRow("two points") << "12.345.678" << "";
        QTest::newRow("two commas") << "1,2,3" << "";
        QTest::newRow("whole") << "-17000" << "-17000";
    }
    void numeroDigitado()
    {
        QFETCH(QString, texto);
        QFETCH(QString, numero);
        const auto n = NumeroDigitado(texto);
        // A number read must equal NumeroSQL of the expected text. No number is right only when
        // the expected text is empty.
        QCOMPARE(n ? NumeroSQL(numero) == n : numero.isEmpty(), true);
    }

    // A format run builds the rows it filters and every parameter; the others are left out.
    void execucao()
    {
        // Built as a run (2) with a saved line only for VALOR. Only that row and the function's
        // parameter DIA are created.
        const TFonteConsulta f = fonte(dicionario(), {{QStringLiteral("VALOR"), QStringLiteral("30;CLI;VALOR;5;100;")}}, 2);
        QStringList nomes;
        for (const TLinhaFiltro &l : f.Filtros)
            nomes << l.NomCpo;
        QCOMPARE(nomes, (QStringList{QStringLiteral("VALOR"), QStringLiteral("DIA")}));
        // A value saved for a run locks its operator; the parameter keeps "Diário".
        QVERIFY(!f.Filtros.first().Enabled);
        QCOMPARE(f.Filtros.at(1).Operador, int(cpDiario));
    }

    void indiceInexistenteNoLog()
    {
        // Index 60 for SIT is not in the operator list. The log file must record it with the
        // index, the assumed value and the data type.
        fonte(dicionario(), {{QStringLiteral("SIT"), QStringLiteral("30;CLI;SIT;60;;")}}, 1);
        QFile log(ArquivoLog());
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("CriaListaFiltros - Nao encontrado índice 60 no combo de opcoes de filtro. "
                                             "Assumido o valor \"0\", TipDad = N")));
    }

    void textoAbreComValor()
    {
        // A saved "contains" line opens with the operator SoContem, the value ABC and the editors
        // on.
        const TFonteConsulta f = fonte(dicionario(), {{QStringLiteral("NOME"), QStringLiteral("30;CLI;NOME;2;ABC;")}}, 1);
        const TLinhaFiltro &l = f.Filtros.at(indice(f, QStringLiteral("NOME")));
        QCOMPARE(l.OperadorEscolhido(), TOperadorFiltro::SoContem);
        QCOMPARE(l.ValorDe.toString(), QStringLiteral("ABC"));
        QVERIFY(l.EditoresHabilitados);
    }

    void escolhaOperador_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<int>("escolha");
        QTest::addColumn<int>("operador");
        QTest::addColumn<bool>("editores");
        QTest::addColumn<bool>("mostraAte");
        QTest::addColumn<bool>("multipla");
        // Each row gives the field, the operator chosen, the operator expected after the close-up,
        // and whether editors, the "to" value and multiple choice are on. Choosing index 12 on
        // DATA is not kept: the row falls back to 0 with editors off.
        QTest::newRow("separator") << "DATA" << 12 << 0 << false << true << false;
        QTest::newRow("this week") << "DATA" << int(cpEstaSemana) << 4 << false << true << false;
        QTest::newRow("lower than a date") << "DATA" << int(cpMenorQueData) << 37 << true << false << false;
        QTest::newRow("daily") << "DATA" << int(cpDiario) << 31 << true << false << false;
        QTest::newRow("number lower than") << "VALOR" << 5 << 5 << true << false << false;
        QTest::newRow("number interval") << "VALOR" << 3 << 3 << true << true << false;
        QTest::newRow("number empty") << "VALOR" << 9 << 9 << false << false << false;
        QTest::newRow("domain several") << "SIT" << 7 << 7 << true << true << true;
        QTest::newRow("domain one") << "SIT" << 1 << 1 << true << true << false;
        QTest::newRow("text begins") << "NOME" << 1 << 1 << true << true << false;
    }
    void escolhaOperador()
    {
        QFETCH(QString, nome);
        QFETCH(int, escolha);
        ombrix::TestResponder r;
        // The clock is fixed to Wednesday 15 May 2024, so "this week" runs from Sunday 12 to
        // Saturday 18 May.
        r.clock = QDateTime(QDate(2024, 5, 15), QTime(10, 0));
        TFonteConsulta f = fonte(dicionario());
        const int i = indice(f, nome);
        // Operator 7 is applied first through a close-up, so the chosen operator must reset
        // whatever 7 set, such as multiple choice on SIT.
        f.Filtros[i].Operador = 7;  // a choice before: the next one must undo it
        ComboBoxFiltroCloseUp(f, i);
        f.Filtros[i].Operador = escolha;
        ComboBoxFiltroCloseUp(f, i);
        const TLinhaFiltro &l = f.Filtros.at(i);
        QTEST(l.Operador, "operador");
        QTEST(l.EditoresHabilitados, "editores");
        // Only interval rows ("I") have a "to" value. It is enabled when the editors are on and
        // the row is a date row or shows its "to" value.
        if (l.TipoFiltro == u"I") {
            QTEST(l.MostraAte, "mostraAte");
            QCOMPARE(l.AteHabilitado, (FiltroData(l.Filtro) || l.MostraAte) && l.EditoresHabilitados);
        }
        QTEST(l.MultiplaEscolha, "multipla");
        if (escolha == cpEstaSemana) {
            QCOMPARE(l.ValorDe.toDate(), QDate(2024, 5, 12));
            QCOMPARE(l.ValorAte.toDate(), QDate(2024, 5, 18));
        }
    }

    void vazioDesligaHora()
    {
        TFonteConsulta f = fonte(dicionario());
        // The date row of DTHR ("@") is followed directly by its hour row ("H").
        const int i = indice(f, QStringLiteral("DTHR"), QStringLiteral("@"));
        QCOMPARE(f.Filtros.at(i + 1).Filtro, QStringLiteral("H"));
        // Choosing Vazio on the date row disables the hour row and its editors. Choosing operator
        // 1 again enables both, even though the hour row's operator changed to 3 in between.
        f.Filtros[i].Operador = int(f.Filtros.at(i).Operadores.indexOf(TOperadorFiltro::Vazio));
        ComboBoxFiltroCloseUp(f, i);
        QVERIFY(!f.Filtros.at(i + 1).Enabled);
        QVERIFY(!f.Filtros.at(i + 1).EditoresHabilitados);
        f.Filtros[i + 1].Operador = 3;
        f.Filtros[i].Operador = 1;
        ComboBoxFiltroCloseUp(f, i);
        QVERIFY(f.Filtros.at(i + 1).Enabled);
        QVERIFY(f.Filtros.at(i + 1).EditoresHabilitados);
    }

    void grupoDaFuncao()
    {
        TFonteConsulta f = fonte(dicionario());
        const int dia = indice(f, QStringLiteral("DIA"));
        // The parameter's group starts enabled because the function field is checked.
        QVERIFY(f.Filtros.at(dia).GrupoHabilitado);
        f.Campos[0].Checked = false;
        // Unchecking the function and calling HabiliteGrupoFiltro disables the parameter's group.
        // A close-up with operator 1 on the function's own row enables it again.
        HabiliteGrupoFiltro(f, 0);
        QVERIFY(!f.Filtros.at(dia).GrupoHabilitado);
        f.Filtros[f.Campos.at(0).IndiceFiltro].Operador = 1;
        ComboBoxFiltroCloseUp(f, f.Campos.at(0).IndiceFiltro);
        QVERIFY(f.Filtros.at(dia).GrupoHabilitado);
    }

    void valorFiltro()
    {
        TFonteConsulta f = fonte(dicionario());
        TLinhaFiltro &sit = f.Filtros[indice(f, QStringLiteral("SIT"))];
        // With multiple choice, the from text joins the selected codes: "3,7". The to text is the
        // text passed in, returned unchanged.
        sit.Operador = 7;
        sit.MultiplaEscolha = true;
        sit.Selecionados = {QStringLiteral("3"), QStringLiteral("7")};
        QString de, ate;
        ValorFiltro(sit, QStringLiteral(";;XX;;"), de, ate);
        QCOMPARE(de, QStringLiteral("3,7"));
        QCOMPARE(ate, QStringLiteral(";;XX;;"));

        TLinhaFiltro &dthr = f.Filtros[indice(f, QStringLiteral("DTHR"), QStringLiteral("@"))];
        // A day is saved as a date; a moment with its time, midnight included, at both ends.
        dthr.ValorDe = QDate(2024, 3, 1);
        dthr.ValorAte = QDate(2024, 3, 9);
        ValorFiltro(dthr, {}, de, ate);
        QCOMPARE(de, QStringLiteral("01/03/2024"));
        QCOMPARE(ate, QStringLiteral("09/03/2024"));
        dthr.ValorDe = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
        dthr.ValorAte = QDateTime(QDate(2024, 3, 9), QTime(18, 0, 0, 500));
        ValorFiltro(dthr, {}, de, ate);
        QCOMPARE(de, QStringLiteral("01/03/2024 00:00:00"));
        QCOMPARE(ate, QStringLiteral("09/03/2024 18:00:00.500"));
        // typed back, each is what it was
        QCOMPARE(DefinaValorFiltro(dthr, false, de), QString());
        QCOMPARE(dthr.ValorDe, QVariant(QDateTime(QDate(2024, 3, 1), QTime(0, 0))));
        QCOMPARE(DefinaValorFiltro(dthr, true, QStringLiteral("09/03/2024")), QString());
        QCOMPARE(dthr.ValorAte, QVariant(QDate(2024, 3, 9)));
        dthr.ValorDe = QDateTime(QDate(2024, 3, 1), QTime(8, 5, 7));
        ValorFiltro(dthr, {}, de, ate);
        QCOMPARE(de, QStringLiteral("01/03/2024 08:05:07"));

        TLinhaFiltro &hora = f.Filtros[indice(f, QStringLiteral("DTHR"), QStringLiteral("H"))];
        // The hour row is written as HH:mm, so 07:45:30 is written as "07:45".
        hora.ValorDe = QTime(7, 45, 30);
        hora.ValorAte = QTime(23, 59);
        ValorFiltro(hora, {}, de, ate);
        QCOMPARE(de + u'|' + ate, QStringLiteral("07:45|23:59"));
    }

    void entradasInvalidas_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<bool>("ate");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("erro");
        QTest::newRow("number with letters") << "VALOR" << "" << false << "12a" << "Número inválido em \"Valor\" (CLI.VALOR): \"12a\"";
        QTest::newRow("decimal comma") << "VALOR" << "" << false << "12,5" << "";
        // ends in reverse order are taken in ascending order, not refused
        QTest::newRow("to below from") << "VALOR" << "" << true << "5" << "";
        QTest::newRow("impossible date") << "DATA" << "" << false << "31/02/2024" << "Data inválida em \"Data\" (CLI.DATA): \"31/02/2024\"";
        QTest::newRow("date") << "DATA" << "" << false << "29/02/2024" << "";
        QTest::newRow("date to below from") << "DATA" << "" << true << "01/01/2024" << "";
        QTest::newRow("hour beyond") << "DTHR" << "H" << false << "24:00" << "Hora inválida em \"Dthr\" (CLI.DTHR): \"24:00\"";
        QTest::newRow("minutes beyond") << "DTHR" << "H" << false << "10:60" << "Hora inválida em \"Dthr\" (CLI.DTHR): \"10:60\"";
        QTest::newRow("hour") << "DTHR" << "H" << false << "23:59" << "";
        QTest::newRow("free text") << "NOME" << "" << false << "O'Brien; --" << "";
    }
    void entradasInvalidas()
    {
        QFETCH(QString, nome);
        QFETCH(QString, filtro);
        QFETCH(bool, ate);
        QFETCH(QString, texto);
        QFETCH(QString, erro);
        TFonteConsulta f = fonte(dicionario());
        TLinhaFiltro &l = f.Filtros[indice(f, nome, filtro)];
        // Interval rows that are not dates take operator 3, and every other row takes 1. MostraAte
        // is turned on so a "to" value can be set.
        l.Operador = l.TipoFiltro == u"I" && !FiltroData(l.Filtro) ? 3 : 1;
        l.MostraAte = true;
        // Interval rows first get a valid from value for their kind (date, hour or number). Then a
        // "to" of 5 against 10, or 01/01/2024 against 10/02/2024, tests ends given in reverse
        // order.
        if (l.TipoFiltro == u"I") {
            const QString de = l.Filtro == u"D" ? QStringLiteral("10/02/2024")
                               : l.Filtro == u"H" ? QStringLiteral("08:00") : QStringLiteral("10");
            QCOMPARE(DefinaValorFiltro(l, false, de), QString());
        }
        const QVariant antes = ate ? l.ValorAte : l.ValorDe;
        QCOMPARE(DefinaValorFiltro(l, ate, texto), erro);
        // A refused text leaves the earlier value in place. On text rows the accepted value is
        // kept exactly as typed, quote and semicolon included.
        if (!erro.isEmpty())
            QCOMPARE(ate ? l.ValorAte : l.ValorDe, antes);
        else if (l.ValorDe.typeId() == QMetaType::QString)
            QCOMPARE((ate ? l.ValorAte : l.ValorDe).toString(), texto);
    }

    void parametros_data()
    {
        QTest::addColumn<int>("operador");
        QTest::addColumn<QString>("erro");
        QTest::newRow("this month") << int(cpEsteMes)
                                    << "Opção: Este Mês é inválida para campo tipo parâmetro de data diária!\r\n";
        QTest::newRow("all") << 0 << "Opção: Todos é inválida para campo tipo parâmetro!\r\n";
        QTest::newRow("today") << int(cpHoje) << "";
        QTest::newRow("daily, no date") << int(cpDiario) << "Informe todos os parâmetros para : Vendas\r\n";
    }
    void parametros()
    {
        QFETCH(int, operador);
        ombrix::TestResponder r;
        // The clock is fixed so a date-based operator such as "today" resolves to a known date.
        r.clock = QDateTime(QDate(2024, 5, 15), QTime(10, 0));
        TModeloConsulta m;
        m.Fontes() << fonte(dicionario());
        TFonteConsulta &f = m.Fontes().first();
        const int dia = indice(f, QStringLiteral("DIA"));
        // VerifiqueParametros must return true exactly when it writes no error. "This month" is
        // refused for a daily date parameter, "all" for any parameter, and daily with no date asks
        // for every parameter of "Vendas".
        f.Filtros[dia].Operador = operador;
        ComboBoxFiltroCloseUp(f, dia);
        QString erros;
        QFETCH(QString, erro);
        QCOMPARE(VerifiqueParametros(m, erros), erro.isEmpty());
        QCOMPARE(erros, erro);
        // A function neither checked nor filtered is not checked.
        f.Campos[0].Checked = false;
        QVERIFY(VerifiqueParametros(m, erros));
    }

    void memoPergunta()
    {
        TModeloConsulta m;
        m.Fontes() << fonte(dicionario());
        TLinhaFiltro &obs = m.Fontes()[0].Filtros[indice(m.Fontes()[0], QStringLiteral("OBS"))];
        // Operator 1 on the memo row asks the question once. The answer false makes
        // VerifiqueFiltros fail. Operator 2 passes without asking, so the count stays 1.
        obs.Operador = 1;
        obs.ValorDe = QStringLiteral("x");
        QStringList perguntas;
        QVERIFY(!VerifiqueFiltros(m, [&](const QString &p) { perguntas << p; return false; }));
        QCOMPARE(perguntas.size(), 1);
        QVERIFY(perguntas.first().startsWith(QStringLiteral("O campo Obs é do tipo memo, \r\n")));
        QVERIFY(perguntas.first().endsWith(
            QStringLiteral("Recomendável usar contém ao invéz de Inicia com.\r\n\r\nDeseja continuar mesmo assim?")));
        obs.Operador = 2;
        QVERIFY(VerifiqueFiltros(m, [&](const QString &p) { perguntas << p; return false; }));
        QCOMPARE(perguntas.size(), 1);
    }

    void listaVersao2()
    {
        // Spaces after "(" and before ")" are dropped, and inner single spaces are kept.
        QCOMPARE(NormalizaDeLista(QStringLiteral("( \"SP\" = X     ),( \"RJ\"   )")),
                 QStringLiteral("(\"SP\" = X),(\"RJ\")"));
        // Only the columns of the named table are listed, matched regardless of case ("reg" and
        // "REG"). The CLI column and "(+)" are left out.
        QCOMPARE(ColunasDaLista(QStringLiteral("reg.UF = CLI.UF (+) and REG.ZONA= 1"), QStringLiteral("REG")),
                 (QStringList{QStringLiteral("UF"), QStringLiteral("ZONA")}));
    }
};

QTEST_GUILESS_MAIN(TstFiltros)
#include "tst_filtros.moc"
