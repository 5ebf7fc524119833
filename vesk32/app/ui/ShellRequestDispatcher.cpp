#include "vesk32/app/ui/ShellRequestDispatcher.h"

#include <QApplication>
#include <QThread>
#include <QWidget>

namespace vesk {

CShellRequestDispatcher::CShellRequestDispatcher(OpenFn open, ActivateFn activate, QObject* parent)
    : QObject(parent),
      open_(std::move(open)),
      activate_(std::move(activate)),
      externallyBusy_(InNestedLoopOrModal) {
  retry_.setSingleShot(true);
  retry_.setInterval(200);
  connect(&retry_, &QTimer::timeout, this, &CShellRequestDispatcher::Drain);
}

bool CShellRequestDispatcher::InNestedLoopOrModal() {
  // The application's own loop is level 1; a dialog's exec or a menu adds one.
  if (QThread::currentThread()->loopLevel() > 1) return true;
  const QWidget* modal = QApplication::activeModalWidget();
  return modal && modal->windowModality() == Qt::ApplicationModal;
}

ShellAnswer CShellRequestDispatcher::Submit(const QString& request) {
  if (request.isEmpty()) {  // a second start without a file: only come to the front
    if (activate_) activate_();
    return {true, {}};
  }
  auto path = ParseShellOpenRequest(request.toStdString());
  if (!path) return {false, "not an open request"};
  // Refused at once, with no message box here: a flood of requests for missing files must not
  // stack up windows (the sender reports the reason).
  if (std::string why = ShellOpenRefusal(*path); !why.empty()) return {false, why};
  switch (queue_.Submit(*path)) {
    case ShellRequestQueue::Admission::Full:
      return {false,
              "the running viewer has " + std::to_string(queue_.capacity()) + " files waiting to open"};
    case ShellRequestQueue::Admission::Merged:
      return {true, {}};
    case ShellRequestQueue::Admission::Queued:
      break;
  }
  ScheduleDrain();
  return {true, {}};
}

void CShellRequestDispatcher::Leave() {
  if (queue_.Leave()) ScheduleDrain();
}

void CShellRequestDispatcher::ScheduleDrain() {
  // From the event loop, never from the code that submits or leaves; by the same zero timer as
  // the load dialog an open posts, so that the dialog comes first. A drain posted before the
  // latest open would run ahead of that dialog: it is dropped (the open posts its own).
  if (drainPostedFor_ == opens_) return;
  drainPostedFor_ = opens_;
  QTimer::singleShot(0, this, [this, at = opens_] {
    if (drainPostedFor_ == at) drainPostedFor_ = kNoDrain;
    if (at == opens_) Drain();
  });
}

void CShellRequestDispatcher::Drain() {
  if (queue_.pending() == 0) return;
  // Our own busy scopes call Leave, which schedules the drain again; anything else is retried.
  if (queue_.busy()) return;
  if (externallyBusy_ && externallyBusy_()) {
    retry_.start();
    return;
  }
  std::optional<std::string> path = queue_.TakeNext();
  if (!path) return;
  retry_.stop();
  ++opens_;
  {
    // One request at a time: what it starts (a message box, the load dialog it posts) keeps
    // the next one waiting.
    Busy busy(*this);
    if (open_) open_(QString::fromStdString(*path));
  }  // leaving schedules the next one
}

}  // namespace vesk
