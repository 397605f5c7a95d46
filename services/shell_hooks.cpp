#include "services/shell_hooks.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "platform/files.h"
#include "platform/terminal.h"
#include "services/registra.h"

namespace {

std::atomic<MessageFunction> g_message{nullptr};

int DefaultMessage(void*, const char* text, const char* caption, unsigned) {
  std::string line(caption ? caption : "");
  line += ": ";
  line += text ? text : "";
  WriteProgramLog(line.c_str());  // standard error while there is no log
  if (GlobalLog()) platform::WriteTerminalLine(platform::TerminalStream::kError, line.c_str());
  return kMessageAnswerOk;
}

struct CardSearch {
  std::vector<std::string> cards;
  size_t next = 0;
};

std::mutex g_cards_lock;
std::map<int, CardSearch> g_searches;
int g_next_handle = 1;

}  // namespace

MessageFunction SetMessageFunction(MessageFunction function) { return g_message.exchange(function); }

int ShowMessage(void* owner, const char* text, const char* caption, unsigned flags) {
  const MessageFunction f = g_message.load();
  return f ? f(owner, text, caption, flags) : DefaultMessage(owner, text, caption, flags);
}

bool CheckDllAvailable(const char*, const char*, DString*) { return true; }

void* LoadLibraryNarrow(const char*) { return nullptr; }

int FirstStorageCard(TStorageCardData& card) {
  CardSearch s;
  s.cards = platform::StorageCards();
  if (s.cards.empty()) return 0;
  card.name.Assign(s.cards[0].c_str());
  s.next = 1;
  std::lock_guard<std::mutex> hold(g_cards_lock);
  const int handle = g_next_handle++;
  if (g_next_handle <= 0) g_next_handle = 1;
  g_searches[handle] = std::move(s);
  return handle;
}

bool StorageCardExists(int handle, TStorageCardData& card) {
  std::lock_guard<std::mutex> hold(g_cards_lock);
  auto it = g_searches.find(handle);
  if (it == g_searches.end()) return false;
  if (it->second.next >= it->second.cards.size()) {
    g_searches.erase(it);
    return false;
  }
  card.name.Assign(it->second.cards[it->second.next++].c_str());
  return true;
}
