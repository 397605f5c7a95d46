#pragma once
// Projections named in map, image and elevation files made by other programs: a bare
// name (TProyeccion::Lee_Nombre), ECW headers with the projection tables of the folder
// "projections/ecw", OziExplorer .map files ("Map Projection," and "Projection Setup,"
// lines) and the "Projection", "Datum", "Zone", "Units", "Zunits", "Xshift" and
// "Yshift" lines of elevation headers. Each entry point replaces what the holder held, answers false and
// fills the error text when it cannot; none shows a message or throws.
#include "core/dstring.h"

class TFicheroQJX;
class TProyeccion;

// An ECW projection name: the name as TProyeccion::Lee_Nombre reads it (the Lambert
// entries of the ECW tables carry parameter lines that are not used).
bool Lee_Proyeccion_ECW(TProyeccion& h, const DString& nombre, DString& error);
// An elevation header's projection name.
bool Lee_Proyeccion_DEM(TProyeccion& h, const DString& nombre, DString& error);
// The two projection lines of an OziExplorer .map file; the setup line's fields, empty
// ones kept, go to the projection's Lee_Parametros_Ext.
bool Lee_Proyeccion_MAP(TProyeccion& h, const DString& linea_proyeccion, const DString& linea_setup,
                        DString& error);
// The units an elevation header names for its coordinates ("Units") and its heights
// ("Zunits"), as factors from the file's units.
struct TUnidadesCabecera {
  // Projected x and y: metres per unit ("METERS" 1, "FEET" the US survey foot
  // 1200/3937, a number n: n units to the metre); geographic ones: degrees per unit
  // ("DD" 1, "DM" 1/60, "DS" 1/3600).
  double xy = 1.0;
  // Metres per unit of height ("NO" and "METERS" 1, "FEET" the US survey foot).
  double z = 1.0;
};
// Reads "key value" header lines (tab or blank separated) from the file's position to
// its end. `datum` gets the index of a "Datum" line's datum (unchanged without one);
// `unidades`, when given, the factors of "Units" and "Zunits" lines, whose unknown
// units are refused. Lines before a failing one have taken effect.
bool Lee_Cabecera_Proyeccion(TProyeccion& h, TFicheroQJX& f, DString& error, int& datum,
                             TUnidadesCabecera* unidades = nullptr);
// Looks a name up in "project.dat" (name -> kind) and then in "<kind>.dat" (name ->
// parameter line) of the ECW table folder: `carpeta` when given, else "projections/ecw"
// of the program folder (the user folder first, then the data folders). Only kinds made
// of letters, digits, '_' and '-' are opened, so the kind file stays in that folder.
bool Busca_Proyeccion_ECW(const DString& nombre, DString& error, DString& tipo, DString& linea,
                          const char* carpeta = nullptr);
