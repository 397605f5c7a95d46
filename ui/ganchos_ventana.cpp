/*
 * Points the lower layers' hooks at objects this class owns, and takes them out in reverse order
 * before those members are destroyed, so no hook outlives its target.
 */
#include "ui/ganchos_ventana.h"

TGanchosVentana::TGanchosVentana(platform::WindowSystem& ventanas)
    : mapa_(ventanas), lienzos_(ventanas), colores_(ventanas) {
  InstallMapWindowHost(&mapa_);
  InstallWindowCanvases(&lienzos_);
  InstallColourUi(&colores_);
  Instala_Anfitrion_Transferencia(&transferencia_);
  Instala_Eleccion_Track(&eleccion_track_);
}

TGanchosVentana::~TGanchosVentana() {
  Instala_Eleccion_Track(nullptr);
  Instala_Anfitrion_Transferencia(nullptr);
  InstallColourUi(nullptr);
  InstallWindowCanvases(nullptr);
  InstallMapWindowHost(nullptr);
}
