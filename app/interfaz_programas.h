#pragma once
// TInterfazProgramas: other programs of the same user query and drive the
// running program through a pair of POSIX message queues. A program sends a
// request on "<base>_tx-<uid>" and reads the reply on "<base>_rx-<uid>" (names
// as seen from that program; base "/TarvoApiMsgQ"). Both queues admit only
// this user's processes (platform/message_queue.h); a queue another user made
// or left open to others is refused, logged, and the interface stays shut.
//
// A request is 8-bit text of at most 200 bytes, cut at its first line feed,
// "code|argument" split at the first "|". Replies, without terminator: "A|"
// (done) or "G|" followed by a result or an "Error:" text. Every request is
// checked before it acts (fields by position, empty ones kept; numbers whole
// and in range); a malformed one changes nothing and gets an "Error:" reply:
//   F|0  "G|hello world!"         F|1  "G|Comanda NO Implementada!"
//   F|2  the number of mobiles     F|3,i  "lon,lat,alt,name,status" of mobile i
//   F|4..F|7  waypoint queries of TDatos_Tarvolin::Peticion_Balizas_Externa
//   F|other  "G|Error: command unknown:" + argument
//   D|path   opens through the file opener seam (which never runs code); a
//            relative path is refused, and a file that fails to open is
//            answered with its error (nothing shown)
//   E|$...*hh  one NMEA sentence fed as a fix of the own GPS
//   I|n      command n (1..65535) applied to the current element
//   M|name,comment,lon,lat,alt[,symbol]  N|name  P|name,lon,lat,alt
//            add, delete, move a waypoint of the current waypoint file
//   S|any    "A|"       H|any, another code, no "|": no reply
//   R|any    ends the program only when closing is agreed (the user may keep
//            unsaved work): "A|" then the end, else "G|Error:Close declined"
// A request longer than 200 bytes is refused whole ("G|Error:Request too
// long"): a cut one could name another file or waypoint than the sender meant.
// A reply longer than the reply queue's message is not cut either: it becomes
// "G|Error:Reply too long: ...".
//
// Threads: the queues' reader thread only posts message 17698 (wParam 15,
// lParam 3) with an owned copy of the request to the main window; everything
// else runs on the UI thread in Procesa_Peticion. Replies never wait: when the
// sender does not read its replies and the reply queue is full, the reply is
// dropped. The reader takes at most ReadBounds' rate and keeps at most a few
// requests queued for the UI thread, so a flood fills the request queue and
// the sender's further sends fail, while the program goes on.
#include <functional>
#include <memory>
#include <string>

#include "core/dstring.h"
#include "platform/gui_types.h"
#include "platform/message_queue.h"

class TDatos_Tarvolin;
namespace platform {
class UiQueue;
}

// The main window's message for a waiting request, with its wParam and the
// lParam of the queue transport.
constexpr uint32_t kMsgPeticionApi = 17698;
// The base of the program's queue names.
constexpr const char* kBaseColasApi = "/TarvoApiMsgQ";
constexpr uintptr_t kWParamPeticionApi = 15;
constexpr intptr_t kLParamColasApi = 3;

// What the requests reach beyond the data model, installed by the application
// (a missing one makes its request answer "G|Error:Not available").
struct TServiciosPeticiones {
  // "D": opens the file as the viewer does for an external request and refreshes
  // the main window; false with the refusal or failure in `error`.
  std::function<bool(const DString& fichero, DString& error)> Abre_Fichero;
  // "E": one checked NMEA sentence, fed as a fix of the own GPS; false with why
  // it took nothing in `motivo`.
  std::function<bool(const DString& sentencia, DString& motivo)> Sentencia_GPS;
  // "I": the command run as its menu runs it: by the main window when it runs
  // it itself, else applied to the current element by the map window; false
  // with why it cannot be in `motivo` (empty: not taken).
  std::function<bool(int comando, DString& motivo)> Comando;
  // "R": the viewer's closing (it asks to save what is unsaved); true when the
  // program may end. Termina ends it, after the reply went.
  std::function<bool()> Cierra;
  std::function<void()> Termina;
  // After a request changed the current waypoint file.
  std::function<void()> Redibuja;
};

class TInterfazProgramas {
 public:
  static constexpr size_t kMaxPeticion = 200;
  static constexpr long kMaxMensajes = 10;  // the system's default ceiling
  static constexpr long kMaxBytesMensaje = 1024;

  TInterfazProgramas(TDatos_Tarvolin& modelo, TServiciosPeticiones servicios,
                     platform::ReadBounds cotas = platform::ReadBounds{});
  // Stops the reader and removes the names of the queues it made.
  ~TInterfazProgramas();
  TInterfazProgramas(const TInterfazProgramas&) = delete;
  TInterfazProgramas& operator=(const TInterfazProgramas&) = delete;

  // The queue names of this user for a base name.
  static std::string Nombre_Peticiones(const std::string& base);
  static std::string Nombre_Respuestas(const std::string& base);

  // Opens the queue pair; nothing is read from it yet, so requests sent from
  // here on wait in the request queue. False with `error` set, and logged, when
  // a queue is refused or cannot be made, or when another running program of
  // the user holds the pair: the user's requests go to one program, the one
  // holding the request queue's lock, for as long as it runs, whatever folder
  // its single-instance socket is in.
  bool Abre(const std::string& base, DString& error);
  // Starts the reader of the open pair, which posts each request to `ventana`
  // (the program does once its start is done, so that no request is answered
  // by a program still loading its plug-ins). False with `error` set, and
  // logged, when the thread cannot start; false alone when the pair is not open.
  // Once reading, a further call changes nothing.
  bool Atiende(platform::UiQueue& cola, platform::WinHandle ventana, DString& error);
  void Cierra();
  // Why other programs cannot reach this program in this run, for the user
  // (once the window is up); empty when they can, or when another running
  // program of the user answers them.
  const DString& Cerrada_Por() const { return cerrada_por_; }

  // The main window's handling of message 17698.
  void Procesa_Peticion(const platform::Message& mensaje);
  // The reply to one request as received ("" for none), acting on it; `termina`
  // is set when the program is to end after the reply went.
  std::string Responde(const std::string& peticion, bool& termina);

  // The reply as it goes on a queue whose messages hold `maximo` bytes: whole,
  // or an error reply saying it did not fit.
  static std::string Cabe_En_Cola(const std::string& respuesta, long maximo);

 private:
  std::string Consulta(const std::string& argumento);
  std::string Baliza(char codigo, const std::string& argumento);
  std::string Llama(const std::function<bool()>& llamada, bool hay_servicio, const char* error);

  TDatos_Tarvolin& modelo_;
  TServiciosPeticiones servicios_;
  platform::ReadBounds cotas_;
  int peticiones_ = -1;
  int respuestas_ = -1;
  std::string nombres_[2];  // of the queues this one made, removed when it closes
  DString cerrada_por_;
  std::unique_ptr<platform::QueueReader> lector_;
};
