#include "graphics/symbol_cache.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <string>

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
  const DString found = FindInFolderNoCase(SymbolsFolder().Text(), relative.Text());
  if (!found.IsEmpty()) {
    path = found;
    return true;
  }
  if (alternative && *alternative) {
    const DString beside = FindInFolderNoCase(DirectoryOf(alternative).Text(), FileNameOf(relative.Text()).Text());
    if (!beside.IsEmpty()) {
      path = beside;
      return true;
    }
  }
  return false;
}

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
