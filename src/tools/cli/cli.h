#pragma once

// The strilka-tools command line.

#include <iosfwd>
#include <string>
#include <vector>

namespace strilka::cli {

// Runs `strilka-tools` with its arguments (without the program name). Output goes to `out`, errors as
// one line beginning "error: " to `err`. Returns the exit code.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace strilka::cli
