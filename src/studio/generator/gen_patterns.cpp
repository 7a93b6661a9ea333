/*
 * Keeps the patterns of one board size in memory and in step with that size's file. Add, Load and
 * Names call Follow first, which reads the file when the board has changed size, so a name is
 * looked up among the patterns of the present size. Saving writes the whole collection, and a save
 * that fails takes the change in memory back.
 */
#include "studio/generator/gen_patterns.h"

#include <filesystem>
#include <stdexcept>

#include "model/loader.h"
#include "platform/services/files.h"
#include "studio/generator/gen_board.h"

namespace strilka::Generator {

namespace {
// Far beyond any board size's collection; a larger file is not read into memory.
constexpr uint64_t kMaxPatternFile = 16u << 20;
}  // namespace

PatternManager::PatternManager(GenManager& manager) : manager_(manager) {
  fileOf = [](Vec2i size) {
    return Loader::FullPath(Loader::PathType::Root, Loader::PatternType::txt, PatternFileKey(size));
  };
}

void PatternManager::Error(const std::string& message) const {
  if (onError) onError(message);
}

void PatternManager::LoadFile() {
  const Vec2i size = manager_.boardSize();
  if (size != loadedSize_) Patterns.clear();
  // Set before the read, so that Follow does not try a missing or damaged file again on each call.
  loadedSize_ = size;
  damaged_ = false;
  const std::string path = fileOf(size);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  try {
    // Assigned only once the text has been read and parsed: a throw leaves Patterns as it was.
    Patterns = ReadPatterns(files::ReadText(path, kMaxPatternFile));
  } catch (const std::exception& e) {
    damaged_ = true;
    Error("[Pattern] can't read " + path + ": " + e.what());
  }
}

void PatternManager::Follow() {
  if (manager_.boardSize() != loadedSize_) LoadFile();
}

// Patterns must belong to the board's present size, since the path comes from that size; Add sees
// to it through Follow.
bool PatternManager::SaveFile() {
  const std::string path = fileOf(manager_.boardSize());
  if (damaged_) {
    Error("[Pattern] can't save over " + path + ": it does not read as patterns");
    return false;
  }
  try {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    files::WriteAtomic(path, WritePatterns(Patterns));
  } catch (const std::exception& e) {
    Error("[Pattern] can't save " + path + ": " + e.what());
    return false;
  }
  if (onInfo) onInfo("[Pattern] pattern was saved! name : " + Name);
  return true;
}

bool PatternManager::Add() {
  Follow();
  for (Pattern& p : Patterns)
    if (p.Name == Name) return AddOverride(p);
  return AddNew();
}

bool PatternManager::AddNew() {
  auto made = manager_.GetPattern();
  if (!made) {
    Error("[Pattern] can't create pattern!");
    return false;
  }
  made->Name = Name;
  Patterns.push_back(std::move(*made));
  if (SaveFile()) return true;
  Patterns.pop_back();
  return false;
}

bool PatternManager::AddOverride(Pattern& p) {
  if (!CanOverride) {
    Error("[Pattern] can't ovveride pattern with name : " + Name + "!");
    return false;
  }
  auto made = manager_.GetPattern();
  if (!made) {
    Error("[Pattern] can't create pattern!");
    return false;
  }
  // Only the words change places, so swapping again after a failed save brings the old layout
  // back.
  std::swap(p.words, made->words);
  if (SaveFile()) return true;
  std::swap(p.words, made->words);
  return false;
}

bool PatternManager::Load() {
  Follow();
  const Pattern* p = FindPattern(Patterns, Name);
  if (!p) {
    Error("[Pattern] can't load pattern! Name : " + Name);
    return false;
  }
  return manager_.SetPattern(*p);
}

// Not const: asking for the names may read the file.
std::vector<std::string> PatternManager::Names() {
  Follow();
  std::vector<std::string> out;
  for (const Pattern& p : Patterns)
    out.push_back(p.Name);
  return out;
}

}  // namespace strilka::Generator
