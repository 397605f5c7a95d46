#pragma once
// The element field editor (dialog 143): every data field of one element as a
// row of name and value, the editable ones (image 9) changed in place by the
// kind of their value: a colour with the colour chooser, a position with the
// coordinate entry, a choice list or yes/no with a drop-down over the row,
// anything else as text. Each change goes into the element at once (its own
// assignment marks it modified), so nothing is left to undo: the dialog's
// second button reads Close. Two buttons step to the previous and next child
// of the element's parent, so that all waypoints of a file or all tracks are
// gone through without closing the dialog.
//
// Threads: the UI thread.
#include <functional>

class TDatos_Tarvolin;
class TElementoGPS;

// What the viewer does with the element shown after a step (selects it).
using TSeleccionaElemento = std::function<void(TElementoGPS*)>;

// Runs the editor on the element; `modelo` asks before a secured track is
// changed and gives the relief altitudes of the coordinate entry (null: none).
// True when it ended with OK; the edits stand either way.
bool Dialogo_Puntos_Track(TElementoGPS* elemento, TDatos_Tarvolin* modelo, const TSeleccionaElemento& selecciona);
