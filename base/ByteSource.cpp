#include "base/ByteSource.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The whole file mapped read-only; the kernel reads it ahead as we walk through it.
class MappedSource : public ByteSource {
 public:
  MappedSource(void* p, std::size_t n) : p_(p), n_(n) {}
  ~MappedSource() override {
    if (p_) munmap(p_, n_);
  }
  std::span<const std::uint8_t> bytes() const override { return {static_cast<const std::uint8_t*>(p_), n_}; }

 private:
  void* p_;
  std::size_t n_;
};

OpenError ErrorOf(int e) {
  if (e == ENOENT || e == ENOTDIR) return OpenError::NotFound;
  if (e == EACCES || e == EPERM) return OpenError::NoAccess;
  return OpenError::Other;
}

DiskFileProvider gDisk;
FileProvider* gProvider = nullptr;

std::size_t LastSeparator(std::string_view path) { return path.find_last_of("/\\"); }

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
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = ErrorOf(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    if (error) *error = OpenError::Other;
    return nullptr;
  }
  std::size_t n = std::size_t(st.st_size);
  if (n == 0) {
    ::close(fd);
    return ByteSource::FromMemory(std::vector<std::uint8_t>{});
  }
  void* p = mmap(nullptr, n, PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) {
    if (error) *error = OpenError::Other;
    return nullptr;
  }
  madvise(p, n, MADV_SEQUENTIAL);
  return std::make_unique<MappedSource>(p, n);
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

FileProvider& CurrentFileProvider() { return gProvider ? *gProvider : gDisk; }
void SetFileProvider(FileProvider* p) { gProvider = p; }

ScopedFileProvider::ScopedFileProvider(FileProvider& p) : previous_(gProvider) { gProvider = &p; }
ScopedFileProvider::~ScopedFileProvider() { gProvider = previous_; }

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
