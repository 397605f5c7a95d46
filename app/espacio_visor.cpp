// The viewer's side of opening files and of the workspace: maps through its
// file opener with the view placed after them, the automatic workspace written
// at exit and restored at start, and profiles the user opens.
#include <cmath>

#include "app/abridor_espacio_visor.h"
#include "app/abridor_ficheros.h"
#include "app/espacio_trabajo.h"
#include "app/perfil.h"
#include "app/visor_base.h"
#include "core/filenames.h"
#include "elements/pregunta_guardar.h"
#include "graphics/map_view.h"
#include "platform/files.h"
#include "services/idioma.h"

namespace {

// Reads the profile and opens its entries; the view goes to its extent, with
// no margin, when it has one.
bool Abre_Perfil(TVisor_Tarvolin_Comun& visor, const char* ruta, TOrigenPerfil origen, DString& error) {
  TPerfil perfil;
  if (!perfil.Lee(ruta, error)) return false;
  TAbridorEspacioVisor abridor(visor);
  TVistaEspacio vista;
  Carga_Espacio_Trabajo(perfil, origen, abridor, vista);
  if (vista.extension.valida != 0 && visor.Vista()->GetProyeccion() != nullptr) {
    visor.Vista()->ZoomToBox(vista.extension, false);
    visor.RedrawView(nullptr);
  }
  return true;
}

}  // namespace

TChartBase* TVisor_Tarvolin_Comun::Abre_Mapa(const char* ruta, int modo, bool muestra_errores, bool silencioso) {
  return abridor_->Abre_Mapa(ruta, modo, muestra_errores, silencioso);
}

bool TVisor_Tarvolin_Comun::Extension_Espacio(TRectProy& caja) {
  if (Extension_Visible(caja, 1.0)) return true;
  return Calcula_Extension_Datos(caja, true);
}

bool TVisor_Tarvolin_Comun::Guarda_Espacio_Trabajo(const DString& fichero) {
  TVistaEspacio vista;
  if (!Extension_Espacio(vista.extension)) vista.extension.Invalida();
  DString error;
  return ::Guarda_Espacio_Trabajo(*this, vista, fichero.Text(), error);
}

void TVisor_Tarvolin_Comun::Coloca_Vista_Mapa(bool mantener, const TRectProy& extension, double metros_pixel) {
  // The last map at one screen pixel a map pixel, unscrolled.
  vista_->Unscroll();
  vista_->scale = Escala_Mapa_Actual();
  Proyeccion_Vista_Mapa();
  Mapas_Cambiados();
  const bool vuelve = mantener && std::abs(metros_pixel) > 1e-5;
  TPuntoCoord centro;
  if (vuelve && extension.Centro(centro)) {
    vista_->CentreAt(centro, 1.0 / std::abs(metros_pixel));
    // The refresh below keeps the centre of the view rectangle: this one.
    vista_->SetViewRect();
  }
  ApplyAction(0, nullptr);
  RedrawView(nullptr);
  if (!vuelve) Muestra_Todo(0);
}

int TVisor_Tarvolin_Comun::Carga_Perfil(const char* ruta, DString& error) {
  if (!Cierra(false)) return 0;
  return Abre_Perfil(*this, ruta, TOrigenPerfil::kAjeno, error) ? 1 : -1;
}

bool TVisor_Tarvolin_Comun::Restaura_Espacio_Trabajo() {
  const DString ruta = nombre_espacio_trabajo;
  if (ruta.IsEmpty() || !FileExists(ruta.Text())) return false;
  DString error;
  const bool leido = Abre_Perfil(*this, ruta.Text(), TOrigenPerfil::kPropio, error);
  // Used once: a profile that cannot be read is not tried at every start.
  platform::DeleteFileNarrow(ruta.Text());
  if (!leido) Mensaje(error, LanguageText("ZarerADE", 1), kMensajeError);
  return leido;
}

bool TVisor_Tarvolin_Comun::Guarda_Elemento(TElementoGPS* elemento, bool como) {
  if (elemento == nullptr) return false;
  const bool guardado = Guarda_Elemento_Sin_Copias(elemento, como);
  Borra_Copias_Guardadas();
  return guardado;
}

bool TVisor_Tarvolin_Comun::Guarda_Elemento_Sin_Copias(TElementoGPS* elemento, bool como) {
  // A new name, or none of its own (a set read from a file of several
  // elements, a download, a file it would no longer write whole, a recovered
  // edit): the save-as dialog asks for one.
  if (como || elemento->Pide_Nombre_Al_Guardar())
    return Guarda_Con_Dialogos(*elemento, como);
  DString error;
  if (elemento->Guarda(error, nullptr)) return true;
  Mensaje(error, LanguageText("ZarerADE", 1), kMensajeError);
  return false;
}
