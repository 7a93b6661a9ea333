/*
 * Sorts a command's arguments into valued options, flags and positionals, and turns mistakes into
 * exceptions. The Args constructor does the parsing in one pass, checking each option against the
 * names the command accepts; the accessors afterwards only read what it stored. A mistake in the
 * command line is thrown as UsageError, a file that cannot be read as Failure.
 */
#include "tools/cli/args.h"

#include <algorithm>
#include <charconv>

#include "platform/services/files.h"

namespace strilka::cli {

Args::Args(std::vector<std::string> args, std::vector<std::string> valueOptions,
           std::vector<std::string> flags) {
  auto isValue = [&](const std::string& n) {
    return std::ranges::find(valueOptions, n) != valueOptions.end();
  };
  auto isFlag = [&](const std::string& n) { return std::ranges::find(flags, n) != flags.end(); };
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      help_ = true;
      continue;
    }
    // A lone "-" is too short to be an option and counts as a positional.
    if (a.size() > 1 && a[0] == '-') {
      std::string name = a;
      std::optional<std::string> inlineValue;
      // Only the first '=' splits, and only after "--": "--info=a=b" gives the name "--info" and
      // the value "a=b".
      if (size_t eq = a.find('='); eq != std::string::npos && a.starts_with("--")) {
        name = a.substr(0, eq);
        inlineValue = a.substr(eq + 1);
      }
      // A flag takes no value, so "--files-only=1" falls through to the branches below.
      if (isFlag(name) && !inlineValue) {
        flags_.push_back(name);
      } else if (isValue(name)) {
        if (!inlineValue) {
          if (i + 1 >= args.size()) throw UsageError("option " + name + " needs a value");
          // The next argument is taken whatever it looks like, even one starting with '-'; moving
          // `i` keeps the loop from reading it again.
          inlineValue = args[++i];
        }
        values_.emplace_back(name, *inlineValue);
      } else {
        throw UsageError("unknown option " + a);
      }
      continue;
    }
    positionals_.push_back(a);
  }
}

bool Args::Flag(const std::string& name) const {
  return std::ranges::find(flags_, name) != flags_.end();
}

// When an option is repeated, the last value wins; Values returns them all in order.
std::optional<std::string> Args::Value(const std::string& name) const {
  std::optional<std::string> last;
  for (const auto& [n, v] : values_) {
    if (n == name) last = v;
  }
  return last;
}

std::string Args::Required(const std::string& name) const {
  auto v = Value(name);
  if (!v) throw UsageError("option " + name + " is required");
  return *v;
}

std::vector<std::string> Args::Values(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& [n, v] : values_) {
    if (n == name) out.push_back(v);
  }
  return out;
}

void Args::ExpectPositionals(size_t count, const std::string& usage) const {
  if (positionals_.size() != count) throw UsageError("usage: " + usage);
}

int ParseInt(const std::string& text, const std::string& what, int min, int max) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so the end test refuses "12x"; empty
  // text and a number too large for int are refused through `ec`.
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    throw UsageError(what + " must be a whole number from " + std::to_string(min) + " to " +
                     std::to_string(max));
  }
  return value;
}

std::vector<uint8_t> ReadInputFile(const std::string& path) {
  try {
    return files::ReadBytes(path);
  } catch (const files::FileError& e) {
    throw Failure(e.what());
  }
}

}  // namespace strilka::cli
