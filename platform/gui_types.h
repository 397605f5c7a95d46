#pragma once
// The vocabulary of the window system: handles, points and rectangles, the
// message record with its owned payload, and the numeric message, key and
// notification codes that the application's window procedures switch on.
#include <cstdint>
#include <memory>
#include <utility>

namespace platform {

// A window's handle: a small positive integer, never reused within a process
// run, so a stale handle cannot reach a newer window. 0 is "no window".
using WinHandle = uint32_t;

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// A rectangle whose right and bottom edges lie outside it: (0, 0, 10, 10)
// holds the pixels 0..9 on both axes.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  bool operator==(const Rect&) const = default;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool IsEmpty() const { return right <= left || bottom <= top; }
  bool Contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  // The common part; an empty rectangle (0, 0, 0, 0) when they do not overlap.
  Rect Intersect(const Rect& o) const;
  // The smallest rectangle holding both; an empty side is ignored.
  Rect Union(const Rect& o) const;
};

// What a message may carry besides its two numbers: an object owned by the
// message. A worker thread puts a copy of its data here, never a pointer into
// its own memory; the payload is freed with the message, also when the message
// cannot be delivered.
struct Payload {
  virtual ~Payload() = default;
};

template <class T>
struct PayloadOf : Payload {
  explicit PayloadOf(T v) : value(std::move(v)) {}
  T value;
};

template <class T>
std::unique_ptr<Payload> MakePayload(T value) {
  return std::make_unique<PayloadOf<T>>(std::move(value));
}

struct Message {
  WinHandle window = 0;
  uint32_t code = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
  std::unique_ptr<Payload> payload;

  // The payload as a T, null when there is none or it holds another type.
  template <class T>
  const T* PayloadAs() const {
    auto* p = dynamic_cast<const PayloadOf<T>*>(payload.get());
    return p != nullptr ? &p->value : nullptr;
  }
};

// A point packed into a message parameter: x in the low 16 bits, y in the next
// 16, both signed (the stylus and size messages use this form).
inline intptr_t PackPoint(int x, int y) {
  return static_cast<intptr_t>((static_cast<uint32_t>(static_cast<uint16_t>(x))) |
                               (static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16));
}
inline Point UnpackPoint(intptr_t v) {
  return {static_cast<int16_t>(v & 0xFFFF), static_cast<int16_t>((v >> 16) & 0xFFFF)};
}
// A command parameter: the id in the low word, a notification code in the high word.
inline uintptr_t PackCommand(int id, int notification) {
  return (static_cast<uintptr_t>(static_cast<uint16_t>(notification)) << 16) | static_cast<uint16_t>(id);
}

// Message codes. The numbers are those the application's procedures and
// private messages were written against, so they are kept.
enum MessageCode : uint32_t {
  kMsgCreate = 1,          // lparam: the creation parameter
  kMsgDestroy = 2,
  kMsgSize = 5,            // lparam: PackPoint(width, height)
  kMsgActivate = 6,        // wparam: 1 the window became the desktop's active one, 0 it lost that
  kMsgPaint = 15,
  kMsgClose = 16,
  kMsgQuit = 18,           // wparam: the exit code
  kMsgSettingChange = 26,
  kMsgDrawItem = 43,
  kMsgNotify = 78,         // wparam: control id; lparam: NotifyHeader*
  kMsgKeyDown = 256,       // wparam: key code; lparam bit 30: key was already down
  kMsgKeyUp = 257,         // lparam bits 30 and 31 set
  kMsgChar = 258,          // wparam: the character typed (a Unicode code point)
  kMsgCommand = 273,       // wparam: PackCommand(id, notification); lparam: source window
  kMsgTimer = 275,         // wparam: timer id
  kMsgMouseMove = 512,     // wparam: kButtonLeft while pressed; lparam: PackPoint
  kMsgButtonDown = 513,
  kMsgButtonUp = 514,
  kMsgButtonDoubleClick = 515,
  kMsgMouseWheel = 522,    // wparam: the wheel's steps as an intptr_t, away from the user > 0; lparam: PackPoint
  kMsgMouseHover = 673,    // a pointer without a button held over the window; lparam: PackPoint
  kMsgMouseLeave = 675,    // the pointer went off the window that had the last kMsgMouseHover
  kMsgUser = 1024,         // first private message
};

constexpr uintptr_t kButtonLeft = 1;            // wparam flag of the stylus messages
constexpr intptr_t kKeyRepeatBit = 1 << 30;     // lparam of a key message: was already down
constexpr intptr_t kKeyReleaseBit = intptr_t(1) << 31;

// Key codes (wparam of the key messages).
enum KeyCode : uint32_t {
  kKeyBack = 8,
  kKeyTab = 9,
  kKeyReturn = 13,
  kKeyShift = 16,    // either Shift key, held or not as IsKeyDown tells
  kKeyControl = 17,  // either Ctrl key, likewise
  kKeyEscape = 27,
  kKeySpace = 32,
  kKeyEnd = 35,
  kKeyHome = 36,
  kKeyLeft = 37,
  kKeyUp = 38,
  kKeyRight = 39,
  kKeyDown = 40,
  kKeyDelete = 46,
  // '0'..'9' and 'A'..'Z' are their ASCII codes.
  kKeyApp1 = 193,  // the handheld's application buttons 1-6
  kKeyApp6 = 198,
};

// Notification codes (NotifyHeader::code).
constexpr int kNotifyButtonPress = -701;    // toolbar button pressed
constexpr int kNotifyButtonRelease = -702;  // toolbar button released
constexpr int kGestureHold = 1000;          // tap-and-hold recognised

// Command notification codes (high word of a command's wparam).
constexpr int kCommandClicked = 0;
constexpr int kCommandSelChange = 1;  // a combo's selection changed

// What a notification message points at (sent, so it lives on the sender's stack).
struct NotifyHeader {
  WinHandle from = 0;
  int id = 0;
  int code = 0;
};
struct ToolbarNotify {
  NotifyHeader header;
  int button = 0;  // the command id of the button
};

// Window style bits.
constexpr uint32_t kStyleChild = 0x40000000u;
constexpr uint32_t kStylePopup = 0x80000000u;
constexpr uint32_t kStyleVisible = 0x10000000u;
constexpr uint32_t kStyleDisabled = 0x08000000u;
constexpr uint32_t kStyleCaption = 0x00C00000u;
// Class style bits.
constexpr uint32_t kClassDoubleClicks = 0x0008u;
constexpr uint32_t kClassRedrawOnSize = 0x0003u;  // repaint whole when the width or height changes

}  // namespace platform
