#pragma once
// Progress with Cancel for the calculator's long transforms. Shown only for work large enough to
// be noticed (short work must not flash a window); Begin and End always come in pairs.
#include <cstdint>
#include <string_view>

#include "base/Messenger.h"

namespace vesk::calc {

// Sample operations (points times passes, windows times window points ...) from which work shows
// its progress: a few tenths of a second on a current machine.
constexpr std::uint64_t kProgressWork = std::uint64_t(1) << 23;

class WorkProgress {
 public:
  // Shown or not by the caller's own measure of the work.
  struct Shown {
    bool value;
  };

  WorkProgress(std::string_view text, std::uint64_t range, std::uint64_t work)
      : WorkProgress(text, range, Shown{work >= kProgressWork}) {}
  WorkProgress(std::string_view text, std::uint64_t range, Shown shown)
      : messenger_(CurrentMessenger()), shown_(shown.value) {
    if (shown_) messenger_.ProgressBegin("VESK Progress Indicator", text, range);
  }
  ~WorkProgress() {
    if (shown_) messenger_.ProgressEnd();
  }
  WorkProgress(const WorkProgress&) = delete;
  WorkProgress& operator=(const WorkProgress&) = delete;

  // False once the user has cancelled (and from then on).
  bool Update(std::uint64_t position) {
    if (shown_ && !cancelled_) cancelled_ = !messenger_.ProgressUpdate(position);
    return !cancelled_;
  }
  bool shown() const { return shown_; }
  bool cancelled() const { return cancelled_; }

 private:
  Messenger& messenger_;
  bool shown_;
  bool cancelled_ = false;
};

}  // namespace vesk::calc
