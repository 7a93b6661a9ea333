// The cloud save over the loopback: a device's push and a whole merge of 8 devices' documents, on the
// suite's WebDAV server (nginx, STRILKA_DAV_URL from scripts/serve-nginx) beside the sync folder.
// Goals: a push under 50 ms, the merge under 200 ms. A row is printed for every benchmark, an error row
// for one that cannot run (no server, a folder that cannot be written, a failure part-way).

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>

#include "bench/bench_support.h"
#include "platform/base/log.h"
#include "platform/net/dav_cloud_save.h"
#include "playerdata/cloud_sync.h"

namespace strilka {
void RemoveFolders();
namespace {

constexpr int kDevices = 8;

struct Place {
  std::string folder, url;  // one of them
};

std::string Unique() {
  std::random_device random;
  return "bench-" + std::to_string(random()) + std::to_string(random());
}

// The sync folders, all under one folder that is removed at the end.
const std::string& FolderRoot() {
  static const std::string root = (std::filesystem::temp_directory_path() / Unique()).string();
  return root;
}

Place Folder() {
  return {FolderRoot() + "/" + Unique(), ""};
}

Place Server() {
  const char* dav = std::getenv("STRILKA_DAV_URL");
  return {"", std::string(dav ? dav : "") + Unique() + "/"};
}

std::unique_ptr<DocumentCloudSave> Store(const Place& p, const std::string& device) {
  std::unique_ptr<DocumentCloudSave> s;
  if (p.url.empty()) {
    s = std::make_unique<FolderCloudSave>(p.folder, device, true);
  } else {
    s = std::make_unique<DavCloudSave>(p.url, device);
  }
  DefineCloudVariables(*s);
  return s;
}

// The device's document written: a failed write is an error, on the server or in the folder (where
// the store only logs it).
bool Written(DocumentCloudSave& device, const Place& place, const std::string& name) {
  if (auto* dav = dynamic_cast<DavCloudSave*>(&device)) return dav->PushNow();
  device.Save();
  std::error_code ec;
  return std::filesystem::is_regular_file(place.folder + "/" + name + ".json", ec);
}

// A benchmark's body, any exception it throws an error row rather than the end of the run (which would
// lose every row).
template <class Body>
void Guarded(benchmark::State& state, Body&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

// One push as the game makes it: a change, then the device's whole document written.
void Push(benchmark::State& state, const Place& place) {
  auto device = Store(place, "a");
  if (!device->LoadNow() && !device->OwnStateKnown()) {
    state.SkipWithError("the cloud cannot be read");
    return;
  }
  for (auto _ : state) {
    device->Add("Lamps", 1);
    if (!Written(*device, place, "a")) {
      state.SkipWithError("the push failed");
      break;
    }
  }
  state.counters["goal_ms"] = 50;
}

// The start-up's load on a device that has seen none of the documents yet: every one read and joined.
void Merge(benchmark::State& state, const Place& place) {
  for (int i = 0; i < kDevices; ++i) {
    auto d = Store(place, "device" + std::to_string(i));
    d->LoadNow();
    d->Add("Lamps", 3 + i);
    d->Set("UA_Easy", i);
    d->Set("Reward_Day", i % 7);
    if (!Written(*d, place, "device" + std::to_string(i))) {
      state.SkipWithError("a push failed");
      return;
    }
  }
  for (auto _ : state) {
    auto reader = Store(place, "reader");
    if (!reader->LoadNow() || reader->Get("Lamps") != 10 + 8 * 3 + 28) {
      state.SkipWithError("the merge failed");
      break;
    }
  }
  state.counters["goal_ms"] = 200;
}

void BM_PushFolder(benchmark::State& state) {
  Guarded(state, [&] { Push(state, Folder()); });
}
void BM_PushWebDav(benchmark::State& state) {
  if (!std::getenv("STRILKA_DAV_URL")) return state.SkipWithError("no STRILKA_DAV_URL (scripts/serve-nginx)");
  Guarded(state, [&] { Push(state, Server()); });
}
void BM_Merge8Folder(benchmark::State& state) {
  Guarded(state, [&] { Merge(state, Folder()); });
}
void BM_Merge8WebDav(benchmark::State& state) {
  if (!std::getenv("STRILKA_DAV_URL")) return state.SkipWithError("no STRILKA_DAV_URL (scripts/serve-nginx)");
  Guarded(state, [&] { Merge(state, Server()); });
}

}  // namespace

void RemoveFolders() {
  try {
    std::error_code ec;
    std::filesystem::remove_all(FolderRoot(), ec);
  } catch (const std::exception&) {
    // No temporary folder: none was made.
  }
}

namespace {

BENCHMARK(BM_PushFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PushWebDav)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge8Folder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge8WebDav)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace strilka

int main(int argc, char** argv) {
  strilka::Log::SetSink([](strilka::LogLevel, std::string_view) {});
  // Each row goes out as it is made: into a pipe, rows held back would be lost with the process if it
  // ended badly later.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::cout.setf(std::ios::unitbuf);
  // Flags meant for the other benchmarks are left out, as the other Google Benchmark ones do.
  std::vector<char*> flags = strilka::bench::BenchmarkFlags(argc, argv);
  int count = static_cast<int>(flags.size()) - 1;
  benchmark::Initialize(&count, flags.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  strilka::RemoveFolders();
  return 0;
}
