// Pointer recordings (--replay FILE). A file that reads whole is written back frame by frame
// as the recorder writes it, and must read back to the same frames.
#include <string>

#include "FuzzSupport.h"
#include "platform/input/PointerFile.h"

using namespace platform;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(fuzz::Text(data, size));
  PointerFile::Parsed parsed = PointerFile::Parse(text, "fuzz.pointer");
  for (const PointerState& s : parsed.frames)
    if (s.present && !s.position.IsFinite()) fuzz::Broken("a frame with a position that is not finite");
  std::string written = std::string(PointerFile::kHeader) + "\n";
  for (size_t i = 0; i < parsed.frames.size(); ++i)
    written += PointerFile::FormatFrame(static_cast<long>(i + 1), parsed.frames[i]) + "\n";
  written += PointerFile::FormatEnd(static_cast<long>(parsed.frames.size())) + "\n";
  PointerFile::Parsed again = PointerFile::Parse(written, "written.pointer");
  if (again.error) fuzz::Broken("a written recording does not read: " + *again.error);
  if (again.frames.size() != parsed.frames.size()) fuzz::Broken("a written recording lost frames");
  for (size_t i = 0; i < parsed.frames.size(); ++i) {
    const PointerState &a = parsed.frames[i], &b = again.frames[i];
    if (a.present != b.present || a.down != b.down || a.held != b.held || a.up != b.up ||
        (a.present && (a.position.x != b.position.x || a.position.y != b.position.y)))
      fuzz::Broken("a written recording reads back differently");
  }
  return 0;
}
