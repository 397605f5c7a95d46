#pragma once
// Shared set-up of the map view tests: positions, projections from their text
// form, and a view on UTM zone 31 (WGS 84) with the y flip, centred on 3E 45N.
#include <gtest/gtest.h>

#include "geodesy/proyeccion.h"
#include "graphics/map_view.h"
#include "services/config.h"
#include "tests/geodesy/proyecciones_util.h"

namespace viewtest {

inline TPuntoCoord Pos(double lon, double lat) {
  TPuntoCoord p;
  p.lon = lon;
  p.lat = lat;
  return p;
}

inline TProyeccion Projection(const char* text) {
  TProyeccion p;
  DString error;
  EXPECT_TRUE(p.Lee_Texto(text, error)) << text << ": " << error.Text();
  return p;
}

inline const TPuntoCoord kCentre = Pos(3.0, 45.0);

// Loads the datums and projections, makes WGS 84 the current datum and places
// the view on `rect` at 0.1 pixels per metre.
inline void PlaceUtmView(IDC_Tarvolin& view, const RectI& rect) {
  geotest::CargaProyecciones();
  Config().Datum.Set(0);
  view.SetFixedRect(rect);
  view.axis = TMatriz3(1, 0, 0, 0, -1, 0, 0, 0, 1);
  view.SetProjection(Projection("0,UTM,31,N,"));
  view.UpdateTransform();
  view.CentreAt(kCentre, 0.1);
  view.SetViewRect();
}

}  // namespace viewtest
