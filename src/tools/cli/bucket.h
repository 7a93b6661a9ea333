#pragma once

// `strilka-tools bucket …`: the crossword bucket as the store serves it: checked against the built-in
// stage sizes, and served over HTTP for trying the game.

#include <iosfwd>

namespace strilka::cli {

class Args;

extern const char* const kBucketCheckHelp;
int BucketCheck(const Args& a, std::ostream& out, std::ostream& err);
extern const char* const kBucketServeHelp;
int BucketServe(const Args& a, std::ostream& out, std::ostream& err);

}  // namespace strilka::cli
