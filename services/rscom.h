#pragma once
// TRscombase: the serial port every GPS receiver is read through, and the
// simulated port that the track replay feeds. Failures throw TXErrorRScom.
#include <cstdint>

#include "core/dstring.h"
#include "services/numeros_puerto.h"

// The serial port error record, thrown and caught by value.
class TXErrorRScom {
 public:
  explicit TXErrorRScom(int code) : code(code) {}
  TXErrorRScom(int code, unsigned lasterror) : code(code), lasterror(lasterror) {}
  TXErrorRScom(int code, unsigned lasterror, const char* detail)
      : code(code), detail(detail), lasterror(lasterror) {}

  // The kind's text, then " " + detail when there is one, then
  // " lasterror= " + the number when it is not 0.
  void Texto(DString& out) const;

  int code;          // 0 already open, 1 open failed, 2 system call failed,
                     // 3 receive failed, 4 port closed, 5 send failed
  DString detail;    // for kind 2 the name of the call that failed
  unsigned lasterror = 0;  // errno at the failure, 0 when none
};

class TRscombase {
 public:
  static constexpr int kOutputQueue = 25500;

  TRscombase();
  virtual ~TRscombase();
  TRscombase(const TRscombase&) = delete;
  TRscombase& operator=(const TRscombase&) = delete;

  // The kernel's terminal buffers stand in for the driver queues; derived
  // ports may size their own.
  virtual void SetupQueues() {}
  // Turns outgoing data into the bytes sent: the base copies `length` bytes
  // (up to the terminating zero when negative).
  virtual void PrepareOutput(DString& out, const char* data, int length);

  bool IsOpen() const { return fd_ >= 0; }
  // Whether the open device is gone from under the port: its line hung up, or its
  // path now names no device or another one. False for a closed or simulated port.
  bool DeviceGone() const;
  void CheckClosed();  // throws kind 0 when open
  void CheckOpen();    // throws kind 4 when closed
  // When !ok: closes the port and throws kind 2 with `name` and the errno.
  void CheckWinError(bool ok, const char* name, int error);

  // Opens port `number`: PUERTO_NINGUNO gives false, PUERTO_SIMULADO true
  // without a device; n >= 0 opens device n of the configured device list.
  bool OpenPort(int number, bool throwOnError);
  bool Open(int number, int baud, bool throwOnError);
  // Opens a device by its path (port number PUERTO_RUTA).
  bool Open_Device(const char* path, int baud, bool throwOnError);

  // Raw 8N1 at `baud`; an unknown speed or a refused setting closes the port
  // and throws kind 2 "SetCommState".
  void SetBaudRate(int baud);
  // Interval time-out as set, total 0, write time-out 1000 ms.
  void SetTimeouts(bool check);
  void SetReadInterval(unsigned ms);
  // Read total time-out; reopens the port once when the device has gone bad.
  void SetTimeOuts_RX(unsigned ms);

  // Waits up to timeoutMs for bytes; places up to maxBytes (the input queue
  // size when negative) in `out`, zero bytes included, and terminates it.
  // Gives the count, 0 on a time-out, -1 on a failed read that does not throw
  // (kind 3 when throwOnError).
  int Read(int timeoutMs, DString& out, int maxBytes, bool throwOnError);
  // Waits up to timeoutMs for the first byte, then takes at most maxBytes of what
  // has arrived without waiting further (the stream readers: a sentence is handed
  // on as soon as its last byte is there). Count, 0 on a time-out, -1 on a failed
  // read that does not throw (kind 3 when throwOnError).
  int ReadAvailable(int timeoutMs, char* buf, int maxBytes, bool throwOnError);
  // Sends every byte of the prepared data; a device that takes nothing for
  // the write time-out throws kind 5.
  void Write(const char* data, int length);
  int Transact(const char* request, DString& out, int timeoutMs, int requestLength, int maxBytes);
  void Purge(bool check);
  void Close();
  // Close, pause, open the same port at the same speed, pause, purge.
  void Reopen();
  // Modem and line functions (5 set DTR, 3 set RTS, ...); the device's answer.
  bool Escape(int function);

  int PortNumber() const { return port_; }
  int BaudRate() const { return baud_; }
  int ReadCalls() const { return read_calls_; }
  // Bytes read through this object, whatever it had open: a caller that notes
  // the count sees whether anything came since.
  uint64_t BytesReceived() const { return bytes_received_; }
  const DString& DevicePath() const { return device_; }
  // The pauses of Reopen, 3000 and 1000 ms unless changed.
  void Set_Reopen_Pauses(int beforeMs, int afterMs);

 protected:
  int read_calls_ = 0;
  uint64_t bytes_received_ = 0;
  DString rx_buffer_;       // assembled by derived classes
  int rx_fill_ = 0;
  int fd_ = -1;
  int port_ = PUERTO_NINGUNO;
  int baud_ = 0;
  int input_queue_ = 25500;
  // Interval, total multiplier, total constant, write multiplier, write constant (ms).
  unsigned timeouts_[5] = {0, 0, 0, 0, 0};
  unsigned read_interval_ = 40;
  DString device_;          // path of the open (or last opened) device
  int reopen_pause_ms_[2] = {3000, 1000};
};

// Whether port `number` can be opened at 9600 baud.
bool TestSerialPort(int number);

// Adds text for the simulated port's reader. Unread text is kept; beyond
// kSimulatedPortLimit bytes the oldest unread text is dropped.
constexpr int kSimulatedPortLimit = 1 << 20;
void SimulatedPortWrite(const char* text);
