#pragma once
// Takes the shell-open requests of other copies and opens their files only when the viewer is
// free: never inside a dialog's event loop, a long operation or the handling of another request
// (the handler replaces the current file, which the dialog or the work may still be using).
// The sender gets its answer at once: accepted (opened now or when the viewer is free) or
// refused with a reason.
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "vesk32/app/ShellOpenRequest.h"
#include "vesk32/app/ShellRequestQueue.h"

namespace vesk {

class CShellRequestDispatcher : public QObject {
  Q_OBJECT
 public:
  using OpenFn = std::function<void(const QString& path)>;
  using ActivateFn = std::function<void()>;

  CShellRequestDispatcher(OpenFn open, ActivateFn activate, QObject* parent = nullptr);

  // Checks and queues one request; the file opens from the event loop once nothing is busy.
  ShellAnswer Submit(const QString& request);

  // Marks a dialog or long work for as long as it lives.
  class Busy {
   public:
    explicit Busy(CShellRequestDispatcher& d) : d_(d) { d_.Enter(); }
    ~Busy() { d_.Leave(); }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    CShellRequestDispatcher& d_;
  };
  void Enter() { queue_.Enter(); }
  void Leave();

  const ShellRequestQueue& queue() const { return queue_; }

  // True while an event loop of its own runs (a dialog's exec, a menu) or an application-modal
  // window is up, even one that did not enter a Busy; requests then wait and are retried.
  static bool InNestedLoopOrModal();
  // Replaces that test (tests run without a top-level event loop).
  void SetExternallyBusy(std::function<bool()> test) { externallyBusy_ = std::move(test); }

 private:
  void ScheduleDrain();
  void Drain();

  OpenFn open_;
  ActivateFn activate_;
  std::function<bool()> externallyBusy_;
  ShellRequestQueue queue_;
  QTimer retry_;  // while something else keeps the viewer busy
  static constexpr std::uint64_t kNoDrain = ~std::uint64_t(0);
  std::uint64_t opens_ = 0;                  // requests taken so far
  std::uint64_t drainPostedFor_ = kNoDrain;  // the value of opens_ when the pending drain was posted
};

}  // namespace vesk
