#pragma once
// The kelmont command line, on its own so the run code does not compile the parser.
#include "app/Application.h"

namespace app {

/// Fills `options` from the command line, starting from the defaults (data directory, content
/// root). -1 when the game should run; otherwise the exit code to end with at once (0 after
/// --help, non-zero after an error, which has been printed).
int ParseCommandLine(int argc, char** argv, Options& options);

}  // namespace app
