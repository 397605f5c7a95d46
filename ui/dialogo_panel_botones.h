#pragma once
// Dialog 163: the button panel over the whole screen. The panel gets the pen
// and the keys; the dialog ends when a button is chosen (a tap lifted on the
// button pressed, Enter on a highlighted button, or OK then), when the key the
// caller names is released, or with Cancel.
//
// Threads: the UI thread.
class TEstadoComandos;
class TVectorComandas;

inline constexpr int kDialogoPanelBotones = 163;

// Shows `paginas` (one item a page, its submenu the page's buttons) from page
// `pagina`; `estados` (null: every command shown and enabled) leaves out the
// hidden and disabled commands. The chosen command, -1 when none.
int Dialogo_Panel_Botones(const TVectorComandas& paginas, const TEstadoComandos* estados, int pagina,
                          int tecla_cierre);
