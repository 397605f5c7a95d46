#pragma once
// Command 258: following a broadcast channel. While source 2 runs the command
// stops it; otherwise it downloads the channel list, lets the user choose a
// channel by name (dialog 187) and starts source 2 on it.
class TVisor_Tarvolin_Comun;

// `autoridades`: the PEM bundle the https peer is checked against ("" = the
// system's).
void Elige_Canal(TVisor_Tarvolin_Comun& visor, const char* autoridades = "");
