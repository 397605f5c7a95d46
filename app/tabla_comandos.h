#pragma once
// What a command runs with. Every command's operation is named by its row of
// the command catalogue (app/command_catalogue.tsv, "run: module.Operation"),
// declared in the generated app/command_operations.h and defined by its
// module; the handheld viewer's table (TVisor_TarvolinPocket::Busca_Comando)
// is generated from those rows, so that what an id does is read in one row.
#include "core/dstring.h"

class TElementoGPS;

// What a command runs with: the element it acts on (a context menu's or a
// list's; null from a menu, a bar or a key), the number and the text that
// came with the id.
struct TLlamadaComando {
  TElementoGPS* elemento = nullptr;
  int parametro = 0;
  DString texto = DString();
};
