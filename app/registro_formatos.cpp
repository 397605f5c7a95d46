/*
 * Decides whether a path may be opened and as which format, and records chosen files in the recent
 * lists. The checks go from the path's text to its extension and then to the file's first bytes,
 * and the first one that fails sets the verdict and its message. The tests for code come before
 * the format lookup, so a program renamed to a known extension is still refused by its bytes. The
 * lookups by extension and the recent lists share the same test of the name.
 */
#include "app/registro_formatos.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/filenames.h"
#include "services/config.h"
#include "services/fichero.h"
#include "services/idioma.h"

namespace {

// Programs, libraries, scripts and launchers of every system the files may
// come from; never opened, whatever they hold.
constexpr char kExtensionesCodigo[] =
    "EXE,DLL,COM,BAT,CMD,SCR,MSI,CPL,PIF,LNK,SO,SH,BASH,ZSH,CSH,KSH,PY,PL,RB,PHP,JS,VBS,PS1,JAR,APPIMAGE,RUN,DESKTOP";

// Little-endian whatever the host's order. The caller must ensure at + 4 <= b.size(), as the
// indexing is unchecked; going through unsigned char keeps bytes of 0x80 and up from being
// sign-extended over the others.
uint32_t Le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Where a PE header stands in an "MZ" file (e_lfanew at 0x3C); 0 when the
// bytes are too few to say.
constexpr size_t kPunteroPE = 0x3C;
// Further than this no real PE header stands; such a pointer is not followed.
constexpr uint32_t kMaximoPunteroPE = 1u << 20;

bool Es_Linea_Desktop(std::string_view b) {
  b = Sin_Blancos(b);
  // Comment lines may come before the group header.
  while (!b.empty() && b[0] == '#') {
    const size_t fin = b.find('\n');
    // A comment that runs to the end of the bytes leaves no header to find.
    if (fin == std::string_view::npos) return false;
    b = Sin_Blancos(b.substr(fin + 1));
  }
  return b.substr(0, 15) == "[Desktop Entry]";
}

// Entry n of the language's general texts, followed by the file's path.
DString Con_Ruta(int n, const char* path) {
  DString t = LanguageText("ZarerADE", n);
  if (*path != '\0') {
    t += " ";
    t += path;
  }
  return t;
}

// The format stays null, so a refusal never carries one.
TIdentificacion Rechazo(TIdentificacion::Veredicto v, const DString& texto) {
  TIdentificacion r;
  r.veredicto = v;
  r.error = texto;
  return r;
}

}  // namespace

const TFormatoFichero* Formato_Por_Extension(const char* path) {
  if (path == nullptr || Extension_De_Codigo(path)) return nullptr;
  return Formato_Fichero(path);
}

int Tipo_Por_Extension(const char* path) {
  const TFormatoFichero* f = Formato_Por_Extension(path);
  return f != nullptr ? f->tipo : kFicheroDesconocido;
}

bool Extension_De_Codigo(const char* path) {
  if (path == nullptr) return false;
  if (HasExtensionIn(path, kExtensionesCodigo)) return true;
  // A versioned shared object: "libx.so.1", "libx.so.1.2".
  const DString nombre = FileNameOf(path);
  const char* so = std::strstr(nombre.Text(), ".so.");
  if (so == nullptr) return false;
  // The tail may hold digits and dots only: "libx.so.1.2" leaves "1.2" and counts, "libx.so.old"
  // does not. An empty tail, as in "libx.so.", counts too.
  for (const char* c = so + 4; *c != '\0'; ++c)
    if (!((*c >= '0' && *c <= '9') || *c == '.')) return false;
  return true;
}

bool Bytes_De_Codigo(std::string_view b) {
  if (b.substr(0, 4) == "\x7F" "ELF") return true;
  if (b.substr(0, 2) == "#!") return true;
  if (b.substr(0, 2) == "MZ" && b.size() >= kPunteroPE + 4) {
    const uint32_t pe = Le32(b, kPunteroPE);
    // The size test above keeps b.size() - 4 from wrapping. The explicit length 4 is needed
    // because a plain literal would end at its first NUL and compare as "PE".
    if (pe <= b.size() - 4 && b.substr(pe, 4) == std::string_view("PE\0\0", 4)) return true;
  }
  return Es_Linea_Desktop(b);
}

TIdentificacion Identifica_Fichero(const char* path) {
  if (path == nullptr || *path == '\0') return Rechazo(TIdentificacion::kIlegible, LanguageText("ZarerADE", 355));
  if (IsWebAddress(path))
    return Rechazo(TIdentificacion::kDireccionWeb, Con_Ruta(356, path));
  if (Extension_De_Codigo(path))
    return Rechazo(TIdentificacion::kCodigo, Con_Ruta(357, path));
  TFicheroQJX f;
  if (!f.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary))
    return Rechazo(TIdentificacion::kIlegible, Con_Ruta(361, path));
  const int64_t tamanyo = f.Size();
  std::string bytes(static_cast<size_t>(std::min<int64_t>(tamanyo, kBytesCabecera)), '\0');
  // An empty file is not read; it goes on to the checks below with no bytes.
  if (!bytes.empty() && !f.ReadAt(0, bytes.data(), static_cast<int64_t>(bytes.size())))
    return Rechazo(TIdentificacion::kIlegible, LanguageText("ZarerADE", 338) + ": " + path);
  // A PE header may stand beyond the first bytes: read up to it.
  if (bytes.size() >= kPunteroPE + 4 && bytes.compare(0, 2, "MZ") == 0) {
    const uint32_t pe = Le32(bytes, kPunteroPE);
    // Reads just enough to reach the signature: with 100 bytes held and a pointer of 200, 104 more
    // are read. A pointer past the limit or the file's end is not followed.
    if (pe + 4 > bytes.size() && pe <= kMaximoPunteroPE && pe + 4 <= tamanyo) {
      std::string resto(pe + 4 - bytes.size(), '\0');
      if (f.ReadAt(static_cast<int64_t>(bytes.size()), resto.data(), static_cast<int64_t>(resto.size())))
        bytes += resto;
    }
  }
  if (Bytes_De_Codigo(bytes))
    return Rechazo(TIdentificacion::kCodigo, Con_Ruta(358, path));
  TIdentificacion r;
  r.formato = Formato_Por_Extension(path);
  if (r.formato == nullptr) {
    r.error = Con_Ruta(359, path);
    return r;
  }
  // A format without a header check is accepted on its extension alone.
  if (r.formato->cabecera != nullptr && !r.formato->cabecera(bytes)) {
    r.error = FormatLanguageText(LanguageText("ZarerADE", 360).Text(), r.formato->nombre) + " " + path;
    r.formato = nullptr;
    return r;
  }
  r.veredicto = TIdentificacion::kFormato;
  return r;
}

void Anyade_Fichero_Reciente(const char* path) {
  if (path == nullptr || Extension_De_Codigo(path)) return;
  TConfig& config = Config();
  // A file of unknown kind still enters this general list, though none of those below.
  config.AddRecentFile(path);
  switch (Tipo_Por_Extension(path)) {
    case kFicheroTrack: config.Recent_Tracks.AddFirst(path); break;
    case kFicheroRuta: config.Recent_Rtes.AddFirst(path); break;
    case kFicheroBalizas: config.Recent_Wpts.AddFirst(path); break;
    case kFicheroRelieve: config.Recent_Dems.AddFirst(path); break;
    case kFicheroMapa: config.Recent_Maps.AddFirst(path); break;
    default: break;
  }
}
