/*
 * Offers the language names in index order, so that the chosen row is itself the language number
 * that is stored in the settings and loaded.
 */
#include "ui/elige_idioma.h"

#include <algorithm>

#include "core/vectores.h"
#include "services/config.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "ui/dialogos_simples.h"

bool Elige_Idioma_Primera_Vez() {
  TIdiomaDefGPS& idioma = Idioma();
  // "English|eng": the name up to the '|', without its access-key mark.
  Vector<DString> nombres;
  for (int i = 0; i < idioma.LanguageCount(); ++i) {
    DString nombre = idioma.LanguageName(i);
    nombre.TruncateAt('|');
    nombre.RemoveAmpersand();
    // Each language adds its row, even with an empty name: skipping one would shift the numbers of
    // those after it.
    nombres.Add(nombre);
  }
  TConfig& config = Config();
  const int actual = config.num_idioma;
  const DString pregunta = LanguageText("ZarerADE", 254);
  const int elegido =
      std::max(0, Dialogo_Elige_Lista(nombres, pregunta.Text(), LanguageText("ZarerADE", 1).Text(), actual));
  if (elegido == actual) return false;
  config.num_idioma.Set(elegido);
  const WaitCursor espera;
  idioma.SetLanguage(elegido);
  return true;
}
