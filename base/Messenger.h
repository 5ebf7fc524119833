#pragma once
// How the GUI-free core talks to the user: message boxes, yes/no questions, beeps and the
// progress of long work. The viewer implements it with Qt, the command line with stderr, and
// the tests with RecordingMessenger, which records what would have been shown.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

enum class MessageIcon { None, Information, Exclamation, Question, Stop };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageResult { Ok, Cancel, Yes, No };

class Messenger {
 public:
  virtual ~Messenger() = default;

  // A modal message box; returns the button chosen.
  virtual MessageResult Message(std::string_view caption, std::string_view text, MessageIcon icon,
                                MessageButtons buttons = MessageButtons::Ok) = 0;
  // A beep of the given type (negative: none).
  virtual void Beep(int type) = 0;

  // Progress of long work: Begin, any number of Update/SetText, then End (always, also after a
  // cancel). Update returns false once the user asked to cancel.
  virtual void ProgressBegin(std::string_view title, std::string_view text, std::uint64_t range) = 0;
  virtual void ProgressSetText(std::string_view text) = 0;
  virtual bool ProgressUpdate(std::uint64_t position) = 0;
  virtual void ProgressEnd() = 0;
};

// The messenger in force for the whole program (the main frame, the CLI or a test installs one).
Messenger& CurrentMessenger();
// Installs `m` (not owned); nullptr restores the default, which writes messages to stderr.
void SetMessenger(Messenger* m);

// Installs a messenger for the lifetime of this object, then restores the previous one.
class ScopedMessenger {
 public:
  explicit ScopedMessenger(Messenger& m);
  ~ScopedMessenger();
  ScopedMessenger(const ScopedMessenger&) = delete;
  ScopedMessenger& operator=(const ScopedMessenger&) = delete;

 private:
  Messenger* previous_;
};

// Message box from string-table ids: beep (negative: none), caption id (1998 "VESK", 1999 the
// title), icon and buttons, text id with printf arguments.
MessageResult MessageFromIds(int beepType, unsigned captionId, MessageIcon icon, MessageButtons buttons,
                             unsigned textId, ...);
// The common case: exclamation icon and beep, OK button, caption "VESK".
void ShowMessage(unsigned textId, ...);
// A plain text in a box with caption "VESK" and the exclamation icon.
void ShowText(std::string_view text, MessageIcon icon = MessageIcon::Exclamation);

// Writes messages to stderr as "caption: text" on one line with control characters escaped; answers questions
// with the default button; never cancels.
class StderrMessenger : public Messenger {
 public:
  MessageResult Message(std::string_view caption, std::string_view text, MessageIcon icon,
                        MessageButtons buttons) override;
  void Beep(int) override {}
  void ProgressBegin(std::string_view, std::string_view, std::uint64_t) override {}
  void ProgressSetText(std::string_view) override {}
  bool ProgressUpdate(std::uint64_t) override { return true; }
  void ProgressEnd() override {}
};

// Records everything, answers from a script, cancels progress on request. For tests.
class RecordingMessenger : public Messenger {
 public:
  struct Shown {
    std::string caption;
    std::string text;
    MessageIcon icon;
    MessageButtons buttons;
  };

  std::vector<Shown> messages;
  std::vector<int> beeps;
  std::vector<MessageResult> answers;  // consumed front to back; when empty: Ok / Yes
  std::uint64_t cancelAtPosition = UINT64_MAX;
  int progressBegins = 0, progressEnds = 0;
  std::uint64_t lastProgress = 0;
  std::string progressTitle, progressText;

  MessageResult Message(std::string_view caption, std::string_view text, MessageIcon icon,
                        MessageButtons buttons) override;
  void Beep(int type) override { beeps.push_back(type); }
  void ProgressBegin(std::string_view title, std::string_view text, std::uint64_t range) override;
  void ProgressSetText(std::string_view text) override { progressText = std::string(text); }
  bool ProgressUpdate(std::uint64_t position) override;
  void ProgressEnd() override { ++progressEnds; }

  // Texts of all messages, in order.
  std::vector<std::string> Texts() const;
};

}  // namespace vesk
