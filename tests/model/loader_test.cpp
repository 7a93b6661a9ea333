/*
 * Exercises saving, loading, listing and deleting files by kind, pattern and name, and the typed
 * helpers that choose kind and pattern from the record type. Each test creates a DataFolder first,
 * since the paths that Loader builds are expected inside it. Log output is captured through a
 * replaced sink, which is shared state and has to be put back.
 */
#include "model/loader.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "model/pack.h"
#include "model/res_helper.h"
#include "platform/base/log.h"
#include "support/test_support.h"

namespace strilka {
namespace {

using P = Loader::PathType;
using X = Loader::PatternType;

TEST(Loader, PathsFollowTheKindNames) {
  testing::DataFolder data;
  // The kind gives the folder and the pattern the extension, both spelled as in the code. Root
  // adds no folder, none adds no extension, and all is the literal extension .all, not a wildcard.
  EXPECT_EQ(Loader::FullPath(P::Crosswords, X::bytes, "UA_Easy_0"),
            data.Content("Crosswords/UA_Easy_0.bytes"));
  EXPECT_EQ(Loader::FullPath(P::Root, X::all, "Info"), data.Content("Info.all"));
  EXPECT_EQ(Loader::FullPath(P::PacksData, X::txt, "p"), data.Content("PacksData/p.txt"));
  EXPECT_EQ(Loader::FullPath(P::Images, X::none, "a"), data.Content("Images/a"));
}

TEST(Loader, SaveLoadExistsDelete) {
  testing::DataFolder data;
  std::vector<std::string> debug;
  // The sink writes into the local debug list by reference, so the old sink must be back in place
  // before the function returns.
  LogSink old = Log::SetSink([&](LogLevel, std::string_view m) { debug.emplace_back(m); });
  bool wasEnabled = Log::Enabled();
  Log::SetEnabled(true);

  Loader::SaveBytes(P::Crosswords, X::bytes, "UA_Easy_0", {1, 2, 3});
  EXPECT_TRUE(Loader::Exists(P::Crosswords, X::bytes, "UA_Easy_0"));
  EXPECT_EQ(Loader::LoadBytes(P::Crosswords, X::bytes, "UA_Easy_0", true), (std::vector<uint8_t>{1, 2, 3}));
  Loader::SaveText(P::Root, X::txt, "note", "Привіт");
  EXPECT_EQ(testing::ReadFile(data.Content("note.txt")), "Привіт");  // UTF-8, no byte-order mark
  EXPECT_EQ(Loader::LoadText(P::Root, X::txt, "note", true), "Привіт");
  // A byte-order mark at the start of a file is dropped on loading.
  testing::WriteFile(data.Content("bom.txt"), "\xEF\xBB\xBFtext");
  EXPECT_EQ(Loader::LoadText(P::Root, X::txt, "bom", true), "text");

  const std::string path = data.Content("Crosswords/UA_Easy_0.bytes");
  EXPECT_NE(std::ranges::find(debug, "[Res][Loader] SavedToFile(bytes) : " + path + "."), debug.end());
  EXPECT_NE(std::ranges::find(debug, "[Res][Loader] LoadFromFile(bytes) : " + path + "."), debug.end());

  Loader::Delete(P::Crosswords, X::bytes, "UA_Easy_0");
  EXPECT_FALSE(Loader::Exists(P::Crosswords, X::bytes, "UA_Easy_0"));
  // Deleting a file that is already gone is no error.
  EXPECT_NO_THROW(Loader::Delete(P::Crosswords, X::bytes, "UA_Easy_0"));
  Log::SetEnabled(wasEnabled);
  Log::SetSink(old);
}

TEST(Loader, MissingFilesRaiseTheirMessages) {
  testing::DataFolder data;
  try {
    Loader::LoadBytes(P::Root, X::bytes, "X", true);
    ADD_FAILURE();
  } catch (const LoaderError& e) {
    // The message names the operation and the full path, so the byte and text variants differ in
    // the word in brackets.
    EXPECT_EQ(std::string(e.what()),
              "FAIL:: [Res][Loader] LoadFromFile(bytes) : " + data.Content("X.bytes") + ".");
  }
  try {
    Loader::LoadText(P::Root, X::txt, "Y", true);
    ADD_FAILURE();
  } catch (const LoaderError& e) {
    EXPECT_EQ(std::string(e.what()),
              "FAIL:: [Res][Loader] LoadFromFile(text) : " + data.Content("Y.txt") + ".");
  }
  EXPECT_THROW(Loader::LoadBytesAsync(P::Root, X::bytes, "X", true).get(), LoaderError);
}

TEST(Loader, ListingTakesOnlyDirectFilesWithTheExtension) {
  testing::DataFolder data;
  testing::WriteFile(data.Content("Crosswords/UA_Easy_0.bytes"), "a");
  testing::WriteFile(data.Content("Crosswords/UA_Easy_0.bytes.tmp"), "b");
  testing::WriteFile(data.Content("Crosswords/a.b.bytes"), "c");
  std::filesystem::create_directories(data.Content("Crosswords/sub"));
  testing::WriteFile(data.Content("Crosswords/sub/UA_Easy_1.bytes"), "d");

  auto paths = Loader::GetFilePaths(P::Crosswords, X::bytes, "");
  // Directory order is not defined, so both lists are sorted before they are compared.
  std::ranges::sort(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{data.Content("Crosswords/UA_Easy_0.bytes"),
                                             data.Content("Crosswords/a.b.bytes")}));
  auto names = ResHelper::LoadAllFilenames<Crossword>("");
  std::ranges::sort(names);
  // Names are cut at the first dot, so a.b.bytes becomes a. The .tmp file and the one in the
  // subfolder stay out.
  EXPECT_EQ(names, (std::vector<std::string>{"UA_Easy_0", "a"}));
  EXPECT_EQ(Loader::GetFilePaths(P::Crosswords, X::none, "sub").size(), 1u);

  auto all = Loader::LoadBytesAll(P::Crosswords, X::bytes, "sub");
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (std::vector<uint8_t>{'d'}));
  // A missing folder raises the filesystem library's own error, not LoaderError.
  EXPECT_THROW(Loader::GetFilePaths(P::Crosswords, X::bytes, "missing"), std::filesystem::filesystem_error);
}

TEST(Loader, WritesReplaceWholeAndLeaveNoTemporaryFiles) {
  testing::DataFolder data;
  Loader::SaveBytes(P::Root, X::bytes, "f", std::vector<uint8_t>(1000, 1));
  // Much shorter than the first write: if the old file were overwritten in place, 999 old bytes
  // would remain behind the new one. The listing without an extension then counts every file in
  // the folder, so a leftover temporary would make it two.
  Loader::SaveBytes(P::Root, X::bytes, "f", {2});
  EXPECT_EQ(Loader::LoadBytes(P::Root, X::bytes, "f", true), (std::vector<uint8_t>{2}));
  EXPECT_EQ(Loader::GetFilePaths(P::Root, X::none, "").size(), 1u);
  // A folder that does not exist is the platform's error, and nothing is left behind.
  EXPECT_THROW(Loader::SaveBytes(P::Root, X::bytes, "nowhere/f", {1}), std::runtime_error);
}

TEST(ResHelperTyped, FolderAndExtensionFollowTheRecordType) {
  testing::DataFolder data;
  // The record type alone picks the place: a Pack goes to the root as .all, a Crossword to
  // Crosswords as .bytes, although both are saved as text.
  ResHelper::SaveText("pack", Pack("p1", "d", {}, {}));
  EXPECT_TRUE(std::filesystem::exists(data.Content("pack.all")));
  EXPECT_EQ(ResHelper::LoadText<Pack>("pack").Id, "p1");
  Crossword c("UA_Easy_5", {9, 12}, {});
  ResHelper::SaveText("UA_Easy_5", c);
  EXPECT_TRUE(std::filesystem::exists(data.Content("Crosswords/UA_Easy_5.bytes")));
  EXPECT_EQ(ResHelper::LoadAllText<Crossword>("").at(0), c);
}

}  // namespace
}  // namespace strilka
