/*
 * Converts command lists between TVectorComandas objects and binary definition files, and supplies
 * the captions and version number that go with them. Loading runs from Carga_Comandas, which
 * settles the file name, to Lee_Comandas, which checks the header and hands the open file to a
 * Reader; Lista and Item then call each other down through the submenus. Saving first puts the
 * list through Readable and then through a Writer. The two Item methods must change together,
 * field by field, because nothing in the file marks where a field starts.
 */
#include "app/command_files.h"

#include <string>

#include "app/acerca_de.h"
#include "app/command_catalogue.h"
#include "core/filenames.h"
#include "platform/c_locale.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/legacy_text.h"

namespace {

constexpr const char* kDamaged = "Undef Err. TVectorComandas::Lee ";

// A damaged file: the reason and the file, after the one text callers know.
DString Damaged(const char* path, const char* reason) {
  DString e(kDamaged);
  e += path;
  e += ": ";
  e += reason;
  return e;
}

// Reads the list of a file whose header has been read.
class Reader {
 public:
  Reader(TFicheroQJX& file, const char* path, int format) : f_(file), path_(path), format_(format) {}

  // Reads a list into `lista`; false with Error() set.
  bool Lista(TVectorComandas& lista, int depth) {
    int32_t n = 0;
    f_.ReadInt32(n);
    if (f_.HasError()) return Fails("the file ends early");
    // Tested before the loop, so a damaged count cannot make it insert items without end: 1000
    // passes, 1001 and -1 are refused.
    if (n < 0 || n > kMaxCommandsInList) {
      error_ = kDamaged;
      return false;
    }
    for (int i = 0; i < n; ++i)
      if (!Item(*lista.InsertNew(), depth)) return false;
    return true;
  }

  const DString& Error() const { return error_; }

 private:
  bool Fails(const char* reason) {
    error_ = Damaged(path_, reason);
    return false;
  }

  // One item in the layout of the file's format.
  bool Item(TComanda& c, int depth) {
    char has_submenu = 0;
    f_.ReadInt32(c.id).ReadInt32(c.parametro);
    Texto(c.texto_parametro);
    f_.ReadChar(has_submenu);
    if (format_ > 1) Texto(c.texto);
    // One test serves the reads above, and it comes before has_submenu is acted on.
    if (f_.HasError()) return Fails("the file ends early");
    if (has_submenu != 0) {
      // The outermost list has depth 0, so submenus may go eight levels down: an item at depth 7
      // may still open one, whose own items are at depth 8 and may not.
      if (depth >= kMaxSubmenuDepth) return Fails("submenus nested too deep");
      c.submenu = new TVectorComandas();
      if (!Lista(*c.submenu, depth + 1)) return false;
    }
    // These fields follow the whole submenu, so an item's tail is read only after all its nested
    // items.
    if (format_ > 2) {
      char flag = 0;
      f_.ReadChar(flag);
      c.seleccionado = flag != 0;
    }
    if (format_ > 3) f_.ReadInt32(c.valor_extra);
    if (format_ > 5) Texto(c.texto_extra);
    return f_.HasError() ? Fails("the file ends early") : true;
  }

  void Texto(DString& out) {
    DString raw;
    f_.ReadString(raw);
    std::string utf8;
    // Any result but kDecoded keeps the bytes as they were read, so an odd string does not make
    // the file fail.
    if (DecodeLegacyText(raw.Text(), utf8) == LegacyDecoding::kDecoded) out = utf8.c_str();
    else out = raw;
  }

  TFicheroQJX& f_;
  const char* path_;
  int format_;
  DString error_;
};

// Whether the reader takes the list back: counts and nesting within its limits.
bool Readable(const TVectorComandas& lista, int depth) {
  // Counts valid slots only, as the Writer does: 1005 slots with 5 of them invalid give 1000 and
  // pass. The depth test mirrors the one in Reader::Item.
  int n = 0;
  for (int i = 0; i < lista.Count(); ++i) {
    if (!lista.IsValidIndex(i)) continue;
    ++n;
    const TVectorComandas* sub = lista.At(i)->submenu;
    if (sub && (depth >= kMaxSubmenuDepth || !Readable(*sub, depth + 1))) return false;
  }
  return n <= kMaxCommandsInList;
}

class Writer {
 public:
  Writer(TFicheroQJX& file, int format) : f_(file), format_(format) {}

  void Lista(const TVectorComandas& lista) {
    // The count precedes the items in the file, so it is worked out in a pass of its own. Both
    // passes must skip the same slots, or the reader would lose its place.
    int32_t n = 0;
    for (int i = 0; i < lista.Count(); ++i) n += lista.IsValidIndex(i) ? 1 : 0;
    f_.WriteInt(n);
    for (int i = 0; i < lista.Count(); ++i)
      if (lista.IsValidIndex(i)) Item(*lista.At(i));
  }

 private:
  void Item(const TComanda& c) {
    f_.WriteInt(c.id).WriteInt(c.parametro);
    Texto(c.texto_parametro);
    f_.WriteChar(c.submenu ? 1 : 0);
    if (format_ > 1) Texto(c.texto);
    if (c.submenu) Lista(*c.submenu);
    if (format_ > 2) f_.WriteChar(c.seleccionado ? 1 : 0);
    if (format_ > 3) f_.WriteInt(c.valor_extra);
    if (format_ > 5) Texto(c.texto_extra);
  }

  void Texto(const DString& text) {
    std::string legacy;
    if (EncodeLegacyText(text.Text(), legacy)) f_.WriteText(legacy.c_str());
    else f_.WriteText(text);
  }

  TFicheroQJX& f_;
  int format_;
};

}  // namespace

const GlobalCommandList kGlobalCommandLists[18] = {
    {"buttons.qvp", false},    {"buttons2D.qvp", false},  {"keys.qvp", false},        {"DaviriRev.qvp", false},
    {"buttons3D.qvp", false},  {"keys3D.qvp", false},     {"main.qvp", false},        {"left.qvp", false},
    {"MenuPPC.qvp", true},     {"ButtonsPPC.qvp", true},  {"Buttons2PPC.qvp", true},  {"Buttons3PPC.qvp", true},
    {"MenuPPC2.qvp", true},    {"KeysPPC.qvp", true},     {"EditPol.qvp", false},     {"PopupMap.qvp", false},
    {"PopupTrack.qvp", false}, {"PopupWpt.qvp", false},
};

void Retorna_Texto(const TComanda& item, DString& text) {
  // CommandCaption appends to the text it is given, so any earlier content has to go first.
  text.Clear();
  if (!item.texto.IsEmpty()) text = item.texto;
  else CommandCaption(item.id, text);
}

int ProgramVersion() {
  const DString& texto = Texto_Version();  // "Version 2.61"
  const double v = platform::StrToDoubleC(texto.Text() + texto.ReverseFind(' ') + 1, nullptr);
  // The cast cuts off decimals; adding 0.5 makes a product such as 260.9999 still give 261.
  return static_cast<int>(v * 100 + 0.5);
}

bool Lee_Comandas(TVectorComandas& lista, const char* path, DString& error) {
  TFicheroQJX f;
  if (!f.Abre(path, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), path);
    return false;
  }
  int32_t format = 0;
  f.ReadInt32(format);
  if (f.HasError()) {
    error = Damaged(path, "the file ends early");
    return false;
  }
  // The limit is one above kCommandFileFormat, and both have to be raised together when a format
  // is added.
  if (format >= 7) {
    error = path;
    error += " v1 ";
    error += LanguageText("ZarerADE", 49);
    return false;
  }
  if (format < 1) {
    error = Damaged(path, "unknown format");
    return false;
  }
  int32_t version = 0;
  if (format >= 5) f.ReadInt32(version);
  if (f.HasError()) {
    error = Damaged(path, "the file ends early");
    return false;
  }
  // Read aside, so that a damaged file leaves the list as it was.
  TVectorComandas leida;
  Reader reader(f, path, format);
  if (!reader.Lista(leida, 0)) {
    error = reader.Error();
    return false;
  }
  lista.RemoveAll();
  // The items pass to the list by pointer; emptying leida with false then keeps them from going
  // away with it.
  for (int i = 0; i < leida.Count(); ++i) lista.Insert(leida.At(i));
  leida.Clear(false);
  lista.version_programa = version;
  lista.modificado = false;
  return true;
}

bool Carga_Comandas(TVectorComandas& lista, DString& error) {
  // Copied before the next line changes lista.fichero, since the second name is built from the
  // unplaced one. The second attempt follows any failure of the first, a damaged file as well as
  // one that does not open.
  DString qvd = lista.fichero;
  PathInProgramDir(lista.fichero);
  if (Lee_Comandas(lista, lista.fichero.Text(), error)) return true;
  const int barra = qvd.ReverseFind('/');
  const int punto = qvd.ReverseFind('.');
  // A dot counts as the start of an extension only after the last slash: "main.qvp" becomes
  // "main.qvd", while "menus.d/main" becomes "menus.d/main.qvd".
  if (punto > barra) qvd = qvd.Substring(0, punto);
  qvd += ".qvd";
  PathInProgramDir(qvd);
  return Lee_Comandas(lista, qvd.Text(), error);
}

bool Guarda_Comandas(const TVectorComandas& lista, const char* path, int formato, DString& error) {
  if (formato < 1 || formato > kCommandFileFormat) {
    error = "Unknown command file format";
    return false;
  }
  // Checked before the file is opened, so that a list the reader would refuse never replaces a
  // good file.
  if (!Readable(lista, 0)) {
    error = "The command list holds more than 1000 items in one list, or submenus nested too deep";
    return false;
  }
  TFicheroQJX f;
  if (!f.Abre(path, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), path);
    return false;
  }
  f.WriteInt(formato);
  if (formato >= 5) f.WriteInt(lista.version_programa);
  Writer(f, formato).Lista(lista);
  const bool escrito = !f.HasError();
  // Close stands first in the condition so that it runs even after a failed write.
  if (!f.Close() || !escrito) {
    error = f.ErrorText();
    if (error.IsEmpty()) error = "Error writing the file";
    return false;
  }
  return true;
}
