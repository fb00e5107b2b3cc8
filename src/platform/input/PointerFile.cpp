/*
 * Writes pointer states as lines of text and reads such a recording back. Parse expects a header
 * line, then frames numbered from 1 without gaps, then an end line whose count must match, and it
 * stops at the first problem with an error that gives label and line. Read loads a file and passes
 * its text to Parse. FormatFrame and FormatEnd write the line forms that Parse reads.
 */
#include "platform/input/PointerFile.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace platform::PointerFile {
namespace {

// The views point into the text passed in, so they are good until that text changes. A carriage
// return counts as a blank, which lets files with CRLF line ends parse.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

template <class T>
bool Number(std::string_view word, T& out) {
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), out);
  // The whole word has to be used up: from_chars alone would take 12 from "12x" and report
  // success.
  return ec == std::errc() && end == word.data() + word.size();
}

}  // namespace

std::string FormatFrame(long frame, const PointerState& s) {
  if (!s.present) return fmt::format("{} none", frame);
  std::string flags;
  if (s.down) flags += 'D';
  if (s.held) flags += 'H';
  if (s.up) flags += 'U';
  // A pointer that is present with no flag set still needs a word here, since Parse wants four: "7
  // - 120.5 48".
  if (flags.empty()) flags = "-";
  // fmt writes the shortest text that reads back to the same float.
  return fmt::format("{} {} {} {}", frame, flags, s.position.x, s.position.y);
}

std::string FormatEnd(long frames) { return fmt::format("end {}", frames); }

Parsed Parse(const std::string& text, const std::string& label) {
  Parsed result;
  auto fail = [&](size_t line, std::string_view problem) {
    // Frames read before the problem stay in the result, so a caller has to look at error before
    // using them.
    result.error = fmt::format("{}:{}: {}", label, line, problem);
    return result;
  };
  std::istringstream in(text);
  std::string line;
  size_t lineNo = 0;
  bool header = false, ended = false;
  while (std::getline(in, line)) {
    ++lineNo;
    auto w = Words(line);
    if (w.empty()) continue;
    // Every line is written with its end, so one without it was cut while being written
    // (y 36 of a recorded 360) and is not played.
    if (in.eof()) return fail(lineNo, "the line is cut off (no line end)");
    if (ended) return fail(lineNo, "text after the end line");
    if (!header) {
      if (w.size() != 2 || w[0] != "kelmont-pointer" || w[1] != "1") return fail(lineNo, fmt::format("not a pointer recording (expected \"{}\")", kHeader));
      header = true;
      continue;
    }
    if (w[0] == "end") {
      long count = 0;
      if (w.size() != 2 || !Number(w[1], count)) return fail(lineNo, "expected \"end <frame count>\"");
      if (count != static_cast<long>(result.frames.size()))
        return fail(lineNo, fmt::format("end line says {} frames, the file has {}", count, result.frames.size()));
      ended = true;
      continue;
    }
    long frame = 0;
    if (!Number(w[0], frame)) return fail(lineNo, "expected a frame number");
    // With 2 frames stored the next must be numbered 3, so a missing, repeated or swapped line is
    // found where it occurs.
    if (frame != static_cast<long>(result.frames.size()) + 1)
      return fail(lineNo, fmt::format("expected frame {}, found {}", result.frames.size() + 1, frame));
    PointerState s;
    if (w.size() == 2 && w[1] == "none") {
      result.frames.push_back(s);
      continue;
    }
    if (w.size() != 4) return fail(lineNo, "expected \"<frame> <flags> <x> <y>\" or \"<frame> none\"");
    s.present = true;
    if (w[1] != "-") {
      for (char c : w[1]) {
        bool* flag = c == 'D' ? &s.down : c == 'H' ? &s.held : c == 'U' ? &s.up : nullptr;
        // Letters may come in any order, but a repeated one is refused: "HD" passes and "DD" does
        // not.
        if (!flag || *flag) return fail(lineNo, fmt::format("bad flags \"{}\" (D, H, U or -)", w[1]));
        *flag = true;
      }
    }
    // from_chars reads "nan" and "inf" as numbers, hence the separate finite check.
    if (!Number(w[2], s.position.x) || !Number(w[3], s.position.y) || !s.position.IsFinite())
      return fail(lineNo, "expected a finite x and y in pixels");
    result.frames.push_back(s);
  }
  if (!header) return fail(lineNo + 1, "empty file, expected a pointer recording");
  if (!ended) return fail(lineNo + 1, "the recording is cut off (no end line)");
  return result;
}

Parsed Read(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    Parsed p;
    p.error = fmt::format("{}:0: cannot open the pointer recording", file.string());
    return p;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), file.string());
}

}  // namespace platform::PointerFile
