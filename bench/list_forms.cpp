// The waypoint list form (dialog 112) over a data model of 1,000 and 100,000
// waypoints: opening it until its first paint has reached the screen (the rows
// made, each cell that shows the waypoint's own field text, then painted), and
// one scroll frame of the open list. The reference in the same run: the dialog
// engine's own list view given the same rows, its cells read from texts
// already made, opened and painted the same way; the ratio printed is the
// reference's time over the form's. A scroll repaints only the rows that show,
// so its frame costs the same at both sizes (the second ratio: the 1,000-row
// frame over the 100,000-row one). Checked before timing: the form's rows show
// the reference's texts.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/visor_base.h"
#include "bench/ratio_report.h"
#include "elements/baliza.h"
#include "elements/balizas.h"
#include "elements/valcampo.h"
#include "geodesy/datum.h"
#include "graphics/gui_look.h"
#include "graphics/map_view.h"
#include "platform/dialog.h"
#include "platform/display_headless.h"
#include "platform/list_view.h"
#include "platform/window_system.h"
#include "services/idioma.h"
#include "ui/form_lista.h"
#include "ui/forms_lista.h"

namespace {

using namespace platform;

class Visor : public TVisor_Tarvolin_Comun {
 public:
  Visor() : TVisor_Tarvolin_Comun(&vista_) {}
  void Quita_Elemento(TElementoGPS*) override {}
  void Actualiza_Interfaz() override {}
  void Dibuja() override {}
  int Mensaje(const DString&, const DString&, int) override { return kIdOk; }
  TChartBase* Abre_Mapa(const char*, int, bool, bool) override { return nullptr; }
  bool Guarda_Espacio_Trabajo(const DString&) override { return true; }

 private:
  IDC_Tarvolin vista_;
};

class Servicios : public TServiciosLista {
 public:
  void Ejecuta_Comando(int) override {}
  void Comando_Elemento(int, TElementoGPS*) override {}
  MenuRef Construye_Menu(const TVectorComandas&) override { return Menu::Create(); }
};

// The columns of the waypoint list.
constexpr int kCampos[] = {701, 702, 707};

struct Entorno {
  HeadlessDisplay display;
  WindowSystem windows{{240, 320, 96}, display};
  Visor visor;
  Servicios servicios;
  explicit Entorno(int n) {
    InstallGuiLook();
    DString error;
    Idioma().Configure(0, error);
    if (ListaDatums().Numero() == 0) ListaDatums().Lee_Datums(error);
    TBalizas* set = visor.Retorna_Balizas_Actual();
    for (int i = 0; i < n; ++i) {
      auto* b = new TBaliza(set);
      b->nombre.Format("WPT%06d", i);
      b->comentario.Format("Waypoint number %d", i);
      b->posicion.lon = 2.0 + i * 1e-5;
      b->posicion.lat = 41.0 + i * 1e-5;
      b->posicion.altitud = static_cast<float>(i % 3000);
      set->Anyade_Baliza(b, -1, false);
    }
    set->Recalcula_Extension();
  }
};

// Opens the form with the driver `al_abrir` run once it is painted.
void Abre(Entorno& e, const DialogDriver& al_abrir) {
  const DialogDriver antes = SetDialogDriver(al_abrir);
  Muestra_Lista_Balizas(e.visor, e.servicios);
  SetDialogDriver(antes);
}

void BM_OpenWaypointList(benchmark::State& state) {
  Entorno e(static_cast<int>(state.range(0)));
  for (auto _ : state) Abre(e, [](Dialog& d) { d.End(kIdCancel); });
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reference: dialog 112's list view given the same rows, its cells read
// from the texts made beforehand, opened and painted the same way.
void BM_OpenPlainList(benchmark::State& state) {
  Entorno e(static_cast<int>(state.range(0)));
  std::vector<std::string> textos;
  TBalizas* set = e.visor.Retorna_Balizas_Actual();
  for (int i = 0; i < set->Num_Balizas(); ++i)
    for (const int campo : kCampos) {
      TValCampo v;
      set->Retorna_Baliza(i)->Retorna_Val_Campo_Global(campo, v, false, false);
      textos.push_back(v.texto.Text());
    }
  DialogTemplate plantilla;
  bool iguales = true;
  Abre(e, [&](Dialog& d) {
    plantilla = d.Template();
    const ListView& l = *d.Control<ListView>(TForm_Lista::kLista);
    for (int r = 0; r < l.ItemCount(); r += 997)
      for (int c = 0; c < 3; ++c) iguales = iguales && l.ItemText(r, c) == textos[static_cast<size_t>(r * 3 + c)];
    d.End(kIdCancel);
  });
  if (!iguales) {
    state.SkipWithError("the form's rows differ from the texts made beforehand");
    return;
  }
  for (auto _ : state) {
    const DialogDriver antes = SetDialogDriver([](Dialog& d) { d.End(kIdCancel); });
    DialogBox(e.windows, plantilla, 0, [&](Dialog& d, Message& m) -> intptr_t {
      if (m.code != kMsgInitDialog) return 0;
      ListView& l = *d.Control<ListView>(TForm_Lista::kLista);
      for (int c = 0; c < 3; ++c) l.InsertColumn(c, "Name", 70);
      std::vector<ListView::NewItem> filas(textos.size() / 3);
      for (size_t r = 0; r < filas.size(); ++r) filas[r] = {0, static_cast<intptr_t>(r)};
      l.AppendItems(filas);
      l.SetTextSource([&](intptr_t r, int c) { return textos[static_cast<size_t>(r) * 3 + static_cast<size_t>(c)]; });
      return 1;
    });
    SetDialogDriver(antes);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One frame of the open form: the list scrolled by a row and repainted.
void BM_ScrollWaypointList(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Entorno e(n);
  Abre(e, [&](Dialog& d) {
    ListView& l = *d.Control<ListView>(TForm_Lista::kLista);
    int arriba = n / 2;
    for (auto _ : state) {
      l.SetTopRow(++arriba >= n - 20 ? (arriba = 0) : arriba);
      e.windows.RunUntilIdle();
    }
    d.End(kIdCancel);
  });
}

BENCHMARK(BM_OpenWaypointList)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenPlainList)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScrollWaypointList)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_OpenWaypointList/100000/real_time", "BM_OpenPlainList/100000/real_time"},
                               {"BM_ScrollWaypointList/100000/real_time", "BM_ScrollWaypointList/1000/real_time"}});
}
