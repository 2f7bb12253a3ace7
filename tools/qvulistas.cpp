/*
 * Holds the fixed code and caption lists for the dictionary editor's selection fields, each built
 * once on the first call and returned by reference. It also holds LegendaCodigo, which looks up a
 * code in any of these lists.
 */
#include "tools/qvulistas.h"

const TListaCodigos &ListaTIPCPO()
{
    // N, G and S are the types that the consistency checks treat as integers, and F is the real
    // type that is exempt from the data-type rule.
    static const TListaCodigos l{{"N", "Inteiro > 8"}, {"G", "Inteiro > 4"}, {"S", "Inteiro > 2"}, {"A", "Caractere"},
                                 {"F", "Real"},        {"L", "Lógico"},      {"D", "Data"},        {"@", "Data + Hora"},
                                 {"M", "Memo"},        {"4", "Varchar II(4000)"}};
    return l;
}

const TListaCodigos &ListaTIPDAD()
{
    static const TListaCodigos l{{"D", "Datas"},
                                 {"@", "Data e Hora"},
                                 {"B", "BMP(path ou direto)"},
                                 {"A", "Alfanumérico"},
                                 {"N", "Numérico a esquerda"},
                                 {"0", "Num. com zeros a esq."},
                                 {"9", "Num. com espaços a esq."}};
    return l;
}

const TListaCodigos &ListaTIPFIL()
{
    static const TListaCodigos l{{"D", "Domínio"},      {"I", "Intervalo"},
                                 {"U", "Único"},        {"L", "LookUp"},
                                 {"S", "LookUp c/ código signicativo"},
                                 {"A", "Alfanumérico"}, {"Y", "Yes/No (lógico)"},
                                 {"V", "Lista Variável"}, {"E", "Estrela"}};
    return l;
}

const TListaCodigos &ListaTIP_LGPD()
{
    static const TListaCodigos l{{"D", "Sem Controle"}, {"P", "Dado Pessoal"}, {"S", "Dado Sensível"}};
    return l;
}

const TListaCodigos &ListaCardinalidade()
{
    static const TListaCodigos l{{"1", "1"}, {"01", "01"}, {"N", "N"}, {"0N", "0N"}};
    return l;
}

QString LegendaCodigo(const TListaCodigos &Lista, const QString &Codigo)
{
    const QString c = Codigo.trimmed();
    for (const auto &p : Lista)
        if (p.first == c)
            return p.second;
    // Codes are compared trimmed and with case; an unknown code comes back as given, untrimmed,
    // instead of an empty caption.
    return Codigo;
}
