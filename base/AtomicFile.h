#pragma once
// A file written under no name (or a hidden random name) in the target's folder and renamed
// into place only when it is complete: a failed, abandoned or killed write never leaves a
// truncated file behind and never destroys the file it was to replace. Every writer of the
// project goes through here.
//
//   AtomicFile f("/data/out.csv");
//   if (!f.Open()) return f.Error();
//   f.Write("X,\"A\"\r\n"); ...
//   if (!f.Commit()) return f.Error();   // the old out.csv stays until this rename
//
// The new file is an unnamed O_TMPFILE where the file system has them, so that a process killed
// mid-write leaves nothing; elsewhere it is created with O_CREAT|O_EXCL|O_NOFOLLOW under a
// random name ".NAME.part-XXXXXXXXXXXX". A symlink planted at any name in the folder is never
// followed. A target that is itself a symlink is replaced by a regular file (rename semantics):
// the file the link pointed to is left alone. A new file gets 0666 less the umask, a replaced
// one keeps the mode of the file it replaces; a read-only target is not replaced.
//
// Files that belong together (a COMTRADE .hdr/.cfg/.dat trio) are replaced as a set by
// CommitAll: see there for what it guarantees.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();  // removes the temporary file unless it was committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file. Fails when the folder cannot take a new file, when the target
  // is a folder or not a regular file, or when an existing target may not be written.
  bool Open();
  // Appends at the current position (buffered); false once anything failed.
  bool Write(std::string_view bytes);
  bool Write(const void* data, std::size_t n) {
    return Write(std::string_view(static_cast<const char*>(data), n));
  }
  // Moves the write position (for formats that fill in a header behind the data).
  bool Seek(std::uint64_t offset);
  std::uint64_t Tell() const { return pos_ + buffer_.size(); }
  // Writes out the buffer.
  bool Flush();
  // Flushes and syncs the temporary file (still not in place).
  bool Finish();
  // Finish, then the rename into place and a sync of the folder.
  bool Commit();
  // Removes the temporary file; the target stays as it was.
  void Discard();

  const std::string& Target() const { return target_; }
  const std::string& Error() const { return error_; }
  // The errno of the first failure (0 when none).
  int ErrorNumber() const { return errno_; }
  // True when the failure was creating the file (not writing it).
  bool OpenFailed() const { return openFailed_; }
  bool IsOpen() const { return fd_ >= 0; }

  // Replaces a set of files as one step from the user's point of view. Every file is finished
  // first; then each existing target is kept aside under a hard link ".NAME.old-XXXXXXXXXXXX"
  // (renamed there where the file system has no hard links), the new files are renamed in in
  // the order given, and the backups are removed only once all of them are in place. When a
  // rename fails, the targets already replaced get their old files back, the targets that had
  // none are removed, and every temporary file is removed: the old set is left as it was.
  // A power cut or a kill between the renames can leave a mix of old and new files, the old
  // ones still present as those ".NAME.old-..." links.
  static bool CommitAll(std::span<AtomicFile* const> files, std::string& error);

 private:
  bool Fail(const std::string& what, int err);
  bool NameTemporary();  // gives an unnamed temporary its hidden name
  void CloseFd();

  std::string target_, dir_, name_, tempName_, buffer_, error_;
  int fd_ = -1, dirFd_ = -1, errno_ = 0;
  std::uint64_t pos_ = 0;
  bool unnamed_ = false, failed_ = false, finished_ = false, committed_ = false, openFailed_ = false;
};

// Writes `bytes` to `path` through an AtomicFile, creating the folder when missing. False, with
// `error` (when given) saying why in one line, when it cannot.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// Hooks for tests: faults that are hard to provoke for real. Not for use by programs.
namespace atomic_file_testing {
// Makes Open() behave as if the file system had no O_TMPFILE.
void ForceNamedTemporary(bool on);
// Makes writes fail with `err` once `bytes` bytes were written in this process (err 0: off).
void FailWritesAfter(std::uint64_t bytes, int err);
// Makes the n-th rename into place (counted from 1 from now on) fail with `err` (n 0: off).
void FailRenameNumber(int n, int err);
// The random parts of the next hidden names, in order (then random again).
void UseNameSuffixes(std::vector<std::string> suffixes);
}  // namespace atomic_file_testing

}  // namespace vesk
