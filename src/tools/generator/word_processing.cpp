#include "tools/generator/word_processing.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>

#include "model/converter.h"
#include "model/loader.h"
#include "model/res_helper.h"
#include "platform/base/text.h"
#include "platform/services/files.h"
#include "tools/generator/word_text.h"

namespace strilka::Generator {

namespace {

void Log(const ProcessHooks& h, const std::string& line) {
  if (h.log) h.log(line);
}

// "n : {counter} : {line}" every thousand input lines, counting from the first word taken.
class ProgressLog {
 public:
  explicit ProgressLog(const ProcessHooks& h, size_t total) : h_(h), total_(total) {}
  bool Taken(size_t index, const std::string& line) {
    if (static_cast<long long>(index) - counter_ < 1000) return false;
    counter_ += 1000;
    Log(h_, "n : " + std::to_string(counter_) + " : " + line);
    return true;
  }
  void Seen(size_t index) {
    if (h_.progress && (index % 4096 == 0 || index + 1 == total_)) h_.progress(index + 1, total_);
  }

 private:
  const ProcessHooks& h_;
  size_t total_;
  long long counter_ = -1000;
};

std::string FirstWord(const std::string& line) {
  return line.substr(0, line.find(' '));
}

bool Blank(const std::string& s) {
  return s.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

}  // namespace

std::vector<std::string> LettersOnly(const std::vector<std::string>& lines, const ProcessHooks& hooks) {
  std::vector<std::string> out;
  ProgressLog progress(hooks, lines.size());
  std::string word;
  for (size_t i = 0; i < lines.size(); ++i) {
    progress.Seen(i);
    if (!LetterTest(lines[i], word)) continue;
    out.push_back(word);
    progress.Taken(i, lines[i]);
  }
  return out;
}

std::vector<std::string> Nouns(const std::vector<std::vector<std::string>>& texts, Language language,
                               const ProcessHooks& hooks) {
  std::vector<std::string> out;
  std::string word;
  for (const std::vector<std::string>& lines : texts) {
    Log(hooks, "s c :" + std::to_string(lines.size()));
    ProgressLog progress(hooks, lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      progress.Seen(i);
      const std::string& line = lines[i];
      if (line.find("/n") == std::string::npos && line.find("noun") == std::string::npos) continue;
      const std::string first = FirstWord(line);
      if (first.empty() || Blank(first) || !LetterTest(first, word)) continue;
      out.push_back(word);
      progress.Taken(i, line);
    }
  }
  Log(hooks, "Finish : process");
  return Sorted(std::move(out), language, hooks);
}

std::vector<std::string> Flat(const std::vector<std::string>& lines, const ProcessHooks& hooks) {
  std::vector<std::string> out;
  ProgressLog progress(hooks, lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    progress.Seen(i);
    std::string w = LowerUtf8(FirstWord(lines[i]));
    if (!out.empty() && out.back() == w) continue;
    out.push_back(std::move(w));
    progress.Taken(i, lines[i]);
  }
  Log(hooks, "Finish : process");
  return out;
}

std::vector<std::string> InRange(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& charInterval, const ProcessHooks& hooks) {
  if (charInterval.size() < 2) throw std::invalid_argument("charInterval needs two hexadecimal codes");
  auto hex = [](const std::string& s) {
    unsigned value = 0;
    const char* begin = s.data();
    if (s.size() > 2 && (s.starts_with("0x") || s.starts_with("0X"))) begin += 2;
    auto [end, ec] = std::from_chars(begin, s.data() + s.size(), value, 16);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value > 0xFFFF)
      throw std::invalid_argument("charInterval: \"" + s + "\" is not a hexadecimal code from 0 to FFFF");
    return value;
  };
  const unsigned min = hex(charInterval[0]), max = hex(charInterval[1]);
  std::vector<std::string> out;
  ProgressLog progress(hooks, lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    progress.Seen(i);
    const std::u16string units = text::Utf8ToUtf16(lines[i]);
    bool inside = true;
    for (char16_t c : units)
      inside = inside && min <= c && c <= max;
    if (!inside) continue;
    out.push_back(lines[i]);
    if (progress.Taken(i, lines[i])) {
      Log(hooks, "hex : " + charInterval[0] + " : " + std::to_string(min) + " : " +
                     std::to_string(units.empty() ? 0 : units[0]));
    }
  }
  Log(hooks, "Finish : process");
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> lines, Language language,
                                const ProcessHooks& hooks) {
  // The alphabetical pass and the stable pass by length are one call; both lines are still logged.
  SortWords(lines, language);
  Log(hooks, "Finish : sort1");
  Log(hooks, "Finish : sort2");
  return lines;
}

std::vector<std::string> UsedAnswers(const std::vector<std::string>& paths, Language language,
                                     const ProcessHooks& hooks) {
  std::vector<std::string> out;
  for (size_t i = 0; i < paths.size(); ++i) {
    Log(hooks, "p : " + paths[i]);
    if (hooks.progress) hooks.progress(i + 1, paths.size());
    Crossword crossword;
    try {
      crossword = CrosswordOf(Converter::CrossFromBytes(files::ReadBytes(paths[i])));
    } catch (const std::exception& e) {
      throw std::runtime_error(paths[i] + ": " + e.what());
    }
    for (const Word& w : crossword.words) {
      std::u16string answer;
      for (const Letter& l : w.letters)
        answer += l.value;
      out.push_back(text::Utf16ToUtf8(Lower(answer)));
    }
  }
  Log(hooks, "Finish : process");
  return Sorted(std::move(out), language, hooks);
}

std::string JoinLines(const std::vector<std::string>& words) {
  size_t size = 0;
  for (const std::string& w : words)
    size += w.size() + 1;
  std::string out;
  out.reserve(size);
  for (const std::string& w : words)
    (out += w) += '\n';
  return out;
}

bool WordFinderAsset::Job::Ready() const {
  return built_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void WordFinderAsset::Job::Finish() {
  const std::string text = built_.get();  // the worker's error, if any, comes out here
  files::WriteAtomic(path_, text);
  if (!finalLine_.empty() && log_) log_(finalLine_);
}

std::vector<std::string> WordFinderAsset::SourceLines() const {
  std::vector<std::string> lines = SplitLines(source);
  if (hooks.log) hooks.log("s c :" + std::to_string(lines.size()));
  return lines;
}

WordFinderAsset::Job WordFinderAsset::Start(std::function<std::string()> build, std::string finalLine) {
  if (SavePath.empty()) throw std::invalid_argument("no SavePath to write to");
  Job job;
  const std::filesystem::path save(SavePath + ".txt");
  job.path_ = save.is_absolute() ? save.string() : Loader::ContentRoot() + save.string();
  job.finalLine_ = std::move(finalLine);
  job.log_ = hooks.log;
  job.built_ = std::async(std::launch::async, std::move(build));
  return job;
}

namespace {

// The joined output, and the line that says so.
std::string Joined(const std::vector<std::string>& words, const ProcessHooks& h) {
  std::string joined = JoinLines(words);
  Log(h, "Finish : res");
  return joined;
}

}  // namespace

WordFinderAsset::Job WordFinderAsset::Process1Async() {
  return Start([lines = SourceLines(), h = hooks] { return JoinLines(LettersOnly(lines, h)); }, "");
}

WordFinderAsset::Job WordFinderAsset::Process2Async() {
  std::vector<std::vector<std::string>> texts;
  for (const std::string& a : assets)
    texts.push_back(SplitLines(a));
  return Start([texts = std::move(texts), h = hooks, l = language] { return Joined(Nouns(texts, l, h), h); },
               "Finish : Process2 GetUAnoun");
}

WordFinderAsset::Job WordFinderAsset::Process3Async() {
  return Start([lines = SourceLines(), h = hooks] { return Joined(Flat(lines, h), h); },
               "Finish : Process3 flat");
}

WordFinderAsset::Job WordFinderAsset::Process45Async() {
  return Start([lines = SourceLines(), h = hooks,
                interval = charInterval] { return Joined(InRange(lines, interval, h), h); },
               "Finish : Process3 flat");
}

WordFinderAsset::Job WordFinderAsset::Process4Async() {
  return Start(
      [lines = SourceLines(), h = hooks, l = language] {
        Log(h, "Finish : process");
        return Joined(Sorted(lines, l, h), h);
      },
      "Finish : Process4 sort");
}

WordFinderAsset::Job WordFinderAsset::Process5Async(std::vector<std::string> paths) {
  if (paths.empty())
    paths = Loader::GetFilePaths(Loader::PathType::Root, Loader::PatternType::bytes, loadDir);
  return Start(
      [paths = std::move(paths), h = hooks, l = language] { return Joined(UsedAnswers(paths, l, h), h); },
      "Finish : Process4 sort");
}

}  // namespace strilka::Generator
