#include "tabulon/ConverterMessages.h"

#include <cstdio>

namespace vesk {

MessageResult ConverterMessageLog::Message(std::string_view caption, std::string_view text, MessageIcon icon,
                                           MessageButtons buttons) {
  messages_.push_back({std::string(caption), std::string(text), icon});
  if (echo_) {
    std::string line(caption);
    line += ": ";
    line.append(text);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return buttons == MessageButtons::YesNo || buttons == MessageButtons::YesNoCancel ? MessageResult::Yes
                                                                                    : MessageResult::Ok;
}

std::vector<std::string> ConverterMessageLog::Texts() const {
  std::vector<std::string> out;
  for (const auto& m : messages_) out.push_back(m.text);
  return out;
}

}  // namespace vesk
