/*
 * Shows a list of data fields as a row or a grid of cells and handles the menu for changing that
 * list. The list lives as text in a configuration setting; Attach parses it and builds the cells,
 * so it has to run again after each change to the setting. Paint works out the rectangles afresh
 * from the cell count and hands one to each cell. GetContextMenu remembers which cell was hit, and
 * OnCommand later acts on that cell.
 */
#include "ui/frame_campos.h"

#include "app/command_ids.h"
#include "elements/campos.h"
#include "elements/vector_comandas.h"
#include "services/config.h"
#include "ui/dialogos_simples.h"
#include "ui/servicios_paneles.h"

namespace {

// More cells than this draw their values from the small heights on.
constexpr int kCeldasLetraPequenya = 7;
constexpr int kCmdEligeCampos = 230;

// The reset command a field's menu offers, 0 when none.
int Comando_Reinicio(int campo) {
  switch (campo) {
    case 65: return 238;
    case 64: return 239;
    case 72: return 246;
    case 71: return 245;
    default: return 0;
  }
}

// `n` cells in equal parts of [desde, hasta), truncated.
void Reparte(int n, int desde, int hasta, std::vector<int>& bordes) {
  bordes.clear();
  const double paso = static_cast<double>(hasta - desde) / n;
  // Gives n + 1 edges, and neighbours share one, so truncation leaves no gaps: 10 pixels in 4
  // parts give 0, 2, 5, 7, 10.
  for (int i = 0; i <= n; ++i) bordes.push_back(desde + static_cast<int>(i * paso));
}

}  // namespace

std::vector<RectI> Distribuye_Celdas(bool rejilla, int n, const RectI& area) {
  std::vector<RectI> celdas;
  // Also keeps zero out of the divisions below.
  if (n <= 0) return celdas;
  std::vector<int> xs, ys;
  if (!rejilla) {
    Reparte(n, area.left, area.right, xs);
    for (int i = 0; i < n; ++i) celdas.emplace_back(xs[i], area.top, xs[i + 1], area.bottom);
    return celdas;
  }
  const bool apaisado = area.Width() > area.Height();
  // A square area counts as portrait. Eleven cells get 4 rows of 3, 3, 3 and 2; seven get 3 rows
  // of 3, 2 and 2; two cells get 2 rows of one.
  const int filas = n < (apaisado ? 10 : 8) ? std::min(n, 3) : 4;
  const int por_fila = n / filas, con_una_mas = n - filas * por_fila;
  Reparte(filas, area.top, area.bottom, ys);
  for (int j = 0; j < filas; ++j) {
    const int en_fila = por_fila + (j < con_una_mas ? 1 : 0);
    Reparte(en_fila, area.left, area.right, xs);
    for (int i = 0; i < en_fila; ++i) celdas.emplace_back(xs[i], ys[j], xs[i + 1], ys[j + 1]);
  }
  return celdas;
}

TFrameCamposMovingMap::TFrameCamposMovingMap(bool rejilla, TServiciosPaneles& servicios, TPermisoCampos* permiso)
    : servicios_(servicios),
      permiso_(permiso),
      rejilla_(rejilla),
      campos_(rejilla ? Config().Campos_Status_MovingMap2__Air : Config().Campos_Status_MovingMap) {}

void TFrameCamposMovingMap::Attach(TDatos_Tarvolin* modelo) {
  modelo_ = modelo;
  celdas_.RemoveAll();
  TListaCampos lista;
  Lee_Campos(lista, campos_.Get().Text());
  // Entries with an id of 0 or less get no cell, so a cell's index may differ from its place in
  // the list; removal therefore goes by field id.
  for (int i = 0; i < lista.Count(); ++i)
    if (lista[i].id > 0) celdas_.Insert(new TFrame_Visor_Campo(modelo_, lista[i].id, permiso_));
}

void TFrameCamposMovingMap::Refresh() {
  for (int i = 0; i < celdas_.Count(); ++i) celdas_[i].Refresh();
}

void TFrameCamposMovingMap::Paint(IDC& dc, const RectI& rect, int titulos) {
  const int n = celdas_.Count();
  const std::vector<RectI> r = Distribuye_Celdas(rejilla_, n, rect);
  for (int i = 0; i < n; ++i) celdas_[i].Paint(dc, r[static_cast<size_t>(i)], titulos != 0, n > kCeldasLetraPequenya);
}

void TFrameCamposMovingMap::GetContextMenu(int x, int y, TVectorComandas& lista) {
  // A point outside the cells falls back on the first one.
  celda_menu_ = 0;
  for (int i = 0; i < celdas_.Count(); ++i)
    if (celdas_[i].Rect().Contains(PointI(x, y))) {
      celda_menu_ = i;
      break;
    }
  lista.Anyade_Comando(kCmdEligeCampos, false, nullptr);
  lista.Anyade_Comando(kCmdLimites, false, nullptr);
  // False when the panel has no cells, as the index is then still 0.
  if (celda_menu_ < celdas_.Count())
    if (const int reinicio = Comando_Reinicio(celdas_[celda_menu_].Campo()))
      lista.Anyade_Comando(reinicio, false, nullptr);
  lista.Anyade_Comando(TComanda::kSeparador, false, nullptr);
  lista.Anyade_Comando(kCmdQuitaCampo, false, nullptr);
  if (Config().GPRS_Sending_Config_Ok) {
    lista.Anyade_Comando(TComanda::kSeparador, false, nullptr);
    lista.Anyade_Comando(kCmdListaMoviles, false, nullptr);
  }
}

bool TFrameCamposMovingMap::OnCommand(int id, int) {
  if (celda_menu_ >= celdas_.Count()) return false;
  TFrame_Visor_Campo& celda = celdas_[celda_menu_];
  switch (id) {
    case kCmdEligeCampos:
      servicios_.Elige_Campos(campos_);
      // Attach empties the cell list, so `celda` must not be used after it.
      Attach(modelo_);
      return true;
    case kCmdLimites:
      Dialogo_Limites_Campo(celda.Limites(), celda.Campo());
      return true;
    case kCmdQuitaCampo: {
      TListaCampos lista;
      Lee_Campos(lista, campos_.Get().Text());
      // The last field left cannot be removed: the setting then stays as it was.
      if (lista.Count() > 1) {
        Borra_Campo(lista, celda.Campo());
        DString texto;
        Campos_a_Texto(lista, texto);
        campos_.Set(texto);
      }
      Attach(modelo_);
      return true;
    }
    default:
      return false;
  }
}
