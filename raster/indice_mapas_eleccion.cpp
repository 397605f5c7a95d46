// Choosing from the map index: the map for a position and a scale, the map for
// a zone, the finest elevation model, and the filtered lists of the maps
// manager. Nothing here opens a file.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/filenames.h"
#include "core/memory_limits.h"
#include "raster/indice_mapas.h"

namespace {

// Margin by which a map must be more (mode 3) or less (mode 4) detailed than
// the target, in pixels per metre.
constexpr double kMargenEscala = 0.0001;

// The form in which names and the map list's filter are compared: upper case,
// accents folded, and the separators people type in names ("'", "-", "_")
// taken as blanks, so that "cote_d'azur" finds "COTE D AZUR.imp" and the reverse.
DString Forma_Comparable(const char* texto) {
  DString t(texto);
  t.ToUpper(true);
  t.StripAccents();
  t.ReplaceChar('\'', ' ');
  t.ReplaceChar('-', ' ');
  t.ReplaceChar('_', ' ');
  return t;
}

bool Pasa_Filtro(const DString& nombre, const DString& filtro) {
  return filtro.IsEmpty() || nombre.FindText(filtro.Text()) >= 0;
}

// An entry that a map choice may take: not remote and within the memory limit.
bool Elegible(TMapa& m) { return m.remoto == 0 && FitsMemoryLimit(m.Memoria_Estimada()); }

}  // namespace

void TChartIndex::Prepara_Caja() {
  caja_estado_ = TCaja::kSiempre;
  if (Num_Submapas() > 0 || adjunto || mundo != 0) return;
  TPuntoCoord puntos[8];
  if (!Esquinas_Proy(puntos) || !Puntos_Medios_Proy(puntos + 4)) return;
  double o = puntos[0].lon, e = o, s = puntos[0].lat, n = s;
  for (const TPuntoCoord& c : puntos) {
    if (!c.Valida()) return;
    o = std::min(o, c.lon);
    e = std::max(e, c.lon);
    s = std::min(s, c.lat);
    n = std::max(n, c.lat);
  }
  if (e - o > kLadoCaja || n - s > kLadoCaja) return;
  // The sides between the points are straight on the map's plane, not in
  // degrees: the margin takes in their bow.
  const double mx = 0.1 * (e - o) + 0.001, my = 0.1 * (n - s) + 0.001;
  oeste_ = o - mx;
  este_ = e + mx;
  sur_ = s - my;
  norte_ = n + my;
  caja_estado_ = TCaja::kLista;
}

bool TChartIndex::Puede_Contener(const TPuntoCoord& p) {
  if (caja_estado_ == TCaja::kSinHacer) Prepara_Caja();
  return caja_estado_ == TCaja::kSiempre || (p.lon >= oeste_ && p.lon <= este_ && p.lat >= sur_ && p.lat <= norte_);
}

void TChartIndex::Cambia_Datum(int datum_de, int datum_a) {
  caja_estado_ = TCaja::kSinHacer;
  TMapa::Cambia_Datum(datum_de, datum_a);
}

int TIndiceMapas::Busca_Mapa_Punto(const TPuntoCoord& posicion, bool, double t, int modo, uint32_t mascara) {
  int elegido = -1;
  double mejor = 0.0;
  bool primero = true;
  for (int i = 0; i < mapas_.Count(); ++i) {
    try {
      auto& m = static_cast<TChartIndex&>(*Mapa(i));
      if (!m.Puede_Contener(posicion) || !m.Contiene_Punto(posicion, 0) || (m.Tipo_Mapa() & mascara) == 0 ||
          !Elegible(m))
        continue;
      const double s = m.Escala();
      double valor = 0.0;
      bool toma = false;
      switch (modo) {
        case 1:
          valor = s;
          toma = valor > mejor;
          break;
        case 2:
          valor = std::fabs(t - s);
          toma = primero || valor < mejor;
          break;
        case 3:
          valor = (s - t) - kMargenEscala;
          if (valor <= 0.0) continue;
          toma = primero || valor > mejor;
          break;
        case 4:
          valor = (t - s) - kMargenEscala;
          if (valor <= 0.0) continue;
          toma = primero || valor < mejor;
          break;
        default:
          return -1;
      }
      primero = false;
      if (toma) {
        mejor = valor;
        elegido = i;
      }
    } catch (...) {
      // An entry whose calibration fails to convert is passed over.
    }
  }
  return elegido;
}

int TIndiceMapas::Busca_Mapa_Zona(const TPuntoCoord& p1, const TPuntoCoord& p2, bool) {
  int elegido = -1;
  double mejor = 0.0;
  for (int i = 0; i < mapas_.Count(); ++i) {
    auto& m = static_cast<TChartIndex&>(*Mapa(i));
    if (!m.Puede_Contener(p1) || !m.Puede_Contener(p2) || !m.Contiene_Punto(p1, 0) || !m.Contiene_Punto(p2, 0) ||
        !Elegible(m))
      continue;
    const double s = m.Escala();
    if (s > mejor) {
      mejor = s;
      elegido = i;
    }
  }
  return elegido;
}

void TIndiceMapas::Mapas_En_Punto(const TPuntoCoord& posicion, VectorI<TMapa>& lista, bool remotos,
                                  const char* filtro, bool todos) {
  const DString f = Forma_Comparable(filtro != nullptr ? filtro : "");
  // The scales of the list as it grows, so that each is computed once.
  std::vector<double> escalas;
  for (int j = 0; j < lista.Count(); ++j) escalas.push_back(lista.At(j)->Escala());
  for (int i = 0; i < mapas_.Count(); ++i) {
    TMapa* m = Mapa(i);
    if (!todos && !m->Contiene_Punto(posicion, 0)) continue;
    if (m->remoto != 0 && !remotos) continue;
    if (!Pasa_Filtro(Forma_Comparable(FileNameOf(m->Nombre().Text()).Text()), f)) continue;
    const double s = m->Escala();
    int j = 0;
    while (j < static_cast<int>(escalas.size()) && escalas[j] >= s) ++j;
    lista.Insert(m, j);
    escalas.insert(escalas.begin() + j, s);
  }
}

void TIndiceMapas::DEMs_En_Punto(const TPuntoCoord& posicion, VectorI<Tdem>& lista, const char* filtro) {
  DString f(filtro != nullptr ? filtro : "");
  // Names are compared in upper case, so the filter is too.
  f.ToUpper(true);
  for (int i = 0; i < dems_.Count(); ++i) {
    Tdem* d = dems_.At(i);
    if (!d->Tiene_Datos_Punto(posicion, false, false)) continue;
    DString nombre = FileNameOf(d->Nombre().Text());
    nombre.ToUpper(true);
    if (!Pasa_Filtro(nombre, f)) continue;
    const double p = d->Pixeles_Por_Metro();
    int j = 0;
    while (j < lista.Count() && lista.At(j)->Pixeles_Por_Metro() >= p) ++j;
    lista.Insert(d, j);
  }
}

int TIndiceMapas::Busca_DEM_Punto(const TPuntoCoord& posicion) {
  double mejor_pixel = 5000.0;
  int64_t mejor_datos = 0;
  int elegido = -1;
  for (int i = 0; i < dems_.Count(); ++i) {
    const Tdem& d = *dems_.At(i);
    TRectProy caja = d.Extension();
    caja.Ordena();
    if (!caja.Contiene(posicion)) continue;
    const double r = d.Tamanyo_Pixel() / mejor_pixel;
    if (r < 0.9 || (r < 1.1 && d.Tamanyo_Datos() < mejor_datos)) {
      mejor_pixel = d.Tamanyo_Pixel();
      mejor_datos = d.Tamanyo_Datos();
      elegido = i;
    }
  }
  return elegido;
}

int TIndiceMapas::Busca_DEM_Rect(const TRectProy& caja) {
  TPuntoCoord centro;
  if (!caja.Centro(centro)) return -1;
  return Busca_DEM_Punto(centro);
}
