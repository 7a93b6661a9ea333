#pragma once

// Command-line options of the tools: values, flags, positionals, and the two ways a command fails.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace strilka::cli {

// A usage mistake: reported as one line and exit code 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A command that could not do its work: reported as one line and exit code 1.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Options of one command: "--name value", "--name=value" or "-o value"; flags; positionals in order.
class Args {
 public:
  Args(std::vector<std::string> args, std::vector<std::string> valueOptions, std::vector<std::string> flags);

  bool Help() const { return help_; }
  bool Flag(const std::string& name) const;
  std::optional<std::string> Value(const std::string& name) const;
  std::string Required(const std::string& name) const;
  std::vector<std::string> Values(const std::string& name) const;
  const std::vector<std::string>& Positionals() const { return positionals_; }
  void ExpectPositionals(size_t count, const std::string& usage) const;

 private:
  std::vector<std::pair<std::string, std::string>> values_;
  std::vector<std::string> flags_;
  std::vector<std::string> positionals_;
  bool help_ = false;
};

int ParseInt(const std::string& text, const std::string& what, int min, int max);

// A file a command reads; one it cannot read is a Failure naming it.
std::vector<uint8_t> ReadInputFile(const std::string& path);

}  // namespace strilka::cli
