#include "tracks/registro_vivo.h"

#include <algorithm>
#include <string>

#include "core/filenames.h"
#include "elements/lineas_propias.h"
#include "platform/clock.h"
#include "services/fichero.h"
#include "services/idioma.h"
#include "services/legacy_text.h"
#include "tracks/vol_gps.h"

// How one format is logged: the log written whole, the records that extend it,
// and the header text that governs those records.
class TRegistroVivo::TFormato {
 public:
  enum TRegistros {
    kListos,  // the records are in the buffer
    kEntero,  // appends cannot carry them: the file is written whole
    kError,   // with the error text
  };
  virtual ~TFormato() = default;
  // A change of this text makes the records written under it wrong.
  virtual DString Cabecera(const TVolGPS& t) const = 0;
  // The log of the first `hasta` points put in place at `ruta` (safe save).
  virtual bool Escribe(TVolGPS& t, const char* ruta, int hasta, DString& error) = 0;
  // The records of points desde..hasta-1 appended to `buf`. Any outcome but
  // kListos leads to the file being written whole.
  virtual TRegistros Registros(TVolGPS& t, int desde, int hasta, std::string& buf, DString& error) = 0;
};

// B records carry their time of day only: the running date follows them.
class TRegistroVivo::TFormatoIGC : public TRegistroVivo::TFormato {
 public:
  DString Cabecera(const TVolGPS& t) const override { return t.Registro_I_Cabecera(); }
  bool Escribe(TVolGPS& t, const char* ruta, int hasta, DString& error) override {
    return t.Escribe_Registro_Abierto(ruta, hasta, corriente_, error);
  }
  TRegistros Registros(TVolGPS& t, int desde, int hasta, std::string& buf, DString& error) override {
    return t.Escribe_Puntos_IGC(nullptr, buf, desde, hasta, corriente_, error) ? kListos : kError;
  }

 private:
  double corriente_ = 0.0;  // running date of the records
};

// Point lines in the coordinate system of the file's "U" line, in the file's
// one encoding (the degree sign of geographic positions, a caption's letters).
class TRegistroVivo::TFormatoTRK : public TRegistroVivo::TFormato {
 public:
  DString Cabecera(const TVolGPS& t) const override { return t.Cabecera_TRK(Sistema_Escritura(), true); }
  bool Escribe(TVolGPS& t, const char* ruta, int hasta, DString& error) override {
    sistema_ = Sistema_Escritura();
    if (!t.Escribe_TRK_Abierto(ruta, hasta, sistema_, error)) return false;
    // The whole write chose the encoding for its text.
    TFicheroQJX f;
    if (f.Abre(ruta, TFicheroQJX::kRead | TFicheroQJX::kBinary)) {
      codificacion_ = f.ContentEncoding();
      if (!f.HasError()) return true;
    }
    error = FormatLanguageText(LanguageText("ZarerADE", 50).Text(), ruta);
    return false;
  }
  TRegistros Registros(TVolGPS& t, int desde, int hasta, std::string& buf, DString&) override {
    for (int k = desde; k < hasta; ++k) TVolGPS::Anyade_Texto_Punto(buf, t.puntos[k], sistema_);
    // A character the file's code page lacks: only a whole write keeps one encoding.
    return LegacyAppendForm(buf, codificacion_) ? kListos : kEntero;
  }

 private:
  int sistema_ = 0;
  TFicheroQJX::Encoding codificacion_ = TFicheroQJX::Encoding::kAscii;
};

TRegistroVivo::TRegistroVivo() = default;

TRegistroVivo::~TRegistroVivo() { Olvida(); }

bool TRegistroVivo::Admite(const char* ruta) {
  return HasExtension(ruta, "igc") || HasExtension(ruta, "trk") || HasExtension(ruta, "ple");
}

void TRegistroVivo::Olvida() {
  if (fichero_.IsOpen()) {
    Sincroniza(true);
    fichero_.Close();
  }
  formato_.reset();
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
  return formato_->Cabecera(t).Compare(cabecera_) == 0;
}

bool TRegistroVivo::Reescribe(TVolGPS& t, int hasta, DString& error) {
  Olvida();
  const std::string ruta = t.Nombre().Text();
  std::unique_ptr<TFormato> formato;
  if (HasExtension(ruta.c_str(), "igc"))
    formato = std::make_unique<TFormatoIGC>();
  else
    formato = std::make_unique<TFormatoTRK>();
  if (!formato->Escribe(t, ruta.c_str(), hasta, error)) return false;
  platform::FileStatus s;
  if (!fichero_.Open(ruta.c_str(), platform::File::kWrite, platform::File::kOpenExisting, true) ||
      !platform::GetFileStatus(ruta.c_str(), &s)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), ruta.c_str());
    fichero_.Close();
    return false;
  }
  cabecera_ = formato->Cabecera(t);
  formato_ = std::move(formato);
  ruta_ = ruta;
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
  switch (formato_->Registros(t, escritos_, hasta, buf, error)) {
    case TFormato::kListos: break;
    case TFormato::kEntero: return Reescribe(t, hasta, error);
    case TFormato::kError: Olvida(); return false;
  }
  // One write: the records reach the OS whole, or the file is written again.
  // A short write (a full disk) left part of a record: the file goes back to
  // its last whole record, so that it reads whole until it is written again.
  if (!fichero_.Write(buf.data(), buf.size())) {
    const int causa = fichero_.Error();
    fichero_.Truncate(tamanyo_);
    return Falla(error, causa);
  }
  tamanyo_ += static_cast<int64_t>(buf.size());
  escritos_ = hasta;
  ultimo_ = t.puntos[hasta - 1].Segundos();
  por_sincronizar_ = true;
  return Sincroniza(false) || Falla(error);
}

bool TRegistroVivo::Falla(DString& error, int causa) {
  error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), ruta_.c_str());
  error += ": ";
  error += platform::ErrorText(causa != 0 ? causa : fichero_.Error()).c_str();
  Olvida();
  return false;
}
