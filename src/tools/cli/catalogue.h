#pragma once

// `strilka-tools catalogue …`: the bucket's crosswords generated, with the stage list and the word lists'
// used lists to match.

#include <iosfwd>

namespace strilka::cli {

class Args;

extern const char* const kCatalogueHelp;
int CatalogueBuild(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace strilka::cli
