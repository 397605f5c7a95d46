// Polyline layers and layer sets: visibility, look-ups, marking, the layer
// definition text and the binary layer block.
#include "vector/capa_polilineas.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/filenames.h"
#include "graphics/dib_girable.h"
#include "graphics/symbol_cache.h"
#include "services/fichero.h"
#include "services/idioma.h"

namespace {

// The name's commas stand as this character in the definition text.
constexpr char kComa = static_cast<char>(172);

// Both limits are inclusive, and a limit of 0 or less is not applied. With limits 2 and 50, m = 50
// still shows and m = 50.1 does not; a layer that is switched off fails before its limits are
// looked at.
bool Dentro_Limites(const TCapaPolilineas& c, double m) {
  if (!c.Mostrada()) return false;
  if (c.mpp_maximo > 0 && m > c.mpp_maximo) return false;
  if (c.mpp_minimo > 0 && m < c.mpp_minimo) return false;
  return true;
}

// Empty fields are kept, since Lee_Linea finds its fields by position: "7,,3" gives "7", "" and
// "3", and an empty text gives one empty field. The end test sits inside the loop so that the
// terminator closes the last field too.
std::vector<DString> Divide_Comas(const char* texto) {
  std::vector<DString> campos;
  const char* inicio = texto;
  for (const char* p = texto;; ++p) {
    if (*p == ',' || *p == '\0') {
      DString campo;
      campo.Assign(inicio, static_cast<int>(p - inicio));
      campos.push_back(campo);
      if (*p == '\0') break;
      inicio = p + 1;
    }
  }
  return campos;
}

// A colour written as its unsigned decimal text, read back as those 32 bits.
uint32_t Lee_Color(const DString& s) { return static_cast<uint32_t>(std::strtoll(s.Text(), nullptr, 10)); }

}  // namespace

// ---------------------------------------------------------------- the layer

TCapaPolilineas::TCapaPolilineas(TCapasPolilineas* conjunto) : TElementoGPS(kTipoCapaPolilineas, conjunto) {
  estilo.ancho_minimo = 1;
  estilo.estilo_linea = 0;
  estilo.ancho_metros = 0.0f;
  // Taken from the set at once, because Crea_Subcapas passes it on to the sub-set, and Lee_Binario
  // calls that before Anyade sets the flag again.
  de_niveles = conjunto != nullptr && conjunto->De_Niveles();
  Pon_Flag(kFlagVisible);
}

TCapaPolilineas::~TCapaPolilineas() = default;

TCapasPolilineas* TCapaPolilineas::Crea_Subcapas() {
  // The assignment destroys an earlier sub-set, so pointers to it are dead afterwards. The layer
  // owns the new set; the caller borrows the pointer.
  subcapas_ = std::make_unique<TCapasPolilineas>(this, de_niveles);
  return subcapas_.get();
}

bool TCapaPolilineas::Visible_A_Escala(double m) const {
  // A sub-layer shows only while every layer above it shows.
  for (const TElementoGPS* e = this; e != nullptr;) {
    if (!Dentro_Limites(*static_cast<const TCapaPolilineas*>(e), m)) return false;
    // Layers and sets alternate upwards, so each step passes over the set between two layers. A
    // set without a parent, or whose parent is not a layer, ends the walk; this also keeps the
    // cast above valid.
    const TElementoGPS* conjunto = e->Padre();
    e = conjunto != nullptr && conjunto->Padre() != nullptr && conjunto->Padre()->Tipo() == kTipoCapaPolilineas
            ? conjunto->Padre()
            : nullptr;
  }
  return true;
}

bool TCapaPolilineas::Estilo_Visible(double m, TEstiloPolilinea& e) const {
  if (!Visible_A_Escala(m)) return false;
  // Copied field by field so that the caller's other members, such as elevacion, keep their
  // values; assigning the whole style would overwrite them.
  e.opacidad_relleno = estilo.opacidad_relleno;
  e.color = estilo.color;
  e.color_2 = estilo.color_2;
  e.estilo_relleno = estilo.estilo_relleno;
  e.estilo_linea = estilo.estilo_linea;
  e.ancho_minimo = estilo.ancho_minimo;
  e.ancho_metros = estilo.ancho_metros;
  e.simbolo = estilo.simbolo;
  return true;
}

// The layer's own name wins; without one the id is looked up in the table. A nameless layer with
// the default id 9000 gets text 18 of "Layers", and an id that is not in the table leaves the name
// empty.
DString& TCapaPolilineas::Retorna_Nombre(DString& out) {
  out = Nombre();
  if (!out.IsEmpty()) return out;
  // The default names of the known ids.
  static const int kIds[][2] = {
      {101, 1},    {1000, 0},   {3000, 2},   {3001, 3},   {3002, 4},   {3010, 5},   {3020, 6},
      {3030, 7},   {3040, 9},   {3050, 10},  {3060, 11},  {3070, 12},  {3090, 8},   {4000, 13},
      {5000, 14},  {6000, 15},  {7000, 16},  {8001, 17},  {9000, 18},  {10000, 19}, {10010, 20},
      {10020, 21}, {10031, 22}, {10032, 23}, {10033, 24}, {10034, 25}, {10040, 26}, {10050, 27},
      {10060, 28}, {11000, 29}, {12000, 30}, {13000, 31}, {15000, 32}, {16000, 33}};
  for (const auto& par : kIds)
    if (par[0] == id) out = LanguageText("Layers", par[1]);
  return out;
}

// The condition is the same as in Anyade_Hijos, so the count agrees with the children listed
// there; change both together.
int TCapaPolilineas::Num_Hijos() { return subcapas_ && mostrar_subcapas ? subcapas_->Num_Capas() : 0; }

// Fields go by position, and shorter lines are accepted in steps: 2, 10, 12 and 15 fields, then
// one at a time up to 19. A line of 11 fields sets the first ten and ignores the last; what a line
// lacks keeps the value it had. The number after "Layer" is not used.
bool TCapaPolilineas::Lee_Linea(const DString& linea, const char* carpeta) {
  const int igual = linea.FindChar('=');
  if (igual < 0) return false;
  const std::vector<DString> c = Divide_Comas(linea.Text() + igual + 1);
  const size_t n = c.size();
  if (n < 2) return false;
  // An empty first field leaves the id alone, which is 9000 on a new layer.
  if (!c[0].IsEmpty()) id = c[0].ToInt();
  DString nombre = c[1];
  // Undoes the swap made by Guarda_Capas. It has to follow the split, or a comma in the name would
  // shift the later fields.
  for (int i = 0; i < nombre.Length(); ++i)
    if (nombre.At(i) == kComa) nombre.At(i) = ',';
  nombre.TrimBlanks();
  Pon_Nombre(nombre.Text());
  if (n >= 10) {
    estilo.color = Lee_Color(c[2]);
    estilo.color_2 = Lee_Color(c[3]);
    Pon_Mostrada(c[4].ToInt() != 0);
    mpp_maximo = c[5].ToDouble();
    estilo.opacidad_relleno = static_cast<float>(c[6].ToDouble());
    estilo.estilo_relleno = static_cast<int8_t>(c[7].ToInt());
    estilo.ancho_minimo = static_cast<int>(c[8].ToDouble());
    estilo.ancho_metros = static_cast<float>(c[9].ToDouble());
  }
  if (n >= 12) {
    mpp_minimo = c[10].ToDouble();
    fichero_simbolo = c[11];
    Carga_Simbolo(carpeta);
  }
  if (n >= 15) {
    estilo.estilo_linea = static_cast<int16_t>(c[12].ToInt());
    edicion = static_cast<uint8_t>(c[13].ToInt());
    valor_1116 = static_cast<float>(c[14].ToDouble());
  }
  if (n > 15) tipo_global = c[15].ToInt();
  if (n > 16) flag_1118 = static_cast<uint8_t>(c[16].ToInt());
  if (n > 17) num_polilineas = c[17].ToInt();
  if (n > 18) mostrar_subcapas = c[18].ToInt() != 0;
  return true;
}

// When no file is found, estilo.simbolo stays as it was and fichero_simbolo is kept, so the name
// is still written on the next save. Without a folder the search is left to Fichero_Simbolo.
void TCapaPolilineas::Carga_Simbolo(const char* carpeta) {
  if (fichero_simbolo.IsEmpty()) return;
  DString fichero;
  if (carpeta != nullptr) {
    fichero = JoinPath(carpeta, fichero_simbolo.Text());
    fichero += ".bmp";
    if (!FileExists(fichero.Text())) return;
  } else if (!Fichero_Simbolo(fichero_simbolo.Text(), fichero)) {
    return;
  }
  estilo.simbolo = Busca_o_Carga_Simbolo(fichero.Text());
}

// The order and the version tests must match Lee_Binario step by step, since the record holds no
// tags or lengths. The part without a test takes 4 + 4 + 4 + 1 + 8 = 21 bytes, the minimum that
// the set's reader counts on. Version 10 has no step here: it adds the marked id at the end of the
// set's block.
void TCapaPolilineas::Guarda_Binario(TFicheroQJX& f, int v) const {
  f.WriteInt(id).WriteUInt(estilo.color).WriteUInt(estilo.color_2).WriteChar(Mostrada() ? 1 : 0);
  f.WriteDouble(mpp_maximo);
  if (v > 1) f.WriteText(Nombre());
  if (v > 2) f.WriteDouble(estilo.opacidad_relleno);
  if (v > 3) f.WriteChar(static_cast<char>(estilo.estilo_relleno));
  // The width is stored as its low byte and read back as signed: -1 goes out as 0xFF and returns
  // as -1, so widths from -128 to 127 survive.
  if (v > 4) f.WriteChar(static_cast<char>(estilo.ancho_minimo & 0xFF)).WriteDouble(estilo.ancho_metros);
  if (v > 5) f.WriteShort(estilo.estilo_linea);
  if (v > 6) f.WriteDouble(mpp_minimo).WriteText(fichero_simbolo);
  if (v > 7) f.WriteChar(static_cast<char>(edicion));
  if (v > 8) f.WriteFloat(valor_1116);
  if (v > 10) f.WriteInt(tipo_global);
  if (v > 11) {
    f.WriteChar(subcapas_ ? 1 : 0);
    if (subcapas_) subcapas_->Guarda_Binario(f);
  }
  if (v > 12) f.WriteChar(static_cast<char>(flag_1118));
  if (v > 13) f.WriteChar(mostrar_subcapas ? 1 : 0);
}

// Fields newer than version v keep their defaults. Stream errors are tested where a value steers
// the reading, and once more at the end for the rest. After false the layer may be half filled,
// and the set's reader deletes it.
bool TCapaPolilineas::Lee_Binario(TFicheroQJX& f, int v, DString& error, const char* carpeta, int profundidad) {
  char byte = 0;
  f.ReadInt32(id).ReadUInt32(estilo.color).ReadUInt32(estilo.color_2).ReadChar(byte).ReadDouble(mpp_maximo);
  Pon_Mostrada(byte != 0);
  if (v > 1) {
    DString nombre;
    f.ReadString(nombre);
    Pon_Nombre(nombre.Text());
  }
  if (v > 2) {
    double opacidad = 0;
    f.ReadDouble(opacidad);
    estilo.opacidad_relleno = static_cast<float>(opacidad);
  }
  if (v > 3) {
    f.ReadChar(byte);
    estilo.estilo_relleno = static_cast<int8_t>(byte);
  }
  if (v > 4) {
    double metros = 0;
    f.ReadChar(byte).ReadDouble(metros);
    estilo.ancho_minimo = static_cast<signed char>(byte);
    estilo.ancho_metros = static_cast<float>(metros);
  }
  if (v > 5) f.ReadShort(estilo.estilo_linea);
  if (v > 6) {
    f.ReadDouble(mpp_minimo).ReadString(fichero_simbolo);
    if (!f.HasError()) Carga_Simbolo(carpeta);
  }
  if (v > 7) {
    f.ReadChar(byte);
    edicion = static_cast<uint8_t>(byte);
  }
  if (v > 8) f.ReadFloat(valor_1116);
  if (v > 10) f.ReadInt32(tipo_global);
  if (v > 11) {
    f.ReadChar(byte);
    // Tested before the byte is used, because it decides whether a whole nested block follows.
    if (f.HasError()) {
      error = f.ErrorText();
      return false;
    }
    // The outermost set has depth 0, so sets down to depth 16 are read, and a layer in one of
    // depth 16 may not open another. Without the bound a damaged file could drive the recursion
    // until the stack runs out.
    if (byte != 0) {
      // Blocks nested deeper than any map needs are damage, not data.
      if (profundidad >= kProfundidadMaxima) {
        error = "Damaged layer block: sub-layers nested too deep";
        return false;
      }
      if (!Crea_Subcapas()->Lee_Binario(f, error, carpeta, profundidad + 1)) return false;
    }
  }
  if (v > 12) {
    f.ReadChar(byte);
    flag_1118 = static_cast<uint8_t>(byte);
  }
  if (v > 13) {
    f.ReadChar(byte);
    mostrar_subcapas = byte != 0;
  }
  if (f.HasError()) {
    error = f.ErrorText();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the set

TCapasPolilineas::TCapasPolilineas(TElementoGPS* padre, bool niveles)
    : TElementoGPS(kTipoCapasPolilineas, padre), capas_(50, 50, true), niveles_(niveles) {}

TCapasPolilineas::~TCapasPolilineas() = default;

// A layer brought from another set takes on this set's parent link and level flag;
// Visible_A_Escala climbs through that link. Ids are not compared, so duplicates can enter, and
// the look-ups then stop at the first.
int TCapasPolilineas::Anyade(TCapaPolilineas* capa) {
  capa->Pon_Padre(this);
  capa->de_niveles = niveles_;
  return capas_.Insert(capa);
}

void TCapasPolilineas::Vacia() { capas_.RemoveAll(); }

// The first layer with the id decides. Since an unknown id also answers true, the result does not
// tell whether a layer was found.
bool TCapasPolilineas::Estilo_Capa(double m, int id, TEstiloPolilinea& e) const {
  for (int i = 0; i < capas_.Count(); ++i)
    if (capas_.At(i)->id == id) return capas_.At(i)->Estilo_Visible(m, e);
  return true;
}

bool TCapasPolilineas::Capa_Visible(double m, int id) const {
  for (int i = 0; i < capas_.Count(); ++i)
    if (capas_.At(i)->id == id) return capas_.At(i)->Visible_A_Escala(m);
  return true;
}

// With layer 1 holding sub-layer 5 and a second top layer also numbered 5, a search for 5 returns
// the sub-layer, because a sub-set is searched before the next layer.
TCapaPolilineas* TCapasPolilineas::Busca_Capa(int id) const {
  for (int i = 0; i < capas_.Count(); ++i) {
    TCapaPolilineas* c = capas_.At(i);
    if (c->id == id) return c;
    if (c->Subcapas() != nullptr)
      if (TCapaPolilineas* s = c->Subcapas()->Busca_Capa(id)) return s;
  }
  return nullptr;
}

// Compares the stored names, not the default texts that Retorna_Nombre gives to nameless layers. A
// nested search that answers 0 lets the loop go on to the next layer.
int TCapasPolilineas::Busca_Por_Nombre(const char* nombre) const {
  for (int i = 0; i < capas_.Count(); ++i) {
    TCapaPolilineas* c = capas_.At(i);
    if (c->Nombre().Compare(nombre) == 0) return c->id;
    if (c->Subcapas() != nullptr)
      if (int id = c->Subcapas()->Busca_Por_Nombre(nombre)) return id;
  }
  return 0;
}

// Null colours keep the style's own defaults. The answer is the position in the set, not the id;
// Busca_o_Crea_Capa needs it to name the new layer.
int TCapasPolilineas::Anyade_Capa(int id, bool mostrada, double mpp_maximo, const uint32_t* color,
                                  const uint32_t* color_2, float opacidad) {
  auto* c = new TCapaPolilineas(this);
  c->id = id;
  c->Pon_Mostrada(mostrada);
  c->mpp_maximo = mpp_maximo;
  if (color != nullptr) c->estilo.color = *color;
  if (color_2 != nullptr) c->estilo.color_2 = *color_2;
  c->estilo.opacidad_relleno = opacidad;
  return Anyade(c);
}

int TCapasPolilineas::Busca_o_Crea_Capa(const char* nombre, bool mostrada, double mpp_maximo, const uint32_t* color,
                                        const uint32_t* color_2, float opacidad, int id) {
  // A layer already there is returned as it stands, without applying the other arguments.
  // Sub-layers are not searched.
  for (int i = 0; i < capas_.Count(); ++i)
    if (capas_.At(i)->Nombre().Compare(nombre) == 0) return capas_.At(i)->id;
  // A negative id asks for a number: with three layers in the set the new one gets 4.
  if (id < 0) id = capas_.Count() + 1;
  const int i = Anyade_Capa(id, mostrada, mpp_maximo, color, color_2, opacidad);
  capas_.At(i)->Pon_Nombre(nombre);
  return id;
}

void TCapasPolilineas::Desmarca_Todas() {
  for (int i = 0; i < capas_.Count(); ++i) {
    capas_.At(i)->marcada = false;
    if (capas_.At(i)->Subcapas() != nullptr) capas_.At(i)->Subcapas()->Desmarca_Todas();
  }
}

// Unmarking reaches this set and those below it, not those above, so a single mark in the whole
// tree needs the call to be made on the outermost set. Null just clears the marks.
void TCapasPolilineas::Marca_Capa(TCapaPolilineas* capa) {
  Desmarca_Todas();
  if (capa == nullptr) return;
  capa->marcada = true;
  capa->Pon_Mostrada(true);
}

int TCapasPolilineas::Busca_Capa_Marcada(bool primera, bool en_subcapas) const {
  for (int i = 0; i < capas_.Count(); ++i) {
    const TCapaPolilineas* c = capas_.At(i);
    if (c->marcada) return c->id;
    if (en_subcapas && c->Subcapas() != nullptr) {
      // Asks with false whatever the caller wanted: otherwise the first sub-set without a mark
      // would answer with its first layer and end the search too early.
      const int id = c->Subcapas()->Busca_Capa_Marcada(false, true);
      if (id != -1) return id;
    }
  }
  // The fallback on an empty set is 0, while a search without fallback answers -1.
  if (primera) return capas_.Count() > 0 ? capas_.At(0)->id : 0;
  return -1;
}

bool TCapasPolilineas::Quita_Capa(TCapaPolilineas* capa) {
  const int i = capas_.IndexOf(capa);
  if (i < 0) return false;
  capas_.RemoveAt(i);
  return true;
}

// Tries the set's own layers and then goes down, stopping at the first set that holds the layer.
bool TCapasPolilineas::Borra_Capa(TCapaPolilineas* capa) {
  if (Quita_Capa(capa)) return true;
  for (int i = 0; i < capas_.Count(); ++i)
    if (capas_.At(i)->Subcapas() != nullptr && capas_.At(i)->Subcapas()->Borra_Capa(capa)) return true;
  return false;
}

void TCapasPolilineas::Anyade_Hijos(TListaElementos& lista, int) {
  for (int i = 0; i < capas_.Count(); ++i) lista.Insert(capas_.At(i));
}

bool TCapasPolilineas::Contiene(const TElementoGPS* e) {
  if (e == this) return true;
  for (int i = 0; i < capas_.Count(); ++i) {
    TCapaPolilineas* c = capas_.At(i);
    if (c == e || (c->Subcapas() != nullptr && c->Subcapas()->Contiene(e))) return true;
  }
  return false;
}

bool TCapasPolilineas::Quita_Hijo(TElementoGPS* hijo) {
  // Finds the set's own layers and no deeper ones; a sub-layer is taken out through the layer
  // above it, which forwards the call to its sub-set.
  const int i = capas_.IndexOf(hijo);
  if (i < 0) return false;
  capas_.Extract(i);
  return true;
}

// ---- The layer definition text ----

// One line of the definition text, written as it stands whatever the file's mode.
static void Escribe_Linea(TFicheroQJX& f, const DString& linea) {
  f.WriteBlock(linea.Text(), linea.Length());
  f.WriteBlock("\r\n", 2);
}

// A sub-block follows its owner's line directly, since Lee_Capas_Bloque gives a block to the last
// layer read. At n = 0 the tags have no indent and the layer lines two spaces; the sub-block runs
// at n = 2, so its tags have four.
void TCapasPolilineas::Guarda_Capas(TFicheroQJX& f, int n) const {
  const std::string sangria(static_cast<size_t>(2 * n), ' ');
  DString linea;
  linea.Format("%s<Layers>", sangria.c_str());
  Escribe_Linea(f, linea);
  for (int i = 0; i < capas_.Count(); ++i) {
    const TCapaPolilineas& c = *capas_.At(i);
    // A copy, so the layer itself keeps its commas.
    DString nombre = c.Nombre();
    for (int k = 0; k < nombre.Length(); ++k)
      if (nombre.At(k) == ',') nombre.At(k) = kComa;
    const TEstiloPolilinea& e = c.estilo;
    // Decimals are kept to four places: a limit of 1.23456 is written as 1.2346. Lee_Linea reads
    // these values by position, so the order is fixed and a new one can only go at the end.
    linea.Format("%s  Layer%d=%d,%s,%u,%u,%d,%.4f,%.4f,%d,%d,%.4f,%.4f,%s,%d,%d,%.4f,%d,%d,%d,%d", sangria.c_str(), i,
             c.id, nombre.Text(), e.color, e.color_2, c.Mostrada() ? 1 : 0, c.mpp_maximo,
             static_cast<double>(e.opacidad_relleno), e.estilo_relleno, e.ancho_minimo,
             static_cast<double>(e.ancho_metros), c.mpp_minimo, c.fichero_simbolo.Text(), e.estilo_linea, c.edicion,
             static_cast<double>(c.valor_1116), c.tipo_global, c.flag_1118, c.num_polilineas,
             c.mostrar_subcapas ? 1 : 0);
    Escribe_Linea(f, linea);
    if (c.Subcapas() != nullptr) c.Subcapas()->Guarda_Capas(f, n + 2);
  }
  linea.Format("%s</Layers>", sangria.c_str());
  Escribe_Linea(f, linea);
}

void TCapasPolilineas::Lee_Capas(TFicheroQJX& f, const char* carpeta) { Lee_Capas_Bloque(f, carpeta, 0); }

// False means that the nesting went too deep; it is passed up through the levels and ends the
// whole reading, and layers read until then stay in their sets.
bool TCapasPolilineas::Lee_Capas_Bloque(TFicheroQJX& f, const char* carpeta, int profundidad) {
  Vacia();
  TCapaPolilineas* ultima = nullptr;
  DString linea;
  for (;;) {
    // Cleared first so that the end of the file, where nothing more comes, shows as an empty line
    // and ends the loop. An empty line inside a block ends it as well.
    linea.Clear();
    f.ReadLine(linea);
    linea.TrimBlanks();
    if (linea.IsEmpty() || linea.Compare("</Layers>") == 0) return true;
    if (linea.Compare("<Layers>") == 0) {
      // Before the first layer the tag is the opening of the set's own block; a later one opens
      // the sub-layers of the last layer read.
      if (ultima == nullptr) continue;
      // Deeper blocks than any map needs are read past, not followed.
      if (profundidad >= TCapaPolilineas::kProfundidadMaxima) return false;
      if (!ultima->Crea_Subcapas()->Lee_Capas_Bloque(f, carpeta, profundidad + 1)) return false;
      continue;
    }
    const int igual = linea.FindChar('=');
    if (igual <= 0 || linea.CharAt(0) != 'L') continue;
    auto* c = new TCapaPolilineas(this);
    if (c->Lee_Linea(linea, carpeta)) {
      Anyade(c);
      ultima = c;
    } else {
      delete c;
    }
  }
}

// ---- The binary layer block ----

void TCapasPolilineas::Guarda_Binario(TFicheroQJX& f) const {
  f.WriteInt(kVersionBinaria).WriteInt(capas_.Count());
  for (int i = 0; i < capas_.Count(); ++i) capas_.At(i)->Guarda_Binario(f, kVersionBinaria);
  // Sub-layers are searched too, so the outermost block can carry the mark of a layer deep down;
  // without a mark -1 is written.
  f.WriteInt(Busca_Capa_Marcada(false, true));
}

bool TCapasPolilineas::Lee_Binario(TFicheroQJX& f, DString& error, const char* carpeta, int profundidad) {
  int32_t version = 0, n = 0;
  f.ReadInt32(version);
  if (f.HasError()) {
    error = f.ErrorText();
    return false;
  }
  // Refused before Vacia, so the set keeps its layers when the block is of a higher version.
  // Failures further down leave it with what was read so far.
  if (version >= 15) {
    error = " _c1 ";
    error += LanguageText("ZarerADE", 49);
    return false;
  }
  Vacia();
  // A negative count becomes huge in the unsigned test: -1 turns into 4294967295 and exceeds
  // kMaxCapas. The size test multiplies in 64 bits so that it cannot overflow; ten layers need at
  // least 210 more bytes.
  f.ReadInt32(n);
  // The smallest record is 21 bytes: a count the rest of the file cannot
  // hold is damage.
  if (f.HasError() || static_cast<uint32_t>(n) > kMaxCapas || static_cast<int64_t>(n) * 21 > f.Size() - f.Tell()) {
    error = f.HasError() ? f.ErrorText() : DString("Damaged layer block: too many layers");
    return false;
  }
  for (int i = 0; i < n; ++i) {
    auto* c = new TCapaPolilineas(this);
    if (!c->Lee_Binario(f, version, error, carpeta, profundidad)) {
      delete c;
      return false;
    }
    Anyade(c);
  }
  if (version > 9) {
    int32_t marcada = -1;
    f.ReadInt32(marcada);
    if (f.HasError()) {
      error = f.ErrorText();
      return false;
    }
    // Runs after the nested blocks have set their own marks, so the outer id prevails. Marca_Capa
    // also switches the layer on, even if its record said hidden.
    if (TCapaPolilineas* c = Busca_Capa(marcada)) Marca_Capa(c);
  }
  return true;
}

// ---- Element operations ----

void TCapaPolilineas::Anyade_Hijos(TListaElementos& lista, int flag) {
  if (subcapas_ && mostrar_subcapas) subcapas_->Anyade_Hijos(lista, flag);
}

void TCapaPolilineas::Retorna_Icono(int& icono, DString& fichero) {
  // A symbol replaces the icon number: -1 goes with the file name in fichero. Without a symbol
  // fichero stays as the caller gave it.
  icono = marcada ? 12 : 6;
  if (estilo.simbolo != nullptr) {
    icono = -1;
    fichero = estilo.simbolo->FileName();
  }
}

void TCapaPolilineas::Marca_Modificado() {
  if (Padre() != nullptr && Padre()->Anyade_Elemento(this, 0)) return;
  TElementoGPS::Marca_Modificado();
}

bool TCapaPolilineas::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  if (de_niveles || item == nullptr) return false;
  const int t = item->Tipo();
  if (soltar && (t == kTipoTrack || t == kTipoBaliza || t == kTipoBalizas)) return true;
  // With soltar a layer is taken only from another set; without it the parent does not matter.
  return t == kTipoCapaPolilineas && (!soltar || item->Padre() != Padre());
}

bool TCapaPolilineas::Quita_Hijo(TElementoGPS* hijo) { return subcapas_ && subcapas_->Quita_Hijo(hijo); }

bool TCapaPolilineas::Mueve_Hijo(TElementoGPS* hijo, int desplazamiento) {
  return subcapas_ && subcapas_->Mueve_Hijo(hijo, desplazamiento);
}

DString& TCapasPolilineas::Retorna_Nombre(DString& out) {
  out = niveles_ ? LanguageText("Menu", 136) : LanguageText("Mapas", 157);
  return out;
}

DString& TCapasPolilineas::Retorna_Fichero_Guardar(DString& out) {
  // The dot counts only after the last slash: "a/roads.map" becomes "a/roads.qlay", while
  // "maps/v1.2/roads" keeps its folder and becomes "maps/v1.2/roads.qlay".
  const int punto = Nombre().ReverseFind('.');
  out = Nombre();
  if (punto > Nombre().ReverseFind('/')) out.Assign(Nombre().Text(), punto);
  out += ".qlay";
  return out;
}

bool TCapasPolilineas::Guarda_Como(const char* fichero, DString& error, TMonitorProc*) {
  // Checked before opening, so a path with another extension is not touched.
  if (!HasExtension(fichero, "qlay")) {
    error = LanguageText("Mapas", 24);
    error += " ";
    error += fichero;
    return false;
  }
  TFicheroQJX f;
  if (!f.Abre(fichero, TFicheroQJX::kWrite | TFicheroQJX::kBinary | TFicheroQJX::kSafeSave)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), fichero);
    return false;
  }
  Guarda_Capas(f, 0);
  // The close can fail after the lines were written, so its answer decides whether the save
  // succeeded.
  if (!f.Close()) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), fichero);
    return false;
  }
  return true;
}

// A stream in text mode asks for the layer text, which its owner writes and
// reads itself (the map definition text): the binary block stays out of it.
bool TCapasPolilineas::Guarda_Stream(TFicheroQJX& f) {
  if ((f.Flags() & TFicheroQJX::kText) != 0) return true;
  Guarda_Binario(f);
  return !f.HasError();
}

bool TCapasPolilineas::Lee_Stream(TFicheroQJX& f) {
  if ((f.Flags() & TFicheroQJX::kText) != 0) return false;
  // The text is dropped, as this interface answers just true or false.
  DString error;
  return Lee_Binario(f, error, nullptr);
}

void TCapasPolilineas::Retorna_Icono(int& icono, DString& fichero) {
  icono = 6;
  fichero.Clear();
}

bool TCapasPolilineas::Acepta_Elemento(TElementoGPS* item, bool soltar) {
  if (niveles_ || item == nullptr) return false;
  if (item->Tipo() == kTipoCapasPolilineas) return soltar;
  return item->Tipo() == kTipoCapaPolilineas && item->Padre() != this;
}

bool TCapasPolilineas::Mueve_Hijo(TElementoGPS*, int desplazamiento) {
  return !niveles_ && desplazamiento == 0 && capas_.Count() > 1;
}
