#pragma once

// The cloud file store and the connection probe over libcurl: file://, http:// and https:// buckets.
// The store runs every download of its own on one thread and one multi handle, whose connection cache
// keeps the bucket's connections open from one file to the next.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/services/file_store.h"

namespace strilka {

struct TransferLimits {
  long connectSeconds = 10;   // to reach the server
  long lowSpeedSeconds = 20;  // a transfer below one byte a second this long is given up
  long totalSeconds = 120;    // and any transfer after this long: a trickle never stays below the former
  long maxRedirects = 5;
  unsigned parallel = 8;  // transfers at once, and connections kept open for the next
  // A file larger than this is refused: from its announced length before any of it is written, else
  // once that many bytes have arrived. Each store sets the bound of what it fetches.
  uint64_t maxBytes = 64ull << 20;
};

class CurlFileStore : public FileStore {
 public:
  // `bucket`: "file:///…/content", "http://host/bucket" or "https://…" (a trailing '/' is optional).
  explicit CurlFileStore(std::string bucket, TransferLimits limits = {});
  // Transfers still running or waiting are given up (their `done` says so) rather than waited for.
  ~CurlFileStore() override;
  // `progress` and `done` are called on the store's transfer thread; `done` may start another download.
  void Download(const std::string& path, const std::string& target,
                std::function<void(uint64_t received, uint64_t total)> progress,
                std::function<void(const DownloadEnd&)> done) override;
  std::string Readiness() override;
  // The address of a path below the bucket.
  std::string Url(const std::string& path) const;

 private:
  struct Engine;
  std::string bucket_;
  std::unique_ptr<Engine> engine_;
};

// Posts a JSON text to an http(s) address and waits for the answer (at most `seconds`, and given up as
// soon as `cancel` turns true); false on any failure. Blocks: for worker threads.
bool CurlPostJson(const std::string& url, const std::string& body, long seconds = 10,
                  const std::atomic<bool>* cancel = nullptr);

class CurlProbe : public ConnectionProbe {
 public:
  // An http(s) address answered within `seconds`; a file:// address is online when its folder is readable.
  explicit CurlProbe(std::string address, long seconds = 4)
      : address_(std::move(address)), seconds_(seconds) {}
  bool Online() override;

 private:
  std::string address_;
  long seconds_;
};

}  // namespace strilka
