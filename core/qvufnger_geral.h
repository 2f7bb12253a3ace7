#pragma once
// The general-function unit, by topic: every topic header below. New code includes the
// topic it uses.
//   core/qvufnger_arquivos.h    temporary files and folders, paths, text files
//   core/qvufnger_textos.h      filling, searching and splitting of texts
//   core/qvufnger_conversao.h   numbers and dates with fixed formats
//   core/qvufnger_mascaras.h    numeric masks, colour names, the hatched image
//   core/qvufnger_sistema.h     the machine the program runs on
//   core/qvufnger_idunico.h     unique keys of the dictionary
//   core/qvufnger_alteracoes.h  change flags of the format and the cube
// (The recursive enabling of controls, HabilitaControles, is in core/qvfcontroles.h.)
#include "core/qvufnger_alteracoes.h"
#include "core/qvufnger_arquivos.h"
#include "core/qvufnger_conversao.h"
#include "core/qvufnger_idunico.h"
#include "core/qvufnger_mascaras.h"
#include "core/qvufnger_sistema.h"
#include "core/qvufnger_textos.h"
