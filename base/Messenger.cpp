/*
 * Routes user-facing messages through one program-wide Messenger pointer, and falls back to a
 * lazily built StderrMessenger while none is installed. The free helpers load a format by id from
 * the string table, format it with their printf arguments, beep when asked, and then call Message
 * on whichever messenger is current at that moment. ScopedMessenger saves the pointer it replaces
 * and puts it back, so nested scopes must end in reverse order. When no scripted answer is left,
 * both concrete messengers answer Yes to YesNo and YesNoCancel questions and Ok to anything else.
 */
#include "base/Messenger.h"

#include <cstdarg>
#include <cstdio>

#include "base/StringTable.h"
#include "base/Utf8Text.h"

namespace vesk {
namespace {

// A function-local static is built on first use, so the fallback exists whenever CurrentMessenger
// needs it.
StderrMessenger& DefaultMessenger() {
  static StderrMessenger m;
  return m;
}

// Not owned. While null, CurrentMessenger returns the default.
Messenger* g_current = nullptr;

std::string VFormatId(unsigned id, va_list args) {
  // LoadString gives a string_view, but FormatTextV needs a NUL-terminated pointer, so the text is
  // copied. An unknown id gives an empty text.
  std::string format(LoadString(id));
  return FormatTextV(format.c_str(), args);
}

}  // namespace

Messenger& CurrentMessenger() {
  return g_current ? *g_current : DefaultMessenger();
}
void SetMessenger(Messenger* m) {
  g_current = m;
}

// Keeps whatever was installed before, not the default, so an inner scope restores the outer
// scope's messenger.
ScopedMessenger::ScopedMessenger(Messenger& m) : previous_(g_current) {
  g_current = &m;
}
ScopedMessenger::~ScopedMessenger() {
  g_current = previous_;
}

MessageResult MessageFromIds(int beepType, unsigned captionId, MessageIcon icon, MessageButtons buttons,
                             unsigned textId, ...) {
  va_list args;
  va_start(args, textId);
  std::string text = VFormatId(textId, args);
  va_end(args);
  Messenger& m = CurrentMessenger();
  // A negative beepType skips the beep.
  if (beepType >= 0) m.Beep(beepType);
  return m.Message(LoadString(captionId), text, icon, buttons);
}

void ShowMessage(unsigned textId, ...) {
  va_list args;
  va_start(args, textId);
  std::string text = VFormatId(textId, args);
  va_end(args);
  Messenger& m = CurrentMessenger();
  // ShowMessage always beeps with type 0 before the box.
  m.Beep(0);
  m.Message(LoadString(kIdsShortName), text, MessageIcon::Exclamation, MessageButtons::Ok);
}

void ShowText(std::string_view text, MessageIcon icon) {
  CurrentMessenger().Message(LoadString(kIdsShortName), text, icon, MessageButtons::Ok);
}

MessageResult StderrMessenger::Message(std::string_view caption, std::string_view text, MessageIcon,
                                       MessageButtons buttons) {
  // Caption and text are joined by ": " into one line and written with a single fwrite.
  const std::string line = OneLine(caption) + ": " + VisibleText(OneLine(text)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  // The icon is ignored. A question gets Yes and anything else gets Ok, so command-line work never
  // stops to wait.
  return (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel) ? MessageResult::Yes
                                                                                      : MessageResult::Ok;
}

MessageResult RecordingMessenger::Message(std::string_view caption, std::string_view text, MessageIcon icon,
                                          MessageButtons buttons) {
  messages.push_back({std::string(caption), std::string(text), icon, buttons});
  // Scripted answers are used in order, one per message, whatever buttons were asked for.
  if (!answers.empty()) {
    MessageResult r = answers.front();
    answers.erase(answers.begin());
    return r;
  }
  return (buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel) ? MessageResult::Yes
                                                                                      : MessageResult::Ok;
}

void RecordingMessenger::ProgressBegin(std::string_view title, std::string_view text, std::uint64_t) {
  ++progressBegins;
  progressTitle = std::string(title);
  progressText = std::string(text);
  // The range is ignored, and lastProgress starts again from 0 for each operation.
  lastProgress = 0;
}

bool RecordingMessenger::ProgressUpdate(std::uint64_t position) {
  lastProgress = position;
  // With cancelAtPosition 50, Update(49) returns true and Update(50) returns false.
  return position < cancelAtPosition;
}

std::vector<std::string> RecordingMessenger::Texts() const {
  std::vector<std::string> t;
  for (const auto& m : messages) t.push_back(m.text);
  return t;
}

}  // namespace vesk
