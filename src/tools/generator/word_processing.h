#pragma once

// Turning raw word lists into the lists the word search reads: letter-only words, the nouns of tagged
// dictionaries, head words of a list of forms, words of one alphabet, sorting, and the answers of
// existing crossword files. Each command builds its list on a worker thread and writes one file.

#include <array>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "model/cross_id.h"

namespace strilka::Generator {

using WordLog = std::function<void(const std::string&)>;
// Lines done of all; called from the worker.
using WordProgress = std::function<void(size_t done, size_t total)>;

struct ProcessHooks {
  WordLog log;
  WordProgress progress;
};

// The lists themselves (on the calling thread).
std::vector<std::string> LettersOnly(const std::vector<std::string>& lines, const ProcessHooks& hooks);
std::vector<std::string> Nouns(const std::vector<std::vector<std::string>>& texts, Language language,
                               const ProcessHooks& hooks);
std::vector<std::string> Flat(const std::vector<std::string>& lines, const ProcessHooks& hooks);
// Throws std::invalid_argument for an interval that is not two hexadecimal numbers.
std::vector<std::string> InRange(const std::vector<std::string>& lines,
                                 const std::vector<std::string>& charInterval, const ProcessHooks& hooks);
std::vector<std::string> Sorted(std::vector<std::string> lines, Language language, const ProcessHooks& hooks);
// Every answer of the crossword files, lower case, once per use; throws on a damaged file.
std::vector<std::string> UsedAnswers(const std::vector<std::string>& paths, Language language,
                                     const ProcessHooks& hooks);
// One word per line, each line ending in "\n".
std::string JoinLines(const std::vector<std::string>& words);

// The author's settings and the six commands: each reads its inputs at once, builds on a worker, and
// `Finish` (on the caller's thread, once the job is ready) writes `<content root>/<SavePath>.txt` (or
// `<SavePath>.txt` when SavePath is absolute) and logs the final line. A failure writes nothing.
class WordFinderAsset {
 public:
  std::string source;
  std::vector<std::string> assets;
  std::string SavePath;
  std::vector<std::string> charInterval;
  std::string loadDir;
  Language language = Language::UA;  // whose alphabet sorts
  ProcessHooks hooks;

  class Job {
   public:
    bool Ready() const;
    void Wait() const { built_.wait(); }
    // Writes the file and logs the final line; rethrows the worker's error (then nothing is written).
    void Finish();

   private:
    friend class WordFinderAsset;
    std::future<std::string> built_;
    std::string path_, finalLine_;
    WordLog log_;
  };

  Job Process1Async();
  Job Process2Async();
  Job Process3Async();
  Job Process45Async();
  Job Process4Async();
  // Crossword files directly in `loadDir` under the content root; `paths` overrides that list.
  Job Process5Async(std::vector<std::string> paths = {});

 private:
  std::vector<std::string> SourceLines() const;
  Job Start(std::function<std::string()> build, std::string finalLine);
};

}  // namespace strilka::Generator
