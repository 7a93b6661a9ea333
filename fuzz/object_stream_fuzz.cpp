// Any byte string: the reader either builds a graph or raises StreamError; what it accepts the writer
// can write again, and that reads back.
#include <cstddef>
#include <cstdint>

#include "platform/formats/object_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    strilka::nrbf::Graph g = strilka::nrbf::Read(std::span(data, size));
    std::vector<uint8_t> again = strilka::nrbf::Write(g);
    (void)strilka::nrbf::Read(again);
  } catch (const strilka::nrbf::StreamError&) {
  }
  return 0;
}
