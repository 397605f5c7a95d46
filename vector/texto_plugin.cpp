/*
 * Lends plug-ins plain records whose callbacks lead back to the program's own objects. Each record
 * is the first member of its host, so a callback converts the record pointer it is given into the
 * host: PonTexto finds the text to fill that way, and MonitorOf the monitor to drive.
 */
#include "vector/texto_plugin.h"

#include <type_traits>

#include "services/monitor.h"

namespace {

void PonTexto(plugin_abi::TTextoPlugIn* record, const char* text) {
  if (record == nullptr) return;
  TTextoHost* host = reinterpret_cast<TTextoHost*>(record);
  if (text == nullptr) {
    host->texto.Clear();
    return;
  }
  // The limit is 16 << 20 = 16,777,216 bytes, well within the int it is cast to.
  host->texto.AssignPrefix(text, static_cast<int>(kMaxTextoPlugIn));
}

}  // namespace

// Standard layout is what makes the cast from first member to host valid; a virtual method in the
// host would break it.
static_assert(std::is_standard_layout_v<TTextoHost>, "the record must sit at the start of the host text");
static_assert(std::is_standard_layout_v<TMonitorProcessPlugInPriv>, "the record must sit at the start");

TTextoHost::TTextoHost() {
  record.size = sizeof(plugin_abi::TTextoPlugIn);
  record.Pon = PonTexto;
}

DString TextoDePlugIn(const char* text) {
  DString out;
  if (text != nullptr) out.AssignPrefix(text, static_cast<int>(kMaxTextoPlugIn));
  return out;
}

// Its address also serves as the mark by which Monitor_De knows the program's records, so every
// record must point to this one table.
const plugin_abi::TMonitorProcessPlugInTabla TMonitorProcessPlugInPriv::kTabla = {Start, Advance, Nada, Cancelled};

TMonitorProcessPlugInPriv::TMonitorProcessPlugInPriv(TMonitorProc* monitor) : monitor_(monitor) {
  record_.size = sizeof record_;
  record_.tabla = &kTabla;
}

TMonitorProc* TMonitorProcessPlugInPriv::Monitor_De(const plugin_abi::TMonitorProcessPlugIn* record) {
  // Only the program's own records carry its table.
  if (record == nullptr || record->tabla != &kTabla) return nullptr;
  return MonitorOf(const_cast<plugin_abi::TMonitorProcessPlugIn*>(record));
}

TMonitorProc* TMonitorProcessPlugInPriv::MonitorOf(plugin_abi::TMonitorProcessPlugIn* self) {
  if (self == nullptr) return nullptr;
  // The record is the first member, so its address is the object's.
  return reinterpret_cast<TMonitorProcessPlugInPriv*>(self)->monitor_;
}

void TMonitorProcessPlugInPriv::Start(plugin_abi::TMonitorProcessPlugIn* self, int32_t total, int32_t) {
  if (TMonitorProc* m = MonitorOf(self)) m->Start(total);
}

void TMonitorProcessPlugInPriv::Advance(plugin_abi::TMonitorProcessPlugIn* self, int32_t steps, int32_t) {
  if (TMonitorProc* m = MonitorOf(self)) m->Advance(steps);
}

int32_t TMonitorProcessPlugInPriv::Cancelled(plugin_abi::TMonitorProcessPlugIn* self) {
  TMonitorProc* m = MonitorOf(self);
  return m != nullptr && m->IsCancelled() ? 1 : 0;
}
