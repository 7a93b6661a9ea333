#pragma once

// Crossword files fetched from the cloud file store into the local crossword folder, with the progress
// of every running download and a probe that tells whether the device is online.

#include <functional>
#include <memory>
#include <string>

#include "model/cross_id.h"

namespace strilka {

class FileStore;
class ConnectionProbe;

struct StorageHelper {
  static constexpr const char* SUBPATH_0 = "Content";
  static constexpr const char* SUBPATH_PACK = "Packs";
  static constexpr const char* SUBPATH_CROSS = "Crosswords";
  static constexpr double PING_TIME = 15.0;

  using Action = std::function<void()>;
  using FailAction = std::function<void(bool offline)>;

  // The bucket address, as the store was set up with it.
  static std::string BASE_REF();
  static std::string PATH_PACK();
  static std::string PATH_CROSS();
  static bool Inited();

  // Set by the program before Init: the store, the probe, and how work reaches the main thread (the
  // frame loop's queue). Without a store, Init reports the file store unavailable.
  static void SetServices(std::shared_ptr<FileStore> store, std::shared_ptr<ConnectionProbe> probe,
                          std::string bucketRef, std::function<void(std::function<void()>)> toMainThread);

  static void Init();
  static void CheckBaseLocalPath();
  // Removes what cut-off downloads and saves left in the content folders (their temporaries, named
  // "<file>.part<process id>_<n>" and "<file>.tmp<process id>_<n>"): those of a process that is gone, and
  // those nothing has written to for an hour (their process id has been taken by another). A temporary
  // that a running process may still be writing, this one's included, is kept. At start-up.
  static void RemoveStaleTemporaries();
  static bool OnLoad(const CrossId& id, float& progress);
  // `onFail(true)` when the device is offline: on the main thread, before the transfer is tried. The
  // end of the transfer (`onSuccess` or `onFail(false)`) comes on a worker thread.
  static void LoadCrossword(const CrossId& id, Action onSuccess, FailAction onFail, bool withProgress);
  static void LoadCrosswordFile(const CrossId& id, Action onSuccess, FailAction onFail, bool withProgress);
  // Blocks for at most the probe's timeout.
  static bool HasConnection();
  static void HasConnection(const Action& onSuccess, const Action& onFail);

  // Whether the retry pass is running (it stops by itself once nothing is left to fetch).
  static bool Retrying();
  // Forgets everything (tests); waits for the probes still running.
  static void Reset();
};

}  // namespace strilka
