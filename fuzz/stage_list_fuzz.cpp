// The stage list (how many crosswords each stage of each language has): the built-in "Info_Init" and
// the remote value that replaces it, decoded and checked as the game does before the level list uses it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "content/cached_data.h"
#include "content/remote_config.h"
#include "model/converter.h"
#include "model/pack.h"
#include "platform/base/log.h"
#include "platform/services/config_service.h"

namespace {

// A service whose stage list is the text under test and whose other values are the defaults.
class Given : public strilka::ConfigService {
 public:
  std::string list;
  void SetDefaults(std::map<std::string, strilka::ConfigDefault>) override {}
  std::optional<std::string> Text(const std::string&) const override { return list; }
  std::optional<int64_t> Integer(const std::string&) const override { return std::nullopt; }
  void Fetch(double, std::function<void(const std::string&)> done) override { done(""); }
  std::string Activate() override { return ""; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    strilka::Log::SetSink([](strilka::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  // As the bucket check reads a list file.
  try {
    auto list = strilka::Converter::FromJsonArray<strilka::InfoElement>(text);
    (void)strilka::Converter::ToJsonArray(list);
  } catch (const strilka::ConvertError&) {
  }
  // As the game takes it: the built-in list, then the remote one.
  Given service;
  service.list = text;
  strilka::RemoteConfig::SetServices(&service, text, {}, nullptr);
  strilka::RemoteConfig::Init();
  for (int l = 1; l <= 3; ++l)
    (void)strilka::CachedData::GetInfo(static_cast<strilka::Language>(l));
  strilka::RemoteConfig::Reset();
  strilka::CachedData::Reset();
  return 0;
}
