#pragma once
// Whether a caption the program shows is a text of its language file, as the
// menu crawl judges the captions it reads from the screen: the text of an
// entry as a menu draws it (accelerator marks dropped), its first letter in
// either case, either form of a "long|short" entry, optionally followed by
// "...", by a colon and anything (a name it introduces), by blanks and a
// parenthesis, or by a number.
#include <regex>
#include <set>
#include <string>

#include "platform/menu.h"
#include "services/idioma.h"

namespace uitest {

inline std::string Sin_Mayuscula(std::string t) {
  if (!t.empty() && t[0] >= 'A' && t[0] <= 'Z') t[0] = static_cast<char>(t[0] - 'A' + 'a');
  return t;
}

// The loaded language's texts in those forms.
inline std::set<std::string> Textos_Idioma() {
  std::set<std::string> textos;
  TIdiomaDef& idioma = Idioma();
  for (int s = 0; s < idioma.SectionCount(); ++s) {
    const TIdiomaSeccion* seccion = idioma.Section(s);
    for (int n = 0; seccion != nullptr && n < seccion->Count(); ++n) {
      const std::string texto = seccion->Entry(n)->text.Text();
      size_t desde = 0;
      for (size_t barra = texto.find('|');; barra = texto.find('|', desde)) {
        const std::string parte = texto.substr(desde, barra == std::string::npos ? std::string::npos : barra - desde);
        const std::string dibujado = platform::DrawnMenuCaption(parte).text;
        if (!dibujado.empty()) textos.insert(Sin_Mayuscula(dibujado));
        if (barra == std::string::npos) break;
        desde = barra + 1;
      }
    }
  }
  return textos;
}

inline bool Del_Idioma(const std::set<std::string>& textos, const std::string& texto) {
  static const std::regex cola(R"(^(\.\.\.|:.*| +\(.*\)| \d+)$)");
  const std::string t = Sin_Mayuscula(texto);
  for (size_t fin = t.size(); fin > 0; --fin)
    if (textos.count(t.substr(0, fin)) > 0 && (fin == t.size() || std::regex_match(t.substr(fin), cola))) return true;
  return false;
}

}  // namespace uitest
