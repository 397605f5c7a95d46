#pragma once
// Serial devices on POSIX terminals: raw 8N1 lines, exclusive opens and
// reads and writes bounded by time-outs. Errors come back as errno values.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The device patterns that port numbers index, in order. Each pattern is
// expanded with glob(); the matches of one pattern are sorted by name with
// numbers compared by value (ttyUSB2 before ttyUSB10). Default:
// /dev/ttyUSB*, /dev/ttyACM*, /dev/rfcomm*, /dev/ttyS*.
std::vector<std::string> SerialDevicePatterns();
void SetSerialDevicePatterns(const std::vector<std::string>& patterns);

// Every device path the patterns give, in port-number order.
std::vector<std::string> SerialDevicePaths();
// The device path of 0-based port number n, "" when there are fewer devices.
std::string SerialDevicePath(int n);
// As SerialDevicePaths, except that a pattern naming one device (no wildcard)
// keeps its place while that device is absent: the numbering in which port
// numbers were once stored, a receiver named by its path coming first.
std::vector<std::string> SerialDeviceSlots();

// What the system tells of a serial device, for the port list.
struct SerialDeviceInfo {
  std::string path;    // as the patterns gave it
  std::string driver;  // kernel driver ("ftdi_sio", "cdc_acm", "serial8250"), "" unknown
  std::string by_id;   // its persistent name under /dev/serial/by-id, "" when none
  std::string stable_path;  // the path to keep it by: by-id folder + name, else `path`
  std::string product;      // the product name a USB device gives, "" when none
  bool bluetooth = false;  // an RFCOMM channel
  bool present = true;     // false: a built-in UART slot without hardware behind it
};
// The devices of SerialDevicePaths() described from the tty class folder of sysfs
// and the by-id folder (both given so tests can stand in fake trees).
std::vector<SerialDeviceInfo> DescribeSerialDevices(const std::string& sys_class_tty = "/sys/class/tty",
                                                    const std::string& by_id = "/dev/serial/by-id");

// The name to keep the device at `path` by: its persistent name in the by-id
// folder when the system gives it one, else `path`.
std::string SerialStablePath(const std::string& path, const std::string& by_id = "/dev/serial/by-id");

// Opens a terminal device for reading and writing, without making it the
// controlling terminal, non-blocking, and exclusive (TIOCEXCL and an flock
// held while open). Gives the descriptor, or -1 with *err set.
int SerialOpen(const std::string& path, int* err);
void SerialClose(int fd);

// Raw line, 8 data bits, no parity, one stop bit, no flow control, at the
// given speed. False with *err = EINVAL for a speed the system does not know,
// or the errno of a failing call; the settings are read back and compared.
bool SerialConfigure(int fd, int baud, int* err);

// One read in the manner of a serial driver with an interval time-out: waits
// up to totalMs for the first byte, then takes further bytes until intervalMs
// pass without one, until `want` bytes came or totalMs passed in all. With
// intervalMs 0 it takes what the first wake-up finds and returns: asking a
// terminal whether more has come costs a wait for its input worker.
// Gives the number of bytes (0 on a time-out), or -1 with *err set (a device
// that hung up gives EIO).
long SerialRead(int fd, char* buf, size_t want, int totalMs, int intervalMs, int* err);

// Writes every byte; waits for the device while it makes progress, and fails
// with ETIMEDOUT when it takes nothing for idleMs. False with *err set.
bool SerialWriteAll(int fd, const char* data, size_t len, int idleMs, int* err);

// Discards output (TCOFLUSH) or input (TCIFLUSH) not yet transferred.
bool SerialFlush(int fd, bool output, int* err);

// Whether the descriptor still refers to a working terminal.
bool SerialAlive(int fd, int* err);

// Whether the device that `fd` has open is no longer the one at `path`: the line
// hung up (the other side of a pseudo-terminal closed, an adapter unplugged), or
// the path now names no device or another one (a link pointed elsewhere, a node
// made anew). Does not wait and reads nothing.
bool SerialDeviceReplaced(int fd, const std::string& path);

// Modem and line functions by the classic escape codes: 1 XOFF, 2 XON,
// 3 set RTS, 4 clear RTS, 5 set DTR, 6 clear DTR, 8 set break, 9 clear break.
// False for other codes or when the device refuses.
bool SerialEscape(int fd, int function);

// Whether another process has the device open (its descriptors in /proc): a port
// search never writes to, nor takes, a port in someone else's use.
bool SerialDeviceHeldElsewhere(const std::string& path);

}  // namespace platform
