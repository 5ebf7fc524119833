#include "vesk32/readers/ReaderFactory.h"

#include <strings.h>

#include "resources/StringTable.h"
#include "vesk32/readers/ATPPL4DataFile.h"
#include "vesk32/readers/ComtradeDataFile.h"
#include "vesk32/readers/EMTDCDataFile.h"
#include "vesk32/readers/EPRIPL4DataFile.h"
#include "vesk32/readers/KorvelDataFile.h"
#include "vesk32/readers/PQDIFDataFile.h"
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

std::string ReaderStatusText(int status, const std::string& path) {
  if (status == kReaderOk) return {};
  if (status == kReaderNoReader) return std::string(TextOf(2051, "Wrong File Type (or Old Style)."));
  if (status == kReaderFileChanged) return FileChangedText(path);
  if (status == kReaderIdentifyFailed)
    return FormatText(TextOf(2016, "Error reading file %s.").c_str(), path.c_str()) +
           " The file is not of the type its name says.";
  return FormatText(TextOf(2016, "Error reading file %s.").c_str(), path.c_str());
}

std::unique_ptr<DataFile> CreateReader(const std::string& path, std::uint32_t typeId, std::uint32_t subtypeId,
                                       const FileTypeTable* table, int* status, SettingsMap* settings) {
  int dummy = 0;
  int& st = status ? *status : dummy;
  st = kReaderOk;
  if (typeId == kTypeByExtension) {
    if (!table) return nullptr;
    auto f = table->MatchExtension(PathExtension(path));
    if (f) {
      typeId = f->typeId;
      subtypeId = f->subtypeId;
    } else if (std::string_view ext = PathExtension(path); ext.size() == 4 && strncasecmp(ext.data(), ".cff", 4) == 0) {
      // A single-file COMTRADE record: the type list offers only its .cfg form.
      typeId = 1006;
      subtypeId = 1;
    } else {
      return nullptr;
    }
    if (settings) {
      (*settings)["General/FILTER"] = std::to_string(typeId);
      (*settings)["General/SUBTYPE"] = std::to_string(subtypeId);
    }
  }

  std::unique_ptr<DataFile> reader;
  std::unique_ptr<ByteSource> file;
  auto open = [&]() -> bool {
    file = CurrentFileProvider().Open(path);
    if (!file) st = kReaderReadError;
    return file != nullptr;
  };

  switch (typeId) {
    case 1006:
      reader = std::make_unique<ComtradeDataFile>();
      break;
    case 1005:
    case 2011:
      reader = std::make_unique<KorvelDataFile>();
      break;
    case 2013:
      reader = std::make_unique<EMTDCDataFile>();
      break;
    case 2012:
      reader = std::make_unique<PQDIFDataFile>();
      break;
    case 1004:
      if (subtypeId != 2005) {
        // 2007 (statistics files) has its own reader, not part of this build.
        st = kReaderNoReader;
        return nullptr;
      }
      if (!open()) return nullptr;
      if (int kind = Pl4KindOf(*file); kind == 103)
        reader = std::make_unique<ATPPL4DataFile>();
      else
        reader = std::make_unique<EPRIPL4DataFile>(std::uint32_t(kind));
      break;
    case 1003:
      if (subtypeId == 2003 || subtypeId == 2004) return nullptr;
      st = kReaderNoReader;
      return nullptr;
    case 1008:
      if (subtypeId != 2008 && subtypeId != 2009 && subtypeId != 2010) return nullptr;
      st = kReaderNoReader;
      return nullptr;
    case 1013:
      return nullptr;
    default:
      // Types whose readers are not part of this build, and unknown types.
      st = kReaderNoReader;
      return nullptr;
  }

  if (!file && !open()) return nullptr;
  reader->SetFileName(path);
  int id = reader->Identify(*file);
  if (id == 0 && !reader->ReadCatalog(*file)) id = kReaderReadError;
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
