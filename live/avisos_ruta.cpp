// Turn-by-turn prompts: maneuver pictures and voices, spoken distances and the
// prompts of route waypoints.
#include "live/avisos_ruta.h"

#include <algorithm>

#include "core/filenames.h"
#include "elements/baliza.h"
#include "elements/fitxcont.h"
#include "elements/ruta.h"
#include "elements/thread_block_elem.h"
#include "live/movil_moving_map.h"
#include "services/config.h"

namespace {

struct TManiobra {
  int codigo;
  const char* icono;   // in "navigation", without extension; null: none
  const char* sonido;  // in "sounds/es", without extension; null: none
};

constexpr TManiobra kManiobras[] = {
    {0, "debug_null", nullptr},
    {1, "debug_porcalcular", nullptr},
    {100, "strait", "Straight"},
    {200, "right_light", "BearRight"},
    {201, "right", "TurnRight"},
    {202, "right_strong", "TurnRight"},
    {203, "right_lane", "LnRight"},
    {301, "left_light", "BearLeft"},
    {302, "left", "TurnLeft"},
    {303, "left_strong", "TurnLeft"},
    {304, "left_lane", "LnLeft"},
    {401, "start", nullptr},
    {402, nullptr, "Arrive"},
    {403, "debug_rotonda_pasa", nullptr},
    {502, "debug_rotonda_pasa", nullptr},
    {501, "debug_rotonda_entra", nullptr},
    {504, "debug_rotonda_Sale", nullptr},
    {505, "Roundpoint1", "Roundpoint1"},
    {506, "Roundpoint2", "Roundpoint2"},
    {507, "Roundpoint3", "Roundpoint3"},
    {508, "Roundpoint4", "Roundpoint4"},
    {509, "Roundpoint5", "Roundpoint5"},
    {510, "Roundpoint6", "Roundpoint6"},
    {511, "Roundpoint7", "Roundpoint7"},
    {512, "Roundpoint8", "Roundpoint8"},
    {kManiobraEntonces, nullptr, "then"},
    {700, "enter_hw_right", "enter_hw"},
    {701, "right_hw_exit", "MwExitRight"},
    {702, "left_hw_exit", "MwExitLeft"},
    {704, "follow_hw_right", "BearRight"},
    {705, "follow_hw_left", "BearLeft"},
    {801, "now_onroad", "Onroad"},
    {802, "now_offroad", "Offroad"},
    {1000, "continue_derecha", nullptr},
    {1001, "continue_izquierda", nullptr},
    {1100, "permanezca_carril_izquierdo", nullptr},
    {1101, "permanezca_carril_derecho", nullptr},
    {1200, "tome_primera_derecha", "tome_primera_derecha"},
    {1201, "tome_segunda_derecha", "tome_segunda_derecha"},
    {1202, "tome_tercera_derecha", "tome_tercera_derecha"},
    {1303, "tome_primera_izquierda", "tome_primera_izquierda"},
    {1304, "tome_segunda_izquierda", "tome_segunda_izquierda"},
    {1305, "tome_tercera_izquierda", "tome_tercera_izquierda"},
    {1400, "tome_salida_izquierda", "tome_salida_izquierda"},
    {1401, "tome_salida_derecha", "tome_salida_derecha"},
    {1500, "tome_coja_ferry", nullptr},
};

const TManiobra* Busca_Maniobra(int codigo) {
  for (const TManiobra& m : kManiobras)
    if (m.codigo == codigo) return &m;
  return nullptr;
}

// <symbols folder>/<sub>/<name>.<ext>
DString Ruta_Navegacion(const char* sub, const char* nombre, const char* ext) {
  DString fichero(nombre);
  fichero.Append(".");
  fichero.Append(ext);
  return JoinPath(JoinPath(Config().IconosBalizas_Tot_2.Get().Text(), sub).Text(), fichero.Text());
}

DString Voz(const char* nombre) { return Ruta_Navegacion("sounds/es", nombre, "wav"); }

void Anyade(TListaSonidos& lista, const DString& ruta) { lista.Add(ruta); }

// The waypoint's own sound: its first WAV or OGG attachment; empty when none.
DString Sonido_Baliza(const TBaliza& w) {
  return w.adjuntos != nullptr ? w.adjuntos->Fichero_De_Tipo(3) : DString();
}

class TReproductorMudo : public TReproductorAvisos {
 public:
  void Anyade_Lista_Sonidos(const TListaSonidos&) override {}
};

TReproductorAvisos& Mudo() {
  static TReproductorMudo mudo;
  return mudo;
}

TReproductorAvisos*& Reproductor() {
  static TReproductorAvisos* actual = &Mudo();
  return actual;
}

}  // namespace

bool Nombre_Icono_Maniobra(int codigo, DString& ruta) {
  const TManiobra* m = Busca_Maniobra(codigo);
  if (m == nullptr || m->icono == nullptr) return false;
  ruta = Ruta_Navegacion("navigation", m->icono, "bmp");
  return true;
}

bool Nombre_Sonido_Maniobra(int codigo, DString& ruta) {
  const TManiobra* m = Busca_Maniobra(codigo);
  if (m == nullptr || m->sonido == nullptr) return false;
  ruta = Voz(m->sonido);
  return true;
}

bool Anyade_Sonidos_Maniobra(int codigo, TListaSonidos& lista) {
  if (codigo >= 505 && codigo <= 512) {
    Anyade(lista, Voz("RbCross"));
    DString salida("RbExit");
    salida.AppendInt(codigo - 504);
    Anyade(lista, Voz(salida.Text()));
    return true;
  }
  DString ruta;
  if (!Nombre_Sonido_Maniobra(codigo, ruta)) return false;
  Anyade(lista, ruta);
  return true;
}

void Anyade_Sonidos_Distancia(double d, TListaSonidos& lista) {
  Anyade(lista, Voz("after"));
  if (d >= 1000) {
    Anyade(lista, Voz(d > 1500 ? "3Km" : "1Km"));
    return;
  }
  const int n = std::min(8, static_cast<int>((d + 1) * 0.01));
  if (n >= 1) {
    DString cientos;
    cientos.AppendInt(n);
    cientos.Append("00");
    Anyade(lista, Voz(cientos.Text()));
  } else {
    Anyade(lista, Voz(d > 80 ? "80" : "50"));
  }
  Anyade(lista, Voz("meters"));
}

bool Compone_Aviso_Ruta(TBaliza& w, bool inmediato, double d, const TContextoAviso& contexto,
                        TListaSonidos& lista) {
  lista.RemoveAll();
  // The prompts run on the real-time thread and change the waypoint that the
  // interface may be showing: under the waypoint's own lock.
  TThreadBlockElem cerrojo(&w, true);
  if (!cerrojo.Adquirido()) return false;
  DString fichero = Sonido_Baliza(w);
  if (!inmediato) {
    const double corregida = d - 5 * contexto.velocidad;
    if (w.adjuntos == nullptr || !w.adjuntos->Descarta_Distancias_Mayores(corregida)) return false;
    if (corregida > 55) Anyade_Sonidos_Distancia(corregida, lista);
  }
  if (fichero.IsEmpty()) fichero = Config().Nombre_Fitx_Alarma.Get();
  if (fichero.IsEmpty()) {
    lista.RemoveAll();
    return false;
  }
  Anyade(lista, fichero);
  const TRuta* r = contexto.ruta;
  const int c = r != nullptr ? r->Indice_Baliza(&w) : -1;
  if (c >= 0 && c + 1 < r->Num_Balizas() && r->Distancia(c, c + 1) < 250) {
    const DString siguiente = Sonido_Baliza(*r->Retorna_Baliza(c + 1));
    DString entonces;
    if (!siguiente.IsEmpty() && Nombre_Sonido_Maniobra(kManiobraEntonces, entonces)) {
      Anyade(lista, entonces);
      Anyade(lista, siguiente);
    }
  }
  // Only sounds are played: a program or any other file named by a waypoint is not.
  if (!HasExtension(fichero.Text(), "WAV") && !HasExtension(fichero.Text(), "OGG")) {
    lista.RemoveAll();
    return false;
  }
  return true;
}

void InstallReproductorAvisos(TReproductorAvisos* reproductor) {
  Reproductor() = reproductor != nullptr ? reproductor : &Mudo();
}

TReproductorAvisos& ReproductorAvisos() { return *Reproductor(); }

bool Emite_Aviso_Ruta(TBaliza& w, bool inmediato, double distancia, const TContextoAviso& contexto) {
  TListaSonidos lista;
  if (!Compone_Aviso_Ruta(w, inmediato, distancia, contexto, lista)) return false;
  ReproductorAvisos().Anyade_Lista_Sonidos(lista);
  return true;
}

void TAvisosRutaVoz::Aviso_Ruta(TDatosMovilMovingMap& movil, TBaliza* baliza, bool inmediato, double distancia) {
  if (baliza != nullptr) Emite_Aviso_Ruta(*baliza, inmediato, distancia, TContextoAviso{movil.velocidad, movil.ruta});
}
