// Disk files that shrink while they are read (a simulation restarting while the viewer loads or
// refreshes its output): the read fails with a message, and the stack keeps every curve it had
// with the data it had.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ReaderTestUtil.h"
#include "base/ByteSource.h"
#include "common/TestPaths.h"
#include "vesk32/readers/DataFile.h"
#include "vesk32/readers/ReaderText.h"

namespace vesk {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Curves;

// A folder of its own under the system's temporary folder, removed afterwards.
struct TempFolder {
  fs::path dir;
  TempFolder() {
    dir = fs::temp_directory_path() / ("vesk-changing-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return p.string();
  }
  std::string Write(const std::string& name, const std::string& text) const {
    return Write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }
};

// The disk, except that the `when`-th opening of `target` truncates the file to `size` bytes
// right after it was mapped: the reader then runs into the end of the file while it reads.
class TruncatingDisk : public FileProvider {
 public:
  std::string target;
  int when = 0;
  std::uint64_t size = 0;
  mutable int opened = 0;

  std::unique_ptr<ByteSource> Open(const std::string& path, OpenError* error = nullptr) const override {
    auto src = disk_.Open(path, error);
    if (src && path == target && ++opened == when) {
      EXPECT_EQ(::truncate(path.c_str(), off_t(size)), 0);
    }
    return src;
  }
  std::optional<std::string> FindIgnoringCase(const std::string& path) const override {
    return disk_.FindIgnoringCase(path);
  }
  std::optional<std::uint64_t> FileSize(const std::string& path) const override {
    return disk_.FileSize(path);
  }

 private:
  DiskFileProvider disk_;
};

bool SaysChanged(const RecordingMessenger& m, const std::string& path) {
  for (const auto& t : m.Texts())
    if (t == FileChangedText(path)) return true;
  return false;
}

// Sum of every byte: makes the reader touch each page.
std::uint64_t TouchAll(const ByteSource& src) {
  std::uint64_t sum = 0;
  for (std::uint8_t b : src.bytes()) sum += b;
  return sum;
}

TEST(ChangingFile, AMappingTruncatedUnderTheReaderReadsZerosAndSaysSo) {
  TempFolder tmp;
  const long page = sysconf(_SC_PAGESIZE);
  const std::string path = tmp.Write("big.bin", std::vector<std::uint8_t>(std::size_t(page) * 8 + 100, 1));
  DiskFileProvider disk;

  auto untouched = disk.Open(path);
  ASSERT_NE(untouched, nullptr);
  EXPECT_EQ(TouchAll(*untouched), std::uint64_t(page) * 8 + 100);
  EXPECT_FALSE(untouched->damaged());
  untouched.reset();

  auto src = disk.Open(path);
  ASSERT_NE(src, nullptr);
  const std::uint8_t first = src->bytes()[0];  // the first page is in memory before the cut
  ASSERT_EQ(::truncate(path.c_str(), page + 10), 0);
  // The pages still in the file read as they are; those past the new end as zeros.
  EXPECT_EQ(TouchAll(*src), std::uint64_t(page) + 10);
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(src->damaged());
  EXPECT_EQ(src->size(), std::size_t(page) * 8 + 100);

  // A shrink that no read ran into is seen as well.
  const std::string other = tmp.Write("other.bin", std::vector<std::uint8_t>(std::size_t(page) * 2, 2));
  auto quiet = disk.Open(other);
  ASSERT_NE(quiet, nullptr);
  ASSERT_EQ(::truncate(other.c_str(), 10), 0);
  EXPECT_TRUE(quiet->damaged());

  // Many sources at once, some damaged, each knows its own state.
  std::vector<std::unique_ptr<ByteSource>> many;
  std::vector<std::string> paths;
  for (int i = 0; i < 80; ++i) {
    paths.push_back(tmp.Write("m" + std::to_string(i), std::vector<std::uint8_t>(std::size_t(page) * 2, 3)));
    many.push_back(disk.Open(paths.back()));
    ASSERT_NE(many.back(), nullptr);
  }
  for (int i = 0; i < 80; i += 3) ASSERT_EQ(::truncate(paths[std::size_t(i)].c_str(), 0), 0);
  const std::uint64_t whole = std::uint64_t(page) * 2 * 3;
  for (int i = 0; i < 80; ++i) {
    // Either the bytes are all there as they were, or the source says they are not.
    const ByteSource& m = *many[std::size_t(i)];
    const std::uint64_t sum = TouchAll(m);
    if (i % 3 != 0) {
      EXPECT_FALSE(m.damaged()) << i;
    }
    EXPECT_TRUE(sum == whole || (m.damaged() && sum < whole)) << i;
  }
  EXPECT_TRUE(many[0]->damaged());
}

TEST(ChangingFile, ABusErrorOutsideOurMappingsStillEndsTheProgram) {
  TempFolder tmp;
  const long page = sysconf(_SC_PAGESIZE);
  const std::string path = tmp.Write("foreign.bin", std::vector<std::uint8_t>(std::size_t(page) * 4, 1));
  // Our handler is in place once any file was opened.
  DiskFileProvider disk;
  ASSERT_NE(disk.Open(path), nullptr);
  EXPECT_DEATH(
      {
        const int fd = ::open(path.c_str(), O_RDONLY);
        auto* p = static_cast<volatile std::uint8_t*>(
            mmap(nullptr, std::size_t(page) * 4, PROT_READ, MAP_PRIVATE, fd, 0));
        if (::ftruncate(::open(path.c_str(), O_RDWR), 0) != 0) std::abort();
        std::printf("%d\n", int(p[page * 2]));  // past the end of the file
        std::exit(0);
      },
      "");
}

// An EMTDC run of four channels in one .out file of `steps` lines (value of channel n at step
// r: n * 100 + r).
std::string EmtdcInf() {
  std::string s;
  for (int n = 1; n <= 4; ++n)
    s += "PGB(" + std::to_string(n) + ")  Output  Desc=\"ch" + std::to_string(n) +
         "\"  Group=\"G\"  Max=1  Min=-1\n";
  return s;
}
std::string EmtdcOut(int steps) {
  std::string s = "  Title line\n";
  for (int r = 0; r < steps; ++r) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %.6E", r * 1e-3);
    s += buf;
    for (int n = 1; n <= 4; ++n) {
      std::snprintf(buf, sizeof buf, "  %.6E", double(n * 100 + r));
      s += buf;
    }
    s += "\n";
  }
  return s;
}

TEST(ChangingFile, EmtdcLoadAndRefreshOfAnOutputCutWhileItIsRead) {
  TempFolder tmp;
  const std::string inf = tmp.Write("run.inf", EmtdcInf());
  const std::string out = tmp.Write("run_01.out", EmtdcOut(5000));
  TruncatingDisk disk;
  ScopedFileProvider scope(disk);
  test::DiskWorld w;

  // A first load that nothing disturbs.
  ASSERT_NE(w.ws.OpenPath(inf, nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 4);
  ASSERT_TRUE(w.messenger.messages.empty());
  const std::uint32_t points = Curves(w.ws)[0]->pointCount;
  ASSERT_EQ(points, 5000u);

  // The run starts again while the curves are refreshed: the .out is cut under the read.
  disk.target = out;
  disk.when = 1;
  disk.size = 4096;
  EXPECT_EQ(w.ws.RefreshFromDisk(), 0);
  EXPECT_TRUE(SaysChanged(w.messenger, out)) << w.messenger.Texts()[0];
  EXPECT_EQ(w.messenger.messages.size(), 1u);  // not also "No data was refreshed" with the file types
  auto curves = Curves(w.ws);
  ASSERT_EQ(curves.size(), 4u);
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(curves[std::size_t(n)]->pointCount, points);
    EXPECT_FLOAT_EQ(curves[std::size_t(n)]->y->samples[4999], float((n + 1) * 100 + 4999));
  }

  // The same during a load of another copy: nothing is added.
  const std::string inf2 = tmp.Write("again.inf", EmtdcInf());
  const std::string out2 = tmp.Write("again_01.out", EmtdcOut(5000));
  w.messenger.messages.clear();
  disk.target = out2;
  disk.opened = 0;
  ASSERT_NE(w.ws.OpenPath(inf2, nullptr), nullptr);
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  EXPECT_TRUE(SaysChanged(w.messenger, out2));
  EXPECT_EQ(Curves(w.ws).size(), 4u);
}

TEST(ChangingFile, ComtradeDataCutWhileItIsReadAndSingleFileCutAfterItsCatalogue) {
  TempFolder tmp;
  // 1999 BINARY, two analog channels, 20000 samples.
  const int samples = 20000;
  std::string cfg =
      "ST,1,1999\n2,2A,0D\n1,Ia,A,,A,1,0,0,-32767,32767,1,1,P\n2,Ib,B,,A,1,0,0,-32767,32767,1,1,P\n"
      "50\n1\n1000," +
      std::to_string(samples) + "\n01/02/2020,10:00:00.0\n01/02/2020,10:00:00.0\nBINARY\n1\n";
  Bytes dat;
  for (int k = 0; k < samples; ++k) dat.u32(std::uint32_t(k + 1)).u32(0).i16(std::int16_t(k % 1000)).i16(7);
  const std::string cfgPath = tmp.Write("rec.cfg", cfg);
  const std::string datPath = tmp.Write("rec.dat", dat.b);
  TruncatingDisk disk;
  ScopedFileProvider scope(disk);
  test::DiskWorld w;
  ASSERT_NE(w.ws.OpenPath(cfgPath, nullptr), nullptr);
  ASSERT_EQ(w.ws.LoadCurrent(), 2);
  ASSERT_EQ(Curves(w.ws)[0]->pointCount, std::uint32_t(samples));

  // The data file is cut while it is read: no question about a short file, no curves.
  const std::string cfg2 = tmp.Write("rec2.cfg", cfg);
  const std::string dat2 = tmp.Write("rec2.dat", dat.b);
  disk.target = dat2;
  disk.when = 1;
  disk.size = 100;
  ASSERT_NE(w.ws.OpenPath(cfg2, nullptr), nullptr);
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  ASSERT_EQ(w.messenger.messages.size(), 1u) << w.messenger.Texts()[0];
  EXPECT_TRUE(SaysChanged(w.messenger, dat2));
  EXPECT_EQ(Curves(w.ws).size(), 2u);

  // A single-file record shortened between its catalogue and the load.
  Bytes cff;
  cff.raw("--- file type: CFG ---\n" + cfg + "--- file type: DAT BINARY: " + std::to_string(dat.size()) +
          " ---\n");
  cff.b.insert(cff.b.end(), dat.b.begin(), dat.b.end());
  const std::string cffPath = tmp.Write("one.cff", cff.b);
  w.messenger.messages.clear();
  ASSERT_NE(w.ws.OpenPath(cffPath, nullptr), nullptr);
  ASSERT_EQ(::truncate(cffPath.c_str(), off_t(cff.size() / 2)), 0);
  EXPECT_EQ(w.ws.LoadCurrent(), 0);
  EXPECT_TRUE(SaysChanged(w.messenger, cffPath));
  EXPECT_EQ(Curves(w.ws).size(), 2u);
}

TEST(ChangingFile, PlotFileCutBetweenCatalogueAndLoadDuringLoadAndDuringRefresh) {
  VESK_REQUIRE_SHARED_TESTDATA();
  TempFolder tmp;
  const fs::path real = test::SharedTestData() / "pl4" / "readpl4_ex.pl4";
  const auto realSize = fs::file_size(real);
  auto copy = [&](const std::string& name) {
    const fs::path p = tmp.dir / name;
    fs::copy_file(real, p);
    return p.string();
  };
  TruncatingDisk disk;
  ScopedFileProvider scope(disk);
  test::DiskWorld w;
  const std::string a = copy("a.pl4");
  ASSERT_NE(w.ws.OpenPath(a, nullptr), nullptr);
  const int loaded = w.ws.LoadCurrent();
  ASSERT_EQ(loaded, 11);
  ASSERT_TRUE(w.messenger.messages.empty());
  auto before = Curves(w.ws);
  const std::uint32_t points = before[0]->pointCount;
  const float last = before[3]->y->samples[points - 1];

  struct Case {
    const char* what;
    int when;      // which opening of the file cuts it (0: cut by hand between catalogue and load)
    bool refresh;  // refresh the curves of a.pl4 rather than load b.pl4
  } cases[] = {
      {"between catalogue and load", 0, false},
      {"while the catalogue is read", 2, false},  // the first opening only checks that the file is there
      {"while the load reads the records", 3, false},
      {"while a refresh reads the records", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w.messenger.messages.clear();
    const std::string path = c.refresh ? a : copy(std::string("b") + std::to_string(c.when) + ".pl4");
    if (c.refresh) {
      fs::remove(a);
      fs::copy_file(real, a);
    }
    disk.target = path;
    disk.opened = 0;
    disk.when = c.when;
    disk.size = realSize / 3;
    if (c.refresh) {
      EXPECT_EQ(w.ws.RefreshFromDisk(), 0);
      EXPECT_EQ(w.messenger.messages.size(), 1u);
    } else {
      int status = 0;
      DataFile* r = w.ws.OpenPath(path, &status);
      if (c.when == 2) {
        // The catalogue is refused (the frame reports the status); the previous reader stays.
        EXPECT_EQ(r, nullptr);
        EXPECT_EQ(status, kReaderFileChanged);
        Workspace::ReportOpenStatus(status, path);
        EXPECT_NE(w.ws.current()->path, path);
      } else {
        ASSERT_NE(r, nullptr);
        if (c.when == 0) {
          ASSERT_EQ(::truncate(path.c_str(), off_t(realSize / 3)), 0);
        }
        EXPECT_EQ(w.ws.LoadCurrent(), 0);
      }
    }
    EXPECT_TRUE(SaysChanged(w.messenger, path))
        << (w.messenger.messages.empty() ? "" : w.messenger.Texts()[0]);
    auto now = Curves(w.ws);
    ASSERT_EQ(now.size(), std::size_t(loaded));
    EXPECT_EQ(now[3]->pointCount, points);
    EXPECT_EQ(now[3]->y->samples[points - 1], last);
  }
}

}  // namespace
}  // namespace vesk
