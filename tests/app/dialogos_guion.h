#pragma once
// The dialogs of editing on the map with scripted answers: the choices of
// dialog 188, whether the property sheet is accepted (with a change the sheet
// makes), the waypoint and route chosen from the question lists and what the
// open dialogs load. Each call is recorded.
#include <functional>
#include <string>
#include <vector>

#include "app/dialogos_edicion.h"
#include "elements/baliza.h"

namespace visortest {

class DialogosGuion : public TDialogosEdicion {
 public:
  int Elige_Opcion(const Vector<DString>& opciones, const DString&, const DString&) override {
    ofrecidas.clear();
    for (int i = 0; i < opciones.Count(); ++i) ofrecidas.push_back(opciones.At(i)->Text());
    return eleccion;
  }
  bool Propiedades_Baliza(TBaliza& baliza, bool nueva) override {
    hojas.push_back(std::string(baliza.nombre.Text()) + (nueva ? " new" : " existing"));
    if (en_hoja) en_hoja(baliza);
    return acepta;
  }
  int Elige_Baliza(TBalizas& balizas) override {
    listas_balizas.push_back(&balizas);
    return baliza;
  }
  int Elige_Ruta(TVecRutas&) override {
    ++listas_rutas;
    return ruta;
  }
  void Abre_Fichero_Rutas() override {
    ++abre_rutas;
    if (al_abrir) al_abrir();
  }

  int eleccion = 0;
  bool acepta = true;
  int baliza = -1;
  int ruta = -1;
  std::function<void(TBaliza&)> en_hoja;
  std::function<void()> al_abrir;
  std::vector<std::string> ofrecidas;
  std::vector<std::string> hojas;
  std::vector<TBalizas*> listas_balizas;
  int listas_rutas = 0;
  int abre_rutas = 0;
};

}  // namespace visortest
