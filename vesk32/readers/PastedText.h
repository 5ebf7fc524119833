#pragma once
// Text that arrives without a file (the clipboard, or standard input for the command line) read
// into curves: Vantro (PELSA) CSV when its header parses, else plain columns of numbers.
//
//   std::unique_ptr<PastableDataFile> r = ReaderForPastedText(text);
//   std::vector<StackObject*> listed;
//   if (r && r->LoadFromText(ws, std::move(text), listed)) ...  // graph `listed`
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk32/readers/DataFile.h"

namespace vesk {

class StackObject;

// The name and path of a reader working on pasted text.
inline constexpr std::string_view kClipboardName = "Clipboard";
// The source name of the curves it makes.
inline constexpr std::string_view kClipboardSource = "CLIP";

// A reader that can also read its format from text in memory.
class PastableDataFile : public DataFile {
 public:
  // Reads every curve `text` holds, without a dialog, and adds them to the stack (source
  // "CLIP", empty path). `listed` gets one entry per curve of the text, in order: the new curve,
  // or the one already on the stack under the same full name (so pasting twice graphs the
  // curves of the first paste). False, with nothing added, when the text is not of this format.
  virtual bool LoadFromText(Workspace& ws, std::string text, std::vector<StackObject*>& listed) = 0;
  // How the frame graphs what a paste listed: true to split by the first letter of the second
  // name part (voltages "V...", currents "I...", the rest not graphed), false to graph as after
  // a load (by the quantity of the values, every curve in some graph).
  virtual bool GraphsByNameLetter() const = 0;

 protected:
  // A reader made for pasted text has no file: it keeps the text, and Stack/Load reads it again.
  bool FromText() const { return pasted_.has_value(); }
  std::string CurveSource() const { return FromText() ? std::string(kClipboardSource) : SourceName(); }
  std::string CurvePath() const { return FromText() ? std::string() : path; }
  std::optional<std::string> pasted_;
};

// Bytes from outside the program (a file of text, standard input) as UTF-8: UTF-16 with a
// byte-order mark decoded, other encodings guessed; ASCII and UTF-8 stay as they are.
std::string TextOfBytes(std::string_view bytes);

// The reader for pasted text: PELSA CSV when the text starts like it, else plain columns; null
// when the text is neither. The reader's name and path are "Clipboard".
std::unique_ptr<PastableDataFile> ReaderForPastedText(std::string_view text);

}  // namespace vesk
