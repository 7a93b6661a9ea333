/*
 * Sends messages to an installed sink, or to standard error with a tag when there is none. Errors
 * from engine_log go out regardless of the debug flag, while the Log methods pass through
 * EmitDebug and are dropped when it is off. One mutex guards both the sink and the writing.
 */
#include "platform/base/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace strilka {
namespace {

#ifdef NDEBUG
std::atomic<bool> debugEnabled{false};
#else
std::atomic<bool> debugEnabled{true};
#endif

std::mutex sinkMutex;
LogSink sink;

// The sink runs with sinkMutex held, so it must not log or call SetSink itself: the mutex is not
// recursive.
void Emit(LogLevel level, std::string_view message) {
  std::lock_guard lock(sinkMutex);
  if (sink) {
    sink(level, message);
    return;
  }
  const char* tag = "";
  switch (level) {
    case LogLevel::Plain:
      tag = "";
      break;
    case LogLevel::Error:
      tag = "error: ";
      break;
    case LogLevel::Debug:
      tag = "[D] ";
      break;
    case LogLevel::Warning:
      tag = "[W] ";
      break;
    case LogLevel::DebugError:
      tag = "[E] ";
      break;
  }
  // A string_view need not end in a zero byte, so the length is passed along.
  std::fprintf(stderr, "%s%.*s\n", tag, static_cast<int>(message.size()), message.data());
}

void EmitDebug(LogLevel level, std::string_view message) {
  if (debugEnabled.load(std::memory_order_relaxed)) Emit(level, message);
}

}  // namespace

namespace engine_log {
void Plain(std::string_view message) {
  // Plain messages are news, not trouble: a shipped build keeps standard error for warnings and errors.
  bool hasSink = false;
  {
    // The lock ends with this block because Emit takes the same mutex.
    std::lock_guard lock(sinkMutex);
    hasSink = static_cast<bool>(sink);
  }
  if (hasSink || debugEnabled.load(std::memory_order_relaxed)) Emit(LogLevel::Plain, message);
}
void Error(std::string_view message) {
  Emit(LogLevel::Error, message);
}
}  // namespace engine_log

void Log::D(std::string_view message) {
  EmitDebug(LogLevel::Debug, message);
}
void Log::W(std::string_view message) {
  EmitDebug(LogLevel::Warning, message);
}
void Log::E(std::string_view message) {
  EmitDebug(LogLevel::DebugError, message);
}
void Log::SetEnabled(bool enabled) {
  debugEnabled.store(enabled);
}
bool Log::Enabled() {
  return debugEnabled.load();
}

// Returns the previous sink so that a caller can put it back; an empty one restores standard
// error.
LogSink Log::SetSink(LogSink newSink) {
  std::lock_guard lock(sinkMutex);
  LogSink old = std::move(sink);
  sink = std::move(newSink);
  return old;
}

}  // namespace strilka
