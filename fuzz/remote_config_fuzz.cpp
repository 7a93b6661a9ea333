// The remote configuration document, through the service and the values' users as the game has them:
// as fetched from the server, and as kept in the data folder by an earlier run (activated, or fetched
// and not yet activated).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "content/cached_data.h"
#include "content/remote_config.h"
#include "fuzz_support.h"
#include "platform/services/config_service.h"
#include "platform/services/file_store.h"
#include "platform/services/files.h"

namespace {

namespace fs = std::filesystem;

// Serves the document under test, or fails as an unreachable server does.
class Served : public strilka::FileStore {
 public:
  std::string document;
  bool reachable = true;
  void Download(const std::string&, const std::string& target, std::function<void(uint64_t, uint64_t)>,
                std::function<void(const strilka::DownloadEnd&)> done) override {
    if (!reachable) {
      done({false, "cannot download", "unreachable"});
      return;
    }
    strilka::files::WriteAtomic(target, document);
    done({true, "", ""});
  }
};

const char* kInfoInit = R"({"array":[{"language":1,"stageInfo":[10,10,10,10]}]})";

// One start of the game over the folder.
void Start(const std::string& folder, const std::shared_ptr<Served>& server) {
  strilka::StoredConfig service(folder, server, "strilka.json");
  strilka::RemoteConfig::Receivers receivers;
  receivers.ads = [](int32_t, int32_t, int32_t, int32_t) {};
  strilka::RemoteConfig::SetServices(&service, kInfoInit, receivers, nullptr);
  strilka::RemoteConfig::Init();
  (void)strilka::CachedData::GetInfo(strilka::Language::UA);
  strilka::RemoteConfig::Reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = strilka::fuzz::Folder("config");
  const std::string document(reinterpret_cast<const char*>(data), size);
  auto server = std::make_shared<Served>();
  std::error_code ec;

  // Fetched.
  fs::remove_all(folder, ec);
  server->document = document;
  Start(folder, server);

  // Kept as fetched, young enough to be used without asking.
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  strilka::files::WriteAtomic(folder + "/fetched.json", document);
  Start(folder, server);

  // Kept as activated, the server out of reach.
  fs::remove_all(folder, ec);
  fs::create_directories(folder, ec);
  strilka::files::WriteAtomic(folder + "/active.json", document);
  server->reachable = false;
  Start(folder, server);
  strilka::CachedData::Reset();
  return 0;
}
