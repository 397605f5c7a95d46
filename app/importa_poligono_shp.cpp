/*
 * Copies one area polygon from a shapefile into the polyline set being edited, choosing the area
 * that contains the tapped position. Importa_Poligono turns the tap into a position, asks for the
 * file and handles the result; Importa_Poligono_SHP does the search and the copy. The source map
 * is local to that function, so the new polyline must belong to the destination set.
 */
#include "app/importa_poligono_shp.h"

#include <vector>

#include "app/edicion_polilineas.h"
#include "app/visor_base.h"
#include "elements/tipos_fichero.h"
#include "geodesy/proyeccion.h"
#include "geodesy/puntos.h"
#include "services/file_finder.h"
#include "services/idioma.h"
#include "vector/cjto_polilineas.h"
#include "vector/mapa_vectorial.h"
#include "vector/polilinea.h"

TPolilineaVectorial* Importa_Poligono_SHP(const char* shapefile, const TPuntoCoord& posicion,
                                          TCjtoPolilineasCoords& destino, DString& error) {
  error = "";
  TMapaVectorial mapa;
  if (!mapa.Abre(shapefile, TProyeccion(), -1, error, nullptr, nullptr)) return nullptr;
  // The map's points are in the current datum whatever the file's
  // projection; containment is decided on a transverse Mercator about the
  // position, true enough for any polygon a user taps.
  TProyeccion plano;
  plano.Pon_TM(posicion.lon);
  TCjtoPolilineasCoords& origen = mapa.Polilineas();
  for (int i = 0; i < origen.Num_Polilineas(); ++i) {
    TPolilineaVectorial* area = origen.Polilinea(i);
    // Where areas overlap, the one with the lowest index wins.
    if (area->tipo != kPolArea || !area->Contiene_Punto(posicion, &plano)) continue;
    auto* p = new TPolilineaVectorial(&destino);
    destino.Anyade_Polilinea(p);
    p->Copia_Puntos(*area);
    // The box is taken after the points are copied, since it has to cover them.
    destino.Extiende_Caja(p->Caja());
    if (p->Datos_DBF() != nullptr) p->Aplica_Atributos_DBF();
    p->Marca_Modificado();
    return p;
  }
  // Null with an empty error means the file opened but no area contains the position; the caller
  // then supplies its own text.
  return nullptr;
}

// ---- The editing command ----

void TEdicionPolilineas::Importa_Poligono(const PointI& punto) {
  TCjtoPolilineasCoords* c = Conjunto();
  TPuntoCoord posicion;
  if (c == nullptr || !Posicion(punto, posicion)) return;
  std::vector<DString> rutas;
  if (!visor_.Pide_Ficheros(kFicherosSIG, LanguageText("Mapas", 71), false, rutas) || rutas.empty()) return;
  DString error;
  TPolilineaVectorial* p = nullptr;
  {
    // The inner block ends the wait cursor before a message can appear.
    WaitCursor espera;
    p = Importa_Poligono_SHP(rutas.front().Text(), posicion, *c, error);
  }
  if (p == nullptr) {
    if (error.IsEmpty()) error = LanguageText("ZarerADE", 324) + " " + rutas.front();
    visor_.Mensaje(error, LanguageText("ZarerADE", 1), kMensajeError);
    return;
  }
  // Reached only with a polygon added, so a cancelled or failed import notes no undo step.
  Anota_Deshacer(p, false, true);
  Hace_Actual(*c, p);
  visor_.RedrawView(nullptr);
}
