// The attribute table beside a vector map's file: polyline i keeps record i
// of the table (a shapefile's polyline the record of its shape, its number),
// and takes its colours, symbol, name, layer and direction
// from it when the layer property file binds them.
#include <algorithm>
#include <memory>
#include <vector>

#include "core/filenames.h"
#include "core/report.h"
#include "services/monitor.h"
#include "services/registra.h"
#include "vector/mapa_vectorial.h"
#include "vector/shapes_dbf.h"

void TMapaVectorial::Paso_DBF(const char* fichero_dbf, bool por_numero, TMonitorProc* monitor) {
  // The table's extension in any letter case, as shapefiles come.
  DString tabla_en_disco = FindInFolderNoCase(DirectoryOf(fichero_dbf).Text(), FileNameOf(fichero_dbf).Text());
  if (tabla_en_disco.IsEmpty()) tabla_en_disco = fichero_dbf;
  TCjtoPolilineasCoords& cjto = Polilineas();
  cjto.Pon_Tabla(nullptr);
  auto tabla = std::make_unique<TShapesDBFParser>();
  TShapesDBFParser& parser = *tabla;
  cjto.Pon_Tabla(std::move(tabla));
  // A map without a table (or with one that does not read) opens without
  // attributes: the reason is not the map's failure, but a table that is there
  // and does not read is logged and said.
  DString error;
  const bool leida = parser.Lee(tabla_en_disco.Text(), error, monitor);
  if (monitor != nullptr) monitor->Start(cjto.Num_Polilineas());
  if (!leida) {
    if (FileExists(tabla_en_disco.Text())) {
      const DString aviso = DString("The map opens without its attributes: ") + error;
      LogGlobal(aviso.Text());
      ReportProgress(kAvisoTablaIlegible, aviso, kReportError);
      // Its shapes saved without it would leave it out of step.
      if (por_numero) no_guardable_ = aviso;
    }
    return;
  }
  const bool estilo = parser.Tiene_Atributos_Estilo();
  std::vector<bool> tomadas(static_cast<size_t>(std::max(0, parser.Num_Registros())), false);
  for (int i = 0; i < cjto.Num_Polilineas(); ++i) {
    TPolilineaVectorial* p = cjto.Polilinea(i);
    if (p->Datos_DBF() == nullptr) p->Pon_Datos_DBF(std::make_unique<TDatosShapeDBF>());
    const int fila = por_numero ? p->numero : i;
    parser.Asigna_Registro(fila, *p->Datos_DBF());
    if (fila >= 0 && fila < static_cast<int>(tomadas.size())) tomadas[static_cast<size_t>(fila)] = true;
    if (estilo) p->Aplica_Atributos_DBF();
    if (monitor != nullptr) monitor->Advance(1);
  }
  // Records without shape (null shapes) keep their place when the map is saved.
  for (size_t r = 0; r < tomadas.size(); ++r)
    if (!tomadas[r]) filas_sin_forma_.push_back(static_cast<int>(r));
}
