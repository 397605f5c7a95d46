/*
 * Public fields feed const overrides: a test fills in a Visor and a Datos, then hands them to code
 * that asks through the two interfaces. Nothing is cached, so a field changed between two queries
 * shows in the next answer. The fields do not follow one another, so a test has to keep related
 * ones consistent itself. Protocolo objects reach Datos by raw pointer and stay the test's own.
 */
#pragma once
// Configurable stand-ins for what the command states read: a viewer, the data
// side (model, fleet, protocols) and a protocol whose capabilities are chosen
// bit by bit. Each starts as a program with nothing open.
#include <cstdint>

#include "app/estado_comandos.h"
#include "devices/protocolo.h"

namespace estados_prueba {

struct Visor : TEstadoComandosVisor {
  bool vista_vacia = true;
  int modo = 0;
  bool menu_vista_vacia = false;
  bool redibuja_paneles = false;
  bool editando_puntos = false;
  int subestado = 0;
  // Unlike the other integers here this does not start at zero, so resetting it means going back
  // to 3.
  int reproduccion = 3;
  double paso_inclinacion = 0.0;
  bool perspectiva = false;
  // Borrowed: the element pointed at must outlive the queries.
  const TElementoGPS* actual = nullptr;
  TEdicionPolilineas edicion;

  bool Vista_Vacia() const override { return vista_vacia; }
  int Modo_Interaccion() const override { return modo; }
  bool Menu_Vista_Vacia() const override { return menu_vista_vacia; }
  bool Redibuja_Paneles() const override { return redibuja_paneles; }
  bool Editando_Puntos() const override { return editando_puntos; }
  int Subestado_Edicion() const override { return subestado; }
  int Estado_Reproduccion() const override { return reproduccion; }
  double Paso_Inclinacion() const override { return paso_inclinacion; }
  bool Vista_En_Perspectiva() const override { return perspectiva; }
  const TElementoGPS* Elemento_Actual() const override { return actual; }
  TEdicionPolilineas Edicion_Polilineas() const override { return edicion; }
};

struct Datos : TEstadoComandosDatos {
  bool fuentes[3] = {false, false, false};
  bool moviles_activos = false;
  bool moviles_visibles = false;
  bool puede_activar = false;
  bool opcion_flota = false;
  TMovilActual movil;
  const TProtocolo* protocolo = nullptr;
  const TProtocolo* protocolo1 = nullptr;
  int mapas = 0, mapas_orden = 0;
  // Not derived from mapas: raising that to 1 leaves this true until the test clears it too.
  bool solo_mapa_vacio = true;
  bool mapa_vectorial = false;
  int tracks = 0, rutas = 0, ficheros_balizas = 0;
  bool balizas_con_datos = false;
  bool primero_con_baliza = false;
  bool vacio = true;
  int tipo_edicion = 0;

  // The range is tested before the array is read, so -1 or 3 answers false instead of reading
  // outside it.
  bool Fuente_Activa(int f) const override { return f >= 0 && f < 3 && fuentes[f]; }
  bool Hay_Moviles_Activos() const override { return moviles_activos; }
  bool Hay_Moviles_Visibles() const override { return moviles_visibles; }
  bool Puede_Activar() const override { return puede_activar; }
  bool Opcion_Flota() const override { return opcion_flota; }
  TMovilActual Movil_Actual() const override { return movil; }
  const TProtocolo* Protocolo_Actual() const override { return protocolo; }
  const TProtocolo* Protocolo_Fuente1() const override { return protocolo1; }
  int Num_Mapas() const override { return mapas; }
  int Num_Mapas_Orden() const override { return mapas_orden; }
  bool Solo_Mapa_Vacio() const override { return solo_mapa_vacio; }
  bool Hay_Mapa_Vectorial() const override { return mapa_vectorial; }
  int Num_Tracks() const override { return tracks; }
  int Num_Rutas() const override { return rutas; }
  int Num_Ficheros_Balizas() const override { return ficheros_balizas; }
  bool Balizas_Actual_Con_Datos() const override { return balizas_con_datos; }
  bool Primer_Fichero_Con_Baliza() const override { return primero_con_baliza; }
  bool Esta_Vacio() const override { return vacio; }
  int Tipo_Edicion() const override { return tipo_edicion; }
};

// A protocol that answers yes to every capability but those taken away.
class Protocolo : public TProtocolo {
 public:
  // Sets the lowest kNumCapacidades bits: with five capabilities, (1 << 5) - 1 = 31, binary 11111.
  Protocolo() : TProtocolo("Prueba", "PRB") { ficha_.capacidades = (1u << kNumCapacidades) - 1; }
  // Clears bit c and returns the same object so that calls chain: 11111 without capability 2 is
  // 11011, and taking it away again changes nothing. Chain on a named object when its address goes
  // to Datos, as a temporary dies with the statement.
  Protocolo& Sin(Capacidad c) {
    ficha_.capacidades = static_cast<uint16_t>(ficha_.capacidades & ~(1u << c));
    return *this;
  }
  int Baudios_Forzados(const TPuertoCom*, int) const override { return -1; }
  int Descarga_Balizas_Con_Tracks() const override { return 1; }
};

}  // namespace estados_prueba
