/*
 * Maps C errno values to a fixed set of causes with message texts, and reads a whole file into
 * viewer text. ReadFileViewerText opens the file in binary so line ends arrive untouched, and
 * reads it in 64 KiB chunks. It then ends every line with a single "\n" and converts the bytes
 * with ToUtf8 in Auto mode. A failure at open or during reading gives ok false and a message built
 * from the path and the errno cause; on success, message stays empty.
 */
#include "vesk32/tables/FileViewerModel.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "vesk32/readers/TextEncoding.h"

namespace vesk {

FileErrorCause FileErrorCauseOf(int e) {
  // Several errno values share one cause: ENOTDIR, ENAMETOOLONG and ELOOP are all BadPath. Any
  // value not listed here is Generic.
  switch (e) {
    case 0: return FileErrorCause::None;
    case ENOENT: return FileErrorCause::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return FileErrorCause::BadPath;
    case EMFILE:
    case ENFILE: return FileErrorCause::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR: return FileErrorCause::AccessDenied;
    case EBADF: return FileErrorCause::InvalidFile;
    case ESPIPE: return FileErrorCause::BadSeek;
    case EIO: return FileErrorCause::HardIo;
    case ENOSPC: return FileErrorCause::DiskFull;
    default: return FileErrorCause::Generic;
  }
}

std::string FileErrorCauseText(FileErrorCause cause) {
  switch (cause) {
    case FileErrorCause::None: return "No error occurred.";
    case FileErrorCause::Generic: return "An unspecified error occurred.";
    case FileErrorCause::FileNotFound: return "The file could not be located.";
    case FileErrorCause::BadPath: return "All or part of the path is invalid.";
    case FileErrorCause::TooManyOpenFiles: return "The permitted number of open files was exceeded.";
    case FileErrorCause::AccessDenied: return "The file could not be accessed (read only?).";
    case FileErrorCause::InvalidFile: return "There was an attempt to use an invalid file handle.";
    case FileErrorCause::RemoveCurrentDir: return "The current working directory cannot be removed.";
    case FileErrorCause::DirectoryFull: return "There are no more directory entries.";
    case FileErrorCause::BadSeek: return "There was an error trying to set the file pointer.";
    case FileErrorCause::HardIo: return "There was a hardware error.";
    case FileErrorCause::SharingViolation: return "SHARE.EXE was not loaded, or a shared region was locked.";
    case FileErrorCause::LockViolation: return "There was an attempt to lock a region that was already locked.";
    case FileErrorCause::DiskFull: return "The disk is full.";
    case FileErrorCause::EndOfFile: return "End of file.";
  }
  // An error we cannot name is still an error, never "No error occurred.".
  return "An unspecified error occurred.";
}

std::string FileViewerTitle(const std::string& path) { return "File Viewer: " + path; }

FileViewerText ReadFileViewerText(const std::string& path) {
  FileViewerText out;
  // Cleared so that the errno read after a failure comes from this open or read, not from an
  // earlier call.
  errno = 0;
  // The fclose deleter closes the file on every return path, including the read-error one.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) {
    out.message = "Could not open the file \"" + path + "\"\n" + FileErrorCauseText(FileErrorCauseOf(errno));
    return out;
  }
  std::string raw;
  char buf[65536];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) raw.append(buf, n);
  if (std::ferror(f.get())) {
    // A folder opens on some systems and fails on its first read.
    out.message = "Could not open the file \"" + path + "\"\n" + FileErrorCauseText(FileErrorCauseOf(errno));
    return out;
  }
  // Each line without its line end ("\n", "\r\n" or a lone "\r"), followed by "\n".
  std::string lines;
  // The output is never longer than the input plus one. Each one- or two-byte line end becomes one
  // "\n", and only a final line without an end gains a byte.
  lines.reserve(raw.size() + 1);
  std::size_t i = 0;
  while (i < raw.size()) {
    std::size_t j = i;
    while (j < raw.size() && raw[j] != '\n' && raw[j] != '\r') ++j;
    lines.append(raw, i, j - i);
    lines += '\n';
    // For example, "a\r\nb\rc" gives "a\nb\nc\n": the "\r\n" is skipped as one end, the lone "\r"
    // as another, and "c" gains its "\n". An empty file gives empty text, and blank lines are
    // kept.
    if (j < raw.size() && raw[j] == '\r' && j + 1 < raw.size() && raw[j + 1] == '\n') ++j;
    i = j + 1;
  }
  // The conversion runs on the whole joined text, after line ends are normalized.
  out.text = ToUtf8(lines, TextEncoding::Auto);
  out.ok = true;
  return out;
}

}  // namespace vesk
