#pragma once
// TFramePoliv: one panel of the strip under the map (data-field cells, profile
// graphs, thermal view). The panels window owns its frames, shows one at a
// time and drives it only through these operations; a frame reads everything
// it shows through the data model it was given by Attach.
//
// Threading: the UI thread only.
class IDC;
class TDatos_Tarvolin;
class TVectorComandas;
struct RectI;

class TFramePoliv {
 public:
  virtual ~TFramePoliv() = default;

  // Draws the whole panel into `rect` (panels-window pixels). `titulos` is 1
  // when the panels window paints itself and 0 on the main window's periodic
  // repaints: what a frame draws only on 1 (the cells' title bands) is still
  // on the screen from the last paint with 1.
  virtual void Paint(IDC& dc, const RectI& rect, int titulos) = 0;
  // Updates the frame's data from the live state without drawing.
  virtual void Refresh() = 0;
  // Stores the data model (not owned) and rebuilds what depends on settings;
  // called after creation and again when a panel's field list changed.
  virtual void Attach(TDatos_Tarvolin* modelo) = 0;
  // The height the panel wants in pixels before the resolution factor; the
  // layout gives at most that, so 1000 asks for all there is.
  virtual int GetHeight() = 0;
  // One page of the panel's own view back / on; true when a repaint is due.
  virtual bool Previous() { return false; }
  virtual bool Next() { return false; }
  // Whether the panel has something to show; stepping to the next frame skips
  // those that answer false.
  virtual bool CanShow() { return true; }
  // Appends the commands the panel offers at (x, y) (panels-window pixels),
  // unselected and without captions of their own.
  virtual void GetContextMenu(int /*x*/, int /*y*/, TVectorComandas& /*lista*/) {}
  // Handles a command of the panel's own menu; false hands it on to the viewer.
  virtual bool OnCommand(int /*id*/, int /*codigo*/) { return false; }
};
