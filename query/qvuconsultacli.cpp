#include "query/qvuconsultacli.h"

#include "core/qvufnger_tipos.h"
#include "core/qvupropcol.h"
#include "platform/erro.h"
#include "query/qvuassistente.h"
#include "query/qvucampos.h"
#include "query/qvufiltros.h"
#include "query/qvuordem.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::dataset::Dataset;
using ombrix::dataset::FieldKind;
using ombrix::dataset::LocalTable;

namespace {

const QString kMarcaDescendente = QStringLiteral(":D");

Erro erroOpcao(const QString &Texto) { return Erro(Texto, TipoErro::Configuracao); }

TOpcoesConsultaCli::Campo leCampo(const QString &Opcao, const QString &Texto)
{
    const int ponto = int(Texto.indexOf(QLatin1Char('.')));
    if (ponto <= 0 || ponto == Texto.size() - 1)
        throw erroOpcao(QStringLiteral("Campo inválido em %1: \"%2\" (use CODTAB.NOMCPO)").arg(Opcao, Texto));
    return {Texto.left(ponto).trimmed().toUpper(), Texto.mid(ponto + 1).trimmed()};
}

QString nomeCampo(const TOpcoesConsultaCli::Campo &c) { return c.CodTab + QLatin1Char('.') + c.NomCpo; }

bool mesmoCampo(const TOpcoesConsultaCli::Campo &c, const QString &CodTab, const QString &NomCpo)
{
    return c.CodTab.compare(CodTab, Qt::CaseInsensitive) == 0 && c.NomCpo.compare(NomCpo, Qt::CaseInsensitive) == 0;
}

// Position in the view of the list of the OX_COL row of the field; -1 when none.
int posicaoNaVisao(LocalTable &Visao, const TOpcoesConsultaCli::Campo &c)
{
    Visao.refresh();
    for (int p = 0; p < Visao.recordCount(); ++p) {
        const int r = Visao.rowAt(p);
        if (mesmoCampo(c, Visao.value(r, QStringLiteral("CODTAB")).toString().trimmed(),
                       Visao.value(r, QStringLiteral("NOMCPO")).toString().trimmed()))
            return p;
    }
    return -1;
}

// Moves the field's row into the list; answers its position in the list's destination view.
int incluaNaLista(TOrdemConsulta &Ordem, TListaColuna Lista, const TOpcoesConsultaCli::Campo &c, const QString &Nome)
{
    const int origem = posicaoNaVisao(*Ordem.Visao(Lista, false), c);
    if (origem < 0)
        throw Erro(QStringLiteral("O campo %1 não pode entrar na lista de %2.").arg(nomeCampo(c), Nome));
    Ordem.MovaLinhas(Lista, true, {origem});
    return posicaoNaVisao(*Ordem.Visao(Lista, true), c);
}

QString textoValor(const Dataset &Dados, int Linha, int Campo)
{
    const QVariant v = Dados.value(Linha, Campo);
    if (v.isNull())
        return {};
    const FieldKind k = Dados.field(Campo).kind;
    QString t;
    if (ombrix::dataset::isDecimalKind(k))
        t = Dados.decimalText(Linha, Campo);
    else if (ombrix::dataset::isFloatKind(k))
        t = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    else if (k == FieldKind::Date)
        t = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    else if (k == FieldKind::Time)
        t = v.toTime().toString(QStringLiteral("HH:mm:ss"));
    else if (ombrix::dataset::isDateTimeKind(k))
        t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    else if (k == FieldKind::Boolean)
        t = v.toBool() ? QStringLiteral("T") : QStringLiteral("F");
    else
        t = v.toString();
    for (QChar &c : t)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return t;
}

QString legenda(const QString &Campo, const QHash<QString, QString> &Legendas)
{
    const auto l = Legendas.constFind(Campo.toUpper());
    if (l != Legendas.cend())
        return l.value();
    const TPropriedadesColuna *p = puPropConsulta.Find(Campo);
    if (!p)
        p = puPropConsulta.Find(Campo.toUpper());
    if (!p || p->PP_NOMUSU.isEmpty())
        return Campo;
    QString t = p->PP_NOMUSU;
    return t.replace(QLatin1Char('~'), QLatin1Char(' '));
}

} // namespace

QString AjudaConsultaCli()
{
    return QStringLiteral(
        "Uso: ombrix_consulta [login] --fonte CODTAB... --campo CODTAB.NOMCPO... [opções]\n"
        "     ombrix_consulta [login] --analise ARQUIVO.QVF [--filtro ...] [opções]\n"
        "Consulta:\n"
        "  --fonte CODTAB                      tabela da consulta (repetível, na ordem)\n"
        "  --campo CODTAB.NOMCPO               campo mostrado (repetível)\n"
        "  --filtro CODTAB.NOMCPO FILTRO DE [ATE]  filtro: índice do operador e valores\n"
        "  --ordem CODTAB.NOMCPO[:D]           ordenação (:D decrescente)\n"
        "  --agrupa CODTAB.NOMCPO              agrupamento (os campos totalizáveis são somados)\n"
        "  --analise ARQUIVO.QVF               executa uma análise salva; --filtro dá valores\n"
        "                                      aos seus filtros e parâmetros\n"
        "  --so-sql --dialeto N                só o comando, no dialeto N (0 a 5), sem conectar\n"
        "  --cache PASTA                       pasta do cache de metadados (com --so-sql)\n"
        "Login:\n"
        "  --usuario NOME --senha SENHA|-      usuário do sistema (senha também em OMBRIX_SENHA;\n"
        "                                      \"-\" lê a senha da entrada padrão)\n"
        "  --chave ARQUIVO                     arquivo de chave de conexão (padrão: o da estação)\n"
        "  --tipo TIPO --endereco ENDERECO --usuario-banco USUARIO --senha-banco SENHA\n"
        "                                      conexão sem arquivo de chave (senha também em\n"
        "                                      OMBRIX_SENHA_BANCO)\n");
}

TOpcoesConsultaCli LeOpcoesConsultaCli(const QStringList &Argumentos, const std::function<QString()> &LeEntrada)
{
    TOpcoesConsultaCli o;
    bool dialetoDado = false;
    for (int i = 0; i < Argumentos.size(); ++i) {
        const QString &a = Argumentos[i];
        auto valor = [&]() -> QString {
            if (i + 1 >= Argumentos.size())
                throw erroOpcao(QStringLiteral("Falta o valor de %1.").arg(a));
            return Argumentos[++i];
        };
        if (a == u"--fonte") {
            o.Fontes << valor().trimmed().toUpper();
        } else if (a == u"--campo") {
            o.Campos << leCampo(a, valor());
        } else if (a == u"--filtro") {
            TOpcoesConsultaCli::Filtro f;
            f.Coluna = leCampo(a, valor());
            f.Operador = valor().trimmed();
            bool numero = false;
            if (f.Operador.toInt(&numero) < 0 || !numero)
                throw erroOpcao(QStringLiteral("Operador de filtro inválido: \"%1\" (o índice do operador na lista "
                                               "do filtro)").arg(f.Operador));
            f.De = valor();
            if (i + 1 < Argumentos.size() && !Argumentos[i + 1].startsWith(QStringLiteral("--")))
                f.Ate = Argumentos[++i];
            else
                f.Ate = f.De;
            o.Filtros << f;
        } else if (a == u"--ordem") {
            QString t = valor();
            TOpcoesConsultaCli::Ordem d;
            if (t.endsWith(kMarcaDescendente, Qt::CaseInsensitive)) {
                d.Descendente = true;
                t.chop(kMarcaDescendente.size());
            }
            d.Coluna = leCampo(a, t);
            o.Ordens << d;
        } else if (a == u"--agrupa") {
            o.Agrupados << leCampo(a, valor());
        } else if (a == u"--analise") {
            o.Analise = valor();
        } else if (a == u"--so-sql") {
            o.SoSql = true;
        } else if (a == u"--dialeto") {
            const QString t = valor();
            bool numero = false;
            o.Dialeto = t.toInt(&numero);
            if (!numero || o.Dialeto < 0 || o.Dialeto > 5)
                throw erroOpcao(QStringLiteral("Dialeto inválido: \"%1\" (de 0 a 5).").arg(t));
            dialetoDado = true;
        } else if (a == u"--cache") {
            o.PastaCache = valor();
        } else if (a == u"--usuario") {
            o.Usuario = valor();
        } else if (a == u"--senha") {
            o.Senha = valor();
            if (o.Senha == u"-")
                o.Senha = LeEntrada ? LeEntrada() : QString();
        } else if (a == u"--chave") {
            o.ArquivoChave = valor();
        } else if (a == u"--tipo") {
            o.Tipo = valor();
        } else if (a == u"--endereco") {
            o.Endereco = valor();
        } else if (a == u"--usuario-banco") {
            o.UsuarioBanco = valor();
        } else if (a == u"--senha-banco") {
            o.SenhaBanco = valor();
        } else if (a == u"--ajuda" || a == u"-h" || a == u"--help") {
            o.Ajuda = true;
            return o;
        } else {
            throw erroOpcao(QStringLiteral("Opção desconhecida: %1").arg(a));
        }
    }

    if (o.Senha.isEmpty())
        o.Senha = qEnvironmentVariable("OMBRIX_SENHA");
    if (o.SenhaBanco.isEmpty())
        o.SenhaBanco = qEnvironmentVariable("OMBRIX_SENHA_BANCO");

    if (!o.Analise.isEmpty()) {
        if (!o.Fontes.isEmpty() || !o.Campos.isEmpty() || !o.Ordens.isEmpty() || !o.Agrupados.isEmpty())
            throw erroOpcao(QStringLiteral("--analise não se combina com --fonte, --campo, --ordem e --agrupa."));
    } else if (o.Fontes.isEmpty()) {
        throw erroOpcao(QStringLiteral("Informe ao menos uma tabela (--fonte)."));
    } else if (o.Campos.isEmpty()) {
        throw erroOpcao(QStringLiteral("Informe ao menos um campo (--campo)."));
    }
    if (o.SoSql != dialetoDado)
        throw erroOpcao(QStringLiteral("--so-sql e --dialeto vão juntos."));
    if (!o.Tipo.isEmpty() && (o.Endereco.isEmpty() || o.UsuarioBanco.isEmpty()))
        throw erroOpcao(QStringLiteral("Com --tipo informe também --endereco e --usuario-banco."));
    return o;
}

bool TMensageiroTexto::Mensagem(TTipoMensagem Tipo, const QString &Texto, const QString &Titulo)
{
    QString t = Texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (!Titulo.isEmpty())
        m_saida << Titulo << QStringLiteral(": ");
    m_saida << t;
    if (EhPergunta(Tipo))
        m_saida << QStringLiteral(" [Sim]");
    m_saida << Qt::endl;
    return true;
}

std::optional<TConsultaMontada> MontaConsultaCli(const TOpcoesConsultaCli &Opcoes, const TDicionario &Dicionario,
                                                 const TContextoSessao &Contexto, TOrdemConsulta &Ordem)
{
    for (const QString &f : Opcoes.Fontes)
        if (!Dicionario.Tabela(f))
            throw Erro(QStringLiteral("Tabela desconhecida: %1").arg(f));
    // Every field named by an option is a checked field of a source.
    QList<TOpcoesConsultaCli::Campo> marcados = Opcoes.Campos;
    for (const auto &d : Opcoes.Ordens)
        marcados << d.Coluna;
    marcados << Opcoes.Agrupados;
    QList<TOpcoesConsultaCli::Campo> nomeados = marcados;
    for (const auto &f : Opcoes.Filtros)
        nomeados << f.Coluna;
    for (const auto &c : nomeados) {
        if (!Opcoes.Fontes.contains(c.CodTab))
            throw Erro(QStringLiteral("A tabela do campo %1 não está entre as fontes (--fonte).").arg(nomeCampo(c)));
        if (!Dicionario.Coluna(c.CodTab, c.NomCpo))
            throw Erro(QStringLiteral("Campo desconhecido: %1").arg(nomeCampo(c)));
    }

    TAssistenteConsulta a;
    a.Contexto = &Contexto;
    a.DefineDicionario(Dicionario);
    a.CriaCampos = [&a, &marcados](TFonteConsulta &Fonte) {
        CriaCampos(a.Dicionario, Fonte, [&marcados](const TColunaDicionario &c) {
            for (const auto &m : marcados)
                if (mesmoCampo(m, c.CODTAB, c.NOMCPO))
                    return true;
            return false;
        });
    };
    a.CriaFiltros = [&a, &Opcoes](TFonteConsulta &Fonte) {
        TContextoFiltro edicao;
        edicao.Situacao = 1;
        CriaFiltrosFonte(a.Dicionario, Fonte, edicao, [&Opcoes](const TColunaDicionario &c) {
            for (const auto &f : Opcoes.Filtros)
                if (mesmoCampo(f.Coluna, c.CODTAB, c.NOMCPO))
                    return QStringList{QStringLiteral("30"), c.CODTAB, c.NOMCPO, f.Operador, f.De, f.Ate}.join(
                        QLatin1Char(';'));
            return QString();
        });
        // A value holding ";" does not survive the saved line: the row's text editors get
        // it again whole.
        for (const auto &f : Opcoes.Filtros) {
            if (!f.De.contains(QLatin1Char(';')) && !f.Ate.contains(QLatin1Char(';')))
                continue;
            for (TLinhaFiltro &l : Fonte.Filtros) {
                if (l.IndiceCampo < 0 || l.IndiceCampo >= Fonte.Campos.size()
                    || !mesmoCampo(f.Coluna, Fonte.Codigo, Fonte.Campos.at(l.IndiceCampo).NomCpo)
                    || l.ValorDe.typeId() != QMetaType::QString)
                    continue;
                for (const QString &erro : {DefinaValorFiltro(l, false, f.De),
                                            f.Ate.isEmpty() ? QString() : DefinaValorFiltro(l, true, f.Ate)})
                    if (!erro.isEmpty())
                        throw Erro(erro);
            }
        }
    };
    for (const QString &f : Opcoes.Fontes)
        if (!a.IncluaFonte(f))
            throw Erro(QStringLiteral("A tabela %1 não pode entrar na consulta.").arg(f));
    if (!a.FimEscolhaCampos())
        throw Erro(QStringLiteral("Nenhum campo escolhido."));
    if (!a.MonteFrom())
        throw Erro(QStringLiteral("As tabelas escolhidas não se relacionam."));

    Ordem.Contexto = &Contexto;
    if (!Ordem.FimEscolhaFiltros(a.Modelo, a.Dicionario))
        throw Erro(QStringLiteral("A tabela de colunas não pôde ser montada."));
    for (const auto &d : Opcoes.Ordens) {
        const int p = incluaNaLista(Ordem, TListaColuna::Ordem, d.Coluna, QStringLiteral("ordenação"));
        if (d.Descendente)
            Ordem.DefineDirecao(p, QStringLiteral("DESC"));
    }
    for (const auto &c : Opcoes.Agrupados)
        incluaNaLista(Ordem, TListaColuna::Sintese, c, QStringLiteral("agrupamento"));
    return MontaConsultaFinal(a, Ordem, Contexto, false);
}

QHash<QString, QString> LegendasDiaMesAno(const TConsultaMontada &Consulta)
{
    QHash<QString, QString> r;
    static const QRegularExpression linhas(QStringLiteral("[\\r\\n]+"));
    for (const QString &l : Consulta.cSQLDiaMesAno.split(linhas, Qt::SkipEmptyParts)) {
        const int pv = int(l.indexOf(QLatin1Char(';')));
        if (pv > 0)
            r.insert(l.left(pv).trimmed().toUpper(), l.mid(pv + 1).trimmed());
    }
    return r;
}

QString TextoResultado(const Dataset &Dados, const QHash<QString, QString> &Legendas)
{
    QString t;
    QTextStream s(&t);
    QStringList linha;
    for (int c = 0; c < Dados.fieldCount(); ++c)
        linha << legenda(Dados.field(c).name, Legendas);
    s << linha.join(QLatin1Char('\t')) << '\n';
    for (int r = 0; r < Dados.rowCount(); ++r) {
        linha.clear();
        for (int c = 0; c < Dados.fieldCount(); ++c)
            linha << textoValor(Dados, r, c);
        s << linha.join(QLatin1Char('\t')) << '\n';
    }
    return t;
}
