#include "tracks/registro_vivo.h"

#include <algorithm>
#include <string>

#include "core/filenames.h"
#include "elements/lineas_propias.h"
#include "platform/clock.h"
#include "platform/files.h"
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
  fichero_.Close();
  formato_.reset();
  ruta_.clear();
  escritos_ = 0;
}

void TRegistroVivo::Espera() {
  int causa = 0;
  fichero_.Check(true, &causa);
}

bool TRegistroVivo::Al_Dia(TVolGPS& t, int hasta) {
  if (!fichero_.IsOpen() || ruta_ != t.Nombre().Text() || escritos_ > hasta) return false;
  if (escritos_ > 0 && t.puntos[escritos_ - 1].Segundos() != ultimo_) return false;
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
  int causa = 0;
  if (!fichero_.Open(ruta.c_str(), &causa)) {
    error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), ruta.c_str());
    return false;
  }
  cabecera_ = formato->Cabecera(t);
  formato_ = std::move(formato);
  ruta_ = ruta;
  escritos_ = hasta;
  ultimo_ = hasta > 0 ? t.puntos[hasta - 1].Segundos() : 0.0;
  // The safe save has synced what it wrote.
  sincronizado_ms_ = platform::MonotonicMillis();
  return true;
}

bool TRegistroVivo::Anyade(TVolGPS& t, int hasta, DString& error) {
  hasta = std::clamp(hasta, 0, t.puntos.Count());
  // What the file thread found since the last call: a record or sync that
  // failed (what the OS held may be lost, and a later sync would not say so),
  // or a file that is no longer the log's.
  int causa = 0;
  switch (fichero_.Check(false, &causa)) {
    case platform::AppendFile::State::kWritten: break;
    case platform::AppendFile::State::kStale: Olvida(); break;
    case platform::AppendFile::State::kFailed: return Falla(error, causa);
  }
  if (!Al_Dia(t, hasta)) return Reescribe(t, hasta, error);
  std::string buf;
  if (escritos_ < hasta) {
    switch (formato_->Registros(t, escritos_, hasta, buf, error)) {
      case TFormato::kListos: break;
      case TFormato::kEntero: return Reescribe(t, hasta, error);
      case TFormato::kError: Olvida(); return false;
    }
  }
  const uint64_t ahora = platform::MonotonicMillis();
  const bool sincroniza = ahora - sincronizado_ms_ >= kMsSincronizacion;
  if (buf.empty() && !sincroniza) return true;
  if (sincroniza) sincronizado_ms_ = ahora;
  // One append: the records reach the OS in one write.
  fichero_.Append(std::move(buf), sincroniza);
  if (escritos_ < hasta) {
    escritos_ = hasta;
    ultimo_ = t.puntos[hasta - 1].Segundos();
  }
  return true;
}

bool TRegistroVivo::Falla(DString& error, int causa) {
  error = FormatLanguageText(LanguageText("ZarerADE", 51).Text(), ruta_.c_str());
  error += ": ";
  error += platform::ErrorText(causa).c_str();
  Olvida();
  return false;
}
