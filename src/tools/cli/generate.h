#pragma once

// `strilka-tools generate …`: arrow-word layouts and their fill from the word lists.

#include <iosfwd>

namespace strilka::cli {

class Args;

extern const char* const kGenerateLayoutHelp;
int GenerateLayout(const Args& args, std::ostream& out);
extern const char* const kGenerateFillHelp;
int GenerateFill(const Args& args, std::ostream& out, std::ostream& err);
extern const char* const kGenerateHelp;
int Generate(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace strilka::cli
