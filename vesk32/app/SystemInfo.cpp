/*
 * Collects the machine figures and desktop programs used by the About box and the Help and File
 * menus. Free disk space comes from statvfs and physical memory from sysconf, and both become
 * About lines with a string-table fallback when a figure is unknown. Program names are searched as
 * executables in the folders of a PATH value. Help command ids map to pages under one site
 * address, and an opener's exit status becomes a user message.
 */
#include "vesk32/app/SystemInfo.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cinttypes>

#include "base/StringTable.h"
#include "vesk32/app/CommandTable.h"

namespace vesk {
namespace {

constexpr std::string_view kCalculators[] = {"gnome-calculator", "kcalc",     "qalculate-qt",
                                             "qalculate-gtk",    "mate-calc", "galculator",
                                             "speedcrunch",      "xcalc"};
constexpr std::string_view kSystemInfo[] = {"gnome-system-monitor", "plasma-systemmonitor", "ksysguard",
                                            "mate-system-monitor",  "xfce4-taskmanager",    "hardinfo"};

// Our project's pages; one place to change them.
constexpr std::string_view kSite = "https://vesk-project.org/";

// An empty string-table entry falls back to the literal text.
std::string Unavailable() {
  std::string_view s = LoadString(106);
  return s.empty() ? std::string("Unavailable") : std::string(s);
}

}  // namespace

std::optional<std::uint64_t> FreeDiskKB(const std::string& folder) {
  struct statvfs st {};
  // An empty folder measures the working directory. Any statvfs failure, such as a missing folder
  // or no permission, gives no figure rather than zero.
  if (statvfs(folder.empty() ? "." : folder.c_str(), &st) != 0) return std::nullopt;
  // f_bavail counts blocks free to unprivileged users, in units of f_frsize. For example,
  // 1,000,000 blocks of 4096 bytes give 4,000,000 KB. Multiplying in 64 bits before dividing keeps
  // large file systems from overflowing.
  return std::uint64_t(st.f_bavail) * std::uint64_t(st.f_frsize) / 1024u;
}

std::optional<std::uint64_t> PhysicalMemoryKB() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 when it cannot tell, and zero is treated as unknown too.
  if (pages <= 0 || size <= 0) return std::nullopt;
  return std::uint64_t(pages) * std::uint64_t(size) / 1024u;
}

std::string AboutDiskText(std::optional<std::uint64_t> kb, const std::string& folder) {
  if (!kb) return Unavailable();
  // The folder stands where a drive letter would.
  return FormatText("%" PRIu64 " KB Free on %s", *kb, folder.c_str());
}

std::string AboutMemoryText(std::optional<std::uint64_t> kb) {
  if (!kb) return Unavailable();
  return FormatText("%" PRIu64 " KB of Physical Memory", *kb);
}

std::string FindProgram(std::span<const std::string_view> names, std::string_view searchPath) {
  for (std::string_view name : names) {
    // Each name walks the whole PATH again, so name order wins over folder order: an earlier name
    // in the last folder beats a later name in the first.
    std::string_view rest = searchPath;
    while (true) {
      std::size_t colon = rest.find(':');
      std::string_view dir = rest.substr(0, colon);
      // Empty entries, as in "a::b" or a leading colon, are skipped rather than taken as the
      // current directory.
      if (!dir.empty()) {
        std::string candidate = std::string(dir) + "/" + std::string(name);
        // A candidate counts only if this process may execute it, and the first hit returns its
        // full path.
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
      }
      // npos means the last segment has just been tried.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
  }
  return {};
}

std::span<const std::string_view> CalculatorPrograms() {
  return kCalculators;
}
std::span<const std::string_view> SystemInfoPrograms() {
  return kSystemInfo;
}

std::string WebPageAddress(unsigned id) {
  std::string_view page;
  switch (id) {
    case cmd::kWebHome:
      page = "";
      break;
    case cmd::kWebFaq:
      page = "faq/";
      break;
    case cmd::kWebSoftware:
      page = "download/";
      break;
    case cmd::kWebPqNetwork:
      page = "power-quality/network/";
      break;
    case cmd::kWebPqMonitoring:
      page = "power-quality/monitoring/";
      break;
    case cmd::kWebTransients:
      page = "transients/";
      break;
    case cmd::kWebMakerHome:
      page = "about/";
      break;
    default:
      // Unknown ids give "", which BuildMenus and RunCommand use to tell web-page commands from
      // all others.
      return {};
  }
  return std::string(kSite) + std::string(page);
}

std::string BrowseFailureText(bool started, int exitStatus) {
  // Not starting the opener and xdg-open's status 3 both mean there was nothing to open the
  // address with.
  if (!started || exitStatus == 3) return "No default browser found on this machine";
  switch (exitStatus) {
    case 0:
      // Success gives empty text, so the caller shows nothing.
      return {};
    case 2:
      return "Could not find URL - possibly a problem with permissions";
    default:
      // Statuses 1 and 4, and any other status, land here.
      return "Unidentified error - possibly low memory";
  }
}

}  // namespace vesk
