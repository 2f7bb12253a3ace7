/*
 * Turns one agenda row into the ordered actions of a task run, and supplies the name and path
 * helpers that the runner uses around them. TDadosAgenda::DoRegistro reads the row, and a column
 * the record lacks reads as empty text. MontaAcoesTarefa calls acoesDe for the query output and
 * for the cube output when the row asks for them. Each call adds, where configured, a save, then a
 * save for e-mail with its send, then a print; a customer-service export comes last. A send action
 * names the file written by the save action just before it, so those two stay adjacent and in that
 * order.
 */
#include "tasks/qvuacoestarefa.h"

#include "output/qvuformatosexportacao.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlRecord>

namespace {
QString texto(const QSqlRecord &r, const char *nome)
{
    // Checks that the column exists before reading it, so an absent column gives a null QString.
    return r.indexOf(QLatin1String(nome)) < 0 ? QString() : r.value(QLatin1String(nome)).toString();
}

std::optional<TMomentoTarefa> momento(const QSqlRecord &r, const char *nome)
{
    const QVariant v = r.value(QLatin1String(nome));
    // A null value, or one that does not convert to a valid date and time, gives no moment:
    // DataMaxima stays empty and DataHora keeps its default.
    if (v.isNull() || !v.toDateTime().isValid())
        return std::nullopt;
    return TMomentoTarefa::De(v.toDateTime());
}

// Flags are stored as text: only "T" is true, with blanks around it ignored; "F", blank or absent
// is false.
bool flag(const QSqlRecord &r, const char *nome) { return texto(r, nome).trimmed() == QLatin1String("T"); }

QString semExtensao(const QString &Caminho)
{
    // The extension is cut only when the last dot follows the last separator of either kind.
    // "C:\out.d\rel" stays whole, "C:\out\rel.csv" gives "C:\out\rel", and a path with no dot is
    // kept.
    const int barra = std::max(Caminho.lastIndexOf(QLatin1Char('/')), Caminho.lastIndexOf(QLatin1Char('\\')));
    const int ponto = Caminho.lastIndexOf(QLatin1Char('.'));
    return ponto > barra ? Caminho.left(ponto) : Caminho;
}

// The save, save-for-e-mail, send and print actions of one kind of output.
void acoesDe(const TDadosAgenda &A, bool Cubo, const QString &Formato, const QString &Titulo,
             const QString &PastaTemporaria, std::vector<TTarefa> &Acoes)
{
    // The suffix keeps apart the query file and the cube file that are saved from the same SALVAR
    // path.
    const QString sufixo = Cubo ? QStringLiteral(" (Cubo)") : QStringLiteral(" (Consulta)");
    auto pagina = [Cubo](bool documento) {
        if (Cubo)
            return documento ? TTipoPaginaTarefa::RelatorioCubo : TTipoPaginaTarefa::Cubo;
        return documento ? TTipoPaginaTarefa::Relatorio : TTipoPaginaTarefa::Grade;
    };
    auto mensagem = [Cubo, &Titulo](bool documento, const QString &destino, const QString &ext) {
        QString m = Cubo ? (documento ? QStringLiteral("Exportando relatório decisor ") : QStringLiteral("Exportando decisor "))
                         : (documento ? QStringLiteral("Exportando relatório ") : QStringLiteral("Exportando consulta "));
        return m + Titulo + QStringLiteral(" Para arquivo: ") + destino + QLatin1Char('.') + ext;
    };
    // A save action: the extension and the page from the format letter.
    auto salvar = [&](TAcaoTarefa Acao, const QString &Letra, const QString &Destino, bool *Documento) {
        TTarefa t;
        // The return value is ignored: a letter that no format has leaves Extensao empty and the
        // page a grid or cube one.
        ObtemExtensaoFormato(Letra, &t.Extensao, Documento);
        t.Formato = Formato;
        t.Acao = Acao;
        t.TipoPagina = pagina(*Documento);
        t.Destino = Destino;
        // Backslashes become slashes first so that QFileInfo finds the folder of either kind of
        // path: "C:\dados\rel (Consulta)" gives "C:/dados".
        t.Pasta = QFileInfo(QString(Destino).replace(QLatin1Char('\\'), QLatin1Char('/'))).path();
        t.Mensagem = mensagem(*Documento, t.Destino, t.Extensao);
        return t;
    };
    // In link mode no file is saved at SALVAR; that path only builds the send action's Link
    // further down.
    if (!A.Salvar.trimmed().isEmpty() && !A.Link) {
        bool doc = false;
        // "/rel/vendas.xls" for a query gives the target "/rel/vendas (Consulta)". The format's
        // extension travels separately in Extensao.
        Acoes.push_back(salvar(TAcaoTarefa::Salvar, A.ForSal, semExtensao(A.Salvar) + sufixo, &doc));
    }
    if (!A.EMail.trimmed().isEmpty()) {
        bool doc = false;
        // The title names the file: one name inside the temporary folder, whatever it holds.
        TTarefa s = salvar(TAcaoTarefa::SalvarEmail, A.ForMai,
                           QDir(PastaTemporaria).filePath(NomeArquivoSaida(Titulo)), &doc);
        // The allowed folder is the temporary folder as given, not the folder that QFileInfo
        // derives from the target.
        s.Pasta = PastaTemporaria;
        Acoes.push_back(s);

        TTarefa e;
        e.Formato = Formato;
        e.Acao = TAcaoTarefa::EnviarEmail;
        e.TipoPagina = s.TipoPagina;
        // The attachment is the file that the SalvarEmail action just built writes: its target, a
        // dot and its extension.
        e.Arquivo = s.Destino + QLatin1Char('.') + s.Extensao;
        // For a send action Extensao carries the sender's address (E_MAIL_FROM), not an extension.
        e.Extensao = A.EMailRemetente;
        QString para = A.EMail;
        // One recipient per line becomes a ";" list. "\r\n" is replaced first so that it yields
        // one separator, not two.
        para.replace(QStringLiteral("\r\n"), QStringLiteral(";"));
        para.replace(QLatin1Char('\n'), QLatin1Char(';'));
        para.replace(QLatin1Char('\r'), QLatin1Char(';'));
        e.Destino = para;
        const QString tipo = Cubo ? (doc ? QStringLiteral("Relatório decisor") : QStringLiteral("Decisor"))
                                  : (doc ? QStringLiteral("Relatório") : QStringLiteral("Consulta"));
        e.Assunto = tipo + QStringLiteral(": ") + Titulo;
        e.Mensagem = QStringLiteral("Enviando ") + tipo + QLatin1Char(' ') + Titulo + QStringLiteral(" por Email");
        if (A.Link)
            e.Link = QStringLiteral("::LINK::") + semExtensao(A.Salvar) + sufixo + QLatin1Char('.') + s.Extensao;
        Acoes.push_back(e);
    }
    if (!A.Imprim.trimmed().isEmpty()) {
        TTarefa p;
        p.Formato = Formato;
        p.Acao = TAcaoTarefa::Imprimir;
        // Printing always goes through the report page, whatever the save or e-mail formats are.
        p.TipoPagina = Cubo ? TTipoPaginaTarefa::RelatorioCubo : TTipoPaginaTarefa::Relatorio;
        p.Destino = A.Imprim;
        // A NUMCOP of zero or less prints one copy.
        p.Copias = std::max(1, A.NumCop);
        p.Mensagem = (Cubo ? QStringLiteral("Enviando decisor ") : QStringLiteral("Enviando consulta ")) + Titulo +
                     QStringLiteral(" Para Impressora: ") + A.Imprim;
        Acoes.push_back(p);
    }
}
} // namespace

TDadosAgenda TDadosAgenda::DoRegistro(const QSqlRecord &R)
{
    TDadosAgenda a;
    // Every text column is trimmed except TITTAR and NOMCON, which keep their blanks.
    a.CodFil = texto(R, "CODFIL").trimmed();
    a.Sequen = R.value(QStringLiteral("SEQUEN"));
    a.Titulo = texto(R, "TITTAR");
    a.NomCon = texto(R, "NOMCON");
    if (auto m = momento(R, "DATHOR"))
        a.DataHora = *m;
    a.DataMaxima = momento(R, "DATMAX");
    a.Repeticao = TRepeticaoTarefa::DoRegistro(R);
    a.ForSal = texto(R, "FORSAL").trimmed();
    a.Salvar = texto(R, "SALVAR").trimmed();
    a.Imprim = texto(R, "IMPRIM").trimmed();
    a.ForMai = texto(R, "FORMAI").trimmed();
    a.EMail = texto(R, "E_MAIL").trimmed();
    a.EmaErr = texto(R, "EMAERR").trimmed();
    bool ok = false;
    // A blank or non-numeric NUMCOP means one copy. A number that parses is kept as it is, even
    // zero, which the print action raises to one.
    const int copias = texto(R, "NUMCOP").trimmed().toInt(&ok);
    a.NumCop = ok ? copias : 1;
    a.Consulta = flag(R, "CONSUL");
    a.Decisor = flag(R, "DECISO");
    a.ExportaSAC = flag(R, "EXPSAC");
    a.Link = flag(R, "LNKANX");
    a.ApeUsu = texto(R, "APEUSU").trimmed();
    a.EMailRemetente = texto(R, "E_MAIL_FROM").trimmed();
    a.PastaFormatos = texto(R, "PATQVB").trimmed();
    return a;
}

QString NomeArquivoSaida(const QString &Nome)
{
    QString n = Nome;
    // Separators, characters below 0x20 and DEL each become "_", so "a/b" gives "a_b".
    for (QChar &c : n)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('_');
    n = n.trimmed();
    // Leading dots would make "." or ".." of the name, or hide the file.
    for (QChar &c : n) {
        if (c != QLatin1Char('.'))
            break;
        c = QLatin1Char('_');
    }
    // A name that is empty after trimming, such as "  ", becomes "_".
    if (n.isEmpty())
        return QStringLiteral("_");
    // Both limits count: 60 "ç" are 60 characters but 120 UTF-8 bytes, so such a name is cut.
    if (n.size() <= MaximoCaracteresNomeSaida && n.toUtf8().size() <= MaximoBytesNomeSaida)
        return n;
    // Too long for a file name once the suffixes, the extension, the archive's ending and
    // numbering, and the dated folders of OX_ANX.ANEXO are added: cut, never inside a
    // character, and marked with a digest of the whole name, so that two long names that
    // begin alike stay apart.
    const QString marca = QStringLiteral(" ~") + QString::fromLatin1(QCryptographicHash::hash(
                                                       Nome.toUtf8(), QCryptographicHash::Md5)
                                                       .toHex()
                                                       .left(8));
    QString c;
    qsizetype bytes = 0;
    // Whole characters are copied while both counts stay under the limits minus the mark's ten,
    // which leaves at most 70 characters and 100 bytes. A surrogate pair moves as one unit and is
    // never split.
    for (qsizetype i = 0; i < n.size();) {
        const qsizetype tam = n.at(i).isHighSurrogate() && i + 1 < n.size() && n.at(i + 1).isLowSurrogate() ? 2 : 1;
        const qsizetype b = n.mid(i, tam).toUtf8().size();
        if (c.size() + tam > MaximoCaracteresNomeSaida - marca.size() ||
            bytes + b > MaximoBytesNomeSaida - marca.size())
            break;
        c += n.mid(i, tam);
        bytes += b;
        i += tam;
    }
    // Trimming the cut keeps a blank from standing before " ~".
    return c.trimmed() + marca;
}

bool ArquivoDentroDaPasta(const QString &Arquivo, const QString &Pasta)
{
    auto absoluto = [](QString c) {
        c.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A relative path is resolved against the process's current folder. cleanPath folds "."
        // and "..", so "/tmp/x/../../etc" is compared as "/etc".
        return QDir::cleanPath(QDir::current().absoluteFilePath(c));
    };
    const QString pasta = absoluto(Pasta);
    const QString arquivo = absoluto(Arquivo);
    // The added "/" stops "/tmp/ab" from counting as inside "/tmp/a". The root already ends in
    // "/", and the folder itself is not inside.
    return arquivo.startsWith(pasta == QLatin1String("/") ? pasta : pasta + QLatin1Char('/')) && arquivo != pasta;
}

bool ObtemExtensaoFormato(const QString &Letra, QString *Extensao, bool *Documento)
{
    const TFormatoExportacao *f = FormatosExportacao().DaLetra(Letra);
    *Extensao = f ? f->Codigo : QString();
    *Documento = f && f->Documento();
    return f != nullptr;
}

QString CaminhoFormatoTarefa(const QString &Pasta, const QString &NomCon)
{
    QString relativo = NomCon.trimmed();
    relativo.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Absolute names are refused: a leading slash, or a drive such as "C:" once backslashes have
    // become slashes.
    if (relativo.isEmpty() || relativo.startsWith(QLatin1Char('/')) ||
        relativo.contains(QRegularExpression(QStringLiteral("^[A-Za-z]:"))))
        return {};
    // Empty parts are dropped, so "a//b" joins as "a/b". Any ".." part refuses the whole name,
    // even one that would lead back inside.
    const QStringList partes = relativo.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (partes.contains(QStringLiteral("..")))
        return {};
    QString pasta = Pasta.trimmed();
    pasta.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A blank folder leaves the relative name alone. "/fmt" and "rel\vendas.qvb" give
    // "/fmt/rel/vendas.qvb".
    if (!pasta.isEmpty() && !pasta.endsWith(QLatin1Char('/')))
        pasta += QLatin1Char('/');
    return pasta + partes.join(QLatin1Char('/'));
}

QString TituloPadraoTarefa(const QString &NomCon)
{
    QString n = NomCon;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Only the last extension is dropped: "dir\a.b.qvb" gives "a.b".
    return QFileInfo(n).completeBaseName();
}

std::vector<TTarefa> MontaAcoesTarefa(const TDadosAgenda &Agenda, const QString &Formato, const QString &Titulo,
                                      const QString &PastaTemporaria, const QString &FormatoSAC)
{
    std::vector<TTarefa> acoes;
    if (Agenda.Consulta)
        acoesDe(Agenda, false, Formato, Titulo, PastaTemporaria, acoes);
    if (Agenda.Decisor)
        acoesDe(Agenda, true, Formato, Titulo, PastaTemporaria, acoes);
    if (Agenda.ExportaSAC) {
        TTarefa t;
        // The export opens FormatoSAC, not the owner's format, and writes no target file.
        t.Formato = FormatoSAC;
        t.Acao = TAcaoTarefa::ExportarSAC;
        t.TipoPagina = TTipoPaginaTarefa::Grade;
        t.Mensagem = QStringLiteral("Exportando consulta diretamente para o SAC");
        acoes.push_back(t);
    }
    return acoes;
}

QString ObtemNomeArquivoVisao(const TTarefa &Tarefa, const QStringList &Visoes, int Indice)
{
    // Only a cube report with two or more views and an index in range gets the suffix. Target
    // "/t/v (Cubo)" with view "Norte" gives "/t/v (Cubo) (Visão - Norte)".
    if (Tarefa.TipoPagina == TTipoPaginaTarefa::RelatorioCubo && Visoes.size() > 1 && Indice >= 0 &&
        Indice < Visoes.size())
        return Tarefa.Destino + QStringLiteral(" (Visão - ") + NomeArquivoSaida(Visoes.at(Indice)) + QLatin1Char(')');
    return Tarefa.Destino;
}

QStringList NomesCopiasLink(const QString &CaminhoLink, const QString &Extensao, int Quantidade)
{
    const QString fim = QLatin1Char('.') + Extensao;
    // The extension is removed only when it matches, ignoring case. "/l/a.PDF", "pdf" and 2 give
    // "/l/a 0001.pdf" and "/l/a 0002.pdf"; a count of zero or less gives an empty list.
    const QString base = CaminhoLink.endsWith(fim, Qt::CaseInsensitive) ? CaminhoLink.chopped(fim.size()) : CaminhoLink;
    QStringList nomes;
    for (int i = 1; i <= Quantidade; ++i)
        nomes << base + QLatin1Char(' ') + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) + fim;
    return nomes;
}

int ImagemAcaoTarefa(TAcaoTarefa Acao)
{
    switch (Acao) {
    case TAcaoTarefa::Imprimir: return 3;
    case TAcaoTarefa::Salvar:
    case TAcaoTarefa::SalvarEmail: return 2;
    case TAcaoTarefa::EnviarEmail: return 29;
    case TAcaoTarefa::ExportarSAC: return 35;
    }
    // Reached only by a value outside the enumerators, which shows the saved image.
    return 2;
}

QStringList VisoesGravaveisCubo(const QStringList &Nomes, const QList<bool> &ComDimensoes)
{
    const QString semVisao = QStringLiteral("<SEM VISAO>");
    // With two or more views, each gets a name whether or not it has dimensions; a missing name
    // becomes "<SEM VISAO>".
    if (ComDimensoes.size() > 1) {
        QStringList l;
        for (int i = 0; i < ComDimensoes.size(); ++i)
            l << Nomes.value(i, semVisao);
        return l;
    }
    // A single view is written only when it has dimensions. No views, or one view without
    // dimensions, gives an empty list.
    if (ComDimensoes.size() == 1 && ComDimensoes.first())
        return {Nomes.value(0, semVisao)};
    return {};
}
