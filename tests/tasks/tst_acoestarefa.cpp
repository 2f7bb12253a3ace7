// The actions of a task run built from its row, the format letters, the view and link
// names, the format path inside the owner's folder, and the save checks of the editor.
#include "tasks/qvuacoestarefa.h"
#include "tasks/qvudadostarefas.h"

#include <QtTest>

namespace {
// Every row shares save format "A", e-mail format "D", three copies and sender "ana@x". Only the
// page kinds, the paths, the printer and Link vary, so an expected list differs from row to row
// only through those.
TDadosAgenda agenda(bool Consul, bool Deciso, bool Sac, const QString &Salvar, const QString &EMail,
                    const QString &Imprim, bool Link)
{
    TDadosAgenda a;
    a.Consulta = Consul;
    a.Decisor = Deciso;
    a.ExportaSAC = Sac;
    a.Salvar = Salvar;
    // The extensoes table maps letter "A" to PDF, which is why every expected save target ends in
    // PDF.
    a.ForSal = QStringLiteral("A");
    a.EMail = EMail;
    // Letter "D" maps to DBF, so the file attached to a mail is first exported as temp folder +
    // "/" + title + ".DBF".
    a.ForMai = QStringLiteral("D");
    a.Imprim = Imprim;
    // This count comes back as Copias of the print action, checked in textos.
    a.NumCop = 3;
    a.Link = Link;
    a.EMailRemetente = QStringLiteral("ana@x");
    return a;
}

// One line per action: action, page kind, target, extension.
QStringList resumo(const std::vector<TTarefa> &Acoes)
{
    // Acao and TipoPagina are printed as ints, so the expected lists are written in enum numbers.
    // textos pairs them: 1 save, 2 export for mail, 3 mail, 0 print, 4 SAC.
    QStringList l;
    // Destino and Extensao share one arg call, so an action without an extension still leaves a
    // trailing space, as in "0 1 HP ".
    for (const TTarefa &t : Acoes)
        l << QStringLiteral("%1 %2 %3 %4").arg(int(t.Acao)).arg(int(t.TipoPagina)).arg(t.Destino, t.Extensao);
    return l;
}
} // namespace

class TstAcoesTarefa : public QObject
{
    Q_OBJECT

private slots:
    // In each row the save path loses its own extension and gets " (Consulta)" or " (Cubo)" plus
    // the extension of the format letter. For example, "/r/Vendas.pdf" becomes "/r/Vendas
    // (Consulta)" with extension PDF.
    void acoes_data()
    {
        QTest::addColumn<TDadosAgenda>("a");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("só salvar") << agenda(true, false, false, "/r/Vendas.pdf", "", "", false)
                                   << QStringList{"1 1 /r/Vendas (Consulta) PDF"};
        // Addresses split by CRLF or LF are joined with ';'. On a mail action the fourth field
        // holds the sender, not an extension.
        QTest::newRow("só e-mail") << agenda(true, false, false, "", "a@x\r\nb@x\nc@x", "", false)
                                   << QStringList{"2 0 /tmp/Título DBF", "3 0 a@x;b@x;c@x ana@x"};
        // With Link set, the saved file gets no save action of its own; only the export and the
        // mail remain.
        QTest::newRow("link sem salvar à parte") << agenda(true, false, false, "/r/V.pdf", "a@x", "", true)
                                                 << QStringList{"2 0 /tmp/Título DBF", "3 0 a@x ana@x"};
        // For printing, the printer name is the target and there is no extension.
        QTest::newRow("imprimir") << agenda(true, false, false, "", "", "HP", false) << QStringList{"0 1 HP "};
        // For a cube the save and print actions take page kind 4, while the mail export and the
        // mail take 2. The order is save, export, mail, print.
        QTest::newRow("cubo: salvar, e-mail e imprimir")
            << agenda(false, true, false, "/r/C.pdf", "a@x", "HP", false)
            << QStringList{"1 4 /r/C (Cubo) PDF", "2 2 /tmp/Título DBF", "3 2 a@x ana@x", "0 4 HP "};
        // With both kinds set, each kind gets its own save action from the same path, told apart
        // by its suffix.
        QTest::newRow("consulta e cubo") << agenda(true, true, false, "/r/V.pdf", "", "", false)
                                         << QStringList{"1 1 /r/V (Consulta) PDF", "1 4 /r/V (Cubo) PDF"};
        // The SAC action has neither target nor extension; textos shows that it carries the server
        // format path instead.
        QTest::newRow("SAC") << agenda(false, false, true, "/r/V.pdf", "", "", false) << QStringList{"4 0  "};
        // Without Consulta, Decisor or SAC no action is built, even though save, mail and printer
        // are all filled in.
        QTest::newRow("nada") << agenda(false, false, false, "/r/V.pdf", "a@x", "HP", false) << QStringList{};
    }
    void acoes()
    {
        QFETCH(TDadosAgenda, a);
        QFETCH(QStringList, esperado);
        // The arguments are the format path, the title, the temp folder and the server format
        // path.
        const auto acoes = MontaAcoesTarefa(a, QStringLiteral("/f/V.QVF"), QStringLiteral("Título"),
                                            QStringLiteral("/tmp"), QStringLiteral("/srv/V.QVF"));
        QCOMPARE(resumo(acoes), esperado);
    }

    void textos()
    {
        const auto acoes = MontaAcoesTarefa(agenda(true, false, true, "/r/V.pdf", "a@x", "HP", false),
                                            QStringLiteral("/f/V.QVF"), QStringLiteral("Vendas"), QStringLiteral("/tmp"),
                                            QStringLiteral("/srv/V.QVF"));
        // Five actions in order: save, export for mail, mail, print, SAC.
        QCOMPARE(acoes.size(), size_t(5));
        // The saved file's extension is written in upper case, so ".pdf" comes out as ".PDF".
        QCOMPARE(acoes[0].Mensagem, QStringLiteral("Exportando relatório Vendas Para arquivo: /r/V (Consulta).PDF"));
        QCOMPARE(acoes[1].Mensagem, QStringLiteral("Exportando consulta Vendas Para arquivo: /tmp/Vendas.DBF"));
        QCOMPARE(acoes[2].Assunto, QStringLiteral("Consulta: Vendas"));
        QCOMPARE(acoes[2].Mensagem, QStringLiteral("Enviando Consulta Vendas por Email"));
        QCOMPARE(acoes[2].Arquivo, QStringLiteral("/tmp/Vendas.DBF"));
        QCOMPARE(acoes[3].Mensagem, QStringLiteral("Enviando consulta Vendas Para Impressora: HP"));
        QCOMPARE(acoes[3].Copias, 3);
        QCOMPARE(acoes[4].Formato, QStringLiteral("/srv/V.QVF"));
        QCOMPARE(acoes[4].Mensagem, QStringLiteral("Exportando consulta diretamente para o SAC"));

        // A cube with Link and e-mail format "A": the export for mail becomes /tmp/Vendas.PDF. The
        // mail, which is the last action, carries "::LINK::" followed by the saved path.
        TDadosAgenda cubo = agenda(false, true, false, "/r/V.pdf", "a@x", "", true);
        cubo.ForMai = QStringLiteral("A");
        const auto c = MontaAcoesTarefa(cubo, {}, QStringLiteral("Vendas"), QStringLiteral("/tmp"), {});
        QCOMPARE(c.back().Link, QStringLiteral("::LINK::/r/V (Cubo).PDF"));
        QCOMPARE(c.back().Assunto, QStringLiteral("Relatório decisor: Vendas"));
        QCOMPARE(c.front().Mensagem, QStringLiteral("Exportando relatório decisor Vendas Para arquivo: /tmp/Vendas.PDF"));
    }

    void extensoes()
    {
        // The letters line up with exts by index; the first nine are document formats and the rest
        // are data formats.
        const char *letras = "GEBJWRA12DPTN";
        const char *exts[] = {"GIF", "XLS", "BMP", "JPEG", "HTM", "RTF", "PDF", "EMF", "WMF", "DBF", "DB", "TXT", "QVD"};
        for (int i = 0; i < 13; ++i) {
            QString e;
            bool doc = false;
            QVERIFY(ObtemExtensaoFormato(QString(QLatin1Char(letras[i])), &e, &doc));
            QCOMPARE(e, QString::fromLatin1(exts[i]));
            QCOMPARE(doc, i < 9);
        }
        QString e;
        bool doc = true;
        // An unknown letter answers false.
        QVERIFY(!ObtemExtensaoFormato(QStringLiteral("X"), &e, &doc));
    }

    // A cube report with more than one view gets " (Visão - name)" added, taking the name at the
    // given index. A single view, or a plain cube page, keeps the target as it is.
    void visoesELinks()
    {
        TTarefa t;
        t.Destino = QStringLiteral("/r/V");
        t.TipoPagina = TTipoPaginaTarefa::RelatorioCubo;
        const QStringList tres = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        QCOMPARE(ObtemNomeArquivoVisao(t, tres, 1), QStringLiteral("/r/V (Visão - B)"));
        QCOMPARE(ObtemNomeArquivoVisao(t, {QStringLiteral("A")}, 0), QStringLiteral("/r/V"));
        t.TipoPagina = TTipoPaginaTarefa::Cubo;
        QCOMPARE(ObtemNomeArquivoVisao(t, tres, 1), QStringLiteral("/r/V"));
        // Link copies are numbered from 0001 with four digits, placed before the extension.
        QCOMPARE(NomesCopiasLink(QStringLiteral("/l/V (Consulta).JPEG"), QStringLiteral("JPEG"), 2),
                 (QStringList{"/l/V (Consulta) 0001.JPEG", "/l/V (Consulta) 0002.JPEG"}));
    }

    void visoesGravaveis_data()
    {
        QTest::addColumn<QStringList>("nomes");
        QTest::addColumn<QList<bool>>("dimensoes");
        QTest::addColumn<QStringList>("visoes");
        // A single view is written only when it has dimensions, and with no saved cube nothing is
        // written.
        QTest::newRow("sem cubo salvo") << QStringList{"<SEM VISAO>"} << QList<bool>{} << QStringList{};
        QTest::newRow("uma sem dimensões") << QStringList{"<SEM VISAO>"} << QList<bool>{false} << QStringList{};
        QTest::newRow("uma sem nome") << QStringList{"<SEM VISAO>"} << QList<bool>{true} << QStringList{"<SEM VISAO>"};
        QTest::newRow("uma nomeada") << QStringList{"Mês"} << QList<bool>{true} << QStringList{"Mês"};
        // Several views are all written, even one without dimensions.
        QTest::newRow("três") << QStringList{"A", "B", "C"} << QList<bool>{true, false, true}
                              << QStringList{"A", "B", "C"};
    }
    void visoesGravaveis()
    {
        QFETCH(QStringList, nomes);
        QFETCH(QList<bool>, dimensoes);
        QFETCH(QStringList, visoes);
        QCOMPARE(VisoesGravaveisCubo(nomes, dimensoes), visoes);
    }

    void caminhoFormato_data()
    {
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<QString>("nomcon");
        QTest::addColumn<QString>("esperado");
        // Backslashes become slashes, and a folder that already ends in a slash gets no second
        // one.
        QTest::newRow("barras invertidas") << "/f" << "Vendas\\Dia.QVF" << "/f/Vendas/Dia.QVF";
        QTest::newRow("pasta com barra") << "/f/" << "Dia.QVF" << "/f/Dia.QVF";
        // Names that climb out of the folder, absolute paths, drive letters and blank names all
        // give an empty path.
        QTest::newRow("sobe da pasta") << "/f" << "../etc/x.QVF" << "";
        QTest::newRow("absoluto") << "/f" << "/etc/x.QVF" << "";
        QTest::newRow("unidade") << "/f" << "C:\\x.QVF" << "";
        QTest::newRow("vazio") << "/f" << "  " << "";
    }
    void caminhoFormato()
    {
        QFETCH(QString, pasta);
        QFETCH(QString, nomcon);
        QFETCH(QString, esperado);
        QCOMPARE(CaminhoFormatoTarefa(pasta, nomcon), esperado);
    }

    // The save checks, in their order: the first that fails wins.
    void validacao_data()
    {
        QTest::addColumn<QVariantMap>("mudancas");
        QTest::addColumn<QString>("pasta");
        QTest::addColumn<bool>("link");
        QTest::addColumn<QString>("mensagem");
        // The smallest map that passes with folder "/f/": a title, a format that Existe accepts,
        // one type and one address, laid over the defaults of NovaTarefa.
        const QVariantMap valida = {{"TITTAR", "T"}, {"NOMCON", "V.QVF"}, {"CONSUL", "T"}, {"E_MAIL", "a@x"}};
        // Overlays a row's changes on valida so that each row breaks exactly one check.
        auto com = [&](QVariantMap m) {
            QVariantMap r = valida;
            for (auto it = m.begin(); it != m.end(); ++it)
                r[it.key()] = it.value();
            return r;
        };
        QTest::newRow("válida") << valida << "/f/" << false << "";
        // A folder with a drive letter counts as local and is refused.
        QTest::newRow("pasta local") << valida << "c:\\f\\" << false
                                     << "O Usuário somente pode agendar tarefas de consultas salvas em rede!";
        // AGENDA 2 needs a month and AGENDA 1 needs a week day. The defaults leave the months "F",
        // as novaTarefa shows.
        QTest::newRow("mensal sem mês") << com({{"AGENDA", 2}}) << "/f/" << false << "Informe pelo menos um mes";
        QTest::newRow("semanal sem dia") << com({{"AGENDA", 1}}) << "/f/" << false << "Informe pelo menos uma semana";
        // With AGENDA 0 a cleared day is never checked.
        QTest::newRow("dias sem semanal") << com({{"AGENDA", 0}, {"SEGFEI", "F"}}) << "/f/" << false << "";
        // The message shows the folder joined with NOMCON.
        QTest::newRow("formato ausente") << com({{"NOMCON", "X.QVF"}}) << "/f/" << false
                                         << "O arquivo /f/X.QVF não existe ou foi apagado ou foi renomeado.";
        QTest::newRow("sem data") << com({{"DATHOR", QVariant()}}) << "/f/" << false
                                  << "Informe a data da próxima execução.";
        // A drive letter is caught in lower case too.
        QTest::newRow("salvar em c: minúsculo") << com({{"SALVAR", "c:\\r.pdf"}, {"FORSAL", "A"}}) << "/f/" << false
                                                << "Informe um caminho de rede para o arquivo a ser salvo!";
        QTest::newRow("sem tipo") << com({{"CONSUL", "F"}}) << "/f/" << false << "Informe pelo menos um tipo de formato";
        // A save path without FORSAL is refused; the same message covers a format without a path.
        QTest::newRow("caminho sem formato") << com({{"SALVAR", "/r/x.pdf"}}) << "/f/" << false
                                             << "Informe corretamente o nome e tipo de arquivo a ser salvo.\r\nSe você "
                                                "informou o \"Formato\" informe também o caminho em \"Salvar em\" e "
                                                "vice-versa.";
        QTest::newRow("link sem caminho") << valida << "/f/" << true
                                          << "Você escolheu enviar anexo como link, por isso precisa informar também\r\n"
                                             "o nome de arquivo a ser salvo \"Salvar em\".";
        // SALVAR and FORSAL are set here, but FORMAI is not.
        QTest::newRow("link sem formato de e-mail") << com({{"SALVAR", "/r/x.pdf"}, {"FORSAL", "A"}}) << "/f/" << true
                                                    << "Você escolheu enviar anexo como link, informe também o e-mail e "
                                                       "o formato.";
        // EXPSAC does not count as an output; with E_MAIL blank and neither a save path nor a
        // printer, the task is refused.
        QTest::newRow("nenhuma saída, mesmo com SAC") << com({{"E_MAIL", ""}, {"EXPSAC", "T"}}) << "/f/" << false
                                                      << "Informe pelo menos uma das opções: Enviar E-Mail, Salvar o "
                                                         "Arquivo ou Imprimir.";
        QTest::newRow("sem título") << com({{"TITTAR", "  "}}) << "/f/" << false
                                    << "Título, caminho ou nome de arquivo da Tarefa não informados, verifique.";
    }
    void validacao()
    {
        QFETCH(QVariantMap, mudancas);
        QFETCH(QString, pasta);
        QFETCH(bool, link);
        QFETCH(QString, mensagem);
        TValidacaoTarefa v;
        v.Valores = NovaTarefa(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
        for (auto it = mudancas.begin(); it != mudancas.end(); ++it)
            v.Valores[it.key()] = it.value();
        v.PastaFormatos = pasta;
        v.Link = link;
        // Only paths ending in "/V.QVF" count as existing, so the check never touches the disk.
        v.Existe = [](const QString &c) { return c.endsWith(QLatin1String("/V.QVF")); };
        QCOMPARE(ValidaTarefa(v), mensagem);
    }

    void novaTarefa()
    {
        // The half second is dropped: 9:15:30.500 is stored as 9:15:30.
        const QVariantMap v = NovaTarefa(QDateTime(QDate(2026, 5, 1), QTime(9, 15, 30, 500)));
        QCOMPARE(v.value("FLGEST").toInt(), 0);
        QCOMPARE(v.value("AGENDA").toInt(), 0);
        QCOMPARE(v.value("REPETE").toInt(), 1);
        QCOMPARE(v.value("NUMCOP").toInt(), 1);
        QCOMPARE(v.value("DIASEM").toInt(), 2);
        QCOMPARE(v.value("DATHOR").toDateTime(), QDateTime(QDate(2026, 5, 1), QTime(9, 15, 30)));
        QCOMPARE(v.value("MESJAN").toString(), QStringLiteral("F"));
        // 44 columns are written.
        QCOMPARE(ColunasGravadasTarefa().size(), 44);
    }

    // The task list per dialect: values bound, the user table prefixed, the tree where the
    // server has one.
    void gridTexto()
    {
        TContextoSessao ctx = ContextoDoDialeto(TCodigoDialeto::SQLServer);
        // The schema prefixes the user table, as the first check shows.
        ctx.Schema = QStringLiteral("dbo.");
        const TComandoSQL s = ComandoGridTarefas(ctx, QStringLiteral("001"), QStringLiteral("002"));
        QVERIFY(s.Texto.contains(QStringLiteral("WHERE FILUSU+CODUSU IN (SELECT FILUSU+CODUSU FROM dbo.OX_USU A")));
        QVERIFY(s.Texto.contains(QStringLiteral("(A.CODSUP = ?)")));
        // One parameter for each placeholder, so the user codes are bound and never pasted into
        // the text.
        QCOMPARE(s.Texto.count(QLatin1Char('?')), s.Parametros.size());
        ctx.Dialeto = &DialetoSQL(TCodigoDialeto::Oracle);
        const TComandoSQL o = ComandoGridTarefas(ctx, QStringLiteral("001"), QStringLiteral("002"));
        // Oracle walks the user hierarchy with CONNECT BY.
        QVERIFY(o.Texto.contains(QStringLiteral("CONNECT BY PRIOR (FILUSU||CODUSU) = (FILSUP||CODSUP)")));
        QCOMPARE(o.Texto.count(QLatin1Char('?')), o.Parametros.size());
        QVERIFY(!o.Texto.contains(QStringLiteral("'001'")));
        ctx.Dialeto = &DialetoSQL(TCodigoDialeto::Outro);
        // A dialect with no tree query gets empty text.
        QVERIFY(ComandoGridTarefas(ctx, QStringLiteral("001"), QStringLiteral("002")).Texto.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstAcoesTarefa)
#include "tst_acoestarefa.moc"
