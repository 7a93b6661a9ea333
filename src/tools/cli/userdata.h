#pragma once

// `strilka-tools userdata …`: the player's data files as the game reads them, shown as JSON.

#include <iosfwd>

namespace strilka::cli {

class Args;

extern const char* const kUserDataShowHelp;
int UserDataShow(const Args& args, std::ostream& out);
extern const char* const kUserDataLoadHelp;
int UserDataLoad(const Args& args, std::ostream& out);

}  // namespace strilka::cli
