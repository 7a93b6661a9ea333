#pragma once

// The cloud file store as the game sees it: files below a bucket address, each downloaded to a local
// path on a worker, with progress and an end state; and the probe that tells whether the device is online.

#include <cstdint>
#include <functional>
#include <string>

namespace strilka {

struct DownloadEnd {
  bool ok = false;
  std::string message;       // what failed
  std::string cause;         // the lower-level reason, when there is one
  bool unreachable = false;  // nobody answered at the address (refused, not resolved, timed out)
};

class FileStore {
 public:
  virtual ~FileStore() = default;
  // Downloads `path` (below the bucket, '/'-separated) to `target`. The file appears under `target` only
  // when complete; a failed transfer leaves nothing there. `progress(received, total)` runs on the worker
  // while bytes arrive, only when the total is known; `done` runs once on the worker at the end.
  virtual void Download(const std::string& path, const std::string& target,
                        std::function<void(uint64_t received, uint64_t total)> progress,
                        std::function<void(const DownloadEnd&)> done) = 0;
  // Empty when the store can be used; otherwise what stands in the way (a bad address, no bucket folder).
  virtual std::string Readiness() { return {}; }
};

class ConnectionProbe {
 public:
  virtual ~ConnectionProbe() = default;
  // Blocks for at most the probe's timeout.
  virtual bool Online() = 0;
};

}  // namespace strilka
