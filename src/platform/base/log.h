#pragma once

// The two log channels: the engine log (plain, error) and the program's debug log.

#include <functional>
#include <string>
#include <string_view>

namespace strilka {

// Two channels. The engine log (plain and error) carries the messages the game reports to the device
// log; `Log` is the program's own debug channel, silent unless enabled. On standard error a plain
// message shows only while the debug channel is enabled (never in release builds); a sink gets all.
enum class LogLevel { Plain, Error, Debug, Warning, DebugError };

using LogSink = std::function<void(LogLevel, std::string_view)>;

namespace engine_log {
void Plain(std::string_view message);
void Error(std::string_view message);
}  // namespace engine_log

struct Log {
  static void D(std::string_view message);
  static void W(std::string_view message);
  static void E(std::string_view message);

  // Whether D/W/E produce output at all (off in release builds).
  static void SetEnabled(bool enabled);
  static bool Enabled();

  // Replaces where both channels go; an empty sink restores standard error. Returns the previous sink.
  static LogSink SetSink(LogSink sink);
};

}  // namespace strilka
