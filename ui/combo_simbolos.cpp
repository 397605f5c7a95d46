// The symbol combo of the waypoint dialogs and the text of a combo's choice.
#include "core/filenames.h"
#include "platform/dialog.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "ui/combo_dialogo.h"
#include "ui/dialogos_simples.h"

void Llena_Combo_Simbolos(platform::Dialog& dialogo, int combo, const char* carpeta, const char* seleccion,
                          bool sin_simbolo) {
  TComboDialogo c(dialogo, combo);
  c.Vacia();
  if (sin_simbolo) c.Anyade(LanguageText("Balizas", 26));
  // The name to select is compared up to its first '.', exactly.
  DString buscado = seleccion != nullptr ? seleccion : "";
  buscado.TruncateAt('.');
  DString patron = carpeta;
  if (!patron.IsEmpty() && patron.CharAt(patron.Length() - 1) != '/') patron += "/";
  patron += "*.BMP";
  FileFinder ficheros(patron.Text());
  while (ficheros.Next()) {
    if (ficheros.IsFolder()) continue;
    const DString titulo = FileTitleOf(ficheros.Path().Text());
    const int pos = c.Anyade(titulo);
    if (titulo == buscado) c.Selecciona(pos);
  }
}

void Lee_Combo(platform::Dialog& dialogo, int combo, DString& texto) {
  TComboDialogo c(dialogo, combo);
  texto.Clear();
  if (!c.Texto(c.Seleccion(), texto)) texto.Clear();
  if (texto.Length() > 100) texto = texto.SubstringLen(0, 100);
}
