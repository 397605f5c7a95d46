// A menu of 100 commands built from its command list, each item asking its
// command state (the menus the program shows are rebuilt this way), against
// the same 100 items appended to a menu with fixed flags: the reference is the
// bare cost of the menu, the ratio what the states, captions, separator rules
// and the registry add. The aim is well under 1 ms a menu.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/estado_comandos.h"
#include "app/menus_popup.h"
#include "bench/ratio_report.h"
#include "platform/settings_store.h"
#include "services/config.h"
#include "services/idioma.h"
#include "tests/app/estado_comandos_fakes.h"

namespace {

constexpr int kItems = 100;

// Commands with rules of every kind (settings, viewer, fleet, protocol,
// model), a separator every tenth item, and a few text parameters.
const int kComandos[] = {101, 104, 108, 201, 211, 216, 224, 302, 403, 1017, 1605, 1901, 2505, 510, 706};

void Llena(TVectorComandas& lista) {
  for (int i = 0; i < kItems; ++i) {
    if (i % 10 == 9) {
      lista.Anyade_Comando(TComanda::kSeparador, false, "");
      continue;
    }
    const std::string texto = "item " + std::to_string(i);
    const std::string parametro = i % 7 == 0 ? "/maps/map" + std::to_string(i % 3) + ".map" : "";
    lista.Anyade_Comando(kComandos[i % std::size(kComandos)], false, texto.c_str(), parametro.c_str());
  }
}

// Settings of their own, in a scratch folder.
std::string Fichero_Ajustes() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarvolin_bench_menus";
  std::filesystem::create_directories(dir);
  return (dir / "settings.txt").string();
}

struct Entorno {
  platform::SettingsStore store{Fichero_Ajustes()};
  TConfig config{&store, &store};
  estados_prueba::Visor visor;
  estados_prueba::Datos datos;
  estados_prueba::Protocolo protocolo;
  TEstadoComandos estados{visor, datos, config};
  TVectorComandas lista;
  Entorno() {
    visor.vista_vacia = false;
    datos.protocolo = &protocolo;
    Llena(lista);
  }
};

void BM_BuildPopupMenu(benchmark::State& state) {
  Entorno e;
  TMenusPopup menus(e.config, Idioma());
  for (auto _ : state) {
    platform::MenuRef menu = menus.BuildPopupMenu(e.lista, e.estados, true);
    benchmark::DoNotOptimize(menu->Count());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

// The reference: the same items appended with the flags and texts they end with.
void BM_PlainMenu(benchmark::State& state) {
  Entorno e;
  for (auto _ : state) {
    platform::MenuRef menu = platform::Menu::Create();
    for (int i = 0; i < e.lista.Count(); ++i) {
      const TComanda& c = *e.lista.At(i);
      if (c.id == TComanda::kSeparador)
        menu->AppendSeparator();
      else
        menu->Append(platform::kMenuString, c.id, c.texto.Text());
    }
    benchmark::DoNotOptimize(menu->Count());
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_BuildPopupMenu)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainMenu)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_BuildPopupMenu", "BM_PlainMenu"}});
}
