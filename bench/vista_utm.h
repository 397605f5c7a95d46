#pragma once
// The map view the drawing benchmarks draw into: a white in-memory picture under a
// north-up UTM zone 31N projection, centred on a position at a given scale.
#include "geodesy/proyeccion.h"
#include "geodesy/puntos.h"
#include "graphics/map_view.h"
#include "graphics/memory_dc.h"

namespace bench {

struct VistaUTM {
  IDC_Tarvolin vista;
  MemoryDC dc;
  int ancho, alto;

  VistaUTM(int ancho_px, int alto_px) : ancho(ancho_px), alto(alto_px) {
    dc.Create(ancho, alto);
    vista.PushDC(dc.GetDC());
    vista.SetFixedRect(RectI(0, 0, ancho, alto));
    vista.axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
    TProyeccion utm;
    utm.Crea_Por_Tipo(0);
    utm.Pon_Zona_Letra(31, 'N');
    vista.SetProjection(utm);
    vista.UpdateTransform();
  }
  // [in] centro: the view's middle; [in] escala: as IDC_Tarvolin::CentreAt takes it.
  void Centra(const TPuntoCoord& centro, double escala) {
    vista.CentreAt(centro, escala);
    vista.SetViewRect();
  }
  void Borra() { dc.GetDC()->FillRect(RectI(0, 0, ancho, alto), TColorIG(255, 255, 255)); }
};

}  // namespace bench
