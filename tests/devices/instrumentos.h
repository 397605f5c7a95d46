#pragma once
// Scripted Magellan receiver and Brauniger/Flytec instrument on pseudo-terminals,
// written from the sentence tables of the two protocols (not from the program's
// code): what they send is given as sentence bodies, and what the host sent is kept
// for the tests to look at.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "tests/devices/transferencia.h"

namespace devtest {

// "$" + body + "*" + checksum + CR LF.
std::string Sentencia(const std::string& cuerpo);

// Writes at the pace of a serial line of `baudios` (10 bits a byte; 0: at once).
class Ritmo {
 public:
  explicit Ritmo(int baudios) : baudios_(baudios) {}
  bool Escribe(DispositivoPty& d, const std::string& bytes);

 private:
  int baudios_;
  int64_t enviados_ = 0;
  int64_t inicio_us_ = -1;
};

struct GuionMagellan {
  std::string version = "PMGNVER,33,1.05,MERIDIAN GPS";
  std::vector<std::string> balizas, rutas, track;  // bodies served for each download
  bool rehusa_balizas = false;                     // answers the waypoint request with UNABLE
  // Sent before each waypoint sentence (lines the host does not expect); one that
  // starts with '$' goes as it stands, checksum included.
  std::vector<std::string> ruido_balizas;
  bool sin_fin = false;  // downloads end in silence instead of END
  int baudios = 0;
};

// Acknowledges every sentence while handshaking is on (HANDON, until HANDOFF) and
// then waits for the host's acknowledgement of each sentence it sends.
class MagellanPty {
 public:
  explicit MagellanPty(GuionMagellan guion);
  const std::string& Ruta() const { return pty_.Ruta(); }
  // Every sentence body the host sent, acknowledgements aside, in order.
  std::vector<std::string> Recibidas() const;
  // Sentences the host left unacknowledged while handshaking was on.
  int Sin_Acuse() const { return sin_acuse_.load(); }

 private:
  void Atiende(const std::string& cuerpo);
  void Envia(const std::string& cuerpo);
  void Sirve(const std::vector<std::string>& cuerpos, const std::vector<std::string>* ruido);

  GuionMagellan guion_;
  Ritmo ritmo_;
  bool handshake_ = false;
  std::vector<std::string> diferidas_;  // came while an acknowledgement was awaited
  mutable std::mutex mutex_;
  std::vector<std::string> recibidas_;
  std::atomic<int> sin_acuse_{0};
  DispositivoPty pty_;  // last: its thread stops before the rest goes
};

struct GuionGalileo {
  std::vector<std::string> snp = {"PBRSNP,GALILEO,x,123,1.20"};  // the answer to $PBRSNP
  // $PBRWPS / $PBRRTS bodies; a waypoint line that starts with '$' goes as it stands.
  std::vector<std::string> balizas, rutas;
  std::vector<std::string> vuelos;          // IGC texts; $PBRIGC serves the first
  int pedidos_sin_vuelo = 0;                // $PBRIGC requests left unanswered first
  int xonxoff_cada = 0;                     // an XON or XOFF slipped in every n bytes
  int xoff_ms = 300;                        // how long an upload is held back
  int baudios = 0;
  size_t trozo = 4096;                      // bytes written at a time
};

class GalileoPty {
 public:
  explicit GalileoPty(GuionGalileo guion);
  const std::string& Ruta() const { return pty_.Ruta(); }
  std::vector<std::string> Recibidas() const;
  // Sentences that arrived while the instrument held the line with XOFF.
  int Durante_XOFF() const { return durante_xoff_.load(); }

 private:
  void Atiende(const std::string& cuerpo);
  void Sirve_Vuelo(const std::string& texto);
  void Retiene();

  GuionGalileo guion_;
  Ritmo ritmo_;
  mutable std::mutex mutex_;
  std::vector<std::string> recibidas_;
  std::atomic<int> durante_xoff_{0};
  DispositivoPty pty_;
};

}  // namespace devtest
