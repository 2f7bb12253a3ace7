#pragma once
// The program ombrix_consulta (options in query/qvuconsultacli.h): the login or the local
// cache, then a query built from the options, or a saved analysis (--analise) run as the
// task runner and the packer run it; the statement and the rows on the output.
#include <QString>
#include <QStringList>
#include <functional>

class QTextStream;

// Answers the exit code (0 success, 1 any error, whose message went to Erros).
int ExecutaConsultaCli(const QStringList &Argumentos, QTextStream &Saida, QTextStream &Erros,
                       const std::function<QString()> &LeEntrada = {});
