#pragma once
// Choosing and making the reader of a file.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "vesk32/readers/DataFile.h"
#include "vesk32/readers/FileTypeTable.h"

namespace vesk {

// Status of CreateReader.
inline constexpr int kReaderOk = 0;              // a reader, or nothing to do
inline constexpr int kReaderIdentifyFailed = 1;  // the reader's Identify refused the file
inline constexpr int kReaderNoReader = 2;     // no reader for this type ("Wrong File Type (or Old Style).")
inline constexpr int kReaderReadError = 3;    // cannot open or catalogue ("Error reading file %s.")
inline constexpr int kReaderFileChanged = 4;  // the file shrank while it was catalogued

// Program settings by "Section/Key" (the frame keeps them in its settings store).
using SettingsMap = std::map<std::string, std::string>;

// Makes, identifies and catalogues the reader of `path`. `typeId` kTypeByExtension chooses
// the type by the file's extension through `table` and writes the pair chosen to
// "General/FILTER" and "General/SUBTYPE" of `settings` (when given). Either way the file's
// first bytes are looked at (DecideFormat): when they contradict the type and another format
// is sure of them, that format is read instead, and a data file of a record opens the record
// (the reader's `path` is then the record's main file). Returns null with the status when no
// reader results (status 0 also when there is simply nothing to read); `decision`, when given,
// tells what was decided and why.
std::unique_ptr<DataFile> CreateReader(const std::string& path, std::uint32_t typeId, std::uint32_t subtypeId,
                                       const FileTypeTable* table, int* status,
                                       SettingsMap* settings = nullptr, FormatDecision* decision = nullptr);

// The PL4 test: which PL4 reader (and kind) the first bytes call for. 100/101 EPRI, 103 ATP.
int Pl4KindOf(const ByteSource& file);

// The message of a failed status (empty for 0), followed by `note` (FormatDecision::note) on a
// line of its own when there is one.
std::string ReaderStatusText(int status, const std::string& path, std::string_view note = {});

}  // namespace vesk
