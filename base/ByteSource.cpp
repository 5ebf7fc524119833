#include "base/ByteSource.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <new>

namespace vesk {
namespace {

class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> d) : data_(std::move(d)) {}
  std::span<const std::uint8_t> bytes() const override { return data_; }

 private:
  std::vector<std::uint8_t> data_;
};

class ViewSource : public ByteSource {
 public:
  explicit ViewSource(std::span<const std::uint8_t> d) : data_(d) {}
  std::span<const std::uint8_t> bytes() const override { return data_; }

 private:
  std::span<const std::uint8_t> data_;
};

// --- mappings guarded against files that shrink while they are read ---------------------------
//
// Touching a mapped page past the end of a file that was truncated raises SIGBUS. The handler
// looks the address up among our mappings; for one of them it maps zero pages over the rest of
// that mapping, marks it damaged and returns, so the read goes on with zeros. Any other SIGBUS
// goes to the handler that was there before (or kills the program as it would have).

struct GuardSlot {
  std::atomic<int> state{0};  // kFree, kBusy (being set up or taken down), kGuarded
  std::atomic<std::uintptr_t> begin{0}, end{0};
  std::atomic<bool> damaged{false};
};
constexpr int kFree = 0, kBusy = 1, kGuarded = 2;
// Readers keep no file open between reads: a handful of mappings live at a time.
constexpr int kGuardSlots = 64;
GuardSlot gSlots[kGuardSlots];
struct sigaction gPrevious {};
std::uintptr_t gPageSize = 4096;

void OnBusError(int sig, siginfo_t* info, void* context) {
  const auto addr = reinterpret_cast<std::uintptr_t>(info->si_addr);
  for (GuardSlot& s : gSlots) {
    if (s.state.load(std::memory_order_acquire) != kGuarded) continue;
    const std::uintptr_t begin = s.begin.load(std::memory_order_relaxed),
                         end = s.end.load(std::memory_order_relaxed);
    if (addr < begin || addr >= end) continue;
    const std::uintptr_t page = addr & ~(gPageSize - 1);
    void* zeros = mmap(reinterpret_cast<void*>(page), end - page, PROT_READ,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    if (zeros == MAP_FAILED) break;
    s.damaged.store(true, std::memory_order_release);
    return;  // the access is made again and reads zeros
  }
  if ((gPrevious.sa_flags & SA_SIGINFO) != 0 && gPrevious.sa_sigaction != nullptr) {
    gPrevious.sa_sigaction(sig, info, context);
    return;
  }
  if ((gPrevious.sa_flags & SA_SIGINFO) == 0 && gPrevious.sa_handler != SIG_DFL &&
      gPrevious.sa_handler != SIG_IGN) {
    gPrevious.sa_handler(sig);
    return;
  }
  // The default action: the access is made again and the signal ends the program.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  if (info->si_code <= 0) raise(sig);  // sent, not raised by an access
}

bool InstallGuard() {
  static const bool installed = [] {
    gPageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    struct sigaction act {};
    act.sa_sigaction = OnBusError;
    act.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    sigemptyset(&act.sa_mask);
    return sigaction(SIGBUS, &act, &gPrevious) == 0;
  }();
  return installed;
}

// The slot guarding [p, p + n), or -1 when none is free.
int Guard(void* p, std::size_t n) {
  if (!InstallGuard()) return -1;
  for (int i = 0; i < kGuardSlots; ++i) {
    int expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kBusy, std::memory_order_acquire)) continue;
    const auto begin = reinterpret_cast<std::uintptr_t>(p);
    gSlots[i].begin.store(begin, std::memory_order_relaxed);
    gSlots[i].end.store(begin + ((n + gPageSize - 1) & ~(gPageSize - 1)), std::memory_order_relaxed);
    gSlots[i].damaged.store(false, std::memory_order_relaxed);
    gSlots[i].state.store(kGuarded, std::memory_order_release);
    return i;
  }
  return -1;
}

// The whole file mapped read-only and guarded; the kernel reads it ahead as we walk through it.
// The file stays open so that a shrink that no read ran into is seen as well.
class MappedSource : public ByteSource {
 public:
  MappedSource(void* p, std::size_t n, int fd, int slot) : p_(p), n_(n), fd_(fd), slot_(slot) {}
  ~MappedSource() override {
    gSlots[slot_].state.store(kBusy, std::memory_order_release);
    munmap(p_, n_);
    gSlots[slot_].state.store(kFree, std::memory_order_release);
    ::close(fd_);
  }
  std::span<const std::uint8_t> bytes() const override { return {static_cast<const std::uint8_t*>(p_), n_}; }
  bool damaged() const override {
    if (gSlots[slot_].damaged.load(std::memory_order_acquire)) return true;
    struct stat st {};
    return fstat(fd_, &st) == 0 && std::uint64_t(st.st_size) < n_;
  }

 private:
  void* p_;
  std::size_t n_;
  int fd_;
  int slot_;
};

// A file read into memory (when no guard is free); damaged when it came out shorter than its
// size said.
class ReadSource : public MemorySource {
 public:
  ReadSource(std::vector<std::uint8_t> d, bool shortRead) : MemorySource(std::move(d)), short_(shortRead) {}
  bool damaged() const override { return short_; }

 private:
  bool short_;
};

// Null when the memory for it cannot be had.
std::unique_ptr<ByteSource> ReadWhole(int fd, std::size_t n) {
  std::vector<std::uint8_t> data;
  try {
    data.resize(n);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, data.data() + got, n - got, off_t(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += std::size_t(r);
  }
  data.resize(got);
  return std::make_unique<ReadSource>(std::move(data), got < n);
}

OpenError ErrorOf(int e) {
  if (e == ENOENT || e == ENOTDIR) return OpenError::NotFound;
  if (e == EACCES || e == EPERM) return OpenError::NoAccess;
  if (e == EISDIR) return OpenError::IsDirectory;
  return OpenError::Other;
}

// A regular file opened for reading, or -1 with the reason in `error` (and errno where the system
// gave one). Opening without O_NONBLOCK would wait forever for a writer on a FIFO before we
// could look at what the path is, so the type is checked first and blocking restored after.
int OpenRegular(const std::string& path, OpenError& error, struct stat& st) {
  error = OpenError::None;
  // A device is not even opened (opening some has effects); the fstat below settles a race.
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? OpenError::IsDirectory : OpenError::NotRegular;
    errno = 0;
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    error = ErrorOf(errno);
    return -1;
  }
  if (fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    error = OpenError::Other;
    errno = e;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    error = S_ISDIR(st.st_mode) ? OpenError::IsDirectory : OpenError::NotRegular;
    errno = 0;
    return -1;
  }
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int e = errno;
    ::close(fd);
    error = OpenError::Other;
    errno = e;
    return -1;
  }
  return fd;
}

DiskFileProvider gDisk;
FileProvider* gProvider = nullptr;

std::size_t LastSeparator(std::string_view path) {
  return path.find_last_of("/\\");
}

}  // namespace

std::unique_ptr<ByteSource> ByteSource::FromMemory(std::vector<std::uint8_t> data) {
  return std::make_unique<MemorySource>(std::move(data));
}
std::unique_ptr<ByteSource> ByteSource::FromMemory(std::string_view data) {
  return FromMemory(std::vector<std::uint8_t>(data.begin(), data.end()));
}
std::unique_ptr<ByteSource> ByteSource::View(std::span<const std::uint8_t> data) {
  return std::make_unique<ViewSource>(data);
}

std::unique_ptr<ByteSource> DiskFileProvider::Open(const std::string& path, OpenError* error) const {
  if (error) *error = OpenError::None;
  struct stat st {};
  OpenError why = OpenError::None;
  const int fd = OpenRegular(path, why, st);
  if (fd < 0) {
    if (error) *error = why;
    return nullptr;
  }
  std::size_t n = std::size_t(st.st_size);
  if (n == 0) {
    ::close(fd);
    return ByteSource::FromMemory(std::vector<std::uint8_t>{});
  }
  void* p = mmap(nullptr, n, PROT_READ, MAP_PRIVATE, fd, 0);
  if (p == MAP_FAILED) {
    ::close(fd);
    if (error) *error = OpenError::Other;
    return nullptr;
  }
  const int slot = Guard(p, n);
  if (slot < 0) {
    munmap(p, n);
    auto whole = ReadWhole(fd, n);
    ::close(fd);
    if (!whole && error) *error = OpenError::Other;
    return whole;
  }
  madvise(p, n, MADV_SEQUENTIAL);
  return std::make_unique<MappedSource>(p, n, fd, slot);
}

std::optional<std::string> FileProblem(const std::string& path) {
  struct stat st {};
  OpenError why = OpenError::None;
  const int fd = OpenRegular(path, why, st);
  if (fd >= 0) {
    ::close(fd);
    return std::nullopt;
  }
  if (why == OpenError::IsDirectory) return "'" + path + "' is a directory";
  if (why == OpenError::NotRegular) return "'" + path + "' is not a regular file";
  const int e = errno;
  return "cannot open '" + path + "': " + (e != 0 ? std::strerror(e) : "unknown reason");
}

std::optional<std::string> DiskFileProvider::FindIgnoringCase(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return path;
  std::string folder(PathFolder(path));
  std::string name(PathFileName(path));
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  while (dirent* e = readdir(dir)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = folder + e->d_name;
      break;
    }
  }
  closedir(dir);
  return found;
}

std::optional<std::uint64_t> DiskFileProvider::FileSize(const std::string& path) const {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return std::uint64_t(st.st_size);
}

std::unique_ptr<ByteSource> MemoryFileProvider::Open(const std::string& path, OpenError* error) const {
  auto it = files.find(path);
  if (it == files.end()) {
    if (error) *error = OpenError::NotFound;
    return nullptr;
  }
  if (error) *error = OpenError::None;
  return ByteSource::View(it->second);
}

std::optional<std::string> MemoryFileProvider::FindIgnoringCase(const std::string& path) const {
  if (files.count(path)) return path;
  for (const auto& [p, content] : files) {
    if (p.size() == path.size() && strncasecmp(p.c_str(), path.c_str(), p.size()) == 0) return p;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> MemoryFileProvider::FileSize(const std::string& path) const {
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second.size();
}

FileProvider& CurrentFileProvider() {
  return gProvider ? *gProvider : gDisk;
}
void SetFileProvider(FileProvider* p) {
  gProvider = p;
}

ScopedFileProvider::ScopedFileProvider(FileProvider& p) : previous_(gProvider) {
  gProvider = &p;
}
ScopedFileProvider::~ScopedFileProvider() {
  gProvider = previous_;
}

std::string_view PathFolder(std::string_view path) {
  std::size_t s = LastSeparator(path);
  return s == std::string_view::npos ? std::string_view{} : path.substr(0, s + 1);
}

std::string_view PathFileName(std::string_view path) {
  std::size_t s = LastSeparator(path);
  return s == std::string_view::npos ? path : path.substr(s + 1);
}

std::string_view PathStem(std::string_view path) {
  std::string_view name = PathFileName(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

std::string_view PathExtension(std::string_view path) {
  std::string_view name = PathFileName(path);
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string ReplaceExtension(std::string_view path, std::string_view ext) {
  std::string_view name = PathFileName(path);
  std::size_t dot = name.rfind('.');
  std::size_t cut = dot == std::string_view::npos ? path.size() : path.size() - name.size() + dot;
  return std::string(path.substr(0, cut)) + std::string(ext);
}

}  // namespace vesk
