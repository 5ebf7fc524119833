// `vesk build-sos OUT.sos STUDY...`: combines the unit 9 / unit 3 file pairs of statistical
// switching studies into one SOS file, as File/Build SOS File... does. Each STUDY names a
// study's unit 9 file ("st9lg*.dat"); its unit 3 file is the one whose name has '3' as its
// third character.
#include <string>
#include <vector>

#include "base/Messenger.h"
#include "cli/Commands.h"
#include "cli/ReaderCli.h"
#include "vesk32/readers/SosBuilder.h"

namespace vesk::cli {

const CommandSpec kBuildSosCommand{
    .name = "vesk build-sos",
    .operands = "OUT.sos and st9lg*.dat",
    .minOperands = 2,
    .maxOperands = -1,
    .synopsis = "OUT.sos st9lg*.dat...",
    .summary =
        "Combines statistical switching studies (each a unit 9 file st9lg*.dat beside its unit 3\n"
        "file st3lg*.dat) into one SOS file: the names of the first study, the cases of all in\n"
        "the order given. OUT.sos is replaced only when the whole file was written.",
    .options = {}};

int CmdBuildSos(Args args) {
  ParsedCommandLine cl;
  if (auto done = ParseArgs(kBuildSosCommand, args, cl)) return *done;
  const std::string& out = cl.operands[0];
  const std::vector<std::string> studies(cl.operands.begin() + 1, cl.operands.end());
  CliMessenger messenger("build-sos", false);
  ScopedMessenger scope(messenger);
  messenger.Hold();  // the builder's message becomes the one line of the failure
  if (BuildSosFile(out, studies)) {
    messenger.Release();
    return 0;
  }
  std::string reason = "build-sos: cannot create '" + out + "'";
  if (!messenger.held.empty()) reason += ": " + messenger.held.front().line;
  return Fail(reason);
}

}  // namespace vesk::cli
