#pragma once
// The waypoint property sheet: four pages (symbol and style, coordinates,
// general values, attached files) over one waypoint. The coordinate page works
// on a copy of the position, written back only when the sheet is accepted (or
// the waypoint belongs to a database and is saved at once).
//
// Threads: the UI thread.
class TBaliza;
class TDatos_Tarvolin;
class TVecFitxCont;
class TElementoGPS;

// Runs the sheet. `modelo` (null: none) gives the relief altitudes and the
// waypoint file of a new waypoint, and refreshes the view after a save. A
// waypoint with a database id has its position written and its waypoint file
// saved at once, whatever the answer (true); otherwise true on OK, the
// position then written back.
bool Hoja_Propiedades_Baliza(TBaliza* baliza, bool nueva, TDatos_Tarvolin* modelo);
bool ShowElementProperties(TBaliza* baliza, bool nueva, TDatos_Tarvolin* modelo);

// The attached files page run alone (dialog 169): true on OK. The list is made
// at the first attachment added; `propietario` owns the attachments. A double
// tap or command 2000 opens the selected attachment through the viewer's
// opener when `modelo` is the viewer (else nothing opens).
bool Dialogo_Adjuntos(TVecFitxCont*& adjuntos, TElementoGPS* propietario, TDatos_Tarvolin* modelo);
