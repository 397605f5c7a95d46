#pragma once
// Menus: lists of items (command id, text, grayed, checked, separator,
// submenu) shared by reference count, so a menu that some list still names
// stays valid after its builder let it go.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

// Item flags, with the numbers the program's menu code was written against.
constexpr uint32_t kMenuString = 0x0000;
constexpr uint32_t kMenuGrayed = 0x0001;
constexpr uint32_t kMenuChecked = 0x0008;
constexpr uint32_t kMenuPopup = 0x0010;
constexpr uint32_t kMenuSeparator = 0x0800;

// A caption as a menu draws it: the accelerator marks ('&') dropped and the
// character after the first one underlined; "&&" draws one '&'.
struct DrawnCaption {
  std::string text;
  int underline = -1;  // byte index in `text` of the underlined character, -1 none
};
DrawnCaption DrawnMenuCaption(const std::string& caption);

class Menu;
using MenuRef = std::shared_ptr<Menu>;

struct MenuItem {
  int id = 0;
  std::string text;  // 8-bit program text
  uint32_t flags = 0;
  MenuRef submenu;

  bool Grayed() const { return (flags & kMenuGrayed) != 0; }
  bool Checked() const { return (flags & kMenuChecked) != 0; }
  bool Separator() const { return (flags & kMenuSeparator) != 0; }
  // An item the user can choose or open.
  bool Selectable() const { return !Grayed() && !Separator(); }
};

class Menu {
 public:
  static MenuRef Create() { return std::make_shared<Menu>(); }

  void Append(uint32_t flags, int id, const std::string& text);
  void AppendSeparator() { Append(kMenuSeparator, 0, ""); }
  void AppendSubmenu(uint32_t flags, const MenuRef& submenu, const std::string& text);
  void Clear() { items_.clear(); }

  size_t Count() const { return items_.size(); }
  const MenuItem& Item(size_t index) const { return items_.at(index); }
  // The item with this command id, here or in a submenu; null when none.
  const MenuItem* FindById(int id) const;
  // Grays or enables / checks or unchecks the item with this command id (here
  // or in a submenu); the previous state, -1 when there is no such item.
  int Enable(int id, bool enable);
  int Check(int id, bool check);
  // Removes the item with this command id (here or in a submenu); false when
  // there is none.
  bool Remove(int id);

 private:
  MenuItem* Find(int id);
  std::vector<MenuItem> items_;
};

}  // namespace platform
