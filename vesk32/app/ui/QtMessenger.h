#pragma once
// The viewer's Messenger: message boxes over the main window, the desktop beep and a progress
// dialog with Cancel that keeps the windows painting while long work runs.
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QWidget>

#include <functional>

#include "base/Messenger.h"

namespace vesk {

class QtMessenger : public Messenger {
 public:
  explicit QtMessenger(QWidget* owner) : owner_(owner) {}
  ~QtMessenger() override;

  MessageResult Message(std::string_view caption, std::string_view text, MessageIcon icon,
                        MessageButtons buttons) override;
  void Beep(int type) override;
  void ProgressBegin(std::string_view title, std::string_view text, std::uint64_t range) override;
  void ProgressSetText(std::string_view text) override;
  bool ProgressUpdate(std::uint64_t position) override;
  void ProgressEnd() override;

  QProgressDialog* progressDialog() const { return progress_; }

  // Called around every message box and from the start to the end of progress: both let events
  // through while the caller's work is not finished.
  void SetBusyHooks(std::function<void()> enter, std::function<void()> leave) {
    enterBusy_ = std::move(enter);
    leaveBusy_ = std::move(leave);
  }

 private:
  QPointer<QWidget> owner_;
  QPointer<QProgressDialog> progress_;
  std::uint64_t range_ = 0;
  int scale_ = 1;              // positions are divided by this to fit the dialog's int range
  QElapsedTimer sinceEvents_;  // since events were last processed during progress
  std::function<void()> enterBusy_, leaveBusy_;
  bool progressBusy_ = false;  // entered at ProgressBegin, left at ProgressEnd
};

}  // namespace vesk
