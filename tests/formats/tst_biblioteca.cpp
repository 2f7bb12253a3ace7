// The format library page: the folder tree below the library root, the formats of the
// chosen folder, the scheduled-tasks node and the double click.
#include "core/qvfimage.h"
#include "formats/qvfpaginas_formatos.h"
#include "formats/qvubiblioteca.h"
#include "platform/interaction.h"

#include "tests/common/componentes.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {
// Creates the parent folders first, since QFile does not create them, then writes one byte. The
// flush comes before setFileTime because a buffered write reaching the disk afterwards would reset
// the modification time. With the default invalid date, the file keeps the time of the write.
void criaArquivo(const QString &caminho, const QDateTime &data = {})
{
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.flush();
    if (data.isValid())
        QVERIFY(f.setFileTime(data, QFileDevice::FileModificationTime));
}

// Reads only the top-level rows of the given column, so children never appear. Tests reach nested
// nodes through textosFilhos or no.
QStringList textos(const QTreeWidget *t, int coluna = 0)
{
    QStringList r;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        r << t->topLevelItem(i)->text(coluna);
    return r;
}

QStringList textosFilhos(const QTreeWidgetItem *n)
{
    QStringList r;
    for (int i = 0; i < n->childCount(); ++i)
        r << n->child(i)->text(0);
    return r;
}

// Searches the whole tree with an exact match and returns the first hit, or null when nothing
// matches. Where a name repeats, as "beta" does in arvoreDePastas, only the first node found is
// returned.
QTreeWidgetItem *no(const QTreeWidget *t, const QString &texto)
{
    const QList<QTreeWidgetItem *> achados = t->findItems(texto, Qt::MatchExactly | Qt::MatchRecursive);
    return achados.isEmpty() ? nullptr : achados.first();
}
} // namespace

class TstBiblioteca : public QObject {
    Q_OBJECT
private slots:
    void novaRaizGanhaPastasPadrao();
    void arvoreDePastas();
    void formatosDaPasta();
    void noDeTarefas_data();
    void noDeTarefas();
    void duploClique();
    void semEstrutura();

private:
    // Builds a page with its root and scheduling right already set, but does not call
    // MostraFormatos. Each test calls it itself and checks its result.
    static std::unique_ptr<TPaginaAbreFormato> pagina(const QString &raiz, bool agenda = false);
};

// The root and the scheduling right are set before MostraFormatos runs, because that call builds
// the tree from them.
std::unique_ptr<TPaginaAbreFormato> TstBiblioteca::pagina(const QString &raiz, bool agenda)
{
    auto p = std::make_unique<TPaginaAbreFormato>();
    p->DefinaRaiz(raiz);
    p->DefinaPodeAgendar(agenda);
    return p;
}

void TstBiblioteca::novaRaizGanhaPastasPadrao()
{
    QTemporaryDir dir;
    // This path does not exist yet: neither "usuario" nor "Consultas" is created, so the page must
    // create the root and its default folders itself.
    const QString raiz = dir.filePath(QStringLiteral("usuario/Consultas"));
    // The responder is created before the page so that it records any message box MostraFormatos
    // would show. An empty list proves that creating the root is silent.
    ombrix::TestResponder r;
    auto p = pagina(raiz);
    QVERIFY(p->MostraFormatos());
    QVERIFY(r.messages.isEmpty());
    QCOMPARE(textos(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")), QStringList({"Administrativo", "Cadastro", "Financeiro", "Venda"}));
    // Every name in PastasPadraoBiblioteca must exist on disk as a folder, not only appear in the
    // tree.
    for (const QString &s : PastasPadraoBiblioteca())
        QVERIFY(QFileInfo(raiz + QLatin1Char('/') + s).isDir());
    // The first node is chosen, and its (empty) folder is shown.
    QCOMPARE(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->currentItem(), ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->topLevelItem(0));
    QCOMPARE(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->topLevelItem(0)->data(0, TPaginaAbreFormato::RoleImagem).toInt(), 1);
    // Tab 0 is the file list, as opposed to the tasks page chosen in noDeTarefas.
    QCOMPARE(ombrix::test::componente<QTabWidget>(*p, "PageArvore")->currentIndex(), 0);
    QCOMPARE(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")->topLevelItemCount(), 0);
}

void TstBiblioteca::arvoreDePastas()
{
    QTemporaryDir dir;
    const QString raiz = dir.path();
    // mkpath creates "Alfa" and "Alfa/beta" on the way to their children. ".oculta" is a hidden
    // folder that must not show in the tree.
    for (const char *s : {"gama", "Alfa/Zeta", "Alfa/beta/Fundo", "beta", ".oculta"})
        QVERIFY(QDir(raiz).mkpath(QString::fromLatin1(s)));
    // A format placed in the root itself, outside every folder.
    criaArquivo(raiz + QStringLiteral("/solto.QVF"));
    auto p = pagina(raiz);
    QVERIFY(p->MostraFormatos());
    // Name order ignoring case, hidden folders left out, any depth; no default folders
    // when the library already has some.
    QCOMPARE(textos(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")), QStringList({"Alfa", "beta", "gama"}));
    QTreeWidgetItem *alfa = ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->topLevelItem(0);
    // "beta" before "Zeta" proves the order ignores case, since 'Z' sorts before 'b' by character
    // code.
    QCOMPARE(textosFilhos(alfa), QStringList({"beta", "Zeta"}));
    QCOMPARE(textosFilhos(alfa->child(0)), QStringList({"Fundo"}));
    // The path is built from the root down to the node, with a trailing slash. Here Alfa, then
    // beta, then Fundo gives "Alfa/beta/Fundo/".
    QCOMPARE(TPaginaAbreFormato::NomeDiretorio(alfa->child(0)->child(0)), QStringLiteral("Alfa/beta/Fundo/"));
    // With a second argument, that name takes the place of the trailing slash: the node Alfa with
    // "x" gives "Alfa/x".
    QCOMPARE(TPaginaAbreFormato::NomeDiretorio(alfa, QStringLiteral("x")), QStringLiteral("Alfa/x"));
    // A format lying in the root itself is in no folder of the tree.
    for (QTreeWidgetItem *n : ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->findItems(QStringLiteral("*"), Qt::MatchWildcard | Qt::MatchRecursive)) {
        ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->setCurrentItem(n);
        QVERIFY(!textos(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")).contains(QStringLiteral("solto")));
    }
}

void TstBiblioteca::formatosDaPasta()
{
    QTemporaryDir dir;
    const QString pasta = dir.filePath(QStringLiteral("Financeiro"));
    const QDateTime data(QDate(2025, 3, 7), QTime(10, 30));
    // All six files get the same fixed date. Only the names ending in .QVF, .qvm and .QVD should
    // be listed. "notes.txt" and "relatorioQVF", which has no dot, must be left out.
    // "Contas/dentro.QVF" creates a subfolder that belongs to Contas.
    for (const char *n : {"report.QVF", "old.qvm", "data.QVD", "notes.txt", "relatorioQVF", "Contas/dentro.QVF"})
        criaArquivo(pasta + QLatin1Char('/') + QLatin1String(n), data);
    // A hidden format, which must not be listed although its extension matches.
    criaArquivo(pasta + QStringLiteral("/.oculto.QVF"));
    // "Administrativo" sorts before "Financeiro" and is chosen when the page opens. Choosing
    // Financeiro at the next step is therefore a real change of the current node.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("Administrativo"))); // the first node
    auto p = pagina(dir.path());
    QVERIFY(p->MostraFormatos());
    // Filled beforehand so that the empty text checked next proves that changing folder clears the
    // label.
    ombrix::test::componente<QLabel>(*p, "BarraNomeArquivo")->setText(QStringLiteral("antes"));
    ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->setCurrentItem(no(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato"), QStringLiteral("Financeiro")));
    QCOMPARE(ombrix::test::componente<QLabel>(*p, "BarraNomeArquivo")->text(), QString());
    // Rows show the name without its extension, sorted by name, so "data" comes from data.QVD and
    // "report" from report.QVF.
    QCOMPARE(textos(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")), QStringList({"data", "old", "report"}));
    // The date column is day/month/year. The date 2025-03-07 set by criaArquivo reads
    // "07/03/2025".
    QCOMPARE(textos(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos"), 1), QStringList({"07/03/2025", "07/03/2025", "07/03/2025"}));
    // The third column holds the full path, including the extension.
    QCOMPARE(textos(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos"), 2), QStringList({pasta + "/data.QVD", pasta + "/old.qvm", pasta + "/report.QVF"}));
    QList<int> imagens;
    for (int i = 0; i < ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")->topLevelItemCount(); ++i)
        imagens << ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")->topLevelItem(i)->data(0, TPaginaAbreFormato::RoleImagem).toInt();
    // The image follows the extension. In row order, data.QVD gives 4, old.qvm gives 2 and
    // report.QVF gives 3.
    QCOMPARE(imagens, QList<int>({4, 2, 3}));
    // Rows and folders show their images of the image holder's icons.
    const auto figura = [](const QIcon &i, QIcon::Mode modo = QIcon::Normal) { return i.pixmap(16, 16, modo).toImage(); };
    const QList<QIcon> &icones = TfrmImage::Instancia().il_Icones;
    for (int i = 0; i < imagens.size(); ++i)
        QCOMPARE(figura(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")->topLevelItem(i)->icon(0)), figura(icones[imagens[i]]));
    const QIcon iconePasta = no(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato"), QStringLiteral("Financeiro"))->icon(0);
    // The folder icon is compared in the Selected mode.
    QCOMPARE(figura(iconePasta, QIcon::Selected), figura(icones[ImagemBiblioteca::Pasta]));
    QCOMPARE(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")->columnCount(), 3);
    QCOMPARE(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")->headerItem()->text(1), QStringLiteral("Criado em"));
    // A sub-folder shows its own formats only.
    ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->setCurrentItem(no(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato"), QStringLiteral("Contas")));
    // Contas lists only its own file, and Financeiro's three files are gone.
    QCOMPARE(textos(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")), QStringList({"dentro"}));
}

void TstBiblioteca::noDeTarefas_data()
{
    QTest::addColumn<bool>("agenda");
    QTest::newRow("sem direito de agendar") << false;
    QTest::newRow("com direito de agendar") << true;
}

void TstBiblioteca::noDeTarefas()
{
    // Each run takes its value from one row of noDeTarefas_data: once without the right to
    // schedule and once with it.
    QFETCH(bool, agenda);
    QTemporaryDir dir;
    auto p = pagina(dir.path(), agenda);
    QVERIFY(p->MostraFormatos());
    QTreeWidgetItem *tarefas = no(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato"), QStringLiteral("Tarefas agendadas"));
    // The tasks node exists only when the page may schedule.
    QCOMPARE(tarefas != nullptr, agenda);
    if (!agenda)
        return;
    // After the folders, at the top level.
    QCOMPARE(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->indexOfTopLevelItem(tarefas), ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->topLevelItemCount() - 1);
    QCOMPARE(tarefas->data(0, TPaginaAbreFormato::RoleImagem).toInt(), 5);
    ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->setCurrentItem(tarefas);
    // Choosing the tasks node switches the tab widget to the tasks page instead of the file list.
    QCOMPARE(ombrix::test::componente<QTabWidget>(*p, "PageArvore")->currentWidget(), ombrix::test::componente<QWidget>(*p, "frmTarefas1"));
    // On the tasks page the title editor and the main tabs start disabled.
    QVERIFY(!ombrix::test::componente<QLineEdit>(*p, "ed_Titulo")->isEnabled());
    QVERIFY(!ombrix::test::componente<QTabWidget>(*p, "pc_Principal")->isEnabled());
    // Back to a folder: the file list again.
    ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->setCurrentItem(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->topLevelItem(0));
    QCOMPARE(ombrix::test::componente<QTabWidget>(*p, "PageArvore")->currentIndex(), 0);
}

void TstBiblioteca::duploClique()
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("Venda/Mensal.QVF"));
    criaArquivo(arquivo);
    auto p = pagina(dir.path());
    // Connected before MostraFormatos, so that every emission after the page opens is recorded.
    QList<QStringList> abertos;
    QObject::connect(p.get(), &TPaginaAbreFormato::FormatoEscolhido, p.get(),
                     [&](const QString &caminho, const QString &nome) { abertos << QStringList{caminho, nome}; });
    QVERIFY(p->MostraFormatos());
    QCOMPARE(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")->topLevelItemCount(), 1);

    // With no row chosen, a double click emits nothing.
    p->lt_ArquivosDblClick();
    QVERIFY(abertos.isEmpty());

    // Choosing a row puts its full path in the label.
    ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")->setCurrentItem(ombrix::test::componente<QTreeWidget>(*p, "lt_Arquivos")->topLevelItem(0));
    QCOMPARE(ombrix::test::componente<QLabel>(*p, "BarraNomeArquivo")->text(), arquivo);
    p->lt_ArquivosDblClick();
    // The signal carries the full path and the name without its extension: "Mensal" from
    // Mensal.QVF.
    QCOMPARE(abertos, QList<QStringList>({{arquivo, QStringLiteral("Mensal")}}));

    // Without a format reader the user is told, and nothing else happens.
    ombrix::TestResponder r;
    auto q = pagina(dir.path());
    QVERIFY(q->MostraFormatos());
    auto *arquivos = ombrix::test::componente<QTreeWidget>(*q, "lt_Arquivos");
    arquivos->setCurrentItem(arquivos->topLevelItem(0));
    q->lt_ArquivosDblClick();
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.messages.first().icon, QMessageBox::Information);
    QCOMPARE(r.messages.first().text,
             QStringLiteral("A abertura de formatos salvos ainda não está disponível nesta versão."));
}

void TstBiblioteca::semEstrutura()
{
    // A root that cannot be created (a file stands there): the error box, and false.
    QTemporaryDir dir;
    // A plain file is placed at the root path, so the page cannot create a folder there.
    const QString raiz = dir.filePath(QStringLiteral("arquivo"));
    criaArquivo(raiz);
    ombrix::TestResponder r;
    // Scheduling is allowed, yet the check that follows expects no nodes at all. A failed
    // MostraFormatos does not even add the tasks node.
    auto p = pagina(raiz, true);
    QVERIFY(!p->MostraFormatos());
    QCOMPARE(ombrix::test::componente<QTreeWidget>(*p, "AbreFormato")->topLevelItemCount(), 0);
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.messages.first().icon, QMessageBox::Critical);
    // The message ends with "\r\n", followed by the root path exactly as it was given.
    QCOMPARE(r.messages.first().text, QStringLiteral("Não foi encontrado estrutura de arquivos a partir de:\r\n") + raiz);
}

QTEST_MAIN(TstBiblioteca)
#include "tst_biblioteca.moc"
