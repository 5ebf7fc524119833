#pragma once
// Where a reader's bytes come from: a file mapped into memory or a buffer in memory. Readers
// parse spans of bytes, so tests and fuzzers drive them without disk files, and a large file is
// read once, straight from the page cache, without a copy.
//
// A simulation may truncate a file while we read it. The mapping is guarded: a read past the
// new end finds zeros instead of killing the program, and the source says it is damaged; a
// reader checks damaged() after reading and then uses nothing of what it read.
//
//   auto src = CurrentFileProvider().Open("/data/case1.pl4");   // null when it cannot be opened
//   std::span<const std::uint8_t> b = src->bytes();
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vesk {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::span<const std::uint8_t> bytes() const = 0;
  std::size_t size() const { return bytes().size(); }
  std::string_view text() const {
    auto b = bytes();
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  // True once the file behind the bytes shrank while they were being read: bytes past its new
  // end read as zeros.
  virtual bool damaged() const { return false; }

  // A copy of `data` held in memory.
  static std::unique_ptr<ByteSource> FromMemory(std::vector<std::uint8_t> data);
  static std::unique_ptr<ByteSource> FromMemory(std::string_view data);
  // A view of bytes owned elsewhere (must outlive the source).
  static std::unique_ptr<ByteSource> View(std::span<const std::uint8_t> data);
};

// Why a file could not be opened.
enum class OpenError { None, NotFound, NoAccess, IsDirectory, NotRegular, Other };

// Why the file at `path` cannot be read as a whole, in one line with the path ("'x' is a directory",
// "'x' is not a regular file", "cannot open 'x': <the system's reason>"), or nothing when it is a
// regular file that can be opened. Never blocks: a FIFO or a device is only looked at.
std::optional<std::string> FileProblem(const std::string& path);

// Opens files by path. The disk provider is the default; tests install a MemoryFileProvider.
class FileProvider {
 public:
  virtual ~FileProvider() = default;
  // The whole file, or null (with the reason in `error` when given).
  virtual std::unique_ptr<ByteSource> Open(const std::string& path, OpenError* error = nullptr) const = 0;
  // The path of an existing file whose name equals that of `path` without regard to case (the
  // exact path first), or nothing.
  virtual std::optional<std::string> FindIgnoringCase(const std::string& path) const = 0;
  // Size of the file, or nothing when it cannot be read.
  virtual std::optional<std::uint64_t> FileSize(const std::string& path) const = 0;
};

class DiskFileProvider : public FileProvider {
 public:
  std::unique_ptr<ByteSource> Open(const std::string& path, OpenError* error = nullptr) const override;
  std::optional<std::string> FindIgnoringCase(const std::string& path) const override;
  std::optional<std::uint64_t> FileSize(const std::string& path) const override;
};

// Files held in memory under their paths (for tests and fuzzers).
class MemoryFileProvider : public FileProvider {
 public:
  std::map<std::string, std::vector<std::uint8_t>> files;

  void Put(const std::string& path, std::string_view content) {
    files[path] = std::vector<std::uint8_t>(content.begin(), content.end());
  }
  void Put(const std::string& path, std::vector<std::uint8_t> content) { files[path] = std::move(content); }

  std::unique_ptr<ByteSource> Open(const std::string& path, OpenError* error = nullptr) const override;
  std::optional<std::string> FindIgnoringCase(const std::string& path) const override;
  std::optional<std::uint64_t> FileSize(const std::string& path) const override;
};

// The provider in force (the disk unless one was installed).
FileProvider& CurrentFileProvider();
// Installs `p` (not owned); nullptr restores the disk.
void SetFileProvider(FileProvider* p);

class ScopedFileProvider {
 public:
  explicit ScopedFileProvider(FileProvider& p);
  ~ScopedFileProvider();
  ScopedFileProvider(const ScopedFileProvider&) = delete;
  ScopedFileProvider& operator=(const ScopedFileProvider&) = delete;

 private:
  FileProvider* previous_;
};

// Little helpers on paths (both '/' and '\\' separate folders).
std::string_view PathFolder(std::string_view path);     // up to and including the last separator
std::string_view PathFileName(std::string_view path);   // after the last separator
std::string_view PathStem(std::string_view path);       // file name without its extension
std::string_view PathExtension(std::string_view path);  // from the last '.' of the file name, or empty
// The path with everything from the last '.' of its file name replaced by `ext` (".dat").
std::string ReplaceExtension(std::string_view path, std::string_view ext);

}  // namespace vesk
