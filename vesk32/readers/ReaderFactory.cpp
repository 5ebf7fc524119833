#include "vesk32/readers/ReaderFactory.h"

#include "base/StringTable.h"
#include "vesk32/readers/ATPPL4DataFile.h"
#include "vesk32/readers/ReaderText.h"

namespace vesk {

int Pl4KindOf(const ByteSource& file) {
  auto b = file.bytes();
  if (!b.empty() && b[0] == 'K') return 101;
  if (b.size() >= 11 && b[9] == ' ' && b[10] == ' ') return 103;
  // Files of current ATP versions start with one marker byte before the date text, so the date
  // blanks sit one byte later; their header describes itself (checked by the reader).
  if (ATPPL4DataFile::LooksLikeTaggedHeader(b)) return 103;
  return 100;
}

std::string ReaderStatusText(int status, const std::string& path, std::string_view note) {
  if (status == kReaderOk) return {};
  std::string text;
  if (status == kReaderNoReader)
    text = TextOf(2051, "Wrong File Type (or Old Style).");
  else if (status == kReaderFileChanged)
    text = FileChangedText(path);
  else if (status == kReaderIdentifyFailed)
    text = FormatText(TextOf(2016, "Error reading file %s.").c_str(), path.c_str()) +
           " The file is not of the type its name says.";
  else
    text = FormatText(TextOf(2016, "Error reading file %s.").c_str(), path.c_str());
  if (!note.empty()) text += "\n" + std::string(note);
  return text;
}

std::unique_ptr<DataFile> CreateReader(const std::string& path, std::uint32_t typeId, std::uint32_t subtypeId,
                                       const FileTypeTable* table, int* status, SettingsMap* settings,
                                       FormatDecision* decision) {
  int dummy = 0;
  int& st = status ? *status : dummy;
  st = kReaderOk;
  FormatDecision local;
  FormatDecision& d = decision ? *decision : local;
  d = FormatDecision{};
  d.path = path;

  const FileFormat* claimed = nullptr;
  const bool byExtension = typeId == kTypeByExtension;
  if (byExtension) {
    if (!table) return nullptr;
    if (auto f = table->MatchExtension(PathExtension(path))) claimed = f->format;
  } else {
    claimed = FormatOf(typeId, subtypeId);
    if (!claimed) {
      // Unlisted subtypes of the Fluke type have nothing to read; other unknown pairs no reader.
      if (typeId != kTypeFluke) st = kReaderNoReader;
      return nullptr;
    }
    // The frame shows text and runs macros itself; some entries hold nothing to read.
    if (claimed->action == FormatAction::ViewAsText || claimed->action == FormatAction::RunMacro ||
        claimed->action == FormatAction::Nothing) {
      d.claimed = d.format = claimed;
      return nullptr;
    }
  }

  std::unique_ptr<ByteSource> file = CurrentFileProvider().Open(path);
  if (!file && !claimed) return nullptr;  // no type named and nothing to look at
  d = DecideFormat(path, claimed, file.get());
  const FileFormat* format = d.format;
  if (!format) return nullptr;  // nothing claims the file: nothing to do
  if (byExtension && settings) {
    // The dialog reopens on the type that was read (or the one the name gave).
    const FileFormat* remembered = format->listed() ? format : claimed;
    if (remembered) {
      (*settings)["General/FILTER"] = std::to_string(remembered->typeId);
      (*settings)["General/SUBTYPE"] = std::to_string(remembered->subtypeId);
    }
  }
  switch (format->action) {
    case FormatAction::Read:
      break;
    case FormatAction::ViewAsText:
    case FormatAction::RunMacro:
    case FormatAction::Nothing:
      return nullptr;
    case FormatAction::NoReader:
    case FormatAction::OtherProgram:
      st = kReaderNoReader;
      return nullptr;
  }

  if (d.path != path) file = CurrentFileProvider().Open(d.path);
  if (!file) {
    st = kReaderReadError;
    return nullptr;
  }
  std::unique_ptr<DataFile> reader = format->make(*file);
  reader->SetFileName(d.path);
  int id = reader->Identify(*file);
  if (id == 0 && !reader->ReadCatalog(*file)) {
    id = kReaderReadError;
    // What the reader found wrong comes first: it names the line or field.
    if (std::string why = reader->CatalogError(); !why.empty())
      d.note = why + (d.note.empty() ? std::string() : "\n" + d.note);
  }
  // A catalogue of a file that shrank under it lists what is no longer there.
  if (file->damaged()) id = kReaderFileChanged;
  if (id != 0) {
    st = id;
    return nullptr;
  }
  reader->catalogBytes = file->size();
  return reader;
}

}  // namespace vesk
