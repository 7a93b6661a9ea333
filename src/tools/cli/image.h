#pragma once

// `strilka-tools image …`: pictures rescaled, and PNG files read as pictures for the other commands.

#include <string>

namespace strilka {
struct Picture;
}

namespace strilka::cli {

class Args;

extern const char* const kImageScaleHelp;
int ImageScale(const Args& args);

// A PNG file as a picture named `name`; one that cannot be read or decoded is a Failure naming it.
Picture ReadPicture(const std::string& path, const std::string& name);

}  // namespace strilka::cli
