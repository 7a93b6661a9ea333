#pragma once

// `strilka-tools scene …`: scene and prefab files read as the game reads them, outside the game: checked,
// and written back; and the component kinds they may use.

#include <iosfwd>

namespace strilka::cli {

class Args;

extern const char* const kSceneCheckHelp;
int SceneCheck(const Args& a, std::ostream& out, std::ostream& err);
extern const char* const kSceneFormatHelp;
int SceneFormat(const Args& a, std::ostream& out, std::ostream& err);
extern const char* const kSceneKindsHelp;
int SceneKinds(std::ostream& out);

}  // namespace strilka::cli
