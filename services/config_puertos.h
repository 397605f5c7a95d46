#pragma once
// The settings that do not fit one typed variable: the saved connections of the
// GPS sources (one comma-separated record per source), the map folder list and
// the start-up folder set-up, and the recent-file lists of the menus.
#include <cstdint>

#include "core/containers.h"
#include "core/dstring.h"
#include "services/config_vars.h"
#include "services/numeros_puerto.h"

class TConfig;

// The names of the device protocols, supplied by the device layer once it exists.
class ProtocolNameSource {
 public:
  virtual ~ProtocolNameSource() = default;
  // The name of protocol `index`; container error 7 (out of range) or 8 (empty slot).
  virtual DString Name(int index) const = 0;
};
// Installs the device layer's list (not owned); null restores the empty list.
void InstallProtocolNames(const ProtocolNameSource* names);

// The saved configuration of one connection, stored as "config" + i of section
// "Com": "1", port, protocol index, baud rate, first and second auxiliary port,
// device datum, protocol value (one decimal), protocol name, option flag, and
// for a serial device kept by its name (port PUERTO_RUTA) its path, last, so
// that a comma in it costs nothing.
class TConfigPuerto {
 public:
  explicit TConfigPuerto(TConfiguracion* owner = nullptr);
  // Copies every field, the owner included.
  void Copia(const TConfigPuerto& other);
  // Writes the stored form as "config" + i; nothing when it is unchanged or the
  // record has no owner.
  void Save(int i) const;
  // Reads "config" + i; false (record unchanged) when it is empty or has fewer than
  // 8 fields. Fields are positional: an empty protocol name keeps its place. A
  // PUERTO_RUTA record without a path is read as no port.
  bool Load(int i);
  // The display text: the device name through entry 25 of "Comunicaciones", a
  // blank and "USB", "Internet", the by-name text, the device path, the
  // simulated receiver's text or "COM" + (port + 1).
  void Descripcion(DString& out) const;
  // The stored form.
  DString StoredText() const;

  TConfiguracion* owner;
  int32_t puerto = 0;
  int32_t indice_protocolo = 0;   // used only while the protocol name is empty
  int32_t puerto_actual = -1;     // the port really in use; never stored
  int32_t baudios = -1;           // negative: the protocol's own speed
  DString texto;                  // carried along; never stored
  int32_t puerto_aux1 = -2;       // -2: none
  int32_t puerto_aux2 = -2;
  int32_t datum = 0;              // index into the datum list
  double valor_protocolo = 0.0;   // the altitude offset of the device, metres
  DString nombre_protocolo;       // when not empty it selects the protocol
  bool opcion = true;             // the geoid correction flag
  DString dispositivo;            // the device path of port PUERTO_RUTA, else empty
};

// The port records of the settings. Record 0 always exists after construction.
class TConfigPuertos {
 public:
  explicit TConfigPuertos(TConfiguracion* owner);

  TintConfig Num_Puerto_Extra;
  TboolConfig ActivateMovingMap_at_Start;  // connect the first GPS source at start
  TConfiguracion* owner;
  TintConfig total_puertos;

  // Record i: container error 7 when i is out of range, 8 when the slot is empty.
  TConfigPuerto& At(int i) const;
  // Slot i exists and holds a record.
  bool Existe(int i) const { return puertos_.IsValidIndex(i); }
  // Slots, empty ones included.
  int Count() const { return puertos_.Count(); }
  // Takes the record and inserts it at i (i < 0 appends; past the end the list
  // grows with empty slots; an occupied slot moves up), then saves the group.
  void Insert(TConfigPuerto* record, int i);
  // A copy of the record becomes the only one; then saves the group.
  void ReplaceAll(const TConfigPuerto& record);
  // total_puertos = Count(); every slot is written ("" for an empty one). Records
  // stored beyond the new count stay in the store, unread.
  void Save();

 private:
  void Load();
  VectorP<TConfigPuerto> puertos_{5, 5, true};
};

// The map folders, stored in "Maps2" of "Directorios" joined with ";".
class TCarpetasMapas : public Vector<DString> {
 public:
  explicit TCarpetasMapas(TConfiguracion* owner);
  TstringConfig Maps2;
  void Save();
};

// Adds the storage-card folders to the map folder list (not saved); true when one
// was added.
bool Anyade_Tarjetas_Mapas(TCarpetasMapas& folders);

// Gives a folder setting still at its "." default a real folder: the text itself
// (full_path) or the program folder + text + "/"; the setting becomes that path
// when its folder part exists or it can be created, else the empty text.
void Fija_Carpeta_Defecto(TstringConfig& variable, const char* text, bool full_path);

// The start-up folder set-up: symbol folders, the map folder list (storage cards
// and the documents folder + "/maps" when empty), the data folders under the
// documents folder, the relief and live-track folders and the temporary folder.
void CreaCarpetaPuntos(TConfig& config);

// The user's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents), no trailing '/'.
DString DocumentsFolder();

// The folder a track is saved into by the setting `carpeta`: the setting itself,
// or, when it is empty or still its "." default, the data folder the start-up
// gives the track settings (made when missing), never the working folder.
DString Carpeta_Tracks(const TstringConfig& carpeta);

// The menu calls of a recent-file list; the window system installs its own
// (headless: no menus).
class RecentMenuUi {
 public:
  virtual ~RecentMenuUi() = default;
  virtual void RemoveItem(intptr_t menu, int command_id);
  // A disabled item is the placeholder of an empty list: there is nothing to open.
  virtual void AppendItem(intptr_t menu, int command_id, const char* text, bool enabled);
};
// Installs `ui` (not owned); null restores the headless one.
void InstallRecentMenuUi(RecentMenuUi* ui);

// One recent-file list: 10 names, entry 0 the most recent, an empty entry a free
// place; stored in section "Files" under its key.
class TListaRecientes {
 public:
  static constexpr int kEntries = 10;

  TListaRecientes(int persist, const char* key, TConfiguracion* owner);

  // Puts the name first: an entry equal to it ignoring case moves to the front
  // with the text it had; otherwise the others move down and the tenth is dropped.
  // The list is stored and its menu rebuilt.
  void AddFirst(const char* name);
  // Entry i exists and is not empty.
  bool Tiene_Entrada(int i) const;
  const DString& Entrada(int i) const { return nombres_[i]; }
  // Attaches a popup menu (items first_id + i) and rebuilds its items.
  void Asigna_Menu(intptr_t menu, int spare, int first_id);
  // Items "&<i+1> <file name>" for the non-empty entries, or "--" when there are none.
  void Actualiza_Menu();

  const TVecConfig<DString>& Stored() const { return stored_; }

 private:
  void StoreNames();

  Vector<DString> nombres_{10, 5};
  TVecConfig<DString> stored_;
  intptr_t menu_ = 0;
  int spare_ = 0;
  int first_id_ = 0;
};

// The recent files of the file menu (key "Recent", menu ids 510 to 519) and the
// last file opened of each kind.
class TFicherosRecientes : public TListaRecientes {
 public:
  static constexpr int kFirstMenuId = 510;

  explicit TFicherosRecientes(TConfiguracion* owner);
  TstringConfig Last_Track;
  TstringConfig Last_Marks;
  TstringConfig Last_Maps;

  // Records an opened file, unless its extension is none or one of the kinds
  // never listed, or it lies inside `temp_folder`.
  void AddRecentFile(const char* name, const char* temp_folder);
};
