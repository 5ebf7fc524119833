#pragma once
// Runs the `vesk` program built beside the tests and captures what it prints.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace vesk::test {

struct CliResult {
  int exitCode = -1;
  std::string out;  // stdout (stderr too when merged)
};

// `arguments` is appended to the program path as it stands (quote paths yourself).
inline CliResult RunCli(const std::string& arguments, bool mergeStderr = false) {
  std::string command = std::string("\"") + VESK_CLI_PATH + "\" " + arguments + (mergeStderr ? " 2>&1" : " 2>/dev/null");
  CliResult r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 65536> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  int status = pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace vesk::test
