/*
 * Writes a file under a temporary identity in the target's folder and renames it over the target
 * only once it is complete. Open checks the target, opens its folder, then creates either an
 * unnamed O_TMPFILE or a hidden, randomly named file. Write collects bytes in buffer_, Flush
 * writes them with pwrite at pos_, Finish syncs, and Commit names an unnamed file, closes it and
 * renames it into place. CommitAll does this for a set of files, keeping backups of the old
 * targets that it puts back on failure. The globals hold test faults for writes, renames and
 * names.
 */
#include "base/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

namespace vesk {
namespace {

// Write flushes once the buffer holds 1 << 20 = 1048576 bytes, so large files go out in chunks of
// at least that size.
constexpr std::size_t kBufferLimit = 1u << 20;
constexpr int kNameAttempts = 100;

// Test hooks (see the header).
std::atomic<bool> gForceNamed{false};
// gFailAfter is an absolute count compared with gWrittenInProcess, which every AtomicFile adds to:
// with 5000 bytes already written, FailWritesAfter(100, ENOSPC) sets it to 5100.
std::atomic<std::uint64_t> gFailAfter{0}, gWrittenInProcess{0};
// gRenames counts Rename calls since the last FailRenameNumber; gFailRenameAt 0 means no fault.
std::atomic<int> gFailWriteErr{0}, gFailRenameAt{0}, gFailRenameErr{0}, gRenames{0};
std::vector<std::string> gNextSuffixes;

// "a/b.txt" gives dir "a" and name "b.txt"; "/x" gives "/" and "x"; "x" gives "." and "x".
void SplitPath(const std::string& path, std::string& dir, std::string& name) {
  const std::size_t slash = path.find_last_of('/');
  // Built as new strings rather than assigned from literals: GCC 12 at -O3 warns falsely
  // (-Wrestrict) about assigning a short literal into a string that may alias.
  if (slash == std::string::npos) {
    dir = std::string(1, '.');
    name = path;
  } else {
    dir = slash == 0 ? std::string(1, '/') : path.substr(0, slash);
    name = path.substr(slash + 1);
  }
}

// The umask can only be read by setting it, so it is set to 0 and put back at once; with umask 022
// this returns 0644.
mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return mode_t(0666) & ~mask;
}

// A hidden name beside the target that nobody can guess ahead of time.
std::string RandomName(const std::string& name, const char* kind) {
  // 62 characters; sizeof counts the terminating NUL, hence the minus one when picking.
  static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator per thread: writers may run in several.
  thread_local std::mt19937_64 rng{std::random_device{}() ^ (std::uint64_t(::getpid()) << 32) ^
                                   std::hash<std::thread::id>{}(std::this_thread::get_id())};
  // For "out.csv" and ".part-" this starts ".out.csv.part-", followed by 12 random characters or a
  // queued suffix.
  std::string s = "." + name + kind;
  if (!gNextSuffixes.empty()) {
    s += gNextSuffixes.front();
    gNextSuffixes.erase(gNextSuffixes.begin());
    return s;
  }
  for (int i = 0; i < 12; ++i) s += kChars[rng() % (sizeof kChars - 1)];
  return s;
}

// Source and destination resolve against the same folder descriptor, so a rename never leaves the
// folder. The n-th call fails once with the set errno, then the fault is off.
int Rename(int dirFd, const std::string& from, const std::string& to) {
  const int n = ++gRenames;
  if (gFailRenameAt > 0 && n == gFailRenameAt) {
    gFailRenameAt = 0;
    errno = gFailRenameErr;
    return -1;
  }
  return ::renameat(dirFd, from.c_str(), dirFd, to.c_str());
}

void SyncFolder(int dirFd) {
  // Makes the renames durable; folders that cannot be synced (some network file systems) are
  // no reason to call the write failed.
  if (dirFd >= 0) ::fsync(dirFd);
}

}  // namespace

namespace atomic_file_testing {
void ForceNamedTemporary(bool on) {
  gForceNamed = on;
}
void FailWritesAfter(std::uint64_t bytes, int err) {
  gFailAfter = gWrittenInProcess + bytes;
  gFailWriteErr = err;
}
void FailRenameNumber(int n, int err) {
  gFailRenameAt = n;
  gFailRenameErr = err;
  gRenames = 0;
}
void UseNameSuffixes(std::vector<std::string> suffixes) {
  gNextSuffixes = std::move(suffixes);
}
}  // namespace atomic_file_testing

AtomicFile::AtomicFile(std::string target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
  if (!committed_) Discard();
  if (dirFd_ >= 0) ::close(dirFd_);
}

// Only the first failure's message and errno are kept; later failures just leave failed_ set.
bool AtomicFile::Fail(const std::string& what, int err) {
  if (!failed_) {
    error_ = what + ": " + std::strerror(err);
    errno_ = err;
  }
  failed_ = true;
  return false;
}

void AtomicFile::CloseFd() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool AtomicFile::Open() {
  // A second Open while the file is open, or after a commit, is refused with EBUSY.
  if (fd_ >= 0 || committed_) return Fail("cannot write \"" + target_ + "\"", EBUSY);
  const std::string cannot = "cannot write \"" + target_ + "\"";
  if (target_.empty() || target_.back() == '/') {
    openFailed_ = true;
    return Fail(cannot, EISDIR);
  }
  SplitPath(target_, dir_, name_);
  if (name_ == "." || name_ == "..") {
    openFailed_ = true;
    return Fail(cannot, EISDIR);
  }
  mode_t mode = NewFileMode();
  struct stat st {};
  // lstat does not follow a symlink at the target, so the link itself is replaced and the new file
  // keeps the umask mode.
  if (::lstat(target_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      openFailed_ = true;
      return Fail(cannot, EISDIR);
    }
    if (S_ISREG(st.st_mode)) {
      if (::access(target_.c_str(), W_OK) != 0) {
        openFailed_ = true;
        return Fail(cannot, errno);
      }
      // The replacement takes all permission bits of the file it replaces, including setuid,
      // setgid and sticky.
      mode = st.st_mode & 07777;
    } else if (!S_ISLNK(st.st_mode)) {
      // A device or a pipe cannot be replaced by a file without surprising someone.
      openFailed_ = true;
      error_ = cannot + ": not a regular file";
      errno_ = EINVAL;
      failed_ = true;
      return false;
    }
  }
  // Every later name is resolved relative to this descriptor, so the temporary, the backups and
  // the target all stay in one folder.
  dirFd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd_ < 0) {
    openFailed_ = true;
    return Fail(cannot, errno);
  }
#ifdef O_TMPFILE
  // An unnamed file is given its name through /proc (linkat with AT_EMPTY_PATH needs a
  // capability): without /proc the named way is the only one.
  if (!gForceNamed && ::access("/proc/self/fd", X_OK) == 0) {
    fd_ = ::openat(dirFd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode_t(0600));
    if (fd_ >= 0) {
      unnamed_ = true;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) {
      openFailed_ = true;
      return Fail(cannot, errno);
    }
  }
#endif
  // Runs only when no unnamed file was made, and retries only on a name clash.
  for (int attempt = 0; fd_ < 0 && attempt < kNameAttempts; ++attempt) {
    std::string name = RandomName(name_, ".part-");
    // O_EXCL with O_NOFOLLOW makes an existing name, or a symlink planted there, fail with EEXIST
    // instead of being opened.
    fd_ = ::openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(0600));
    if (fd_ >= 0) {
      tempName_ = name;
    } else if (errno != EEXIST) {
      break;
    }
  }
  if (fd_ < 0) {
    openFailed_ = true;
    return Fail(cannot, errno);
  }
  // Set the mode exactly (the creation mode is cut by the umask; a replaced file keeps its own).
  ::fchmod(fd_, mode);
  return true;
}

// Writes at pos_ + done rather than at the descriptor's offset, so bytes after a Seek land where
// Seek put them; short writes loop and EINTR retries.
bool AtomicFile::Flush() {
  if (failed_ || fd_ < 0) return false;
  std::size_t done = 0;
  while (done < buffer_.size()) {
    std::size_t want = buffer_.size() - done;
    if (gFailWriteErr != 0) {
      if (gWrittenInProcess >= gFailAfter) {
        buffer_.clear();
        return Fail("cannot write \"" + target_ + "\"", gFailWriteErr);
      }
      // With the fault on, each write is cut to end exactly at the limit, so the next pass fails
      // there.
      want = std::size_t(std::min<std::uint64_t>(want, gFailAfter - gWrittenInProcess));
    }
    ssize_t n = ::pwrite(fd_, buffer_.data() + done, want, off_t(pos_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      buffer_.clear();
      return Fail("cannot write \"" + target_ + "\"", errno);
    }
    done += std::size_t(n);
    gWrittenInProcess += std::uint64_t(n);
  }
  // pos_ advances by what was buffered, which keeps Tell() = pos_ + buffer size continuous.
  pos_ += buffer_.size();
  buffer_.clear();
  return true;
}

bool AtomicFile::Write(std::string_view bytes) {
  if (failed_ || fd_ < 0 || finished_) return false;
  buffer_.append(bytes);
  if (buffer_.size() >= kBufferLimit) return Flush();
  return true;
}

// Buffered bytes are flushed at the old position first: after writing 100 bytes, Seek(0) and an
// 8-byte Write overwrite bytes 0 to 7, and Tell() gives 8.
bool AtomicFile::Seek(std::uint64_t offset) {
  if (!Flush()) return false;
  pos_ = offset;
  return true;
}

// A repeated call only reports whether anything failed since.
bool AtomicFile::Finish() {
  if (finished_) return !failed_;
  if (failed_ || fd_ < 0) return false;
  if (!Flush()) return false;
  // EINVAL and EROFS from fsync mean this file cannot be synced, which is not counted as failure.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS)
    return Fail("cannot write \"" + target_ + "\"", errno);
  finished_ = true;
  return true;
}

bool AtomicFile::NameTemporary() {
  if (!unnamed_) return true;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd_);
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string name = RandomName(name_, ".part-");
    // linkat never follows a link planted at the new name: it fails with EEXIST.
    int r = ::linkat(fd_, "", dirFd_, name.c_str(), AT_EMPTY_PATH);
    // The fallback links the file that the /proc descriptor link refers to.
    if (r != 0 && (errno == ENOENT || errno == EPERM))  // AT_EMPTY_PATH needs a capability
      r = ::linkat(AT_FDCWD, proc.c_str(), dirFd_, name.c_str(), AT_SYMLINK_FOLLOW);
    if (r == 0) {
      tempName_ = name;
      unnamed_ = false;
      return true;
    }
    if (errno != EEXIST) break;
  }
  return Fail("cannot write \"" + target_ + "\"", errno);
}

bool AtomicFile::Commit() {
  if (committed_) return true;
  if (!Finish() || !NameTemporary()) return false;
  CloseFd();
  // On failure tempName_ stays set, so Discard or the destructor removes the temporary and the
  // target is untouched.
  if (Rename(dirFd_, tempName_, name_) != 0) return Fail("cannot replace \"" + target_ + "\"", errno);
  committed_ = true;
  tempName_.clear();
  SyncFolder(dirFd_);
  return true;
}

// An unnamed temporary vanishes on close; a named one is unlinked, but only before a commit.
void AtomicFile::Discard() {
  CloseFd();
  if (!tempName_.empty() && !committed_ && dirFd_ >= 0) ::unlinkat(dirFd_, tempName_.c_str(), 0);
  tempName_.clear();
  unnamed_ = false;
  buffer_.clear();
}

bool AtomicFile::CommitAll(std::span<AtomicFile* const> files, std::string& error) {
  auto discardAll = [&](const AtomicFile& culprit) {
    error = culprit.Error();
    for (AtomicFile* g : files) g->Discard();
    return false;
  };
  // All files are finished and named before any target is touched, so a write or sync failure
  // leaves every target as it was.
  for (AtomicFile* f : files)
    if (!f->Finish() || !f->NameTemporary()) return discardAll(*f);
  for (AtomicFile* f : files) f->CloseFd();

  // Keep the old files aside: a hard link leaves the target in place until its rename.
  struct Backup {
    std::string name;
    bool moved = false;  // renamed away (no hard links here): the target is missing meanwhile
  };
  std::vector<Backup> backups(files.size());
  // Files with index below `replaced` already have their new file in place. With three files and
  // the second rename failing, restore(1) renames file 0's backup back, drops the backup link of
  // files 1 and 2 (or moves a renamed-away one back) and discards every temporary.
  auto restore = [&](std::size_t replaced) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      AtomicFile& f = *files[i];
      Backup& b = backups[i];
      if (!b.name.empty() && (i < replaced || b.moved)) {
        Rename(f.dirFd_, b.name, f.name_);
      } else if (b.name.empty() && i < replaced) {
        ::unlinkat(f.dirFd_, f.name_.c_str(), 0);
      } else if (!b.name.empty()) {
        ::unlinkat(f.dirFd_, b.name.c_str(), 0);
      }
      f.committed_ = false;
      f.Discard();
    }
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    AtomicFile& f = *files[i];
    struct stat st {};
    // A target that does not exist gets no backup, which restore reads as "had no old file".
    if (::fstatat(f.dirFd_, f.name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    int err = 0;
    // Something other than a file took the name since Open: nothing is replaced.
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
      f.Fail("cannot replace \"" + f.target_ + "\"", S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
      error = f.Error();
      restore(0);
      return false;
    }
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      std::string name = RandomName(f.name_, ".old-");
      if (::linkat(f.dirFd_, f.name_.c_str(), f.dirFd_, name.c_str(), 0) == 0) {
        backups[i].name = name;
        break;
      }
      err = errno;
      if (err == EEXIST) continue;
      // Where hard links are refused, the target is renamed away instead; its name stays empty
      // until the new file arrives, hence moved.
      if ((err == EPERM || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS) &&
          Rename(f.dirFd_, f.name_, name) == 0) {
        backups[i] = {name, true};
        break;
      }
      err = errno;
      break;
    }
    // Neither a link nor a rename worked: restore(0) undoes the backups made for earlier files.
    if (backups[i].name.empty()) {
      f.Fail("cannot keep the old \"" + f.target_ + "\"", err ? err : EEXIST);
      error = f.Error();
      restore(0);
      return false;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    AtomicFile& f = *files[i];
    if (Rename(f.dirFd_, f.tempName_, f.name_) != 0) {
      f.Fail("cannot replace \"" + f.target_ + "\"", errno);
      error = f.Error();
      restore(i);
      // The folders are synced after the rollback so that the restored names last.
      for (AtomicFile* g : files) SyncFolder(g->dirFd_);
      return false;
    }
    f.committed_ = true;
    f.tempName_.clear();
    // The target name is occupied again, so restore decides by index alone.
    backups[i].moved = false;  // the target is there again
  }
  // Backups are removed only after every folder sync, so a crash before this leaves the old files
  // under their ".old-" names.
  for (AtomicFile* f : files) SyncFolder(f->dirFd_);
  for (std::size_t i = 0; i < files.size(); ++i)
    if (!backups[i].name.empty()) ::unlinkat(files[i]->dirFd_, backups[i].name.c_str(), 0);
  return true;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  // A bare file name has an empty parent, so no folder is made; the error_code overload reports
  // instead of throwing.
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (ec) {
    if (error) *error = "cannot create the folder \"" + parent.string() + "\": " + ec.message();
    return false;
  }
  AtomicFile f(path);
  // On any failure the destructor of f discards the temporary, leaving the target as it was.
  if (f.Open() && f.Write(bytes) && f.Commit()) return true;
  if (error) *error = f.Error();
  return false;
}

}  // namespace vesk
