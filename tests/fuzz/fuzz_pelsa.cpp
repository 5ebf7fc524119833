// Vantro (PELSA) CSV from arbitrary bytes: the parser in both line modes, a file opened and
// loaded, and the same bytes pasted twice and loaded again from the kept text.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/ByteSource.h"
#include "base/Messenger.h"
#include "vesk32/readers/PELSACSVDataFile.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/PlotableStackObject.h"

namespace {

// Every curve's arrays agree with its point count: nothing reaches the stack half made.
void CheckCurve(const vesk::PlotableStackObject* c) {
  if (!c) return;
  if (!c->x || !c->y || c->x->samples.size() != c->pointCount || c->y->samples.size() != c->pointCount ||
      (!c->xPrecise.empty() && c->xPrecise.size() != c->pointCount) || c->pointCount == 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (bool memory : {false, true}) {
    vesk::PelsaParse p = vesk::ParsePelsa(text, memory, "/f/e.csv", "e");
    for (const vesk::PelsaChannel& c : p.channels) CheckCurve(c.curve.get());
  }

  vesk::MemoryFileProvider files;
  files.Put("/f/event.csv", text);
  vesk::ScopedFileProvider scopeFiles(files);
  vesk::RecordingMessenger messages;
  vesk::ScopedMessenger scopeMessages(messages);
  vesk::Workspace ws;
  if (ws.OpenPath("/f/event.csv", nullptr)) ws.LoadCurrent();
  std::vector<vesk::StackObject*> listed;
  ws.PasteText(std::string(text), listed);
  ws.PasteText(std::string(text), listed);
  for (vesk::StackObject* c : listed)
    if (!ws.stack().Contains(c)) __builtin_trap();
  ws.LoadCurrent();
  for (vesk::StackObject* c : ws.stack().Snapshot()) CheckCurve(dynamic_cast<vesk::PlotableStackObject*>(c));
  return 0;
}
