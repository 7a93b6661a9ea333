#include "model/text_helper.h"

namespace strilka {

std::vector<std::string> TextHelper::SplitGroup(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  size_t i = 0;
  while (i < s.size()) {
    size_t matched = 0;
    for (std::string_view sep : SPLIT_GROUP) {
      if (s.substr(i).starts_with(sep)) {
        matched = sep.size();
        break;
      }
    }
    if (matched == 0) {
      ++i;
      continue;
    }
    if (i > start) out.emplace_back(s.substr(start, i - start));
    i += matched;
    start = i;
  }
  if (start < s.size()) out.emplace_back(s.substr(start));
  return out;
}

std::string TextHelper::GetImageNameFromContent(std::string_view content) {
  auto groups = SplitGroup(content);
  if (groups.empty()) return {};
  const std::string& first = groups[0];
  return first.substr(0, first.find(SPLIT_ELEMENTS));
}

bool TextHelper::IsImageContainsInfo(std::string_view content) {
  return SplitGroup(content).size() > 1;
}

std::vector<std::string> TextHelper::GetImageInfoFromContent(std::string_view content) {
  return SplitGroup(content);
}

}  // namespace strilka
