#pragma once
// Scripted answers to modal dialogs, for tests of every layer. Each
// expectation names the dialog id it wants (and optionally a text the dialog
// must show) and what to do there; the dialogs must come in the order given.
//
//   guitest::DialogScript script;
//   script.Press(167, "Save changes", platform::kIdYes)
//         .Type(125, 1038, "10")                       // then OK
//         .Act(156, [](platform::Dialog& d) { d.SetItemText(1046, "a.trk"); d.Press(1); });
//   ... code that shows those dialogs ...
//   script.Verify();  // or let the destructor check
//
// A dialog no expectation is left for fails the test with its text and is
// cancelled, so the test goes on instead of hanging; a dialog still open after
// its action fails and is cancelled too (unless the expectation keeps it open
// for its own loop: Act(..., keepOpen = true)); expectations left unmet at the
// end fail the test.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/combo_box.h"
#include "platform/dialog.h"

namespace guitest {

// Picks the entry of exactly that text in combo `combo` of `d` as a person
// does: the selection moves and the dialog hears of the change.
inline void ChooseInCombo(platform::Dialog& d, int combo, const std::string& text) {
  platform::ComboBox* c = d.Control<platform::ComboBox>(combo);
  ASSERT_NE(c, nullptr) << "no combo " << combo;
  const int i = c->FindStringExact(text);
  ASSERT_GE(i, 0) << "no \"" << text << "\" in combo " << combo;
  c->SetCurSel(i);
  d.Command(combo, platform::kCommandSelChange);
}

class DialogScript {
 public:
  using Action = std::function<void(platform::Dialog&)>;

  DialogScript() {
    previous_ = platform::SetDialogDriver([this](platform::Dialog& d) { Drive(d); });
  }
  ~DialogScript() {
    platform::SetDialogDriver(std::move(previous_));
    Verify();
  }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  // Dialog `id` whose text holds `holds` (empty: any text): press button
  // `button`, which must show and be enabled (OK may also be the done button
  // when it shows, Cancel also Escape).
  DialogScript& Press(int id, std::string holds, int button) {
    return Add(id, std::move(holds), [button](platform::Dialog& d) {
      const platform::WinHandle h = d.Item(button);
      if (h != 0 && (!d.Windows().IsVisible(h) || !d.Windows().IsEnabled(h)))
        ADD_FAILURE() << "dialog " << d.Id() << ": button " << button << " cannot be pressed (hidden or disabled)";
      else if (h == 0 && button == platform::kIdOk && !d.HasDoneButton())
        ADD_FAILURE() << "dialog " << d.Id() << " has neither an OK button nor the done button";
      else if (h == 0 && button != platform::kIdOk && button != platform::kIdCancel)
        ADD_FAILURE() << "dialog " << d.Id() << " has no button " << button;
      d.Press(button);
    }, false);
  }
  // Dialog `id`: type `text` into edit `edit` (its text replaced) and press `button`.
  DialogScript& Type(int id, int edit, std::string text, int button = platform::kIdOk) {
    return Add(id, "", [edit, text, button](platform::Dialog& d) {
      d.SetItemText(edit, text);
      d.Press(button);
    }, false);
  }
  // Dialog `id` whose text holds `holds`: run the action on it. Unless
  // `keepOpen`, the dialog must have ended when the action and the messages it
  // queued are done.
  DialogScript& Act(int id, Action action, std::string holds = "", bool keepOpen = false) {
    return Add(id, std::move(holds), std::move(action), keepOpen);
  }

  // The dialogs seen so far: their ids and texts.
  const std::vector<std::pair<int, std::string>>& Seen() const { return seen_; }
  size_t Pending() const { return expected_.size(); }

  // Fails for every expectation left; forgets them.
  void Verify() {
    for (const Expected& e : expected_)
      ADD_FAILURE() << "dialog " << e.id << (e.holds.empty() ? "" : " holding \"" + e.holds + "\"")
                    << " was expected but never shown";
    expected_.clear();
  }

 private:
  struct Expected {
    int id;
    std::string holds;
    Action action;
    bool keepOpen;
  };

  DialogScript& Add(int id, std::string holds, Action action, bool keepOpen) {
    expected_.push_back({id, std::move(holds), std::move(action), keepOpen});
    return *this;
  }

  void Drive(platform::Dialog& d) {
    const std::string text = d.Describe();
    seen_.emplace_back(d.Id(), text);
    if (expected_.empty() || expected_.front().id != d.Id() ||
        text.find(expected_.front().holds) == std::string::npos) {
      std::string wanted = "nothing";
      if (!expected_.empty())
        wanted = "dialog " + std::to_string(expected_.front().id) + " holding \"" + expected_.front().holds + "\"";
      ADD_FAILURE() << "unexpected dialog " << d.Id() << " (wanted " << wanted << "): \"" << text << "\"";
      d.End(platform::kIdCancel);
      return;
    }
    Expected e = std::move(expected_.front());
    expected_.pop_front();
    e.action(d);
    if (e.keepOpen || d.Ended()) return;
    d.Windows().RunUntilIdle();
    // A dialog its code destroyed without an answer is not open either.
    if (!d.Ended() && d.Windows().IsWindow(d.Handle())) {
      ADD_FAILURE() << "dialog " << d.Id() << " still open after its scripted action: \"" << d.Describe() << "\"";
      d.End(platform::kIdCancel);
    }
  }

  platform::DialogDriver previous_;
  std::deque<Expected> expected_;
  std::vector<std::pair<int, std::string>> seen_;
};

}  // namespace guitest
