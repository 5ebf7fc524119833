#pragma once
// The "Graph Text" dialog without a window: the texts of one graph, the legend box (one line
// per curve) and the length limits OK applies.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/graphs/GraphDocument.h"

namespace vesk {

class GraphTextDialogModel {
 public:
  static constexpr std::size_t kMaxText = 337;  // characters of a title, label or legend

  explicit GraphTextDialogModel(GraphTextSettings fields);

  GraphTextSettings fields;  // what the dialog shows; the legends stay as they were
  std::string legendBox;   // each legend followed by "\r\n"

  // The texts OK stores: titles and labels cut to kMaxText characters, line i of the legend box
  // replaces legend i for as many lines as both have (a final line break opens no new line),
  // further lines are ignored and legends without a line are kept. The comment replaces the
  // comment as a whole.
  GraphTextSettings Result() const;

  static std::vector<std::string> SplitLines(std::string_view box);
  // At most `count` characters of UTF-8 text (never cuts a character in two).
  static std::string Clip(std::string_view text, std::size_t count = kMaxText);
};

}  // namespace vesk
