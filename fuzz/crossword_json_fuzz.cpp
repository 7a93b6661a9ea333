// The crossword's own JSON, as the loader maps it into records: read straight into the record, and
// through the parsed tree as every other record is, with the same answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "model/converter.h"
#include "model/crossword.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::optional<strilka::Crossword> direct, tree;
  try {
    direct = strilka::Converter::FromJson<strilka::Crossword>(text);
    (void)strilka::Converter::ToJson(*direct);
  } catch (const strilka::ConvertError&) {
  }
  try {
    tree = strilka::Converter::CrosswordFromTree(text);
  } catch (const strilka::ConvertError&) {
  }
  if (direct != tree) std::abort();
  return 0;
}
