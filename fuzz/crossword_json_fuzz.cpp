// The crossword's own JSON, as the loader maps it into records.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/converter.h"
#include "model/crossword.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    strilka::Crossword c = strilka::Converter::FromJson<strilka::Crossword>(
        std::string_view(reinterpret_cast<const char*>(data), size));
    (void)strilka::Converter::ToJson(c);
  } catch (const strilka::ConvertError&) {
  }
  return 0;
}
