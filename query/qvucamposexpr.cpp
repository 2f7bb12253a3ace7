#include "query/qvucamposexpr.h"

#include "core/qvufnger_geral.h"
#include "core/qvufnger_log.h"
#include "core/qvupropcol.h"
#include "platform/dataset/localtable.h"
#include "platform/erro.h"
#include "platform/sinais.h"

#include <QRegularExpression>

#include <algorithm>

namespace ombrix::query {

using dataset::Dataset;
using dataset::LocalTable;

namespace {
// A character of a name as saved names are told apart in a text: a letter, digit or "_".
bool letraDeNome(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_';
}
} // namespace

QString ObtemNomeExpSave(const QString &Nome)
{
    QString t = Nome;
    return t.replace(QStringLiteral("EXPRES"), QStringLiteral("EXPSAVE"), Qt::CaseInsensitive);
}

QString ValideColunaVirtual(const QString &Expressao, const QString &Descricao, int *Foco)
{
    const auto falha = [&](int foco, const char *texto) {
        if (Foco)
            *Foco = foco;
        return QString::fromUtf8(texto);
    };
    if (Expressao.trimmed().isEmpty())
        return falha(0, "Informe a expressão!");
    if (Descricao.trimmed().isEmpty())
        return falha(1, "Informe a descrição de apresentação!");
    if (Expressao.contains(QLatin1Char(';')))
        return falha(0, "O símbolo \";\" não pode ser usado nas expressões!");
    if (Descricao.contains(QLatin1Char(';')))
        return falha(1, "O símbolo \";\" não pode ser usado em nomes de colunas!");
    if (Descricao.trimmed().size() >= 18)
        return falha(1, "A descrição da coluna deve conter no máximo 17 caracteres!");
    return {};
}

TColunasVirtuais::TColunasVirtuais() = default;

TColunasVirtuais::~TColunasVirtuais()
{
    // At the end of the program the result set may already be gone.
    for (TItem &i : m_itens)
        i.Campo->Desligue();
}

TExpressionField *TColunasVirtuais::Coluna(int Indice) const
{
    return Indice >= 0 && Indice < Quantidade() ? m_itens[size_t(Indice)].Campo.get() : nullptr;
}

void TColunasVirtuais::SetValores(Dataset *Dados)
{
    GravaLog(QStringLiteral("SetValores - Inicio"));
    // Columns of an earlier result (its fields were rebuilt since) go with it.
    const bool antigas = std::any_of(m_itens.begin(), m_itens.end(), [Dados](const TItem &i) {
        return i.Campo->DataSet() != Dados || (!i.Campo->Erro() && !i.Campo->Campo());
    });
    if (antigas)
        LimpeColunasVirtuais();
    DataSet = Dados;
    if (Dados)
        RecarregueNomesCampos(*Dados, Nomes);
    GravaLog(QStringLiteral("SetValores - Se houver mudança de nome (display) das colunas, atualiza-las"));
    for (TItem &i : m_itens) {
        i.Campo->TraduzaParaDisplay();
        i.Texto = i.Campo->ExpressaoDisplay();
    }
    GravaLog(QStringLiteral("SetValores - Fim"));
}

QString TColunasVirtuais::TraduzaNomesVirtuais(const QString &Texto, bool Aspas) const
{
    if (Aspas) {
        // Each text between two double quotes is looked up once: the cost follows the
        // text, not the number of columns added before.
        QString t;
        qsizetype de = 0, abre = Texto.indexOf(QLatin1Char('"'));
        while (abre >= 0) {
            const qsizetype fecha = Texto.indexOf(QLatin1Char('"'), abre + 1);
            if (fecha < 0)
                break;
            const auto achado = m_indiceAntigos.constFind(Texto.mid(abre + 1, fecha - abre - 1));
            if (achado == m_indiceAntigos.cend()) {
                abre = fecha;
                continue;
            }
            t += QStringView(Texto).mid(de, abre - de);
            t += QLatin1Char(' ') + m_novos[*achado] + QLatin1Char(' ');
            de = fecha + 1;
            abre = Texto.indexOf(QLatin1Char('"'), de);
        }
        t += QStringView(Texto).mid(de);
        return t;
    }
    // Without quotes, in one pass over the text: each whole word (a run of letters, digits
    // and "_") that is a saved name is looked up once, so the cost follows the text, not the
    // number of columns (every column's name is translated this way when a file is applied).
    // A saved name is a whole word or nothing: EXPSAVE1 is never the start of EXPSAVE12,
    // and a word is translated once (a new name that is also a saved name stays).
    QString t = Texto;
    // Names that are no single word (a file may carry any text): each looked for whole,
    // longest first.
    for (const TNomeAvulso &n : m_avulsos)
        if (t.contains(m_antigos[n.Indice]))
            t.replace(n.Padrao, m_novos[n.Indice]);
    if (m_indiceAntigos.isEmpty())
        return t;
    QString r;
    qsizetype de = 0;
    for (qsizetype i = 0; i < t.size();) {
        if (!letraDeNome(t[i])) {
            ++i;
            continue;
        }
        qsizetype fim = i;
        while (fim < t.size() && letraDeNome(t[fim]))
            ++fim;
        const auto achado = m_indiceAntigos.constFind(QStringView(t).mid(i, fim - i).toString());
        if (achado != m_indiceAntigos.cend()) {
            r += QStringView(t).mid(de, i - de);
            r += m_novos[*achado];
            de = fim;
        }
        i = fim;
    }
    if (de == 0)
        return t;
    r += QStringView(t).mid(de);
    return r;
}

TExpressionField *TColunasVirtuais::AddExpressao(const TFieldVirtual &R)
{
    // A file of thousands of columns takes a while: the system's end signal stops it
    // between two columns, in every program that applies one.
    if (ombrix::EncerramentoPorSinalPedido())
        throw ombrix::Erro(QStringLiteral("Encerramento pedido pelo sistema."), ombrix::TipoErro::Cancelado);
    TFieldVirtual r = R;
    r.Expressao = TraduzaNomesVirtuais(R.Expressao, true);
    TExpressionField *e = nullptr;
    try {
        e = CrieColunaVirtual(r);
    } catch (const TPSEvConvertError &) {
        // A number that does not convert leaves the column listed in error, as a syntax
        // error does, so that it can be corrected.
        e = m_itens.back().Campo.get();
        aplicaMascara(*e);
        RegistreColunaVirtual(*e);
        m_itens.back().Texto = e->ExpressaoDisplay();
    }
    if (!m_indiceAntigos.contains(R.Nome)) { // a name given twice keeps its first column
        m_indiceAntigos.insert(R.Nome, int(m_antigos.size()));
        if (!R.Nome.isEmpty() && !std::all_of(R.Nome.cbegin(), R.Nome.cend(), letraDeNome)) {
            // Compiled once; kept longest first, names of one length in the order given.
            TNomeAvulso n{int(m_antigos.size()),
                          QRegularExpression(QStringLiteral("(?<![A-Za-z0-9_])") + QRegularExpression::escape(R.Nome)
                                             + QStringLiteral("(?![A-Za-z0-9_])"))};
            const auto depois = std::upper_bound(m_avulsos.begin(), m_avulsos.end(), R.Nome.size(),
                                                 [this](qsizetype tamanho, const TNomeAvulso &a) {
                                                     return tamanho > m_antigos[a.Indice].size();
                                                 });
            m_avulsos.insert(depois, std::move(n));
        }
    }
    m_antigos << R.Nome;
    m_novos << e->FieldName;
    e->NomeSalvo = R.Nome;
    return e;
}

bool TColunasVirtuais::ProximaColunaVirtual(TFieldVirtual &R)
{
    if (m_posicao >= Quantidade()) {
        R.Nome = QStringLiteral("FIM");
        return false;
    }
    const TExpressionField &e = *m_itens[size_t(m_posicao++)].Campo;
    R.Nome = e.FieldName;
    R.NomeSalvo = e.NomeSalvo;
    R.Descricao = e.DisplayLabel;
    R.Expressao = e.ExpressaoInterna();
    R.Alinhamento = e.Alinhamento;
    R.Decimais = quint8(e.Decimais);
    R.Estado = 2;
    return true;
}

void TColunasVirtuais::LimpeColunasVirtuais()
{
    for (TItem &i : m_itens)
        i.Campo->Desligue();
    m_itens.clear();
    m_nomesItens.clear();
    m_antigos.clear();
    m_novos.clear();
    m_indiceAntigos.clear();
    m_avulsos.clear();
    m_posicao = 0;
}

QString TColunasVirtuais::ProximoNome() const
{
    // The first number from the dataset's field count that no field and no listed column
    // has: each name tried costs two lookups, not a walk over every column (thousands of
    // columns in error share no field).
    for (int n = DataSet ? DataSet->fieldCount() : 0;; ++n) {
        const QString nome = PrefixoExpressao + QString::number(n);
        if ((!DataSet || DataSet->fieldIndex(nome) < 0) && !m_nomesItens.contains(nome.toCaseFolded()))
            return nome;
    }
}

void TColunasVirtuais::aplicaMascara(TExpressionField &E) const
{
    E.SetMascara(E.GetTipo() == QLatin1String("F") ? MontaMascaraNumerica(false, E.Decimais, QStringLiteral("F"))
                                                   : QString());
}

TExpressionField *TColunasVirtuais::CrieColunaVirtual(const TFieldVirtual &R)
{
    auto e = std::make_unique<TExpressionField>(DataSet);
    e->Nomes = &Nomes;
    e->FieldName = ProximoNome();
    e->DisplayLabel = R.Descricao;
    e->Decimais = R.Decimais;
    if (R.Alinhamento <= 2)
        e->Alinhamento = R.Alinhamento;
    TItem item;
    item.Campo = std::move(e);
    TExpressionField &c = *item.Campo;
    // The column is listed even when its expression does not compile, so that it can
    // be corrected.
    ++m_nomesItens[c.FieldName.toCaseFolded()];
    m_itens.push_back(std::move(item));
    if (R.Estado == 2)
        c.SetExpressao(R.Expressao);
    else if (R.Estado == 3)
        c.SetExpressaoDisplay(R.Expressao);
    aplicaMascara(c);
    RegistreColunaVirtual(c);
    c.Atualize();
    m_itens.back().Texto = c.ExpressaoDisplay();
    return &c;
}

void TColunasVirtuais::AltereColuna(int Indice, const QString &Expressao, const QString &Descricao,
                                    const QString &Decimais)
{
    TExpressionField *e = Coluna(Indice);
    if (!e)
        return;
    m_itens[size_t(Indice)].Texto = Expressao;
    e->DisplayLabel = Descricao;
    e->SetExpressaoDisplay(Expressao);
    bool ok = false;
    const int d = Decimais.trimmed().toInt(&ok);
    e->Decimais = ok && d >= 0 ? d : 0;
    aplicaMascara(*e);
    RegistreColunaVirtual(*e);
    e->Atualize();
}

QString TColunasVirtuais::ColunaQueUsa(int Indice) const
{
    const TExpressionField *e = Coluna(Indice);
    if (!e)
        return {};
    // The internal form names a field between blanks.
    const QString nome = QLatin1Char(' ') + e->FieldName + QLatin1Char(' ');
    for (int i = 0; i < Quantidade(); ++i)
        if (const TExpressionField *outra = Coluna(i); i != Indice && outra
            && outra->ExpressaoInterna().contains(nome, Qt::CaseInsensitive))
            return outra->DisplayLabel;
    return {};
}

QString TColunasVirtuais::ExcluaColuna(int Indice)
{
    TExpressionField *e = Coluna(Indice);
    if (!e)
        return {};
    // A column another reads stays: without it that one would read nothing (and compute a
    // constant) and be lost when the analysis is saved.
    if (const QString usa = ColunaQueUsa(Indice); !usa.isEmpty())
        return QStringLiteral("A coluna \"%1\" não pode ser excluída: ela é usada pela coluna \"%2\".")
            .arg(e->DisplayLabel, usa);
    const QString nome = e->FieldName;
    if (const auto n = m_nomesItens.find(nome.toCaseFolded()); n != m_nomesItens.end() && --*n <= 0)
        m_nomesItens.erase(n);
    m_itens.erase(m_itens.begin() + Indice);
    if (OxCol && OxCol->isActive() && OxCol->locate(QStringLiteral("CAMPO"), nome)) {
        const QString nomCpo = OxCol->fieldValue(QStringLiteral("NOMCPO")).toString();
        const int i = Registro ? Registro->IndexOf(nomCpo) : -1;
        if (i >= 0)
            Registro->Delete(i);
        OxCol->deleteRecord();
    } else if (const int i = Registro ? Registro->IndexOf(nome) : -1; i >= 0) {
        Registro->Delete(i);
    }
    return {};
}

void TColunasVirtuais::ExcluaLinhasVirtuais()
{
    if (!OxCol || !OxCol->isActive())
        return;
    // Found in one walk, then deleted one by one (a package may bring thousands).
    const int virtual_ = OxCol->fieldIndex(QStringLiteral("VIRTUAL"));
    if (virtual_ < 0)
        return;
    std::vector<dataset::Bookmark> linhas;
    for (int p = 0; p < OxCol->recordCount(); ++p) {
        const int linha = OxCol->rowAt(p);
        if (!OxCol->isNull(linha, virtual_) && OxCol->value(linha, virtual_).toString() == QLatin1String("T"))
            linhas.push_back(OxCol->rowBookmark(linha));
    }
    for (const dataset::Bookmark b : linhas)
        if (OxCol->gotoBookmark(b))
            OxCol->deleteRecord();
}

bool TColunasVirtuais::localizeLinha(const QString &Nome)
{
    if (!OxCol || !OxCol->isActive())
        return false;
    // The rows by CAMPO, read again only when someone else changed the table: a column
    // registered among thousands finds its row without a walk over the others.
    if (m_mapaOxCol != OxCol || m_versaoOxCol != OxCol->dataVersion()) {
        m_linhasOxCol.clear();
        const int campo = OxCol->fieldIndex(QStringLiteral("CAMPO"));
        for (int p = 0; campo >= 0 && p < OxCol->recordCount(); ++p) {
            const int linha = OxCol->rowAt(p);
            if (!OxCol->isNull(linha, campo))
                m_linhasOxCol.insert(OxCol->value(linha, campo).toString(), OxCol->rowBookmark(linha)); // the first stays
        }
        m_mapaOxCol = OxCol;
        m_versaoOxCol = OxCol->dataVersion();
    }
    const auto achada = m_linhasOxCol.constFind(Nome);
    return achada != m_linhasOxCol.cend() && OxCol->gotoBookmark(*achada);
}

void TColunasVirtuais::linhaMudou(const QString &Nome, bool Existe)
{
    // Only this step changed the table when no after-post handler ran (the columns of a
    // file are registered so): the map follows it; otherwise it is read again.
    if (OxCol->afterPost || OxCol->afterDelete) {
        m_mapaOxCol = nullptr;
        return;
    }
    if (!Existe)
        m_linhasOxCol.remove(Nome);
    else if (!m_linhasOxCol.contains(Nome))
        m_linhasOxCol.insert(Nome, OxCol->bookmark());
    m_versaoOxCol = OxCol->dataVersion();
}

void TColunasVirtuais::RegistreColunaVirtual(TExpressionField &E)
{
    const QString nome = E.FieldName;
    const bool temLinha = localizeLinha(nome);
    if (E.Erro()) {
        if (temLinha) {
            OxCol->deleteRecord();
            linhaMudou(nome, false);
        }
        return;
    }
    const QString tipo = E.GetTipo();
    const QString msgTot = tipo == QLatin1String("A")
                               ? QStringLiteral("Não foi possível totalizar esta consulta!\r\nSomente colunas contendo "
                                                "valores numéricos podem ser do tipo totalizável.")
                               : QString();
    if (OxCol && OxCol->isActive()) {
        const int id = OxCol->rowCount();
        if (temLinha)
            OxCol->edit();
        else
            OxCol->append();
        const auto poe = [&](const char *campo, const QVariant &v) {
            const QString c = QString::fromLatin1(campo);
            if (OxCol->fieldIndex(c) >= 0)
                OxCol->setFieldValue(c, v);
        };
        poe("NOMTAB", QStringLiteral("Virtual"));
        poe("CAPTION", E.DisplayLabel);
        poe("CODTAB", QString());
        poe("CAMPO", nome);
        poe("EXPRES", nome);
        poe("NOMCPO", nome);
        poe("TOTAL", QStringLiteral("N"));
        for (const char *c : {"ID_UNI", "TIPFIL", "TIPDAD", "CODLIS", "DESLIS", "ARQLIS"})
            poe(c, QString());
        poe("TIPCPO", tipo);
        poe("MSGTOT", msgTot.isEmpty() ? QVariant() : QVariant(msgTot));
        poe("TAMCPO", 15);
        poe("NUMDEC", E.Decimais);
        poe("NUMDOM", 0);
        poe("MASCARA", E.GetMascara());
        poe("NOMUSU", E.DisplayLabel);
        poe("EXPRESSAO", E.ExpressaoInterna());
        if (!temLinha)
            poe("ID", id);
        poe("ORDEM", 0);
        poe("VIRTUAL", QStringLiteral("T"));
        OxCol->post();
        linhaMudou(nome, true);
    }
    if (!Registro)
        return;
    TPropriedadesColuna *p = ObtemPropColuna(*Registro, nome);
    const bool novo = !p;
    std::unique_ptr<TPropriedadesColuna> proprio;
    if (novo) {
        proprio = std::make_unique<TPropriedadesColuna>();
        p = proprio.get();
    }
    p->PP_NOMUSU = E.DisplayLabel;
    if (novo || !msgTot.isEmpty())
        p->PP_TOTAL = QStringLiteral("N");
    p->TIPCPO = tipo;
    p->NUMDEC = E.Decimais;
    p->MASCARA = E.GetMascara();
    p->CODTAB.clear();
    p->NOMTAB = QStringLiteral("Virtual");
    p->EXPRES = E.ExpressaoInterna();
    p->NOMCPO = nome;
    if (localizeLinha(nome))
        p->ID = OxCol->fieldValue(QStringLiteral("ID")).toInt();
    p->FIELDNAME = nome;
    if (novo)
        Registro->AddObject(nome, std::move(proprio));
}

QString TextoColunasVirtuaisComErro(const QStringList &Descricoes)
{
    if (Descricoes.isEmpty())
        return {};
    if (Descricoes.size() == 1)
        return QStringLiteral("Ocorreu um erro ao apresentar a coluna virtual \"") + Descricoes.first()
               + QStringLiteral("\", sendo assim os valores informados nesta coluna podem não ser verdadeiros. "
                                "Verique a fórmula e os demais parâmetros desta coluna.");
    constexpr int Nomeadas = 10;
    QStringList nomes;
    for (int i = 0; i < Descricoes.size() && i < Nomeadas; ++i)
        nomes << QLatin1Char('"') + Descricoes[i] + QLatin1Char('"');
    QString lista;
    if (Descricoes.size() > Nomeadas)
        lista = nomes.join(QStringLiteral(", ")) + QStringLiteral(" e outras %1").arg(Descricoes.size() - Nomeadas);
    else
        lista = nomes.mid(0, nomes.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" e ") + nomes.last();
    return QStringLiteral("Ocorreu um erro ao apresentar as %1 colunas virtuais %2, sendo assim os valores informados "
                          "nestas colunas podem não ser verdadeiros. Verifique as fórmulas e os demais parâmetros "
                          "destas colunas.")
        .arg(QString::number(Descricoes.size()), lista);
}

} // namespace ombrix::query
