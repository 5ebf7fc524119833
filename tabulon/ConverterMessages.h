#pragma once
// The converter talks to the user through the core's Messenger interface (only its abstract
// class is used, so the converter links without the viewer's libraries). This implementation
// keeps every message shown and can echo it to stderr: the command line uses it that way, the
// tests read what was recorded.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Messenger.h"

namespace vesk {

inline constexpr std::string_view kConverterCaption = "TABULON";
inline constexpr std::string_view kMissingDataCaption = "Missing Data";

class ConverterMessageLog : public Messenger {
 public:
  struct Shown {
    std::string caption;
    std::string text;
    MessageIcon icon;
  };

  explicit ConverterMessageLog(bool echoToStderr = false) : echo_(echoToStderr) {}

  MessageResult Message(std::string_view caption, std::string_view text, MessageIcon icon,
                        MessageButtons buttons) override;
  void Beep(int) override {}
  void ProgressBegin(std::string_view, std::string_view, std::uint64_t) override {}
  void ProgressSetText(std::string_view) override {}
  bool ProgressUpdate(std::uint64_t) override { return true; }
  void ProgressEnd() override {}

  const std::vector<Shown>& Messages() const { return messages_; }
  // "CAPTION: text" as one line, as it is echoed.
  static std::string OneLine(std::string_view caption, std::string_view text);
  std::vector<std::string> Texts() const;

 private:
  bool echo_;
  std::vector<Shown> messages_;
};

}  // namespace vesk
