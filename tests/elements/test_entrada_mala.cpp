// Bad input from files: random and hostile lines fed to every reader of this
// layer never crash, never raise a fatal error, and leave sound values behind.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "elements/alarma_campo.h"
#include "elements/campos.h"
#include "elements/elemento_gps.h"
#include "elements/fitxcont.h"
#include "elements/valcampo.h"
#include "tests/elements/idioma_prueba.h"

namespace {

class Dueno : public TElementoGPS {
 public:
  Dueno() : TElementoGPS(kTipoTrack, nullptr) { Pon_Nombre("/nonexistent/folder/flight.igc"); }
};

// Lines built from the characters the readers split at, digits, signs and noise.
std::string Linea_Al_Azar(std::mt19937& azar) {
  static const std::string kPiezas[] = {",", ":", ";", "-", "1", "16", "2147483648", "-99999999999", "1e308",
                                        "nan", "%s%n", "\\..\\", "../", "a", " ", "\r", "\n", "\t", "\xFF",
                                        "LXQV     TRA", "LTARVOLINTRA", "A ", "a ", "LXQV FIELD:", "Trk:"};
  std::uniform_int_distribution<int> cuantas(0, 14), cual(0, static_cast<int>(std::size(kPiezas)) - 1);
  std::string s;
  for (int n = cuantas(azar); n > 0; --n) s += kPiezas[cual(azar)];
  return s;
}

TEST(EntradaMala, RandomLinesToEveryReader) {
  prueba::Carga_Idioma();
  std::mt19937 azar(20261214);
  Dueno d;
  TVecFitxCont adjuntos(&d);
  for (int i = 0; i < 400; ++i) {
    const std::string l = Linea_Al_Azar(azar);
    adjuntos.Lee_Linea(l.c_str());
    adjuntos.Lee_Linea_a(l.c_str());

    TListaCampos lista;
    Lee_Campos(lista, l.c_str());
    for (int k = 0; k < lista.Count(); ++k) EXPECT_GE(lista.At(k)->id, 0);

    // Whatever kind a file claims, the field formats without a fatal error.
    const int id = Registra_Campo_Texto(l.c_str());
    if (id >= 0) {
      TValCampo v(123.4, "t");
      FormatFieldValue(id, v, false, true);
      DString nombre;
      Nombre_Campo(id, nombre);
    }

    TAlarmaCampo alarma("Alarms");
    alarma.Lee_Texto(l.c_str());
  }
  for (int k = 0; k < adjuntos.Count(); ++k) EXPECT_FALSE(adjuntos.At(k)->Ruta().IsEmpty());
}

TEST(EntradaMala, ExtremeValuesFormat) {
  prueba::Carga_Idioma();
  for (double valor : {1e308, -1e308, 1e-300, -0.0, std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    for (int campo : {14, 300, 301, 9, 122, 706, 708, 828, 152, 11, 5}) {
      TValCampo v(valor, "");
      FormatFieldValue(campo, v, false, true);
      EXPECT_FALSE(v.texto.IsEmpty()) << campo << " " << valor;
    }
  }
}

}  // namespace
