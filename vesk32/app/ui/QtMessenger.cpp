#include "vesk32/app/ui/QtMessenger.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include <climits>

namespace vesk {
namespace {

QString Q(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

}  // namespace

QtMessenger::~QtMessenger() { delete progress_; }

MessageResult QtMessenger::Message(std::string_view caption, std::string_view text, MessageIcon icon,
                                   MessageButtons buttons) {
  QMessageBox box(owner_);
  box.setWindowTitle(Q(caption));
  box.setText(Q(text));
  switch (icon) {
    case MessageIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::Stop: box.setIcon(QMessageBox::Critical); break;
  }
  switch (buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // Long work shows the wait cursor; a question in the middle of it takes the normal one.
  const bool waiting = QApplication::overrideCursor() != nullptr;
  if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
  if (enterBusy_) enterBusy_();
  const int answer = box.exec();
  if (leaveBusy_) leaveBusy_();
  if (waiting) QApplication::restoreOverrideCursor();
  switch (answer) {
    case QMessageBox::Cancel: return MessageResult::Cancel;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    default: return MessageResult::Ok;
  }
}

void QtMessenger::Beep(int type) {
  if (type >= 0) QApplication::beep();
}

void QtMessenger::ProgressBegin(std::string_view title, std::string_view text, std::uint64_t range) {
  delete progress_;
  if (!progressBusy_ && enterBusy_) {
    enterBusy_();
    progressBusy_ = true;
  }
  range_ = range;
  scale_ = 1;
  while (range_ / std::uint64_t(scale_) > std::uint64_t(INT_MAX)) scale_ *= 2;
  progress_ = new QProgressDialog(Q(text), QObject::tr("Cancel"), 0, int(range_ / std::uint64_t(scale_)), owner_);
  progress_->setWindowTitle(Q(title));
  // Wide enough for its title ("VESK Progress Indicator") and a file name in the text.
  progress_->setMinimumWidth(360);
  // The work runs on this thread while events are processed: no other window (a dialog over the
  // main window included) may start more work or change the data meanwhile.
  progress_->setWindowModality(Qt::ApplicationModal);
  progress_->setMinimumDuration(300);
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  progress_->setValue(0);
  sinceEvents_.invalidate();
}

void QtMessenger::ProgressSetText(std::string_view text) {
  if (progress_) progress_->setLabelText(Q(text));
}

bool QtMessenger::ProgressUpdate(std::uint64_t position) {
  if (!progress_) return true;
  if (progress_->wasCanceled()) return false;
  // Work may report far more often than a person can see: repaint and take input (the Cancel
  // button) at most every 50 ms, so that progress costs the work nothing.
  if (sinceEvents_.isValid() && sinceEvents_.elapsed() < 50 && position < range_) return true;
  if (position > range_) position = range_;
  // The work runs on this thread: let the windows paint and the Cancel button be pressed.
  progress_->setValue(int(position / std::uint64_t(scale_)));
  QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  sinceEvents_.start();
  return !progress_->wasCanceled();
}

void QtMessenger::ProgressEnd() {
  delete progress_;
  range_ = 0;
  if (progressBusy_) {
    progressBusy_ = false;
    if (leaveBusy_) leaveBusy_();
  }
}

}  // namespace vesk
