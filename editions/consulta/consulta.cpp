#include "editions/consulta/consulta.h"

#include "core/qvdmain.h"
#include "core/qvucache.h"
#include "core/qvuconfig.h"
#include "core/qvufnger_log.h"
#include "core/qvupreferencias.h"
#include "core/qvuprefixos.h"
#include "core/qvuresultado.h"
#include "core/qvufnger_tipos.h"
#include "core/qvusessao.h"
#include "core/qvusessaosemjanela.h"
#include "formats/qvuanalise.h"
#include "formats/qvuexecanalise.h"
#include "output/qvugrid.h"
#include "platform/dataset/sqlfill.h"
#include "platform/erro.h"
#include "platform/inifile.h"
#include "platform/paths.h"
#include "query/qvuconsultacli.h"
#include "query/qvudicionario.h"
#include "query/qvuencerramento.h"
#include "query/qvuassistente.h"
#include "query/qvuexecucao.h"
#include "query/qvuexecucaofinal.h"
#include "query/qvuordem.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <optional>

using ombrix::Erro;
using ombrix::TipoErro;
using ombrix::dataset::Dataset;
using ombrix::dataset::LocalTable;

namespace {

// The folder of the local metadata cache that --so-sql reads.
QString pastaDoCache(const TOpcoesConsultaCli &Opcoes)
{
    if (!Opcoes.PastaCache.isEmpty())
        return Opcoes.PastaCache;
    if (Opcoes.Usuario.isEmpty())
        throw Erro(QStringLiteral("Informe o usuário (--usuario) ou a pasta do cache (--cache) para --so-sql."),
                   TipoErro::Configuracao);
    // The login names the folder after the user in upper case, on MySQL as typed.
    const QString base = ombrix::paths::cacheDir() + QStringLiteral("CACHE/");
    const QString maiusculo = base + TCacheMetadados::NomePastaUsuario(Opcoes.Usuario.toUpper());
    const QString digitado = base + TCacheMetadados::NomePastaUsuario(Opcoes.Usuario);
    return QFileInfo::exists(maiusculo) || !QFileInfo::exists(digitado) ? maiusculo : digitado;
}

// Opens the dictionary tables of a cache folder left by an earlier login: a whole one
// (its copy of the version is written last), read while no login of the user rebuilds it.
void abraCacheLocal(TdmLogoAppForm &Modulo, const QString &Pasta)
{
    const auto semCache = [&Pasta] {
        return Erro(QStringLiteral("Não há cache de metadados em %1: entre uma vez no servidor (pela estação ou por "
                                   "ombrix_consulta sem --so-sql) ou indique a pasta com --cache.")
                        .arg(QDir::toNativeSeparators(Pasta)),
                    TipoErro::Configuracao);
    };
    if (!QFileInfo(Pasta).isDir())
        throw semCache();
    const TTravaCache trava(Pasta, LimiteEsperaCachePadrao);
    if (!QFileInfo::exists(Pasta + QStringLiteral("/OX_IDF.DAT")))
        throw semCache();
    const QList<QPair<LocalTable *, const char *>> tabelas = {
        {Modulo.Cache.tb_Tabelas, "ARQ"}, {Modulo.Cache.tb_Relaciona, "SQL"},  {Modulo.Cache.tb_LayOut, "LAY"},
        {Modulo.Cache.tb_Grupos, "GRU"},  {Modulo.Cache.tb_Dominios, "DOM"}, {Modulo.Cache.tb_ListaVariavel, "LIS"}};
    for (const auto &t : tabelas) {
        const QString arquivo = Pasta + QStringLiteral("/OX_") + QLatin1String(t.second) + QStringLiteral(".DAT");
        if (!QFileInfo::exists(arquivo))
            continue;
        t.first->close();
        t.first->clearIndexes();
        t.first->setDatabaseName(QString());
        t.first->setFileName(arquivo);
        t.first->setIndexName(QString());
        t.first->open();
    }
}

// The captions of the result's fields as the grid shows them.
QHash<QString, QString> legendasDoResultado(const Dataset &Dados)
{
    QHash<QString, QString> r;
    for (int c = 0; c < Dados.fieldCount(); ++c)
        r.insert(Dados.field(c).name.toUpper(), Dados.field(c).label().replace(QLatin1Char('~'), QLatin1Char(' ')));
    return r;
}

// The columns the grid shows of a dressed result: its visible fields in their order, by
// their captions ("~" read as a blank); a proportion with the scale and sum of the data
// column it stands for.
QList<TColunaImpressa> colunasDaGrade(const Dataset &Dados, const TPrefixosColuna &Prefixos)
{
    QList<TColunaImpressa> r;
    for (int c = 0; c < Dados.fieldCount(); ++c) {
        const ombrix::dataset::Field &f = Dados.field(c);
        if (!f.visible)
            continue;
        TColunaImpressa i;
        i.Campo = f.name;
        i.Legenda = f.displayLabel;
        i.Legenda.replace(QLatin1Char('~'), QLatin1Char(' '));
        if (ComecaComPrefixo(f.name, Prefixos.Proporcao))
            i.Referencia = TrocaPrefixo(f.name, Prefixos.Proporcao, Prefixos.Coluna);
        r << i;
    }
    return r;
}

// The columns of a query's rows as the grid dresses them when they arrive: the fields it
// shows after the run (proportions only when they are shown), then the registry's
// captions, visibility and positions.
TSelecaoColunas selecaoDaGrade(const TRegistroPropColuna &Registro, const TPrefixosColuna &Prefixos,
                               const TConsultaMontada &Consulta, LocalTable *Colunas)
{
    const bool ocultaProporcoes = !Consulta.MostraProporcao;
    TEntradaPlano e;
    e.Registro = &Registro;
    e.Prefixos = Prefixos;
    e.GroupBy = Consulta.cGroupBy;
    // The work table is read here, on the thread that built the query; the rows may come
    // to the selection on the reader's.
    if (Colunas) {
        Colunas->refresh();
        e.BuscaLinha = BuscaLinhaDaTabela(*Colunas);
    }
    return [e, Prefixos, ocultaProporcoes](const Dataset &Lote) {
        Dataset campos;
        for (int c = 0; c < Lote.fieldCount(); ++c)
            campos.addField(Lote.field(c));
        MostraColunasResultado(campos, Prefixos, ocultaProporcoes);
        AplicaPlanoColunas(campos, CalculePlanoColunas(campos, e));
        return colunasDaGrade(campos, Prefixos);
    };
}

// A saved analysis run without windows: its statement, then its rows.
int executeAnalise(const TOpcoesConsultaCli &o, TSessaoSemJanela &Sessao, TConexaoAntecipada *Antecipada,
                   const TDicionario &Dicionario, TEncerramentoSemJanela &Encerramento, QTextStream &Saida)
{
    TDocumentoAnalise doc;
    if (QString erro; !LeiaAnaliseExecucao(o.Analise, &Dicionario, doc, &erro))
        throw Erro(erro);
    TEntradaExecucaoAnalise e;
    e.Contexto = &Sessao.Contexto();
    e.Dicionario = &Dicionario;
    if (!o.SoSql) {
        e.Execucao.Conexao = Sessao.Sessao().Conexao();
        e.Execucao.NomeConsulta = QFileInfo(o.Analise).fileName();
        e.Execucao.PreparaSessao = Sessao.Sessao().PreparaSessaoTrabalho();
        e.Execucao.Antecipada = Antecipada;
        e.Execucao.UsuarioBanco = Sessao.Sessao().UsuarioBancoSessao();
        e.Execucao.Abre = Encerramento.Abertura();
    }
    for (const TOpcoesConsultaCli::Filtro &f : o.Filtros)
        e.Valores.insert((f.Coluna.CodTab + QLatin1Char('.') + f.Coluna.NomCpo).toUpper(),
                         TFiltroAnalise{{}, f.Operador, f.De, f.Ate});
    const TAnaliseExecutada r = ExecuteAnalise(doc, e);
    // A fault's text went out through the session's sink.
    if (!r.Montada) {
        if (!r.Erro.isEmpty())
            return 1;
        throw Erro(QStringLiteral("A consulta não foi montada."));
    }
    Saida << r.SqlLiteral << "\n\n";
    EnvieSaida(Saida);
    if (o.SoSql)
        return 0;
    if (!r.Ok) {
        if (!r.Erro.isEmpty() && r.Erro != QStringLiteral("A consulta não retornou registros."))
            return 1;
        throw Erro(QStringLiteral("A consulta não retornou registros."));
    }
    // The same text on every server: the day, month and year columns by their captions,
    // each number at the scale its dictionary (or calculated column) declares, an empty
    // sum as 0.
    QHash<QString, QString> legendas = legendasDoResultado(*r.Dados);
    if (r.Consulta) {
        const QHash<QString, QString> partes = LegendasDiaMesAno(*r.Consulta);
        for (auto i = partes.cbegin(); i != partes.cend(); ++i)
            legendas.insert(i.key(), i.value());
    }
    // The columns the grid shows, under its captions.
    const TPrefixosColuna prefixos = Sessao.Contexto().Prefixos;
    EscrevaResultado(*r.Dados, Saida, legendas, EscalasResultado(*r.Propriedades, Dicionario),
                     SomadosResultado(*r.Propriedades),
                     [prefixos](const Dataset &Dados) { return colunasDaGrade(Dados, prefixos); });
    EnvieSaida(Saida);
    return 0;
}

} // namespace

int ExecutaConsultaCli(const QStringList &Argumentos, QTextStream &Saida, QTextStream &Erros,
                       const std::function<QString()> &LeEntrada)
{
    TMensageiroTexto mensagens(Erros);
    TEncerramentoSemJanela encerramento(Erros);
    try {
        const TOpcoesConsultaCli o = LeOpcoesConsultaCli(Argumentos, LeEntrada);
        if (o.Ajuda) {
            Saida << AjudaConsultaCli();
            EnvieSaida(Saida);
            return 0;
        }
        std::optional<TConexaoAntecipada> antecipada;
        TSessaoSemJanela sessao(QStringLiteral("ombrix_consulta"), &mensagens);
        TContextoSessao &contexto = sessao.Contexto();
        if (o.SoSql) {
            contexto = ContextoDoDialeto(TCodigoDialeto(o.Dialeto));
            contexto.Schema = puConfiguracoes.Schema;
            contexto.Mensagens = &mensagens;
            // Text filters as in the user's workstation (the login names MySQL users as typed).
            const QString usuario = TCodigoDialeto(o.Dialeto) == TCodigoDialeto::MySQL ? o.Usuario : o.Usuario.toUpper();
            contexto.DiferenciarMaiusculas =
                LePreferenciasUsuario(ombrix::IniFile(ArquivoConfiguracao()), usuario).MnDiferenciar;
            abraCacheLocal(sessao.Modulo(), pastaDoCache(o));
        } else {
            TLoginSemJanela l;
            l.Usuario = o.Usuario;
            l.Senha = o.Senha;
            l.ArquivoChave = o.ArquivoChave;
            l.Tipo = o.Tipo;
            l.Endereco = o.Endereco;
            l.UsuarioBanco = o.UsuarioBanco;
            l.SenhaBanco = o.SenhaBanco;
            // The query's own connection opens while the login goes on and the statement
            // is built.
            sessao.Sessao().Ganchos.Conectado = [&] {
                antecipada.emplace(sessao.Sessao().Conexao(), sessao.Sessao().Contexto().codigo(),
                                   sessao.Sessao().PreparaSessaoTrabalho());
            };
            sessao.Entra(l);
        }
        DefinePrefixosColuna(contexto);

        TDicionario dicionario;
        dicionario.Carrega(TDicionario::DoCache(sessao.Modulo().Cache));
        if (!o.Analise.isEmpty())
            return executeAnalise(o, sessao, antecipada ? &*antecipada : nullptr, dicionario, encerramento, Saida);

        // The work table of the choices lives in a folder of its own, so a workstation
        // open for the same user keeps its own.
        TTabelaColunasExecucao colunas;
        TOrdemConsulta ordem;
        ordem.Tabelas = colunas.Tabelas();
        TRegistroPropColuna registro;
        TAssistenteConsulta assistente;
        PreparaConsultaCli(o, dicionario, contexto, assistente, ordem);
        Dataset dados;
        TEntradaConsultaFinal e;
        e.Assistente = &assistente;
        e.Ordem = &ordem;
        e.Registro = &registro;
        e.Execucao.Contexto = &contexto;
        e.Execucao.Resultado = &dados;
        if (!o.SoSql) {
            e.Execucao.Conexao = sessao.Sessao().Conexao();
            e.Execucao.UsuarioBanco = sessao.Sessao().UsuarioBancoSessao();
            e.Execucao.PreparaSessao = sessao.Sessao().PreparaSessaoTrabalho();
            e.Execucao.Antecipada = antecipada ? &*antecipada : nullptr;
            e.Execucao.Abre = encerramento.Abertura();
        }
        // The rows go out as they are read (the result holds a batch at a time), with the
        // text the whole result would give.
        TResultadoEmLotes escrita(Saida);
        ombrix::dataset::RowBatches lotes;
        lotes.take = [&escrita](Dataset &Lote) { return escrita.Lote(Lote); };
        e.Execucao.Lotes = &lotes;
        // The statement goes out before the rows are asked.
        e.Preparada = [&](const TConsultaMontada &Consulta) {
            Saida << Consulta.Sql.Literal(contexto) << "\n\n";
            EnvieSaida(Saida);
            escrita.Define(LegendasColunas(registro, LegendasDiaMesAno(Consulta)), EscalasResultado(registro, dicionario),
                           SomadosResultado(registro),
                           selecaoDaGrade(registro, contexto.Prefixos, Consulta, ordem.Tabelas.Todos));
        };
        const TConsultaFinalExecutada r = MonteEExecuteConsulta(e);
        // A fault's text went out through the session's sink.
        if (!r.Erro.isEmpty())
            return 1;
        if (!r.Consulta)
            throw Erro(QStringLiteral("A consulta não foi montada."));
        if (o.SoSql) {
            Saida << r.Consulta->Sql.Literal(contexto) << "\n\n";
            EnvieSaida(Saida);
            return 0;
        }
        // The rows read last (an empty result is the header alone).
        escrita.Define(LegendasColunas(registro, LegendasDiaMesAno(*r.Consulta)), EscalasResultado(registro, dicionario),
                       SomadosResultado(registro),
                       selecaoDaGrade(registro, contexto.Prefixos, *r.Consulta, ordem.Tabelas.Todos));
        escrita.Fim(dados);
        EnvieSaida(Saida);
        return 0;
    } catch (const Erro &e) {
        Erros << e.mensagem() << Qt::endl;
    } catch (const std::exception &e) {
        Erros << QString::fromUtf8(e.what()) << Qt::endl;
    }
    return 1;
}
