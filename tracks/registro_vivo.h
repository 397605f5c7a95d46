#pragma once
// TRegistroVivo: the file of a track being recorded, kept in step with it point
// by point, for the formats whose file can grow by its point records: IGC and
// the own format (TRK, PLE). Until the track's ordinary save writes the whole
// file (temporary file and rename), the file is a log that every reader of the
// program reads whole: an IGC file without its closing records and G record
// (header, I record, B records), an own-format file without the point count and
// the extent in its header (which the appends would make wrong).
//
// Each point recorded for good is formatted on the recording thread (its record
// reads the track) and handed, as bytes, to the process's file thread, which
// appends it in one write to the OS with any records waiting before it
// (platform::AppendFile): the recording thread waits neither for the disk nor
// for the file system's word on the file (only a disk stalled for long, with
// AppendFile::kMaxPending records waiting, holds it). A kill loses at most the
// records handed over and not yet written (at most AppendFile::kMaxPending,
// normally none). A write the disk takes only in part (full) is cut back to
// its last whole record, so the file ends with a whole record; the next Anyade
// says so. The file reaches the disk (fsync, on the process's sync thread) with
// the first append kMsSincronizacion or more after the last sync, and when the
// log is closed, so a power cut loses a few seconds at most.
//
// The whole file is written again (safe save, then appends go on) when the log
// starts, when the file at the track's path is no longer the one the log wrote
// (saved whole, replaced, removed or grown by another writer), when the points
// already written changed (deleted, edited, a point inserted among them), when
// the header that governs the point records changed (the IGC I record; the own
// format's header, its datum and coordinate system among them), when a point's
// text has a character the code page of the file lacks (the file then goes
// whole to UTF-8, keeping one encoding), or after Olvida.
//
// The log is closed (Olvida, also before the file is written whole) only once
// the records handed over are written: whoever lets the track go (deletes it)
// has the log forget it first, and the records written before stay in the file.
//
// Threads: one thread calls at a time; the caller holds the track's element lock
// (shared is enough) during Anyade.
#include <cstdint>
#include <memory>
#include <string>

#include "core/dstring.h"
#include "platform/append_file.h"

class TVolGPS;

class TRegistroVivo {
 public:
  // Milliseconds of writes that may wait for a sync.
  static constexpr uint64_t kMsSincronizacion = 2000;

  TRegistroVivo();
  ~TRegistroVivo();
  TRegistroVivo(const TRegistroVivo&) = delete;
  TRegistroVivo& operator=(const TRegistroVivo&) = delete;

  // Whether a track saved at `ruta` is recorded this way (IGC, TRK, PLE files).
  static bool Admite(const char* ruta);
  // Brings the file at the track's path up to its first `hasta` points. False
  // with `error` when the file could not be written, or a record handed over
  // before could not; the next call writes it whole. While the track can be saved meanwhile, the caller holds its file lock
  // (TVolGPS::Cerrojo_Fichero).
  bool Anyade(TVolGPS& t, int hasta, DString& error);
  // Closes the log once the records handed over are written; the next Anyade
  // writes the whole file (a change the log cannot see, such as a segment's
  // colour, must reach the file).
  void Olvida();
  // Waits until the records handed over are written (or found unwritable: the
  // next Anyade says so), for a reader of the file.
  void Espera();
  // Points in the file.
  int Escritos() const { return escritos_; }

 private:
  // How one format is logged (registro_vivo.cpp).
  class TFormato;
  class TFormatoIGC;
  class TFormatoTRK;

  // Whether the points written and the header are unchanged.
  bool Al_Dia(TVolGPS& t, int hasta);
  bool Reescribe(TVolGPS& t, int hasta, DString& error);
  // The write error `causa` in `error`; the next Anyade writes the file whole.
  bool Falla(DString& error, int causa);

  std::unique_ptr<TFormato> formato_;  // the format of the file written
  platform::AppendFile fichero_;       // appended on the file thread
  std::string ruta_;                   // the path written
  DString cabecera_;                   // the header that governs the records written
  int escritos_ = 0;                   // points handed to the file
  double ultimo_ = 0.0;                // seconds of the last point handed over
  uint64_t sincronizado_ms_ = 0;       // monotonic milliseconds of the last sync asked
};
