// Faults a player met in play: downloads that end while another crossword is played or while their row
// is scrolled away, an offline download's percentage, answers longer than the layout's slots, a missing
// clue picture, the next crossword that cannot be read, the store's video, and the ads a screen change
// retries.

#include <gtest/gtest.h>

#include "model/loader.h"
#include "model/res_helper.h"
#include "platform/base/shared_bytes.h"
#include "platform/ui/raw_image.h"
#include "screens/play_fixture.h"
#include "screens/store.h"

namespace strilka {
namespace {

using How = testing::BucketServer::How;

// Replays faults from play by breaking one thing at a time: a bucket server that holds downloads
// back, a file deleted at a chosen moment, a cache entry built by hand, or an ad network that
// fails on request. Faults extends the level-list fixture with helpers for download progress,
// decoding and opening a crossword from the list; AdsInPlay further down does the same for
// scripted ads. The tests depend on order: a fault is set up first, frames are then run until the
// awaited state appears, and only then is the screen or cache checked.
struct Faults : Levels {
  // Answers -2 when the id has no download, a value below whatever a running one reports, so
  // Loading needs just one comparison. The name does not hide the Progress class in calls such as
  // Progress::SelectLanguage, because a name before :: is looked up among types and namespaces,
  // not functions.
  static float Progress(const CrossId& id) {
    float p = 0;
    return StorageHelper::OnLoad(id, p) ? p : -2;
  }
  static bool Loading(const CrossId& id) { return Progress(id) > -2; }
  // A crossword decoded from its file on the device, to be changed before the cache is given it.
  static std::shared_ptr<CachedData::Entry> Decoded(const CrossId& id) {
    // A fresh entry outside the cache, so a test can alter it without touching the copy another id
    // may be using.
    auto entry = std::make_shared<CachedData::Entry>();
    SharedBytes file(
        Loader::LoadBytes(Loader::PathType::Crosswords, Loader::PatternType::bytes, id.FileName(), true));
    ResHelper::UnpackCrossword(file, entry->Crossword, entry->Images);
    return entry;
  }
  // As the level list opens a crossword.
  void PlayFromList(const CrossId& id) {
    Screen().OnLevelSelect(id);
    host->Advance(0.5);
  }
  void ShowStage(int easy) {
    Progress::SelectLanguage(Language::UA);
    // Sets how many crosswords the Ukrainian stages hold: easy for the first one, a single one for
    // the rest. It has to come before Show, which brings up the list built on these numbers.
    CachedData::SetInfo({InfoElement(Language::UA, {easy, 1, 1, 1})});
    Show();
  }
};

// Two rounds: first a different crossword is in play when a download ends, then the very one being
// downloaded.
TEST_F(Faults, ADownloadThatEndsDuringPlayLeavesThePlayScreenItsCrossword) {
  testing::BucketServer bucket(STRILKA_CONTENT_DIR);
  // Held answers stay unfinished until Release, which lets the test choose when a download ends.
  bucket.Set("UA_Easy_0", How::Held);
  bucket.Set("UA_Easy_1", How::Held);
  Bucket(bucket.Url());
  // Without its file on the device the crossword has to be fetched again.
  std::filesystem::remove(data.Content("Crosswords/UA_Easy_1.bytes"));
  ShowStage(2);
  Item(0, 1).OnLoadClick();
  // Waits for real progress, so the download is under way and not merely requested when play
  // starts.
  ASSERT_TRUE(FramesUntil([] { return Progress(kUa1) > 0; }));
  PlayFromList(kUa0);  // another crossword, while the first one still arrives
  bucket.Release();
  ASSERT_TRUE(FramesUntil([] { return !Loading(kUa1); }));
  host->Advance(0.5);
  ASSERT_NE(CachedData::Crossword(), nullptr) << "the crossword in play is not the one that arrived";
  EXPECT_EQ(CachedData::Crossword()->name, "UA_Easy_0");
  // Solving a word proves that the crossword in play still works as a whole, score included, and
  // not only that its name is right.
  Clue(WordOf("Свійська тварина"));
  Answer();
  host->Advance(1.5);
  ASSERT_EQ(Menu().Current(), ScreenType::Playground);
  EXPECT_GT(Progress::CrosswordScore.Score, 0);
  EXPECT_EQ(Ground().textScore->text(), Progress::CrosswordScore.Text());

  // The crossword in play replaced by its own download: back from word entry, the play screen reads
  // the new file.
  Menu().Back();
  host->Advance(0.5);
  std::filesystem::remove(data.Content("Crosswords/UA_Easy_0.bytes"));
  // Release opened the server for the first round; it is closed again so the second download also
  // hangs midway.
  bucket.Hold();
  Item(0, 0).OnLoadClick();
  ASSERT_TRUE(FramesUntil([] { return Progress(kUa0) > 0; }));
  PlayFromList(kUa0);  // from the copy in memory
  // Word entry is on top while the file arrives, so the play screen learns of the change only on
  // the way back.
  Clue(CachedData::Crossword()->words[1]);
  bucket.Release();
  ASSERT_TRUE(FramesUntil([] { return !Loading(kUa0); }));
  host->Advance(0.5);
  Menu().Back();
  host->Advance(0.5);
  EXPECT_EQ(Menu().Current(), ScreenType::Playground);
  ASSERT_NE(CachedData::Crossword(), nullptr) << "the play screen is never left without its crossword";
  EXPECT_FALSE(CachedData::ShouldUpdateBoard) << "its board was built again from the new file";
}

TEST_F(Faults, ARowScrolledAwayDuringItsDownloadPicksItUpWhenShownAgain) {
  testing::BucketServer bucket(STRILKA_CONTENT_DIR);
  bucket.Set("UA_Easy_0", How::Held);
  Bucket(bucket.Url());
  CachedData::SelectCrossword(kUa0);  // a copy in memory, to be let go when the new file comes
  // Deleted after the crossword was brought into memory, since selecting it needs the file.
  std::filesystem::remove(data.Content("Crosswords/UA_Easy_0.bytes"));
  ShowStage(30);
  Item(0, 0).OnLoadClick();
  ASSERT_TRUE(FramesUntil([] { return Progress(kUa0) > 0; }));
  Node& content = *Screen().draggedItems[0]->Content;
  // Twenty of the thirty rows up, which puts row 0 out of view so that its item is released.
  content.rect.anchoredPosition.y = 20 * LevelsScreen::kRowHeight;
  host->Advance(0.2);
  ASSERT_EQ(Screen().levelItems.at(0)[0], nullptr) << "the row went with the scroll";
  content.rect.anchoredPosition.y = 0;
  host->Advance(0.6);
  // Fetched after scrolling back: the item from before is gone, and a reference to it would
  // dangle.
  LevelItem& row = Item(0, 0);
  EXPECT_TRUE(row.textLoadProgress->node().activeSelf()) << "back in view, the percentage shows";
  // The new row takes over the progress already made instead of starting from zero.
  EXPECT_NE(row.textLoadProgress->text(), "0%");

  bucket.Release();
  ASSERT_TRUE(FramesUntil([] { return !Loading(kUa0); }));
  host->Advance(1.0);
  EXPECT_FALSE(row.textLoadProgress->node().activeSelf());
  EXPECT_EQ(row.imFile->sprite, Source::Icons().Get("MemoryCart"));
  EXPECT_EQ(row.imLoadButton->sprite, Source::Icons().Get("Cross"));
  EXPECT_FALSE(CachedData::Crosswords.contains(kUa0)) << "the old copy was let go when the file came";
}

TEST_F(Faults, ADownloadThatCannotRunShowsNoPercentage) {
  struct Case {
    const char* what;
    std::string bucket;
    bool ready;             // the file store became ready
    const char* popup;      // what the player is told
    bool hiddenAtThePopup;  // the percentage is gone by the time the popup opens
  };
  // A bucket read from local files, so in the second case the store not being ready is the only
  // thing wrong.
  const std::string local = "file://" + std::string(STRILKA_CONTENT_DIR);
  const Case cases[] = {
      {"offline", "http://127.0.0.1:1", true, "NoConnection", true},
      {"the store never became ready", local, false, "Fail", false},
  };
  std::filesystem::remove(data.Content("Crosswords/UA_Easy_1.bytes"));
  ShowStage(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the state of the case before, so a store that became ready there does not count as
    // ready here.
    StorageHelper::Reset();
    StorageHelper::SetServices(
        std::make_shared<CurlFileStore>(c.bucket), std::make_shared<CurlProbe>(c.bucket, 2), c.bucket,
        [this](std::function<void()> fn) { host->engine->mainThread().Post(std::move(fn)); });
    // Leaving out Init is what keeps the store from becoming ready in the second case.
    if (c.ready) {
      StorageHelper::Init();
      ASSERT_TRUE(FramesUntil([] { return StorageHelper::Inited(); }));
    }
    LevelItem& row = Item(0, 1);
    std::vector<std::string> opened;
    bool showingAtPopup = true;
    Invoker& invoker = *Invoker::Instance();
    for (const char* id : {"NoConnection", "Fail"}) {
      // Register keeps the first action under a name, so the present one has to go before the
      // test's own can take its place.
      invoker.Unregister("PopupManager", "Open.Info", id);
      invoker.Register(
          [&, id] {
            // Only the first popup counts: the percentage is read at the moment it is asked for,
            // not after later frames have tidied up.
            if (opened.empty()) showingAtPopup = row.textLoadProgress->node().activeSelf();
            opened.emplace_back(id);
          },
          "PopupManager", "Open.Info", id);
    }
    row.OnLoadClick();
    ASSERT_TRUE(FramesUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened.front(), c.popup);
    // Checked for the offline case alone; for the other one the percentage only has to be gone a
    // second later.
    if (c.hiddenAtThePopup) EXPECT_FALSE(showingAtPopup) << "no 0% while the popup says why";
    host->Advance(1.0);
    EXPECT_FALSE(row.textLoadProgress->node().activeSelf());
    EXPECT_TRUE(row.imLoadButton->node().activeSelf());
  }
  EXPECT_TRUE(Loading(kUa1)) << "the download that could not start waits for its retry";
}

TEST_F(Faults, AnAnswerLongerThanTheLayoutsSlotsTakesEveryLetter) {
  // An Extra board's column: 15 letters down, more than the 14 slots word entry was laid out with.
  const std::u16string answer = u"ВІДНОВЛЮВАНІСТЬ";
  std::vector<Letter> letters;
  // The question sits at row 0, so the letters take rows 1 to 15 of column 0. These Cyrillic
  // letters are one UTF-16 unit apiece, so size() is the number of letters.
  for (size_t i = 0; i < answer.size(); ++i)
    letters.emplace_back(Vec2i{0, static_cast<int>(i) + 1}, answer[i]);
  const CrossId id(Language::UA, Stage::Extra, 0);
  auto entry = std::make_shared<CachedData::Entry>();
  entry->Crossword = Crossword(id.FileName(), Crossword::sizes[static_cast<size_t>(Stage::Extra)],
                               {Word(Question({0, 0}, {1, 1}, Question::Type::Text, "Здатність"), letters)});
  // The entry is made by hand, so it borrows the picture set of another crossword.
  entry->Images = Decoded(kUa0)->Images;
  // Placed in the cache before Open, which therefore finds the crossword without a file for it.
  CachedData::Crosswords[id] = entry;
  Open(id);
  Clue(CachedData::Crossword()->words[0]);
  ASSERT_EQ(Input().letters.size(), answer.size()) << "a slot for every letter";
  // Letters 0 to 13 fill the number of slots the layout came with; the fifteenth is held back to
  // show that the word is not taken as solved early.
  Keys(answer.substr(0, 14));
  host->Advance(1.5);
  EXPECT_EQ(Menu().Current(), ScreenType::Input) << "fourteen letters do not solve fifteen";
  EXPECT_FALSE(Progress::CheckSolved(Input().word.letters));
  Keys(answer.substr(14));
  host->Advance(1.5);
  EXPECT_EQ(Menu().Current(), ScreenType::Playground);
  EXPECT_TRUE(Progress::CheckSolved(CachedData::Crossword()->words[0].letters));
}

TEST_F(Faults, APictureClueWithoutItsPictureShowsNone) {
  Open(kUa0);
  const Word& pictured = CachedData::Crossword()->words[1];
  ASSERT_EQ(pictured.question.type, Question::Type::Image);
  Clue(pictured);
  // A picture must really have been shown first, or the zero further down would prove nothing
  // about clearing it.
  ASSERT_NE(Input().contentImage->texture(), 0u) << "the picture shows";
  PopupManager& popups = *PopupManager::Instance();
  CreditsPopup& credits = *popups.Get<CreditsPopup>();
  const Picture* sun =
      CachedData::Images()->Get(TextHelper::GetImageNameFromContent(pictured.question.content));
  ASSERT_NE(sun, nullptr);
  // Opened before Set, and closed again with Exit so that the second half starts without a popup.
  ASSERT_NE(popups.Open<CreditsPopup>(1), nullptr);
  credits.Set(sun, pictured);
  ASSERT_NE(credits.contentImage->texture(), 0u);
  credits.Exit();
  host->Advance(0.5);

  // The same crossword under another number, its picture clue naming a picture the file does not have.
  const CrossId other(Language::UA, Stage::Easy, 5);
  // Decoded anew rather than taken from the cache, so the crossword opened above keeps its own
  // clue.
  auto entry = Decoded(kUa0);
  entry->Crossword.name = other.FileName();
  // The first field names the picture. The entry still carries the pictures of the original file,
  // and "moon" is not among them.
  entry->Crossword.words[1].question.content =
      "moon*|\nМісяць|\nStrilka|\n|\nCC0|\nhttps://example.org/moon|";
  CachedData::Crosswords[other] = entry;
  Open(other);
  Clue(CachedData::Crossword()->words[1]);
  EXPECT_EQ(Input().contentImage->texture(), 0u) << "not the picture of the clue before";
  ASSERT_NE(popups.Open<CreditsPopup>(1), nullptr);
  // Set without a picture has to empty the image left from the sun, as the same popup is used
  // again.
  credits.Set(nullptr, CachedData::Crossword()->words[1]);
  EXPECT_EQ(credits.contentImage->texture(), 0u);
}

TEST_F(Faults, ANextCrosswordThatCannotBeReadLeavesTheCurrentOneWhole) {
  Open(kUa0);
  Ground().OnNext();
  host->Advance(0.1);  // the screen hides; the file goes before it is read
  std::filesystem::remove(data.Content("Crosswords/UA_Easy_1.bytes"));
  host->Advance(1.0);
  EXPECT_EQ(CachedData::CrosswordId.FileName(), "UA_Easy_0") << "the id and the crossword stay together";
  ASSERT_NE(CachedData::Crossword(), nullptr);
  EXPECT_EQ(CachedData::Crossword()->name, "UA_Easy_0");
  EXPECT_NE(Menu().Current(), ScreenType::Playground) << "back to the level list";
  // Reopening shows that the failed step left nothing half changed. The label counts from one, so
  // index 0 reads as 1.
  Open(kUa0);
  EXPECT_EQ(Ground().textCrossId->text(), TextHelper::Localize("EASY") + " 1");
}

// The ad network answered by the test, published as at start-up.
struct AdsInPlay : Play {
  ScriptedAds network;
  // The clock is moved by hand, so waiting times pass without real waiting.
  double now = 1000;
  // With ready false it stops right after Initialize, leaving the outcome of the start to the
  // test.
  void Start(bool ready) {
    AdsManager::SetService(&network);
    AdsManager::SetClock([this] { return now; });
    AdsManager::Initialize();
    if (!ready) return;
    network.initialized = true;
    // The network answers from a thread of its own here. The join makes sure the answer has been
    // given, and the frame after it lets the main thread act on it.
    std::thread([this] { network.init->OnInitializationComplete(); }).join();
    host->Frame();
  }
  int Asked(const std::string& what) {
    // Kept in a local so that begin and end come from the same list.
    auto asked = network.Asked();
    return static_cast<int>(std::count(asked.begin(), asked.end(), what));
  }
};

TEST_F(AdsInPlay, TheStoresVideoIsReportedAndTheOfferShowsItsOwnReward) {
  Start(true);
  // The rewarded video has to be loaded before the store can play it.
  network.LoadOf("rewardedVideo")->OnAdLoaded("rewardedVideo");
  StoreScreen& store = *Menu().GetScreen<StoreScreen>(ScreenType::Store);
  // A value set before the screen opens, so the "+7" below can only come from the offer itself.
  store.itemVideo->reward = 7;
  Menu().OpenScreen(ScreenType::Store, true);
  host->Advance(0.5);
  EXPECT_EQ(store.itemVideo->info->text(), "+7");
  // Opening the store may report events too; only those from watching are to be counted.
  analytics.events.clear();
  store.WatchVideo();
  ASSERT_EQ(analytics.events.size(), 1u);
  EXPECT_EQ(analytics.events[0].Text(), "WatchVideoAd adPos=StoreScreen");
}

TEST_F(AdsInPlay, ShowingAScreenRetriesAFailedStartAndAFailedLoad) {
  Start(false);
  network.init->OnInitializationFailed(7, "no network");
  host->Frame();
  Menu().OpenScreen(ScreenType::Levels, true);
  // One request came from Start and the second from opening the level list after the failure.
  EXPECT_EQ(Asked("init "), 2) << "the network is started again";

  network.initialized = true;
  std::thread([this] { network.init->OnInitializationComplete(); }).join();
  host->Frame();
  network.LoadOf("video")->OnAdFailedToLoad("video", 3, "no fill");
  // One unit past the waiting time after a failed load, so the next screen change is allowed to
  // retry.
  now += AdsManager::ADS_FAILTOLOADDELTA + 1;
  // Taken just before the screen change, so the check sees only the load that this change causes.
  const int before = Asked("load video");
  Menu().OpenScreen(ScreenType::Store, true);
  EXPECT_EQ(Asked("load video"), before + 1) << "the interstitial loads again";
}

}  // namespace
}  // namespace strilka
