/*
 * Edits the graph texts as a copy of GraphTextSettings plus one multi-line box built from the
 * legends. Result clips the titles and labels, clamps the legend position and maps the box lines
 * back onto the existing legends by index.
 */
#include "vesk32/graphs/GraphTextDialogModel.h"

#include <algorithm>

#include "base/Utf8Text.h"

namespace vesk {

GraphTextDialogModel::GraphTextDialogModel(GraphTextSettings f) : fields(std::move(f)) {
  // Two legends "A" and "B" give "A\r\nB\r\n", which SplitLines reads back as exactly two lines.
  for (const std::string& l : fields.legendTexts) legendBox += l + "\r\n";
}

std::vector<std::string> GraphTextDialogModel::SplitLines(std::string_view box) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // An empty box gives no lines and a final terminator adds no empty line, but an empty line in
  // the middle, as in "A\r\n\r\nB", is kept.
  while (start < box.size()) {
    std::size_t end = box.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(box.substr(start));
      break;
    }
    lines.emplace_back(box.substr(start, end - start));
    // "\r\n", "\n" and a lone "\r" each end one line.
    start = end + ((box[end] == '\r' && end + 1 < box.size() && box[end + 1] == '\n') ? 2 : 1);
  }
  return lines;
}

std::string GraphTextDialogModel::Clip(std::string_view text, std::size_t count) {
  return std::string(Utf8Cut(text, count));
}

GraphTextSettings GraphTextDialogModel::Result() const {
  GraphTextSettings r = fields;
  r.title = Clip(r.title);
  r.xLabel = Clip(r.xLabel);
  r.yLabel = Clip(r.yLabel);
  // An out-of-range position is pulled into 0..4, for example 7 becomes 4.
  r.legendPosition = std::clamp(r.legendPosition, 0, 4);
  std::vector<std::string> lines = SplitLines(legendBox);
  for (std::size_t i = 0; i < lines.size() && i < r.legendTexts.size(); ++i)
    r.legendTexts[i] = Clip(lines[i]);
  return r;
}

}  // namespace vesk
