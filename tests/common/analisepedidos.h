#pragma once
// A small saved analysis of the sample's orders for the tests of filter values: the order
// number shown, and one more column of PED with a saved filter row (none when the
// operator is empty).
#include <QString>

namespace ombrix::test {

inline QByteArray analisePedidos(const QString &Coluna, const QString &Operador = {}, const QString &De = {},
                                 const QString &Ate = {})
{
    const QString filtro = Operador.isEmpty()
                               ? QString()
                               : QStringLiteral("<FILTROSQL><FILTRO>%1</FILTRO><DE>%2</DE><ATE>%3</ATE></FILTROSQL>")
                                     .arg(Operador, De.toHtmlEscaped(), Ate.toHtmlEscaped());
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<OMBRIXBI><CABECALHO><VERSAO>4</VERSAO>"
               "<DATA>13/12/2026 09:00:00</DATA><USUARIO>ANA</USUARIO><MODULO><NOME>Lumera</NOME>"
               "<VERSAO>3.3</VERSAO><RELEASE>a - R3</RELEASE></MODULO></CABECALHO>"
               "<PROPCONSULTA><TITULO>Pedidos</TITULO><WIZARD/></PROPCONSULTA><CONFIGURACAO>"
               "<MOSTRARPROPORCAO>0</MOSTRARPROPORCAO><PLANOPORREGRA>N</PLANOPORREGRA></CONFIGURACAO>"
               "<TABELAS><TABELA><NOME>PED</NOME><BUSCAUNICA>N</BUSCAUNICA><COLUNAS>"
               "<COLUNA><NOME>NUMPED</NOME></COLUNA><COLUNA><NOME>%1</NOME><SOFILTRO>S</SOFILTRO>%2</COLUNA>"
               "</COLUNAS></TABELA></TABELAS><REGRAS/><ABC><FAIXA><A>70</A><B>20</B><C>10</C></FAIXA><FILTRO>"
               "<A>S</A><B>S</B><C>S</C></FILTRO><ORDENARPORABC>N</ORDENARPORABC></ABC></OMBRIXBI>")
        .arg(Coluna, filtro)
        .toLatin1();
}

} // namespace ombrix::test
