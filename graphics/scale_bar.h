#pragma once
// The scale bar drawn in a corner of the map view, and the texts that describe a
// map scale as metres per pixel and as a ratio "1:D".
//
// The bar is a checkered strip of 4 x 2 cells whose length is a round distance
// (1, 1.5, 2, 3, 5 or 7.5 times a power of ten, in the user's distance unit or
// its short unit below 2.1 units) measured on the ground across the middle of
// the view (along the bar's row in a tilted view), with that distance as its
// label. Sizes are in units u = the context's size factor.
//
// The ratio texts assume a screen pixel of 0.1 mm: 1:D is D x 0.0001 m per pixel.
#include <vector>

#include "core/dstring.h"
#include "core/rect.h"

class IDCcoord;
class IDC_Tarvolin;

// One entry of a scale choice list: the metres per pixel (0: none) and its text.
// Property pages copy them into their field values.
struct TScaleChoice {
  double valor = 0.0;
  DString texto;
};

// Draws the bar when the setting "Map_Scale_Roler" of "Vistas" is on.
void DrawScaleBar(IDC_Tarvolin& view, bool left);
// Draws the bar at the bottom-left (left) or bottom-right corner of the view
// rectangle; nothing when the ground where it is measured cannot be.
void DrawScaleBarAt(IDC_Tarvolin& view, bool left);
// Measures the ground distance between the positions under two pixels of a row
// and rounds it: [out] text the label, [out] distance the round distance in
// metres, [in/out] end.x moved so that start..end is that distance long. False
// when a pixel has no position or both give the same one.
bool MeasureScaleBar(const PointI& start, PointI& end, double& distance, DString& text, const IDCcoord& view);
// "<m> m/pix   1:<D> (<comparison>)": m = D x 0.0001 with 0 decimals above 4, 1
// decimal above 1, else 2. The comparison with the reference metres per pixel
// (left out when the reference is 1e-5 or less) says whether the scale shows
// more detail; `invert` turns it round. `pixelOnly` gives the metres per pixel
// and the "current view" text only.
void ScaleText(int denominator, DString& out, double reference, bool invert, bool pixelOnly = false);
// Rebuilds the choices: "any scale" (0), the current value when above 1e-8
// (has_current then true), the view's own scale, then 1:5000000, 1:2000000,
// 1:1000000 ... down to 1:1000.
void FillScaleList(const IDCcoord& view, std::vector<TScaleChoice>& list, bool& hasCurrent, double current,
                   bool invert);
