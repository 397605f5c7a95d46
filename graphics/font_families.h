#pragma once
// The font families the screen offers, as fontconfig lists them.
#include <string>
#include <vector>

// Every family name of every installed font, each once, in fontconfig's
// enumeration order (a font with several family names gives each).
std::vector<std::string> Font_Families();
