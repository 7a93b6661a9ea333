// The rich-text markup of labels (clue texts and popup texts come from authors and downloads).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/ui/rich_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)strilka::ParseRichText(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
