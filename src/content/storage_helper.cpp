#include "content/storage_helper.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "model/loader.h"
#include "model/res_helper.h"
#include "platform/base/log.h"
#include "platform/core/routine.h"
#include "platform/services/file_store.h"
#include "platform/services/files.h"
#include "platform/services/tasks.h"
#include "runtime/invoker.h"

namespace strilka {
namespace {

struct State {
  std::recursive_mutex mapLock;
  std::unordered_map<CrossId, float> onLoadCrosswords;
  bool retrying = false;  // under mapLock
  const Invoker* retryHost = nullptr;

  std::atomic<bool> inited{false};
  std::shared_ptr<FileStore> store;
  std::shared_ptr<ConnectionProbe> probe;
  std::string bucketRef;
  std::function<void(std::function<void()>)> toMain;
  // Probes block for their timeout; they run here, never on the frame.
  std::unique_ptr<WorkerPool> probes = std::make_unique<WorkerPool>(4);
};

// Never destroyed: transfers and probes may still end on their threads while the program exits.
State& S() {
  static State* state = new State;
  return *state;
}

void ToMain(std::function<void()> fn) {
  State& s = S();
  if (s.toMain)
    s.toMain(std::move(fn));
  else
    fn();
}

std::string RemotePath(const CrossId& id) {
  return std::string(StorageHelper::SUBPATH_CROSS) + "/" + std::string(LanguageName(id.Language)) + "/" +
         std::string(StageName(id.Stage)) + "/" + id.FileName() + ".bytes";
}

void Erase(const CrossId& id) {
  std::lock_guard lock(S().mapLock);
  S().onLoadCrosswords.erase(id);
}

Routine RetryPass();

// Asks the store whether it can be used (a file:// bucket's folder may appear later); `answered` runs on
// the main thread once it has said, whatever it said.
void CheckReadiness(std::function<void()> answered) {
  State& s = S();
  std::shared_ptr<FileStore> store = s.store;
  s.probes->Submit([store, answered = std::move(answered)] {
    std::string status = store ? store->Readiness() : "no file store is set up";
    ToMain([status, answered] {
      if (status.empty())
        S().inited = true;
      else
        engine_log::Error("[Storage] [Init] The file store is not available: " + status);
      if (answered) answered();
    });
  });
}

// Starts the retry pass unless it runs already; main thread.
void StartRetry() {
  State& s = S();
  Invoker* host = Invoker::Instance();
  if (!host) return;
  std::lock_guard lock(s.mapLock);
  if (s.retrying && s.retryHost == host) return;
  s.retrying = true;
  s.retryHost = host;
  host->StartCor(RetryPass());
}

void MarkForRetry(const CrossId& id) {
  {
    std::lock_guard lock(S().mapLock);
    S().onLoadCrosswords[id] = -1;
  }
  ToMain(StartRetry);
}

Routine RetryPass() {
  State& s = S();
  for (;;) {
    co_await WaitSecondsRealtime(StorageHelper::PING_TIME);
    {
      std::lock_guard lock(s.mapLock);
      if (s.onLoadCrosswords.empty()) {
        s.retrying = false;
        co_return;
      }
    }
    auto answer = std::make_shared<std::atomic<int>>(-1);
    s.probes->Submit([answer] { *answer = StorageHelper::HasConnection() ? 1 : 0; });
    co_await WaitUntil([answer] { return *answer >= 0; });
    if (*answer != 1) continue;
    if (!s.inited) {
      // The store could not be used before (a bucket folder that was missing, say): asked again.
      auto asked = std::make_shared<std::atomic<bool>>(false);
      CheckReadiness([asked] { *asked = true; });
      co_await WaitUntil([asked] { return asked->load(); });
      if (!s.inited) continue;
    }
    std::lock_guard lock(s.mapLock);
    std::vector<CrossId> waiting;
    for (auto& [id, value] : s.onLoadCrosswords) {
      // Marked as started, so that a transfer still running at the next pass is not started twice.
      if (value < 0) {
        value = 0;
        waiting.push_back(id);
      }
    }
    for (const CrossId& id : waiting)
      StorageHelper::LoadCrosswordFile(id, nullptr, nullptr, true);
  }
}

}  // namespace

std::string StorageHelper::BASE_REF() {
  return S().bucketRef;
}

std::string StorageHelper::PATH_PACK() {
  return Loader::ContentRoot() + SUBPATH_PACK + "/";
}

std::string StorageHelper::PATH_CROSS() {
  return Loader::ContentRoot() + SUBPATH_CROSS + "/";
}

bool StorageHelper::Inited() {
  return S().inited;
}

void StorageHelper::SetServices(std::shared_ptr<FileStore> store, std::shared_ptr<ConnectionProbe> probe,
                                std::string bucketRef,
                                std::function<void(std::function<void()>)> toMainThread) {
  State& s = S();
  s.store = std::move(store);
  s.probe = std::move(probe);
  s.bucketRef = std::move(bucketRef);
  s.toMain = std::move(toMainThread);
  // A crossword on its way counts as having no file yet.
  ResHelper::SetDownloadInFlightQuery([](const CrossId& id) {
    float progress = 0;
    return OnLoad(id, progress);
  });
}

void StorageHelper::Init() {
  State& s = S();
  if (s.inited) return;
  CheckBaseLocalPath();
  CheckReadiness(nullptr);
}

void StorageHelper::CheckBaseLocalPath() {
  for (const std::string& folder : {Loader::ContentRoot(), PATH_PACK(), PATH_CROSS()}) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) engine_log::Error("[Storage] cannot create " + folder + ": " + ec.message());
  }
}

namespace {

// The process id in a temporary's name ("<file>.part<pid>_<n>", "<file>.tmp<pid>_<n>"); none for any
// other name.
std::optional<pid_t> TemporaryOwner(const std::string& name) {
  for (std::string_view mark : {".part", ".tmp"}) {
    const size_t at = name.rfind(mark);
    if (at == std::string::npos || at == 0) continue;
    const std::string_view rest = std::string_view(name).substr(at + mark.size());
    const size_t bar = rest.find('_');
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == rest.size()) continue;
    auto digits = [](std::string_view t) {
      return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, bar)) || !digits(rest.substr(bar + 1))) continue;
    pid_t pid = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + bar, pid);
    if (ec == std::errc() && pid > 0) return pid;
  }
  return std::nullopt;
}

bool Running(pid_t pid) {
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

}  // namespace

void StorageHelper::RemoveStaleTemporaries() {
  // A transfer gives up after seconds without a byte and a save takes moments: an hour untouched is
  // nobody's work in progress.
  constexpr auto kUntouched = std::chrono::hours(1);
  const auto now = std::filesystem::file_time_type::clock::now();
  // The remote configuration's download writes its part files beside its own documents.
  const std::string config = files::DataFolder() + "/RemoteConfig";
  for (const std::string& folder : {Loader::ContentRoot(), PATH_PACK(), PATH_CROSS(), config}) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
      std::error_code fileEc;
      if (!entry.is_regular_file(fileEc)) continue;
      const std::optional<pid_t> owner = TemporaryOwner(entry.path().filename().string());
      if (!owner) continue;
      const auto written = entry.last_write_time(fileEc);
      const bool untouched = !fileEc && now - written > kUntouched;
      if (Running(*owner) && !untouched) continue;
      std::filesystem::remove(entry.path(), fileEc);
      if (fileEc)
        engine_log::Error("[Storage] cannot remove " + entry.path().string() + ": " + fileEc.message());
      else
        Log::D("[Storage] removed the stale temporary " + entry.path().string());
    }
  }
}

bool StorageHelper::OnLoad(const CrossId& id, float& progress) {
  std::lock_guard lock(S().mapLock);
  auto it = S().onLoadCrosswords.find(id);
  progress = it == S().onLoadCrosswords.end() ? 0.0f : it->second;
  return it != S().onLoadCrosswords.end();
}

void StorageHelper::LoadCrossword(const CrossId& id, Action onSuccess, FailAction onFail, bool withProgress) {
  State& s = S();
  bool first = false;
  {
    // Taken at once, so that the level list shows the download from the tap on.
    std::lock_guard lock(s.mapLock);
    first = s.onLoadCrosswords.emplace(id, 0.0f).second;
  }
  // The probe answers on a worker; the offline report and the start of the transfer follow on the
  // main thread, in that order.
  s.probes->Submit([id, first, onSuccess = std::move(onSuccess), onFail = std::move(onFail), withProgress] {
    const bool online = HasConnection();
    ToMain([id, first, online, onSuccess, onFail, withProgress] {
      if (!online && onFail) onFail(LoadFailure::Offline);
      if (first) LoadCrosswordFile(id, onSuccess, onFail, withProgress);
    });
  });
}

void StorageHelper::LoadCrosswordFile(const CrossId& id, Action onSuccess, FailAction onFail,
                                      bool withProgress) {
  State& s = S();
  try {
    if (!s.inited || !s.store) throw std::runtime_error("the file store is not ready");
    const std::string remote = RemotePath(id);
    const std::string local = PATH_CROSS() + id.FileName() + ".bytes";
    std::function<void(uint64_t, uint64_t)> progress;
    if (withProgress) {
      progress = [id](uint64_t received, uint64_t total) {
        std::lock_guard lock(S().mapLock);
        auto it = S().onLoadCrosswords.find(id);
        if (it != S().onLoadCrosswords.end())
          it->second = static_cast<float>(static_cast<double>(received) / static_cast<double>(total));
      };
    }
    s.store->Download(remote, local, std::move(progress), [id, remote, onSuccess, onFail](DownloadEnd end) {
      // What arrived is checked before anyone hears of it (the entry still marks it as loading, so the
      // level list leaves the file alone): a body that is not this crossword's file is a failure.
      std::string problem;
      if (end.ok && !ResHelper::CheckCrossFile(id, &problem))
        end = {false, "the download of " + remote + " is not a crossword file", problem};
      if (!end.ok) {
        engine_log::Error("[Storage] [LoadCross] Download : Fail.\n" + end.message + "\n" + end.cause);
        Erase(id);
        if (onFail) onFail(end.unreachable ? LoadFailure::Unreachable : LoadFailure::Failed);
      } else {
        Log::D("[Storage] [LoadCross] Download : Finished. (" + id.FileName() + ")");
        Erase(id);
        if (onSuccess) onSuccess();
      }
    });
  } catch (const std::exception& e) {
    const std::string message = e.what();
    s.probes->Submit([id, message, onFail] {
      HasConnection(
          [id, message, onFail] {
            engine_log::Error("[Storage] [LoadCross] с Download : Fail.\n" + message);
            MarkForRetry(id);
            // Online, and the store could not be set up for the bucket: it is the bucket that fails.
            if (onFail) onFail(LoadFailure::Unreachable);
          },
          [id, message, onFail] {
            engine_log::Error("[Storage] [LoadCross] с Connection : Fail.\n" + message);
            MarkForRetry(id);
            if (onFail) onFail(LoadFailure::Offline);
          });
    });
  }
}

bool StorageHelper::HasConnection() {
  std::shared_ptr<ConnectionProbe> probe = S().probe;
  try {
    return probe && probe->Online();
  } catch (const std::exception&) {
    return false;
  }
}

void StorageHelper::HasConnection(const Action& onSuccess, const Action& onFail) {
  try {
    if (!HasConnection()) throw std::runtime_error("offline");
    if (onSuccess) onSuccess();
  } catch (const std::exception&) {
    if (onFail) onFail();
  }
}

bool StorageHelper::Retrying() {
  std::lock_guard lock(S().mapLock);
  return S().retrying && S().retryHost == Invoker::Instance() && S().retryHost;
}

void StorageHelper::Reset() {
  State& s = S();
  // The services finish what runs on their threads first, while their ends can still be delivered.
  s.probes = std::make_unique<WorkerPool>(4);
  std::shared_ptr<FileStore> store;
  std::shared_ptr<ConnectionProbe> probe;
  {
    std::lock_guard lock(s.mapLock);
    store = std::move(s.store);
    probe = std::move(s.probe);
    s.inited = false;
  }
  store.reset();
  probe.reset();
  std::lock_guard lock(s.mapLock);
  s.onLoadCrosswords.clear();
  s.retrying = false;
  s.retryHost = nullptr;
  s.bucketRef.clear();
  s.toMain = nullptr;
  ResHelper::SetDownloadInFlightQuery(nullptr);
}

}  // namespace strilka
