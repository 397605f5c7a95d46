// The element lock: writers exclude everyone, readers share, a wait that runs out
// fails cleanly and leaves the lock working.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "elements/elemento_gps.h"
#include "elements/thread_block_elem.h"
#include "services/registra.h"

namespace {

class Elemento : public TElementoGPS {
 public:
  Elemento() : TElementoGPS(kTipoTrack, nullptr) {}
};

TEST(ThreadBlockElem, WritersAndReadersNeverOverlap) {
  Elemento e;
  std::atomic<int> escritores{0}, lectores{0}, solapes{0}, fallos{0};
  std::atomic<int> lecturas_juntas{0};
  constexpr int kVueltas = 2000;
  auto escritor = [&] {
    for (int i = 0; i < kVueltas; ++i) {
      TThreadBlockElem bloqueo(&e, true);
      if (!bloqueo) {
        ++fallos;
        continue;
      }
      if (escritores.fetch_add(1) != 0 || lectores.load() != 0) ++solapes;
      if (escritores.fetch_sub(1) != 1) ++solapes;
    }
  };
  auto lector = [&] {
    for (int i = 0; i < kVueltas; ++i) {
      TThreadBlockElem bloqueo(&e, false);
      if (!bloqueo) {
        ++fallos;
        continue;
      }
      if (lectores.fetch_add(1) > 0) ++lecturas_juntas;
      if (escritores.load() != 0) ++solapes;
      lectores.fetch_sub(1);
    }
  };
  std::vector<std::thread> hilos;
  for (int i = 0; i < 2; ++i) hilos.emplace_back(escritor);
  for (int i = 0; i < 4; ++i) hilos.emplace_back(lector);
  for (auto& h : hilos) h.join();
  EXPECT_EQ(solapes.load(), 0);
  EXPECT_EQ(fallos.load(), 0);
}

TEST(ThreadBlockElem, ReadersDoNotWaitForEachOther) {
  Elemento e;
  TThreadBlockElem primero(&e, false);
  ASSERT_TRUE(primero.Adquirido());
  std::atomic<bool> tomado{false};
  // Another thread's shared lock is taken at once, even with no time to wait.
  std::thread([&] { tomado = TThreadBlockElem(&e, false, 0).Adquirido(); }).join();
  EXPECT_TRUE(tomado.load());
}

std::string Lee_Fichero(const char* ruta) {
  std::ifstream in(ruta, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(ThreadBlockElem, TimeOutFailsWithoutBreakingTheLock) {
  TRegistraGPS& log = ProgramLog();
  Elemento e;
  e.Pon_Nombre("/data/live.trk");
  {
    TThreadBlockElem lector(&e, false);
    ASSERT_TRUE(lector.Adquirido());
    std::atomic<bool> escritor_tomado{true};
    std::thread([&] { escritor_tomado = TThreadBlockElem(&e, true, 1).Adquirido(); }).join();
    // The reader still holds the element: the writer gave up instead of forcing it.
    EXPECT_FALSE(escritor_tomado.load());
  }
  {
    TThreadBlockElem escritor(&e, true);
    ASSERT_TRUE(escritor.Adquirido());
    std::atomic<bool> lector_tomado{true};
    std::thread([&] { lector_tomado = TThreadBlockElem(&e, false, 1).Adquirido(); }).join();
    EXPECT_FALSE(lector_tomado.load());
  }
  // Each time-out is in the program log.
  const std::string texto = Lee_Fichero(log.Path().Text());
  EXPECT_NE(texto.find("Element lock: time-out after 1 ms waiting to write element of kind 0 (/data/live.trk)"),
            std::string::npos);
  EXPECT_NE(texto.find("waiting to read element"), std::string::npos);
  // Released by its holders, the lock works in both modes again.
  EXPECT_TRUE(TThreadBlockElem(&e, true, 0).Adquirido());
  EXPECT_TRUE(TThreadBlockElem(&e, false, 0).Adquirido());
}

// A reader that takes the lock again and again must not keep a writer out until its
// time-out: a waiting writer holds new readers back. Each append below would wait
// out its 10 s (and drop the fix) if readers could slip in ahead of it.
TEST(ThreadBlockElem, WaitingWriterHoldsNewReadersBack) {
  Elemento e;
  std::atomic<bool> fin{false};
  std::atomic<int> lecturas{0};
  std::thread lector([&] {
    while (!fin.load()) {
      TThreadBlockElem bloqueo(&e, false);
      if (!bloqueo) continue;
      ++lecturas;
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  });
  // The reader is in its loop before the writes start.
  for (int i = 0; i < 10000 && lecturas.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  int escrituras = 0;
  for (int i = 0; i < 20; ++i)
    if (TThreadBlockElem(&e, true).Adquirido()) ++escrituras;
  fin = true;
  lector.join();
  EXPECT_EQ(escrituras, 20);
  EXPECT_GT(lecturas.load(), 0);
}

// Writers first, but a thread that already reads the element takes its lock again
// (it would otherwise wait for a writer that waits for it); other new readers wait.
TEST(ThreadBlockElem, ReaderReentersWhileWriterWaits) {
  Elemento e;
  auto lectura = std::make_unique<TThreadBlockElem>(&e, false);
  ASSERT_TRUE(lectura->Adquirido());
  std::atomic<bool> escrito{false};
  std::thread escritor([&] { escrito = TThreadBlockElem(&e, true).Adquirido(); });
  for (int i = 0; i < 10000 && e.Cerrojo().Escritores_Esperando().load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(e.Cerrojo().Escritores_Esperando().load(), 1);
  EXPECT_TRUE(TThreadBlockElem(&e, false, 0).Adquirido());  // this thread again
  std::atomic<bool> otro{true};
  std::thread([&] { otro = TThreadBlockElem(&e, false, 0).Adquirido(); }).join();
  EXPECT_FALSE(otro.load());  // a new reader holds back
  lectura.reset();
  escritor.join();
  EXPECT_TRUE(escrito.load());
  EXPECT_EQ(e.Cerrojo().Escritores_Esperando().load(), 0);
}

TEST(ThreadBlockElem, NullElementNeitherWaitsNorLocks) {
  TThreadBlockElem nulo(nullptr, true, 0);
  EXPECT_TRUE(nulo.Adquirido());
}

TEST(ThreadBlockElem, CopiedElementHasItsOwnLock) {
  Elemento e;
  TThreadBlockElem escritor(&e, true);
  Elemento copia(e);
  EXPECT_TRUE(TThreadBlockElem(&copia, true, 0).Adquirido());
}

}  // namespace
