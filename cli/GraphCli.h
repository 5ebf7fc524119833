#pragma once
// What `vesk plot` and `vesk run` share: graph documents drawn to image files without a window.
#include <optional>
#include <string>

namespace vesk {
class GraphDocument;
}

namespace vesk::cli {

struct ImageSize {
  int width = 640;
  int height = 480;
};

// "WxH" with each side 16..20000 pixels.
bool ParseImageSize(const std::string& text, ImageSize& size);

// False when this build has no chart component (the GUI was not built).
bool CanDrawGraphs();

// Writes the graph to `path` as PNG, SVG or PDF by its extension (SVG and PDF of the size the
// pixels make at 96 dots per inch). Returns the reason on failure.
std::optional<std::string> WriteGraph(const GraphDocument& document, const std::string& path, ImageSize size);

// The extension of `path` in lower case, without the dot.
std::string ExtensionOf(const std::string& path);

}  // namespace vesk::cli
