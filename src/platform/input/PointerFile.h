#pragma once
// The text format of recorded pointer input. One line per frame, numbered from 1:
//   kelmont-pointer 1
//   1 - 0 0
//   2 DH 640 360
//   3 H 652.5 371
//   4 U 652.5 371
//   5 none
//   end 5
// Flags: D went down, H held, U went up, "-" none of them; "none" is a frame without a
// pointer. The end line carries the frame count, so a cut-off file is told from a whole one;
// every line ends with a line end, so a line cut in the middle is told from a whole one too.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/Pointer.h"

namespace platform {

namespace PointerFile {
inline constexpr const char* kHeader = "kelmont-pointer 1";
std::string FormatFrame(long frame, const PointerState& state);
std::string FormatEnd(long frames);

struct Parsed {
  std::vector<PointerState> frames;  // the frames before the first problem
  std::optional<std::string> error;  // "file:line: problem"
};
Parsed Parse(const std::string& text, const std::string& label);
Parsed Read(const std::filesystem::path& file);
}  // namespace PointerFile

}  // namespace platform
