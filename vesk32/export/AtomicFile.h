#pragma once
// A file written under a temporary name in the target's folder and renamed into place only
// when it is complete: a failed or abandoned export never leaves a truncated file behind and
// never destroys the file it was to replace.
//
//   AtomicFile f("/data/out.csv");
//   if (!f.Open()) return f.Error();
//   f.Write("X,\"A\"\r\n"); ...
//   if (!f.Commit()) return f.Error();   // the old out.csv stays until this rename
//
// Files that belong together (a COMTRADE .hdr/.cfg/.dat trio) are completed first and renamed
// one after the other only when every one of them is complete (CommitAll).
#include <span>
#include <string>
#include <string_view>

namespace vesk {

class AtomicFile {
 public:
  explicit AtomicFile(std::string target);
  ~AtomicFile();  // removes the temporary file unless it was committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file. Fails when the folder cannot take a new file or when an
  // existing target may not be written (a read-only file is not replaced behind its back).
  bool Open();
  // Buffered; false once anything failed.
  bool Write(std::string_view bytes);
  // Writes out the buffer, syncs and closes the temporary file (still under its own name).
  bool Finish();
  // Finish, then the rename into place.
  bool Commit();
  // Removes the temporary file.
  void Discard();

  const std::string& Target() const { return target_; }
  const std::string& TemporaryPath() const { return temp_; }
  const std::string& Error() const { return error_; }
  // True when the failure was creating the file (not writing it).
  bool OpenFailed() const { return openFailed_; }

  // Finishes every file, and only when all are complete renames them in the order given.
  // On failure every temporary file is removed and `error` says why.
  static bool CommitAll(std::span<AtomicFile* const> files, std::string& error);

 private:
  bool Flush();
  bool Fail(const std::string& what, int err);

  std::string target_, temp_, buffer_, error_;
  int fd_ = -1;
  bool failed_ = false, finished_ = false, committed_ = false, openFailed_ = false;
};

}  // namespace vesk
