#include "graphics/symbol_cache.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/filenames.h"
#include "graphics/dib_girable.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

// One cached symbol.
struct TElemDibCache {
  DString path;
  TDibIGGirable image;
  DString title;
};

struct Cache {
  std::mutex lock;
  std::vector<std::unique_ptr<TElemDibCache>> elements;
  Cache() { elements.reserve(100); }
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

DString SymbolsFolder() { return Config().IconosBalizas_Combo_2.Get(); }

// `name` with its extension replaced by BMP.
DString WithBmp(const DString& name) {
  DString out(name);
  ChangeExtension(out, "BMP");
  return out;
}

bool IsAbsoluteName(const DString& name) {
  return IsAbsolutePath(name.Text()) || std::strchr(name.Text(), ':') != nullptr;
}

// Raised when a symbol name is newly given: every listing is made again at its
// next look-up, so a symbol the user just put in a folder is found.
std::atomic<uint64_t> renovacion{0};

// A folder's file names, so that the thousands of waypoints of a file, each
// looking for its symbol when first drawn, look in one listing instead of
// listing the folder each (a frame of 80 ms). A listing is trusted for a
// second; then the folder's time is compared, and a listing made within the
// second the folder last changed is made again (a later change in that second
// leaves the time as it was).
class Listados {
 public:
  // The file of `folder` named `name` (the exact name first, then ignoring
  // case, in the listing's order); empty when none.
  DString Busca(const DString& folder, const DString& name) {
    std::lock_guard<std::mutex> hold(lock_);
    Listado& l = listados_[std::string(folder.Text())];
    Al_Dia(folder, l);
    const std::string nombre(name.Text());
    const auto it = l.por_clave.find(Clave(nombre));
    const std::vector<std::string>* candidatos = it != l.por_clave.end() ? &it->second : nullptr;
    if (!EsAscii(nombre)) candidatos = &l.todos;
    if (candidatos == nullptr) return DString();
    for (const std::string& c : *candidatos)
      if (c == nombre) return JoinPath(folder.Text(), c.c_str());
    for (const std::string& c : *candidatos)
      if (name.EqualsNoCase(c.c_str())) return JoinPath(folder.Text(), c.c_str());
    return DString();
  }

 private:
  struct Listado {
    bool hecho = false;
    platform::FileStatus estado;
    int64_t hecho_en = 0;  // seconds since 1970 when it was listed
    std::chrono::steady_clock::time_point comprobado;
    uint64_t generacion = 0;  // the renewal it was made after
    std::unordered_map<std::string, std::vector<std::string>> por_clave;  // ASCII upper case
    std::vector<std::string> todos;
  };

  static bool EsAscii(const std::string& s) {
    for (unsigned char c : s)
      if (c >= 0x80) return false;
    return true;
  }
  static std::string Clave(const std::string& s) {
    std::string k(s);
    for (char& c : k)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return k;
  }

  static void Al_Dia(const DString& folder, Listado& l) {
    const auto ahora = std::chrono::steady_clock::now();
    const uint64_t r = renovacion.load();
    if (l.hecho && l.generacion == r && ahora - l.comprobado < std::chrono::seconds(1)) return;
    l.comprobado = ahora;
    if (l.generacion != r) l.hecho = false;
    l.generacion = r;
    platform::FileStatus st;
    if (!platform::GetFileStatus(folder.Text(), &st)) st = platform::FileStatus();
    if (l.hecho && st.mtime == l.estado.mtime && st.inode == l.estado.inode && st.device == l.estado.device &&
        l.hecho_en > st.mtime)
      return;
    l.hecho = true;
    l.estado = st;
    l.hecho_en = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count();
    l.por_clave.clear();
    l.todos.clear();
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(folder.Text(), "*", &entries)) return;
    for (const platform::FolderEntry& e : entries) {
      if (e.is_folder) continue;
      l.por_clave[Clave(e.name)].push_back(e.name);
      l.todos.push_back(e.name);
    }
  }

  std::mutex lock_;
  std::map<std::string, Listado> listados_;
};

// A symbol's file name, found in a folder's listing.
DString EnCarpeta(const DString& folder, const DString& relative) {
  static Listados listados;
  // A name the user typed may reach into a subfolder, and a data file without a
  // folder names the working one: looked up as they stand.
  if (folder.IsEmpty() || std::strchr(relative.Text(), '/') != nullptr || std::strchr(relative.Text(), '\\') != nullptr)
    return FindInFolderNoCase(folder.Text(), relative.Text());
  return listados.Busca(folder, relative);
}

}  // namespace

bool Fichero_Simbolo(const char* name_in, DString& path, const char* alternative, OrigenSimbolo origin) {
  DString name(name_in ? name_in : "");
  if (name.IsEmpty()) return false;
  const bool user = origin == OrigenSimbolo::kUsuario;
  if (IsAbsoluteName(name)) {
    if (user && FileExists(name.Text())) {
      path = name;
      return true;
    }
    name = FileNameOf(name.Text());
  } else if (!user) {
    name = FileNameOf(name.Text());
  }
  const DString relative = WithBmp(name);
  path = JoinPath(SymbolsFolder().Text(), relative.Text());
  if (name.IsEmpty() || name.Compare(".") == 0 || name.Compare("..") == 0) return false;
  const DString found = EnCarpeta(SymbolsFolder(), relative);
  if (!found.IsEmpty()) {
    path = found;
    return true;
  }
  if (alternative && *alternative) {
    const DString beside = EnCarpeta(DirectoryOf(alternative), FileNameOf(relative.Text()));
    if (!beside.IsEmpty()) {
      path = beside;
      return true;
    }
  }
  return false;
}

void Renueva_Simbolos() { renovacion.fetch_add(1); }

TDibIGGirable* Busca_Simbolo(const char* title) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> hold(cache.lock);
  for (const auto& e : cache.elements)
    if (e->title.Compare(title ? title : "") == 0) return &e->image;
  return nullptr;
}

TDibIGGirable* Busca_o_Carga_Simbolo(const char* path) {
  if (!path || !*path) return nullptr;
  Cache& cache = TheCache();
  // Held while a file loads, so two threads asking for it load it once.
  std::lock_guard<std::mutex> hold(cache.lock);
  for (const auto& e : cache.elements)
    if (e->path.EqualsNoCase(path)) return &e->image;
  auto element = std::make_unique<TElemDibCache>();
  DString error;
  if (!element->image.Load(path, error)) return nullptr;
  element->path = path;
  element->title = FileTitleOf(path);
  cache.elements.push_back(std::move(element));
  return &cache.elements.back()->image;
}

TDibIGGirable* Simbolo_Por_Nombre(const char* name, OrigenSimbolo origin) {
  DString path;
  if (!Fichero_Simbolo(name, path, nullptr, origin)) return nullptr;
  return Busca_o_Carga_Simbolo(path.Text());
}

bool Fichero_Interno(const char* relative, DString& path) {
  std::vector<std::string> folders = {platform::UserFolder()};
  for (const std::string& d : platform::DataFolders()) folders.push_back(d);
  for (const std::string& folder : folders) {
    path = JoinPath(folder.c_str(), relative);
    if (FileExists(path.Text())) return true;
  }
  return false;
}

TDibIGGirable* Simbolo_Acceso_Directo() {
  DString path;
  return Fichero_Interno("symbols/internal/shortcut.bmp", path) ? Busca_o_Carga_Simbolo(path.Text()) : nullptr;
}

void Lista_Simbolos(std::vector<TOpcionSimbolo>& list) {
  list.push_back({0, LanguageText("Balizas", 26)});
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(SymbolsFolder().Text(), "*.BMP", &entries)) return;
  int number = 1;
  for (const platform::FolderEntry& e : entries)
    if (!e.is_folder) list.push_back({number++, FileTitleOf(e.name.c_str())});
}
