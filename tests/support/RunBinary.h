#pragma once
// Runs the real kelmont binary and captures what it prints.
#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace test {

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

/// `wrapper` goes before the binary: environment settings, or a program that runs it (xvfb-run).
inline RunResult RunKelmont(const std::string& arguments, const std::string& wrapper = "") {
  std::string command = wrapper + (wrapper.empty() ? "" : " ") + "'" + KELMONT_BINARY + "' " + arguments + " 2>&1";
  RunResult result;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> chunk{};
  while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe)) result.output.append(chunk.data(), n);
  int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace test
