#pragma once
// The owner-drawn arrow buttons of the lists that move a row up or down.
#include "platform/dialog_controls.h"

// A black frame round the button, a line through its centre 0.35 of its
// height up and down, and a black triangle on the line's middle pointing to
// its upper end (`arriba`, move up) or its lower end (move down).
void DrawArrowButton(const platform::DrawItem& item, bool arriba);
