/*
 * Parses image sizes and file extensions, and writes graph documents to image files. With
 * VESK_WITH_CHART, WriteGraph checks the extension, starts one offscreen Qt GUI application if
 * none exists, builds a chart model from the document and hands it to the PNG, SVG or PDF writer.
 * Without it, CanDrawGraphs and WriteGraph only report that drawing is unavailable.
 */
#include "cli/GraphCli.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "vesk32/graphs/GraphDocument.h"

#ifdef VESK_WITH_CHART
#include <QGuiApplication>

#include "vesk32/graphs/chart/ChartExport.h"
#include "vesk32/graphs/chart/GraphChartBuilder.h"
#endif

namespace vesk::cli {

// Splits at the first 'x' or 'X', and each half must be consumed whole by from_chars: "640x480"
// passes, while "640x", "x480" and "640x480px" fail. A leading minus parses but then fails the
// 16..20000 range check.
bool ParseImageSize(const std::string& text, ImageSize& size) {
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  int w = 0, h = 0;
  const char* b = text.data();
  const char* e = b + text.size();
  auto [p1, e1] = std::from_chars(b, b + x, w);
  auto [p2, e2] = std::from_chars(b + x + 1, e, h);
  if (e1 != std::errc() || p1 != b + x || e2 != std::errc() || p2 != e) return false;
  if (w < 16 || h < 16 || w > 20000 || h > 20000) return false;
  size = {w, h};
  return true;
}

std::string ExtensionOf(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // "plots/A.PNG" gives "png"; a path with no extension gives an empty string, which no writer
  // accepts.
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

#ifdef VESK_WITH_CHART

namespace {

// Text needs a GUI application for its fonts; without a display it draws offscreen.
void EnsureApplication() {
  // Qt allows one application object per process, so later calls reuse the first.
  if (QGuiApplication::instance()) return;
  // The offscreen platform is set only when the user has set none, and setenv's last argument 0
  // also keeps any existing value.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Without a desktop session Qt warns about its runtime folder, which is no concern of ours.
  static const QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg && text.startsWith(QLatin1String("QStandardPaths:"))) return;
        if (previous) previous(type, context, text);
      });
  // These are static because QGuiApplication keeps references to argc and argv for as long as it
  // lives.
  static int argc = 1;
  static char name[] = "vesk";
  static char* argv[] = {name, nullptr};
  // The static owner keeps the application alive until the program exits.
  static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

}  // namespace

bool CanDrawGraphs() { return true; }

std::optional<std::string> WriteGraph(const GraphDocument& document, const std::string& path, ImageSize size) {
  const std::string ext = ExtensionOf(path);
  // The extension is checked before Qt is started, so a wrong name fails without starting Qt.
  if (ext != "png" && ext != "svg" && ext != "pdf") return "'" + path + "' must end in .png, .svg or .pdf";
  EnsureApplication();
  const chart::ChartModel model = chart::BuildChart(document);
  const QString out = QString::fromStdString(path);
  // Pixels are turned into millimetres at 96 dpi: 640 px gives 640 * 25.4 / 96, about 169.3 mm.
  const QSizeF mm(size.width * 25.4 / 96.0, size.height * 25.4 / 96.0);
  bool ok = false;
  if (ext == "png") {
    ok = chart::WritePng(model, out, QSize(size.width, size.height));
  } else if (ext == "svg") {
    ok = chart::WriteSvg(model, out, mm);
  } else {
    ok = chart::WritePdf(model, out, mm);
  }
  if (!ok) {
    // The image writers say only that they failed; the folder usually says why.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    // A bare file name is checked against the working folder "."; errno from access supplies the
    // reason, and a writable folder leaves only the plain message.
    if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
      return "cannot write '" + path + "': " + std::strerror(errno);
    return "cannot write '" + path + "'";
  }
  return std::nullopt;
}

#else

bool CanDrawGraphs() { return false; }

std::optional<std::string> WriteGraph(const GraphDocument&, const std::string&, ImageSize) {
  return std::string("this build has no chart component (build with the GUI to draw graphs)");
}

#endif

}  // namespace vesk::cli
