// Field alarm limits: the test of a value, the settings text both ways, and the
// record kept in the settings store.
#include <gtest/gtest.h>

#include "elements/alarma_campo.h"

namespace {

TEST(AlarmaCampo, LimitsApplyOnlyWhenOnAndStrictly) {
  TAlarmaCampo a("Alarms");
  a.limite_superior = 100;
  a.limite_inferior = 10;
  EXPECT_FALSE(a.Fuera_De_Limites(1000));  // both off
  a.superior_activo = true;
  a.inferior_activo = true;
  EXPECT_FALSE(a.Fuera_De_Limites(100));  // equal is no alarm
  EXPECT_FALSE(a.Fuera_De_Limites(10));
  EXPECT_TRUE(a.Fuera_De_Limites(100.001));
  EXPECT_TRUE(a.Fuera_De_Limites(9.999));
  double bajo = 0, alto = 500;
  // Limita narrows the range it is given to the active limits: 0 to 500 becomes 10 to 100.
  a.Limita(bajo, alto);
  EXPECT_DOUBLE_EQ(bajo, 10);
  EXPECT_DOUBLE_EQ(alto, 100);
  // After this even -1e9, far below the lower limit of 10, raises no alarm.
  a.Quita_Limites();
  EXPECT_FALSE(a.Fuera_De_Limites(-1e9));
}

TEST(AlarmaCampo, SettingsTextRead) {
  const struct {
    const char* texto;
    bool sup;
    double lim_sup;
    bool inf;
    double lim_inf;
    bool sonido;
    const char* fichero;
  } casos[] = {
      {"1,1,120.5,0,0", true, 120.5, false, 0, false, "old.wav"},  // 5 fields: sound off, name kept
      {"1,0,3,1,-2.25,1,beep.wav", false, 3, true, -2.25, true, "beep.wav"},
      {"1,1,2,0,0,1,a, b.wav", true, 2, false, 0, true, "a, b.wav"},
      {"1,1,2,0", false, 7, false, 8, true, "old.wav"},  // four fields: ignored
      {"", false, 7, false, 8, true, "old.wav"},
  };
  // Each alarm starts with 7, 8, sound on and "old.wav", values that no accepted row carries as a
  // limit, so a text that is ignored shows as these left in place. In the third row the file name
  // has a comma of its own: the seventh field takes the rest of the text.
  for (const auto& c : casos) {
    TAlarmaCampo a("Alarms");
    a.limite_superior = 7;
    a.limite_inferior = 8;
    a.sonido_activo = true;
    a.sonido = "old.wav";
    a.Lee_Texto(c.texto);
    EXPECT_EQ(a.superior_activo, c.sup) << c.texto;
    EXPECT_DOUBLE_EQ(a.limite_superior, c.lim_sup) << c.texto;
    EXPECT_EQ(a.inferior_activo, c.inf) << c.texto;
    EXPECT_DOUBLE_EQ(a.limite_inferior, c.lim_inf) << c.texto;
    EXPECT_EQ(a.sonido_activo, c.sonido) << c.texto;
    EXPECT_STREQ(a.sonido.Text(), c.fichero) << c.texto;
  }
}

TEST(AlarmaCampo, SavedAndReadBackFromTheSettings) {
  TAlarmaCampo a("Alarms");
  a.campo = 62;
  a.superior_activo = true;
  a.limite_superior = 2;
  a.sonido_activo = true;
  a.sonido = "beep.wav";
  // The field number 62 is not part of the text. A limit that is off is still written, here as 0
  // with eight decimals.
  EXPECT_STREQ(a.Texto().Text(), "1,1,2.00000000,0,0.00000000,1,beep.wav");
  a.Guarda_Alarma();

  TAlarmaCampo b("Alarms");
  // The number serves as the key: a second object of the same section finds the record by it.
  b.Lee_Alarma(62);
  EXPECT_EQ(b.campo, 62);
  EXPECT_STREQ(b.Texto().Text(), a.Texto().Text());

  TAlarmaCampo nada("Alarms");
  nada.Lee_Alarma(63);  // never saved: stays cleared
  EXPECT_EQ(nada.campo, 63);
  EXPECT_STREQ(nada.Texto().Text(), "1,0,0.00000000,0,0.00000000,0,");
}

}  // namespace
