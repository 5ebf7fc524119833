#pragma once
// Facts about this machine for the About box, and the desktop programs the Help and File menus
// hand work to (calculator, system information, web browser).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vesk {

// Free space, in KiB, for an unprivileged user on the file system holding `folder`.
std::optional<std::uint64_t> FreeDiskKB(const std::string& folder);
// Physical memory of the machine in KiB.
std::optional<std::uint64_t> PhysicalMemoryKB();
// The About box lines ("Unavailable" when the figure is unknown).
std::string AboutDiskText(std::optional<std::uint64_t> kb, const std::string& folder);
std::string AboutMemoryText(std::optional<std::uint64_t> kb);

// The first of `names` found as an executable in the folders of `searchPath` (a PATH value), or "".
std::string FindProgram(std::span<const std::string_view> names, std::string_view searchPath);
// Desktop calculators and system-information tools, by program name, in order of preference.
std::span<const std::string_view> CalculatorPrograms();
std::span<const std::string_view> SystemInfoPrograms();
inline constexpr std::string_view kNoCalculatorText = "No calculator program is installed on this machine.";
inline constexpr std::string_view kNoSystemInfoText =
    "No system information program is installed on this machine.";

// Web pages of the Help menu: the address of a command id, or "".
std::string WebPageAddress(unsigned commandId);
// The message for a browser launch that failed: `started` false when no opener program could be
// run, else the opener's exit status (xdg-open: 0 fine, 1 bad syntax, 2 not found, 3 no tool, 4
// failed). Empty when it succeeded.
std::string BrowseFailureText(bool started, int exitStatus);
inline constexpr std::string_view kBrowseFailureCaption = "Can't Browse to URL";

}  // namespace vesk
