#pragma once

// A player of a test's own: a fresh data folder with its preference store, the user data loaded, and
// every error line the program logs caught (from any thread).

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/services/preferences.h"
#include "playerdata/cloud_sync.h"
#include "playerdata/user_data.h"
#include "support/test_support.h"

namespace strilka::testing {

struct PlayerFixture : ::testing::Test {
  DataFolder data;
  std::unique_ptr<Preferences> prefs;
  LogSink old;
  std::mutex logMutex;
  std::vector<std::string> errors;
  void SetUp() override {
    ProcessState::ResetAll();
    prefs = std::make_unique<Preferences>(data / "preferences.json");
    Preferences::SetInstance(prefs.get());
    old = Log::SetSink([this](LogLevel l, std::string_view m) {
      std::lock_guard lock(logMutex);
      if (l == LogLevel::Error) errors.emplace_back(m);
    });
    UserData::LoadData();
  }
  void TearDown() override {
    CloudSave::SetService(nullptr);
    Log::SetSink(old);
    Preferences::SetInstance(nullptr);
    ProcessState::ResetAll();
  }
  size_t Errors() {
    std::lock_guard lock(logMutex);
    return errors.size();
  }
};

}  // namespace strilka::testing
