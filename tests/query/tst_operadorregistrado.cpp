// A filter operator added through the operator registry alone ("Termina com", on text
// rows) is offered by the wizard's rows, the lookup and the result filter, keeps its saved
// index, filters on the server (PostgreSQL) through its SQL condition and the result in
// memory through its result condition.

#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "platform/dataset/dataset.h"
#include "platform/interaction.h"
#include "query/qvfbusca.h"
#include "query/qvffiltros.h"
#include "query/qvfpaginafiltros.h"
#include "query/qvuassistente.h"
#include "query/qvucondicoes.h"
#include "query/qvufiltros.h"
#include "tests/common/testdb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// The column registry of the query the cases build.
TRegistroPropColuna registroColunas;
} // namespace


using namespace ombrix::test;

namespace {

// TerminaCom is the value right after TOperadorFiltro::Registrados, so the registry only knows
// this operator while a TOperadorDoTeste object exists.
const auto TerminaCom = TOperadorFiltro(int(TOperadorFiltro::Registrados) + 1);

// The operator while a test runs.
struct TOperadorDoTeste {
    // The constructor registers the operator and the destructor removes it, so the operator is
    // present only for the test case that builds the object.
    TOperadorDoTeste()
    {
        TDefinicaoOperador d;
        d.Operador = TerminaCom;
        d.Texto = QStringLiteral("Termina com");
        // Rows get the operator only when Filtro is "A" and there is no Parametro. In dicionario()
        // NOME has TIPFIL "A" and CODIGO has "I", so only NOME offers it, and each case checks
        // that CODIGO does not.
        d.Aparece = [](const TTipoLinhaFiltro &t) { return t.Filtro == u"A" && !t.Parametro; };
        // The column text goes straight into the SQL, but the pattern goes through
        // TFragmentoSQL::Valor, which in assistenteESql comes out among the command's Parametros.
        // For example, a typed " 1 " becomes the bound value "%1".
        d.CondicaoSql = [](const TOperandoFiltro &o) {
            return TFragmentoSQL(QStringLiteral("upper(") + o.Coluna + QStringLiteral(") like "))
                   + TFragmentoSQL::Valor(QLatin1Char('%') + o.De.toString().trimmed().toUpper());
        };
        // This builds a filter text for the in-memory result, with the pattern as a quoted literal
        // and single quotes doubled. For example, a typed "o'x" gives like '%O''X'.
        // Dataset::setFilterText reads this text in buscaEResultado.
        d.CondicaoResultado = [](const TOperandoFiltro &o) {
            return QStringLiteral("upper(") + o.Coluna + QStringLiteral(") like '%")
                   + o.De.toString().trimmed().toUpper().replace(QLatin1Char('\''), QStringLiteral("''"))
                   + QLatin1Char('\'');
        };
        // registrado holds what RegistreOperador returned, and each case checks it with QVERIFY
        // before using the operator.
        registrado = RegistreOperador(d);
    }
    ~TOperadorDoTeste() { RemovaOperador(TerminaCom); }
    bool registrado = false;
};

// The dictionary has one table, CLI, whose PATH is the temporary table that assistenteESql
// creates. It has two columns: the integer-filtered CODIGO and the text NOME. Conclui runs only
// after every Inclui.
TDicionario dicionario()
{
    TDicionario d;
    TTabelaDicionario t;
    t.CODTAB = QStringLiteral("CLI");
    t.NOMTAB = QStringLiteral("Clientes");
    t.PATH = QStringLiteral("tmp_operador_cli");
    t.ID_UNI = QStringLiteral("CLI.CODIGO");
    d.Inclui(t);
    // Each column uses its name for both NOMCPO and EXPRES, sits in group "01" and has a fixed
    // size of 40.
    const auto coluna = [&d](double seq, const char *nome, const char *nomusu, const char *tipfil, const char *tipdad,
                             const char *tipcpo) {
        TColunaDicionario c;
        c.CODTAB = QStringLiteral("CLI");
        c.CODGRU = QStringLiteral("01");
        c.SEQUEN = seq;
        c.NOMCPO = c.EXPRES = QString::fromLatin1(nome);
        c.NOMUSU = QString::fromLatin1(nomusu);
        c.TIPFIL = QString::fromLatin1(tipfil);
        c.TIPDAD = QString::fromLatin1(tipdad);
        c.TIPCPO = QString::fromLatin1(tipcpo);
        c.TAMCPO = 40;
        d.Inclui(c);
    };
    coluna(1, "CODIGO", "Codigo", "I", "N", "N");
    coluna(2, "NOME", "Nome", "A", "A", "A");
    d.Conclui();
    return d;
}

// This returns the index of the first lookup row whose label matches exactly, or -1 when no label
// matches.
int linhaDe(TfrmBusca &b, const QString &Rotulo)
{
    for (int i = 0; i < b.Linhas.size(); ++i)
        if (b.Linhas[i].Label->text() == Rotulo)
            return i;
    return -1;
}

// The combo's texts come back in their order, so constLast() is the last operator offered.
QStringList itens(const QComboBox *c)
{
    QStringList r;
    for (int i = 0; i < c->count(); ++i)
        r << c->itemText(i);
    return r;
}

} // namespace

class TestOperadorRegistrado : public QObject
{
    Q_OBJECT

private slots:
    // The wizard's row offers it last, saves its index and reads it back; on the server it
    // keeps the names that end with the text typed.
    void assistenteESql()
    {
        // The case is skipped when no PostgreSQL server can be opened.
        OMBRIX_OPEN_SERVER_OR_SKIP(db, Server::PostgreSQL, QStringLiteral("tst_operadorregistrado_1"));
        TOperadorDoTeste op;
        QVERIFY(op.registrado);
        const TDicionario dic = dicionario();
        const TColunaDicionario *nome = dic.Coluna(QStringLiteral("CLI"), QStringLiteral("NOME"));
        const TColunaDicionario *codigo = dic.Coluna(QStringLiteral("CLI"), QStringLiteral("CODIGO"));
        QVERIFY(nome && codigo);

        // The registered operator comes after every built-in one, so it is last in the NOME row's
        // list and its text is last as well.
        TLinhaFiltro l = CriaListaFiltros(dic, *nome, nome->TIPDAD, QStringLiteral("99"), {});
        QCOMPARE(l.Operadores.constLast(), TerminaCom);
        QCOMPARE(TextosOperadores(l.Operadores).constLast(), QStringLiteral("Termina com"));
        QVERIFY(!CriaListaFiltros(dic, *codigo, codigo->TIPDAD, QStringLiteral("99"), {}).Operadores.contains(TerminaCom));

        // Operador holds a position in l.Operadores, not the enum value. The saved line writes
        // that position as its fourth field, and OperadorEscolhido maps it back to TerminaCom when
        // the line is read.
        l.Operador = int(l.Operadores.indexOf(TerminaCom));
        l.ValorDe = QStringLiteral("1");
        const QString salva = LinhaFiltroSalva(l);
        QCOMPARE(salva, QStringLiteral("30;CLI;NOME;%1;1;").arg(l.Operador));
        const TLinhaFiltro lida = CriaListaFiltros(dic, *nome, nome->TIPDAD, salva, {});
        QCOMPARE(lida.OperadorEscolhido(), TerminaCom);
        QCOMPARE(lida.ValorDe.toString(), QStringLiteral("1"));

        // The PostgreSQL dialect is set in the context before MontaCondicaoFiltro builds the
        // condition and its description.
        TContextoSessao ctx;
        ctx.DefineConexao(TCodigoDialeto::PostgreSQL, false, QString());
        const TCondicaoFiltro c = MontaCondicaoFiltro(lida, ctx);
        QVERIFY(c.ComValor);
        QCOMPARE(c.Descricao, QStringLiteral(" Nome: Termina com \"1\""));
        QSqlQuery q(db);
        // The temporary table has codigo 1..30 and nome "Cliente N". With the pattern "%1" the
        // names that match are those ending in 1: numbers 1, 11 and 21.
        QVERIFY2(q.exec(QStringLiteral("CREATE TEMP TABLE tmp_operador_cli AS SELECT g AS codigo, "
                                        "'Cliente ' || g AS nome FROM generate_series(1, 30) g")),
                 qPrintable(q.lastError().text()));
        // Comando() turns the joined fragments into text plus the Parametros list. The loop below
        // binds those parameters in order before the query runs.
        const TComandoSQL cmd =
            (TFragmentoSQL(QStringLiteral("SELECT nome FROM tmp_operador_cli CLI WHERE ")) + c.Condicao
             + TFragmentoSQL(QStringLiteral(" ORDER BY codigo")))
                .Comando();
        QVERIFY(q.prepare(cmd.Texto));
        for (const QVariant &v : cmd.Parametros)
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        QStringList achados;
        while (q.next())
            achados << q.value(0).toString();
        QCOMPARE(achados, (QStringList{"Cliente 1", "Cliente 11", "Cliente 21"}));
    }

    // The wizard's filter page shows it in the text row's combo; chosen there, with a text
    // typed, the row saves it under its index.
    void paginaDoAssistente()
    {
        // This case needs no database: it checks only the widgets and the saved line.
        TOperadorDoTeste op;
        QVERIFY(op.registrado);
        ombrix::TestResponder respostas;
        TAssistenteConsulta a;
        a.DefineDicionario(dicionario());
        InstalaCriaFiltros(a);
        TAmbienteConsulta amb{&a, nullptr, [](const QString &, TTipoMensagem) {}};
        TPaginaFiltros pagina(amb);
        pagina.resize(800, 600);
        pagina.show();
        QVERIFY(a.IncluaFonte(QStringLiteral("CLI")));
        TFichaFiltros &ficha = *pagina.findChildren<TFichaFiltros *>().first();
        int nome = -1, codigo = -1;
        // The dictionary has only two columns, so any filter row that is not NOME is taken to be
        // CODIGO.
        for (int i = 0; i < ficha.Fonte().Filtros.size(); ++i)
            (ficha.Fonte().Filtros.at(i).NomCpo == u"NOME" ? nome : codigo) = i;
        QVERIFY(nome >= 0 && codigo >= 0);
        TMaisComboBox *combo = ficha.Linhas.at(nome).Combo;
        QCOMPARE(combo->itemText(combo->count() - 1), QStringLiteral("Termina com"));
        QVERIFY(ficha.Linhas.at(codigo).Combo->findText(QStringLiteral("Termina com")) < 0);
        // Emitting activated for the last item acts like the user picking "Termina com", which
        // must leave the row's first value editor enabled.
        emit combo->activated(combo->count() - 1);
        auto *editor = qobject_cast<QLineEdit *>(ficha.Linhas.at(nome).Editores.value(0));
        QVERIFY(editor && editor->isEnabled());
        editor->setText(QStringLiteral("7"));
        // editingFinished is what writes the typed "7" into the row, which the saved line then
        // shows.
        emit editor->editingFinished();
        const TLinhaFiltro &l = ficha.Fonte().Filtros.at(nome);
        QCOMPARE(l.OperadorEscolhido(), TerminaCom);
        // The saved index is the combo position count-1, the same position the operator has in the
        // row's Operadores.
        QCOMPARE(LinhaFiltroSalva(l), QStringLiteral("30;CLI;NOME;%1;7;").arg(combo->count() - 1));
    }

    // The lookup and the result filter offer it on the text column only; in the result
    // it filters the records in memory, and the column keeps it for the next rows.
    void buscaEResultado()
    {
        TOperadorDoTeste op;
        QVERIFY(op.registrado);
        const TDicionario dic = dicionario();
        ombrix::TestResponder respostas;
        TfrmBusca b;
        TAlteracoes alteracoes;
        b.Alteracoes = &alteracoes;
        b.Dicionario = &dic;
        b.TabelaBusca = QStringLiteral("CLI");
        // PrepareBuscaTabela builds one lookup row for each CLI dictionary column, which gives two
        // rows here.
        b.PrepareBuscaTabela();
        QCOMPARE(b.Linhas.size(), 2);
        QCOMPARE(itens(b.Linhas[linhaDe(b, QStringLiteral("Nome"))].Operador).constLast(), QStringLiteral("Termina com"));
        QVERIFY(!itens(b.Linhas[linhaDe(b, QStringLiteral("Codigo"))].Operador).contains(QStringLiteral("Termina com")));
        // The lookup rows are released before the same form builds the result-filter rows.
        b.LiberaListas();

        ombrix::dataset::Dataset ds;
        // The field names COLUNA0 and COLUNA1 are linked through registroColunas to CODIGO and
        // NOME, and that link is how each result column finds its dictionary column.
        ds.addField(ombrix::dataset::Field(QStringLiteral("COLUNA0"), ombrix::dataset::FieldKind::Integer));
        ds.addField(ombrix::dataset::Field(QStringLiteral("COLUNA1"), ombrix::dataset::FieldKind::String, 40));
        for (int i = 1; i <= 30; ++i)
            ds.appendRow({i, QStringLiteral("Cliente %1").arg(i)});
        ds.open();
        registroColunas.Clear();
        const QStringList nomes{QStringLiteral("CODIGO"), QStringLiteral("NOME")},
            titulos{QStringLiteral("Codigo"), QStringLiteral("Nome")};
        for (int k = 0; k < nomes.size(); ++k) {
            const QString campo = QStringLiteral("COLUNA%1").arg(k);
            TPropriedadesColuna *p = registroColunas.Novo(campo);
            p->FIELDNAME = campo;
            p->CODTAB = QStringLiteral("CLI");
            p->NOMCPO = nomes.at(k);
            p->PP_NOMUSU = titulos.at(k);
        }
        b.DataSet = &ds;
        b.Colunas = &registroColunas;
        // Resultado is set to true before each call to PrepareFiltroConsulta, both here and in the
        // rebuild below.
        alteracoes.Resultado = true;
        b.PrepareFiltroConsulta();
        QCOMPARE(b.Linhas.size(), 2);
        const int i = linhaDe(b, QStringLiteral("Nome"));
        QVERIFY(i >= 0);
        QComboBox *combo = b.Linhas[i].Operador;
        QVERIFY(!itens(b.Linhas[linhaDe(b, QStringLiteral("Codigo"))].Operador).contains(QStringLiteral("Termina com")));
        combo->setCurrentIndex(combo->findText(QStringLiteral("Termina com")));
        QVERIFY(b.Linhas[i].De->isEnabled());
        b.Linhas[i].De->setText(QStringLiteral("1"));
        // If the search is not confirmed, the last message the responder collected is shown as the
        // failure text.
        QVERIFY2(b.ConfirmeBusca(), qPrintable(respostas.messages.isEmpty() ? QString() : respostas.messages.last().text));
        QString erro;
        // ObtemFiltro carries the text from CondicaoResultado. Over the rows 1..30, "%1" keeps 3
        // records: 1, 11 and 21.
        QVERIFY2(ds.setFilterText(b.ObtemFiltro(), &erro), qPrintable(b.ObtemFiltro() + " " + erro));
        ds.setFiltered(true);
        QCOMPARE(ds.recordCount(), 3);
        QVERIFY2(b.DescricaoBusca.contains(QStringLiteral(" Nome: Termina com \"1\"")), qPrintable(b.DescricaoBusca));
        const TPropriedadesColuna *p = registroColunas.Find(QStringLiteral("COLUNA1"));
        // The column's FILTROIDX keeps the chosen combo position, and that is what the rebuild
        // below reads back.
        QCOMPARE(p->FILTROIDX, combo->count() - 1);

        // Rebuilt from the column's kept filter: the same operator and value.
        b.LiberaListas();
        alteracoes.Resultado = true;
        b.PrepareFiltroConsulta();
        QCOMPARE(b.Linhas[linhaDe(b, QStringLiteral("Nome"))].Operador->currentText(), QStringLiteral("Termina com"));
        QCOMPARE(b.Linhas[linhaDe(b, QStringLiteral("Nome"))].De->text(), QStringLiteral("1"));
        // The shared registry is emptied again, as it was after the Clear before the result
        // filter.
        registroColunas.Clear();
    }
};

// QTEST_MAIN creates the application object that these widget cases need, then runs every private
// slot in order.
QTEST_MAIN(TestOperadorRegistrado)
#include "tst_operadorregistrado.moc"

