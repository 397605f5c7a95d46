// The sound thread: status sounds, lists, repetition, volume and stopping, on a
// capture of the output and on SDL's real output path (its disk driver into a
// pipe). The references are sox's reading of a WAV and oggdec's decode of an Ogg.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "core/filenames.h"
#include "graphics/symbol_cache.h"
#include "live/thread_pitidos.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "services/config.h"
#include "tests/common/test_env.h"
#include "tests/common/wait.h"
#include "tests/elements/elements_util.h"
#include "tests/live/sonido_util.h"

using sonidotest::Segmento;
using sonidotest::SalidaCaptura;

namespace {

#define REQUIRE_SOUND_TOOLS()                                                                      \
  do {                                                                                             \
    if (!elemtest::HayHerramienta("sox") || !elemtest::HayHerramienta("oggenc") ||                 \
        !elemtest::HayHerramienta("oggdec"))                                                       \
      MISSING_REFERENCE() << "sox and vorbis-tools not installed";                                 \
  } while (0)

std::string Estado(int tipo, int idioma) {
  DString relativa("symbols/sounds/");
  relativa.Append(TThreadPitidos::Nombre_Sonido_Estado(tipo, idioma));
  DString ruta;
  return Fichero_Interno(relativa.Text(), ruta) ? ruta.Text() : "";
}

// Queues the files as one list.
void Toca(TThreadPitidos& p, const std::vector<std::string>& nombres, bool repetir) {
  TListaSonidos l;
  for (const std::string& n : nombres) l.Add(DString(n.c_str()));
  p.Anyade_Lista_Sonidos(l, repetir);
}

class Pitidos : public ::testing::Test {
 protected:
  void SetUp() override {
    Config().num_idioma.Set(8);
    Config().Volumen_Mute.Set(false);
    Config().Volumen.Set(1);
  }
  SalidaCaptura::Estado captura;
  std::unique_ptr<TThreadPitidos> Captura() {
    return std::make_unique<TThreadPitidos>(std::make_unique<SalidaCaptura>(captura));
  }
};

TEST_F(Pitidos, StatusSoundNamesByTypeAndLanguage) {
  struct Caso {
    int tipo, idioma;
    const char* nombre;
  } casos[] = {
      {2, 8, "conngps_es.wav"}, {2, 1, "conngps_es.wav"},  {2, 3, "conngps_uk.wav"}, {2, 0, "conngps_uk.wav"},
      {1, 8, "posokgps_es.wav"}, {3, 2, "discgps_uk.wav"}, {4, 1, "noposgps_es.wav"}, {5, 3, "errorgps_uk.wav"},
      {0, 8, ""},               {6, 8, ""},               {-1, 1, ""},
  };
  for (const Caso& c : casos) {
    EXPECT_STREQ(TThreadPitidos::Nombre_Sonido_Estado(c.tipo, c.idioma).Text(), c.nombre) << c.tipo << " " << c.idioma;
    // Every status sound the program names is shipped.
    if (*c.nombre != '\0') {
      EXPECT_NE(Estado(c.tipo, c.idioma), "") << c.nombre;
    }
  }
  // Types without a sound queue nothing: the thread does not even start.
  auto p = Captura();
  p->Sonido_Estado_GPS(0);
  p->Sonido_Estado_GPS(6);
  EXPECT_EQ(p->ThreadId(), 0u);
}

// The status sounds through SDL's real output: each in order, at its file's
// rate, equal to sox's reading of the shipped file, in the language's voice.
TEST_F(Pitidos, StatusSoundsPlayInOrderThroughTheSoundDevice) {
  REQUIRE_SOUND_TOOLS();
  sonidotest::DiscoSdl disco;
  for (int idioma : {8, 3}) {
    Config().num_idioma.Set(idioma);
    auto p = std::make_unique<TThreadPitidos>(platform::MakeSdlAudioOut());
    const size_t antes = disco.Completos().size();
    const int tipos[] = {kSonidoConectado, kSonidoPosicionOk, kSonidoDesconectado};
    for (size_t i = 0; i < 3; ++i) {
      p->Sonido_Estado_GPS(tipos[i]);
      ASSERT_TRUE(testenv::WaitUntil([&] { return disco.Completos().size() == antes + i + 1; }));
    }
    p.reset();
    const auto segmentos = disco.Completos();
    for (size_t i = 0; i < 3; ++i) {
      const std::string fichero = Estado(tipos[i], idioma);
      EXPECT_TRUE(sonidotest::SoloConSilencio(segmentos[antes + i], {sonidotest::LecturaSox(fichero)}))
          << fichero << ": " << segmentos[antes + i].size() << " samples played";
    }
  }
}

// Ogg files of two rates in one list: the output is reopened for the second
// rate (a third file of the same rate follows on without a break), and what
// plays is oggdec's decode of each file, not resampled.
TEST_F(Pitidos, OggListOfTwoRatesPlaysEachAtItsOwnRate) {
  REQUIRE_SOUND_TOOLS();
  const std::string a = sonidotest::Tono("a44.ogg", 0.4, 44100, 2, "sine 440");
  const std::string b = sonidotest::Tono("b22.ogg", 0.3, 22050, 1, "sine 660");
  const std::string c = sonidotest::Tono("c22.ogg", 0.3, 22050, 1, "square 330");
  const auto da = sonidotest::DecodificacionOggdec(a);
  const auto db = sonidotest::DecodificacionOggdec(b);
  const auto dc = sonidotest::DecodificacionOggdec(c);
  ASSERT_GT(da.size(), 30000u);
  std::vector<int16_t> bc = db;
  bc.insert(bc.end(), dc.begin(), dc.end());

  {  // On the capture: the formats of each opening.
    auto p = Captura();
    Toca(*p, {a, b, c}, false);
    ASSERT_TRUE(testenv::WaitUntil([&] { return sonidotest::Cerrados(captura) == 2; }));
    p.reset();
    const auto s = sonidotest::Segmentos(captura);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].formato.rate, 44100);
    EXPECT_EQ(s[0].formato.channels, 2);
    EXPECT_EQ(s[1].formato.rate, 22050);
    EXPECT_EQ(s[1].formato.channels, 1);
    EXPECT_EQ(s[0].muestras, da);
    EXPECT_EQ(s[1].muestras, bc);
  }
  {  // On the sound device, where the two openings may come as one stream.
    sonidotest::DiscoSdl disco;
    auto p = std::make_unique<TThreadPitidos>(platform::MakeSdlAudioOut());
    Toca(*p, {a, b, c}, false);
    EXPECT_TRUE(testenv::WaitUntil([&] { return sonidotest::SoloConSilencio(disco.Todo(), {da, bc}); }))
        << disco.Bytes() << " bytes played";
  }
}

int DescriptoresAbiertos() {
  std::vector<platform::FolderEntry> e;
  platform::ListFolder("/proc/self/fd", "*", &e);
  return static_cast<int>(e.size());
}

// A file that cannot be played: a WAV list goes on with the next file, an Ogg
// list ends there. Every file opened is closed, played or not.
TEST_F(Pitidos, UnplayableFilesInAList) {
  REQUIRE_SOUND_TOOLS();
  const std::string w1 = sonidotest::Tono("w1.wav", 0.1, 8000, 1);
  const std::string w2 = sonidotest::Tono("w2.wav", 0.1, 8000, 1, "sine 880");
  const std::string o1 = sonidotest::Tono("o1.ogg", 0.1, 8000, 1);
  const std::string o2 = sonidotest::Tono("o2.ogg", 0.1, 8000, 1, "sine 880");
  const std::string roto = elemtest::Temporal("roto.ogg");
  elemtest::EscribeBytes(roto, "OggS not really");
  const std::string falta = elemtest::Temporal("missing.wav");
  struct Caso {
    std::vector<std::string> lista;
    std::vector<int16_t> esperado;
  };
  std::vector<int16_t> w12 = sonidotest::LecturaSox(w1), w2s = sonidotest::LecturaSox(w2);
  w12.insert(w12.end(), w2s.begin(), w2s.end());
  Caso casos[] = {
      {{w1, falta, roto, w2}, w12},
      {{o1, roto, o2}, sonidotest::DecodificacionOggdec(o1)},
      {{o1, falta, o2}, sonidotest::DecodificacionOggdec(o1)},
      {{o1, w1}, sonidotest::DecodificacionOggdec(o1)},
  };
  const int descriptores = DescriptoresAbiertos();
  for (Caso& c : casos) {
    captura.segmentos.clear();
    captura.cerrados = 0;
    auto p = Captura();
    Toca(*p, c.lista, false);
    ASSERT_TRUE(testenv::WaitUntil([&] { return sonidotest::Cerrados(captura) == 1 && p->Listas_Empezadas() == 1; }));
    p.reset();
    const auto s = sonidotest::Segmentos(captura);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].muestras, c.esperado) << c.lista[0];
  }
  EXPECT_EQ(DescriptoresAbiertos(), descriptores);
}

// A repeating alarm plays again 2000 ms of the program's clock after each pass,
// and stops at the next sound, which plays at once.
TEST_F(Pitidos, RepeatingAlarmStopsAtTheNextSound) {
  REQUIRE_SOUND_TOOLS();
  platform::ManualClock reloj;
  platform::ScopedClock instala(reloj);
  const std::string alarma = sonidotest::Tono("alarma.wav", 0.05, 8000, 1, "square 1000");
  const std::string otro = sonidotest::Tono("otro.wav", 0.05, 8000, 1, "sine 300");
  // Moves the clock in steps of 100 ms until the output opens again; false when
  // 10 s of the clock pass without it.
  auto avanza_hasta_otra = [&](SalidaCaptura::Estado& c, size_t hay) {
    for (int paso = 0; paso < 100; ++paso) {
      if (sonidotest::Segmentos(c).size() > hay) return true;
      reloj.Advance(100);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return sonidotest::Segmentos(c).size() > hay;
  };
  struct Caso {
    const char* que;
    std::vector<std::string> siguiente;
  } casos[] = {{"a sound", {otro}}, {"an empty list", {}}};
  for (const Caso& caso : casos) {
    SalidaCaptura::Estado c;
    auto p = std::make_unique<TThreadPitidos>(std::make_unique<SalidaCaptura>(c));
    p->Anyade_Sonido(alarma.c_str(), true);
    for (int pasada = 1; pasada <= 2; ++pasada) {
      ASSERT_TRUE(testenv::WaitUntil([&] { return sonidotest::Cerrados(c) == pasada; }));
      ASSERT_TRUE(avanza_hasta_otra(c, static_cast<size_t>(pasada)));
      const auto s = sonidotest::Segmentos(c);
      EXPECT_GE(s[static_cast<size_t>(pasada)].abierto_ms - s[static_cast<size_t>(pasada) - 1].cerrado_ms, 2000u);
    }
    // The next request comes during a pass or the pause after it: a sound
    // plays once the pass is over, without the clock moving; the alarm plays
    // no more.
    ASSERT_TRUE(testenv::WaitUntil([&] { return sonidotest::Cerrados(c) == 3; }));
    Toca(*p, caso.siguiente, false);
    const size_t total = 3 + caso.siguiente.size();
    ASSERT_TRUE(testenv::WaitUntil([&] { return sonidotest::Cerrados(c) == static_cast<int>(total); }));
    EXPECT_FALSE(avanza_hasta_otra(c, total)) << caso.que;
    p.reset();
    const auto s = sonidotest::Segmentos(c);
    ASSERT_EQ(s.size(), total) << caso.que;
    EXPECT_EQ(s[2].muestras, sonidotest::LecturaSox(alarma));
    if (total == 4) {
      EXPECT_EQ(s[3].muestras, sonidotest::LecturaSox(otro));
    }
  }
}

// Two sounds in quick succession while a third plays: the playing one
// completes, the newest replaces the one not yet begun.
TEST_F(Pitidos, ANewSoundReplacesTheQueuedOne) {
  REQUIRE_SOUND_TOOLS();
  const std::string uno = sonidotest::Tono("uno.wav", 0.05, 8000, 1, "sine 300");
  const std::string dos = sonidotest::Tono("dos.wav", 0.05, 8000, 1, "sine 500");
  const std::string tres = sonidotest::Tono("tres.wav", 0.05, 8000, 1, "sine 700");
  auto p = Captura();
  sonidotest::Retiene(captura, true);
  p->Anyade_Sonido(uno.c_str(), false);
  ASSERT_TRUE(testenv::WaitUntil([&] {
    std::lock_guard<std::mutex> lock(captura.m);
    return captura.retenido;
  }));
  p->Anyade_Sonido(dos.c_str(), false);
  p->Anyade_Sonido(tres.c_str(), false);
  sonidotest::Retiene(captura, false);
  ASSERT_TRUE(testenv::WaitUntil([&] { return sonidotest::Cerrados(captura) == 2; }));
  p.reset();
  const auto s = sonidotest::Segmentos(captura);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].muestras, sonidotest::LecturaSox(uno));
  EXPECT_EQ(s[1].muestras, sonidotest::LecturaSox(tres));
}

// The volume is a gain on the samples; mute makes them silent and unmuting
// restores the stored volume.
TEST_F(Pitidos, VolumeAndMuteScaleTheSamples) {
  REQUIRE_SOUND_TOOLS();
  const std::string tono = sonidotest::Tono("vol.wav", 0.05, 8000, 1, "sine 440");
  const std::vector<int16_t> pleno = sonidotest::LecturaSox(tono);
  auto p = Captura();
  EXPECT_EQ(p->Retorna_Volumen(), 100);
  struct Paso {
    int volumen;  // -1: mute, -2: unmute
    int retorna;
    int por_mil;  // expected gain in thousandths
  } pasos[] = {{100, 100, 1000}, {50, 50, 500}, {150, 100, 1000}, {-5, 0, 0}, {30, 30, 300}, {-1, 0, 0}, {-2, 30, 300}};
  int n = 0;
  for (const Paso& paso : pasos) {
    if (paso.volumen == -1)
      p->Fija_Mudo(true);
    else if (paso.volumen == -2)
      p->Fija_Mudo(false);
    else
      p->Fija_Volumen(paso.volumen);
    EXPECT_EQ(p->Retorna_Volumen(), paso.retorna) << paso.volumen;
    EXPECT_EQ(p->Esta_Mudo(), paso.volumen == -1);
    p->Anyade_Sonido(tono.c_str(), false);
    ++n;
    ASSERT_TRUE(testenv::WaitUntil([&] { return sonidotest::Cerrados(captura) == n; }));
    const auto s = sonidotest::Segmentos(captura).back().muestras;
    ASSERT_EQ(s.size(), pleno.size());
    for (size_t i = 0; i < s.size(); i += 97) EXPECT_NEAR(s[i], pleno[i] * paso.por_mil / 1000, 1) << paso.volumen;
  }
  EXPECT_EQ(Config().Volumen.Value(), 30);
  // A new thread starts muted when the setting says so.
  p->Fija_Mudo(true);
  EXPECT_EQ(Captura()->Retorna_Volumen(), 0);
}

// Stopping while a long repeating list plays on the sound device ends and
// joins the thread within the bound, with the output closed.
TEST_F(Pitidos, StopEndsTheThreadWhileALongListPlays) {
  REQUIRE_SOUND_TOOLS();
  const std::string largo = sonidotest::Tono("largo.ogg", 5.0, 44100, 2, "sine 440");
  sonidotest::DiscoSdl disco;
  auto p = std::make_unique<TThreadPitidos>(platform::MakeSdlAudioOut());
  Toca(*p, {largo, largo, largo, largo}, true);
  ASSERT_TRUE(testenv::WaitUntil([&] { return disco.Bytes() > 0; }));
  // The thread is cut in the middle of a file.
  auto fin = std::async(std::launch::async, [&] { p.reset(); });
  ASSERT_EQ(fin.wait_for(std::chrono::seconds(TThreadPitidos::kEsperaFinMs / 1000)), std::future_status::ready);
  // The device was closed: its segment is complete, and shorter than one file.
  ASSERT_TRUE(testenv::WaitUntil([&] { return disco.Completos().size() == 1; }));
  EXPECT_LT(disco.Completos()[0].size(), 5u * 44100 * 2);
}

}  // namespace
