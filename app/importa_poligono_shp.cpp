#include "app/importa_poligono_shp.h"

#include "geodesy/proyeccion.h"
#include "geodesy/puntos.h"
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
    if (area->tipo != kPolArea || !area->Contiene_Punto(posicion, &plano)) continue;
    auto* p = new TPolilineaVectorial(&destino);
    destino.Anyade_Polilinea(p);
    p->Copia_Puntos(*area);
    destino.Extiende_Caja(p->Caja());
    if (p->Datos_DBF() != nullptr) p->Aplica_Atributos_DBF();
    p->Marca_Modificado();
    return p;
  }
  return nullptr;
}
