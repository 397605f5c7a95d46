#include "ui/dialogos_pocket.h"

#include "app/menus_popup.h"
#include "app/visor_pocket.h"
#include "ui/dialogo_campos.h"
#include "ui/dialogo_grafica.h"
#include "ui/dialogo_proyeccion.h"
#include "ui/dialogo_satelites.h"
#include "ui/dialogos_simples.h"
#include "ui/elige_canal.h"
#include "ui/forms_lista.h"
#include "ui/opciones.h"
#include "ui/pide_fichero.h"
#include "ui/selector_campos.h"
#include "ui/visor_imagen.h"

TDialogosPocketVentana::TDialogosPocketVentana(TVisor_TarvolinPocket& visor, const TEstadoComandos& estados)
    : visor_(visor), estados_(estados) {}

void TDialogosPocketVentana::Muestra_Lista(TLista lista) {
  switch (lista) {
    case TLista::kTracks: Muestra_Lista_Tracks(visor_, *this); break;
    case TLista::kBalizas: Muestra_Lista_Balizas(visor_, *this); break;
    case TLista::kRutas: Muestra_Lista_Rutas(visor_, *this); break;
    case TLista::kMapas: Muestra_Lista_Mapas(visor_, *this); break;
    case TLista::kGestorMapas: Muestra_Gestor_Mapas(visor_, *this); break;
    case TLista::kRelieves: Muestra_Lista_DEMs(visor_, *this); break;
    case TLista::kMoviles: Muestra_Lista_Moviles(visor_, *this); break;
  }
}

bool TDialogosPocketVentana::Elige_Mapa_Disponible(const TPuntoCoord& posicion, DString& fichero) {
  return ::Elige_Mapa_Disponible(visor_, *this, posicion, fichero);
}

void TDialogosPocketVentana::Muestra_Capas(TElementoGPS& vectorial) { Muestra_Lista_Capas(visor_, *this, vectorial); }

bool TDialogosPocketVentana::Editor_Campos(TElementoGPS* elemento) {
  return Dialogo_Puntos_Track(elemento, &visor_, [this](TElementoGPS* e) {
    visor_.elemento_seleccionado = visor_.elemento_actual = e;
  });
}

bool TDialogosPocketVentana::Elige_Campos(TstringConfig& campos) { return DataFieldChooser(campos); }

void TDialogosPocketVentana::Satelites() { Dialogo_Satelites(&visor_, nullptr); }

void TDialogosPocketVentana::Elige_Canal() { ::Elige_Canal(visor_); }

bool TDialogosPocketVentana::Pide_Ficheros(int tipo, const DString& titulo, bool, bool guardar,
                                           std::vector<DString>& rutas) {
  DString nombre = guardar && !rutas.empty() ? rutas.front() : DString();
  if (!Pide_Fichero(tipo, nombre, guardar ? kPideGuardar : kPideAbrir, titulo.Text(), nullptr, nullptr, nullptr,
                    nullptr, nullptr))
    return false;
  rutas.assign(1, nombre);
  return true;
}

bool TDialogosPocketVentana::Parametros_Proyeccion(const DString& titulo, TProyeccion& proyeccion, int& datum,
                                                   const TPuntoCoord* lugar) {
  return Dialogo_Parametros_Proyeccion(titulo.Text(), proyeccion, datum, lugar);
}

bool TDialogosPocketVentana::Desplazamiento_Mapa(TElementoGPS& mapa, vector2D& desplazamiento) {
  return Dialogo_Desplaza_Mapa(desplazamiento, &mapa, &visor_);
}

void TDialogosPocketVentana::Opciones(int modo) { ShowOptions(visor_, modo); }

void TDialogosPocketVentana::Grafica_Track(TVolGPS& track) { Dialogo_Grafica_Track(track, &visor_); }

bool TDialogosPocketVentana::Tramo_Track(TVolGPS& track, int punto) {
  return Dialogo_Tramo_Track(track, punto, &visor_);
}

void TDialogosPocketVentana::Edicion_Ruta(TRuta& ruta) { Muestra_Edicion_Ruta(visor_, *this, ruta); }

void TDialogosPocketVentana::Muestra_Imagen(const DString& fichero) { ::Muestra_Imagen(fichero.Text()); }

void TDialogosPocketVentana::Ejecuta_Comando(int id) { visor_.Ejecuta_Comando(id, 0, DString()); }

void TDialogosPocketVentana::Comando_Elemento(int id, TElementoGPS* elemento) {
  visor_.Accion_Elemento(id, elemento, 0);
}

platform::MenuRef TDialogosPocketVentana::Construye_Menu(const TVectorComandas& lista) {
  return MenusPopup().BuildPopupMenu(lista, estados_, true);
}
