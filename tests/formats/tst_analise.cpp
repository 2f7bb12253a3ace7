// The saved analysis document: golden files per edition, round trips of every section,
// an original-style file, older versions, the version-1 format, refusals, caption
// patches, the cube view lists and the command-line program.
#include "core/qvupropcol.h"
#include "formats/qvuanalise_aplica.h"
#include "formats/qvuanalise_grava.h"
#include "platform/erro.h"
#include "tests/common/discocheio.h"
#include "tests/common/especiais.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>
#include <tuple>

#include <cerrno>
#include <cstring>
#include <sys/sysmacros.h>

namespace {

QString dados(const QString &nome)
{
    return QStringLiteral(OMBRIX_TEST_DATA_DIR "/") + nome;
}

QByteArray leia(const QString &nome)
{
    QFile f(dados(nome));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("sem o arquivo de teste %s", qPrintable(nome));
    return f.readAll();
}

// Compares with a golden file; under scripts/golden (OMBRIX_GRAVA_GOLDEN=1) it writes the
// file instead and the test is reported as skipped, since nothing was compared.
void confiraGolden(const QByteArray &bytes, const QString &nome)
{
    if (qEnvironmentVariableIntValue("OMBRIX_GRAVA_GOLDEN")) {
        QFile f(dados(nome));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        QSKIP("golden file rewritten, not compared");
    }
    QCOMPARE(bytes, leia(nome));
}

TFiltroAnalise filtro(const char *f, const char *de, std::optional<QString> ate = std::nullopt, const char *nome = "")
{
    return TFiltroAnalise{QString::fromUtf8(nome), QString::fromUtf8(f), QString::fromUtf8(de), ate};
}

// An analysis with something in every section.
TDocumentoAnalise analiseCompleta(TEdicaoFormato edicao)
{
    TDocumentoAnalise d = NovaAnalise(edicao);
    d.Cabecalho.Data = QStringLiteral("13/12/2026 10:20:30");
    d.Cabecalho.Usuario = QStringLiteral("ANA");
    auto &c = d.Consulta;
    c.Titulo = QStringLiteral("Vendas por região € <2026> & cia");
    c.Comentario = QStringLiteral("Primeira linha\r\nSegunda linha");
    c.Zebrado = true;
    c.CorZebrado = -16777201;
    c.ColunasCongeladas = 2;
    c.MsgCartesiano = QStringLiteral(" ");
    c.Wizard = QStringLiteral("Cubo");
    d.Configuracao.Cone = QStringLiteral("PEDI");
    d.Configuracao.ApresentarQuebraAte = QStringLiteral("Região");
    d.Impressao.Fonte = TFonteAnalise{QStringLiteral("Arial"), QStringLiteral("9"), true, false, false, true,
                                      QStringLiteral("255")};
    TTabelaAnalise &clie = d.TabelaOuNova(QStringLiteral("CLIE"));
    clie.BuscaUnica = true;
    TColunaAnalise nome;
    nome.Nome = QStringLiteral("NOME");
    TPropriedadesAnalise p;
    p.Descricao = QStringLiteral("{01:~:b}");
    p.Alinhamento = QStringLiteral("E");
    p.Cor = QStringLiteral("0");
    p.Negrito = QStringLiteral("T");
    p.Italico = QStringLiteral("F");
    p.Posicao = QStringLiteral("0");
    p.Largura = QStringLiteral("30");
    p.NumDec = QStringLiteral("0");
    p.Totalizavel = QStringLiteral("N");
    p.Visivel = QStringLiteral("S");
    p.TipFil = QStringLiteral("A");
    p.OrdemPosicao = QStringLiteral("1");
    p.OrdemDirecao = QStringLiteral("C");
    p.FiltroDin = filtro("2", "A", QStringLiteral("M"));
    nome.Propriedades = p;
    nome.Filtros << filtro("1", "Jo\xC3\xA3o");
    clie.Colunas << nome;
    TColunaAnalise uf;
    uf.Nome = QStringLiteral("UF");
    uf.SoFiltro = true;
    uf.AlinhamentoFiltro = QStringLiteral("C");
    uf.Filtros << filtro("3", "SP,RJ");
    uf.Parametros = QList<TFiltroAnalise>{filtro("1", "10", QStringLiteral("20"), "LIMITE")};
    clie.Colunas << uf;
    TTabelaAnalise &pedi = d.TabelaOuNova(QStringLiteral("PEDI"));
    TColunaAnalise valor;
    valor.Nome = QStringLiteral("VALOR");
    p.Descricao = QStringLiteral("Valor total");
    p.Alinhamento = QStringLiteral("D");
    p.Cor.reset();
    p.CorFundo = QStringLiteral("65535");
    p.Posicao = QStringLiteral("1");
    p.NumDec = QStringLiteral("2");
    p.Totalizavel = QStringLiteral("S");
    p.FiltroDin.reset();
    valor.Propriedades = p;
    pedi.Colunas << valor;
    TColunaPercentualAnalise per;
    per.NomeOrigem = QStringLiteral("COLUNA1");
    per.Descricao = QStringLiteral("(%) Valor total");
    per.Alinhamento = QStringLiteral("D");
    per.Negrito = per.Italico = QStringLiteral("F");
    per.Largura = QStringLiteral("8");
    per.NumDec = QStringLiteral("2");
    per.Totalizavel = QStringLiteral("N");
    per.Visivel = QStringLiteral("S");
    per.TipFil = QStringLiteral("F");
    d.TabelaOuNova(QStringLiteral("_PER")).Percentuais << per;
    TColunaVirtualAnalise v;
    v.Nome = QStringLiteral("EXPSAVE1");
    v.Descricao = QStringLiteral("Preço médio");
    v.Expressao = QStringLiteral("\"PEDI.VALOR\" / \"+PEDI.VALOR\"");
    v.Alinhamento = QStringLiteral("D");
    v.Decimal = QStringLiteral("2");
    d.TabelaOuNova(QStringLiteral("VIRTUAL")).Virtuais << v;
    TRegraAnalise r;
    r.Coluna = QStringLiteral("PEDI.VALOR");
    r.Operador = QStringLiteral(">=");
    r.Valor = 1.5;
    r.CorFonte = 255;
    d.Regras << r;
    r.Operador = QStringLiteral("<");
    r.Valor = -200;
    r.CorFonte.reset();
    r.CorFundo = 65280;
    r.AcaoColuna = QStringLiteral("CLIE.NOME");
    r.Negrito = QStringLiteral("T");
    d.Regras << r;
    d.Ordem = QList<TColunaListaAnalise>{{QStringLiteral("CLIE.NOME"), QStringLiteral("1"), QStringLiteral("DESC")}};
    d.Contadores = QStringList{QStringLiteral("_CON"), QStringLiteral("PEDI")};
    d.Sinteze = QList<TColunaListaAnalise>{{QStringLiteral("CLIE.NOME"), QStringLiteral("1"), {}}};
    d.Abc.FaixaA = QStringLiteral("72,5");
    d.Abc.FiltroB = true;
    d.Abc.Sumario = QStringLiteral("COLUNA2");
    d.Abc.Colunas = QList<TColunaListaAnalise>{{QStringLiteral("CLIE.NOME"), QStringLiteral("1"), {}}};
    d.Abc.Ranking = qMakePair(QStringLiteral("1"), QStringLiteral("10"));
    d.Abc.TemGrafico = true;
    d.Abc.GraficoSerie = OpcoesSerieAbcPadrao();
    (*d.Abc.GraficoSerie)[0].second = QStringLiteral("1");
    d.Abc.GraficoGeral = OpcoesGeraisAbcPadrao();
    TCuboAnalise cubo;
    cubo.OrdenacaoID = QStringLiteral("1");
    cubo.OrdenacaoFuncao = cubo.OrdenacaoSubFuncao = cubo.OrdenacaoTipo = QStringLiteral("0");
    cubo.VisaoSelecionada = QStringLiteral("Por região");
    TVisaoAnalise vi;
    vi.Nome = QStringLiteral("Por região");
    TColunaCuboAnalise dim;
    dim.Nome = QStringLiteral("CLIE.UF");
    dim.Tipo = QStringLiteral("LINHA");
    dim.VerTotal = true;
    dim.Ordem = QStringLiteral("1");
    dim.MembrosInvisiveis = QStringList{QStringLiteral("AC"), QStringLiteral("AM")};
    dim.Grupos = QList<TGrupoCuboAnalise>{{QStringLiteral("Sul"), true,
                                           {QStringLiteral("PR"), QStringLiteral("SC")},
                                           QStringList{QStringLiteral("SC")}}};
    vi.Colunas << dim;
    TColunaCuboAnalise sum;
    sum.Nome = QStringLiteral("PEDI.VALOR");
    sum.Tipo = QStringLiteral("SUMARIO");
    sum.Funcao = QStringLiteral("0");
    sum.SubFuncao = QStringLiteral("0");
    vi.Colunas << sum;
    vi.LarguraColunas = QStringLiteral("80;120;");
    vi.DimColunasAberta = QStringLiteral("+;");
    vi.DimLinhasAberta = QStringLiteral("-;000;");
    vi.Expressoes = QList<TExpressaoCuboAnalise>{{QStringLiteral("Margem"), QStringLiteral("[1]/[2]"), std::nullopt}};
    vi.GraficoSerie = OpcoesSerieCuboPadrao();
    (*vi.GraficoSerie)[0].second = QStringLiteral("2");
    vi.GraficoGeral = OpcoesGeraisCuboPadrao();
    for (auto &p : *vi.GraficoGeral)
        if (p.first == QLatin1String("VIEW3D"))
            p.second = QStringLiteral(" ");
    vi.MultSumarios = false;
    vi.Sumarios << TValoresXml{{QStringLiteral("COLUNA"), QStringLiteral("PEDI.VALOR")},
                               {QStringLiteral("FUNCAO"), QStringLiteral("0")},
                               {QStringLiteral("SUBFUNCAO"), QStringLiteral("0")}};
    cubo.Visoes << vi;
    d.Cubo = cubo;
    d.ChavesSac = QStringList{QStringLiteral("CLIE.NOME"), QStringLiteral("PEDI.VALOR")};
    return d;
}

TDocumentoAnalise leiaOk(const QByteArray &bytes)
{
    TDocumentoAnalise d;
    QString msg;
    const auto r = LeiaAnalise(bytes, {}, d, &msg);
    if (r != ResultadoAnalise::Ok)
        qWarning("%s", qPrintable(msg));
    return d;
}

} // namespace

class TstAnalise : public QObject
{
    Q_OBJECT
private slots:
    void goldenPorEdicao_data()
    {
        QTest::addColumn<int>("edicao");
        QTest::addColumn<QString>("arquivo");
        QTest::newRow("Dravik") << int(TEdicaoFormato::Dravik) << "analise_minima_Dravik.QVF";
        QTest::newRow("Lumera") << int(TEdicaoFormato::Lumera) << "analise_minima_Lumera.QVF";
        QTest::newRow("Selvane") << int(TEdicaoFormato::Selvane) << "analise_minima_Selvane.QVF";
    }
    void goldenPorEdicao()
    {
        QFETCH(int, edicao);
        QFETCH(QString, arquivo);
        TDocumentoAnalise d = NovaAnalise(TEdicaoFormato(edicao));
        d.Cabecalho.Data = QStringLiteral("13/12/2026 10:20:30");
        d.Cabecalho.Usuario = QStringLiteral("ANA");
        const QByteArray bytes = EscrevaAnaliseXml(d);
        confiraGolden(bytes, arquivo);
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"));
        QCOMPARE(bytes.contains("<SINGLEFILE>"), TEdicaoFormato(edicao) != TEdicaoFormato::Dravik);
        for (const char *ausente : {"<ORDEM>", "<SINTEZE>", "<CUBO>", "<CHAVESAC>", "<CONE>", "_PER"})
            QVERIFY2(!bytes.contains(ausente), ausente);
        const TDocumentoAnalise lido = leiaOk(bytes);
        QCOMPARE(lido.Cabecalho.Modulo, NomeModuloFormato(TEdicaoFormato(edicao)));
        QCOMPARE(lido.Tabelas.size(), 2);
        QCOMPARE(lido.Tabelas[0].Nome, QStringLiteral("_CON"));
        QCOMPARE(lido.Tabelas[1].Nome, QStringLiteral("VIRTUAL"));
    }

    // The full analysis: golden bytes, and reading then writing gives the same bytes.
    void completaIdaEVolta()
    {
        const QByteArray bytes = EscrevaAnaliseXml(analiseCompleta(TEdicaoFormato::Lumera));
        confiraGolden(bytes, QStringLiteral("analise_completa.QVF"));
        QVERIFY(bytes.contains("&#8364;"));
        QVERIFY(bytes.contains("&lt;2026&gt; &amp; cia"));
        QVERIFY(bytes.contains("Primeira linha&#13;\nSegunda linha"));
        QVERIFY(bytes.contains("<REGRA_VC_VALOR>1,5</REGRA_VC_VALOR>"));
        QVERIFY(bytes.contains("<REGRA_VC_VALOR>-200</REGRA_VC_VALOR>"));
        const TDocumentoAnalise d = leiaOk(bytes);
        QCOMPARE(d.Consulta.Titulo, QStringLiteral("Vendas por região € <2026> & cia"));
        QCOMPARE(d.Consulta.Comentario, QStringLiteral("Primeira linha\r\nSegunda linha"));
        QCOMPARE(d.Consulta.MsgCartesiano, QStringLiteral(" "));
        QCOMPARE(d.Consulta.CorZebrado, -16777201);
        QCOMPARE(d.TabelasDicionario(), (QStringList{QStringLiteral("CLIE"), QStringLiteral("PEDI")}));
        const auto &uf = d.Tabela(QStringLiteral("CLIE"))->Colunas[1];
        QVERIFY(uf.SoFiltro);
        QVERIFY(!uf.Propriedades);
        QCOMPARE(uf.AlinhamentoFiltro, QStringLiteral("C"));
        QCOMPARE(uf.Parametros->at(0), filtro("1", "10", QStringLiteral("20"), "LIMITE"));
        QVERIFY(!d.Tabela(QStringLiteral("CLIE"))->Colunas[0].Filtros[0].Ate);
        QCOMPARE(d.Regras[0].Valor, 1.5);
        QCOMPARE(d.Regras[1].CorFundo, std::optional<qint32>(65280));
        QVERIFY(!d.Regras[1].CorFonte);
        QCOMPARE(d.Abc.Faixa(0), QStringLiteral("72,5"));
        QCOMPARE(ValorDe(*d.Cubo->Visoes[0].GraficoGeral, QStringLiteral("VIEW3D")), QStringLiteral(" "));
        QCOMPARE(d.TextoChavesSac(), QStringLiteral("CLIE.NOME;PEDI.VALOR"));
        QCOMPARE(EscrevaAnaliseXml(d), bytes);
    }

    // Without the Oracle break level the percent table is not written.
    void percentualSoComQuebra()
    {
        TDocumentoAnalise d = analiseCompleta(TEdicaoFormato::Lumera);
        d.Configuracao.ApresentarQuebraAte.reset();
        const QByteArray bytes = EscrevaAnaliseXml(d);
        QVERIFY(!bytes.contains("_PER"));
        QVERIFY(!bytes.contains("APRESENTARQUEBRAATE"));
    }

    // A saved ABC band as every door reads it: the format's decimal comma; a band the file
    // does not give is its class's default; any other text is refused, named, never
    // replaced by the default.
    void faixaABC_data()
    {
        QTest::addColumn<int>("faixa");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("lida");  // empty: refused
        QTest::newRow("inteira") << 0 << "70" << "70";
        QTest::newRow("vírgula") << 0 << "55,5" << "55,5";
        QTest::newRow("brancos em volta") << 1 << " 34,5 " << "34,5";
        QTest::newRow("ausente A") << 0 << "" << "70";
        QTest::newRow("ausente B") << 1 << "" << "20";
        QTest::newRow("ausente C, só brancos") << 2 << "  " << "10";
        QTest::newRow("ponto") << 0 << "55.5" << "";
        QTest::newRow("milhar e vírgula") << 2 << "1.000,5" << "";
        QTest::newRow("letras") << 1 << "vinte" << "";
    }
    void faixaABC()
    {
        QFETCH(int, faixa);
        QFETCH(QString, texto);
        QFETCH(QString, lida);
        TAbcAnalise a;
        (faixa == 0 ? a.FaixaA : faixa == 1 ? a.FaixaB : a.FaixaC) = texto;
        static const char *const nomes[] = {"Os Primeiros", "Os Seguintes", "Os Últimos"};
        QString erro;
        QString r;
        try {
            r = a.Faixa(faixa);
        } catch (const ombrix::Erro &e) {
            erro = e.mensagem();
        }
        QCOMPARE(r, lida);
        QCOMPARE(erro, lida.isEmpty() ? QStringLiteral("Número inválido na faixa %1 do ABC (\"%2\"): \"%3\"")
                                            .arg(QChar(u'A' + faixa), QString::fromUtf8(nomes[faixa]), texto)
                                      : QString());
    }

    // A file as the original programs write it: ISO-8859-1 bytes, CR LF everywhere (also
    // inside COMENTARIO), a whitespace-only text, decimal commas, tabs for indentation.
    void arquivoOriginal()
    {
        const QByteArray original = leia(QStringLiteral("original_latin1.QVF"));
        const TDocumentoAnalise d = leiaOk(original);
        QCOMPARE(d.Cabecalho.Versao, 4);
        QCOMPARE(d.Consulta.Titulo, QStringLiteral("Relação de clientes"));
        QCOMPARE(d.Consulta.Comentario, QStringLiteral("Ação 1\nAção 2"));
        QCOMPARE(d.Consulta.MsgCartesiano, QStringLiteral("  "));
        QCOMPARE(d.Abc.Faixa(0), QStringLiteral("12,5"));
        // "12.5" is no number in the format's own form: named, never a default.
        QVERIFY_THROWS_EXCEPTION(ombrix::Erro, d.Abc.Faixa(1));
        QCOMPARE(d.Regras.value(0).Valor, 1000.5);
        QCOMPARE(d.Tabela(QStringLiteral("CLIE"))->Colunas.value(0).Propriedades->Descricao,
                 QStringLiteral("Razão social"));
        // Written back, the tree holds the same texts; only the comment's CR LF, which
        // any XML reader turns into LF, is a plain line feed.
        const TDocumentoAnalise de_novo = leiaOk(EscrevaAnaliseXml(d));
        QCOMPARE(EscrevaAnaliseXml(de_novo), EscrevaAnaliseXml(d));
        QCOMPARE(DescrevaAnalise(de_novo), DescrevaAnalise(d));
    }

    void versoesAntigas()
    {
        const QByteArray v3 = "<?xml version=\"1.0\"?><OMBRIXBI><CABECALHO><VERSAO>3</VERSAO></CABECALHO>"
                              "<TABELAS><TABELA><NOME>*</NOME><COLUNAS/></TABELA>"
                              "<TABELA><NOME>CALC</NOME><COLUNAS/></TABELA></TABELAS></OMBRIXBI>";
        TDocumentoAnalise d = leiaOk(v3);
        QCOMPARE(d.Tabelas[0].Nome, QStringLiteral("_CON"));
        QCOMPARE(d.Tabelas[1].Nome, QStringLiteral("_PER"));
        QVERIFY(d.Consulta.BloquearCartesiano); // absent: not "N"
        QVERIFY(d.Configuracao.ExportaCab);

        const QByteArray v2 = "<?xml version=\"1.0\"?><OMBRIXBI><CABECALHO><VERSAO>2</VERSAO></CABECALHO>"
                              "<CUBO><COLUNAS><COLUNA><NOME>ZZZZ1</NOME><TIPO>LINHA</TIPO></COLUNA></COLUNAS>"
                              "</CUBO></OMBRIXBI>";
        d = analiseCompleta(TEdicaoFormato::Lumera); // a document read anew keeps nothing of the old one
        QCOMPARE(LeiaAnalise(v2, {}, d), ResultadoAnalise::Ok);
        QVERIFY(!d.Ordem && !d.Sinteze && d.ChavesSac.isEmpty() && d.Regras.isEmpty());
        QCOMPARE(d.Cubo->Visoes.size(), 1);
        QCOMPARE(d.Cubo->Visoes[0].Nome, QStringLiteral("<SEM VISAO>"));
        QCOMPARE(d.Cubo->Visoes[0].Colunas[0].Nome, QStringLiteral("_CON1"));

        QStringList log;
        OpcoesLeituraAnalise op;
        op.log = [&](const QString &l) { log << l; };
        TDocumentoAnalise semVersao;
        QCOMPARE(LeiaAnalise("<?xml version=\"1.0\"?><OMBRIXBI/>", op, semVersao), ResultadoAnalise::Ok);
        QVERIFY(log.contains(QStringLiteral("AbraFormatoXML - Erro: Versao do formato não pode ser identificada!")));
    }

    // A file saved by an editor with a UTF-8 byte-order mark reads as the file without it.
    void marcaDeOrdemDeBytes()
    {
        for (const QByteArray &bytes :
             {QByteArray("<?xml version=\"1.0\"?><OMBRIXBI><CABECALHO><VERSAO>3</VERSAO></CABECALHO>"
                         "<TABELAS><TABELA><NOME>CLI</NOME><COLUNAS/></TABELA></TABELAS></OMBRIXBI>"),
              leia(QStringLiteral("vendas_v1.QVF"))}) {
            TDocumentoAnalise sem, com;
            QString msg;
            QCOMPARE(LeiaAnalise(bytes, {}, sem), ResultadoAnalise::Ok);
            QVERIFY2(LeiaAnalise("\xEF\xBB\xBF" + bytes, {}, com, &msg) == ResultadoAnalise::Ok, qPrintable(msg));
            QCOMPARE(com.Cabecalho.Versao, sem.Cabecalho.Versao);
            QCOMPARE(com.TabelasDicionario(), sem.TabelasDicionario());
        }
    }

    // A virtual column's decimals are a byte: a number outside 0 to 255 refuses the
    // analysis, naming the element and the column; a text that is no number gives 0.
    void decimaisDaColunaVirtual_data()
    {
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("lido"); // empty: refused
        QTest::newRow("0") << "0" << "0";
        QTest::newRow("255") << "255" << "255";
        QTest::newRow("vazio") << "" << "";
        QTest::newRow("texto") << "dois" << "dois";
        QTest::newRow("-3") << "-3" << QString();
        QTest::newRow("256") << "256" << QString();
        QTest::newRow("2^31-1") << "2147483647" << QString();
        QTest::newRow("além de 32 bits") << "99999999999999999999" << QString();
    }

    void decimaisDaColunaVirtual()
    {
        QFETCH(QString, decimal);
        QFETCH(QString, lido);
        const QByteArray xml = "<?xml version=\"1.0\"?><OMBRIXBI><CABECALHO><VERSAO>4</VERSAO></CABECALHO><TABELAS>"
                               "<TABELA><NOME>VIRTUAL</NOME><COLUNAS><COLUNA><NOME>EXPSAVE1</NOME>"
                               "<DESCRICAO>Dobro</DESCRICAO><EXPRESSAO>2</EXPRESSAO><DECIMAL>"
                               + decimal.toLatin1() + "</DECIMAL></COLUNA></COLUNAS></TABELA></TABELAS></OMBRIXBI>";
        TDocumentoAnalise d;
        QString msg;
        const ResultadoAnalise r = LeiaAnalise(xml, {}, d, &msg);
        if (!lido.isNull() || decimal.isEmpty()) {
            QVERIFY2(r == ResultadoAnalise::Ok, qPrintable(msg));
            QCOMPARE(d.Tabela(QStringLiteral("VIRTUAL"))->Virtuais.value(0).Decimal, decimal);
        } else {
            QCOMPARE(r, ResultadoAnalise::Recusado);
            QVERIFY2(msg.contains(QStringLiteral("O elemento DECIMAL da coluna virtual \"Dobro\" contém \"") + decimal),
                     qPrintable(msg));
        }
    }

    void versao1()
    {
        const TDocumentoAnalise d = leiaOk(leia(QStringLiteral("vendas_v1.QVF")));
        QCOMPARE(d.Cabecalho.Versao, 1);
        QCOMPARE(d.TabelasDicionario(), (QStringList{QStringLiteral("CLIE"), QStringLiteral("PEDI")}));
        QVERIFY(d.Tabela(QStringLiteral("CLIE"))->BuscaUnica);
        QCOMPARE(d.Ordem->at(0).Direcao, QStringLiteral("DESC"));
        QCOMPARE(d.Regras.size(), 2); // one rule line, a low and a high threshold
        QCOMPARE(d.Regras[1].Valor, 1000.5);
        QCOMPARE(d.Tabela(QStringLiteral("VIRTUAL"))->Virtuais.size(), 1);
        // Saved again, it is an XML format that reads back the same.
        const QByteArray xml = EscrevaAnaliseXml(d);
        QCOMPARE(EscrevaAnaliseXml(leiaOk(xml)), xml);
    }

    void recusas_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("inicio");
        const QByteArray ok = leia(QStringLiteral("analise_completa.QVF"));
        QTest::newRow("truncado") << ok.left(ok.size() / 2) << "Não foi possível abrir o arquivo:";
        QTest::newRow("vazio") << QByteArray() << "Não foi possível abrir o arquivo:";
        QTest::newRow("outro programa")
            << QByteArray("<?xml version=\"1.0\"?><svg><g/></svg>") << "Arquivo danificado:";
        QTest::newRow("versão nova") << QByteArray(ok).replace("<VERSAO>4</VERSAO>", "<VERSAO>5</VERSAO>")
                                     << "Este formato não pode ser utilizado nesta versão";
        QTest::newRow("tabela excluída") << QByteArray(ok).replace("<NOME>PEDI</NOME>", "<NOME>XXXX</NOME>")
                                         << "Este formato não pode ser aberto! \r\nA tabela \"XXXX\"";
        QTest::newRow("DTD") << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE OMBRIXBI [<!ENTITY a \"b\">]>"
                                           "<OMBRIXBI/>")
                             << "Não foi possível abrir o arquivo:";
        QTest::newRow("inteiro impossível")
            << QByteArray(ok).replace("<TIPO>2</TIPO>", "<TIPO>dois</TIPO>") << "Arquivo danificado:";
        QTest::newRow("cor de regra impossível")
            << QByteArray(ok).replace("<ACAO_CORFON>255</ACAO_CORFON>", "<ACAO_CORFON>azul</ACAO_CORFON>")
            << "Arquivo danificado:";
        QTest::newRow("branco antes de <?xml") << (" " + ok)
                                               << "Não foi possível abrir o arquivo:\r\n\r\nO arquivo não é uma análise";
        // Saved as UTF-16: the encoding is named, not taken for a damaged version-1 file.
        const QString utf16 = "Não foi possível abrir o arquivo:\r\n\r\n\r\n\r\nA codificação UTF-16 não é suportada";
        auto emUtf16 = [](const QByteArray &b, bool grandeExtremidade, bool marca) {
            QString t = QString::fromLatin1(b);
            QByteArray r = marca ? (grandeExtremidade ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE")) : QByteArray();
            for (QChar c : t) {
                const char a = char(c.unicode() >> 8), z = char(c.unicode() & 0xFF);
                r += grandeExtremidade ? QByteArray{&a, 1} + QByteArray{&z, 1} : QByteArray{&z, 1} + QByteArray{&a, 1};
            }
            return r;
        };
        QTest::newRow("UTF-16 LE com marca") << emUtf16(ok, false, true) << utf16;
        QTest::newRow("UTF-16 BE com marca") << emUtf16(ok, true, true) << utf16;
        QTest::newRow("UTF-16 LE sem marca") << emUtf16(ok, false, false) << utf16;
        // A viewer package, or a file of another kind, is said to be no analysis.
        QTest::newRow("pacote do Selvane") << QByteArray("QVD\xFF\x03\x00\x00\x00", 8)
                                           << "Não foi possível abrir o arquivo:\r\n\r\nO arquivo é um pacote do "
                                              "Selvane, não uma análise: abra-o no Selvane.";
        QTest::newRow("texto de outro programa") << QByteArray("NUMPED;VALTOT\r\n1;100\r\n")
                                                 << "Não foi possível abrir o arquivo:\r\n\r\nO arquivo não é uma "
                                                    "análise do Ombrix BI.";
        // A rule value that is no finite number refuses the analysis, naming the element.
        for (const char *v : {"1e309", "NaN", "abc"})
            QTest::newRow(qPrintable(QStringLiteral("valor de regra ") + QLatin1String(v)))
                << QByteArray(ok).replace("<REGRA_VC_VALOR>1,5</REGRA_VC_VALOR>",
                                          QByteArray("<REGRA_VC_VALOR>") + v + "</REGRA_VC_VALOR>")
                << QStringLiteral("Arquivo danificado:\r\n\r\nO elemento REGRA_VC_VALOR contém \"%1\", que não é um número.")
                       .arg(QLatin1String(v));
        // The same for a version-1 rule line's values and colours (of the same length, so
        // that the file's size record still holds).
        const QByteArray v1 = leia(QStringLiteral("vendas_v1.QVF"));
        QTest::newRow("v1 valor de regra") << QByteArray(v1).replace(";1000,5;", ";quinze;")
                                           << "Arquivo danificado:\r\n\r\nO valor \"quinze\" da regra da coluna";
        QTest::newRow("v1 valor de regra infinito") << QByteArray(v1).replace(";1000,5;", ";1e3091;")
                                                    << "Arquivo danificado:\r\n\r\nO valor \"1e3091\" da regra da coluna";
        QTest::newRow("v1 cor de regra") << QByteArray(v1).replace(";1000,5;65280", ";1000,5;verde")
                                         << "Arquivo danificado:\r\n\r\nA cor \"verde\" da regra da coluna";
    }
    void recusas()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, inicio);
        TDocumentoAnalise d;
        d.Consulta.Titulo = QStringLiteral("antes");
        OpcoesLeituraAnalise op;
        op.tabelaExiste = [](const QString &c) { return c != QLatin1String("XXXX"); };
        QString msg;
        QCOMPARE(LeiaAnalise(bytes, op, d, &msg), ResultadoAnalise::Recusado);
        QVERIFY2(msg.startsWith(inicio), qPrintable(msg));
        QCOMPARE(d.Consulta.Titulo, QStringLiteral("antes"));
    }

    void arquivoGrandeDemais()
    {
        QTemporaryDir dir;
        const QString caminho = dir.filePath(QStringLiteral("grande.QVF"));
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\"?>");
        QVERIFY(f.resize(64 * 1024 * 1024 + 1));
        f.close();
        TDocumentoAnalise d;
        QString msg;
        QCOMPARE(LeiaArquivoAnalise(caminho, {}, d, &msg), ResultadoAnalise::Recusado);
        QVERIFY2(msg.startsWith(QStringLiteral("Não foi possível abrir o arquivo:\r\n") + caminho), qPrintable(msg));
    }

    void diferencasTexto_data()
    {
        QTest::addColumn<QString>("dicionario");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("salvo");
        QTest::newRow("til vira branco") << "Valor~Pago" << "Valor Pago" << "{01:~:b}";
        QTest::newRow("segundo til") << "Valor~do~Pedido" << "Valor~do Pedido" << "{02:~:b}";
        QTest::newRow("branco vira til") << "Valor Pago" << "Valor~Pago" << "{01:b:~}";
        QTest::newRow("igual") << "Total" << "Total" << "";
        QTest::newRow("vazio") << "Total" << "" << "";
        QTest::newRow("tamanho diferente") << "Total" << "Soma" << "Soma";
        QTest::newRow("outra letra") << "Total" << "Totel" << "Totel";
    }
    void diferencasTexto()
    {
        QFETCH(QString, dicionario);
        QFETCH(QString, usuario);
        QFETCH(QString, salvo);
        QCOMPARE(CalculaDiferencasTexto(dicionario, usuario), salvo);
        if (!salvo.isEmpty())
            QCOMPARE(AplicaDiferencasTexto(salvo, dicionario), usuario);
    }

    void aplicaDiferencas_data()
    {
        QTest::addColumn<QString>("salvo");
        QTest::addColumn<QString>("atual");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("segundo a") << "{02:a:o}" << "Data da venda" << "Dato da venda";
        QTest::newRow("sem chaves") << "Total" << "Data" << "Total";
        QTest::newRow("primeiro branco") << "{01:b:_}" << "Data da venda" << "Data_da venda";
        QTest::newRow("legenda com chaves") << "{Total}" << "Data" << "{Total}";
        QTest::newRow("grupos que se cruzam") << "{01:~:b}{01:b:~}" << "A~B C" << "A B~C";
        QTest::newRow("ocorrência inexistente") << "{05:a:o}" << "Data" << "Data";
    }
    void aplicaDiferencas()
    {
        QFETCH(QString, salvo);
        QFETCH(QString, atual);
        QFETCH(QString, esperado);
        QCOMPARE(AplicaDiferencasTexto(salvo, atual), esperado);
    }

    // Member ranges count on across dimensions and views of the same lists.
    void listasDoCubo()
    {
        TCuboAnalise cubo;
        cubo.VisaoSelecionada = QStringLiteral("B");
        for (const char *nome : {"A", "B"}) {
            TVisaoAnalise v;
            v.Nome = QString::fromLatin1(nome);
            TColunaCuboAnalise uf;
            uf.Nome = QStringLiteral("CLIE.UF");
            uf.Tipo = QStringLiteral("LINHA");
            uf.VerTotal = true;
            uf.MembrosVisiveis = QStringList{QStringLiteral("SP"), QStringLiteral("RJ")};
            uf.Grupos = QList<TGrupoCuboAnalise>{{QStringLiteral("Sudeste"), false,
                                                  {QStringLiteral("SP"), QStringLiteral("RJ")}, std::nullopt}};
            TColunaCuboAnalise ano;
            ano.Nome = QStringLiteral("PEDI.ANO");
            ano.Tipo = QStringLiteral("COLUNA");
            ano.MembrosVisiveis = QStringList{QStringLiteral("2025")};
            ano.Ordem = QString();
            TColunaCuboAnalise soma;
            soma.Nome = QStringLiteral("PEDI.VALOR");
            soma.Tipo = QStringLiteral("SUMARIO");
            soma.Funcao = QStringLiteral("0");
            soma.SubFuncao = QStringLiteral("1");
            v.Colunas << uf << ano << soma;
            cubo.Visoes << v;
        }
        TListaCamposCubo l;
        QStringList sumarios;
        PreenchaListaCamposCubo(cubo, l, sumarios);
        QCOMPARE(l.QuantidadeVisoes(), 2);
        QCOMPARE(l.NomesVisao, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(l.EstadosDimensao[0],
                 (QStringList{QStringLiteral("CLIE.UF;0;0;1"), QStringLiteral("PEDI.ANO;0;2;2")}));
        QCOMPARE(l.Grupos[1], QStringList{QStringLiteral("CLIE.UF;Sudeste;N;0;1")});
        QCOMPARE(l.Linhas[1], QStringList{QStringLiteral("CLIE.UF")});
        QVERIFY(l.DimensoesComTotal.Contains(QStringLiteral("CLIE.UF")));
        QVERIFY(!l.DimensoesComTotal.Contains(QStringLiteral("PEDI.ANO")));
        QCOMPARE(sumarios.size(), 2);
        QCOMPARE(sumarios[0], QStringLiteral("PEDI.VALOR;0;1"));
        QCOMPARE(l.VisaoSelecionada, QStringLiteral("B"));
        QCOMPARE(l.OrdenacaoTipo, 2); // no sort column
    }

    // Saved properties applied to the registry of a run: defaults for absent elements, a
    // filter-only column and a column the result no longer has left alone, positions
    // renumbered.
    void aplicaPropriedades()
    {
        TRegistroPropColuna reg;
        auto entrada = [&](const char *campo, const char *tab, const char *cpo, int pos) {
            TPropriedadesColuna *p = reg.Novo(QString::fromLatin1(campo));
            p->CODTAB = QString::fromLatin1(tab);
            p->NOMCPO = QString::fromLatin1(cpo);
            p->TIPCPO = QStringLiteral("F");
            p->PP_NOMUSU = QStringLiteral("Data~da venda");
            p->PP_INDCOL = pos;
            p->PP_LARGURA = 99;
            return p;
        };
        TPropriedadesColuna *nome = entrada("COLUNA1", "CLIE", "NOME", 0);
        TPropriedadesColuna *uf = entrada("COLUNA2", "CLIE", "UF", 5);
        TPropriedadesColuna *valor = entrada("COLUNA3", "PEDI", "VALOR", 9);
        TDocumentoAnalise d;
        TTabelaAnalise &clie = d.TabelaOuNova(QStringLiteral("CLIE"));
        TColunaAnalise c;
        c.Nome = QStringLiteral("NOME");
        TPropriedadesAnalise p;
        p.Descricao = QStringLiteral("{01:~:b}");
        p.Posicao = QStringLiteral("5");
        p.Cor = QStringLiteral("0");
        p.FiltroDin = filtro("3", "A", QStringLiteral("M"));
        c.Propriedades = p;
        clie.Colunas << c;
        TColunaAnalise soFiltro;
        soFiltro.Nome = QStringLiteral("UF");
        soFiltro.SoFiltro = true;
        soFiltro.Propriedades = TPropriedadesAnalise{};
        clie.Colunas << soFiltro;
        TColunaAnalise sumida;
        sumida.Nome = QStringLiteral("CIDADE");
        sumida.Propriedades = p;
        clie.Colunas << sumida;
        TColunaAnalise v;
        v.Nome = QStringLiteral("VALOR");
        p = TPropriedadesAnalise{};
        p.NumDec = QStringLiteral("0");
        p.Posicao = QStringLiteral("1");
        p.CorFundo = QString();
        v.Propriedades = p;
        d.TabelaOuNova(QStringLiteral("PEDI")).Colunas << v;
        QStringList log;
        TAplicacaoAnalise op;
        op.log = [&](const QString &l) { log << l; };
        AplicaPropriedadesAnalise(d, reg, op);
        QCOMPARE(nome->PP_NOMUSU, QStringLiteral("Data da venda"));
        QCOMPARE(nome->PP_CORFON, 0);
        QVERIFY(!nome->PP_CORFONNULL);
        QCOMPARE(nome->PP_NUMDEC, 2);
        QCOMPARE(nome->PP_LARGURA, 10);
        QCOMPARE(nome->FILTROIDX, 3);
        QCOMPARE(nome->FILTROATE, QStringLiteral("M"));
        QVERIFY(op.FiltroDinamico);
        QCOMPARE(valor->PP_CORFON, 16777215);
        QVERIFY(valor->PP_CORFONNULL);
        QVERIFY(valor->PP_CORFUNNULL);
        QVERIFY(valor->MASCARA.isEmpty());
        QCOMPARE(uf->PP_LARGURA, 99); // filter-only: untouched
        QCOMPARE(log, (QStringList{QStringLiteral("SetPropriedadesColuna - Erro: Coluna: CLIE.CIDADE nao encontrada!"),
                                   QStringLiteral("_ReordeneINDCOL - INICIO"),
                                   QStringLiteral("Para reordenar a sequencia das posicoes das colunas no caso de colunas "
                                                  "a mais ou a menos ou sintezes"),
                                   QStringLiteral("_ReordeneINDCOL - FIM")}));
        // Positions 5 (NOME), 5 (UF), 1 (VALOR): VALOR first, then the two 5s in registry order.
        QCOMPARE(valor->PP_INDCOL, 0);
        QCOMPARE(nome->PP_INDCOL, 1);
        QCOMPARE(uf->PP_INDCOL, 2);
    }

    // A money column saved from grid defaults that never had their decimals (0 decimals,
    // filter kind "F") opens with its dictionary's decimals and mask; 0 decimals chosen
    // for it otherwise are kept.
    void decimaisPerdidosReabertos_data()
    {
        QTest::addColumn<QString>("tipfil");
        QTest::addColumn<int>("dicionario");
        QTest::addColumn<int>("decimais");
        QTest::newRow("salvo sem decimais") << "F" << 2 << 2;
        QTest::newRow("zero escolhido") << "" << 2 << 0;
        QTest::newRow("inteiro no dicionario") << "F" << 0 << 0;
    }
    void decimaisPerdidosReabertos()
    {
        QFETCH(QString, tipfil);
        QFETCH(int, dicionario);
        QFETCH(int, decimais);
        TRegistroPropColuna reg;
        TPropriedadesColuna *valor = reg.Novo(QStringLiteral("COLUNA3"));
        valor->CODTAB = QStringLiteral("PED");
        valor->NOMCPO = QStringLiteral("VALTOT");
        valor->TIPCPO = QStringLiteral("F");
        valor->NUMDEC = dicionario;
        TDocumentoAnalise d;
        TColunaAnalise c;
        c.Nome = QStringLiteral("VALTOT");
        TPropriedadesAnalise p;
        p.Largura = QStringLiteral("13");
        p.NumDec = QStringLiteral("0");
        p.TipFil = tipfil;
        p.Visivel = QStringLiteral("S");
        c.Propriedades = p;
        d.TabelaOuNova(QStringLiteral("PED")).Colunas << c;
        TAplicacaoAnalise op;
        AplicaPropriedadesAnalise(d, reg, op);
        QCOMPARE(valor->PP_NUMDEC, decimais);
        QCOMPARE(valor->MASCARA, MascaraPorDecimais(QStringLiteral("PED"), decimais));
        QCOMPARE(valor->MASCARA.isEmpty(), decimais == 0);
    }

    // The columns of an analysis that the query does not offer, each once, from the tables
    // and the order, synthesis and ABC lists; counters, a date's parts by their column,
    // and tables the analysis does not have are not asked about.
    void colunasDesconhecidas()
    {
        TDocumentoAnalise d;
        auto colunas = [&](const char *Tabela, const QStringList &Nomes) {
            for (const QString &n : Nomes) {
                TColunaAnalise c;
                c.Nome = n;
                d.TabelaOuNova(QString::fromLatin1(Tabela)).Colunas << c;
            }
        };
        colunas("CLIE", {QStringLiteral("NOME"), QStringLiteral("SUMIU"), QStringLiteral("BI_CONTADOR")});
        colunas("PEDI", {QStringLiteral("VALOR")});
        colunas("_CON", {QStringLiteral("BI_CONTADOR")});
        d.Ordem = QList<TColunaListaAnalise>{{QStringLiteral("CLIE.SUMIU"), QStringLiteral("1"), QStringLiteral("ASC")},
                                             {QStringLiteral("PEDI.DATA(DIA)"), QStringLiteral("2"), QStringLiteral("ASC")},
                                             {QStringLiteral("PEDI.VALOR"), QStringLiteral("3"), QStringLiteral("ASC")}};
        d.Sinteze = QList<TColunaListaAnalise>{{QStringLiteral("PEDI.OUTRA"), QStringLiteral("1"), {}},
                                               {QStringLiteral("XXXX.NADA"), QStringLiteral("2"), {}}};
        const QStringList conhecidas{QStringLiteral("CLIE.NOME"), QStringLiteral("PEDI.VALOR"), QStringLiteral("PEDI.DATA")};
        const QStringList fora = ColunasDesconhecidasAnalise(d, [&](const QString &t, const QString &c) {
            return conhecidas.contains(t + u'.' + c);
        });
        QCOMPARE(fora, (QStringList{QStringLiteral("CLIE.SUMIU"), QStringLiteral("PEDI.OUTRA")}));
        QCOMPARE(TextoColunasDesconhecidas(fora),
                 QStringLiteral("As colunas CLIE.SUMIU, PEDI.OUTRA da análise não existem no dicionário e foram deixadas de fora."));
        QCOMPARE(TextoColunasDesconhecidas({QStringLiteral("CLIE.SUMIU")}),
                 QStringLiteral("A coluna CLIE.SUMIU da análise não existe no dicionário e foi deixada de fora."));
        QVERIFY(TextoColunasDesconhecidas({}).isEmpty());
    }

    // Oracle break levels: each percent column follows its base column; one without saved
    // properties of its own is captioned after the base.
    void colunasPercentuais()
    {
        TRegistroPropColuna reg;
        auto entrada = [&](const char *campo, const char *tab, const char *cpo, int pos) {
            TPropriedadesColuna *p = reg.Novo(QString::fromLatin1(campo));
            p->CODTAB = QString::fromLatin1(tab);
            p->NOMCPO = QString::fromLatin1(cpo);
            p->PP_NOMUSU = QString::fromLatin1(cpo);
            p->PP_INDCOL = pos;
            return p;
        };
        entrada("COLUNA0", "CLIE", "UF", 0);
        entrada("COLUNA1", "PEDI", "VALOR", 1);
        entrada("COLUNA2", "PEDI", "FRETE", 2);
        entrada("COLUNA3", "PEDI", "DATA", 3);
        TPropriedadesColuna *per1 = entrada("COLUNAPER1", "_PER", "COLUNAPER1", 4);
        TPropriedadesColuna *per2 = entrada("COLUNAPER2", "_PER", "COLUNAPER2", 5);
        per2->PP_NOMUSU = QStringLiteral("Frete %");
        per2->PropriedadesDaQuebra = true;
        TDocumentoAnalise d;
        TTabelaAnalise &pedi = d.TabelaOuNova(QStringLiteral("PEDI"));
        for (const auto &[nome, descricao, pos] : {std::tuple{"VALOR", "Valor", "1"}, std::tuple{"FRETE", "Frete", "2"}}) {
            TColunaAnalise c;
            c.Nome = QString::fromLatin1(nome);
            TPropriedadesAnalise p;
            p.Descricao = QString::fromLatin1(descricao);
            p.Posicao = QString::fromLatin1(pos);
            c.Propriedades = p;
            pedi.Colunas << c;
        }
        TAplicacaoAnalise op;
        op.ColunasPercentuais = true;
        AplicaPropriedadesAnalise(d, reg, op);
        QStringList ordem(reg.Count());
        for (const auto &e : reg)
            ordem[e.Objeto->PP_INDCOL] = e.Objeto->FIELDNAME + ' ' + e.Objeto->PP_NOMUSU;
        QCOMPARE(ordem, (QStringList{"COLUNA0 UF", "COLUNA1 Valor", "COLUNAPER1 (%) Valor", "COLUNA2 Frete",
                                     "COLUNAPER2 Frete %", "COLUNA3 DATA"}));
        QCOMPARE(per1->FIELDNAME, QStringLiteral("COLUNAPER1"));
    }

    void reordeneIndcol()
    {
        TRegistroPropColuna reg;
        const QList<int> pos{0, 1, 1, 2};
        for (int i = 0; i < pos.size(); ++i)
            reg.Novo(QStringLiteral("COLUNA%1").arg(i))->PP_INDCOL = pos[i];
        reg.Novo(QStringLiteral("COLUNA9"))->PP_INDCOL = 999999;
        ReordeneINDCOL(reg);
        QList<int> depois;
        for (const auto &e : reg)
            depois << e.Objeto->PP_INDCOL;
        QCOMPARE(depois, (QList<int>{0, 1, 2, 3, 999999}));
    }

    void regrasAplicaveis()
    {
        TRegistroPropColuna reg;
        TPropriedadesColuna *p = reg.Novo(QStringLiteral("COLUNA1"));
        p->CODTAB = QStringLiteral("PEDI");
        p->NOMCPO = QStringLiteral("VALOR");
        TDocumentoAnalise d;
        TRegraAnalise r;
        r.Coluna = QStringLiteral("PEDI.VALOR");
        d.Regras << r;                                        // kept, whole row
        r.ValCol = QStringLiteral("C");
        d.Regras << r;                                        // compare column empty: dropped
        r.ValCol = QStringLiteral("V");
        r.Coluna = QStringLiteral("PEDI.SUMIU");
        d.Regras << r;                                        // column gone: dropped
        r.Coluna = QStringLiteral("EXPRES1");
        r.AcaoColuna = QStringLiteral("PEDI.VALOR");
        d.Regras << r;                                        // kept, names translated
        QStringList log;
        const auto k = RegrasAplicaveis(d, reg, [&](const QString &l) { log << l; });
        QCOMPARE(k.size(), 2);
        QCOMPARE(k[0].Coluna, QStringLiteral("COLUNA1"));
        QCOMPARE(k[0].AcaoColuna, QStringLiteral("Todos"));
        QCOMPARE(k[1].Coluna, QStringLiteral("EXPRES1"));
        QCOMPARE(k[1].AcaoColuna, QStringLiteral("COLUNA1"));
        QCOMPARE(log.size(), 2);
        QVERIFY(log[0].startsWith(QStringLiteral("_CarregueRegras - Regra 2 do formato")));
        QVERIFY(log[1].startsWith(QStringLiteral("_CarregueRegras - Regra 3 do formato")));
    }

    // An analysis its own reader would refuse is not written: the writer names the limit
    // and the earlier file stays. Texts that grow when escaped ("&gt;", "&#8364;") pass the
    // reader's size; short rules pass its count of elements.
    void analiseAlemDoLimiteNaoGravada_data()
    {
        QTest::addColumn<QString>("comentario");
        QTest::addColumn<int>("regras");
        QTest::addColumn<QString>("limite");
        QTest::newRow("maiores") << QString(20'000'000, QLatin1Char('>')) << 0 << "67.108.864";
        QTest::newRow("euros") << QString(10'000'000, QChar(0x20AC)) << 0 << "67.108.864";
        QTest::newRow("regras") << QString() << 49'000 << "200.000 elementos";
    }
    void analiseAlemDoLimiteNaoGravada()
    {
        QFETCH(QString, comentario);
        QFETCH(int, regras);
        QFETCH(QString, limite);
        TDocumentoAnalise d = NovaAnalise(TEdicaoFormato::Lumera);
        d.Consulta.Comentario = comentario;
        TRegraAnalise r;
        r.Coluna = QStringLiteral("PEDI.VALOR");
        r.Operador = QStringLiteral(">");
        for (int i = 0; i < regras; ++i)
            d.Regras << r;
        const QByteArray bytes = EscrevaAnaliseXml(d);
        QVERIFY2(LimiteAnaliseExcedido(bytes).contains(limite), qPrintable(LimiteAnaliseExcedido(bytes)));
        // What the writer refuses, the reader refuses too.
        TDocumentoAnalise lida;
        QString motivo;
        QCOMPARE(LeiaAnaliseXml(bytes, {}, lida, &motivo), ResultadoAnalise::Recusado);

        QTemporaryDir dir;
        const QString alvo = dir.filePath(QStringLiteral("a.QVF"));
        QFile anterior(alvo);
        QVERIFY(anterior.open(QIODevice::WriteOnly) && anterior.write("anterior") == 8);
        anterior.close();
        QString erro;
        QVERIFY(!GraveArquivoAnalise(alvo, d, &erro));
        QVERIFY2(erro.contains(limite), qPrintable(erro));
        QVERIFY(anterior.open(QIODevice::ReadOnly));
        QCOMPARE(anterior.readAll(), QByteArray("anterior"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.QVF")});
    }

    // "--regrava" onto a full disk, a device or a pipe: exit non-zero with the system's
    // reason, and the earlier file, or the node, as it was.
    void regravaSemPerderOAnterior_data()
    {
        QTest::addColumn<QString>("alvo");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("disco cheio") << "SAIDA" << QString::fromLocal8Bit(std::strerror(EFBIG));
        QTest::newRow("dispositivo") << "full" << "não é um arquivo comum (é um dispositivo)";
        QTest::newRow("pipe") << "fila" << "não é um arquivo comum (é um pipe)";
        QTest::newRow("ligação para dispositivo") << "liga-full" << "não é um arquivo comum (é um dispositivo)";
    }
    void regravaSemPerderOAnterior()
    {
        QFETCH(QString, alvo);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        QFile anterior(dir.filePath(QStringLiteral("SAIDA")));
        QVERIFY(anterior.open(QIODevice::WriteOnly) && anterior.write("analise anterior") == 16);
        anterior.close();
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fila"))).constData(), 0600), 0);
        // A device of its own where it may (a full disk's); /dev/full itself otherwise,
        // which a user other than root cannot replace.
        const QByteArray full = QFile::encodeName(dir.filePath(QStringLiteral("full")));
        if (::mknod(full.constData(), S_IFCHR | 0600, makedev(1, 7)) != 0)
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), dir.filePath(QStringLiteral("full"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("full")), dir.filePath(QStringLiteral("liga-full"))));
        struct stat antes {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(alvo)).constData(), &antes), 0);

        QProcess p;
        // A full disk as the program meets it: its writes refused past a few bytes.
        p.setChildProcessModifier([] { ombrix::test::AplicaDiscoCheio(1000); });
        p.start(QStringLiteral(OMBRIX_FORMATO),
                {dados(QStringLiteral("analise_completa.QVF")), QStringLiteral("--regrava"), dir.filePath(alvo)});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY(p.exitCode() != 0);
        const QString erro = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(erro.contains(motivo), qPrintable(erro));

        struct stat depois {};
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(alvo)).constData(), &depois), 0);
        QCOMPARE(depois.st_ino, antes.st_ino);
        QCOMPARE(depois.st_mode, antes.st_mode);
        QVERIFY(anterior.open(QIODevice::ReadOnly));
        QCOMPARE(anterior.readAll(), QByteArray("analise anterior"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 4);
    }

    void programaDeLinhaDeComando()
    {
        QTemporaryDir dir;
        const QString saida = dir.filePath(QStringLiteral("de_novo.QVF"));
        QProcess p;
        p.start(QStringLiteral(OMBRIX_FORMATO),
                {dados(QStringLiteral("analise_completa.QVF")), QStringLiteral("--regrava"), saida});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString texto = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *trecho : {"[PROPCONSULTA]", "TABELA CLIE", "FILTROSQL: FILTRO=1 DE=\"João\"",
                                   "PARAMETRO LIMITE: FILTRO=1 DE=\"10\" ATE=\"20\"", "[ORDEM]", "1. CLIE.NOME DESC",
                                   "[SINTEZE]", "RANKING: Top 10", "[REGRAS]", "PEDI.VALOR >= 1,5", "VISAO Por região"})
            QVERIFY2(texto.contains(QString::fromUtf8(trecho)), trecho);
        QFile f(saida);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), leia(QStringLiteral("analise_completa.QVF")));

        const QString ruim = dir.filePath(QStringLiteral("ruim.QVF"));
        QFile r(ruim);
        QVERIFY(r.open(QIODevice::WriteOnly));
        r.write("<?xml version=\"1.0\"?><OMBRIXBI><CABECALHO><VERSAO>9</VERSAO></CABECALHO></OMBRIXBI>");
        r.close();
        p.start(QStringLiteral(OMBRIX_FORMATO), {ruim});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("versão mais recente")));

        // The XML reader's own message in Portuguese, as the windowed programs show it.
        QVERIFY(r.open(QIODevice::WriteOnly | QIODevice::Truncate));
        r.write("<?xml version=\"1.0\"?>sem elemento");
        r.close();
        p.start(QStringLiteral(OMBRIX_FORMATO), {ruim});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 1);
        QTranslator qt;
        QVERIFY(qt.load(QStringLiteral("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        const QString emPortugues = qt.translate("QXmlStream", "Start tag expected.");
        QVERIFY(!emPortugues.isEmpty());
        const QString motivo = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(motivo.contains(emPortugues), qPrintable(motivo));

        // An output that takes nothing (a full disk): the failure, not a silent success.
        QProcess cheio;
        cheio.setStandardOutputFile(QStringLiteral("/dev/full"));
        cheio.start(QStringLiteral(OMBRIX_FORMATO), {dados(QStringLiteral("analise_completa.QVF"))});
        QVERIFY(cheio.waitForFinished(30000));
        QCOMPARE(cheio.exitCode(), 2);
        const QString aviso = QString::fromUtf8(cheio.readAllStandardError());
        QVERIFY2(aviso.startsWith(QStringLiteral("Não foi possível escrever")), qPrintable(aviso));
    }

    // What is no regular file given to the command line as an analysis: a pipe nobody
    // writes to, a link to a device of endless zeros, a folder. Refused at once, naming the
    // file and why, exit status 1; never waited on, never read.
    void programaComArquivoEspecial_data()
    {
        ombrix::test::colunasDeArquivosEspeciais();
        ombrix::test::linhasDeArquivosEspeciais();
    }
    void programaComArquivoEspecial()
    {
        QFETCH(QString, especial);
        QFETCH(QString, motivo);
        QTemporaryDir dir;
        const QString analise = dir.filePath(QStringLiteral("especial.QVF"));
        QVERIFY(ombrix::test::crieEspecial(especial, analise));
        QProcess p;
        p.start(QStringLiteral(OMBRIX_FORMATO), {analise});
        const bool terminou = p.waitForFinished(30000);
        if (!terminou) {
            p.kill();
            p.waitForFinished();
        }
        QVERIFY(terminou);
        QCOMPARE(p.exitCode(), 1);
        const QString erros = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(erros.contains(analise) && erros.contains(motivo), qPrintable(erros));
    }
};

QTEST_GUILESS_MAIN(TstAnalise)
#include "tst_analise.moc"
