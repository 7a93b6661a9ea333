#pragma once

// The cloud save on a WebDAV server: one document per device in a collection, read and written over
// HTTP(S) through libcurl on a worker thread of its own, so that no frame waits on the server.
//
// A device writes only its own document, conditionally on the version it last read (If-Match, or
// If-None-Match: * for its first), so that no write replaces a version it has not seen; a refused write
// reads, merges and tries again. A server that is down keeps the changes here (and in the state kept with
// the player's data); they are pushed once it answers.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/services/cloud_save.h"

namespace strilka {

struct DavLimits {
  long connectSeconds = 3;   // to reach the server
  long requestSeconds = 5;   // one request, whole
  long loadSeconds = 8;      // a whole load (start-up waits at most 10 s for it)
  int attempts = 3;          // writes refused because the document changed, then read and tried again
  double retrySeconds = 15;  // a push that failed is tried again this often
  size_t maxListingBytes = 1 << 20;
};

class DavCloudSave : public DocumentCloudSave {
 public:
  // `collection`: "https://host/path/" (or "http://127.0.0.1:N/…"); `auth`: a token (sent as Bearer) or
  // "user:password" (Basic), empty for none. Check `Refusal` first.
  DavCloudSave(std::string collection, std::string deviceId, std::string auth = {}, DavLimits limits = {});
  ~DavCloudSave() override;

  // Why this address with these credentials is not used, empty when it is: an address that is not
  // http(s), that carries credentials itself, or credentials over plain HTTP to a host that is not this
  // machine.
  static std::string Refusal(const std::string& collection, const std::string& auth);

  void Save() override;  // queued: the worker pushes
  void DeleteAll() override;
  void Initialize(std::function<void()> onInitialized) override;
  void Load(std::function<void(bool)> onLoaded) override;
  bool LoadNow() override;

  // Pushes this device's document now, on this thread: true once the server holds it.
  bool PushNow();
  // Waits (at most `limit`) until no push is waiting; true when none is.
  bool Flush(std::chrono::milliseconds limit);

 private:
  struct Http;
  struct Seen {
    std::string etag, text;
  };
  void Work();
  void Report(const std::string& problem);  // said once for as long as it lasts
  std::string UrlOf(const std::string& name) const;

  std::string collection_, auth_;
  DavLimits limits_;
  std::mutex workMutex_;  // the worker's wishes and what was last said
  std::condition_variable wake_, idle_;
  bool pushWanted_ = false, pushFailed_ = false, busy_ = false, stop_ = false;
  std::vector<std::function<void()>> jobs_;
  std::mutex transferMutex_;  // one conversation with the server at a time, and what it was seen to hold
  std::map<std::string, Seen> seen_;  // others' documents by name, as last read
  std::string ownEtag_;               // the version of this device's document last read or written
  bool ownThere_ = false;
  std::string reported_;
  std::atomic<bool> stopping_{false};
  std::thread worker_;
};

}  // namespace strilka
