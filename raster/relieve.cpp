/*
 * Shows an elevation model as a map: the relief owns a Tdem in `dem_` and passes questions about
 * heights, profiles, limits and most fields on to it, while TMapa draws the coloured picture. Lee
 * picks the files it accepts by extension or plug-in format and Abre_DEM builds and reads the
 * model; Carga or Dibuja_DEM then has the model make its picture. Two settings decide whether and
 * by which path that picture is drawn. The model can be absent, so methods test `dem_` before
 * using it.
 */
#include "raster/relieve.h"

#include "core/filenames.h"
#include "elements/campos.h"
#include "elements/thread_block_elem.h"
#include "elements/valcampo.h"
#include "elements/vector_comandas.h"
#include "graphics/raster_reader.h"
#include "raster/servicios_mapa.h"
#include "services/formatos_fichero.h"
#include "services/config.h"
#include "services/idioma.h"

namespace {

// The relief's own field: its file name.
constexpr int kCampoFichero = 1601;

}  // namespace

TRelieve::TRelieve(TElementoGPS* padre) : TMapa(padre, kTipoRelieve) {}

// The model was built with pointers to this relief, so it is released here, under the block, while
// the relief is still whole.
TRelieve::~TRelieve() {
  TThreadBlockElem bloqueo(this, true);
  dem_.reset();
}

// Replaces the current model by one read from `ruta`. The name changes only after a successful
// read.
bool TRelieve::Abre_DEM(const char* ruta, DString& error, TMonitorProc* monitor) {
  {
    // The block has its own scope so that it covers only the release of the old model and is not
    // held during the file read below.
    TThreadBlockElem bloqueo(this, true);
    dem_.reset();
  }
  dem_ = std::make_unique<Tdem>(this, this);
  Pon_Flag(0x01, false);
  if (!dem_->Lee(ruta, error, monitor)) return false;
  nombre_ = ruta;
  return true;
}

void TRelieve::Dibuja_DEM(IDCcoord* vista, TMonitorProc* monitor) {
  if (!Es_Visible() || !dem_) return;
  // The picture is made on demand, only when the setting asks for it and there is none yet.
  // `visor` is tested again below because this call may not have produced one.
  if (Config().Pintar_Grid_Todo__DEM.Value() && !visor) dem_->Crea_Imagen_Hipsometrica(true, monitor);
  // With Dems_as_Maps on, nothing is drawn from here.
  if (visor && !Config().Dems_as_Maps.Value()) {
    DString texto;
    TParamsLeeRaster peticion;
    Dibuja_Contenido(vista, texto, -1, -1, monitor, &peticion, 0);
  }
}

// Without a model the range is 0 to 2000, so the caller still gets two usable limits. With one,
// its Rango_Alturas is called before the two values are read.
void TRelieve::Rango_Alturas(double& minimo, double& maximo) {
  if (!dem_) {
    minimo = 0;
    maximo = 2000;
    return;
  }
  dem_->Rango_Alturas();
  minimo = dem_->Minimo();
  maximo = dem_->Maximo();
}

double TRelieve::Altura_Punto(const TPuntoCoord& posicion, double defecto) {
  return dem_ ? dem_->Altura_Punto(posicion, defecto) : defecto;
}

bool TRelieve::Tiene_Datos_Punto(const TPuntoCoord& posicion, bool borde, bool sin_datos) {
  if (dem_) return dem_->Tiene_Datos_Punto(posicion, borde, sin_datos);
  TRectProy caja;
  return Anyade_Limites(caja, 0) && caja.Contiene(posicion);
}

void TRelieve::Calcula_Perfil(const TPuntoCoord& a, const TPuntoCoord& b, std::vector<TPuntoCoord>& puntos,
                              double paso_minimo, bool ajusta) {
  if (dem_) dem_->Calcula_Perfil(a, b, puntos, paso_minimo, ajusta);
}

void TRelieve::Aplica_Alturas(TPolilineaCoords& polilinea) {
  if (dem_) dem_->Aplica_Alturas(polilinea);
}

void TRelieve::Dibuja(IDCcoord* vista, DString& texto, int argumento, bool paso, TParamsLeeRaster* peticion) {
  // The picture shows only while the setting asks for elevation grids.
  if (!dem_ || !Config().Pintar_Grid_Todo__DEM.Value()) return;
  TMapa::Dibuja(vista, texto, argumento, paso, peticion);
}

DString& TRelieve::Retorna_Descripcion(DString& out) {
  out = FileNameOf(nombre_.Text());
  return out;
}

// The name is what follows the last bar of the file name: "a.hdr|b" gives "b". A bar in first
// place does not count, so "|b" stays whole.
DString& TRelieve::Retorna_Nombre(DString& out) {
  out = FileNameOf(nombre_.Text());
  const int barra = out.ReverseFind('|');
  if (barra > 0) out = out.Substring(barra + 1, out.Length());
  return out;
}

// Esta_Modificado looks at both the relief's flag and the model, so an emptied relief reads as
// unmodified only once both are dealt with.
void TRelieve::Vacia() {
  {
    TThreadBlockElem bloqueo(this, true);
    dem_.reset();
  }
  nombre_.Clear();
  Desmarca_Modificado();
}

bool TRelieve::Lee(const char* fichero, DString& error, TMonitorProc* monitor) {
  // Refused before the plug-in formats are asked, and without an error text, unlike an unknown
  // extension at the end.
  if (HasExtension(fichero, "3DR")) return false;
  for (const char* ext : {"HDR", "AUX", "PRJ", "GZ", "DAT", "FIL", "TIF", "USGS", "QDEM"})
    if (HasExtension(fichero, ext)) return Abre_DEM(fichero, error, monitor);
  if (Es_Formato(fichero, TFormato::kPlugInRelieve)) return Abre_DEM(fichero, error, monitor);
  error = LanguageText("Mapas", 24) + " " + fichero;
  return false;
}

// Succeeds even without a model: there is then no picture to make, and `falta_imagen` is false in
// either case.
bool TRelieve::Carga(int, DString&, bool& falta_imagen, bool, TMonitorProc* monitor) {
  falta_imagen = false;
  hora_carga = TTempsUTC();
  if (dem_) dem_->Crea_Imagen_Hipsometrica(true, monitor);
  return true;
}

// A model is saved as HDR unless its name already ends in HDR or QDEM: "x.TIF" becomes "x.HDR".
// Without a model the name is returned as it is.
DString& TRelieve::Retorna_Fichero_Guardar(DString& out) {
  out = nombre_;
  if (dem_ && !HasExtension(out.Text(), "HDR") && !HasExtension(out.Text(), "QDEM")) ChangeExtension(out, "HDR");
  return out;
}

void TRelieve::Cambia_Datum(int datum_de, int datum_a) {
  if (!dem_) return;
  dem_->Cambia_Datum(datum_de, datum_a);
  // The relief is the model's display map: its calibration follows.
  TMapa::Cambia_Datum(datum_de, datum_a);
}

// The file name can be answered without a model. Other ids go to the model and not to TMapa's
// method, even where the numbers are the same.
bool TRelieve::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  try {
    if (campo == kCampoFichero) {
      v.texto = FileNameOf(nombre_.Text());
      FormatFieldValue(campo, v, bruto, con_unidad);
      return true;
    }
    if (!dem_) {
      v.texto = "Internal Error";
      return false;
    }
    return dem_->Retorna_Val_Campo_Global(campo, v, bruto, con_unidad);
  } catch (...) {
    v.texto = "Undef. error in TRelieve::Retorna_Val_Campo_Global";
    return false;
  }
}

// False, with `caja` untouched, when there is no model.
bool TRelieve::Anyade_Limites(TRectProy& caja, int) {
  return dem_ && caja.Extiende_Rect(dem_->Extension());
}

void TRelieve::Retorna_Icono(int& icono, DString& fichero_simbolo) {
  icono = 1;
  fichero_simbolo.Clear();
}

// TXT is an export format only: a relief whose own name ends in it cannot be saved, while
// Es_Formato_Exportacion accepts it as a target.
bool TRelieve::Se_Puede_Guardar() { return !HasExtension(nombre_.Text(), "TXT"); }

bool TRelieve::Es_Formato_Exportacion(const char* fichero) { return HasExtension(fichero, "TXT"); }

void TRelieve::Retorna_Lista_Campos(TListaCampos& lista) {
  Anyade_Campo(lista, kCampoFichero);
  if (!dem_) return;
  // 812, 816 and 807 are ids TMapa also uses, but here the model answers them through
  // Retorna_Val_Campo_Global.
  for (int id : {1602, 812, 816, 1603, 1604, 807}) Anyade_Campo(lista, id);
}

bool TRelieve::Esta_Modificado() {
  if (Tiene_Flag(kFlagModificado)) return true;
  return dem_ && dem_->Esta_Modificado();
}

// flags: bit 0 the first flag, bit 8 the second (as the map's menu takes them).
bool TRelieve::Construye_Menu(TVectorComandas& lista, int flags) {
  // Only bit 0 counts here, while TMapa reads the whole low byte as its mode: 0x02 is a nonzero
  // mode there but leaves `primero` false.
  const bool primero = (flags & 0x01) != 0, segundo = (flags & 0x100) != 0;
  const int sep = TComanda::kSeparador;
  lista.Anyade_Comando(653, false, "");
  lista.Anyade_Comando(650, false, "");
  lista.Anyade_Comando(sep, false, "");
  if (!primero) lista.Anyade_Comando(652, false, "");
  if (segundo) lista.Anyade_Comando(123, false, "");
  lista.Anyade_Comando(sep, false, "");
  // Offered only with both flags clear and reliefs treated as maps; the two commands are also in
  // TMapa's submenu of the same title.
  if (!primero && !segundo && Config().Dems_as_Maps.Value()) {
    auto* sub = new TVectorComandas;
    sub->Anyade_Comando(358, false, "");
    sub->Anyade_Comando(357, false, "");
    lista.Anyade_Submenu(LanguageText("Mapas", 91).Text(), sub);
  }
  return true;
}
