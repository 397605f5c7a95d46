#pragma once
// TCacheDibujoTrack: what a track's drawing keeps from frame to frame, so that
// a frame costs what reaches the screen rather than what was recorded.
//   - The plane position of every point in the projection of the view that
//     drew it last, and the boxes of blocks of points, so that stretches off
//     view are skipped without transforming their points.
//   - The first points of the segments and the points with attachments (no
//     walk over the points per frame). A point whose segment record only holds
//     another logger's comment lines starts no segment: the line runs on.
//   - Levels of detail for zoomed-out views, each built on first use: level l
//     keeps a point that lies kDistanciaNivel1 x 4^(l-1) plane units or more
//     from the previous point kept, and always the first and last point of
//     every segment, points with attachments or without a position, and the
//     last 20 points of the track (which the drawing never thins).
//   - Per view, the transform of the last frame that stored screen positions,
//     from which a point's screen position is answered on demand.
// Built once per projection and kept in step with a point inserted, removed or
// moved anywhere (a live track's appends, an edit, a segment started): only
// that point is projected, the boxes of the blocks whose points changed are
// made again and each level is decided again from the edit until it meets its
// old decisions; any other change of the points rebuilds it on the next frame.
// The track's lock guards it: appends hold it exclusively, the drawing shared.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers.h"
#include "core/rect.h"
#include "core/vectores.h"
#include "tracks/recorte_track.h"

class IDCcoord;
class TProyeccion;
class TPuntVol;

class TCacheDibujoTrack {
 public:
  static constexpr int kNiveles = 12;
  static constexpr double kDistanciaNivel1 = 1.0;
  // A level serves a view where its distance is at most this many pixels, and
  // only when the points lie closer than that on average.
  static constexpr double kPixelesNivel = 5.0;
  // Shorter tracks are drawn whole: a level would save less than it costs.
  static constexpr int kMinimoPuntosNivel = 5000;
  // Points at the end of the track kept in every level.
  static constexpr int kPuntosFinales = 20;
  // Views whose last stored frame is remembered.
  static constexpr int kVistas = 4;

  // One level of detail: the track points kept, in order (those decided, then
  // the last points of the track), and the boxes of their blocks.
  struct TNivel {
    int numero = 0;  // 1 to kNiveles
    double distancia = 0;
    std::vector<int32_t> indices;
    int asentados = 0;
    std::vector<TCajaBloque> cajas;
  };

  TCacheDibujoTrack();
  ~TCacheDibujoTrack();
  TCacheDibujoTrack(const TCacheDibujoTrack&) = delete;
  TCacheDibujoTrack& operator=(const TCacheDibujoTrack&) = delete;

  // Ready for drawing `puntos` in `proyeccion` (a view's; null or empty: none):
  // rebuilt when the projection or the points changed. False without a projection.
  bool Prepara(const VectorQ<TPuntVol>& puntos, const TProyeccion* proyeccion);
  // The points changed in a way not followed here: rebuilt when next prepared.
  void Invalida();
  // A point was inserted at `i` of `puntos`, removed from `i`, or point `i`
  // took another position: followed when the cache was in step with the
  // points before the change, else invalidated.
  void Inserta(const VectorQ<TPuntVol>& puntos, int i);
  void Quita(const VectorQ<TPuntVol>& puntos, int i);
  void Mueve(const VectorQ<TPuntVol>& puntos, int i);
  // After a full recalculation, which may have dropped every segment record.
  void Comprueba_Tramos(const VectorQ<TPuntVol>& puntos);
  // In step with the points (prepared and not invalidated since).
  bool Vigente() const { return vigente_; }
  // The points it was prepared for.
  int Puntos() const { return n_; }
  // Prepared for `n` points in the holder `proyeccion` as it was when last
  // compared (the frame's first Prepara compares the projections themselves).
  bool Preparada(const TProyeccion* proyeccion, int n) const {
    return vigente_ && proyeccion == origen_ && n == n_;
  }

  // ---- Prepared data ----
  const vector2D* Plano() const { return plano_.data(); }
  const TCajaBloque* Cajas() const { return cajas_.data(); }
  // The plane position of point i; false when it has none or the cache is not in step.
  bool Plano(int i, vector2D& p) const;
  // The last point of the segment that runs on from `inicio`.
  int Fin_Tramo(int inicio) const;
  // The points that have attachments, in order.
  const std::vector<int32_t>& Con_Adjuntos() const { return con_adjuntos_; }
  // The coarsest level whose thinning stays below kPixelesNivel at `escala`
  // pixels per plane unit (built now when it is the first use); null when every
  // point is to be drawn.
  const TNivel* Nivel(const VectorQ<TPuntVol>& puntos, double escala);
  // The number of the level Nivel answers at `escala` (0: every point), without building it.
  int Numero_Nivel(double escala) const;

  // The clipped runs of the segment being drawn (room kept between frames).
  TSalidaRecorte salida;

  // ---- Screen positions ----
  // The frame just drawn on `vista` with transform `t` is the one whose screen
  // positions `Pantalla` answers.
  void Guarda_Pantalla(const IDCcoord* vista, const TTransformaPlano& t);
  // Screen positions of `vista` (null: of every view) become unknown.
  void Olvida_Pantalla(const IDCcoord* vista);
  // The screen position of point i in the last stored frame of `vista`; false
  // with (kNoPoint, kNoPoint) when unknown.
  bool Pantalla(const IDCcoord* vista, int i, PointI& p) const;

 private:
  struct TPantallaVista {
    const IDCcoord* vista = nullptr;
    TTransformaPlano t;
    uint64_t generacion = 0;
  };

  void Construye(const VectorQ<TPuntVol>& puntos);
  vector2D Proyecta(const TPuntVol& p) const;
  void Construye_Nivel(const VectorQ<TPuntVol>& puntos, TNivel& nivel) const;
  // Decides whether point k (which has left the track's last points) stays in
  // the level; true when it does.
  bool Asienta(const VectorQ<TPuntVol>& puntos, TNivel& nivel, int k) const;
  // A level after an edit at point `i` that moved the points after it by
  // `desplazamiento` (1 inserted, -1 removed, 0 moved); `decididos_antes` is
  // the count of points whose decision the level held before the edit.
  void Sigue_Nivel(const VectorQ<TPuntVol>& puntos, TNivel& nivel, int i, int desplazamiento,
                   int decididos_antes) const;
  // The boxes of the blocks holding entries `desde` to `hasta` (-1: to the end).
  static void Rehace_Cajas(const vector2D* plano, const std::vector<int32_t>* indices, int n, int desde,
                           std::vector<TCajaBloque>& cajas, int hasta = -1);
  // The leg between points a and b counted (signo 1) or taken away (-1).
  void Cuenta_Tramo(int a, int b, int signo);
  // Every level followed through an edit at `i` (see Sigue_Nivel).
  void Sigue_Niveles(const VectorQ<TPuntVol>& puntos, int i, int desplazamiento, int n_viejo);

  bool vigente_ = false;
  int n_ = 0;
  uint64_t generacion_ = 0;
  std::unique_ptr<TProyeccion> proyeccion_;
  const TProyeccion* origen_ = nullptr;  // the holder last compared equal
  std::vector<vector2D> plano_;
  std::vector<TCajaBloque> cajas_;
  std::vector<int32_t> inicios_;  // points after the first that start a segment
  std::vector<int32_t> con_adjuntos_;
  // Plane length of the legs between points with positions, in 1/65536 plane
  // units: a sum of integers, the same whichever order the legs came in.
  int64_t suma_tramos_ = 0;
  int tramos_ = 0;
  std::unique_ptr<TNivel> niveles_[kNiveles];
  std::vector<TPantallaVista> vistas_;
};
