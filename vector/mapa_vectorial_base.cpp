/*
 * Gives vector map elements their shared fallback behaviour and decides which concrete class a
 * raster map's vector file gets. Drawing, projection and layer requests go through virtual methods
 * of the derived class, which supplies the objects while the handling stays here. The installer at
 * the end hands the raster side the factory and the plug-in format query.
 */
#include "vector/mapa_vectorial_base.h"

#include "core/filenames.h"
#include "elements/direccion.h"
#include "geodesy/proyeccion.h"
#include "raster/mapa.h"
#include "vector/capa_polilineas.h"
#include "vector/lista_plugins.h"
#include "vector/mapa_vectorial.h"
#include "vector/mapa_vectorial_fast.h"
#include "vector/zona_mapa.h"

TMapaVectorialBase::TMapaVectorialBase(uint8_t tipo, TElementoGPS* padre) : TMapaAdjunto(tipo, padre) {}

TMapaVectorialBase::~TMapaVectorialBase() = default;

void TMapaVectorialBase::Dibuja(IDCcoord* vista, int flags) {
  // The result of the drawing pass is dropped, so callers cannot tell whether anything was drawn.
  if (vista != nullptr && (flags & 4) != 0) Dibuja_Polilineas(*vista, 0);
}

bool TMapaVectorialBase::Retorna_Proyeccion_Mapa(TProyeccion& out) {
  const TProyeccion* p = Proyeccion_Mapa();
  // On false, `out` keeps its previous value.
  if (p == nullptr) return false;
  out = *p;
  return true;
}

bool TMapaVectorialBase::Identifica_Elemento(const TPuntoCoord&, double, double, TDireccion&, const TProyeccion*) {
  return false;
}

bool TMapaVectorialBase::Busca_Punto_Kilometrico(const TDireccion&, VectorP<TDireccion>&) { return false; }

void TMapaVectorialBase::Cambia_Proyeccion(const TProyeccion&) {}

void TMapaVectorialBase::Polilinea_Cercana(const TPuntoCoord&, int64_t& identificacion, double& vertice, int& otro_1,
                                           int& otro_2, double) {
  identificacion = -1;
  vertice = -1.0;
  otro_1 = otro_2 = -1;
}

void TMapaVectorialBase::Borra_Capa(TCapaPolilineas*, bool) {}

bool TMapaVectorialBase::Lee_Capas(TFicheroQJX& f, DString& error) {
  TCapasPolilineas* capas = Retorna_Capas();
  // Without a layer set the block is left to the base class, and its result is returned.
  if (capas == nullptr) return TMapaAdjunto::Lee_Capas(f, error);
  capas->Lee_Capas(f, nullptr);
  return true;
}

bool TMapaVectorialBase::Escribe_Capas(TFicheroQJX& f) {
  // A map without layers writes nothing and still succeeds.
  if (TCapasPolilineas* capas = Retorna_Capas()) capas->Guarda_Capas(f, 0);
  return true;
}

TMapaAdjunto* Crea_Mapa_Vectorial(TMapa* padre, const DString& fichero_vectorial) {
  // Only the extension decides; "roads.shp" gets a TMapaVectorial, whose Abre then picks the
  // reader.
  if (HasExtension(fichero_vectorial.Text(), "mpvf") || HasExtension(fichero_vectorial.Text(), "vmap"))
    return new TMapaVectorialFast(padre);
  return new TMapaVectorial(padre);
}

namespace {
// Asks the list at each call, so plug-ins loaded after installation count too.
bool Vectorial_De_PlugIn(const char* fichero) { return ListaPlugIns().Admite_Vectorial(fichero); }
}  // namespace

void Instala_Mapas_Vectoriales() {
  Pon_Fabrica_Mapa_Adjunto(&Crea_Mapa_Vectorial);
  Pon_Formato_Vectorial_PlugIn(&Vectorial_De_PlugIn);
}
