#pragma once
// A dialog of the plug-in as the framework runs it: every handler the framework
// calls runs behind the barrier. A handler that throws prints the line naming
// the command that opened the dialog and ends the dialog as cancelled, so that
// no exception reaches the framework's window procedure; the run then answers
// IDCANCEL whatever a later step of the handler asked for.
#include <utility>
#include "entry/barrier.h"
#include "simhost/classes/mfc.h"

namespace vendra {

template <class Dialog>
class GuardedDialog final : public Dialog {
public:
  template <class... Args>
  explicit GuardedDialog(const ACHAR* command, Args&&... args)
      : Dialog(std::forward<Args>(args)...), m_command(command) {}

  intptr_t DoModal() override {
    m_failed = false;
    const intptr_t answer = Dialog::DoModal();
    return m_failed ? static_cast<intptr_t>(IDCANCEL) : answer;
  }
  bool OnInitDialog() override {
    bool answer = true;
    Guard([&] { answer = Dialog::OnInitDialog(); });
    return answer;
  }
  void DoDataExchange(CDataExchange* dx) override {
    Guard([&] { Dialog::DoDataExchange(dx); });
  }
  void OnOK() override {
    Guard([&] { Dialog::OnOK(); });
  }
  void OnCancel() override {
    Guard([&] { Dialog::OnCancel(); });
  }
  bool OnCommand(int id, int notification) override {
    bool handled = true;
    Guard([&] { handled = Dialog::OnCommand(id, notification); });
    return handled;
  }
  bool OnNotify(int id, int code, SimTreeItem* item, uintptr_t itemData) override {
    bool handled = true;
    Guard([&] { handled = Dialog::OnNotify(id, code, item, itemData); });
    return handled;
  }
  intptr_t OnAcadKeepFocus(uintptr_t wParam, intptr_t lParam) override {
    intptr_t keep = 0;
    Guard([&] { keep = Dialog::OnAcadKeepFocus(wParam, lParam); });
    return keep;
  }
  // The window goes away in any case: when the dialog's own steps fail, the
  // framework's are still taken.
  bool DestroyWindow() override {
    bool done = true;
    if (!Guard([&] { done = Dialog::DestroyWindow(); }))
      MAIN_Barrier(m_command, [&] { done = this->CDialog::DestroyWindow(); });
    return done;
  }

private:
  template <class Body>
  bool Guard(Body&& body) {
    return MAIN_Barrier(m_command, static_cast<Body&&>(body), [this] {
      m_failed = true;
      this->EndDialog(IDCANCEL);
    });
  }

  const ACHAR* m_command;
  bool m_failed = false;
};

} // namespace vendra
