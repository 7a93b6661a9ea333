// Interface texts: the lookup in the language in play, its fall-backs, the label that follows the
// language, the fixed texts, and that every id the program and its assets use exists in all three.

#include "screens/localization.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "model/text_helper.h"
#include "platform/base/log.h"
#include "platform/base/process_state.h"
#include "platform/ui/text.h"
#include "playerdata/progress.h"
#include "runtime/containers.h"
#include "support/test_host.h"

namespace strilka {
namespace {

struct Texts : ::testing::Test {
  std::vector<std::string> errors;
  LogSink old;
  void SetUp() override {
    ProcessState::ResetAll();
    Source::SetAssets(STRILKA_ASSETS_DIR);
    Localization::Install();
    old = Log::SetSink([this](LogLevel l, std::string_view m) {
      if (l == LogLevel::Error) errors.emplace_back(m);
    });
  }
  void TearDown() override {
    Log::SetSink(old);
    TextHelper::SetLocalizer(nullptr);
    ProcessState::ResetAll();
  }
};

TEST_F(Texts, TheLanguageInPlayAndTheFallBacks) {
  Progress::Language = Language::EN;
  EXPECT_EQ(TextHelper::Localize("OK"), "OK");
  Progress::Language = Language::UA;
  EXPECT_EQ(TextHelper::Localize("OK"), "Гаразд");
  Progress::Language = Language::RU;
  EXPECT_EQ(TextHelper::Localize("BACK"), "Назад");
  EXPECT_EQ(TextHelper::Localize("NO.SUCH.ID"), Source::Localization().defaultItem.RU);
  EXPECT_EQ(TextHelper::Localize("NO.SUCH.ID"), Source::Localization().defaultItem.RU);
  EXPECT_EQ(errors, (std::vector<std::string>{"[TextHelper] [Localize] : no text \"NO.SUCH.ID\""}));  // once
  Progress::Language = Language::NONE;
  EXPECT_EQ(TextHelper::Localize("OK"), "0000x");
}

TEST_F(Texts, ALabelFollowsTheLanguage) {
  testing::TestHost host;
  host.LoadText(
      R"({"nodes":[{"name":"Title","components":[{"type":"Text"},{"type":"LocalizeText","id":"SETTINGS"}]}]})");
  Progress::SelectLanguage(Language::UA);
  host.Frame();
  EXPECT_EQ(host.Get<Text>("Title").text(), "Налаштування");
  Progress::SelectLanguage(Language::EN);
  EXPECT_EQ(host.Get<Text>("Title").text(), "Settings");  // at the moment of the switch
  host.engine->Destroy(host.At("Title"));
  host.Frame();
  Progress::SelectLanguage(Language::RU);  // nothing left subscribed to a destroyed label
  EXPECT_EQ(Progress::OnSelectLanguege.Count(), 0u);
}

TEST_F(Texts, FixedTextsAndThePrice) {
  EXPECT_EQ(TextHelper::Price(25), "<sprite name=\"lamp3\">x25");
  EXPECT_EQ(TextHelper::Popup::GetDailyBonus(10),
            "<size=120%>Щоденний бонус<line-height=150%>\r\n<size=140%><sprite name=\"lamp3\"> x10\r\n"
            "<line-height=80%><size=80%>Заходьте завтра та отримуйте ще більше!");
  EXPECT_EQ(TextHelper::Popup::S_OK, std::string("Гаразд"));
  std::string copied;
  TextHelper::SetClipboard([&](const std::string& t) { copied = t; });
  TextHelper::CopyToClipboard("https://example.org");
  EXPECT_EQ(copied, "https://example.org");
  TextHelper::SetClipboard(nullptr);
}

// The ids the program asks for in code (TextHelper::Localize("…")) and the ids its scenes and
// prefabs set on LocalizeText, each in UA, EN and RU.
TEST_F(Texts, EveryIdInUseExistsInAllThreeLanguages) {
  std::set<std::string> ids;
  const std::regex inCode(R"(Localize\(\s*"([^"]+)\"\s*\))");
  const std::regex inAssets(R"re("type"\s*:\s*"LocalizeText"[^}]*"id"\s*:\s*"([^"]+)")re");
  auto scan = [&](const std::string& folder, const std::regex& pattern,
                  std::initializer_list<const char*> ends) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
      std::string name = e.path().string();
      if (std::none_of(ends.begin(), ends.end(), [&](const char* end) { return name.ends_with(end); }))
        continue;
      std::ifstream in(e.path());
      std::string text((std::istreambuf_iterator<char>(in)), {});
      for (std::sregex_iterator m(text.begin(), text.end(), pattern), end; m != end; ++m)
        ids.insert((*m)[1]);
    }
  };
  scan(STRILKA_SOURCE_DIR, inCode, {".cpp", ".h"});
  scan(STRILKA_ASSETS_DIR, inAssets, {".json"});
  // And the ids the screens to come will ask for, as the texts list them.
  for (const char* id :
       {"OK",           "INFO.ERROR",   "INFO.NOCON",   "YES",        "NO",          "FILE.LOAD",
        "FILE.DELETE",  "BACK",         "SETTINGS",     "STORE",      "DAY",         "DAYS",
        "TIME.D",       "TIME.H",       "DAILY",        "COLLECT",    "LINK.COPY",   "LINK.OPEN",
        "RATE.B",       "NEVER",        "TUTOR.B",      "TUTOR.FILE", "TUTOR.CROSS", "TUTOR.INPUT",
        "TUTOR.INPUT1", "TUTOR.INPUT2", "TUTOR.INPUT3", "EASY",       "NORMAL",      "HARD",
        "EXTRA"})
    ids.insert(id);
  const ContainerLocalization& texts = Source::Localization();
  for (const std::string& id : ids) {
    auto it = std::find_if(texts.items.begin(), texts.items.end(), [&](const auto& i) { return i.Id == id; });
    ASSERT_NE(it, texts.items.end()) << id;
    for (Language l : {Language::UA, Language::EN, Language::RU})
      EXPECT_FALSE(it->Item.Get(l).empty()) << id << " in " << LanguageName(l);
  }
}

// Ukrainian writes the apostrophe as ’: the typewriter one reads as a stray quote in the game's font.
TEST_F(Texts, UkrainianTextsUseTheTypographicApostrophe) {
  for (const auto& item : Source::Localization().items)
    EXPECT_EQ(item.Item.UA.find('\''), std::string::npos) << item.Id << ": " << item.Item.UA;
}

}  // namespace
}  // namespace strilka
