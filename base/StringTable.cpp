/*
 * Holds a constant id-to-text table, sorted by id, and a printf-style formatter that does not
 * depend on the locale for real numbers. LoadString binary-searches the table, and FormatString
 * passes the loaded format with its arguments to FormatTextV. FormatTextV copies literal text and
 * parses each conversion's flags, width, precision and length. It sends floating conversions to
 * AppendConversion and rebuilds the others as a one-conversion format that snprintf handles
 * through AppendC. Text that is not a valid conversion is copied as written and consumes no
 * argument.
 */
#include "base/StringTable.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <type_traits>

#include "base/Numbers.h"

namespace vesk {
namespace {

// lower_bound in LoadString relies on kStrings staying sorted by id. An entry out of order makes
// its neighbours unreachable.
struct Entry {
  unsigned id;
  std::string_view text;
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {100, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
    {103, "%lu KB of Physical Memory"},
    {104, "Windows sockets initialization failed."},
    {105, "%lu KB Free on %c:"},
    {106, "Unavailable"},
    {1998, "VESK"},
    {1999, "VESK Waveform and Spectrum Viewer"},
    {2011, "Error opening file %s."},
    {2014, "Cannot create %s."},
    {2016, "Error reading file %s."},
    {2018, "Series"},
    {2035, "This operation is not supported in this release. (Some day....)."},
    {2037,
     "The data file does not contain the number of records specified in the configuration file. Do you want "
     "continue to open the file?"},
    {2050, "%s name already exists.  It must be unique."},
    {2051, "Wrong File Type (or Old Style)."},
    {2057,
     "Cannot load up the stack because there is no current file.  Use the File Open menu to select a current "
     "file."},
    {2059,
     "Cannot perform the requested operation.  This operation requires at least one stack item.  There are "
     "currently no items selected."},
    {2060,
     "One or more of the curves selected have a fundamental type different from the others.  Only those "
     "items that have the same type as the first selected in the list will be operated upon."},
    {2061, "Invalid stack name specified."},
    {2064, "Operation cannot be performed since there are no items on the stack for this operation."},
    {2067,
     "This operation cannot be performed because no files were selected.  Please repeat the previous "
     "operation and select one or more files."},
    {2068,
     "This operation cannot be performed because no file was selected.  Please repeat the previous operation "
     "and select a file."},
    {2069, "This function requires two curves as arguments."},
    {2070,
     "Quantities that conflict with an existing stack name will not be loaded.\nYou may need to use the "
     "Stack/Delete menu command first."},
    {2071, "Invalid Date"},
    {2072, "Invalid Time"},
    {2077, "Only 6 items may be selected for viewing in a stacked graph."},
    {2090, "Do you really want to exit this dialog without performing an operation?"},
    {2107,
     "Per-unit base not set for this curve.  Use the Stack Base Quantities option to set it and try again."},
    {2121, "Magnitude,Mag,Mag"},
    {2122, "Voltage,Volts,V"},
    {2123, "Current,Amps,A"},
    {2124, "Apparent Power,Volt Amperes,VA"},
    {2125, "Real Power,Watts,W"},
    {2126, "Reactive Power,Vars,VAr"},
    {2127, "Instantaneous Power,Watts,W"},
    {2128, "Impedance,Ohms,Z"},
    {2129, "Energy,Joules,J"},
    {2130, "Time,Seconds,s"},
    {2131, "Time,Minutes,min"},
    {2132, "Time,Hours,h"},
    {2133, "Time,Days,d"},
    {2134, "Date,Date,Date"},
    {2135, "Time,Time,Time"},
    {2136, "Frequency,Hertz,Hz"},
    {2137, "Frequency,Harmonic,H"},
    {2138, "Phase,Degrees"},
    {2139, "dB Relative,Decibels,dB"},
    {2140, "Probability,Percent,%"},
    {2141, "Magnitude,Percent,%"},
    {2142, "Power Factor,Percent,%"},
    {2143, "Occurences,N,N"},
    {2144, "Percent,Percent,%"},
    {2145, "Duration,Seconds,s"},
    {2150, "Add"},
    {2151, "Subtract"},
    {2152, "Multiply"},
    {2153, "Divide"},
    {2154, "Negate (-X)"},
    {2155, "Invert (1/X)"},
    {2156, "FFT"},
    {2157, "DFT"},
    {2158, "IDFT"},
    {2159, "Power"},
    {2160, "Energy"},
    {2161, "I Squared T"},
    {2162, "X-Y Combine"},
    {2163, "Square"},
    {2164, "Square Root"},
    {2165, "Abs Value"},
    {2166, "V,I dB Ratio"},
    {2167, "Pwr dB Ratio"},
    {2168, "Integrate"},
    {2169, "Cum Prob"},
    {2170, "Prob Dist"},
    {2171, "Filter"},
    {2172, "Time Shift"},
    {2173, "Sampling"},
    {2174, "Window Function"},
    {2175, "Auto Correlation"},
    {2176, "Cross Correlation"},
    {2177, "Transfer Function"},
    {2178, "Coherence Function"},
    {2200, "Curve Minimum and Maximum"},
    {2201, "Waveform Summary"},
    {2202, "Time Domain Data Points"},
    {2203, "Frequency Data Points"},
    {2204, "Harmonic Summary Data"},
    {2205, "Magnitude vs Switch Operation"},
    {2206, "IEEE 519 Current Limits"},
    {2300, "X Axis"},
    {2301, "Y Axis Mag"},
    {2302, "Y Axis Ang"},
    {2306, "Quantity Base"},
    {2421, "ASCII Tabbed Text File (*.TXT)|*.txt|Comma Separated Values (*.CSV)|*.csv|"},
    {2422, "EPRI EMTP STAT Files|st9lg*.dat|"},
    {2423, "EPRI EMTP SOS File|*.sos|"},
    {2424,
     "Windows Metafile (*.WMF)|*.wmf|ASCII Tabbed Text File (*.TXT)|*.txt|Comma Separated Values "
     "(*.CSV)|*.csv|IEEE COMTRADE ASCII (*.CFG)|*.cfg|Power Quality Data (*.PQD)|*.pqd|Tabulon Config "
     "(*.CFG)|*.cfg|"},
    {32775, "Load items on the stack from the current attached file"},
    {57345, "For Help, press F1"},
    {59137, "CAP"},
    {59138, "NUM"},
    {59139, "SCRL"},
};

// One non-floating conversion through the C library, whose output for these does not depend on
// the locale (the grouping flag is dropped before it gets here).
template <class T>
void AppendC(std::string& out, const std::string& single, T value) {
  // The first call only measures. The string is then grown by n+1 so snprintf has room for its
  // terminator, and the terminator is cut off afterwards. A negative or zero n appends nothing.
  const int n = std::snprintf(nullptr, 0, single.c_str(), value);
  if (n <= 0) return;
  const std::size_t start = out.size();
  out.resize(start + std::size_t(n) + 1);
  std::snprintf(out.data() + start, std::size_t(n) + 1, single.c_str(), value);
  out.resize(start + std::size_t(n));
}

}  // namespace

std::string FormatTextV(const char* format, va_list args) {
  std::string out;
  // A null format gives an empty text and reads no arguments.
  if (format == nullptr) return out;
  const char* p = format;
  while (*p) {
    if (*p != '%') {
      // Copies the whole run of literal text up to the next '%', or to the end.
      const char* next = std::strchr(p, '%');
      if (next == nullptr) next = p + std::strlen(p);
      out.append(p, next);
      p = next;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      ++p;
      continue;
    }
    FloatConversion c;
    std::string flags;
    for (; *p && std::strchr("-+ #0'I", *p); ++p) {
      c.leftAlign |= *p == '-';
      c.plusSign |= *p == '+';
      c.spaceSign |= *p == ' ';
      c.alternate |= *p == '#';
      c.zeroPad |= *p == '0';
      if (*p != '\'' && *p != 'I') flags += *p;  // no digit grouping, no locale digits
    }
    if (*p == '*') {
      // A width given by '*' is read from the arguments before any precision, matching printf's
      // order.
      c.width = va_arg(args, int);
      if (c.width < 0) {
        c.leftAlign = true;
        flags += '-';
        // A negative '*' width means left alignment. INT_MIN is mapped to INT_MAX because negating
        // it would overflow.
        c.width = c.width == INT_MIN ? INT_MAX : -c.width;
      }
      ++p;
    } else {
      // Width and precision digits are clamped at 1<<20, so a long digit run cannot overflow int.
      for (; *p >= '0' && *p <= '9'; ++p) c.width = std::min(c.width * 10 + (*p - '0'), 1 << 20);
    }
    if (*p == '.') {
      ++p;
      // A '.' with no digits means precision 0, as in printf.
      c.precision = 0;
      if (*p == '*') {
        // A negative '*' precision counts as none (-1).
        c.precision = std::max(va_arg(args, int), -1);
        ++p;
      } else {
        for (; *p >= '0' && *p <= '9'; ++p) c.precision = std::min(c.precision * 10 + (*p - '0'), 1 << 20);
      }
    }
    std::string length;
    while (*p && std::strchr("hlLqjzt", *p)) length += *p++;
    const char conversion = *p;
    // For "%5k" this appends "%5", and the next pass copies "k" as literal text. A trailing "%5"
    // ends the loop after it is copied.
    if (conversion == '\0' || !std::strchr("diouxXcspnfFeEgGaA", conversion)) {
      out.append(start, p);  // not a conversion: shown as written
      continue;
    }
    ++p;
    c.conversion = conversion;
    if (std::strchr("fFeEgGaA", conversion)) {
      // Only 'L' reads a long double. A float argument arrives promoted to double.
      if (length == "L")
        AppendConversion(out, va_arg(args, long double), c);
      else
        AppendConversion(out, va_arg(args, double), c);
      continue;
    }
    // Rebuilds the spec with '*' values written out. "%*d" with -5 becomes "%-5d" because '-' was
    // added to the flags.
    std::string single = "%" + flags;
    if (c.width > 0) single += std::to_string(c.width);
    if (c.precision >= 0) single += "." + std::to_string(c.precision);
    single += length;
    single += conversion;
    const bool isLong = length == "l", isLongLong = length == "ll" || length == "q";
    // Each va_arg must match the caller's promoted argument type. Reading the wrong type would
    // misread every argument after it.
    switch (conversion) {
      case 'd':
      case 'i':
        if (isLong)
          AppendC(out, single, va_arg(args, long));
        else if (isLongLong)
          AppendC(out, single, va_arg(args, long long));
        else if (length == "j")
          AppendC(out, single, va_arg(args, std::intmax_t));
        else if (length == "z")
          AppendC(out, single, va_arg(args, std::make_signed_t<std::size_t>));
        else if (length == "t")
          AppendC(out, single, va_arg(args, std::ptrdiff_t));
        else
          AppendC(out, single, va_arg(args, int));
        break;
      case 'o':
      case 'u':
      case 'x':
      case 'X':
        if (isLong)
          AppendC(out, single, va_arg(args, unsigned long));
        else if (isLongLong)
          AppendC(out, single, va_arg(args, unsigned long long));
        else if (length == "j")
          AppendC(out, single, va_arg(args, std::uintmax_t));
        else if (length == "z")
          AppendC(out, single, va_arg(args, std::size_t));
        else if (length == "t")
          AppendC(out, single, va_arg(args, std::make_unsigned_t<std::ptrdiff_t>));
        else
          AppendC(out, single, va_arg(args, unsigned));
        break;
      case 'c':
        if (isLong)
          AppendC(out, single, va_arg(args, std::wint_t));
        else
          AppendC(out, single, va_arg(args, int));
        break;
      case 's':
        if (isLong)
          AppendC(out, single, va_arg(args, const wchar_t*));
        else
          AppendC(out, single, va_arg(args, const char*));
        break;
      case 'p':
        AppendC(out, single, va_arg(args, void*));
        break;
      case 'n':
        (void)va_arg(args, void*);  // never written through
        break;
    }
  }
  return out;
}

std::string_view LoadString(unsigned id) {
  // An id missing from the table gives an empty view.
  auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                             [](const Entry& e, unsigned v) { return e.id < v; });
  return (it != std::end(kStrings) && it->id == id) ? it->text : std::string_view{};
}

std::string FormatText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = FormatTextV(format, args);
  va_end(args);
  return s;
}

std::string FormatString(unsigned id, ...) {
  // Copied because the view into the table is not NUL-terminated on its own, and FormatTextV
  // expects a C string.
  std::string format(LoadString(id));
  va_list args;
  va_start(args, id);
  std::string s = FormatTextV(format.c_str(), args);
  va_end(args);
  return s;
}

}  // namespace vesk
