#include "geodesy/ajuste.h"

#include <cmath>

#include "core/geometria.h"
#include "core/rect.h"
#include "geodesy/proyeccion.h"
#include "geodesy/puntos.h"

namespace {

// Below this length two points count as one (the threshold of vector2D::Normalize).
constexpr double kLongitudMinima = 1e-9;

bool Finita(const TMatriz3& M) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      if (!std::isfinite(M.m[r][c])) return false;
  return true;
}

// X = a x - b y + c, Y = b x + a y + d: (a + ib) is the complex ratio of the two
// target and source differences.
bool Ajuste_Semejanza(const vector2D* S, const vector2D* T, TMatriz3& M) {
  const vector2D ds = S[1] - S[0], dt = T[1] - T[0];
  const double q = ds.LengthSq();
  if (!(q >= kLongitudMinima * kLongitudMinima)) return false;
  const double a = (dt.x * ds.x + dt.y * ds.y) / q;
  const double b = (dt.y * ds.x - dt.x * ds.y) / q;
  M.m[0][0] = a;
  M.m[0][1] = -b;
  M.m[0][2] = T[0].x - a * S[0].x + b * S[0].y;
  M.m[1][0] = b;
  M.m[1][1] = a;
  M.m[1][2] = T[0].y - b * S[0].x - a * S[0].y;
  return Finita(M);
}

// A pair is degenerate when its two points coincide or lie within about half a degree
// of a common horizontal or vertical line: one of the axis scales is then undetermined.
bool Par_Degenerado(const vector2D& p, const vector2D& q) {
  vector2D u = q - p;
  if (!u.Normalize()) return true;
  return std::fabs(u.x * u.y) < 0.01;
}

bool Ajuste_Ejes(const vector2D* S, const vector2D* T, TMatriz3& M) {
  if (Par_Degenerado(S[0], S[1]) || Par_Degenerado(T[0], T[1])) return Ajuste_Semejanza(S, T, M);
  const double sx = (T[1].x - T[0].x) / (S[1].x - S[0].x);
  const double sy = (T[1].y - T[0].y) / (S[1].y - S[0].y);
  M.m[0][0] = sx;
  M.m[0][1] = 0;
  M.m[0][2] = T[0].x - sx * S[0].x;
  M.m[1][0] = 0;
  M.m[1][1] = sy;
  M.m[1][2] = T[0].y - sy * S[0].y;
  return Finita(M);
}

bool Ajuste_Dos(const vector2D* S, const vector2D* T, int axis_escalas, TMatriz3& M) {
  return axis_escalas ? Ajuste_Ejes(S, T, M) : Ajuste_Semejanza(S, T, M);
}

// The least-squares affine transform of n pairs (exact for three). The normal
// equations are formed in source coordinates taken about their mean and divided by
// their spread, and averaged over the points, so that the singularity test and the
// rounding do not depend on where the points lie or how many there are (map
// calibrations carry eastings in the hundreds of thousands).
bool Ajuste_Afin(int n, const vector2D* S, const vector2D* T, TMatriz3& M) {
  if (n < 1) return false;
  vector2D media;
  for (int i = 0; i < n; ++i) media += S[i];
  media = media / n;
  double escala = 0;
  for (int i = 0; i < n; ++i)
    escala = std::fmax(escala, std::fmax(std::fabs(S[i].x - media.x), std::fabs(S[i].y - media.y)));
  if (!(escala >= kLongitudMinima)) return false;
  TMatriz3 N(0, 0, 0, 0, 0, 0, 0, 0, 0);
  vector3D bx, by;
  for (int i = 0; i < n; ++i) {
    const vector3D f((S[i].x - media.x) / escala, (S[i].y - media.y) / escala, 1.0);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) N.m[r][c] += f[r] * f[c] / n;
    bx += f * (T[i].x / n);
    by += f * (T[i].y / n);
  }
  TMatriz3 Ninv;
  if (!N.Inverse(Ninv)) return false;
  const vector3D cx = Ninv.Transform(bx), cy = Ninv.Transform(by);
  // Back from (u, v) = ((x, y) - media) / escala to x and y.
  M.m[0][0] = cx.x / escala;
  M.m[0][1] = cx.y / escala;
  M.m[0][2] = cx.z - M.m[0][0] * media.x - M.m[0][1] * media.y;
  M.m[1][0] = cy.x / escala;
  M.m[1][1] = cy.y / escala;
  M.m[1][2] = cy.z - M.m[1][0] * media.x - M.m[1][1] * media.y;
  return Finita(M);
}

}  // namespace

bool Triangulo_Valido(const vector2D& p0, const vector2D& p1, const vector2D& p2) {
  const double v = vector2D::Distance(p1, p0);
  const double u = vector2D::Distance(p2, p1);
  const double w = vector2D::Distance(p2, p0);
  const double m = std::fmax(v, std::fmax(u, w));
  if (!(m >= 1e-9) || v / m < 0.001 || u / m < 0.001) return false;
  vector2D a = p1 - p0, b = p2 - p1;
  if (!a.Normalize() || !b.Normalize()) return false;
  return std::fabs(a.Cross(b)) >= 0.001;
}

bool Calcula_Transformacion(int n, const vector2D* origen, const vector2D* destino, int axis_escalas, TMatriz3& M) {
  M.SetIdentity();
  if (n == 2) return Ajuste_Dos(origen, destino, axis_escalas, M);
  if (n == 3) {
    if (Triangulo_Valido(origen[0], origen[1], origen[2]) && Triangulo_Valido(destino[0], destino[1], destino[2]) &&
        Ajuste_Afin(3, origen, destino, M))
      return true;
    M.SetIdentity();
    return Ajuste_Dos(origen, destino, axis_escalas, M);
  }
  return Ajuste_Afin(n, origen, destino, M);
}

bool Ajusta_Transformacion_Proy(const BoxD& area, const TProyeccion& desde, int datum_desde, const TProyeccion& hacia,
                                int datum_hacia, TMatriz3& M) {
  M.SetIdentity();
  // Upper left, upper right, lower left: the lower right corner takes no part.
  const int esquinas[3] = {1, 2, 4};
  vector2D origen[3], destino[3];
  for (int i = 0; i < 3; ++i) {
    origen[i] = RectD::Esquina(area, esquinas[i], false);
    TPuntoCoord c;
    if (!desde.Desproyecta(origen[i], c, datum_desde)) return false;
    c.Cambia_Datum(datum_desde, datum_hacia);
    if (!hacia.Proyecta(c, destino[i], datum_hacia)) return false;
  }
  return Calcula_Transformacion(3, origen, destino, 0, M);
}
