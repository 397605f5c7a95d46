#include "tracks/registro_vivo.h"

#include <algorithm>
#include <string>

#include "core/filenames.h"
#include "platform/clock.h"
#include "services/idioma.h"
#include "tracks/vol_gps.h"

TRegistroVivo::~TRegistroVivo() { Olvida(); }

bool TRegistroVivo::Admite(const char* ruta) { return HasExtension(ruta, "igc"); }

void TRegistroVivo::Olvida() {
  if (fichero_.IsOpen()) {
    Sincroniza(true);
    fichero_.Close();
  }
  ruta_.clear();
  escritos_ = 0;
}

bool TRegistroVivo::Sincroniza(bool ya) {
  // A sync started earlier that failed is a failed write too.
  if (!fichero_.SyncedWell(ya)) return false;
  const uint64_t ahora = platform::MonotonicMillis();
  if (!por_sincronizar_ || (!ya && ahora - sincronizado_ms_ < kMsSincronizacion)) return true;
  por_sincronizar_ = false;
  sincronizado_ms_ = ahora;
  if (ya) return fichero_.Sync();
  // The recording thread hands the sync over: it must not wait for the disk.
  fichero_.SyncSoon();
  return true;
}

bool TRegistroVivo::Al_Dia(TVolGPS& t, int hasta) {
  if (!fichero_.IsOpen() || ruta_ != t.Nombre().Text() || escritos_ > hasta) return false;
  if (escritos_ > 0 && t.puntos[escritos_ - 1].Segundos() != ultimo_) return false;
  platform::FileStatus s;
  if (!platform::GetFileStatus(ruta_.c_str(), &s) || s.device != dispositivo_ || s.inode != inodo_ ||
      s.size != tamanyo_)
    return false;
  return t.Registro_I_Cabecera().Compare(registro_i_) == 0;
}

bool TRegistroVivo::Reescribe(TVolGPS& t, int hasta, DString& error) {
  Olvida();
  const std::string ruta = t.Nombre().Text();
  if (!t.Escribe_Registro_Abierto(ruta.c_str(), hasta, corriente_, error)) return false;
  platform::FileStatus s;
  if (!fichero_.Open(ruta.c_str(), platform::File::kWrite, platform::File::kOpenExisting, true) ||
      !platform::GetFileStatus(ruta.c_str(), &s)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), ruta.c_str());
    fichero_.Close();
    return false;
  }
  ruta_ = ruta;
  registro_i_ = t.Registro_I_Cabecera();
  dispositivo_ = s.device;
  inodo_ = s.inode;
  tamanyo_ = s.size;
  escritos_ = hasta;
  ultimo_ = hasta > 0 ? t.puntos[hasta - 1].Segundos() : 0.0;
  // The safe save has synced what it wrote.
  sincronizado_ms_ = platform::MonotonicMillis();
  por_sincronizar_ = false;
  return true;
}

bool TRegistroVivo::Anyade(TVolGPS& t, int hasta, DString& error) {
  hasta = std::clamp(hasta, 0, t.puntos.Count());
  if (!Al_Dia(t, hasta)) return Reescribe(t, hasta, error);
  // A failed sync is a failed write: what the OS held may be lost, and a later
  // sync would not say so.
  if (escritos_ == hasta) return Sincroniza(false) || Falla(error);
  std::string buf;
  double corriente = corriente_;
  if (!t.Escribe_Puntos_IGC(nullptr, buf, escritos_, hasta, corriente, error)) {
    Olvida();
    return false;
  }
  // One write: the records reach the OS whole, or the file is written again.
  if (!fichero_.Write(buf.data(), buf.size())) return Falla(error);
  tamanyo_ += static_cast<int64_t>(buf.size());
  corriente_ = corriente;
  escritos_ = hasta;
  ultimo_ = t.puntos[hasta - 1].Segundos();
  por_sincronizar_ = true;
  return Sincroniza(false) || Falla(error);
}

bool TRegistroVivo::Falla(DString& error) {
  error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), ruta_.c_str());
  error += ": ";
  error += platform::ErrorText(fichero_.Error()).c_str();
  Olvida();
  return false;
}
