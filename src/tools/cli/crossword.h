/*
 * Declares the crossword subcommands, each as a help text and the function that runs it and
 * returns an exit code. A function takes just the streams it writes to; the command table evens
 * out the difference.
 */
#pragma once

// `strilka-tools crossword …`: crossword files inspected, packed, drawn and described.

#include <iosfwd>

namespace strilka::cli {

class Args;

extern const char* const kCrosswordInspectHelp;
int CrosswordInspect(const Args& args, std::ostream& out, std::ostream& err);
extern const char* const kCrosswordPackHelp;
int CrosswordPack(const Args& args, std::ostream& err);
extern const char* const kCrosswordRenderHelp;
int CrosswordRender(const Args& args, std::ostream& err);
extern const char* const kCrosswordDescribeHelp;
int CrosswordDescribe(const Args& args, std::ostream& out);
extern const char* const kCrosswordPdfHelp;
int CrosswordPdf(const Args& args);

}  // namespace strilka::cli
