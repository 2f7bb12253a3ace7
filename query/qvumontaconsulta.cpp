#include "query/qvumontaconsulta.h"

#include "platform/erro.h"

std::optional<TConsultaMontada> MontaConsultaFinal(TAssistenteConsulta &, TOrdemConsulta &,
                                                   const TContextoSessao &, bool)
{
    throw ombrix::Erro(QStringLiteral("A execução da consulta ainda não está disponível nesta versão."));
}
