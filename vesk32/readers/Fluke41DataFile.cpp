/*
 * Reads Fluke 41 capture files. Such a file is a 22-byte header tagged "FLUKE41", then records
 * ended by one of type 0 or by the end of the file. A STORED record holds two sampled waveforms; a
 * CALCULATED record holds one period of voltage, current and power, plus their harmonic spectra.
 * ReadCatalog walks the records once, bounds-checking every length, and keeps each record's
 * offset, names and capture number for the load dialog. LoadSelection reopens the file, walks it
 * again and compares it with the catalogue, builds the chosen curves in memory, checks the file
 * once more and only then adds them to the stack.
 */
#include "vesk32/readers/Fluke41DataFile.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

#include "base/Messenger.h"
#include "base/Utf8Text.h"
#include "vesk32/readers/BinaryFields.h"
#include "vesk32/readers/ReaderFactory.h"
#include "vesk32/readers/ReaderText.h"
#include "vesk32/readers/TextEncoding.h"
#include "vesk32/readers/Workspace.h"
#include "vesk32/stack/AxisUnit.h"
#include "vesk32/stack/CurveStack.h"
#include "vesk32/stack/SpectrumStackObject.h"
#include "vesk32/stack/WaveStackObject.h"

namespace vesk {
namespace {

// kFileHeader is both the smallest possible file and the value that Identify requires in the
// header's first u16.
constexpr std::size_t kFileHeader = 22, kRecordHeader = 8;
constexpr std::size_t kMaxCountedText = 127, kMaxName = 8;
constexpr std::uint16_t kQtyRealPower = 2125;
// Each STORED channel has 1024 samples, each CALCULATED wave has 128 points over one period, and
// each spectrum has 32 harmonics.
constexpr std::size_t kStoredSamples = 1024, kPeriodPoints = 128, kHarmonics = 32;

void ShowError(const std::string& text) {
  CurrentMessenger().Message(TextOf(kIdsTitle, "VESK"), text, MessageIcon::Exclamation);
}

std::string At(std::uint64_t offset) {
  return "byte " + std::to_string(offset);
}

// A text of `n` bytes up to its first NUL, as UTF-8 (Latin-1 when it is not).
std::string NameText(const std::uint8_t* p, std::size_t n) {
  // Stops at the first NUL or after `n` bytes, so a name that fills its slot needs no terminator.
  std::size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  std::string_view raw(reinterpret_cast<const char*>(p), len);
  // Bytes that are not valid UTF-8 are taken as Latin-1, where every byte maps to a character, so
  // any name converts.
  return IsValidUtf8(raw) ? std::string(raw) : ToUtf8(raw, TextEncoding::Latin1);
}

// `text` right-aligned in `width` characters, as "%8s" shows it.
std::string PadLeft(const std::string& text, std::size_t width) {
  // Counts characters rather than bytes, so a Latin-1 name turned into two-byte UTF-8 still lines
  // up; a longer text is not cut.
  const std::size_t chars = Utf8Length(text);
  return std::string(chars < width ? width - chars : 0, ' ') + text;
}

// Steps over the trailing data of a record: counted texts (a u16 length of at most 127 and the
// characters) and fixed runs of bytes. Each step checks that it stays within the file.
class TrailWalker {
 public:
  TrailWalker(std::span<const std::uint8_t> b, std::uint64_t pos) : b_(b), pos_(pos) {}

  bool Text() {
    if (!Room(2, "a counted text's length")) return false;
    const std::uint16_t n = FieldAt<std::uint16_t>(b_, pos_);
    // A stated length of 200 fails here; the characters are then stepped over without being read.
    if (n > kMaxCountedText) {
      why_ =
          "the counted text at " + At(pos_) + " claims " + std::to_string(n) + " characters, more than 127";
      return false;
    }
    pos_ += 2;
    return Skip(n, "a counted text");
  }
  bool Texts(int count) {
    for (int i = 0; i < count; ++i)
      if (!Text()) return false;
    return true;
  }
  bool Skip(std::uint64_t n, const char* what) {
    if (!Room(n, what)) return false;
    pos_ += n;
    return true;
  }
  // Setup block A: three counted texts and 32 bytes; block B: three texts, three u16 and 32 bytes.
  bool BlockA() { return Texts(3) && Skip(32, "a setup block"); }
  bool BlockB() { return Texts(3) && Skip(6 + 32, "a setup block"); }

  std::uint64_t pos() const { return pos_; }
  const std::string& why() const { return why_; }

 private:
  bool Room(std::uint64_t n, const char* what) {
    // Testing pos_ <= size first keeps the subtraction from wrapping: with size 100, pos 98 and n
    // 4, only 2 bytes remain, so it fails.
    if (pos_ <= b_.size() && b_.size() - pos_ >= n) return true;
    why_ = std::string(what) + " at " + At(pos_) + " runs past the end of the file (" +
           std::to_string(b_.size()) + " bytes)";
    return false;
  }

  std::span<const std::uint8_t> b_;
  std::uint64_t pos_;
  std::string why_;
};

// Compares every field taken from the bytes, so equal lists mean the same records at the same
// offsets.
bool SameRecords(const std::vector<Fluke41DataFile::Record>& a,
                 const std::vector<Fluke41DataFile::Record>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].type != b[i].type || a[i].body != b[i].body || a[i].capture != b[i].capture ||
        a[i].text1 != b[i].text1 || a[i].text2 != b[i].text2)
      return false;
  return true;
}

}  // namespace

int Fluke41DataFile::Identify(const ByteSource& file) {
  auto b = file.bytes();
  // The first u16 must equal 22, the header's length, and "FLUKE41" must follow at bytes 2 to 8.
  if (b.size() < kFileHeader || FieldAt<std::uint16_t>(b, 0) != kFileHeader ||
      std::memcmp(b.data() + 2, "FLUKE41", 7) != 0)
    return kReaderIdentifyFailed;
  return 0;
}

bool Fluke41DataFile::WalkRecords(std::span<const std::uint8_t> b, std::vector<Record>& out,
                                  std::string& why) {
  out.clear();
  std::uint64_t pos = kFileHeader;
  // A file that ends exactly at a record boundary is complete; one ending inside a header is
  // refused.
  while (pos < b.size()) {
    if (b.size() - pos < kRecordHeader) {
      why = "the record header at " + At(pos) + " runs past the end of the file (" +
            std::to_string(b.size()) + " bytes)";
      return false;
    }
    if (FieldAt<std::uint16_t>(b, pos) == 0) {
      why = "the record header at " + At(pos) + " begins with 0";
      return false;
    }
    // The type sits at offset 6 of the 8-byte header; type 0 ends the list even when bytes follow
    // it.
    const std::int16_t type = FieldAt<std::int16_t>(b, pos + 6);
    if (type == 0) break;
    if (type != kStored && type != kCalculated) {
      why = "the record at " + At(pos) + " is of type " + std::to_string(type) +
            ", neither 2 (STORED) nor 3 (CALCULATED)";
      return false;
    }
    Record r;
    r.type = type;
    r.body = pos + kRecordHeader;
    const std::uint64_t bodyBytes = type == kStored ? kStoredBody : kCalculatedBody;
    // r.body cannot pass the end here, since the header check above left at least 8 bytes from
    // pos.
    if (b.size() - r.body < bodyBytes) {
      why = std::string("the ") + (type == kStored ? "STORED" : "CALCULATED") + " record at " + At(pos) +
            " needs " + std::to_string(bodyBytes) + " bytes of body; the file ends after " +
            std::to_string(b.size() - r.body);
      return false;
    }
    // The two name lengths are at body+0 and body+10, with their texts at +2 and +12, so a length
    // of 0 to 8 keeps each text inside its slot.
    const std::int16_t len1 = FieldAt<std::int16_t>(b, r.body), len2 = FieldAt<std::int16_t>(b, r.body + 10);
    if (len1 < 0 || std::size_t(len1) > kMaxName || len2 < 0 || std::size_t(len2) > kMaxName) {
      const int bad = len1 < 0 || std::size_t(len1) > kMaxName ? len1 : len2;
      why = "the record at " + At(pos) + " has a text of length " + std::to_string(bad) + ", not 0 to 8";
      return false;
    }
    r.text1 = NameText(b.data() + r.body + 2, std::size_t(len1));
    r.text2 = NameText(b.data() + r.body + 12, std::size_t(len2));
    // The capture number is at body+20 in a STORED record and at body+22 in a CALCULATED one.
    r.capture = FieldAt<std::int16_t>(b, r.body + (type == kStored ? 20 : 22));
    TrailWalker t(b, r.body + bodyBytes);
    bool ok;
    // The variable-length trail follows the fixed body, and the walker's end is where the next
    // record begins. STORED has two A blocks, a word and three texts; CALCULATED has three A
    // blocks and three B blocks, then a word and three texts.
    if (type == kStored)
      ok = t.BlockA() && t.BlockA() && t.Skip(2, "a record's trailing word") && t.Texts(3);
    else
      ok = t.BlockA() && t.BlockA() && t.BlockA() && t.BlockB() && t.BlockB() && t.BlockB() &&
           t.Skip(2, "a record's trailing word") && t.Texts(3);
    if (!ok) {
      why = "the record at " + At(pos) + ": " + t.why();
      return false;
    }
    out.push_back(std::move(r));
    pos = t.pos();
  }
  return true;
}

// Clearing records_ leaves a failed catalogue with nothing to offer the dialog.
bool Fluke41DataFile::Fail(std::string why) {
  error_ = std::move(why);
  records_.clear();
  return false;
}

bool Fluke41DataFile::ReadCatalog(const ByteSource& file) {
  error_.clear();
  records_.clear();
  auto b = file.bytes();
  if (b.size() < kFileHeader)
    return Fail("the file holds " + std::to_string(b.size()) + " bytes, less than the 22 of its header");
  std::string why;
  if (!WalkRecords(b, records_, why)) return Fail(why);
  return true;
}

double Fluke41DataFile::StoredInterval(std::int16_t timeBase) {
  // Time base 0 or 1 selects kStoredInterval; every other value selects kStoredFastInterval.
  return double(timeBase == 0 || timeBase == 1 ? kStoredInterval : kStoredFastInterval);
}

double Fluke41DataFile::CalculatedInterval(float fundamental) {
  // Gives 128 points over one period of the fundamental: 50 Hz gives 1/6400 s, 156.25 µs. Zero,
  // negative or NaN values give 1.0.
  return fundamental > 0.0f ? 1.0 / (128.0 * double(fundamental)) : 1.0;
}

std::string Fluke41DataFile::RowText(std::size_t index) const {
  const Record& r = records_[index];
  // For row 0, names "V1"/"A1", capture 5 and type STORED this gives "  1       V1       A1   5
  // STORED"; the fixed-pitch list keeps the columns aligned.
  return FormatText("%3d ", int(index + 1)) + PadLeft(r.text2, 8) + " " + PadLeft(r.text1, 8) +
         FormatText(" %3d ", int(r.capture)) + (r.type == kStored ? "STORED" : "CALCULATED");
}

CurveNames Fluke41DataFile::NamesOf(std::size_t index, const char* name2, bool spectrum) const {
  const Record& r = records_[index];
  CurveNames n;
  // Capture 5 in row 1 gives "5-1", which all curves of a record share; name2 and the type label
  // tell them apart.
  n.name1 = std::to_string(r.capture) + "-" + std::to_string(index + 1);
  n.name2 = name2;
  n.name3 = r.text2;
  n.name4 = r.text1;
  n.source = SourceName();
  n.typeLabel = spectrum ? "SPEC" : "WAVE";
  return n;
}

LoadDialogModel Fluke41DataFile::BuildLoadDialog() const {
  LoadDialogModel d;
  d.templateId = 160;
  d.title = "Load Fluke 41 Data";
  d.spectraAtBaseFrequency = true;
  LoadList l = LoadList::Of(1009, "Captures:");
  l.fixedPitch = true;
  for (std::size_t i = 0; i < records_.size(); ++i) {
    LoadRow r;
    r.text = RowText(i);
    r.names = NamesOf(i, "VOLTAGE", false);
    // The key is the record's index, which LoadSelection checks against the catalogue.
    r.key = std::uint32_t(i);
    l.rows.push_back(std::move(r));
  }
  d.lists.push_back(std::move(l));
  return d;
}

int Fluke41DataFile::LoadSelection(Workspace& ws, const LoadDialogModel& dialog) {
  std::vector<std::size_t> chosen;
  for (const LoadRow* r : dialog.Chosen())
    if (r->key < records_.size()) chosen.push_back(r->key);
  if (chosen.empty()) return 0;

  // The catalogue keeps only offsets, so the bytes are read from a fresh open by path.
  std::unique_ptr<ByteSource> file = CurrentFileProvider().Open(path);
  if (!file) {
    ShowError(ReaderStatusText(kReaderReadError, path));
    return 0;
  }
  // The records are walked again: a file whose records are no longer those of the catalogue was
  // rewritten since it was opened, and nothing of it is read.
  std::vector<Record> now;
  std::string why;
  if (Changed(*file, true) || !WalkRecords(file->bytes(), now, why) || !SameRecords(now, records_)) {
    ReportChanged(path);
    return 0;
  }
  auto b = file->bytes();
  auto i16 = [&](std::uint64_t at) { return FieldAt<std::int16_t>(b, at); };
  auto f32 = [&](std::uint64_t at) { return FieldAt<float>(b, at); };

  auto wave = [](std::uint32_t n, std::uint16_t quantity, double interval) {
    auto w = std::make_unique<WaveStackObject>(n, quantity);
    // X holds each sample's time, k times the interval, stored as float.
    for (std::uint32_t k = 0; k < n; ++k) w->x->samples[k] = float(double(k) * interval);
    w->units[0].SetPrefixCode(kPrefixMilli);
    w->units[0].quantityId = kQtyTime;
    w->units[1].SetNoPrefix();
    w->units[1].quantityId = quantity;
    for (int k = 0; k < 3; ++k) {
      w->bases[k] = PerUnitBase{};
      w->bases[k].labelId = std::uint16_t(kBaseLabelX + k);
    }
    w->AddComment("Fluke Waveform");
    return w;
  };
  // Harmonic order on X: the frequencies over the base frequency (one that is no frequency
  // leaves them in hertz).
  const double f0 = ws.baseFrequency;
  // A base frequency that is zero, negative, NaN or infinite leaves the spectra's X in hertz.
  const bool perUnit = f0 > 0.0 && std::isfinite(f0);
  auto spectrum = [&](std::uint64_t body, std::uint16_t quantity, std::uint64_t magnitudes,
                      std::uint64_t phases) {
    auto s = std::make_unique<SpectrumStackObject>(std::uint32_t(kHarmonics), quantity);
    for (std::size_t k = 0; k < kHarmonics; ++k) {
      // Frequencies are at body+1572 and magnitudes are taken as absolute values. Phases are
      // stored in degrees and converted to radians; a phase offset of 0 means none, and Z is
      // filled with zeros.
      s->x->samples[k] = f32(body + 1572 + 4 * k);
      s->y->samples[k] = std::fabs(f32(body + magnitudes + 4 * k));
      s->z->samples[k] =
          phases == 0 ? 0.0f : float(double(f32(body + phases + 4 * k)) * std::numbers::pi / 180.0);
    }
    s->units[0].SetNoPrefix();
    s->units[0].quantityId = kQtyHarmonic;
    s->units[1].SetNoPrefix();
    s->units[1].quantityId = quantity;
    for (int k = 0; k < 3; ++k) {
      s->bases[k] = PerUnitBase{};
      s->bases[k].labelId = std::uint16_t(kBaseLabelX + k);
    }
    // With a base of 50 Hz, a 150 Hz line shows as order 3.
    s->bases[0].enabled = perUnit ? 1 : 0;
    s->bases[0].baseValue = perUnit ? f0 : 1.0;
    return s;
  };

  struct Pending {
    std::unique_ptr<PlotableStackObject> curve;
    CurveNames names;
  };
  std::vector<Pending> pending;
  for (std::size_t index : chosen) {
    const Record& r = records_[index];
    const std::uint64_t body = r.body;
    if (r.type == kStored) {
      // The time base is at body+4122, and the two scales are at +4126 and +4132. Samples are i16
      // at +22 and +2072, and each is multiplied by its scale: raw 1000 with scale 0.1 gives 100.
      const double dt = StoredInterval(i16(body + 4122));
      const float scale[2] = {f32(body + 4126), f32(body + 4132)};
      const std::uint64_t samples[2] = {body + 22, body + 2072};
      const std::uint16_t qty[2] = {kQtyVoltage, kQtyCurrent};
      const char* name2[2] = {"VOLTAGE", "CURRENT"};
      for (int c = 0; c < 2; ++c) {
        auto w = wave(kStoredSamples, qty[c], dt);
        for (std::size_t k = 0; k < kStoredSamples; ++k)
          w->y->samples[k] = float(i16(samples[c] + 2 * k)) * scale[c];
        pending.push_back({std::move(w), NamesOf(index, name2[c], false)});
      }
    } else {
      // The fundamental is at body+1576. Each wave is 128 floats, and the three start 516 bytes
      // apart.
      const double dt = CalculatedInterval(f32(body + 1576));
      const std::uint64_t values[3] = {body + 24, body + 540, body + 1056};
      const std::uint16_t qty[3] = {kQtyVoltage, kQtyCurrent, kQtyRealPower};
      const char* name2[3] = {"VOLTAGE", "CURRENT", "POWER"};
      for (int c = 0; c < 3; ++c) {
        auto w = wave(kPeriodPoints, qty[c], dt);
        for (std::size_t k = 0; k < kPeriodPoints; ++k) w->y->samples[k] = f32(values[c] + 4 * k);
        pending.push_back({std::move(w), NamesOf(index, name2[c], false)});
      }
      // Power has no phase block, so its spectrum's Z stays zero. A CALCULATED record yields six
      // curves; a STORED one yields two.
      const std::uint64_t magnitudes[3] = {1704, 1968, 2232}, phases[3] = {1836, 2100, 0};
      for (int c = 0; c < 3; ++c)
        pending.push_back({spectrum(body, qty[c], magnitudes[c], phases[c]), NamesOf(index, name2[c], true)});
    }
  }
  // Bytes past a shrunken end read as zeros: nothing of such a read is used.
  if (Changed(*file, true)) {
    ReportChanged(path);
    return 0;
  }
  int added = 0;
  for (Pending& p : pending) {
    PlotableStackObject& c = *p.curve;
    c.RecomputeMinMax();
    c.ApplyUnitScales();
    const CurveNames& n = p.names;
    c.SetNames(path, n.source, n.name1, n.name2, n.name3, n.name4, n.typeLabel);
    // A name already on the stack is refused; after the first refusal was told, quietly.
    if (ws.stack().WarnedDuplicate() && ws.stack().FindByFullName(n.FullName())) continue;
    // Only curves the stack accepts are counted, and that count is the method's result.
    if (ws.stack().AddCurve(std::move(p.curve), true)) ++added;
  }
  return added;
}

std::vector<std::pair<std::string, std::string>> Fluke41DataFile::Facts() const {
  std::size_t stored = 0;
  // CALCULATED is the remainder, since WalkRecords admits only the two types.
  for (const Record& r : records_) stored += r.type == kStored ? 1 : 0;
  return {{"records", std::to_string(records_.size())},
          {"stored", std::to_string(stored)},
          {"calculated", std::to_string(records_.size() - stored)}};
}

}  // namespace vesk
