/*
 * Keeps the list of files attached to an element and converts it to and from the lines of
 * waypoint, track and IGC files. A line read is matched by prefix, split into fields, appended,
 * and its path then looked up in the folder of the owner's file, so the owner needs its file name
 * before lines are read. Each attachment points back to its list to find that owner. Searches go
 * by stored kind, by extension or by both, depending on the query. The list also carries times or
 * distances that are consumed from the front.
 */
#include "elements/fitxcont.h"

#include <vector>

#include "core/dstring_parse.h"
#include "core/filenames.h"
#include "elements/campos.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "platform/files.h"
#include "services/fichero.h"

namespace {

constexpr int kCampoRuta = 2701;
constexpr int kCampoDescripcion = 2702;
constexpr int kCampoAccion = 2801;

// Commands of an attachment's menu: open, delete and the element's properties.
constexpr int kMenuAdjunto[] = {151, 2000, 2001};

// The IGC L-record prefixes (12 characters each), then the file-line prefixes.
constexpr const char* kPrefijosIGC[] = {"LXQV     TRA", "LXQV     TTA", "LTARVOLINTRA"};
// Lee_Linea compares and strips exactly this many characters, so each prefix in the table must
// have this length.
constexpr int kLargoPrefijoIGC = 12;

bool Tiene_Extension_De(const TFitxCont& f, const char* extension) {
  return HasExtension(f.Ruta().Text(), extension);
}

}  // namespace

const char* Extensiones_Tipo_Fitx(int tipo) {
  switch (tipo) {
    case kFitxSonido: return "wav;ogg";
    case kFitxImagen: return "jpg;bmp;gif;png";
    case kFitxPrograma: return "exe";
    case kFitxModelo3D: return "3di;3ds";
    case kFitxDocumento: return "htm;html;doc;psw;pxl;mp3";
    case kFitxVideo: return "avi;wmv;mpg;mpeg;asf;vob";
    default: return nullptr;
  }
}

// ---- TFitxCont ----

TFitxCont::TFitxCont(TVecFitxCont* l, TElementoGPS* padre) : TElementoGPS(kTipoItem, padre), lista(l) {}

TFitxCont::~TFitxCont() = default;

DString TFitxCont::Extension() const { return ExtensionOf(Ruta().Text()); }

int TFitxCont::Tipo_Efectivo() const {
  // A stored kind wins over the extension. With kind 0, "cima.JPG" matches "jpg" ignoring case and
  // gives kFitxImagen (2); "notas.txt" is in no list and gives 0.
  if (tipo != kFitxPorExtension) return tipo;
  const DString ext = Extension();
  for (int t : {kFitxSonido, kFitxImagen, kFitxPrograma, kFitxModelo3D, kFitxDocumento, kFitxVideo}) {
    Vector<DString> lista_ext;
    // Every kind in the loop has an extension list, so the null that Extensiones_Tipo_Fitx can
    // return does not reach the split.
    SplitFields(Extensiones_Tipo_Fitx(t), ";", lista_ext);
    for (int i = 0; i < lista_ext.Count(); ++i)
      if (ext.EqualsNoCase(*lista_ext.At(i))) return t;
  }
  return kFitxPorExtension;
}

bool TFitxCont::Es_Programa() const { return tipo == kFitxPrograma || Tipo_Efectivo() == kFitxPrograma; }

// With path "cima.jpg", kind 2, code 0 and description "Cima, norte" this gives
// "cima.jpg,1,2,0,Cima, norte". The description goes last because Lee_Texto gives the fifth field
// the rest of the line, commas included.
void TFitxCont::Escribe_Texto(DString& out) const {
  out.Append(Ruta());
  if (descripcion.IsEmpty() && tipo == kFitxPorExtension) {
    out.Append(",0");
    return;
  }
  out.Append(",1,");
  out.AppendInt(tipo);
  out.AppendChar(',');
  out.AppendInt(codigo);
  out.AppendChar(',');
  out.Append(descripcion);
}

void TFitxCont::Lee_Texto(const char* texto) {
  Vector<DString> campos;
  // The description is the last field and keeps any comma it holds.
  SplitFields(texto, ",", campos, 5, true);
  DString ruta = campos.Count() > 0 ? *campos.At(0) : DString();
  ruta.Trim();
  Pon_Nombre(ruta.Text());
  ruta_verificada = false;
  // A second field that is missing or 0 ends the reading here: kind, code and description keep the
  // values they had.
  if (campos.Count() < 2 || campos.At(1)->ToInt() <= 0) return;
  if (campos.Count() > 2) tipo = campos.At(2)->ToInt();
  if (campos.Count() > 3) codigo = campos.At(3)->ToInt();
  if (campos.Count() > 4) descripcion = *campos.At(4);
}

// Starts by withdrawing the verified mark, so each early return leaves the path as read and
// unverified, except where an existing absolute path is tested against the folder.
void TFitxCont::Resuelve_Ruta() {
  ruta_verificada = false;
  TElementoGPS* dueno = lista ? lista->Propietario() : Padre();
  if (dueno == nullptr) return;
  DString referencia(dueno->Nombre());
  // An owner without a name of its own borrows its parent's.
  if (referencia.IsEmpty() && dueno->Padre() != nullptr) referencia = dueno->Padre()->Nombre();
  // The reference must be an absolute path without a drive letter; otherwise there is no folder to
  // resolve against.
  if (referencia.IsEmpty() || !IsAbsolutePath(referencia.Text()) || HasDriveLetter(referencia.Text())) return;
  const DString carpeta = DirectoryOf(referencia.Text());
  const DString ruta(Ruta());
  const bool absoluta = IsAbsolutePath(ruta.Text());
  int largo = 0;
  // An existing absolute path is never replaced, even when a file of the same name lies in the
  // folder; it is verified only if it lies inside.
  if (absoluta && FileExists(ruta.Text())) {
    ruta_verificada = IsInDirectory(carpeta.Text(), ruta.Text(), largo);
    return;
  }
  DString hallada;
  if (!absoluta) hallada = FindInFolderNoCase(carpeta.Text(), ruta.Text());
  // Second try with the bare file name, for a missing absolute path or a relative one not found as
  // written: "/otro/fotos/cima.jpg" is sought as "cima.jpg".
  if (hallada.IsEmpty()) hallada = FindInFolderNoCase(carpeta.Text(), FileNameOf(ruta.Text()).Text());
  if (hallada.IsEmpty()) return;
  Pon_Nombre(hallada.Text());
  ruta_verificada = true;
}

DString& TFitxCont::Retorna_Nombre(DString& out) {
  out = descripcion.IsEmpty() ? FileNameOf(Ruta().Text()) : descripcion;
  return out;
}

bool TFitxCont::Retorna_Val_Campo_Global(int campo, TValCampo& valor, bool, bool) {
  switch (campo) {
    case kCampoRuta: valor.texto = Ruta(); return true;
    case kCampoDescripcion: valor.texto = descripcion; return true;
    case kCampoAccion: valor.texto.Assign("!!!!!!"); return true;
    default: return false;
  }
}

void TFitxCont::Retorna_Lista_Campos(TListaCampos& l) {
  Anyade_Campo(l, kCampoRuta);
  Anyade_Campo(l, kCampoDescripcion);
}

// The path is listed as a field but takes no edits, so an edit cannot leave ruta_verificada
// standing for a different path.
bool TFitxCont::Es_Campo_Editable(int campo) { return campo == kCampoDescripcion; }

bool TFitxCont::Asigna_Val_Campo(int campo, const TValCampo& valor) {
  if (campo != kCampoDescripcion) return false;
  descripcion = valor.texto;
  Marca_Modificado();
  return true;
}

bool TFitxCont::Construye_Menu(TVectorComandas& l, int) {
  for (int id : kMenuAdjunto) l.Anyade_Comando(id, false, "");
  return true;
}

// ---- TVecFitxCont ----

TVecFitxCont::TVecFitxCont(TElementoGPS* propietario) : propietario_(propietario) {}

TVecFitxCont::~TVecFitxCont() = default;

TFitxCont* TVecFitxCont::Anyade(const char* ruta, const char* descripcion, int tipo) {
  auto* f = new TFitxCont(this, propietario_);
  f->Pon_Nombre(ruta);
  f->descripcion.Assign(descripcion);
  f->tipo = tipo;
  f->ruta_verificada = true;
  fitx_.Insert(f);
  return f;
}

TFitxCont* TVecFitxCont::Anyade_Texto(const char* texto) {
  auto* f = new TFitxCont(this, propietario_);
  f->Lee_Texto(texto);
  // Lee_Texto trims the path, so one of blanks alone counts as empty too. The object is not in the
  // list yet, so it has to be deleted here.
  if (f->Ruta().IsEmpty()) {  // a line that names no file
    delete f;
    return nullptr;
  }
  fitx_.Insert(f);
  f->Resuelve_Ruta();
  return f;
}

void TVecFitxCont::Copia(const TVecFitxCont& otro) {
  // Copying onto itself would empty the list before it was read.
  if (&otro == this) return;
  fitx_.RemoveAll();
  for (int i = 0; i < otro.Count(); ++i) {
    auto* f = new TFitxCont(*otro.At(i));
    // The copy constructor brings the other list's pointer along; left so, Resuelve_Ruta would
    // look in the folder of the other owner. The verified mark is copied as it stands, and
    // tiempos_ is not copied.
    f->lista = this;
    f->Pon_Padre(propietario_);
    fitx_.Insert(f);
  }
}

TFitxCont* TVecFitxCont::Busca_Fichero(const char* ruta) const {
  for (int i = 0; i < Count(); ++i)
    if (At(i)->Ruta().EqualsNoCase(ruta)) return At(i);
  return nullptr;
}

DString TVecFitxCont::Nombres() const {
  DString out;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) out.Append(", ");
    out.Append(FileNameOf(At(i)->Ruta().Text()));
  }
  return out;
}

DString TVecFitxCont::Descripcion() const {
  for (int i = 0; i < Count(); ++i)
    if (!At(i)->descripcion.IsEmpty()) return At(i)->descripcion;
  return Nombres();
}

DString TVecFitxCont::Fichero_De_Tipo(int consulta) const {
  for (int i = 0; i < Count(); ++i) {
    const TFitxCont& f = *At(i);
    // Goes by extension alone, ignoring the stored kind. Query 10 is narrower than kFitxImagen: a
    // jpg answers only query 5.
    const bool vale = (consulta == 3 && (Tiene_Extension_De(f, "WAV") || Tiene_Extension_De(f, "OGG"))) ||
                      (consulta == 10 && (Tiene_Extension_De(f, "BMP") || Tiene_Extension_De(f, "PNG"))) ||
                      consulta == 5;
    if (vale) return f.Ruta();
  }
  return DString();
}

TFitxCont* TVecFitxCont::Busca_Extensiones(const char* extensiones) const {
  Vector<DString> lista_ext;
  SplitFields(extensiones, ";", lista_ext);
  // Extensions form the outer loop, so their order outranks the list's: "jpg;bmp" over a.bmp and
  // b.jpg returns b.jpg.
  for (int e = 0; e < lista_ext.Count(); ++e)
    for (int i = 0; i < Count(); ++i)
      if (Tiene_Extension_De(*At(i), lista_ext.At(e)->Text())) return At(i);
  return nullptr;
}

DString TVecFitxCont::Fichero_Tipo_Extension(int tipo) const {
  const char* ext = Extensiones_Tipo_Fitx(tipo);
  const TFitxCont* f = ext ? Busca_Extensiones(ext) : nullptr;
  return f ? f->Ruta() : DString();
}

// A stored kind anywhere in the list beats a match by extension. The fallback ignores stored
// kinds, so it can return an attachment stored under another one.
TFitxCont* TVecFitxCont::Busca_Tipo(int tipo) const {
  for (int i = 0; i < Count(); ++i)
    if (At(i)->tipo == tipo) return At(i);
  if (tipo == kFitxBMP) {
    for (int i = 0; i < Count(); ++i)
      if (At(i)->tipo != 3 && Tiene_Extension_De(*At(i), "bmp")) return At(i);
    return nullptr;
  }
  // Documents are found by their extension only through Fichero_Tipo_Extension.
  if (tipo == kFitxDocumento) return nullptr;
  const char* ext = Extensiones_Tipo_Fitx(tipo);
  return ext ? Busca_Extensiones(ext) : nullptr;
}

void TVecFitxCont::Escribe_Lineas(DString& out, bool mayusculas) const {
  for (int i = 0; i < Count(); ++i) {
    out.Append(mayusculas ? "A " : "a ");
    At(i)->Escribe_Texto(out);
    out.Append("\r\n");
  }
}

void TVecFitxCont::Escribe_IGC(DString& out, bool tta) const {
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) out.Append("\r\n");
    out.Append(tta ? kPrefijosIGC[1] : kPrefijosIGC[0]);
    At(i)->Escribe_Texto(out);
  }
}

void TVecFitxCont::Escribe_WPT(TFicheroQJX& fichero) const {
  const char separador = fichero.Separator();
  // The separator is the caller's setting: it is 0 only while these ready-made lines are written,
  // and put back afterwards.
  fichero.SetSeparator(0);
  for (int i = 0; i < Count(); ++i) {
    DString linea("a ");
    linea.Append(At(i)->Ruta());
    linea.Append(",0\r\n");
    fichero.WriteText(linea);
  }
  fichero.SetSeparator(separador);
}

bool TVecFitxCont::Lee_Linea(const char* linea) {
  if (linea == nullptr) return false;
  const DString l(linea);
  // Stays -1 until a prefix matches, then holds the number of characters to skip: "LXQV
  // TRAcima.jpg,0" and "a cima.jpg,0" both leave "cima.jpg,0".
  int inicio = -1;
  for (const char* prefijo : kPrefijosIGC)
    if (l.Compare(prefijo, kLargoPrefijoIGC) == 0) inicio = kLargoPrefijoIGC;
  if (inicio < 0 && (l.Compare("A ", 2) == 0 || l.Compare("a ", 2) == 0)) inicio = 2;
  if (inicio < 0) return false;
  DString resto = l.Substring(inicio, l.Length());
  // The line end must go before parsing, or it would become part of the last field.
  resto.RemoveChar('\r');
  resto.RemoveChar('\n');
  return Anyade_Texto(resto.Text()) != nullptr;
}

bool TVecFitxCont::Lee_Linea_a(const char* linea) {
  if (linea == nullptr || linea[0] != 'a') return false;
  const DString l(linea);
  return Anyade_Texto(l.Substring(2, l.Length()).Text()) != nullptr;
}

bool TVecFitxCont::Lee_Campos_Ozi(const Vector<DString>& campos) {
  // A line with fewer fields reads as having empty ones, which add nothing.
  auto campo = [&](int i) { return i < campos.Count() ? *campos.At(i) : DString(); };
  auto anyade_sin_resolver = [&](const DString& ruta) {
    auto* f = new TFitxCont(this, propietario_);
    f->Pon_Nombre(ruta.Text());
    fitx_.Insert(f);
    return f;
  };
  // Attachments are appended in the order 23, 22, 21. Only the path of field 23 is resolved; the
  // other two stay as read and unverified.
  const DString f23 = campo(23), f22 = campo(22), f21 = campo(21);
  if (!f23.IsEmpty()) {
    TFitxCont* f = anyade_sin_resolver(f23);
    f->Resuelve_Ruta();
  }
  if (!f22.IsEmpty()) anyade_sin_resolver(f22);
  if (!f21.IsEmpty()) anyade_sin_resolver(f21)->codigo = TFitxCont::kCodigoOzi;
  // Attachments held before the call count too, so three empty fields can still give true.
  return !Vacia();
}

bool TVecFitxCont::Descarta_Hasta(double t) {
  bool quitado = false;
  // Ascending order lets the loop stop at the first time not below t: from 5, 9, 14 with t = 9
  // only 5 goes.
  while (tiempos_.Count() > 0 && *tiempos_.At(0) < t) {
    tiempos_.RemoveAt(0);
    quitado = true;
  }
  return quitado;
}

bool TVecFitxCont::Descarta_Distancias_Mayores(double d) {
  bool quitado = false;
  // Relies on descending order: from 500, 200, 50 with d = 180 the first two go and 50 stays. A
  // distance equal to d stays as well.
  while (tiempos_.Count() > 0 && *tiempos_.At(0) > d) {
    tiempos_.RemoveAt(0);
    quitado = true;
  }
  return quitado;
}
