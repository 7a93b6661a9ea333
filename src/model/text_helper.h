#pragma once

// Clue content texts: the groups and elements of a picture clue's content string.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace strilka {

// The content string of a picture clue: "<name>*" then, optionally, credits groups separated by bars.
struct TextHelper {
  static constexpr std::array<std::string_view, 2> SPLIT_GROUP = {"|\n", "|"};
  static constexpr char SPLIT_ELEMENTS = '*';
  static constexpr char SPLIT_CHAR = '|';

  // Split at the group separators (tried in order at every position), empty pieces dropped.
  static std::vector<std::string> SplitGroup(std::string_view s);
  static std::string GetImageNameFromContent(std::string_view content);
  static bool IsImageContainsInfo(std::string_view content);
  static std::vector<std::string> GetImageInfoFromContent(std::string_view content);
};

}  // namespace strilka
