#pragma once
// Projections named in map, image and elevation files made by other programs: a bare
// name (TProyeccion::Lee_Nombre), ECW headers with the projection tables of the folder
// "projections/ecw", OziExplorer .map files ("Map Projection," and "Projection Setup,"
// lines) and the "Projection", "Datum", "Zone", "Xshift" and "Yshift" lines of
// elevation headers. Each entry point replaces what the holder held, answers false and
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
// Reads "key value" header lines (tab or blank separated) from the file's position to
// its end. `datum` gets the index of a "Datum" line's datum (unchanged without one).
// Lines before a failing one have taken effect.
bool Lee_Cabecera_Proyeccion(TProyeccion& h, TFicheroQJX& f, DString& error, int& datum);
// Looks a name up in "project.dat" (name -> kind) and then in "<kind>.dat" (name ->
// parameter line) of the ECW table folder: `carpeta` when given, else "projections/ecw"
// of the program folder (the user folder first, then the data folders). Only kinds made
// of letters, digits, '_' and '-' are opened, so the kind file stays in that folder.
bool Busca_Proyeccion_ECW(const DString& nombre, DString& error, DString& tipo, DString& linea,
                          const char* carpeta = nullptr);
