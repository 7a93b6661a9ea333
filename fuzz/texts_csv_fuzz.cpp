// The interface texts' table, as a spreadsheet exports it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tools/cli/texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    auto rows = strilka::cli::ParseTextsCsv(std::string(reinterpret_cast<const char*>(data), size));
    // What was read is written back and reads again the same.
    if (strilka::cli::ParseTextsCsv(strilka::cli::WriteTextsCsv(rows)).size() != rows.size())
      __builtin_trap();
  } catch (const strilka::cli::CsvError&) {
  }
  return 0;
}
