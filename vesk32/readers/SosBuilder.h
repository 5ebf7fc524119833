#pragma once
// Build SOS: combines the unit 9 / unit 3 file pairs of one or more statistical switching
// studies of one network into one .sos file: the header, names and lists of the first study,
// the case records of every study in the order given with their case counts summed, then the
// switch records of the first study and the closing times of every case.
//
// The .sos file is written under a hidden temporary name beside the target and renamed into
// place only when complete, so a failed build leaves no file behind and an existing file of
// that name as it was. Every failure is shown through the current Messenger with the name of
// the file at fault; the caller then says "Cannot create %s.".
#include <span>
#include <string>
#include <string_view>

namespace vesk {

// The name of the study's unit 9 ('9') or unit 3 ('3') file: the path with the third character
// of its file name replaced by `unit` ("st9lg12.dat" -> "st3lg12.dat"). Empty when the file
// name has fewer than three characters.
std::string SosUnitFilePath(std::string_view path, char unit);

// Builds `outPath` from the studies named by `studyPaths` (each the path of a study's unit 9
// file, "st9lg*.dat"; its unit 3 file is found by SosUnitFilePath). False after a message
// naming the file at fault when a file is missing, short, corrupt or describes another
// network than the first, or when the .sos file cannot be written.
bool BuildSosFile(const std::string& outPath, std::span<const std::string> studyPaths);

}  // namespace vesk
