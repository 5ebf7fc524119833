#pragma once
// What the file viewer shows, without a window: the text of a file read line by line (each line
// without its own line end, followed by "\n"), the window title, and the message when the file
// cannot be read.
#include <string>

namespace vesk {

// Causes of a failed file operation, in the order of their message texts.
enum class FileErrorCause {
  None = 0, Generic, FileNotFound, BadPath, TooManyOpenFiles, AccessDenied, InvalidFile,
  RemoveCurrentDir, DirectoryFull, BadSeek, HardIo, SharingViolation, LockViolation, DiskFull, EndOfFile
};

// The cause of a C library error number.
FileErrorCause FileErrorCauseOf(int errorNumber);
// The text of a cause ("The file could not be located.").
std::string FileErrorCauseText(FileErrorCause cause);

struct FileViewerText {
  bool ok = false;
  std::string text;     // UTF-8
  std::string message;  // when !ok: "Could not open the file \"PATH\"\n" and the cause
};

// "File Viewer: " followed by the path.
std::string FileViewerTitle(const std::string& path);
// Reads the whole file as text. Texts that are not UTF-8 are taken as the recorder's 8-bit code.
FileViewerText ReadFileViewerText(const std::string& path);

}  // namespace vesk
