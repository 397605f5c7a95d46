/*
 * Turns each device order into a call of the transfer dialog and hands its outcome back. The
 * order's data travels through Orden_Generica as an untyped pointer, so the order number alone
 * says what it points to. Several front ends build that record as a local variable, which is valid
 * only until the dialog call returns, and some copy the answers out of it afterwards. Titulo_Orden
 * reads the same pointer by the same convention to put a name into the caption, so a change to an
 * order's data type must be made in both places.
 */
#include "devices/ordenes_gps.h"

#include <iterator>

#include "devices/dialogo_transferencia.h"
#include "devices/thread_comm.h"
#include "devices/lista_protocolos.h"
#include "elements/balizas.h"
#include "elements/ruta.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"

namespace {

// The caption of each order: language section and entry, or none.
struct Titulo {
  const char* seccion;
  int entrada;
};
// The order number is the index, so rows must keep their positions: order 20 takes row 20, "Menu"
// 33, the same entry as order 2. Row 0 is a filler because orders start at 1, and the table ends
// at order 22.
constexpr Titulo kTitulos[] = {
    {nullptr, 0},          {"Menu", 35},   {"Menu", 33},     {"Vuelos", 2},  {"Menu", 37},
    {"Menu", 34},          {"Rutas", 4},   {"Menu", 36},     {"Competicion", 92},
    {"Comunicaciones", 27}, {"Menu", 72},  {"Menu", 71},     {"Menu", 73},   {"Menu", 75},
    {"Comunicaciones", 42}, {"Menu", 35},  {nullptr, 0},     {nullptr, 0},   {nullptr, 0},
    {nullptr, 0},          {"Menu", 33},   {"Menu", 122},    {"Menu", 121},
};

}  // namespace

DString Titulo_Orden(OrdenGPS orden, const void* datos) {
  // Orders 23 to 26 lie past the end of the table and orders 16 to 19 have null rows, so they all
  // give an empty caption. The range test must come first, as it protects the indexing.
  if (orden < 1 || orden >= static_cast<int>(std::size(kTitulos)) || kTitulos[orden].seccion == nullptr)
    return DString();
  DString t = LanguageText(kTitulos[orden].seccion, kTitulos[orden].entrada);
  t.RemoveAmpersand();
  // The downloads name what they fill when it has a name.
  DString nombre;
  if ((orden == kOrdenDescargaTracks || orden == kOrdenDescargaTracks2) && datos != nullptr) {
    const TDescargaTracks& d = *static_cast<const TDescargaTracks*>(datos);
    // The first track may be missing or null even when the record exists; then the caption stays
    // without a name.
    if (d.tracks != nullptr && d.tracks->Count() > 0 && d.tracks->Get(0) != nullptr) nombre = d.tracks->At(0)->Nombre();
  } else if (orden == kOrdenDescargaBalizas && datos != nullptr) {
    nombre = static_cast<const TBalizas*>(datos)->Nombre();
  }
  if (!nombre.IsEmpty()) {
    t += ": ";
    t += nombre;
  }
  return t;
}

// No type is checked here: orders 2 and 20 need a TDescargaTracks, while order 3 takes the track
// collection itself.
bool Orden_Generica(platform::WinHandle propietario, OrdenGPS orden, void* datos, int indice_config) {
  return Dialogo_Transferencia(propietario, orden, datos, indice_config);
}

bool Orden_Envia_Balizas(platform::WinHandle propietario, TBalizas& balizas, int indice_config) {
  return Orden_Generica(propietario, kOrdenEnviaBalizas, &balizas, indice_config);
}

bool Orden_Descarga_Tracks(platform::WinHandle propietario, VectorI<TVolGPS>& tracks, uint8_t flag) {
  // The added track stays in the collection when the order fails, so a non-empty collection does
  // not prove that a download took place.
  if (tracks.Count() == 0) tracks.Insert(new TVolGPS(nullptr));
  TDescargaTracks d{&tracks, flag};
  return Orden_Generica(propietario, kOrdenDescargaTracks, &d, 0);
}

bool Orden_Envia_Tracks(platform::WinHandle propietario, VectorI<TVolGPS>& tracks) {
  return Orden_Generica(propietario, kOrdenEnviaTracks, &tracks, 0);
}

bool Orden_Identifica(platform::WinHandle propietario, DString& identificacion, DString& otro, DString& numero_serie,
                      DString& extra) {
  // Filled by position in the struct's order, where the serial number comes before `otro`; the
  // parameters of this function have these two the other way round.
  DatosIdentificacion d{identificacion, numero_serie, otro, extra};
  const bool r = Orden_Generica(propietario, kOrdenIdentifica, &d, 0);
  // Copied back whatever the result, so after a failure the caller sees what the record holds by
  // then.
  identificacion = d.identificacion;
  numero_serie = d.numero_serie;
  otro = d.otro;
  extra = d.extra;
  return r;
}

bool Orden_Descarga_Balizas(platform::WinHandle propietario, TBalizas& balizas) {
  return Orden_Generica(propietario, kOrdenDescargaBalizas, &balizas, 0);
}

bool Orden_Envia_Rutas(platform::WinHandle propietario, TRuta& ruta) {
  return Orden_Generica(propietario, kOrdenEnviaRutas, &ruta, 0);
}

bool Orden_Descarga_Rutas(platform::WinHandle propietario, VectorI<TRuta>& rutas) {
  return Orden_Generica(propietario, kOrdenDescargaRutas, &rutas, 0);
}

bool Orden_Prueba_Tiempo_Real(platform::WinHandle propietario) {
  return Orden_Generica(propietario, kOrdenPruebaTiempoReal, nullptr, 0);
}

bool Orden_Envia_Punto(platform::WinHandle propietario, int indice_config) {
  const TProtocolo* p = ListaProtocolos().Protocolo_Actual();
  // No protocol, or one that cannot send a point, counts as success, so the caller goes on without
  // a dialog.
  if (p == nullptr || p->Admite_Envio_Punto() == 0) return true;
  return Orden_Generica(propietario, kOrdenEsperaPosicion, nullptr, indice_config);
}

bool Orden_Autodetecta(platform::WinHandle propietario, DString& ruta, DString& protocolo, int& baudios,
                       DString& mensaje) {
  ResultadoAutodetect r;
  // The dialog's own result is not used: `encontrado` decides, and when it is 0 the path, protocol
  // and rate of the caller keep their values.
  Orden_Generica(propietario, kOrdenAutodetecta, &r, 0);
  mensaje = r.mensaje;
  if (r.encontrado == 0) return false;
  ruta = r.ruta;
  protocolo = r.protocolo;
  baudios = r.baudios;
  return true;
}

bool Orden_Prueba_Conexion(platform::WinHandle propietario, void* datos, int indice_config) {
  Orden_Generica(propietario, kOrdenPruebaConexion, datos, indice_config);
  return false;
}

bool Orden_Nombre_Dispositivo(platform::WinHandle propietario, DString& nombre) {
  return Orden_Generica(propietario, kOrdenNombreDispositivo, &nombre, 0);
}
bool Orden_Borra_Tracks(platform::WinHandle propietario) {
  return Orden_Generica(propietario, kOrdenBorraTracks, nullptr, 0);
}
bool Orden_Apaga(platform::WinHandle propietario) { return Orden_Generica(propietario, kOrdenApaga, nullptr, 0); }
bool Orden_13(platform::WinHandle propietario, void* datos) {
  return Orden_Generica(propietario, kOrden13, datos, 0);
}
bool Orden_Borra_Balizas(platform::WinHandle propietario) {
  return Orden_Generica(propietario, kOrdenBorraBalizas, nullptr, 0);
}
bool Orden_Borra_Rutas(platform::WinHandle propietario) {
  return Orden_Generica(propietario, kOrdenBorraRutas, nullptr, 0);
}
bool Orden_16(platform::WinHandle propietario, void* datos) { return Orden_Generica(propietario, kOrden16, datos, 0); }
bool Orden_17(platform::WinHandle propietario, void* datos) { return Orden_Generica(propietario, kOrden17, datos, 0); }
bool Orden_18(platform::WinHandle propietario, void* datos) { return Orden_Generica(propietario, kOrden18, datos, 0); }
bool Orden_Fecha_Hora(platform::WinHandle propietario, void* datos) {
  return Orden_Generica(propietario, kOrdenFechaHora, datos, 0);
}

bool Orden_Par(platform::WinHandle propietario) {
  TParOrdenes par;
  // Both orders get the same `par`, so what order 23 leaves in `resultado` reaches order 24. The
  // protocol can be asked only in between, as its answer depends on that value. The result is true
  // only when both orders ran and succeeded.
  if (!Orden_Generica(propietario, kOrden23, &par, 0)) return false;
  TProtocolo* p = ListaProtocolos().Protocolo_Actual();
  if (p == nullptr || p->Sigue_Orden_24(par.resultado) == 0) return false;
  return Orden_Generica(propietario, kOrden24, &par, 0);
}
