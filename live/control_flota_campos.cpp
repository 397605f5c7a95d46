// The fleet as an element: drawing, the GPS status cell, its data fields, its
// extent and children, and the fleet commands of other programs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/temps.h"
#include "devices/vista_satelites.h"
#include "elements/valcampo.h"
#include "geodesy/rect_proy.h"
#include "graphics/idc.h"
#include "graphics/idc_coord.h"
#include "live/control_flota.h"
#include "live/thread_tiempo_real.h"
#include "services/config.h"

namespace {

// Fleet data fields.
constexpr int kFlotaTextosFix = 49, kFlotaHora = 86, kFlotaSatelites = 90, kFlotaEstadoGPS = 330;
constexpr int kFlotaDesdeUltimoFix = 601, kFlotaNombreMovil = 602;
// A box narrower than this in both directions is grown by kMargenLimites (metres).
constexpr double kMargenLimites = 500.0;
// The moving-map band of the status cell (0x00BBGGRR: blue).
constexpr uint32_t kAzulCelda = 0xFF0000;

}  // namespace

// ---- Drawing ----

void TControlFlota::Dibuja_Flota(IDCcoord& vista) {
  if (oculto) return;
  const std::vector<Movil> moviles = Moviles();
  // The index is read in a separate lock from the list copy, so the two may disagree if a mobile
  // was added in between. It is only compared with i, never used to subscript: a stale or -1 index
  // just marks no mobile as the current one.
  int actual = -1;
  {
    std::lock_guard<std::recursive_mutex> l(cerrojo_);
    actual = actual_indice_;
  }
  for (size_t i = 0; i < moviles.size(); ++i)
    moviles[i]->Pinta(vista, static_cast<int>(i) == actual, moviles.size() > 1);
}

TControlFlota::TEstadoCelda TControlFlota::Estado_Celda() const {
  TEstadoCelda e;
  if (!Hay_Moviles_Activos()) return e;
  // A replay through the simulated port runs source 0's thread: its cell shows
  // the reception as a receiver's would.
  if (fuente_seleccionada_.load() >= 0 && !hilos_[0]) {
    e.moving_map = true;
    return e;
  }
  if (TEmisorPosiciones* emisor = TEmisorPosiciones::Existente()) {
    e.texto = emisor->Estado();
    e.con_texto = Config().GPRS_Sending_Enabled.Value() || !e.texto.IsEmpty();
  }
  // The fleet-full notice takes the text only when the sender left it empty, so a sender's status
  // hides it.
  if (e.texto.IsEmpty()) {
    std::lock_guard<std::recursive_mutex> l(cerrojo_);
    if (!flota_llena_.IsEmpty()) {
      e.texto = flota_llena_;
      e.con_texto = true;
    }
  }
  // The thread slots are read without cerrojo_, which does not guard them; this must stay on the
  // UI thread, where sources start and stop.
  if (hilos_[0]) {
    e.primero = true;
    e.fix1 = hilos_[0]->Actual();
  } else if (!hilos_[1] && !hilos_[2]) {
    e.primero = true;
    e.fix1 = GPS_Actual();
    return e;
  }
  // Source 1 wins when both run. With source 0 stopped and source 1 or 2 running, the first band
  // stays empty and only the second is filled.
  const TThreadTiempoReal* segundo = hilos_[1] ? hilos_[1].get() : hilos_[2].get();
  if (segundo != nullptr) {
    e.segundo = true;
    e.fix2 = segundo->Actual();
  }
  return e;
}

void TControlFlota::Dibuja_Estado(IDC& dc, const RectI& celda) {
  const TEstadoCelda e = Estado_Celda();
  if (e.moving_map) {
    // Unpacked from the low byte up: 0xFF0000 gives 0, 0, 255.
    const TColorIG azul(kAzulCelda & 0xFF, (kAzulCelda >> 8) & 0xFF, (kAzulCelda >> 16) & 0xFF);
    dc.SetPen(azul, 1, kPenSolid);
    dc.SetBrush(azul);
    dc.Rectangle(RectI(celda.left, celda.top, celda.right, celda.top + (celda.bottom - celda.top) / 3));
    return;
  }
  if (e.con_texto) Dibuja_Texto_Estado(dc, celda, e.texto.Text(), "");
  if (e.primero) Dibuja_Estado_GPS(dc, celda, e.fix1, 0);
  if (e.segundo) Dibuja_Estado_GPS(dc, celda, e.fix2, 1);
}

int TControlFlota::Estado_GPS() const {
  // The order of the tests decides the code: 0 for nothing selected and nothing active, 6 for a
  // moving map without source 0's thread, and only then the fix itself. There 3 (no data) and 2
  // (connecting) come before validity is looked at, which splits the rest into 5 (valid) and 4.
  if (fuente_seleccionada_.load() < 0 && !Hay_Moviles_Activos()) return 0;
  if (fuente_seleccionada_.load() >= 0 && !hilos_[0]) return 6;
  const TDatosGPSActual fix = hilos_[0] ? hilos_[0]->Actual() : GPS_Actual();
  if (fix.status == kEstadoSinDatos) return 3;
  if (fix.status == kEstadoConectando) return 2;
  return fix.fix_valid ? 5 : 4;
}

// ---- Fields ----

bool TControlFlota::Retorna_Val_Campo_Global(int campo, TValCampo& v, bool bruto, bool con_unidad) {
  v.texto.Clear();
  v.valor = 0;
  switch (campo) {
    case kFlotaTextosFix: {
      const TDatosGPSActual fix = GPS_Actual();
      v.texto = fix.extra_text_1;
      v.texto.Append(fix.extra_text_2);
      return true;
    }
    case kFlotaHora: {
      TTempsLocal ahora;
      ahora.SetNow();
      ahora.TimeText(v.texto);
      return true;
    }
    case kFlotaSatelites: {
      const TDatosGPSActual fix = GPS_Actual();
      // Without data, or with a count that is not positive, the field shows 0 rather than a
      // leftover count.
      v.valor = fix.status != kEstadoSinDatos && fix.satellites > 0 ? fix.satellites : 0;
      v.texto.AppendInt(static_cast<int>(v.valor));
      return true;
    }
    case kFlotaEstadoGPS:
      v.valor = Estado_GPS();
      v.texto.AppendInt(static_cast<int>(v.valor));
      return true;
    case kFlotaDesdeUltimoFix: {
      // Real-time threads write the flag and the time under this lock, so both are read within one
      // hold of it.
      std::lock_guard<std::recursive_mutex> l(cerrojo_);
      if (!hay_ultimo_fix_) {
        v.texto = "--:--:--";
        return true;
      }
      TTempsUTC ahora;
      ahora.SetNow();
      SecondsBetween(ahora, ultimo_fix_).Text(v.texto);
      return true;
    }
    case kFlotaNombreMovil: {
      // Asking for this field may move the current index, since Actual_O_Nulo stores the one it
      // settles on. Without a mobile the field is still answered, with empty text.
      const Movil m = Actual_O_Nulo();
      if (m) m->Retorna_Nombre(v.texto);
      return true;
    }
    default: {
      // Fields the fleet does not know are the current mobile's to answer; without one the result
      // is false.
      const Movil m = Actual_O_Nulo();
      return m && m->Retorna_Val_Campo_Global(campo, v, bruto, con_unidad);
    }
  }
}

// ---- Element operations ----

bool TControlFlota::Anyade_Limites(TRectProy& caja, int flag) {
  bool alguno = false;
  // The call stands left of the || so that each mobile extends the box; the other way round, the
  // first true would skip the rest.
  for (const Movil& m : Moviles()) alguno = m->Anyade_Limites(caja, flag) || alguno;
  if (caja.valida && caja.Es_Pequenyo()) caja.Amplia(kMargenLimites);
  return alguno;
}

void TControlFlota::Anyade_Hijos(TListaElementos& lista, int) {
  // The entries are plain pointers with no share in the mobile, good only while the fleet's list
  // or another holder keeps it.
  for (const Movil& m : Moviles()) lista.Insert(m.get());
}

void TControlFlota::Retorna_Icono(int& icono, DString& fichero) {
  icono = 7;
  fichero.Clear();
}

// ---- Other programs ----

void TControlFlota::Comando_Externo(const DString& peticion, DString& respuesta) {
  respuesta.Clear();
  const char* texto = peticion.Text() != nullptr ? peticion.Text() : "";
  const char* coma = std::strchr(texto, ',');
  // Split at the first comma: "3,2" gives order "3" and argument "2", while "2" gives an empty
  // argument.
  const std::string orden = coma != nullptr ? std::string(texto, coma) : std::string(texto);
  const DString argumento(coma != nullptr ? coma + 1 : "");
  if (orden == "2") {
    respuesta.AppendInt(Num_Moviles());
    return;
  }
  if (orden == "3") {
    const int i = argumento.ToInt();
    const std::vector<Movil> moviles = Moviles();
    // The empty argument has its own test, so "3" alone is an error whatever ToInt makes of it.
    // With two mobiles, "3,1" is answered and "3,2" is not.
    if (argumento.IsEmpty() || i < 0 || static_cast<size_t>(i) >= moviles.size()) {
      respuesta = "Error:No existe el movil";
      return;
    }
    const auto s = moviles[static_cast<size_t>(i)]->Instantanea();
    char numeros[96];
    // Longitude goes before latitude: 2.5, 41.25 and 120 m give "2.50000000,41.25000000,120.0,"
    // and the name follows the last comma.
    std::snprintf(numeros, sizeof(numeros), "%.8f,%.8f,%.1f,", s.posicion.lon, s.posicion.lat, s.altitud);
    respuesta = numeros;
    respuesta += s.nombre;
    respuesta += ",";
    respuesta += s.texto_estado;
    return;
  }
  respuesta = "Error: command unknown:";
  respuesta += peticion;
}

int TControlFlota::Busca_Movil_Cercano(IDCcoord& vista, int distancia, const PointI& punto) {
  const std::vector<Movil> moviles = Moviles();
  for (size_t i = 0; i < moviles.size(); ++i) {
    const auto s = moviles[i]->Instantanea();
    PointI p;
    if (!s.activo || !s.tiene_posicion || !vista.WorldToScreen(s.posicion, p)) continue;
    // Distance is the sum of both offsets, strictly below the limit: with 10, offsets 6 and 3 hit,
    // 6 and 4 do not. The first hit in index order is returned, even if a later mobile lies
    // closer.
    if (std::abs(p.x - punto.x) + std::abs(p.y - punto.y) < distancia) return static_cast<int>(i);
  }
  return -1;
}
