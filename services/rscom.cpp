#include "services/rscom.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial.h"
#include "services/registra.h"
#include "services/idioma.h"

namespace {

using Clock = std::chrono::steady_clock;

// Set while a failed call closes the port, so that the checks of the close
// itself pass silently. Per thread: each port belongs to one thread.
thread_local bool t_error_guard = false;

struct SimulatedPort {
  std::mutex lock;
  std::condition_variable arrived;
  std::string unread;
};

SimulatedPort& Simulated() {
  static SimulatedPort* port = new SimulatedPort;  // lives to the end of the process
  return *port;
}

void Pause(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

void TXErrorRScom::Texto(DString& out) const {
  switch (code) {
    case 0: out = LanguageText("Comunicaciones", 79); break;
    case 1: out = ""; break;
    case 2: out = LanguageText("Comunicaciones", 80); break;
    case 3: out = LanguageText("Comunicaciones", 81); break;
    case 4: out = LanguageText("Comunicaciones", 82); break;
    case 5: out = LanguageText("Comunicaciones", 83); break;
    default: out = LanguageText("ZarerADE", 296); break;
  }
  if (!detail.IsEmpty()) {
    out += " ";
    out += detail;
  }
  if (lasterror != 0) {
    out += " lasterror= ";
    out.AppendInt(lasterror);
  }
}

TRscombase::TRscombase() = default;

TRscombase::~TRscombase() {
  if (fd_ >= 0) Close();
}

void TRscombase::PrepareOutput(DString& out, const char* data, int length) {
  if (!data) data = "";
  if (length < 0) length = static_cast<int>(std::strlen(data));
  out.Clear();
  if (length > 0) out.WriteAt(0, data, length);
  out.At(length) = '\0';
}

bool TRscombase::DeviceGone() const {
  return fd_ >= 0 && port_ != PUERTO_SIMULADO && platform::SerialDeviceReplaced(fd_, device_.Text());
}

void TRscombase::CheckClosed() {
  if (fd_ >= 0) throw TXErrorRScom(0);
}

void TRscombase::CheckOpen() {
  if (fd_ < 0) throw TXErrorRScom(4);
}

void TRscombase::CheckWinError(bool ok, const char* name, int error) {
  if (ok || t_error_guard) return;
  t_error_guard = true;
  Close();
  t_error_guard = false;
  throw TXErrorRScom(2, static_cast<unsigned>(error), name);
}

bool TRscombase::OpenPort(int number, bool throwOnError) {
  if (number == PUERTO_NINGUNO) return false;
  if (number == PUERTO_SIMULADO) {
    port_ = PUERTO_SIMULADO;
    return true;
  }
  const std::string path = platform::SerialDevicePath(number);
  int err = 0;
  const int fd = path.empty() ? -1 : platform::SerialOpen(path, &err);
  if (fd < 0) {
    if (throwOnError) throw TXErrorRScom(1);
    return false;
  }
  fd_ = fd;
  port_ = number;
  device_ = path.c_str();
  return true;
}

bool TRscombase::Open(int number, int baud, bool throwOnError) {
  CheckClosed();
  if (number == PUERTO_RUTA) return Open_Device(device_.Text(), baud, throwOnError);
  if (!OpenPort(number, throwOnError)) return false;
  if (number == PUERTO_NINGUNO || number == PUERTO_SIMULADO) return true;
  SetupQueues();
  SetBaudRate(baud);
  SetTimeouts(throwOnError);
  return true;
}

bool TRscombase::Open_Device(const char* path, int baud, bool throwOnError) {
  CheckClosed();
  const std::string p = path ? path : "";
  int err = 0;
  const int fd = p.empty() ? -1 : platform::SerialOpen(p, &err);
  if (fd < 0) {
    if (throwOnError) throw TXErrorRScom(1);
    return false;
  }
  fd_ = fd;
  port_ = PUERTO_RUTA;
  device_ = p.c_str();
  SetupQueues();
  SetBaudRate(baud);
  SetTimeouts(throwOnError);
  return true;
}

void TRscombase::SetBaudRate(int baud) {
  baud_ = baud;
  if (fd_ < 0) return;
  int err = 0;
  const bool ok = platform::SerialConfigure(fd_, baud, &err);
  CheckWinError(ok, "SetCommState", err);
}

void TRscombase::SetTimeouts(bool) {
  // The time-outs are ours to keep: nothing to fetch from or give to the device.
  timeouts_[0] = read_interval_;
  timeouts_[1] = 0;
  timeouts_[2] = 0;
  timeouts_[3] = 0;
  timeouts_[4] = 1000;
}

void TRscombase::SetReadInterval(unsigned ms) {
  read_interval_ = ms;
  timeouts_[0] = ms;
}

void TRscombase::SetTimeOuts_RX(unsigned ms) {
  if (port_ == PUERTO_NINGUNO) return;
  timeouts_[2] = ms;
  if (fd_ < 0) return;
  int err = 0;
  if (platform::SerialAlive(fd_, &err)) return;
  Reopen();
  ProgramLog().Write("Reabre en TRscombase::SetTimeOuts_RX", true);
  timeouts_[2] = ms;
  const bool ok = fd_ >= 0 && platform::SerialAlive(fd_, &err);
  CheckWinError(ok, "SetCommTimeOuts2", err);
}

int TRscombase::Read(int timeoutMs, DString& out, int maxBytes, bool throwOnError) {
  if (port_ == PUERTO_SIMULADO) {
    if (timeoutMs <= 0) return 0;
    SimulatedPort& sim = Simulated();
    std::unique_lock<std::mutex> lock(sim.lock);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!sim.arrived.wait_until(lock, deadline, [&] { return !sim.unread.empty(); })) return 0;
    const size_t n = maxBytes < 0 ? sim.unread.size()
                                  : std::min(sim.unread.size(), static_cast<size_t>(maxBytes));
    out.Clear();
    if (n > 0) out.WriteAt(0, sim.unread.data(), static_cast<int>(n));
    out.At(static_cast<int>(n)) = '\0';
    sim.unread.erase(0, n);
    return static_cast<int>(n);
  }
  CheckOpen();
  SetTimeOuts_RX(timeoutMs < 0 ? 0u : static_cast<unsigned>(timeoutMs));
  if (maxBytes < 0) maxBytes = input_queue_;
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  read_calls_ = 0;
  std::vector<char> buf(static_cast<size_t>(maxBytes) + 1);
  int got = 0;
  bool ok = true;
  int err = 0;
  for (;;) {
    const long n = platform::SerialRead(fd_, buf.data() + got, static_cast<size_t>(maxBytes - got),
                                        static_cast<int>(timeouts_[2]),
                                        static_cast<int>(timeouts_[0]), &err);
    ++read_calls_;
    if (n < 0) {
      ok = false;
      break;
    }
    got += static_cast<int>(n);
    bytes_received_ += static_cast<uint64_t>(n);
    if (!(got < maxBytes && Clock::now() < deadline && maxBytes > 0)) break;
    Pause(timeoutMs / 2);
  }
  out.Clear();
  out.Reserve(maxBytes + 20);
  if (got > 0) out.WriteAt(0, buf.data(), got);
  out.At(got) = '\0';
  if (!ok) {
    if (port_ == PUERTO_NINGUNO) return 0;
    if (throwOnError) throw TXErrorRScom(3, static_cast<unsigned>(err));
    return -1;
  }
  return got;
}

int TRscombase::ReadAvailable(int timeoutMs, char* buf, int maxBytes, bool throwOnError) {
  if (maxBytes <= 0) return 0;
  if (port_ == PUERTO_SIMULADO) {
    DString out;
    const int n = Read(timeoutMs, out, maxBytes, throwOnError);
    if (n > 0) std::memcpy(buf, out.Text(), static_cast<size_t>(n));
    return n;
  }
  CheckOpen();
  int err = 0;
  const long n = platform::SerialRead(fd_, buf, static_cast<size_t>(maxBytes), std::max(timeoutMs, 0), 0, &err);
  if (n >= 0) {
    bytes_received_ += static_cast<uint64_t>(n);
    return static_cast<int>(n);
  }
  if (throwOnError) throw TXErrorRScom(3, static_cast<unsigned>(err));
  return -1;
}

void TRscombase::Write(const char* data, int length) {
  CheckOpen();
  DString bytes;
  PrepareOutput(bytes, data, length);
  if (length < 0) length = bytes.Length();
  if (length <= 0) return;
  int err = 0;
  if (!platform::SerialWriteAll(fd_, bytes.Text(), static_cast<size_t>(length),
                                static_cast<int>(timeouts_[4] ? timeouts_[4] : 1000), &err))
    throw TXErrorRScom(5, static_cast<unsigned>(err));
}

int TRscombase::Transact(const char* request, DString& out, int timeoutMs, int requestLength,
                         int maxBytes) {
  Purge(true);
  Write(request, requestLength);
  return Read(timeoutMs, out, maxBytes, true);
}

void TRscombase::Purge(bool check) {
  if (port_ == PUERTO_NINGUNO || fd_ < 0) return;
  int err = 0;
  bool ok = platform::SerialFlush(fd_, true, &err);
  if (check) CheckWinError(ok, "PurgeComm 1", err);
  if (fd_ < 0) return;
  ok = platform::SerialFlush(fd_, false, &err);
  if (check) CheckWinError(ok, "PurgeComm 2", err);
  // Reads and writes here never stay pending past their call: nothing to abort.
}

void TRscombase::Close() {
  if (fd_ < 0) return;
  Purge(false);
  platform::SerialClose(fd_);
  fd_ = -1;
}

void TRscombase::Reopen() {
  Close();
  Pause(reopen_pause_ms_[0]);
  Open(port_, baud_, true);
  Pause(reopen_pause_ms_[1]);
  Purge(false);
}

bool TRscombase::Escape(int function) { return fd_ >= 0 && platform::SerialEscape(fd_, function); }

void TRscombase::Set_Reopen_Pauses(int beforeMs, int afterMs) {
  reopen_pause_ms_[0] = beforeMs;
  reopen_pause_ms_[1] = afterMs;
}

bool TestSerialPort(int number) {
  try {
    TRscombase port;
    const bool opened = port.Open(number, 9600, false);
    if (opened) port.Close();
    return opened;
  } catch (...) {
    return false;
  }
}

void SimulatedPortWrite(const char* text) {
  SimulatedPort& sim = Simulated();
  {
    std::lock_guard<std::mutex> lock(sim.lock);
    sim.unread += text ? text : "";
    if (sim.unread.size() > static_cast<size_t>(kSimulatedPortLimit))
      sim.unread.erase(0, sim.unread.size() - kSimulatedPortLimit);
  }
  sim.arrived.notify_all();
}
