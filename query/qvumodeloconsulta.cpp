/*
 * Keeps a query model's source tables in the order they were added, with cTabelas holding one
 * fixed-width entry per source. IncluaFonte and ExcluaFonte add and remove at the end of both
 * together, so sources come off last-first; the other methods only read the list.
 */
#include "query/qvumodeloconsulta.h"

QString Alinhamento(const QString &Texto, int Largura, QChar Caractere)
{
    // The shortfall is counted on the untrimmed text but the trimmed text is appended: "CLI" at
    // width 4 gives one pad character, then "CLI".
    const qsizetype falta = Largura - Texto.size();
    return (falta > 0 ? QString(falta, Caractere) : QString()) + Texto.trimmed();
}

bool TModeloConsulta::TemFonte(const QString &Codigo) const
{
    for (const TFonteConsulta &f : m_fontes)
        if (f.Codigo == Codigo)
            return true;
    return false;
}

QStringList TModeloConsulta::CodigosFontes() const
{
    QStringList r;
    for (const TFonteConsulta &f : m_fontes)
        r << f.Codigo;
    return r;
}

QStringList TModeloConsulta::TextosFontes() const
{
    QStringList r;
    for (const TFonteConsulta &f : m_fontes)
        r << f.Texto;
    return r;
}

TFonteConsulta &TModeloConsulta::IncluaFonte(const QString &Codigo, const QString &Texto)
{
    TFonteConsulta f;
    f.Codigo = Codigo;
    f.Texto = Texto;
    m_fontes.append(f);
    cTabelas += Alinhamento(Codigo, 4) + QLatin1Char('-');
    // The reference points into m_fontes and is good only until the list next changes.
    return m_fontes.last();
}

bool TModeloConsulta::ExcluaFonte()
{
    if (m_fontes.isEmpty())
        return false;
    m_fontes.removeLast();
    // Five characters: a code of up to four, padded to four, plus "-".
    cTabelas.chop(5);
    return true;
}

int TModeloConsulta::CamposMarcados() const
{
    int n = 0;
    for (const TFonteConsulta &f : m_fontes)
        for (const TItemCampo &c : f.Campos)
            n += c.Checked ? 1 : 0;
    return n;
}

void TModeloConsulta::Reinicia()
{
    m_fontes.clear();
    cTabelas.clear();
    // A restart turns the cartesian block and the outer join option back on.
    BLOQUEARCARTESIANO = true;
    DOMINIOOUTERJOIN = true;
    MSGCARTESIANO.clear();
}
