/*
 * Checks, saves and deletes the users of OX_USU for the user window, and keeps the Oracle roles in
 * step with them. GravaUsuario checks the key and password and builds one INSERT or UPDATE. Inside
 * a transaction it confirms the row, compares it with the form's read (locking it where the
 * dialect allows), and refuses a taken nickname or a looping superior chain; it then writes,
 * commits, and only then grants roles. ExcluiUsuario reads the stored row, refuses a user still
 * named elsewhere, revokes its roles, then deletes inside a transaction. TEsperaBanco watches the
 * transactional part of both.
 */
#include "tools/qvuusuario.h"

#include <QSet>

#include "core/qvufnger_cripto.h"
#include "core/qvufnger_geral.h"
#include "core/qvuesperabanco.h"
#include "platform/dataset/cachedrows.h"
#include "platform/sinais.h"
#include "tools/qvusenha.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

QStringList ValidaUsuario(const TEntradaUsuario &e)
{
    // Every failing check adds its message, so all of them can be shown at once through
    // MensagemValidacao.
    QStringList m;
    if (e.Codigo.trimmed().isEmpty())
        m << QStringLiteral("Digite o código do usuário.");
    if (e.Apelido.trimmed().isEmpty())
        m << QStringLiteral("Digite o apelido do usuário.");
    if (e.Email.trimmed().isEmpty())
        m << QStringLiteral("Digite o email do usuário.");
    // With the database's password, the password fields are not checked. Otherwise the checks
    // exclude each other: a missing required password, else a mismatch, else a trial scramble of a
    // non-empty one. A stored user may leave the password empty unless TinhaSenhaBanco is set.
    if (!e.UsaSenhaBanco) {
        const bool exigeSenha = e.NovoUsuario || e.TinhaSenhaBanco;
        if (e.Senha.isEmpty() && exigeSenha)
            m << QStringLiteral("Digite a senha do usuário.");
        else if (e.Senha != e.Confirmacao)
            m << QStringLiteral("A confirmação da senha não confere.");
        else if (!e.Senha.isEmpty()) {
            // The password is stored scrambled: one the scrambler cannot take is refused here.
            try {
                SenhaArmazenada(e.Senha);
            } catch (const ECriptografia &x) {
                m << x.mensagem();
            }
        }
    }
    // The trimmed nickname's length is compared with TamanhoApelido.
    if (e.Apelido.trimmed().size() > TamanhoApelido)
        m << QStringLiteral("O apelido pode ter no máximo %1 caracteres.").arg(TamanhoApelido);
    return m;
}

QString MensagemValidacao(const QStringList &Mensagens)
{
    return Mensagens.join(QStringLiteral("\r\n"));
}

// The columns alteradoDesdeLeitura may compare against the form's read; it uses only those present
// in the form's values.
QStringList ColunasGravadasUsuario()
{
    return {QStringLiteral("APEUSU"), QStringLiteral("NOMUSU"), QStringLiteral("SENHA"),  QStringLiteral("USAQVB"),
            QStringLiteral("EDIQVB"), QStringLiteral("AGEQVB"), QStringLiteral("USAQVC"), QStringLiteral("PATQVB"),
            QStringLiteral("E_MAIL"), QStringLiteral("FILSUP"), QStringLiteral("CODSUP"), QStringLiteral("CODSET")};
}

// E.g. " 7 " becomes "007".
QString CodigoUsuario(const QString &Codigo)
{
    return PreencheEsquerda(Codigo.trimmed(), QLatin1Char('0'), 3);
}

QString SenhaArmazenada(const QString &Senha)
{
    // The password is upper-cased first, so "abc" and "ABC" reach Criptograr as the same text. An
    // ECriptografia it throws reaches the callers, which turn it into a message.
    return Criptograr(Senha.toUpper());
}

bool IdentificadorValido(const QString &Nome)
{
    // A letter first, then up to 29 letters, digits, _, $ or #, so 1 to 30 characters in all. E.g.
    // "ANA_1" passes, but "1ANA" and "ANA MARIA" do not. The nickname is pasted into GRANT text.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return re.match(Nome).hasMatch();
}

QStringList ComandosPapeis(TCodigoDialeto Dialeto, const TEntradaUsuario &e, bool Concede, bool *Invalido)
{
    if (Invalido)
        *Invalido = false;
    // Roles exist only for Oracle users who log in with the database's password. Elsewhere the
    // list is empty and Invalido stays false.
    if (Dialeto != TCodigoDialeto::Oracle || !e.UsaSenhaBanco)
        return {};
    if (!IdentificadorValido(e.Apelido)) {
        if (Invalido)
            *Invalido = true;
        return {};
    }
    const QString verbo = Concede ? QStringLiteral("GRANT ") : QStringLiteral("REVOKE ");
    const QString liga = Concede ? QStringLiteral(" TO ") : QStringLiteral(" FROM ");
    QStringList l;
    // EdiQVB has no role. E.g. UsaQVB and UsaQVC ticked for ANA with Concede give "GRANT
    // QUORVIA_BASICO TO ANA" and "GRANT QUORVIA_CONFIG_METADADOS TO ANA".
    const std::pair<bool, const char *> papeis[] = {
        {e.UsaQVB, "QUORVIA_BASICO"}, {e.AgeQVB, "QUORVIA_AGENDA_TAREFAS"}, {e.UsaQVC, "QUORVIA_CONFIG_METADADOS"}};
    for (const auto &[marcado, papel] : papeis)
        if (marcado)
            l << verbo + QLatin1String(papel) + liga + e.Apelido;
    return l;
}

namespace {

// Flags are stored as T or F, and ExcluiUsuario reads back only "T" as true.
QString tf(bool b)
{
    return b ? QStringLiteral("T") : QStringLiteral("F");
}

QVariant ouNulo(const QString &s)
{
    // A blank text becomes a null string; any other text is kept untrimmed.
    return s.trimmed().isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s);
}

bool rodaPapeis(QSqlDatabase db, TCodigoDialeto d, const TEntradaUsuario &e, bool concede, const QString &titulo,
                QString *Erro)
{
    bool invalido = false;
    const QStringList l = ComandosPapeis(d, e, concede, &invalido);
    if (invalido) {
        if (Erro)
            *Erro = titulo + QStringLiteral("Apelido inválido para o banco de dados: ") + e.Apelido;
        return false;
    }
    // Each statement runs on its own, outside any transaction. The first failure stops the rest,
    // and the statements already run stay done.
    for (const QString &c : l) {
        QSqlQuery q(db);
        if (!q.exec(c)) {
            if (Erro)
                *Erro = titulo + q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

QString MensagemCicloSuperior()
{
    return QStringLiteral("O superior escolhido está abaixo deste usuário na hierarquia.");
}

bool SuperiorEmCiclo(QSqlDatabase db, const QString &Filial, const QString &Codigo, const QString &FilialSuperior,
                     const QString &CodigoSuperior)
{
    // E.g. user A chooses B, whose superior is A: B is not A, B's row gives A, and the next pass
    // matches, so the choice is a cycle. An empty superior code, a missing row or a failed read
    // ends the walk as false.
    QString fil = FilialSuperior.trimmed(), cod = CodigoSuperior.trimmed();
    QSet<QString> vistos;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT FILSUP, CODSUP FROM OX_USU WHERE FILUSU = ? AND CODUSU = ?"));
    // Up the chain of superiors from the chosen one: reaching the user is a cycle; a chain
    // that already loops elsewhere ends the walk.
    while (!cod.isEmpty()) {
        if (fil == Filial.trimmed() && cod == Codigo.trimmed())
            return true;
        // Visited pairs are keyed "branch|code", so a loop that never reaches the user stops
        // instead of running forever.
        if (vistos.contains(fil + u'|' + cod))
            return false;
        vistos.insert(fil + u'|' + cod);
        q.addBindValue(fil);
        q.addBindValue(cod);
        if (!q.exec() || !q.next())
            return false;
        fil = q.value(0).toString().trimmed();
        cod = q.value(1).toString().trimmed();
    }
    return false;
}

namespace {

// Reads the stored user (Filial, Codigo) into q (APEUSU, NOMUSU, SENHA and the role flags);
// false when there is none or the read failed (q's error tells).
bool leUsuario(QSqlDatabase db, const QString &Filial, const QString &Codigo, QSqlQuery &q)
{
    // Callers read the row by position: 0 is the nickname, 2 is SENHA, and 3 to 5 are the USAQVB,
    // AGEQVB and USAQVC flags.
    q.prepare(QStringLiteral("SELECT APEUSU, NOMUSU, SENHA, USAQVB, AGEQVB, USAQVC FROM OX_USU WHERE FILUSU = ? AND CODUSU = ?"));
    q.addBindValue(Filial);
    q.addBindValue(Codigo);
    return q.exec() && q.next();
}

// A nickname as the comparison between users sees it: without blanks, in one case.
QString apelidoComparado(const QString &Apelido)
{
    // E.g. " ana  Maria" becomes "ANAMARIA".
    QString r;
    for (const QChar c : Apelido)
        if (!c.isSpace())
            r += c;
    return r.toUpper();
}

// The other user (not Filial/Codigo) whose nickname is Apelido, case and blanks ignored, or
// as the login finds it (the database's own comparison of the typed name and its upper
// case, which may also ignore accents): "APELIDO - name (filial F, código C)"; empty when
// none. False when the read failed.
bool donoDoApelido(QSqlDatabase db, const QString &Apelido, const QString &Filial, const QString &Codigo, QString *Dono,
                   QString *Erro)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Every user is read. The CASE column lets the database's own comparison flag a match that the
    // in-program comparison misses.
    q.prepare(QStringLiteral("SELECT FILUSU, CODUSU, APEUSU, NOMUSU, CASE WHEN APEUSU = ? OR APEUSU = ? THEN 1 ELSE 0 END "
                             "FROM OX_USU ORDER BY FILUSU, CODUSU"));
    q.addBindValue(Apelido.trimmed());
    q.addBindValue(Apelido.trimmed().toUpper());
    if (!q.exec()) {
        *Erro = q.lastError().text();
        return false;
    }
    const QString procurado = apelidoComparado(Apelido);
    while (q.next()) {
        const QString fil = q.value(0).toString().trimmed(), cod = q.value(1).toString().trimmed();
        // The user being saved is skipped by its key, so keeping one's own nickname is no
        // conflict. The first other match, in branch and code order, is the one named.
        if (fil == Filial && cod == Codigo)
            continue;
        if (apelidoComparado(q.value(2).toString()) != procurado && q.value(4).toInt() != 1)
            continue;
        const QString nome = q.value(3).toString().trimmed();
        *Dono = q.value(2).toString().trimmed() + (nome.isEmpty() ? QString() : QStringLiteral(" - ") + nome) +
                QStringLiteral(" (filial %1, código %2)").arg(fil, cod);
        return true;
    }
    // With no match the result is true and *Dono is left untouched; the caller passes it in empty.
    return true;
}

// Whether the stored user differs from the row as the form read it (the row is locked until
// the save ends). False with *Erro when the read failed.
bool alteradoDesdeLeitura(QSqlDatabase db, TCodigoDialeto d, const QString &Filial, const QString &Codigo,
                          const QHash<QString, QVariant> &Lido, bool *Alterado, QString *Erro)
{
    *Alterado = false;
    // Only the columns the form recorded are compared. With none, nothing is read and the row
    // counts as unchanged.
    QStringList colunas;
    for (const QString &c : ColunasGravadasUsuario())
        if (Lido.contains(c))
            colunas << c;
    if (colunas.isEmpty())
        return true;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // SufixoBloqueioLinhas adds FOR UPDATE where the dialect has it, so the row stays locked until
    // the caller's commit or rollback.
    q.prepare(QStringLiteral("SELECT %1 FROM OX_USU WHERE FILUSU = ? AND CODUSU = ?%2")
                  .arg(colunas.join(QStringLiteral(", ")), SufixoBloqueioLinhas(d)));
    q.addBindValue(Filial);
    q.addBindValue(Codigo);
    if (!q.exec()) {
        *Erro = q.lastError().text();
        return false;
    }
    // A row gone since the form read it counts as changed.
    if (!q.next()) {
        *Alterado = true;
        return true;
    }
    // All columns are compared, and any value that sameStoredValue finds different marks the row
    // as changed.
    for (int i = 0; i < colunas.size(); ++i)
        if (!ombrix::dataset::sameStoredValue(q.value(i), Lido.value(colunas.at(i))))
            *Alterado = true;
    return true;
}

QString naoEncontrado(const QString &Codigo)
{
    return QStringLiteral("O usuário de código %1 não foi encontrado: ele pode ter sido excluído por outra pessoa. "
                          "Nada foi gravado.")
        .arg(Codigo);
}

// The texts "label" + names of the rows that name a user, one line per kind; empty when none.
QStringList citacoesUsuario(QSqlDatabase db, const QString &Filial, const QString &Codigo, QString *Erro)
{
    QStringList r;
    // Each lookup gives one line, such as "Superior de: ANA, BETO", when rows name the user. A
    // failed lookup returns an empty list with Erro set, which the caller checks first.
    const struct {
        const char *rotulo, *sql;
    } buscas[] = {
        {"Superior de: ", "SELECT APEUSU FROM OX_USU WHERE FILSUP = ? AND CODSUP = ? ORDER BY APEUSU"},
        {"Dono das tarefas: ", "SELECT TITTAR FROM OX_TAR WHERE FILUSU = ? AND CODUSU = ? ORDER BY TITTAR"},
    };
    for (const auto &b : buscas) {
        QSqlQuery q(db);
        q.prepare(QLatin1String(b.sql));
        q.addBindValue(Filial);
        q.addBindValue(Codigo);
        if (!q.exec()) {
            if (Erro)
                *Erro = q.lastError().text();
            return {};
        }
        QStringList nomes;
        while (q.next())
            nomes << q.value(0).toString().trimmed();
        if (!nomes.isEmpty())
            r << QString::fromUtf8(b.rotulo) + nomes.join(QStringLiteral(", "));
    }
    return r;
}

} // namespace

QString PerguntaExclusaoUsuario(const QString &Apelido, const QString &Nome, const QString &Codigo)
{
    // E.g. ANA, Ana Silva and 007 give "Deseja excluir o registro?", a line break, then "Usuário
    // ANA - Ana Silva (código 007)". A blank name drops the " - " part.
    return QStringLiteral("Deseja excluir o registro?\r\nUsuário ") + Apelido.trimmed() +
           (Nome.trimmed().isEmpty() ? QString() : QStringLiteral(" - ") + Nome.trimmed()) + QStringLiteral(" (código ") +
           Codigo.trimmed() + QLatin1Char(')');
}

bool GravaUsuario(QSqlDatabase db, TCodigoDialeto d, const QString &Filial, const TEntradaUsuario &e, QString *Erro)
{
    // One title for a new user and a change, as the form has always said it.
    const QString titulo = QStringLiteral("Problemas inclusão do usuário. \r\n");
    const auto falha = [&](const QString &texto) {
        if (Erro)
            *Erro = titulo + texto;
        return false;
    };
    TEntradaUsuario g = e;
    // The nickname is trimmed and upper-cased except on MySQL, the same rule UsuarioBancoDe
    // applies to the login's database user.
    g.Apelido = d == TCodigoDialeto::MySQL ? e.Apelido.trimmed() : e.Apelido.trimmed().toUpper();
    const QString codigo = CodigoUsuario(e.Codigo);
    // The row a save touches: the typed code for a new user, the stored key otherwise.
    const QString filial = e.NovoUsuario ? Filial.trimmed() : e.FilialChave.trimmed();
    const QString chave = e.NovoUsuario ? codigo : e.CodigoChave.trimmed();
    // A stored user's code cannot change: e.g. stored "007" with typed "8" (padded to "008") is
    // refused before any read.
    if (!e.NovoUsuario && chave.isEmpty())
        return falha(QStringLiteral("Nenhum usuário gravado foi escolhido. Nada foi gravado."));
    if (!e.NovoUsuario && codigo != chave)
        return falha(QStringLiteral("O código de um usuário já gravado não pode ser alterado (%1 para %2). Nada foi gravado.")
                         .arg(chave, codigo));
    // Only the tool's own password is stored, and only when typed. It is scrambled before the
    // transaction, so a rejected password touches nothing.
    const bool trocaSenha = !e.UsaSenhaBanco && !e.Senha.isEmpty();
    QString senha;
    if (trocaSenha) {
        try {
            senha = SenhaArmazenada(e.Senha);
        } catch (const ECriptografia &x) {
            return falha(x.mensagem());
        }
    }
    QSqlQuery q(db);
    QVariantList v;
    // The insert takes 14 values: five here and nine shared below. The update sets SENHA only when
    // it changes or is cleared for the database's password; otherwise the stored one stays as it
    // was.
    if (e.NovoUsuario) {
        q.prepare(QStringLiteral("INSERT INTO OX_USU (FILUSU, CODUSU, APEUSU, NOMUSU, SENHA, USAQVB, EDIQVB, AGEQVB, USAQVC, "
                                 "PATQVB, E_MAIL, FILSUP, CODSUP, CODSET) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        v << filial << codigo << g.Apelido << ouNulo(e.Nome)
          << (trocaSenha ? QVariant(senha) : QVariant(QMetaType::fromType<QString>()));
    } else {
        // The database's password: no stored one is left behind.
        const bool apagaSenha = e.UsaSenhaBanco;
        q.prepare(QStringLiteral("UPDATE OX_USU SET APEUSU = ?, NOMUSU = ?, %1USAQVB = ?, EDIQVB = ?, AGEQVB = ?, USAQVC = ?, "
                                 "PATQVB = ?, E_MAIL = ?, FILSUP = ?, CODSUP = ?, CODSET = ? WHERE FILUSU = ? AND CODUSU = ?")
                      .arg(trocaSenha || apagaSenha ? QStringLiteral("SENHA = ?, ") : QString()));
        v << g.Apelido << ouNulo(e.Nome);
        if (trocaSenha)
            v << senha;
        else if (apagaSenha)
            v << QVariant(QMetaType::fromType<QString>());
    }
    // The shared values are in placeholder order, and an invalid sector binds an integer null. The
    // update's key goes last, matching FILUSU and CODUSU in its WHERE.
    v << tf(e.UsaQVB) << tf(e.EdiQVB) << tf(e.AgeQVB) << tf(e.UsaQVC) << ouNulo(e.Pasta) << e.Email.trimmed()
      << ouNulo(e.FilialSuperior) << ouNulo(e.CodigoSuperior) << (e.Setor.isValid() ? e.Setor : QVariant(QMetaType::fromType<int>()));
    if (!e.NovoUsuario)
        v << filial << chave;
    for (const QVariant &x : v)
        q.addBindValue(x);
    // The save's reads and writes are watched (core/qvuesperabanco.h): a row that someone
    // else holds locked is waited for within the program's limit and not past the program's
    // end; a cut wait fails the save, rolled back, with its reason.
    if (ombrix::EncerramentoPorSinalPedido())
        return falha(QStringLiteral("O programa foi encerrado antes da gravação. Nada foi gravado."));
    // espera exists before the transaction starts, and desiste consults it.
    TEsperaBanco espera(db);
    if (!db.transaction())
        return falha(db.lastError().text());
    // Every refusal from here rolls back first. When espera was cut, its reason and "Nada foi
    // gravado." come before the error text.
    const auto desiste = [&](const QString &texto) {
        db.rollback();
        return falha(espera.Interrompida() ? espera.Motivo() + QStringLiteral(" Nada foi gravado.\r\n") + texto : texto);
    };
    {
        QSqlQuery existe(db);
        // The existence read runs inside the transaction: a new user's code must be free, and a
        // stored user's key must still be there.
        const bool achou = leUsuario(db, filial, chave, existe);
        if (existe.lastError().isValid())
            return desiste(existe.lastError().text());
        if (e.NovoUsuario && achou)
            return desiste(QStringLiteral("Já existe o usuário %1 com o código %2. Nada foi gravado.")
                               .arg(existe.value(0).toString().trimmed(), codigo));
        if (!e.NovoUsuario && !achou)
            return desiste(naoEncontrado(chave));

        // Leaving the database's password needs a password of the tool's own: a stored user
        // without one would keep none, and the box would come back ticked.
        if (!e.NovoUsuario && !e.UsaSenhaBanco && e.Senha.isEmpty() && existe.value(2).toString().trimmed().isEmpty())
            return desiste(QStringLiteral("Digite a senha do usuário."));
        // The read's result is released before the next statements run on the same connection.
        existe.finish();
        bool alterado = false;
        QString erro;
        // Only a stored user is compared with the form's read, and that comparison is also what
        // locks the row where the dialect allows.
        if (!e.NovoUsuario && !alteradoDesdeLeitura(db, d, filial, chave, e.Lido, &alterado, &erro))
            return desiste(erro);
        if (alterado)
            return desiste(QStringLiteral("Registro alterado por outro usuário. O usuário de código %1 foi gravado por outra "
                                          "pessoa depois de escolhido aqui: escolha-o de novo para ver o que está gravado. "
                                          "Nada foi gravado.")
                               .arg(chave));
    }
    // The login looks users up by nickname: one nickname, one user, in every branch.
    {
        QString dono, erro;
        // The nickname is checked across all branches, leaving out the row being saved.
        if (!donoDoApelido(db, g.Apelido, filial, chave, &dono, &erro))
            return desiste(erro);
        if (!dono.isEmpty())
            return desiste(QStringLiteral("O apelido %1 já é usado pelo usuário %2. Nada foi gravado.").arg(g.Apelido, dono));
    }
    // Only for a stored user: the chosen superior's chain must not lead back to this row.
    if (!e.NovoUsuario && SuperiorEmCiclo(db, filial, chave, e.FilialSuperior, e.CodigoSuperior))
        return desiste(MensagemCicloSuperior());
    if (!q.exec())
        return desiste(q.lastError().text());
    // The row read above is the one written; a count of 0 on MariaDB only means nothing changed.
    if (q.numRowsAffected() > 1)
        return desiste(QStringLiteral("Mais de um usuário com o código %1. Nada foi gravado.").arg(chave));
    if (!db.commit())
        return desiste(db.lastError().text());
    // Roles are granted after the commit, with the stored nickname. A failed grant returns false
    // with its own title while the saved row stays.
    return rodaPapeis(db, d, g, true, QStringLiteral("Problemas na atribuição dos papéis. \r\n"), Erro);
}

bool ExcluiUsuario(QSqlDatabase db, TCodigoDialeto d, const TEntradaUsuario &e, QString *Erro)
{
    const QString titulo = QStringLiteral("Problemas na exclusão do usuário.\r\n");
    const auto falha = [&](const QString &texto) {
        if (Erro)
            *Erro = titulo + texto;
        return false;
    };
    // Deletion uses only the stored key, never the typed code.
    const QString filial = e.FilialChave.trimmed(), chave = e.CodigoChave.trimmed();
    if (chave.isEmpty())
        return falha(QStringLiteral("Nenhum usuário gravado foi escolhido. Nada foi excluído."));
    // What is withdrawn and deleted is what is stored, whatever the form shows.
    TEntradaUsuario gravado;
    {
        QSqlQuery q(db);
        if (!leUsuario(db, filial, chave, q)) {
            if (q.lastError().isValid())
                return falha(q.lastError().text());
            return falha(QStringLiteral("O usuário de código %1 não foi encontrado: ele pode ter sido excluído por outra "
                                        "pessoa. Nada foi excluído.")
                             .arg(chave));
        }
        gravado.Apelido = q.value(0).toString().trimmed();
        // An empty SENHA means the user logs in with the database's password, and that decides
        // whether rodaPapeis issues any REVOKE.
        gravado.UsaSenhaBanco = q.value(2).toString().trimmed().isEmpty();
        gravado.UsaQVB = q.value(3).toString().trimmed() == QLatin1String("T");
        gravado.AgeQVB = q.value(4).toString().trimmed() == QLatin1String("T");
        gravado.UsaQVC = q.value(5).toString().trimmed() == QLatin1String("T");
    }
    QString erro;
    // Any referencing row blocks the delete, and the message lists each kind on its own line.
    const QStringList citacoes = citacoesUsuario(db, filial, chave, &erro);
    if (!erro.isEmpty())
        return falha(erro);
    if (!citacoes.isEmpty())
        return falha(QStringLiteral("O usuário %1 é citado por outros registros e não foi excluído:\r\n").arg(gravado.Apelido) +
                     citacoes.join(QStringLiteral("\r\n")));
    // The roles go first: a failure keeps the user, so no role stays on a login without one.
    if (!rodaPapeis(db, d, gravado, false, QStringLiteral("Problemas na remoção dos papéis.\r\n"), Erro))
        return false;
    if (ombrix::EncerramentoPorSinalPedido())
        return falha(QStringLiteral("O programa foi encerrado antes da exclusão. Nada foi excluído."));
    TEsperaBanco espera(db);
    if (!db.transaction())
        return falha(db.lastError().text());
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM OX_USU WHERE FILUSU = ? AND CODUSU = ?"));
    q.addBindValue(filial);
    q.addBindValue(chave);
    // The delete must hit exactly one row; a count of 0 or 2 is rolled back like an error.
    if (!q.exec() || q.numRowsAffected() != 1 || !db.commit()) {
        const QString motivo = espera.Interrompida() ? espera.Motivo() + QStringLiteral(" Nada foi excluído.\r\n") : QString();
        // The message gives the cut wait's reason first, if any. It is followed by the statement's
        // error, or else the row count (e.g. "atingiria 0 linha(s)"), or else the commit's error.
        const QString texto = motivo + (q.lastError().isValid() ? q.lastError().text()
                              : q.numRowsAffected() != 1
                                  ? QStringLiteral("A exclusão do usuário de código %1 atingiria %2 linha(s). Nada foi excluído.")
                                        .arg(chave)
                                        .arg(q.numRowsAffected())
                                  : db.lastError().text());
        db.rollback();
        return falha(texto);
    }
    return true;
}
