#pragma once

// `strilka-tools cloud …`: a sync folder's or a WebDAV collection's cloud variables as the game merges them.

#include <iosfwd>

namespace strilka::cli {

class Args;

extern const char* const kCloudShowHelp;
int CloudShow(const Args& args, std::ostream& out, std::ostream& err);

}  // namespace strilka::cli
