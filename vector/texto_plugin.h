#pragma once
// The program's side of the small records it lends a plug-in for one call: a
// text record that receives a text, and the progress record around the
// caller's monitor. Both are built on the caller's stack and live for the call.
#include <cstddef>

#include "core/dstring.h"
#include "vector/plugin_abi.h"

class TMonitorProc;

// Longest text taken from a plug-in: a text that is not terminated within it
// is cut there, so a missing terminator cannot make the program read on.
constexpr std::size_t kMaxTextoPlugIn = 16u << 20;

// A text record: the interface record first, then the text it receives.
struct TTextoHost {
  TTextoHost();
  TTextoHost(const TTextoHost&) = delete;
  TTextoHost& operator=(const TTextoHost&) = delete;

  plugin_abi::TTextoPlugIn* Record() { return &record; }

  plugin_abi::TTextoPlugIn record;
  DString texto;
};

// A text a plug-in handed back by pointer (a version text, a type list), read
// up to kMaxTextoPlugIn bytes (whole characters); null gives an empty text.
DString TextoDePlugIn(const char* text);

// The progress record lent to a plug-in: its calls reach the caller's monitor
// (which may be null: then they do nothing and nothing is ever cancelled).
class TMonitorProcessPlugInPriv {
 public:
  explicit TMonitorProcessPlugInPriv(TMonitorProc* monitor);
  plugin_abi::TMonitorProcessPlugIn* Record() { return &record_; }
  // The monitor behind a progress record a plug-in hands back; null for null
  // and for any record that is not one of these.
  static TMonitorProc* Monitor_De(const plugin_abi::TMonitorProcessPlugIn* record);

 private:
  static void Start(plugin_abi::TMonitorProcessPlugIn* self, int32_t total, int32_t);
  static void Advance(plugin_abi::TMonitorProcessPlugIn* self, int32_t steps, int32_t);
  static void Nada(plugin_abi::TMonitorProcessPlugIn*) {}
  static int32_t Cancelled(plugin_abi::TMonitorProcessPlugIn* self);
  static TMonitorProc* MonitorOf(plugin_abi::TMonitorProcessPlugIn* self);
  static const plugin_abi::TMonitorProcessPlugInTabla kTabla;

  plugin_abi::TMonitorProcessPlugIn record_;  // first: the plug-in's pointer is ours
  TMonitorProc* monitor_;
};
