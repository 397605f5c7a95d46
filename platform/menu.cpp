#include "platform/menu.h"

namespace platform {

DrawnCaption DrawnMenuCaption(const std::string& caption) {
  DrawnCaption out;
  for (size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] != '&') {
      out.text += caption[i];
      continue;
    }
    if (i + 1 < caption.size() && caption[i + 1] == '&') {
      out.text += '&';
      ++i;
    } else if (i + 1 < caption.size() && out.underline < 0) {
      out.underline = static_cast<int>(out.text.size());
    }
  }
  return out;
}

void Menu::Append(uint32_t flags, int id, const std::string& text) { items_.push_back(MenuItem{id, text, flags, nullptr}); }

void Menu::AppendSubmenu(uint32_t flags, const MenuRef& submenu, const std::string& text) {
  items_.push_back(MenuItem{0, text, flags | kMenuPopup, submenu});
}

MenuItem* Menu::Find(int id) {
  for (MenuItem& item : items_) {
    if (item.submenu != nullptr) {
      if (MenuItem* inner = item.submenu->Find(id)) return inner;
    } else if (!item.Separator() && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

const MenuItem* Menu::FindById(int id) const { return const_cast<Menu*>(this)->Find(id); }

int Menu::Enable(int id, bool enable) {
  MenuItem* item = Find(id);
  if (item == nullptr) return -1;
  const int was = item->Grayed() ? 0 : 1;
  item->flags = enable ? (item->flags & ~kMenuGrayed) : (item->flags | kMenuGrayed);
  return was;
}

bool Menu::Remove(int id) {
  for (auto it = items_.begin(); it != items_.end(); ++it) {
    if (it->submenu != nullptr) {
      if (it->submenu->Remove(id)) return true;
    } else if (!it->Separator() && it->id == id) {
      items_.erase(it);
      return true;
    }
  }
  return false;
}

int Menu::Check(int id, bool check) {
  MenuItem* item = Find(id);
  if (item == nullptr) return -1;
  const int was = item->Checked() ? 1 : 0;
  item->flags = check ? (item->flags | kMenuChecked) : (item->flags & ~kMenuChecked);
  return was;
}

}  // namespace platform
