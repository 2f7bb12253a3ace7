#pragma once
// A saved analysis run without windows (the task runner's, the packer's) on the session of
// a workstation's main form, with a query and a dictionary of its own.
#include "core/qvdmain.h"
#include "shell/qvfmain.h"
#include "shell/qvfmain_cache.h"
#include "formats/qvuanalise.h"
#include "formats/qvuexecanalise.h"
#include "query/qvudicionario.h"

namespace ombrix::test {

// Contexto: another session to build in (then nothing runs: the statement is only
// built); none: the form's, on its connection.
inline TAnaliseExecutada executeSemJanela(TfrmLogoAppForm &Form, const QString &Caminho,
                                          const TContextoSessao *Contexto = nullptr)
{
    TDicionario dicionario;
    dicionario.Carrega(TDicionario::DoCache(Form.TabelasCache()));
    TDocumentoAnalise doc;
    OpcoesLeituraAnalise op;
    op.caminho = Caminho;
    QString erro;
    if (LeiaArquivoAnalise(Caminho, op, doc, &erro) != ResultadoAnalise::Ok) {
        TAnaliseExecutada r;
        r.Erro = erro;
        return r;
    }
    TEntradaExecucaoAnalise e;
    e.Contexto = Contexto ? Contexto : &Form.Contexto();
    e.Dicionario = &dicionario;
    if (!Contexto)
        e.Execucao.Conexao = Form.DadosSessao().SQLConnection();
    return ExecuteAnalise(doc, e);
}

} // namespace ombrix::test
