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
  // A windowed run loads the system's GL driver and session bus, which leave allocations
  // behind (in a driver unloaded before the report, so no suppression can name it). Under the
  // sanitizers such a run checks everything but leaks; headless runs check leaks too.
  const bool windowed = wrapper.find("xvfb-run") != std::string::npos;
  std::string command = (windowed ? "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" " : "") + wrapper +
                        (wrapper.empty() ? "" : " ") + "'" + KELMONT_BINARY + "' " + arguments + " 2>&1";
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
