// The sheet runner and the options sheet: pages in tab order, and what the
// sheet changed found by comparing the settings before and after it.
#include "ui/opciones.h"

#include "app/canales_broadcast.h"
#include "app/datos_tarvolin.h"
#include "app/shell_services.h"
#include "services/config.h"
#include "services/idioma.h"
#include "ui/paginas_opciones.h"

namespace opciones_hoja {
namespace {

// The settings whose change the caller acts on, as they stand.
struct TFoto {
  int datum = 0;
  int idioma = 0;
  DString puertos;
  DString carpetas;
  DString polar;
};

TFoto Foto() {
  TConfig& c = Config();
  TFoto f{c.Datum.Value(), c.num_idioma.Value(), {}, c.Carpetas_Mapas.Maps2.Get(), c.Default_Polar.Get()};
  for (int i = 0; i < c.Puertos.Count(); ++i) {
    f.puertos += c.Puertos.Existe(i) ? c.Puertos.At(i).StoredText() : DString("-");
    f.puertos += "\n";
  }
  return f;
}

unsigned Cambios(const TFoto& antes, const TFoto& despues) {
  unsigned c = 0;
  if (antes.datum != despues.datum) c |= kCambioDatum;
  if (antes.idioma != despues.idioma) c |= kCambioIdioma;
  if (antes.puertos != despues.puertos) c |= kCambioPuertos;
  if (antes.carpetas != despues.carpetas) c |= kCambioCarpetasMapas;
  if (antes.polar != despues.polar) c |= kCambioPolar;
  return c;
}

TPageOpciones Pagina(int dialogo, const char* seccion, int n, intptr_t parametro = 0) {
  // The live-tracking page has no title of the language file: its own, which the
  // live-tracking commands name when they point there.
  return {dialogo, Procedimiento_Pagina(dialogo),
          seccion != nullptr ? LanguageText(seccion, n) : DString(kPaginaSeguimiento), parametro};
}

}  // namespace
}  // namespace opciones_hoja

DString Texto_Pestanya(const DString& titulo) {
  DString t = titulo;
  t.RemoveAmpersand();
  t.Capitalize();
  return t;
}

int ShowPropertySheet(const THojaPropiedades& hoja) {
  platform::WindowSystem* windows = platform::WindowSystem::Current();
  if (windows == nullptr) return platform::kIdCancel;
  std::vector<platform::PropertyPage> paginas;
  for (const TPageOpciones& p : hoja.paginas) {
    platform::PropertyPage pagina;
    if (!platform::FindDialogTemplate(p.dialogo, pagina.page)) return -1;
    pagina.title = Texto_Pestanya(p.titulo).Text();
    pagina.proc = p.procedimiento;
    pagina.param = p.parametro;
    paginas.push_back(std::move(pagina));
  }
  // The sheet is the owner window while it runs; the one before comes back after.
  return platform::PropertySheet(*windows, 0, hoja.titulo.Text(), std::move(paginas), 0, hoja.id);
}

TResultadoOpciones ShowOptions(const TBuscaMapas& busca_mapas, int modo) {
  using opciones_hoja::Pagina;
  Registra_Paginas_Opciones();
  THojaPropiedades hoja;
  hoja.id = kHojaOpciones;
  hoja.titulo = LanguageText("Opciones", 0);
  // The folders page keeps the scan through its parameter; it lives until the sheet ends.
  const TBuscaMapas* busca = busca_mapas ? &busca_mapas : nullptr;
  if (modo == 1) {
    hoja.paginas = {Pagina(123, "Menu", 39, 0)};
  } else {
    hoja.paginas = {Pagina(148, "Opciones", 17),    Pagina(153, "Opciones", 90),
                    Pagina(123, "Menu", 39, 0),     Pagina(122, "Opciones", 1),
                    Pagina(142, "DaviriRev", 53),   Pagina(151, "Opciones", 13, reinterpret_cast<intptr_t>(busca)),
                    Pagina(121, "Opciones", 14),    Pagina(168, "Menu", 42),
                    Pagina(154, "Menu", 17),        Pagina(182, "Menu", 61),
                    Pagina(164, nullptr, 0)};
  }
  const opciones_hoja::TFoto antes = opciones_hoja::Foto();
  TResultadoOpciones r;
  r.respuesta = ShowPropertySheet(hoja);
  Busca_Mapas_Si_Cambiadas(busca);
  platform::WindowSystem* windows = platform::WindowSystem::Current();
  ShellSipPreference(windows != nullptr ? windows->OwnerWindow() : 0, 1);
  r.cambios = opciones_hoja::Cambios(antes, opciones_hoja::Foto());
  return r;
}

TResultadoOpciones ShowOptions(TDatos_Tarvolin& datos, int modo) {
  TIndiceMapas* indice = datos.Indice_Mapas.get();
  TBuscaMapas busca;
  if (indice != nullptr) busca = [indice](TMonitorProc* monitor) { indice->Busca_Mapas_Disco(monitor, true); };
  return ShowOptions(busca, modo);
}
