#pragma once
// The content probes of the format table: each looks at the first bytes of a file (and, for a
// record kept in several files, at the first bytes of its main file beside it) and says how sure
// it is that the file is of its format (kProbeNot ... kProbeSure, FileFormat.h).
#include "vesk32/readers/FileFormat.h"

namespace vesk {

// COMTRADE: a configuration (.cfg text or a single .cff file) by its first two lines; a data,
// header or information file (.dat, .hdr, .inf) by the configuration beside it, which it names
// as the record to open.
ProbeResult ProbeComtrade(const ProbeInput& in);
// The converter's configuration file ("Author", its text, the end-of-text marker, "Title"...).
ProbeResult ProbeConverterConfig(const ProbeInput& in);
// PQDIF: the record signature every PQDIF record begins with.
ProbeResult ProbePqdif(const ProbeInput& in);
// EMTP/ATP plot files in any of the header layouts the PL4 readers take.
ProbeResult ProbePl4(const ProbeInput& in);
// EMTDC: an .inf whose first line names "PGB", "Output" and "Desc"; an .out beside such an .inf
// names it as the record to open.
ProbeResult ProbeEmtdc(const ProbeInput& in);
// Korvel and lightning transient files: a header whose counts agree with the size of the file.
ProbeResult ProbeKorvel(const ProbeInput& in);
// DADisp ASCII exports: "FILE_TYPE ASCII" then "DATASET".
ProbeResult ProbeDadisp(const ProbeInput& in);
// Vantro (PELSA) CSV: a data-type keyword in the first line, CHANNEL blocks after the header.
ProbeResult ProbePelsaCsv(const ProbeInput& in);
// Ztone binary output: the sizes in its header add up to its data offset and file size.
ProbeResult ProbeZtone(const ProbeInput& in);
// Veloran output: the header's counts, widths and data offsets agree with each other and with
// the size of the file.
ProbeResult ProbeVeloran(const ProbeInput& in);
// Fluke curve files: "CUR_" and a curve directory inside the file.
ProbeResult ProbeFlukeCurve(const ProbeInput& in);
// FlukeView 41 files: the 22-byte header with its own length and "FLUKE41".
ProbeResult ProbeFluke41(const ProbeInput& in);

// Dranetz 65X text export: an "EVENT#" line among the first lines, with quoted key/value
// record headers ("TYPE", "CHANNEL", ...) after it.
ProbeResult ProbeDranetz(const ProbeInput& in);
// Columns of numbers: the first lines are delimited numbers (after an optional preamble and
// header) with the same number of fields; never PELSA text, which has a reader of its own.
ProbeResult ProbeColumns(const ProbeInput& in);

}  // namespace vesk
