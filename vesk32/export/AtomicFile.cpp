/*
 * Writes a file by filling a hidden temporary file in the same folder and renaming it over the
 * target on Commit, so readers of the target see either the old or the new content. Open makes the
 * temporary with mkstemp and gives it the target's permission bits; Write gathers bytes in a
 * buffer flushed once it reaches 1 MiB; Finish flushes, syncs and closes; Commit renames. The
 * first error is kept in error_ and every later call returns false. An uncommitted object deletes
 * its temporary on destruction, and CommitAll finishes all files before renaming any.
 */
#include "vesk32/export/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vesk {
namespace {

// 1 << 20 is 1048576 bytes, so Write issues a system call about once per MiB.
constexpr std::size_t kBufferLimit = 1u << 20;

// The folder and the name of a path (the folder "." for a bare name).
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  // "d/e/f" gives "d/e" and "f", "/a" gives "/" and "a", and "x" gives "." and "x".
  std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = path;
  } else {
    dir = slash == 0 ? "/" : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

mode_t NewFileMode() {
  // The umask can only be read by setting it, so it is set to 0 and put straight back; with a mask
  // of 022 a new file gets 0666 & ~022 = 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mode_t(0666) & ~mask;
}

}  // namespace

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
  if (!committed_) Discard();
}

bool AtomicFile::Fail(const std::string& what, int err) {
  // Only the first failure's message is kept, so the reported error is the cause and not a later
  // result of it.
  if (!failed_) error_ = what + ": " + std::strerror(err);
  failed_ = true;
  return false;
}

bool AtomicFile::Open() {
  // An empty path or one ending in "/" names no file, so it fails as a directory.
  if (target_.empty() || target_.back() == '/') {
    openFailed_ = true;
    return Fail("cannot write \"" + target_ + "\"", EISDIR);
  }
  // Writing through a link replaces the file it points to, not the link.
  std::error_code ec;
  // When the link cannot be resolved, ec is set and the path stays as given.
  if (std::filesystem::is_symlink(target_, ec)) {
    auto real = std::filesystem::weakly_canonical(target_, ec);
    if (!ec) target_ = real.string();
  }
  mode_t mode = NewFileMode();
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      openFailed_ = true;
      return Fail("cannot write \"" + target_ + "\"", EISDIR);
    }
    if (::access(target_.c_str(), W_OK) != 0) {
      openFailed_ = true;
      return Fail("cannot write \"" + target_ + "\"", errno);
    }
    // An existing file keeps its permission bits, including setuid, setgid and sticky.
    mode = st.st_mode & 07777;
  }
  std::string dir, name;
  SplitPath(target_, dir, name);
  // "/tmp/out.csv" gives "/tmp/.out.csv.part-XXXXXX" and "/x" gives "/.x.part-XXXXXX"; mkstemp
  // replaces the six X's in buf, so temp_ is copied from buf only afterwards.
  std::string pattern = (dir == "/" ? "/" : dir + "/") + "." + name + ".part-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  fd_ = ::mkstemp(buf.data());
  if (fd_ < 0) {
    openFailed_ = true;
    return Fail("cannot create a file in \"" + dir + "\"", errno);
  }
  temp_ = buf.data();
  ::fchmod(fd_, mode);
  return true;
}

bool AtomicFile::Flush() {
  std::size_t done = 0;
  // write may take fewer bytes than asked, so the loop goes on from the offset done; a call
  // interrupted by a signal is retried.
  while (done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      // The buffer is dropped on failure, and the stored error makes every later Write return
      // false.
      buffer_.clear();
      return Fail("cannot write \"" + target_ + "\"", errno);
    }
    done += std::size_t(n);
  }
  buffer_.clear();
  return true;
}

bool AtomicFile::Write(std::string_view bytes) {
  if (failed_ || fd_ < 0) return false;
  buffer_.append(bytes);
  // Bytes below the limit stay in the buffer until a later Write or Finish flushes them.
  if (buffer_.size() >= kBufferLimit) return Flush();
  return true;
}

bool AtomicFile::Finish() {
  // A second Finish returns the first one's outcome without touching the closed descriptor.
  if (finished_) return !failed_;
  if (failed_ || fd_ < 0) return false;
  if (!Flush()) return false;
  // EINVAL and EROFS from fsync are not counted as failures, so files that cannot be synced still
  // finish.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    return Fail("cannot write \"" + target_ + "\"", errno);
  int fd = fd_;
  // fd_ is cleared before close, so Discard never closes the descriptor a second time, even when
  // close fails.
  fd_ = -1;
  if (::close(fd) != 0) return Fail("cannot write \"" + target_ + "\"", errno);
  finished_ = true;
  return true;
}

bool AtomicFile::Commit() {
  if (!Finish()) return false;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return Fail("cannot replace \"" + target_ + "\"", errno);
  committed_ = true;
  return true;
}

void AtomicFile::Discard() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // After Commit the temporary's name has become the target, so it is not unlinked.
  if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
  temp_.clear();
  buffer_.clear();
}

bool AtomicFile::CommitAll(std::span<AtomicFile* const> files, std::string& error) {
  // Every file is finished before any is renamed; one failure discards all of them and no target
  // changes.
  for (AtomicFile* f : files) {
    if (!f->Finish()) {
      error = f->Error();
      for (AtomicFile* g : files) g->Discard();
      return false;
    }
  }
  // Renames run in order; on a failure every file is discarded, yet a file renamed before it keeps
  // its new content, since Discard only unlinks temporaries not yet committed.
  for (AtomicFile* f : files) {
    if (!f->Commit()) {
      error = f->Error();
      for (AtomicFile* g : files) g->Discard();
      return false;
    }
  }
  return true;
}

}  // namespace vesk
