/*
 * Records every message shown and can echo each one to stderr as a single line. Every prompt is
 * answered Yes or Ok without waiting for a user.
 */
#include "tabulon/ConverterMessages.h"

#include <cstdio>

namespace vesk {

std::string ConverterMessageLog::OneLine(std::string_view caption, std::string_view text) {
  // Line breaks in a message box become separators, so that one message is one line on stderr
  // (the dialogs keep the breaks).
  std::string line(caption);
  line += ": ";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  for (char c : text) {
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    const char last = line.empty() ? ' ' : line.back();
    // After a sentence end a break becomes a space, otherwise ": ". For example, "Could not open
    // the file \"a\"\nThe disk is full." becomes "TABULON: Could not open the file "a": The disk
    // is full."
    line += (last == '.' || last == ':' || last == ';' || last == '!' || last == '?') ? " " : ": ";
  }
  return line;
}

MessageResult ConverterMessageLog::Message(std::string_view caption, std::string_view text, MessageIcon icon,
                                           MessageButtons buttons) {
  messages_.push_back({std::string(caption), std::string(text), icon});
  if (echo_) {
    std::fprintf(stderr, "%s\n", OneLine(caption, text).c_str());
  }
  // Yes/No questions get Yes, so an unattended run goes on as though the user agreed; everything
  // else gets Ok.
  return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel ? MessageResult::Yes
                                                                                    : MessageResult::Ok;
}

// Only the texts, in the order they were shown.
std::vector<std::string> ConverterMessageLog::Texts() const {
  std::vector<std::string> out;
  for (const auto& m : messages_) out.push_back(m.text);
  return out;
}

}  // namespace vesk
