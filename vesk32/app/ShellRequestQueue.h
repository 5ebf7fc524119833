#pragma once
// Files handed over by other copies while this one cannot take them yet. A request must never
// be handled inside a dialog's event loop or in the middle of long work: the handler replaces
// the current file, and the dialog or the work may still be using it. So every request waits
// here, and is taken only when nothing is busy, one at a time, in the order they came.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace vesk {

class ShellRequestQueue {
 public:
  static constexpr std::size_t kDefaultCapacity = 64;

  enum class Admission {
    Queued,  // waits its turn
    Merged,  // the same file already waits: the one request stands for both
    Full,    // refused: `capacity` requests wait already
  };

  explicit ShellRequestQueue(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  Admission Submit(const std::string& path);

  // Dialogs, long work and the handling of a request enter and leave; they nest.
  void Enter() { ++depth_; }
  // True when this brought the depth back to zero and requests wait: the caller then schedules
  // a drain (from its event loop, not from inside the code that is leaving).
  bool Leave();

  bool busy() const { return depth_ > 0; }
  std::size_t depth() const { return depth_; }
  std::size_t pending() const { return waiting_.size(); }
  std::size_t capacity() const { return capacity_; }

  // The oldest waiting path; nothing while busy or when none waits.
  std::optional<std::string> TakeNext();

 private:
  std::size_t capacity_;
  std::size_t depth_ = 0;
  std::deque<std::string> waiting_;
};

}  // namespace vesk
