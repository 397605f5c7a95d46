/*
 * Holds the program's ports, folders and recent files in memory and mirrors them in the settings
 * store. Port records and map folders are packed into separated text, with commas inside a port
 * record and semicolons between folders, and are unpacked again when their owning objects are
 * constructed. Folder set-up takes a setting that starts with '.' as not chosen yet and swaps it
 * for a real path. Recent names pass a filter by file kind, move to the front of a fixed-size
 * list, and are then stored and shown in a menu. Protocol names and the menu are reached through
 * two replaceable pointers, each with a built-in default until another object is installed.
 */
#include "services/config_puertos.h"

#include <cstring>
#include <string>

#include "core/dstring_parse.h"
#include "core/fatal.h"
#include "core/filenames.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "services/config.h"
#include "services/formatos_fichero.h"
#include "services/idioma.h"

// ---- Protocol names ----

namespace {

// Default source: asking it for a name raises an error instead of giving an empty text that would
// end up in a port description.
class NoProtocols : public ProtocolNameSource {
 public:
  DString Name(int) const override { RaiseContainerError(7); }
};

const NoProtocols kNoProtocols;
const ProtocolNameSource* g_protocols = &kNoProtocols;

DString ConfigKey(int i) {
  DString key("config");
  key.AppendInt(i);
  return key;
}

}  // namespace

// Keeps the pointer without taking ownership, so the source must outlive its use here. Null brings
// back the default that raises an error.
void InstallProtocolNames(const ProtocolNameSource* names) { g_protocols = names ? names : &kNoProtocols; }

// ---- One port record ----

TConfigPuerto::TConfigPuerto(TConfiguracion* owner_in) : owner(owner_in) {}

// Takes over the owner too, so a copy made for another group needs its owner set again;
// TConfigPuertos::Save does that before writing.
void TConfigPuerto::Copia(const TConfigPuerto& o) {
  owner = o.owner;
  puerto = o.puerto;
  indice_protocolo = o.indice_protocolo;
  puerto_actual = o.puerto_actual;
  baudios = o.baudios;
  texto = o.texto;
  puerto_aux1 = o.puerto_aux1;
  puerto_aux2 = o.puerto_aux2;
  datum = o.datum;
  valor_protocolo = o.valor_protocolo;
  nombre_protocolo = o.nombre_protocolo;
  opcion = o.opcion;
  dispositivo = o.dispositivo;
}

// Field order is the contract with Load: 0 is the constant 1, 1 to 6 the integers, 7 the value
// with one decimal, 8 the protocol name, 9 the option as 1 or 0, and 10 the device path, written
// for PUERTO_RUTA alone. puerto_actual and texto are not stored.
DString TConfigPuerto::StoredText() const {
  DString out;
  out.Format("1,%d,%d,%d,%d,%d,%d,", puerto, indice_protocolo, baudios, puerto_aux1, puerto_aux2, datum);
  out.SetPrecision(1);
  out.AppendDouble(valor_protocolo);
  out.AppendChar(',');
  out.Append(nombre_protocolo);
  out.Append(opcion ? ",1" : ",0");
  if (puerto == PUERTO_RUTA) {
    out.AppendChar(',');
    out.Append(dispositivo);
  }
  return out;
}

void TConfigPuerto::Save(int i) const {
  if (owner == nullptr) return;
  const DString key = ConfigKey(i);
  TstringConfig stored(1, "Com", key.Text(), owner, "");
  stored.Set(StoredText());
}

// Returns false, with the fields untouched, when the key is empty or holds fewer than the eight
// fields up to valor_protocolo. Eight or nine fields are accepted and leave the name and option as
// they were.
bool TConfigPuerto::Load(int i) {
  const DString key = ConfigKey(i);
  const TstringConfig stored(1, "Com", key.Text(), owner, "");
  const DString text = stored.Get();
  if (text.IsEmpty()) return false;
  // Fields are positional: an empty protocol name must keep its place, or the
  // option flag after it would be lost.
  Vector<DString> f;
  SplitFields(text.Text(), ",", f, 11, true);
  if (f.Count() < 8) return false;
  puerto = f[1].ToInt();
  indice_protocolo = f[2].ToInt();
  puerto_actual = puerto;
  baudios = f[3].ToInt();
  puerto_aux1 = f[4].ToInt();
  puerto_aux2 = f[5].ToInt();
  datum = f[6].ToInt();
  valor_protocolo = f[7].ToDouble();
  // Example: "1,3,5,4800,0,0,0,0.0,,1" splits into ten fields with an empty f[8], so index 5 stays
  // in force and opcion becomes true. With a name in f[8] the index would drop to 0.
  if (f.Count() >= 10) {
    nombre_protocolo = f[8];
    opcion = f[9].ToInt() != 0;
    // A name selects the protocol by itself; without one the index does.
    if (!nombre_protocolo.IsEmpty()) indice_protocolo = 0;
  }
  dispositivo.Clear();
  if (puerto == PUERTO_RUTA) {
    if (f.Count() >= 11) dispositivo = f[10];
    // A port given by path is useless without the path, so the record falls back to no port but
    // still counts as loaded.
    if (dispositivo.IsEmpty()) puerto = puerto_actual = PUERTO_NINGUNO;
  }
  return true;
}

void TConfigPuerto::Descripcion(DString& out) const {
  // The stored name wins. The index is looked up just when there is none, and that needs an
  // installed protocol source.
  const DString device = nombre_protocolo.IsEmpty() ? g_protocols->Name(indice_protocolo) : nombre_protocolo;
  out = FormatLanguageText(LanguageText("Comunicaciones", 25).Text(), device.Text());
  out.AppendChar(' ');
  if (puerto == PUERTO_USB) {
    out.Append("USB");
  } else if (puerto == PUERTO_POR_NOMBRE) {
    out.Append(LanguageText("ZarerADE", 100));
  } else if (puerto == PUERTO_INTERNET) {
    out.Append("Internet");
  } else if (puerto == PUERTO_RUTA) {
    out.Append(dispositivo);
  } else if (puerto == PUERTO_SIMULADO) {
    out.Append(LanguageText("ZarerADE", 366));
  } else {
    out.Append("COM");
    // Serial ports count from zero here: puerto 0 is shown as COM1.
    out.AppendInt(puerto + 1);
  }
}

// ---- The port records group ----

TConfigPuertos::TConfigPuertos(TConfiguracion* owner_in)
    : Num_Puerto_Extra(1, "Com", "Num_Puerto_Extra", owner_in, -1),
      ActivateMovingMap_at_Start(1, "Com", "ActivateMovingMap_at_Start", owner_in, 0),
      owner(owner_in),
      total_puertos(1, "Com", "total_puertos", owner_in, 1) {
  Load();
}

// A record keeps the slot of its key: if config1 is missing, config2 still goes to slot 2. Slot 0
// gets a default record when nothing was loaded there, so there is a first port to work with.
void TConfigPuertos::Load() {
  const int total = total_puertos.Value();
  for (int i = 0; i < total; ++i) {
    auto* record = new TConfigPuerto(owner);
    if (record->Load(i)) puertos_.Insert(record, i);
    else delete record;
  }
  if (!puertos_.IsValidIndex(0)) puertos_.Insert(new TConfigPuerto(owner), 0);
}

// Gives the live record, so i must be a filled slot, and changes made through the reference reach
// the settings at the next Save.
TConfigPuerto& TConfigPuertos::At(int i) const { return *puertos_.At(i); }

void TConfigPuertos::Insert(TConfigPuerto* record, int i) {
  puertos_.Insert(record, i);
  Save();
}

// The copy is made before RemoveAll because the argument may be a record of this same group. Old
// texts under config1 and above stay in the settings, but Load stops at the new total of 1.
void TConfigPuertos::ReplaceAll(const TConfigPuerto& record) {
  auto* copy = new TConfigPuerto(owner);
  copy->Copia(record);
  puertos_.RemoveAll();
  puertos_.Insert(copy, 0);
  total_puertos.Set(1);
  Save();
}

void TConfigPuertos::Save() {
  const int n = puertos_.Count();
  total_puertos.Set(n);
  for (int i = 0; i < n; ++i) {
    if (puertos_.IsValidIndex(i)) {
      TConfigPuerto& record = *puertos_.At(i);
      record.owner = owner;
      record.Save(i);
    } else {
      // An empty slot still counts in the total, so its key is blanked; otherwise Load would bring
      // back the record stored there earlier.
      const DString key = ConfigKey(i);
      TstringConfig(1, "Com", key.Text(), owner, "").Set("");
    }
  }
}

// ---- Map folders ----

TCarpetasMapas::TCarpetasMapas(TConfiguracion* owner)
    : Vector<DString>(10, 10), Maps2(1, "Directorios", "Maps2", owner, "") {
  SplitFields(Maps2.Get().Text(), ";", *this);
}

void TCarpetasMapas::Save() {
  DString joined;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) joined.AppendChar(';');
    if (IsValidIndex(i)) joined.Append(*At(i));
  }
  Maps2.Set(joined);
}

// Adds cards in memory and reports whether there were new ones; saving is left to the caller.
bool Anyade_Tarjetas_Mapas(TCarpetasMapas& folders) {
  bool added = false;
  for (const std::string& card : platform::StorageCards()) {
    const DString name = FileNameOf(card.c_str());
    if (name == "iPAQ File Store") continue;
    bool known = false;
    // A card is known when its name occurs anywhere in a listed folder: "/media/SD" is skipped if
    // "/media/SD/maps" is listed. Cards added earlier in this loop count as well.
    for (int i = 0; i < folders.Count() && !known; ++i)
      known = folders.IsValidIndex(i) && folders[i].FindText(name.Text()) >= 0;
    if (known) continue;
    folders.Add(DString(card.c_str()));
    added = true;
  }
  return added;
}

// ---- Folder defaults and the start-up set-up ----

namespace {

// A folder "in the program folder": the user's copy when there is one, else the
// first data folder holding it, else the user's (to be created).
DString ProgramFolderFor(const char* name) {
  // The folders come from the system in UTF-8; paths here are 8-bit text.
  const std::string user = platform::UserFolder() + name + "/";
  if (DirectoryExists(user.c_str())) return DString(user.c_str());
  for (const std::string& data : platform::DataFolders()) {
    const std::string candidate = data + name + "/";
    if (DirectoryExists(candidate.c_str())) return DString(candidate.c_str());
  }
  return DString(user.c_str());
}

}  // namespace

// Acts just on values starting with '.'. If the folder can't be made, the setting becomes empty,
// and later calls leave it so because the '.' is gone.
void Fija_Carpeta_Defecto(TstringConfig& variable, const char* text, bool full_path) {
  if (variable.Get().CharAt(0) != '.') return;
  const DString path = full_path ? DString(text) : ProgramFolderFor(text);
  if (ParentDirExists(path.Text()) || platform::CreateDirectoryNarrow(path.Text())) variable.Set(path);
  else variable.Set("");
}

// Drops trailing slashes so callers can append "/name": "/home/u//" gives "/home/u", while a lone
// "/" is kept.
DString DocumentsFolder() {
  std::string folder = platform::DocumentsFolder();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return DString(folder.c_str());
}

namespace {

// The folder of the user's tracks, waypoints and routes under the documents folder.
DString Carpeta_Datos() { return DocumentsFolder() + "/tarvo-data"; }

}  // namespace

// Falls back to the data folder when the setting is empty or still '.', without writing that
// choice back. The documents folder is created first because the data folder lies inside it.
DString Carpeta_Tracks(const TstringConfig& carpeta) {
  const DString valor = carpeta.Get();
  if (!valor.IsEmpty() && valor.CharAt(0) != '.') return valor;
  const DString datos = Carpeta_Datos();
  platform::CreateDirectoryNarrow(DocumentsFolder().Text());  // nothing when they exist
  platform::CreateDirectoryNarrow(datos.Text());
  return datos;
}

void CreaCarpetaPuntos(TConfig& config) {
  // Tells the message in the catch block how far the set-up got; exceptions end there and don't
  // reach the caller.
  int step = 0;
  try {
    step = 1;
    Fija_Carpeta_Defecto(config.dir_icons__movingmap_2, "symbols/movingmap", false);
    Fija_Carpeta_Defecto(config.IconosBalizas_Tot_2, "symbols", false);
    Fija_Carpeta_Defecto(config.IconosBalizas_Combo_2, "symbols/garmin", false);
    Fija_Carpeta_Defecto(config.Fotos_Moviles, "pictures", false);

    step = 2;
    // The handheld always has its documents folder; a fresh Linux account may
    // not, and without it every data folder below would stay empty for good.
    const DString documents = DocumentsFolder();
    platform::CreateDirectoryNarrow(documents.Text());  // nothing when it exists
    // A list that already has folders is left alone. Cards go in before the documents folder, so
    // with a card present the first entry, which Relieves takes below, is the card; without one it
    // is documents + "/maps".
    if (config.Carpetas_Mapas.Count() == 0) {
      Anyade_Tarjetas_Mapas(config.Carpetas_Mapas);
      config.Carpetas_Mapas.Add(documents + "/maps");
      config.Carpetas_Mapas.Save();
    }
    const DString data = Carpeta_Datos();
    // The settings name the folder itself, so only its parent is checked below:
    // without this a new user's live track could never be saved.
    platform::CreateDirectoryNarrow(data.Text());  // nothing when it exists
    Fija_Carpeta_Defecto(config.Vuelos, data.Text(), true);
    Fija_Carpeta_Defecto(config.Directorios_Balizas, data.Text(), true);
    Fija_Carpeta_Defecto(config.Directorios_Rutas, data.Text(), true);

    step = 3;
    if (config.Carpetas_Mapas.IsValidIndex(0)) config.Relieves.Set(config.Carpetas_Mapas[0]);
    // Must follow the default for Vuelos, or the '.' placeholder would be copied instead of the
    // real folder.
    config.Vuelos_moving_map.CopyFrom(config.Vuelos);

    step = 5;
    Fija_Carpeta_Defecto(config.Temporal, "temp", false);
    step = 6;
    if (!ParentDirExists(config.Temporal.Get().Text())) {
      step = 7;
      // Putting '.' back makes Fija_Carpeta_Defecto act again when the stored temporary folder no
      // longer exists.
      config.Temporal.Set(".");
      step = 8;
      Fija_Carpeta_Defecto(config.Temporal, "temp", false);
    }
  } catch (...) {
    DString text("CreaCarpetaPuntos tr=");
    text.AppendInt(step);
    ShowMessage(0, text.Text(), "catch(...) ", 0);
  }
}

// ---- Recent-file lists ----

void RecentMenuUi::RemoveItem(intptr_t, int) {}
void RecentMenuUi::AppendItem(intptr_t, int, const char*, bool) {}

namespace {
// Its empty methods let the lists work with no menu on screen.
RecentMenuUi g_headless_menu;
RecentMenuUi* g_menu_ui = &g_headless_menu;
}  // namespace

void InstallRecentMenuUi(RecentMenuUi* ui) { g_menu_ui = ui ? ui : &g_headless_menu; }

// Fills exactly kEntries names, empty ones included; the other methods index all of them without
// checking.
TListaRecientes::TListaRecientes(int persist, const char* key, TConfiguracion* owner)
    : stored_(persist, "Files", key, owner, kEntries, DString()) {
  for (int i = 0; i < kEntries; ++i) nombres_.Add(stored_[i]);
}

bool TListaRecientes::Tiene_Entrada(int i) const { return nombres_.IsValidIndex(i) && !nombres_[i].IsEmpty(); }

void TListaRecientes::StoreNames() {
  for (int i = 0; i < kEntries; ++i) stored_[i] = nombres_[i];
  stored_.Save();
}

// The comparison ignores case, and a match moves up with its old spelling. From A, B, C, adding
// "c" gives C, A, B, while adding D gives D, A, B, C and pushes out the name in the last slot.
void TListaRecientes::AddFirst(const char* name) {
  for (int i = 0; i < kEntries; ++i) {
    if (CompareNoCase(nombres_[i].Text(), name) == 0) {
      if (i > 0) nombres_.Move(i, 0);
      Actualiza_Menu();
      StoreNames();
      return;
    }
  }
  // Runs from the end so that each name is copied down before it is overwritten.
  for (int i = kEntries - 1; i > 0; --i) nombres_[i] = nombres_[i - 1];
  nombres_[0] = name;
  StoreNames();
  Actualiza_Menu();
}

void TListaRecientes::Asigna_Menu(intptr_t menu, int spare, int first_id) {
  menu_ = menu;
  spare_ = spare;
  first_id_ = first_id;
  Actualiza_Menu();
}

// Item ids are first_id_ plus the slot, so the menu must reserve kEntries ids in a row. The third
// slot holding "/d/a.gpx" appears as "&3 a.gpx" with id first_id_ + 2.
void TListaRecientes::Actualiza_Menu() {
  if (menu_ == 0) return;
  for (int i = 0; i < kEntries; ++i) g_menu_ui->RemoveItem(menu_, first_id_ + i);
  bool any = false;
  for (int i = 0; i < kEntries; ++i) {
    if (nombres_[i].IsEmpty()) continue;
    DString item("&");
    item.AppendInt(i + 1);
    item.AppendChar(' ');
    item.Append(FileNameOf(nombres_[i].Text()));
    g_menu_ui->AppendItem(menu_, first_id_ + i, item.Text(), true);
    any = true;
  }
  // The placeholder uses the first slot's id, so the next refresh removes it with the rest.
  if (!any) g_menu_ui->AppendItem(menu_, first_id_, "--", false);
}

TFicherosRecientes::TFicherosRecientes(TConfiguracion* owner)
    : TListaRecientes(1, "Recent", owner),
      Last_Track(1, "Files", "Last_Track", owner, ""),
      Last_Marks(1, "Files", "Last_Marks", owner, ""),
      Last_Maps(1, "Files", "Last_Maps", owner, "") {}

void TFicherosRecientes::AddRecentFile(const char* name, const char* temp_folder) {
  if (name == nullptr || name[0] == '\0') return;
  // Only what opens again from the list: a file of a kind the program opens.
  const TFormatoFichero* formato = Formato_Fichero(name);
  if (formato == nullptr || !Tipo_Se_Abre(formato->tipo)) return;
  DString relative(name);
  // Files under the temporary folder are left out of the list; the relative path itself is not
  // used. A null or empty folder turns the test off.
  if (temp_folder && temp_folder[0] && MakeRelative(relative, temp_folder)) return;
  AddFirst(name);
  // Besides joining the list, the last track, marks and map are remembered separately; other kinds
  // go in the list alone.
  switch (formato->tipo) {
    case kFicheroTrack: Last_Track.Set(name); break;
    case kFicheroBalizas: Last_Marks.Set(name); break;
    case kFicheroMapa: Last_Maps.Set(name); break;
    default: break;
  }
}
