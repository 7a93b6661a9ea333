#pragma once

// The crossword bucket as the store serves it: checked against the built-in stage sizes, and served
// over HTTP for trying the game.

#include <ostream>
#include <string>

namespace strilka::cli {

// One line per file whose place, name or content is wrong and per count the stage list gets wrong,
// then a summary; 0 when the bucket is sound, 1 otherwise.
int CheckBucket(const std::string& dir, const std::string& infoFile, std::ostream& out, std::ostream& err);
// Serves `dir` on 127.0.0.1:`port` until stopped; 1 when the port cannot be taken.
int ServeBucket(const std::string& dir, int port, std::ostream& out, std::ostream& err);

}  // namespace strilka::cli
