// Drawing of the satellites page and of the GPS status cells.
#include <cmath>
#include <cstdlib>

#include "devices/datos_gps_actual.h"
#include "devices/vista_satelites.h"
#include "graphics/idc.h"
#include "graphics/symbol_cache.h"
#include "services/idioma.h"

namespace {

// COLORREF values (0x00BBGGRR).
const TColorIG kLavanda(0xF39EC7u);
const TColorIG kVerdeBarra(0x00C800u);
const TColorIG kAzulOscuro(0xA00000u);
const TColorIG kRojo(0x0000FFu);
const TColorIG kVerde(0x00FF00u);
const TColorIG kAmarillo(0x00FFFFu);
const TColorIG kCian(0xFFFF00u);

// Pen and brush get the same colour, so the rectangle shows no separate outline. Both stay
// selected in the context afterwards, so a caller that goes on drawing sets its own.
void Rellena(IDC& dc, const RectI& r, TColorIG colour) {
  dc.SetPen(colour, 1, kPenSolid);
  dc.SetBrush(colour);
  dc.Rectangle(r);
}

// A PRN as the page writes it: two digits at least.
DString TextoPRN(int prn) {
  DString t;
  t.Format("%02d", prn);
  return t;
}

// Puts the context's pen, brush and font back when the drawing ends.
class EstadoGuardado {
 public:
  // The destructor pops what is pushed here, so an early return inside a drawing method still
  // restores the context. The IDC is held by reference and must outlive this object.
  explicit EstadoGuardado(IDC& dc) : dc_(dc) { dc_.PushDC(dc_.GetDC()); }
  ~EstadoGuardado() { dc_.PopDC(); }

 private:
  IDC& dc_;
};

}  // namespace

void TVistaSatelites::Dibuja(IDC& dc, const RectI& rect) {
  // Tested before the guard is built, since the guard pushes this DC.
  if (dc.GetDC() == nullptr) return;
  EstadoGuardado estado(dc);
  const int w = rect.Width(), h = rect.Height();
  // Takes offsets from the top left corner of rect: with rect.left at 10, a zone from 0 to 50
  // covers x 10 to 60.
  auto zona = [&](int l, int t, int r, int b) { return RectI(rect.left + l, rect.top + t, rect.left + r, rect.top + b); };
  // A square goes to the stacked layout. In a landscape rectangle 400 wide, text and bars take x 0
  // to 180 and the sky 180 to 400.
  if (h < w) {
    Dibuja_Texto_Fix(dc, zona(0, 0, w / 2 - 20, 30));
    Dibuja_Barras(dc, zona(0, 30, w / 2 - 20, h));
    Dibuja_Cielo(dc, zona(w / 2 - 20, 0, w, h));
  } else {
    Dibuja_Cielo(dc, zona(0, 0, w, h / 2));
    Dibuja_Texto_Fix(dc, zona(0, h / 2, w, h / 2 + 30));
    Dibuja_Barras(dc, zona(0, h / 2 + 30, w, h));
  }
}

void TVistaSatelites::Dibuja_Texto_Fix(IDC& dc, const RectI& r) const {
  Rellena(dc, r, TColorIG::White);
  DString texto;
  // Missing data is tested first, so a fix flag that is still set does not show as a fix.
  if (!hay_datos) {
    texto = LanguageText("DaviriRev", 60);
  } else if (!hay_fix) {
    texto = LanguageText("DaviriRev", 61);
  } else {
    texto = LanguageText("DaviriRev", 62);
    texto += fix_3d ? " 3D" : " 2D";
  }
  DString dop;
  // The PDOP line follows in all three cases, and reads 0.0 until a GSA has set it.
  dop.Format("\r\nPDOP=%.1f", pdop);
  texto += dop;
  dc.CreateFont("Arial", 11, 0);
  dc.SetTextColor(TColorIG::Black);
  dc.SetBkMode(kBkTransparent);
  RectI caja = r;
  dc.DrawText(texto.Text(), caja, kDtLeft);
}

// Two rows of six cells; satellite i in row i / 6, column i % 6, its PRN under the
// cell and a bar as high as its signal.
void TVistaSatelites::Dibuja_Barras(IDC& dc, const RectI& r) const {
  Rellena(dc, r, TColorIG::White);  // the PRNs are written between the cells
  // The 12 pixels taken off each row leave room for the PRN under the cell. A height of 200 gives
  // rows of 100 and alto 88, so a cell runs from 2 to 86 within its row.
  const int ancho = r.Width() / 6, alto = r.Height() / 2 - 12;
  dc.CreateFont("Arial", 11, 0);
  dc.SetBkMode(kBkTransparent);
  dc.SetTextColor(TColorIG::Black);
  // Twelve cells are painted even with fewer satellites, the rest staying empty; satellites after
  // the twelfth get no bar.
  for (int i = 0; i < 12; ++i) {
    const int x = r.left + (i % 6) * ancho, y = r.top + (i / 6) * (r.Height() / 2);
    RectI celda(x + 2, y + 2, x + ancho - 2, y + alto - 2);
    Rellena(dc, celda, kLavanda);
    if (i >= satelites_.Count()) continue;
    const TInfoSatelite& s = *satelites_.At(i);
    dc.TextOut(celda.left, celda.bottom, TextoPRN(s.prn).Text());
    // The signal is a percentage of the cell height, clamped to 100 when it was read, so the bar
    // stays within the cell. A signal of 70 in a cell 84 high gives 58.
    const int barra = static_cast<int>(celda.Height() * s.signal / 100.0);
    if (barra <= 0) continue;
    dc.SetPen(kAzulOscuro, 1, kPenSolid);
    dc.SetBrush(s.used ? kVerdeBarra : kAzulOscuro);
    dc.Rectangle(RectI(celda.left + 1, celda.bottom - barra, celda.right - 1, celda.bottom));
  }
}

// Not const, unlike the other two parts of the page, because it may load the background picture
// into fondo_.
void TVistaSatelites::Dibuja_Cielo(IDC& dc, const RectI& rect) {
  Rellena(dc, rect, TColorIG::White);
  RectI r = rect;
  r.Inflate(-5, -5);
  const PointI c = r.Centre();
  // Half the shorter side, less 7 so that the compass letters, centred on the outer circle, have
  // room. A rectangle of 220 by 300 shrinks to 210 by 290 and gives a radius of 98.
  const int radio = std::min(r.Width(), r.Height()) / 2 - 7;
  if (radio <= 0) return;
  if (fondo_.IsEmpty() && !fondo_fallido_) {
    DString ruta, error;
    // The file is loaded only if its path was found; either failure sets the flag, and the error
    // text is dropped.
    fondo_fallido_ = !Fichero_Interno("symbols/internal/satelites.bmp", ruta) || !fondo_.LoadFile(ruta.Text(), error);
  }
  if (!fondo_.IsEmpty()) {
    // A DIB stored top-down has a negative height, while the source rectangle needs its size.
    const int alto = std::abs(fondo_.GetHeight());
    dc.DrawDib(RectI(c.x - radio, c.y - radio, c.x + radio, c.y + radio), RectI(0, 0, fondo_.GetWidth(), alto),
               &fondo_);
  }
  dc.SetPen(TColorIG::Black, 1, kPenDash);
  // Elevation maps linearly to the distance from the centre, so the inner circle is 45 degrees and
  // the outer one the horizon.
  dc.Circle(c, radio / 2);
  dc.Circle(c, radio);
  dc.Line(c.x - radio, c.y, c.x + radio, c.y);
  dc.Line(c.x, c.y - radio, c.x, c.y + radio);

  dc.CreateFont("Arial", 12, 0);
  dc.SetTextColor(TColorIG::Black);
  dc.SetBkColor(TColorIG::White);
  // An opaque background keeps the circle and axes from running through the letters.
  dc.SetBkMode(kBkOpaque);
  auto letra = [&](const char* t, int x, int y) {
    const PointI e = dc.GetTextExtent(t);
    dc.TextOut(x - e.x / 2, y - e.y / 2, t);
  };
  letra("N", c.x, c.y - radio);
  letra("S", c.x, c.y + radio);
  letra("W", c.x - radio, c.y);
  letra("E", c.x + radio, c.y);

  dc.CreateFont("Arial", 11, 0);
  for (int i = 0; i < satelites_.Count(); ++i) {
    const TInfoSatelite& s = *satelites_.At(i);
    // The zenith falls at the centre and the horizon on the outer circle. With a radius of 90,
    // elevation 30 gives d = 60; at azimuth 90 the label is centred at c.x + 63, c.y + 3, the 3
    // being the fixed shift added below.
    const double d = (90.0 - s.elevation) * radio / 90.0;
    const double az = std::fmod(s.azimuth, 360.0) * M_PI / 180.0;
    const int x = c.x + static_cast<int>(std::lround(std::sin(az) * d)) + 3;
    // Subtracted because y grows downwards on the screen and north is at the top.
    const int y = c.y - static_cast<int>(std::lround(std::cos(az) * d)) + 3;
    const DString prn = TextoPRN(s.prn);
    // A satellite with no signal still shows its place, as plain black text without the dark box.
    if (s.signal > 0) {
      dc.SetTextColor(TColorIG::White);
      dc.SetBkColor(kAzulOscuro);
      dc.SetBkMode(kBkOpaque);
    } else {
      dc.SetTextColor(TColorIG::Black);
      dc.SetBkMode(kBkTransparent);
    }
    const PointI e = dc.GetTextExtent(prn.Text());
    dc.TextOut(x - e.x / 2, y - e.y / 2, prn.Text());
  }
}

namespace {

// Integer division: a height of 50 gives bands of 16, and the last 2 pixels belong to none.
RectI Banda(const RectI& r, int banda) {
  const int alto = r.Height() / 3;
  return RectI(r.left, r.top + banda * alto, r.right, r.top + (banda + 1) * alto);
}

void Celda(IDC& dc, const RectI& r, TColorIG fondo, const char* texto) {
  EstadoGuardado estado(dc);
  Rellena(dc, r, fondo);
  dc.CreateFont("Arial", 11, 0);
  dc.SetTextColor(TColorIG::Black);
  dc.SetBkMode(kBkTransparent);
  RectI caja = r;
  caja.Inflate(-1, -1);
  dc.DrawText(texto, caja, kDtBottom);
}

}  // namespace

void Dibuja_Estado_GPS(IDC& dc, const RectI& rect, const TDatosGPSActual& fix, int banda) {
  if (dc.GetDC() == nullptr) return;
  DString texto;
  if (fix.vario_ok) texto += "V";
  DString codigo = fix.protocol_code;
  if (fix.differential) {
    texto += "D";
    // Lower case marks the differential fix in the code itself, which still shows if the cell is
    // short of room.
    codigo.ToLower();
  }
  texto += codigo;
  // Cut before the satellite count is added, so the count is kept whole. With vario and
  // differential on, code "ABCD" and 7 satellites, "VDabcd" becomes "VDab" and then "VDab7".
  texto = texto.Substring(0, 4);
  if (fix.status == kEstadoRecibiendo && fix.satellites >= 0) texto.AppendInt(fix.satellites);
  // White stays for a status that is neither of the two tested below.
  TColorIG fondo = TColorIG::White;
  if (fix.status == kEstadoSinDatos) fondo = kRojo;
  else if (fix.status == kEstadoRecibiendo) fondo = fix.fix_valid ? kVerde : kAmarillo;
  Celda(dc, Banda(rect, banda), fondo, texto.Text());
}

void Dibuja_Texto_Estado(IDC& dc, const RectI& rect, const char* texto, const char* alarma) {
  if (dc.GetDC() == nullptr) return;
  // An alarm that is null or empty counts as not set, and a null text is drawn as an empty one.
  Celda(dc, Banda(rect, 2), alarma && alarma[0] ? kRojo : kCian, texto ? texto : "");
}
