#pragma once
// What the start set up, printed on standard output before the window's loop:
// the language, the counts of datums, projections, device protocols
// and plug-ins with the maps they open, and the user's folders.
class TConfig;

void Informe_Arranque(TConfig& config);
