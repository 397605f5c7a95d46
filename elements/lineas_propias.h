#pragma once
// Helpers shared by the readers and writers of the program's own line-oriented
// text files (waypoints, routes, tracks): each line is a letter, blanks and a value.
#include "core/dstring.h"

class TFicheroQJX;

// The error of a file whose extension names no format handled here.
DString Formato_Desconocido(const char* fichero);
// Opens a file as text for reading; false with the error when it does not open.
bool Abre_Lectura(TFicheroQJX& file, const char* fichero, DString& error);
// The value of a line: from its third character, trimmed.
DString Valor_Recortado(const DString& linea);
// The datum a "G" line names; -1 (the current datum) when the name is unknown.
int Datum_Linea(const DString& linea);
// The four numbers of a "z" line (the stored extent, WGS 84 degrees: lon, lat of
// one corner, then of the other); false unless the line holds four.
bool Lee_Linea_Extension(const DString& linea, double numeros[4]);
// The coordinate system positions are written in: the setting when the line
// form can express it (0 UTM, 1 degrees), else degrees.
int Sistema_Escritura();
// Appends the "U" line of that system, unless the setting is UTM, which a
// reader assumes when the line is missing.
void Anyade_Linea_Sistema(DString& cabecera, int sistema);
