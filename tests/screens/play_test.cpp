// Playing a crossword as a player does, in the game's own main scene: word entry with the on-screen
// and the physical keyboard, the hints, the play screen's win sequence and reward, the rating request,
// the picture credits and the analytics lines a played crossword leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "content/cached_data.h"
#include "content/storage_helper.h"
#include "economy/ads_manager.h"
#include "gameplay/board.h"
#include "model/text_helper.h"
#include "platform/base/process_state.h"
#include "platform/base/text.h"
#include "platform/fake/recording_device.h"
#include "platform/fake/scripted_ads.h"
#include "platform/formats/picture.h"
#include "platform/formats/png.h"
#include "platform/net/curl_store.h"
#include "platform/services/analytics.h"
#include "platform/services/audio.h"
#include "platform/services/preferences.h"
#include "platform/services/review.h"
#include "platform/services/social.h"
#include "platform/ui/audio_player.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "playerdata/progress.h"
#include "playerdata/user_data.h"
#include "runtime/containers.h"
#include "runtime/invoker.h"
#include "runtime/settings.h"
#include "screens/bonus.h"
#include "screens/credits_popup.h"
#include "screens/file_load_popup.h"
#include "screens/init_it.h"
#include "screens/input_screen.h"
#include "screens/levels.h"
#include "screens/localization.h"
#include "screens/main_screen.h"
#include "screens/message_manager.h"
#include "screens/moving_string.h"
#include "screens/play_fixture.h"
#include "screens/playground.h"
#include "screens/popups.h"
#include "screens/settings_screen.h"
#include "screens/store.h"
#include "screens/win_popup.h"
#include "support/bucket_server.h"
#include "support/player_data.h"
#include "support/test_host.h"
#include "support/test_support.h"

namespace strilka {
namespace {

// Traces one word through wrong letters, erasing, a bought letter and the right answer. SetUp
// turns LSkip on, and the later steps depend on it, because the selection then jumps over a
// revealed slot.
TEST_F(Play, OnlyTheRightLettersAreKeptAndTheLastOneClosesWordEntry) {
  Open(kUa1);
  Clue("Житло");  // ДІМ
  ASSERT_EQ(Input().letters.size(), 3u);
  EXPECT_EQ(Input().selectedLetterId, 0);
  // Read before any hint, so the later checks are relative to it: unchanged after a wrong word,
  // one less after a bought letter.
  const int lamps = Lamps();

  // A wrong answer in full fills every slot, selects none and says nothing.
  Keys(u"ХХХ");
  EXPECT_EQ(Slots(), u"ХХХ");
  // -1 stands for no selected slot. A full row leaves nothing to type into, and the swipe below
  // starts from this state.
  EXPECT_EQ(Input().selectedLetterId, -1);
  EXPECT_EQ(Menu().Current(), ScreenType::Input);
  EXPECT_EQ(Lamps(), lamps);
  EXPECT_FALSE(Progress::CheckSolved(Input().word.letters));

  // Swiping left clears the letter before the selection; swiping up clears what was typed; a revealed
  // letter stays where it is and takes no key.
  host->driver->Swipe("left");
  // With nothing selected, the letter before the selection is the last one: slot 2 is emptied and
  // becomes the selection, so ХХХ turns into two letters and a gap.
  EXPECT_EQ(Slots(), u"ХХ ");
  EXPECT_EQ(Input().selectedLetterId, 2);
  host->driver->Swipe("up");
  EXPECT_EQ(Slots(), u"   ");
  EXPECT_EQ(Menu().Current(), ScreenType::Input) << "neither swipe goes back";
  Input().SelectLetter(1);
  // Spends one lamp on the selected slot. Slot 1 of ДІМ is І, so the middle letter appears while
  // both its neighbours stay empty.
  Input().BuyLetter();
  EXPECT_EQ(Slots(), u" І ");
  EXPECT_EQ(Lamps(), lamps - 1);
  // Selecting by hand can still land on a revealed slot although LSkip is on; only then does the
  // key below meet the revealed letter itself.
  Input().SelectLetter(1);
  Keys(u"Ж");
  EXPECT_EQ(Slots(), u" І ");

  Input().SelectLetter(0);
  // Two keys finish a three-letter word: Д goes into slot 0, the selection jumps over the revealed
  // І to slot 2, and М goes there.
  Keys(u"ДМ");
  EXPECT_EQ(Slots(), u"ДІМ");
  EXPECT_EQ(Menu().Current(), ScreenType::Input) << "the slots' exit runs first";
  // The score and the stored letters are looked at only after this wait, when the exit of the
  // slots has run and the menu is back on the play screen.
  host->Advance(1.5);
  EXPECT_EQ(Menu().Current(), ScreenType::Playground);
  EXPECT_TRUE(Progress::CheckSolved(Input().word.letters));
  // The first number rises with each finished word: 1/9 here, 2/9 after the second word in the
  // hints test. The play screen's label must show the same text as the progress it is drawn from.
  EXPECT_EQ(Progress::CrosswordScore.Text(), "1/9");
  EXPECT_EQ(Ground().textScore->text(), "1/9");

  // The clue card comes back at its full size for the next word.
  const Vec3 card = Input().animSeqContent->node().rect.localScale;
  Clue("Комаха");
  // An exact comparison, so a scale that merely comes close to full size fails. The scale left
  // over from the closed screen serves only the failure message.
  EXPECT_EQ(Input().animSeqContent->node().rect.localScale.x, 1.0f) << "was " << card.x;
}

// Follows the lamp balance from 4 to 0 through both hints, then tries each hint with none left,
// and last buys the one letter that completes a word.
TEST_F(Play, HintsCostTheirLampsAndWithTooFewSaySoAndOpenTheStore) {
  Open(kUa1);
  // Four lamps cover exactly what follows: the letter takes 1 and the word the other 3, which
  // leaves the empty balance that the refused hints need.
  UserData::Currency::SyncCurrency(4);
  Clue("Житло");
  // No slot is picked first: word entry opens with slot 0 selected, so Д is revealed there and the
  // selection moves on to slot 1.
  Input().BuyLetter();
  EXPECT_EQ(Lamps(), 3);
  EXPECT_EQ(Slots(), u"Д  ");
  EXPECT_EQ(Input().selectedLetterId, 1);
  Input().BuyWord();
  EXPECT_EQ(Lamps(), 0);
  EXPECT_EQ(Slots(), u"ДІМ");
  host->Advance(1.5);
  EXPECT_EQ(Menu().Current(), ScreenType::Playground);

  // No lamps: the player is told so, then the store opens.
  auto toldThenStore = [this] {
    host->Advance(0.5);
    EXPECT_EQ(Menu().Current(), ScreenType::Input);
    PopupManager& popups = *PopupManager::Instance();
    // An ASSERT inside a lambda leaves only the lambda. If the popup is missing, the rest of this
    // check is skipped but the test itself carries on after the call.
    ASSERT_TRUE(popups.Opened());
    EXPECT_EQ(popups.Get<InfoPopup>()->message->text(), "Не вистачає лампочок");
    host->driver->TapText("Гаразд");
    host->Advance(0.5);
    EXPECT_EQ(Menu().Current(), ScreenType::Store);
  };
  Clue("Комаха");  // ЖУК
  Input().BuyLetter();
  toldThenStore();
  EXPECT_EQ(Lamps(), 0);
  // Back from the store returns to word entry with the same word still open, so the second refused
  // hint needs no new tap on the clue.
  Menu().Back();
  host->Advance(0.5);
  Input().BuyWord();
  toldThenStore();
  EXPECT_EQ(Lamps(), 0);
  EXPECT_FALSE(Progress::CheckSolved(Input().word.letters));

  // The last missing letter bought finishes the word.
  Menu().Back();
  host->Advance(0.5);
  // One lamp is enough here: Ж and У are typed, and the bought letter fills slot 2 with К. A
  // bought letter that completes the answer must close word entry just as a typed one does.
  UserData::Currency::SyncCurrency(1);
  Keys(u"ЖУ");
  Input().BuyLetter();
  EXPECT_EQ(Lamps(), 0);
  host->Advance(1.5);
  EXPECT_EQ(Menu().Current(), ScreenType::Playground);
  EXPECT_EQ(Progress::CrosswordScore.Text(), "2/9");
}

// Runs the same key sequence on ДІМ with І revealed, once for each value of LSkip. The table holds
// where the selection lands after typing Д and after erasing from slot 2, and what the slots then
// read.
TEST_F(Play, WithLSkipTheSelectionJumpsOverRevealedLettersBothWaysAndWithoutItStepsOntoThem) {
  struct Case {
    bool lSkip;
    int afterFirst;
    int afterErase;          // the erase key from slot 2 back over the revealed letter
    const char16_t* erased;  // the slots then
  };
  for (const Case c : {Case{true, 2, 0, u" І "}, Case{false, 1, 1, u"ДІ "}}) {
    SCOPED_TRACE(c.lSkip);
    Settings::LSkip().SetValue(c.lSkip);
    Open(kUa1);
    Clue("Житло");
    Input().SelectLetter(1);
    Input().BuyLetter();  // І revealed
    Input().SelectLetter(0);
    Keys(u"Д");
    EXPECT_EQ(Input().selectedLetterId, c.afterFirst);
    // Puts both rounds in the same place before erasing: with LSkip the selection is already on
    // slot 2, without it on slot 1.
    Input().SelectLetter(2);
    Keys(u"⌫");
    // With LSkip the erase passes over І and clears Д, ending on slot 0. Without it the selection
    // steps back onto slot 1, and the revealed І stays, so the slots still read ДІ.
    EXPECT_EQ(Input().selectedLetterId, c.afterErase);
    EXPECT_EQ(Slots(), c.erased);
    // Types Д again from slot 0, which is empty with LSkip and still holds Д without it. Either
    // way the selection has to move as it did the first time.
    Input().SelectLetter(0);
    Keys(u"Д");
    EXPECT_EQ(Input().selectedLetterId, c.afterFirst);
    if (!c.lSkip) {
      Keys(u"Ж");  // onto the revealed letter: written nowhere, the selection moves on
      EXPECT_EQ(Slots(), u"ДІ ");
      EXPECT_EQ(Input().selectedLetterId, 2);
    }
    // Both rounds have slot 2 selected by now, with LSkip through the jump and without it through
    // the refused Ж, so the same single key completes the word.
    Keys(u"М");
    host->Advance(1.5);
    EXPECT_EQ(Menu().Current(), ScreenType::Playground);
    // The next round starts from a fresh crossword.
    UserData::Progress::DeleteCrosswordProgress(kUa1);
    // Goes with the deletion above: the stored progress and the loaded crossword are dropped
    // together, so the next Open starts with this word unsolved and І hidden again.
    CachedData::Reset();
  }
}

TEST_F(Play, APhysicalKeyboardTypesTheLettersOfTheCrosswordsLanguageOnly) {
  struct Case {
    CrossId id;
    const char* clue;
    const char* typed;  // what the keyboard sends, as text
    const char* latin;  // keys of another script, ignored
  };
  const Case cases[] = {
      {kUa1, "Житло", "ді", "d"}, {kEn, "Strong tree", "oa", "д"}, {kRu, "Насекомое", "жу", "l"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clue);
    Open(c.id);
    // WordOf compares the clue with its "--" marks removed, and this form of Clue goes straight to
    // the board. That finds the word even where the label on the board is hyphenated and no longer
    // reads as one piece.
    Clue(WordOf(c.clue));
    host->driver->Type(c.latin);
    // The three answers all have three letters, so one row of three empty slots fits each case.
    // The key of the other script must be dropped, neither written nor converted.
    EXPECT_EQ(Slots(), u"   ");
    host->driver->Type(c.typed);
    const std::u16string typed = text::Utf8ToUtf16(c.typed);
    // The keyboard sends small letters and the slots hold capitals, so "ді" has to read "ДІ". Each
    // of these letters is one UTF-16 unit, which makes index 0 and 1 the two letters.
    EXPECT_EQ(Slots().substr(0, 2), std::u16string{text::ToUpper(typed[0])} + text::ToUpper(typed[1]));
    // Backspace takes back the last letter typed, then the one before.
    host->driver->PressKey(Key::Backspace);
    host->driver->PressKey(Key::Backspace);
    EXPECT_EQ(Slots(), u"   ");
    EXPECT_EQ(Input().selectedLetterId, 0);
    Menu().Back();
    host->Advance(0.5);
  }
}

// Unlike the keyboard test above, the letters come from taps on the drawn keys, so this covers
// each language's own on-screen layout, its labels and its erase key.
TEST_F(Play, TheEraseKeyOfEachKeyboardTakesBackTheLettersTyped) {
  struct Case {
    CrossId id;
    const char* clue;
    const char* keys[2];  // two key labels tapped on the screen
  };
  const Case cases[] = {
      {kUa1, "Житло", {"Д", "І"}}, {kEn, "Strong tree", {"O", "A"}}, {kRu, "Насекомое", {"Ж", "У"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clue);
    Open(c.id);
    Clue(WordOf(c.clue));
    for (const char* key : c.keys)
      host->driver->TapText(key);
    EXPECT_EQ(Slots().substr(0, 2), text::Utf8ToUtf16(std::string(c.keys[0]) + c.keys[1]));
    host->driver->TapText("⌫");
    // Slots() writes a space for an empty slot, so after one erase the first two slots read as the
    // first letter followed by a space.
    EXPECT_EQ(Slots().substr(0, 2), text::Utf8ToUtf16(c.keys[0]) + u" ");
    host->driver->TapText("⌫");
    EXPECT_EQ(Slots(), u"   ");
    EXPECT_EQ(Input().selectedLetterId, 0);
    Menu().Back();
    host->Advance(0.5);
  }
}

TEST_F(Play, EveryKeyIsWideEnoughForAThumbOnAPhone) {
  for (const CrossId& id : {kUa1, kEn, kRu}) {
    SCOPED_TRACE(LanguageName(id.Language));
    Open(id);
    Clue(CachedData::Crossword()->words.front());
    // Language values start at 1 and the keyboards at index 0, hence the subtraction: Ukrainian,
    // value 1, uses keyboard 0 and Russian, value 3, keyboard 2.
    const Keyboard& keyboard = *Input().keyboards[static_cast<size_t>(id.Language) - 1];
    // Makes sure the keyboard about to be measured is the one on screen; the widths of a hidden
    // one would prove nothing about what the player touches.
    ASSERT_TRUE(keyboard.node().ActiveInHierarchy());
    for (const KeyItem* key : keyboard.keyItems) {
      const Affine& m = key->node().rect.localToPixels;
      const Rect& r = key->node().rect.rect;
      // The left and right corners are carried through the key's transform to output pixels and
      // subtracted, so the scaling of the layout counts. A key 60 units wide drawn at a scale of
      // 0.8 measures 48 and passes.
      const float width = m.Apply({r.x + r.width, r.y}).x - m.Apply({r.x, r.y}).x;
      EXPECT_GE(width, 44.0f) << key->node().name;
    }
    EXPECT_TRUE(keyboard.HasKey(KeyItem::kErase));
    Menu().Back();
    host->Advance(0.5);
  }
}

TEST_F(Play, AWrongLetterAndAWrongWordAreSeenAndHeard) {
  NullAudio audio;
  // The backend only records voices and clips, and "snd" is the folder that its file names begin
  // with in the checks below.
  AudioPlayer::SetBackend(&audio, "snd");
  auto played = [&audio] {
    std::vector<std::string> files;
    // A voice knows only its clip, so the file name is looked up among the loaded clips. The
    // glass2 sound is left out of the result, so keys that also play it can be compared with an
    // exact list.
    for (const auto& [voice, v] : audio.voices) {
      for (const auto& [file, clip] : audio.clips) {
        if (clip == v.clip && file != "snd/glass2.wav") files.push_back(file);
      }
    }
    // Emptied on each call, so the next call reports only the sounds started since this one.
    audio.voices.clear();
    return files;
  };
  Open(kUa1);
  Clue("Житло");  // ДІМ
  // Throws away whatever opening the crossword and the clue has played, so the first check sees
  // the sound of the key alone.
  played();
  InputLetterItem& first = *Input().letters[0];

  // Х is wrong for slot 0, where Д belongs. The letter is still written and the selection moves
  // on, which is why the next key is judged against slot 1.
  Keys(u"Х");
  EXPECT_TRUE(first.wrongShowing());
  EXPECT_EQ(played(), std::vector<std::string>{"snd/wrong1.wav"});
  host->Advance(0.1);
  EXPECT_NE(first.node().rect.rotationZ, 0.0f) << "the slot shakes";
  EXPECT_LT(first.panel->color.g, 0.9f) << "and flashes";
  host->Advance(0.5);
  // By now 0.6 s have passed since the key. Rotation and colour are compared exactly, because the
  // effect has to put the slot back at rest, not just near it.
  EXPECT_FALSE(first.wrongShowing());
  EXPECT_EQ(first.node().rect.rotationZ, 0.0f);
  EXPECT_EQ(first.panel->color.g, 1.0f);

  // A right letter says nothing; a full answer that is wrong shakes the row, sounds and buzzes.
  Keys(u"І");
  EXPECT_FALSE(Input().letters[1]->wrongShowing());
  EXPECT_EQ(played(), std::vector<std::string>{});
  // Clears the calls so far, so the single buzz counted below can only come from the key that
  // fills the row.
  vibration.calls.clear();
  Keys(u"Х");
  for (const InputLetterItem* slot : Input().letters)
    EXPECT_TRUE(slot->wrongShowing()) << slot->Id;
  // The last Х is wrong by itself too, yet only the whole-word sound plays: a full wrong row
  // replaces the single-letter sound and does not add to it. The right І in the middle shakes with
  // the others.
  EXPECT_EQ(played(), std::vector<std::string>{"snd/error5.wav"});
  EXPECT_EQ(vibration.calls.size(), 1u);
  // Read after the wrong key but before a frame moves the row, so this is its resting place and
  // the value it must return to exactly.
  const float rowX = Input().inputLetterGroup->node().rect.anchoredPosition.x;
  host->Advance(0.1);
  EXPECT_NE(Input().inputLetterGroup->node().rect.anchoredPosition.x, rowX) << "the row shakes";
  host->Advance(0.5);
  EXPECT_EQ(Input().inputLetterGroup->node().rect.anchoredPosition.x, rowX);
  EXPECT_EQ(Menu().Current(), ScreenType::Input);
  // The backend is a local of this test, so the player has to let go of it before it goes out of
  // scope.
  AudioPlayer::SetBackend(nullptr, "");
}

TEST_F(Play, ETypedWhereTheAnswerHasYoIsTakenAsYo) {
  // This crossword is not among the four that SetUp copies, so it comes from the test's own
  // fixtures and must be in place before Open selects it.
  std::filesystem::copy_file(std::string(STRILKA_FIXTURES_DIR) + "/RU_Normal_1.bytes",
                             data.Content("Crosswords/RU_Normal_1.bytes"));
  Open(CrossId(Language::RU, Stage::Normal, 1));
  Clue(WordOf("Зуд"));  // ЧЁС
  Keys(u"ЧЕ");
  // Е is written as Ё because the answer ЧЁС has Ё there. The slot shows the answer's letter and
  // not the key, and the finished word then counts as solved.
  EXPECT_EQ(Slots(), u"ЧЁ ");
  Keys(u"С");
  host->Advance(1.5);
  EXPECT_EQ(Menu().Current(), ScreenType::Playground);
  EXPECT_TRUE(Progress::CheckSolved(WordOf("Зуд").letters));
}

TEST_F(Play, AVideoAskedForWhenNoneLoadedSaysSo) {
  ScriptedAds network;
  AdsManager::SetService(&network);
  AdsManager::Initialize();
  network.initialized = true;
  // The network reports from a second thread, joined at once so that the order stays fixed. The
  // frame that follows gives any work handed over to the main thread its turn.
  std::thread([&] { network.init->OnInitializationComplete(); }).join();
  host->Frame();
  // The network has no ad to give (ads.fill=0).
  if (AdLoadListener* load = network.LoadOf("rewardedVideo"))
    load->OnAdFailedToLoad("rewardedVideo", 2, "no fill");
  // Lets the failed load be taken in before a video is asked for; both cases below start from a
  // network that is ready but has no ad.
  host->Frame();
  struct Case {
    const char* where;
    std::function<void()> ask;
  };
  const Case cases[] = {{"store", [] { Menu().GetScreen<StoreScreen>(ScreenType::Store)->WatchVideo(); }},
                        {"play screen", [] { Ground().OnAd(); }}};
  Open(kUa1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    c.ask();
    host->Advance(0.5);
    PopupManager& popups = *PopupManager::Instance();
    ASSERT_TRUE(popups.Opened());
    EXPECT_EQ(popups.Get<InfoPopup>()->message->text(), "Зараз немає доступного відео");
    // Closed before the next case, so that an open popup there can only be the answer to that
    // case's own request.
    popups.Hide(*popups.Get<InfoPopup>());
    host->Advance(0.5);
  }
  // The scripted network is a local of this test and TearDown runs after it is gone, so the
  // manager is reset here, while the network still exists.
  AdsManager::Reset();
}

// Switches the reward and rate buttons by hand through all four combinations and measures the gaps
// between the children that are shown, then compares how the Next and Back buttons are coloured.
TEST_F(Play, TheWinPopupClosesUpAroundTheButtonsItShowsAndNextIsThePrimaryOne) {
  Open(kUa1);
  WinPopup& win = *PopupManager::Instance()->Open<WinPopup>(2);
  win.Set(nullptr);
  struct Case {
    bool reward, rate;
  };
  const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
  for (const Case c : cases) {
    SCOPED_TRACE(std::to_string(c.reward) + " " + std::to_string(c.rate));
    win.buttonReward->node().SetActive(c.reward);
    win.buttonRate->node().SetActive(c.rate);
    host->Advance(0.5);
    // Top and bottom edges in layout space (y up) of what the popup shows, from the top down.
    auto edges = [](const Node& n) {
      const Affine& m = n.rect.localToWorld;
      const Rect& r = n.rect.rect;
      // With y pointing up, the top edge is the rectangle's y plus its height and the bottom edge
      // is y itself. Both are carried to the shared space, so children can be compared with the
      // popup.
      return std::pair{m.Apply({0, r.y + r.height}).y, m.Apply({0, r.y}).y};
    };
    // Holds the lowest edge reached so far, starting at the popup's top. With a top at 500 and a
    // first child whose top is at 460, the gap is 40 and passes; that child's bottom then becomes
    // the new edge. This relies on the children standing in order from the top down.
    float above = edges(win.node()).first;
    for (const auto& child : win.node().children()) {
      if (!child->activeSelf()) continue;
      const auto [top, bottom] = edges(*child);
      EXPECT_LE(above - top, 60.0f) << child->name << " hangs below an empty gap";
      above = bottom;
    }
    EXPECT_LE(above - edges(win.node()).second, 60.0f) << "an empty gap at the bottom";
  }
  const Image& next = *win.buttonNext->node().GetComponent<Image>();
  const Image& back = *win.buttonBack->node().GetComponent<Image>();
  const Rgba strong = ThemeGradient("buy letter").stops.front().color;
  // Must stop the test here, since taking the front of an empty gradient below would be undefined.
  ASSERT_FALSE(next.gradient.empty());
  EXPECT_EQ(next.gradient.front().color.b, strong.b) << "Next wears the stage's strong colour";
  EXPECT_TRUE(back.gradient.empty()) << "and Back a quiet one";
}

// Wins a crossword by its last word and follows the payment: the stage's reward at the win, the
// tripling by the video, and then a second visit to the solved crossword that must pay nothing.
TEST_F(Play, TheWinSequenceRunsOncePaysByStageAndTheVideoTriplesItOnce) {
  ScriptedAds network;
  AdsManager::SetService(&network);
  AdsManager::SetClock([] { return 1000.0; });
  AdsManager::Initialize();
  network.initialized = true;
  std::thread([&] { network.init->OnInitializationComplete(); }).join();
  host->Frame();
  // Every word but the last solved before.
  CachedData::SelectCrossword(kUa1);
  const std::vector<Word>& words = CachedData::Crossword()->words;
  Progress::SelectLanguage(Language::UA);
  // Leaves out the last word: of the nine, indexes 0 to 7 are marked. Writing i + 1 < size also
  // avoids subtracting from an unsigned size.
  for (size_t i = 0; i + 1 < words.size(); ++i)
    Progress::MarkSolved(words[i].letters);
  Open(kUa1);
  // Taken after the words are marked and before the winning answer, so each later balance is
  // measured from the same point.
  const int lamps = Lamps();
  Clue(words.back());
  // The win video has to be requested and reported as loaded before the answer is given; the popup
  // checked below is expected to offer its reward button.
  AdsManager::AdR_Win()->Refresh();
  network.LoadOf("WinReward")->OnAdLoaded("WinReward");
  host->Frame();
  Answer();
  // Long enough for word entry to close but not for the win sequence to end: the crossword counts
  // as solved while the popup is still to come.
  host->Advance(1.0);
  EXPECT_EQ(Menu().Current(), ScreenType::Playground);
  EXPECT_TRUE(Progress::CrosswordSolved);
  EXPECT_TRUE(Ground().Winning()) << "input is blocked while the board shrinks";
  host->Advance(1.5);
  PopupManager& popups = *PopupManager::Instance();
  WinPopup& win = *popups.Get<WinPopup>();
  ASSERT_TRUE(popups.Opened());
  EXPECT_EQ(Lamps(), lamps + 3) << "an Easy crossword pays 3";
  EXPECT_EQ(win.textReward->text(), "x3");
  ASSERT_TRUE(win.buttonReward->node().activeSelf());

  win.Reward();
  ASSERT_NE(network.ShowOf("WinReward"), nullptr);
  network.ShowOf("WinReward")->OnShowComplete("WinReward", AdShowCompletion::Completed);
  // The same completion a second time. The reward goes from 3 to 9 once, so the balance ends 9
  // above the start; paying per report would go beyond that.
  network.ShowOf("WinReward")->OnShowComplete("WinReward", AdShowCompletion::Completed);
  host->Advance(0.2);
  EXPECT_EQ(Lamps(), lamps + 9) << "tripled once, however often the network says so";
  EXPECT_EQ(win.textReward->text(), "x9");
  EXPECT_FALSE(win.buttonReward->node().activeSelf());

  // Back to the level list and in again: nothing is paid or run a second time.
  win.Back();
  host->Advance(0.5);
  Open(kUa1);
  // Together with the half second inside Open this matches the 2.5 s after which the popup was up
  // the first time, so a repeated sequence would have shown itself by now.
  host->Advance(2.0);
  EXPECT_FALSE(popups.Opened());
  EXPECT_EQ(Lamps(), lamps + 9);

  // Harder stages pay 4.
  for (auto [id, reward] : {std::pair{kEn, 3}, std::pair{kRu, 4}, std::pair{kUa0, 3}}) {
    // Setting the id alone is enough, as the reward depends on the stage and needs no loaded
    // crossword: Normal pays 3, Hard 4 and Easy 3.
    CachedData::CrosswordId = id;
    EXPECT_EQ(WinPopup::CalculateReward(), reward) << id.FileName();
  }
}

TEST_F(Play, NextLeadsToTheFollowingCrosswordOrBackWhenItsFileIsMissing) {
  CachedData::SelectCrossword(kUa0);
  Progress::SelectLanguage(Language::UA);
  Open(kUa0);
  Ground().OnNext();
  Ground().OnNext();  // a second tap while the first is under way
  host->Advance(1.0);
  // Two taps moved on by one crossword, from index 0 to 1. Had the second tap counted as well, it
  // would have asked for index 2, which has no file here.
  EXPECT_EQ(CachedData::CrosswordId, kUa1);
  EXPECT_EQ(Menu().Current(), ScreenType::Playground);
  // The label counts from 1 while ids count from 0, so the crossword with id 1 reads as number 2.
  EXPECT_EQ(Ground().textCrossId->text(), TextHelper::Localize("EASY") + " 2");
  Ground().OnNext();  // UA_Easy_2 is not on the device
  host->Advance(1.0);
  EXPECT_NE(Menu().Current(), ScreenType::Playground);
  // The id stays on the crossword just left; the missing one is never taken as the current one.
  EXPECT_EQ(CachedData::CrosswordId, kUa1);
}

// Raises the number of solved crosswords step by step past each threshold: 5 and 6 for the rate
// button, 40 for the review request. The order matters, since the count only grows and the request
// is remembered.
TEST_F(Play, TheRateButtonAndTheReviewRequestFollowTheThresholds) {
  Open(kUa1);
  PopupManager& popups = *PopupManager::Instance();
  WinPopup& win = *popups.Get<WinPopup>();
  auto solve = [](int n) {
    // Each id is built from the current count, so no crossword is marked twice and every pass
    // raises the count by one: 100 at a count of 0, 101 at 1, and so on.
    for (int i = 0; i < n; ++i)
      UserData::Progress::MarkSolved(
          CrossId(Language::EN, Stage::Extra, 100 + UserData::Progress::SolvedCount()));
  };
  solve(5);
  win.RateSet();
  EXPECT_FALSE(win.buttonRate->node().activeSelf()) << "5 solved: not yet";
  solve(1);
  win.RateSet();
  EXPECT_TRUE(win.buttonRate->node().activeSelf()) << "from the 6th on";

  EXPECT_FALSE(WinPopup::TryHardRate()) << "below 40";
  // 6 solved so far plus 34 makes 40, the first count at which the review request goes out.
  solve(34);
  review.requestError = "no service";
  EXPECT_TRUE(WinPopup::TryHardRate());
  host->Advance(0.1);
  EXPECT_EQ(review.requests, 1);
  EXPECT_EQ(device.opened, std::vector<std::string>{StorePageUrl()})
      << "a failed request opens the store page";
  // Stored even though the request failed, and obeyed by both prompts: neither a second request
  // nor the rate button comes back after it.
  EXPECT_EQ(Preferences::Instance().GetInt("rate_done"), 1);
  EXPECT_FALSE(WinPopup::TryHardRate()) << "asked once";
  win.RateSet();
  EXPECT_FALSE(win.buttonRate->node().activeSelf());

  // The older prompt: first at 10, then every 5 after each Later.
  RatePopup::SetIndex(10005);
  // One number carries both values: 10005 is 10 thousands with 5 left over, giving the first
  // prompt at 10 and a step of 5.
  EXPECT_EQ(RatePopup::IndexFirst, 10);
  EXPECT_EQ(RatePopup::IndexDelta, 5);
  RatePopup& rate = *popups.Get<RatePopup>();
  rate.OnLater();
  // Each Later adds the step to the stored mark: 10 becomes 15, then 20. Never stores a million, a
  // count no player reaches.
  EXPECT_EQ(Preferences::Instance().GetInt(RatePopup::KEY), 15);
  rate.OnLater();
  EXPECT_EQ(Preferences::Instance().GetInt(RatePopup::KEY), 20);
  rate.OnNever();
  EXPECT_EQ(Preferences::Instance().GetInt(RatePopup::KEY), 1000000);
}

// Feeds hand-written picture clues to the popup. Their fields, ended by a bar and a line break,
// stand for file, title, author, changes, licence and source, and some cases leave fields empty or
// out.
TEST_F(Play, TheCreditsShowThePicturesFieldsAndOpenOnlyAWebAddress) {
  Open(kUa1);
  Clue("Житло");
  PopupManager& popups = *PopupManager::Instance();
  CreditsPopup& credits = *popups.Get<CreditsPopup>();
  Word word;
  word.question.type = Question::Type::Image;
  struct Case {
    const char* content;
    const char* author;
    const char* license;
    const char* link;
    bool opens;
    const char* changes = "";
  };
  // "" for a line left out.
  const Case cases[] = {
      {"sun*|\nСонце|\nStrilka|\nнемає|\nCC0|\nhttps://example.org/sun|", "Strilka", "CC0",
       "https://example.org/sun", true},
      {"sun*|\nСонце|\nStrilka|\nнемає|\nCC0|", "Strilka", "CC0", "", false},
      // An empty field moves the later ones up a group: the address is still the source, never a licence.
      {"sun*|\nСонце|\n|\nнемає|\nCC0|\nhttps://example.org/sun|", "", "CC0", "https://example.org/sun",
       true},
      {"sun*|\nСонце|\nStrilka|\n|\nCC0|\nhttps://example.org/sun|", "Strilka", "CC0",
       "https://example.org/sun", true},
      // The catalogue's own pictures: no changes, written "none".
      {"sun*|\nСонце|\nStrilka, own work|\nnone|\nCC0 1.0|", "Strilka, own work", "CC0 1.0", "", false},
      {"sun*|\nСонце|\nA|\nB|\nC|\nfile:///etc/passwd|", "A", "C", "file:///etc/passwd", false, "B"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    // The opened addresses are counted per case, as 0 or 1, so those of the case before must go.
    device.opened.clear();
    word.question.content = c.content;
    ASSERT_NE(popups.Open<CreditsPopup>(1), nullptr);
    credits.Set(nullptr, word);
    EXPECT_EQ(credits.textName->text(), "Сонце");
    auto shown = [](const Text* t, const std::string& label) {
      // A shown line reads as its label, two separating characters and the value, so label length
      // plus 2 is cut off. A hidden line counts as an empty value, which lets one table cover
      // both.
      return t->node().activeSelf() ? t->text().substr(label.size() + 2) : std::string();
    };
    EXPECT_EQ(shown(credits.textAuthor, TextHelper::Localize("AUTHOR")), c.author);
    EXPECT_EQ(shown(credits.textLicense, TextHelper::Localize("LICENSE")), c.license);
    EXPECT_EQ(shown(credits.textChanges, TextHelper::Localize("CHANGES")), c.changes) << "never \"none\"";
    EXPECT_EQ(credits.textSource->node().activeSelf(), !std::string(c.link).empty());
    credits.CopySource();
    // The clipboard is not cleared between cases, so the second case, which has no source, also
    // proves that copying an empty address replaces the one copied before.
    EXPECT_EQ(device.clipboard, c.link);
    credits.OpenSource();
    // The file address in the last case is shown and copied like any other source, but opening it
    // does nothing; only the web addresses reach the device.
    EXPECT_EQ(device.opened.size(), c.opens ? 1u : 0u);
    credits.Exit();
    host->Advance(0.5);
  }
  // A picture twice as wide as the frame's shape fills its width and half the height that goes with it.
  const Vec2 frame = credits.baseRectSize;
  // Dividing the width by 5 and the height by 10 doubles the frame's proportion. A frame of 500 by
  // 400 gives a picture of 100 by 40, which fits the width at 500 by 200, half the frame's height.
  const auto wide = static_cast<uint32_t>(frame.x / 5), high = static_cast<uint32_t>(frame.y / 10);
  // Four bytes per pixel. Starting the product with size_t keeps it from being worked out in 32
  // bits.
  Picture picture{"p", wide, high, Pixels(size_t{wide} * high * 4, 255)};
  ASSERT_NE(popups.Open<CreditsPopup>(1), nullptr);
  credits.Set(&picture, word);
  EXPECT_NEAR(credits.contentTr->rect.sizeDelta.x, frame.x, 1);
  EXPECT_NEAR(credits.contentTr->rect.sizeDelta.y, frame.y / 2, 1);
}

TEST_F(Play, APlayedCrosswordLeavesItsAnalyticsLines) {
  testing::TempDir folder;
  JsonLinesAnalytics lines(folder.path().string());
  lines.now = [] { return int64_t{1766500000}; };
  // Has to happen before Open, because opening the crossword already writes the first expected
  // line.
  Analytics::SetInstance(&lines);
  Open(kUa0);  // Кіт and the picture clue Сон
  Clue(WordOf("Свійська тварина"));
  Input().BuyLetter();
  // Fills only the slots that the bought letter left free, so the first word is finished by typing
  // and adds no second hint line.
  Answer();
  host->Advance(1.5);
  Clue(CachedData::Crossword()->words[1]);  // the picture clue
  // Finishes the second and last word, so one call leaves two lines: the hint itself and then the
  // solved crossword.
  Input().BuyWord();
  host->Advance(1.5);
  std::ifstream file(folder / "analytics.jsonl");
  std::vector<std::string> got;
  for (std::string line; std::getline(file, line);) {
    // The ordered form of the parser keeps the parameters as they stand in the file, so the joined
    // strings check their order as well as their values.
    auto j = nlohmann::ordered_json::parse(line);
    std::string s = j["event"].get<std::string>();
    for (auto& [k, v] : j["parameters"].items())
      s += " " + k + "=" + (v.is_string() ? v.get<std::string>() : v.dump());
    got.push_back(s);
  }
  EXPECT_EQ(got, (std::vector<std::string>{
                     "Opened CrossId=UA_Easy_0", "Hint_Letter CrossId=UA_Easy_0 Word=Кіт LetterId=0",
                     "Hint_Word CrossId=UA_Easy_0 Word=Сон", "Solved CrossId=UA_Easy_0"}));
  Analytics::SetInstance(&analytics);

  // Past its size the file starts again, and the one before is kept.
  JsonLinesAnalytics small(folder.path().string(), nullptr, 100);
  // The log is limited to 100 bytes and the folder already holds the four longer lines from above,
  // so these events go past the limit. The current file may pass it by one line at most, hence the
  // looser bound of 200.
  for (int i = 0; i < 3; ++i)
    small.LogEvent("Opened", {{"CrossId", std::string("UA_Easy_0")}});
  EXPECT_TRUE(std::filesystem::exists(folder / "analytics.1.jsonl"));
  EXPECT_LT(std::filesystem::file_size(folder / "analytics.jsonl"), 200u);
}

// Whatever stands in the log's place that is not a file of its own is refused: a link is never written
// through, to a file that is there or one it would create.
TEST(AnalyticsFile, ALinkInItsPlaceIsNeverWrittenThrough) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    bool targetExists;
  };
  const Case cases[] = {{"a link to a file elsewhere", true}, {"a link to a file not yet there", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir data, elsewhere;
    const std::string target = elsewhere / "notes.txt";
    if (c.targetExists) testing::WriteFile(target, "mine");
    // A link can be made to a target that does not exist, which is how the second case gets its
    // dangling link. The target lies in a separate folder, outside the one the log is given.
    fs::create_symlink(target, data / "analytics.jsonl");
    JsonLinesAnalytics lines(data.path().string());
    lines.LogEvent("Opened", {{"CrossId", std::string("UA_Easy_0")}});
    if (c.targetExists)
      EXPECT_EQ(testing::ReadFile(target), "mine");
    else
      EXPECT_FALSE(fs::exists(target));
    // Looks at the link itself and not at what it points to, so it also shows that the log did not
    // replace the link with a file of its own.
    EXPECT_TRUE(fs::is_symlink(data / "analytics.jsonl"));
  }
}

// The level list.

TEST_F(Levels, OnlyTheFirstIsOpenUntilItsPredecessorIsSolved) {
  Progress::SelectLanguage(Language::UA);
  // The four numbers are the sizes of the stages in order, Easy first, so the first page gets six
  // items.
  CachedData::SetInfo({InfoElement(Language::UA, {6, 2, 2, 2})});
  Show();
  ASSERT_EQ(Screen().levelItems.at(0).size(), 6u);
  EXPECT_FALSE(Item(0, 0).Locked());
  EXPECT_TRUE(Item(0, 1).Locked());
  // A locked item opens nothing and says what opens it.
  Item(0, 1).OnClick();
  EXPECT_FALSE(PopupManager::Instance()->Opened());
  EXPECT_EQ(Menu().Current(), ScreenType::Levels);
  ASSERT_FALSE(device.toasts.empty());
  EXPECT_EQ(device.toasts.back(), "Спочатку розв’яжіть кросворд 1");
  for (int i = 0; i < 4; ++i)
    UserData::Progress::MarkSolved(CrossId(Language::UA, Stage::Easy, i));
  // The progress was written straight to the player's data, past the list, so the items concerned
  // are refreshed by hand. With 0 to 3 solved, item 4 opens and item 5 stays locked.
  for (int i = 3; i < 6; ++i)
    Item(0, i).SubInit();
  EXPECT_FALSE(Item(0, 4).Locked()) << "solving the highest opens the next";
  EXPECT_TRUE(Item(0, 5).Locked());
  EXPECT_TRUE(Item(0, 3).imSolved->node().activeSelf());
  EXPECT_EQ(Item(0, 5).textScore->text(), "--/--");

  // New stage sizes from remote configuration rebuild the pages.
  CachedData::SetInfo({InfoElement(Language::UA, {9, 2, 2, 2})});
  EXPECT_EQ(Screen().levelItems.at(0).size(), 9u);
  // The rebuilt page keeps the player's place. Item() looks the item up again, which matters
  // because the rebuild replaced the list it was found in.
  EXPECT_FALSE(Item(0, 4).Locked());

  // A tap on a locked item changes nothing.
  Item(0, 5).OnClick();  // as the button would, were it not refusing
  host->driver->Tap("Canvas/Menu/Levels/View/Carousel/Easy/Content/LevelItem");
  host->Advance(0.3);
  EXPECT_EQ(Menu().Current(), ScreenType::Levels);
}

TEST_F(Levels, PagesScrollToThePlayersPlace) {
  struct Case {
    int n, solved, row;
  };
  // The five rows fit the solved count minus 2, held between 0 and n minus 4: 10 gives 8; 29 gives
  // 27, cut to 26; 5 of 5 gives 3, cut to 1.
  for (const Case c : {Case{4, 3, 0}, Case{30, 10, 8}, Case{30, 29, 26}, Case{30, 0, 0}, Case{5, 5, 1}})
    EXPECT_EQ(LevelsScreen::ScrollRow(c.n, c.solved), c.row) << c.n << " " << c.solved;
  Progress::SelectLanguage(Language::UA);
  CachedData::SetInfo({InfoElement(Language::UA, {30, 4, 2, 2})});
  for (int i = 0; i < 10; ++i)
    UserData::Progress::MarkSolved(CrossId(Language::UA, Stage::Easy, i));
  Show();
  // Ten solved of thirty means row 8 as in the table above, and 2720 for 8 rows is 340 a row.
  EXPECT_FLOAT_EQ(Screen().draggedItems[0]->Content->rect.anchoredPosition.y, 2720);
  EXPECT_FLOAT_EQ(Screen().draggedItems[1]->Content->rect.anchoredPosition.y, 0) << "4 items never scroll";
}

TEST_F(Levels, AMissingFileIsAskedForDownloadedWithItsPercentageAndThenPlayed) {
  Bucket("file://" + std::string(STRILKA_CONTENT_DIR));
  // SetUp put this file on the device. It goes before the list is shown, and its predecessor is
  // marked solved, so that the item is open to play but still has to be downloaded.
  std::filesystem::remove(data.Content("Crosswords/UA_Easy_1.bytes"));
  UserData::Progress::MarkSolved(kUa0);
  Progress::SelectLanguage(Language::UA);
  CachedData::SetInfo({InfoElement(Language::UA, {2, 1, 0, 1})});
  Show();
  LevelItem& item = Item(0, 1);
  EXPECT_EQ(item.imFile->sprite, Source::Icons().Get("Cloud"));
  item.OnClick();
  PopupManager& popups = *PopupManager::Instance();
  ASSERT_TRUE(popups.Opened()) << "the download question";
  popups.Get<FileLoadPopup>()->OnConfirm();
  float progress = 0;
  // Asked before another frame runs: confirming must register the download at once, so that the
  // percentage shows and a further tap is ignored.
  EXPECT_TRUE(StorageHelper::OnLoad(kUa1, progress));
  EXPECT_TRUE(item.textLoadProgress->node().activeSelf()) << "the percentage shows";
  // While it downloads, the file button does nothing.
  item.OnLoadClick();
  EXPECT_FALSE(popups.Opened());
  // The transfer takes real time while the game's clock is driven by hand, so the helper advances
  // a frame and sleeps a millisecond in turn until the download is over or 4000 frames have
  // passed.
  ASSERT_TRUE(FramesUntil([&] { return !StorageHelper::OnLoad(kUa1, progress); }));
  host->Advance(1.0);
  EXPECT_FALSE(item.textLoadProgress->node().activeSelf());
  EXPECT_EQ(item.imFile->sprite, Source::Icons().Get("MemoryCart"));
  item.OnClick();
  host->Advance(0.5);
  EXPECT_EQ(Menu().Current(), ScreenType::Playground);
  EXPECT_EQ(CachedData::CrosswordId, kUa1);
}

TEST_F(Levels, ADamagedFileIsDeletedBeforePlayAndAnOfflineDownloadSaysSoFirst) {
  // Overwrites the good copy from SetUp. Showing the list must find the damage and delete the
  // file, so the item offers a download and not a crossword that cannot be read.
  testing::WriteFile(data.Content("Crosswords/UA_Easy_1.bytes"), "not a crossword");
  UserData::Progress::MarkSolved(kUa0);
  Progress::SelectLanguage(Language::UA);
  CachedData::SetInfo({InfoElement(Language::UA, {2, 1, 0, 1})});
  Show();
  EXPECT_FALSE(std::filesystem::exists(data.Content("Crosswords/UA_Easy_1.bytes"))) << "checked when shown";
  EXPECT_EQ(Item(0, 1).imFile->sprite, Source::Icons().Get("Cloud"));

  Bucket("http://127.0.0.1:1");
  std::vector<std::string> opened;
  // The popups' own handlers are taken out and replaced by ones that only note their name. That
  // makes the order of the two messages visible without opening either.
  Invoker::Instance()->Unregister("PopupManager", "Open.Info", "NoConnection");
  Invoker::Instance()->Unregister("PopupManager", "Open.Info", "NoServer");
  Invoker::Instance()->Register([&] { opened.push_back("NoConnection"); }, "PopupManager", "Open.Info",
                                "NoConnection");
  Invoker::Instance()->Register([&] { opened.push_back("NoServer"); }, "PopupManager", "Open.Info",
                                "NoServer");
  Item(0, 1).OnLoadClick();  // no file: the download starts without a question
  ASSERT_TRUE(FramesUntil([&] { return opened.size() >= 2; }));
  EXPECT_EQ(opened, (std::vector<std::string>{"NoConnection", "NoServer"}));
}

TEST_F(Levels, ADeadBucketWhileTheNetworkAnswersSaysTheServerCannotBeReached) {
  std::filesystem::remove(data.Content("Crosswords/UA_Easy_1.bytes"));
  UserData::Progress::MarkSolved(kUa0);
  Progress::SelectLanguage(Language::UA);
  CachedData::SetInfo({InfoElement(Language::UA, {2, 1, 0, 1})});
  Show();
  // The probe asks a folder that is there; the bucket's port has nobody behind it.
  StorageHelper::SetServices(
      std::make_shared<CurlFileStore>("http://127.0.0.1:1"),
      std::make_shared<CurlProbe>("file://" + data.path().string(), 2), "http://127.0.0.1:1",
      [this](std::function<void()> fn) { host->engine->mainThread().Post(std::move(fn)); });
  StorageHelper::Init();
  ASSERT_TRUE(FramesUntil([] { return StorageHelper::Inited(); }));
  // The download fails while the probe still gets an answer, so the player is told about the
  // server and not about a missing connection, unlike the offline test above.
  Item(0, 1).OnLoadClick();
  PopupManager& popups = *PopupManager::Instance();
  ASSERT_TRUE(FramesUntil([&] { return popups.Opened(); }));
  EXPECT_EQ(popups.Get<InfoPopup>()->message->text(),
            "Не вдається зв’язатися із сервером. Спробуйте пізніше.");
}

// A hostile bucket: whatever arrives that is not the whole crossword is refused when its download ends,
// and the player, who tapped Yes, sees the failure popup; nothing is left in the crossword folder, not
// even a part file, and the item is back to a crossword to download.
TEST_F(Levels, ADownloadThatIsNotAWholeCrosswordEndsInTheFailurePopupWithNothingLeft) {
  using How = testing::BucketServer::How;
  testing::BucketServer server(STRILKA_CONTENT_DIR);
  TransferLimits limits;
  // 256 times 1024 is 262144, the number the first two expected causes quote. Changing the limit
  // means changing those texts too.
  limits.maxBytes = 256 * 1024;  // the bucket's files take 25 KB at most
  limits.lowSpeedSeconds = 2;
  Bucket(server.Url(), limits);
  std::filesystem::remove(data.Content("Crosswords/UA_Easy_1.bytes"));
  UserData::Progress::MarkSolved(kUa0);
  Progress::SelectLanguage(Language::UA);
  CachedData::SetInfo({InfoElement(Language::UA, {2, 1, 0, 1})});
  Show();
  std::mutex mutex;
  std::vector<std::string> errors;
  // Downloads may log from another thread, so the list of errors is locked here and wherever the
  // test reads or clears it. The sink holds references to locals, which is why the previous one is
  // put back at the end.
  LogSink previous = Log::SetSink([&](LogLevel level, std::string_view m) {
    std::lock_guard lock(mutex);
    if (level == LogLevel::Error) errors.emplace_back(m);
  });
  struct Case {
    const char* what;
    How how;
    const char* cause;  // in the logged failure
  };
  const Case cases[] = {
      {"a length over the bound", How::HugeLength, "the file is larger than 262144 bytes"},
      {"a body without a length, past the bound", How::HugeChunked, "the file is larger than 262144 bytes"},
      {"a compressed body", How::Gzip, "is not a crossword file"},
      {"a length shorter than the body", How::ShortLength, "is not a crossword file"},
      {"a web page", How::NotCrossword, "is not a crossword file"},
  };
  PopupManager& popups = *PopupManager::Instance();
  LevelItem& item = Item(0, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server.Set("UA_Easy_1", c.how);
    {
      std::lock_guard lock(mutex);
      errors.clear();
    }
    item.OnClick();
    host->Advance(0.5);
    host->driver->Tap("Canvas/Popups/FileLoad/Yes");
    float progress = 0;
    // Both conditions are needed: the question popup may count as open before the download ends,
    // and the failure popup may come only after it has ended.
    ASSERT_TRUE(FramesUntil([&] { return !StorageHelper::OnLoad(kUa1, progress) && popups.Opened(); }));
    host->Advance(1.0);
    EXPECT_NO_THROW(host->driver->Expect(TextHelper::Localize("INFO.ERROR"))) << "the failure popup";
    EXPECT_EQ(popups.Get<InfoPopup>()->message->text(), TextHelper::Localize("INFO.ERROR"));
    for (const auto& e : std::filesystem::directory_iterator(data.Content("Crosswords")))
      EXPECT_NE(e.path().filename().string().rfind("UA_Easy_1", 0), 0u) << e.path() << " was left";
    {
      std::lock_guard lock(mutex);
      ASSERT_FALSE(errors.empty());
      // Ties the popup to the reason: the player sees one text in all cases, so only the logged
      // cause tells an oversized file from one that is not a crossword.
      EXPECT_NE(errors.back().find(c.cause), std::string::npos) << errors.back();
    }
    EXPECT_EQ(item.imFile->sprite, Source::Icons().Get("Cloud"));
    popups.Hide(*popups.Get<InfoPopup>());
    host->Advance(1.0);
    // A popup still open would satisfy the next case's wait before its download had failed, so the
    // test stops here if closing did not work.
    ASSERT_FALSE(popups.Opened());
  }
  Log::SetSink(previous);
}

TEST_F(Levels, TheCarouselWrapsBothWaysAndSnapsBackBelowItsThreshold) {
  Show();
  DraggedList& list = *host->At("Canvas/Menu/Levels/View/Carousel").GetComponent<DraggedList>();
  const int start = list.midIndex;
  list.Swap(false);
  host->Advance(1.0);
  // Wrap keeps the index within the four pages, so stepping back works from page 0 too: -1 becomes
  // 3, as 4 becomes 0.
  EXPECT_EQ(list.midIndex, list.Wrap(start - 1));
  EXPECT_EQ(ColorManager::Instance()->Index(), list.midIndex) << "the theme follows the page";
  EXPECT_EQ(Preferences::Instance().GetInt("StageKey"), list.midIndex);
  for (int i = 0; i < 4; ++i) {
    list.Swap(true);
    host->Advance(1.0);
  }
  EXPECT_EQ(list.midIndex, list.Wrap(start - 1)) << "four pages on, the same page again";
  EXPECT_EQ(list.Wrap(4), 0);
  EXPECT_EQ(list.Wrap(-1), 3);

  const int before = list.midIndex;
  // The sign gives the direction and the size decides whether the page turns: -0.3 falls back,
  // -0.5 goes on to the next page and 0.5 to the one before. The threshold lies between 0.3 and
  // 0.5.
  list.Release(-0.3f);  // under the threshold: back
  host->Advance(1.0);
  EXPECT_EQ(list.midIndex, before);
  list.Release(-0.5f);  // past it: on to the next
  host->Advance(1.0);
  EXPECT_EQ(list.midIndex, list.Wrap(before + 1));
  list.Release(0.5f);
  host->Advance(1.0);
  EXPECT_EQ(list.midIndex, before);
  EXPECT_FALSE(list.Animating());

  // The arrow keys of a desktop turn the pages too.
  host->driver->PressKey(Key::Right);
  host->Advance(1.0);
  EXPECT_EQ(list.midIndex, list.Wrap(before + 1));
  host->driver->PressKey(Key::Left);
  host->Advance(1.0);
  EXPECT_EQ(list.midIndex, before);

  // A middle page at rest, its neighbours at their sides.
  EXPECT_FLOAT_EQ(list.itemMid->node().rect.anchoredPosition.x, 0);
  EXPECT_GT(list.itemRight->node().rect.anchoredPosition.x, 0);
  EXPECT_LT(list.itemLeft->node().rect.anchoredPosition.x, 0);
}

// The main screen.

TEST_F(Play, TheMainScreenGlowsForABonusAndFollowsTheLanguageAndTheMusic) {
  MainScreen& main = *Menu().GetScreen<MainScreen>(ScreenType::Main);
  ASSERT_EQ(Menu().Current(), ScreenType::Main);
  // A bonus time in the past glows at once; collecting it turns the glow off.
  UserData::Time::NextBonusTime = 0;
  host->Advance(0.1);
  EXPECT_TRUE(main.BonusGlows());
  main.Bonus();
  host->Advance(0.5);
  BonusPopup& bonus = *PopupManager::Instance()->Get<BonusPopup>();
  bonus.Collect();
  bonus.Exit();
  host->Advance(0.5);
  EXPECT_FALSE(main.BonusGlows());

  // The language in use again changes nothing; another one swaps the titles.
  const int before = main.langIndex;
  // langIndex counts from 0 and Language from 1, so before + 1 is the language already in use. By
  // the same step Russian, value 3, is index 2 below.
  Progress::SelectLanguage(static_cast<Language>(before + 1));
  EXPECT_EQ(main.langIndex, before);
  Progress::SelectLanguage(Language::RU);
  host->Advance(0.5);
  EXPECT_EQ(main.langIndex, 2);
  EXPECT_TRUE(main.animsTitle[2]->node().activeSelf());
  EXPECT_EQ(main.animsTitle[0]->node().activeSelf(), before == 2);

  // The band names the stage's track in the language in play, after a note; never a bare id.
  for (Text* t : main.movingString->texts)
    EXPECT_EQ(t->text(), "\u266A  Рассвет");
  EXPECT_EQ(MovingString::Title("NoSuchTrack"), "");
  EXPECT_EQ(MovingString::Title(std::nullopt), "");

  // With the music off the band is hidden.
  Settings::Music().SetValue(false);
  // The band is checked after leaving the main screen and coming back, not directly after the
  // switch is turned off.
  Menu().OpenScreen(ScreenType::Levels, true);
  host->Advance(0.5);
  Menu().Back();
  host->Advance(0.5);
  EXPECT_FALSE(main.movingString->node().activeSelf());
}

// The settings screen and the language picker.

TEST_F(Play, ThePopupsOfTheMainScreenDimWhatIsBehindThemAsTheOthersDo) {
  // Each row keeps a function that fetches the popup, since Get needs the popup's type at compile
  // time and the loop only knows the common base.
  struct Case {
    const char* name;
    void (MainScreen::*open)();
    BasePopup* (*popup)(PopupManager&);
  };
  const Case cases[] = {
      {"language", &MainScreen::Lanuage,
       [](PopupManager& p) -> BasePopup* { return p.Get<LanguageSelectPopup>(); }},
      {"bonus", &MainScreen::Bonus, [](PopupManager& p) -> BasePopup* { return p.Get<BonusPopup>(); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Menu().Current(), ScreenType::Main);
    (Menu().GetScreen<MainScreen>(ScreenType::Main)->*c.open)();
    host->Advance(1.0);
    PopupManager& popups = *PopupManager::Instance();
    ASSERT_TRUE(popups.Opened());
    EXPECT_GT(popups.backPanel->color.a, 0.5f);
    popups.Hide(*c.popup(popups));
    host->Advance(1.0);
    EXPECT_FALSE(popups.Opened());
  }
}

TEST_F(Play, EachSwitchWritesItsSettingAndThePickerChangesTheLanguageOnlyWhenAnotherIsChosen) {
  Menu().OpenScreen(ScreenType::Settings, true);
  host->Advance(0.5);
  SettingScreen& screen = *Menu().GetScreen<SettingScreen>(ScreenType::Settings);
  EXPECT_EQ(screen.testContainer, nullptr) << "no developer panel unless the run asks for it";
  struct Case {
    Toggle* toggle;
    SettingItem<bool>& setting;
    const char* key;
  };
  for (const Case& c : {Case{screen.toggleVibro, Settings::Vibro(), "SetKey_Vibro"},
                        Case{screen.toggleSound, Settings::Sound(), "SetKey_Sound"},
                        Case{screen.toggleMusic, Settings::Music(), "SetKey_Music"},
                        Case{screen.toggleLoad, Settings::AutoLoad(), "SetKey_AutoLoad"},
                        Case{screen.toggleDelete, Settings::AutoDelete(), "SetKey_AutoDelete"},
                        Case{screen.toggleLSkip, Settings::LSkip(), "SetKey_LSkip"}}) {
    SCOPED_TRACE(c.key);
    ASSERT_NE(c.toggle, nullptr);
    EXPECT_EQ(c.toggle->isOn(), c.setting.Value());
    const bool was = c.setting.Value();
    c.toggle->SetIsOn(!was);
    EXPECT_EQ(c.setting.Value(), !was);
    // The default of -1 tells a key never written from one written as off, so the check fails if
    // the switch changed the value in memory only.
    EXPECT_EQ(Preferences::Instance().GetInt(c.key, -1), was ? 0 : 1);
  }
  Menu().Back();
  host->Advance(0.5);

  PopupManager& popups = *PopupManager::Instance();
  // Set outright, because the loop above has left each of its switches the other way round and the
  // download request checked below belongs with this one.
  Settings::AutoLoad().SetValue(true);
  Progress::SelectLanguage(Language::UA);
  int changes = 0;
  const int id = Progress::OnSelectLanguege.Add([&] { ++changes; });
  auto* picker = popups.Open<LanguageSelectPopup>(3);
  ASSERT_NE(picker, nullptr);
  picker->SelectLanguage(Language::UA);
  host->Advance(0.5);
  EXPECT_EQ(changes, 0) << "the language in use only closes the picker";
  EXPECT_FALSE(popups.Opened());
  // Emptied so that the list checked below can only hold what closing the picker after the change
  // has asked for.
  CachedData::LevelItemsToRefresh.clear();
  picker = popups.Open<LanguageSelectPopup>(3);
  picker->SelectLanguage(Language::RU);
  host->Advance(0.5);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Progress::Language, Language::RU);
  EXPECT_EQ(Preferences::Instance().GetInt("LanguageKey"), 3);
  EXPECT_EQ(CachedData::LevelItemsToRefresh, std::vector<CrossId>{CrossId(Language::RU, Stage::Easy, 0)})
      << "closing asks for the language's first crossword";
  // The handler holds a reference to a local counter, so it is removed before that counter goes.
  Progress::OnSelectLanguege.Remove(id);
}

// Start-up.

TEST_F(Play, AFirstStartTakesTheDevicesLanguageAndAStoredOneWins) {
  struct Case {
    std::vector<std::string> device;
    int expected;
  };
  // Only the first language of the device counts: German before Ukrainian gives 2, English, which
  // is also the result for an empty list.
  for (const Case& c : {Case{{"uk", "en"}, 1}, Case{{"ru"}, 3}, Case{{"de", "uk"}, 2}, Case{{}, 2}})
    EXPECT_EQ(InitIt::ChooseLanguage(c.device), c.expected) << (c.device.empty() ? "none" : c.device[0]);
  // The start screen already speaks it.
  struct Splash {
    std::vector<std::string> device;
    const char *title, *loading;
  };
  for (const Splash& s : {Splash{{"uk"}, "Стрілка", "Завантаження…"}, Splash{{"de"}, "Strilka", "Loading…"},
                          Splash{{"ru"}, "Стрелка", "Загрузка…"}}) {
    EXPECT_EQ(InitIt::TextsFor(s.device).title, s.title);
    EXPECT_EQ(InitIt::TextsFor(s.device).loading, s.loading);
  }
  Preferences::Instance().SetInt("LanguageKey", 3);
  EXPECT_EQ(InitIt::ChooseLanguage({"uk"}), 3);
}

TEST_F(Play, FinishedFilesGoOnlyWhenAskedAndTheHighestOfEachStageStays) {
  std::vector<CrossId> files;
  for (int n = 0; n < 7; ++n)
    files.emplace_back(Language::UA, Stage::Easy, n);
  for (int n = 0; n < 5; ++n)
    files.emplace_back(Language::EN, Stage::Normal, n);
  for (const CrossId& id : files)
    testing::WriteFile(data.Content("Crosswords/" + id.FileName() + ".bytes"), "x");
  // The number packs an id as language times a million, plus stage times ten thousand, plus index:
  // 1000005 is UA_Easy_5 and 2010003 is EN_Normal_3.
  for (int32_t hash : {1000005, 1000002, 2010003})
    UserData::Progress::MarkSolved(CrossId(hash));
  auto present = [&] {
    std::vector<std::string> out;
    for (const CrossId& id : files) {
      if (std::filesystem::exists(data.Content("Crosswords/" + id.FileName() + ".bytes")))
        out.push_back(id.FileName());
    }
    return out;
  };
  InitIt::TryDeleteSolved();
  EXPECT_EQ(present().size(), files.size()) << "off by default";
  Settings::AutoDelete().SetValue(true);
  InitIt::TryDeleteSolved();
  // The highest solved index of a stage sets the line: with 5 solved, UA_Easy 0 to 4 go, even
  // those never marked, while 5 and the unsolved 6 stay. For EN_Normal the line is 3.
  EXPECT_EQ(present(), (std::vector<std::string>{"UA_Easy_5", "UA_Easy_6", "EN_Normal_3", "EN_Normal_4"}));
}

// SetUp marks the start-up work as done before it loads this scene, which is the state in which
// the component has to remove its own object.
TEST_F(Play, TheMainScenesStartupComponentFindsTheWorkDoneAndGoes) {
  EXPECT_EQ(host->engine->Find("Startup"), nullptr);
  EXPECT_NE(host->engine->Find("Managers"), nullptr) << "only its own object goes";
  EXPECT_EQ(Menu().Current(), ScreenType::Main);
}

TEST(Startup, TheSocialServiceIsActivatedOnceInitialisedAndAFailureIsOnlyLogged) {
  struct Case {
    bool initialized, succeeds;
    int inits, activations;
  };
  for (const Case& c : {Case{true, true, 0, 1}, Case{false, true, 1, 1}, Case{false, false, 1, 0}}) {
    FakeSocialService social;
    social.initialized = c.initialized;
    social.initSucceeds = c.succeeds;
    SocialService::SetInstance(&social);
    testing::CapturedLog log;
    InitIt::StartSocial();
    // A service that is already initialised is activated within the call. Otherwise nothing may
    // happen until the outcome arrives, which the test delivers through Complete.
    EXPECT_EQ(social.activations, c.initialized ? 1 : 0) << "not waited for";
    if (!c.initialized) social.Complete();
    EXPECT_EQ(social.inits, c.inits);
    EXPECT_EQ(social.activations, c.activations);
    EXPECT_EQ(log.Text().find("[InitIt] the social service failed to initialise") != std::string::npos,
              !c.succeeds);
    SocialService::SetInstance(nullptr);
  }
  InitIt::StartSocial();  // none set up: nothing to do
}

// First-visit hints.

TEST_F(Play, EachHintShowsOnceAndTheirBitsCombine) {
  MessageManager& hint = *MessageManager::Instance();
  Progress::SelectLanguage(Language::UA);
  // The level list's hint speaks of downloading only when the crossword to play is not on the device.
  struct Case {
    bool fileThere;
    const char* text;
  };
  for (const Case c : {Case{true, "Торкніться кросворда, щоб грати"},
                       Case{false, "Торкніться кросворда, щоб завантажити його"}}) {
    SCOPED_TRACE(c.text);
    if (!c.fileThere) std::filesystem::remove(data.Content("Crosswords/UA_Easy_0.bytes"));
    // Forgets the hints shown so far, so that the second round, with the file removed, gets the
    // level list's hint again with its other text.
    Settings::Tutor().SetValue(0);
    Menu().OpenScreen(ScreenType::Levels, true);
    host->Advance(1.0);
    ASSERT_TRUE(hint.Showing());
    for (Node* panel : hint.goTutor)
      EXPECT_EQ(panel->activeSelf(), panel->name == "FILE") << panel->name;
    EXPECT_EQ(hint.textFILE->text(), c.text);
    EXPECT_EQ(Preferences::Instance().GetInt("SetKey_Tutor"), 1) << "recorded as soon as it shows";
    hint.button->onClick.Invoke();
    host->Advance(1.0);
    EXPECT_FALSE(hint.Showing());
    Menu().Back();
    host->Advance(0.5);
  }
  Menu().OpenScreen(ScreenType::Levels, true);
  host->Advance(1.0);
  EXPECT_FALSE(hint.Showing()) << "once per installation";
  MessageManager::Offer(TutorId::CROSS);
  MessageManager::Offer(TutorId::INPUT);
  // Each hint has its own bit: 1 from the level list, and 2 and 4 added by these two offers make
  // 7. None of them wipes out what was recorded before.
  EXPECT_EQ(Settings::Tutor().Value(), 7);
}

// Frames redraw only the region whose drawing changed; what they leave must be the pixels of a whole
// redraw, pixel for pixel, through taps, screen changes, a scroll, a popup opening and closing, every
// text changing with the language, and typing.
struct DirtyFrames : Play {
  // Set in the constructor because SetUp, which runs later, hands the flag to the test host when
  // it creates it.
  DirtyFrames() { pixels = true; }
  int partial = 0;  // frames that drew a part of the screen only

  void ExpectAWholeRedrawsPixels(const std::string& when) {
    Painter& painter = host->engine->painter();
    // The picture the partial frames left must be taken before RedrawAll, which overwrites it. As
    // every check ends in a whole redraw, a wrong pixel is reported by the step that caused it and
    // not carried into the next.
    const png::Image left = painter.Screenshot();
    host->engine->RedrawAll();
    const png::Image whole = painter.Screenshot();
    ASSERT_EQ(left.rgba.size(), whole.rgba.size());
    size_t differ = 0, first = 0;
    for (size_t i = 0; i < left.rgba.size(); i += 4) {
      // Four bytes make one pixel, compared as a unit, so a pixel that differs in several channels
      // counts once. The byte offset divided by 4 is the pixel's number: 250 at a width of 100 is
      // column 50 of row 2.
      if (std::equal(&left.rgba[i], &left.rgba[i] + 4, &whole.rgba[i])) continue;
      if (differ++ == 0) first = i / 4;
    }
    EXPECT_EQ(differ, 0u) << when << ": the first at " << first % left.width << ", " << first / left.width;
  }
};

TEST_F(DirtyFrames, LeaveThePixelsOfAWholeRedraw) {
  const Vec2 screen = host->engine->painter().OutputSize();
  host->engine->onFrameEnd = [&](double, const Rect& drawn) {
    // A frame that drew nothing has no width and does not count, nor does one that covered the
    // screen in both directions.
    if (drawn.width > 0 && (drawn.width < screen.x || drawn.height < screen.y)) ++partial;
  };
  Progress::SelectLanguage(Language::UA);
  host->Advance(0.5);
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  // The steps form one walk through the game: each starts on the screen where the one before
  // ended, so they cannot be reordered or dropped singly.
  const Case cases[] = {
      {"the main screen", [] {}},
      {"a tap on Play: the level list", [&] { host->Tap("Canvas/Menu/Main/Play"); }},
      {"the level list scrolled", [&] { host->driver->Swipe("up"); }},
      {"the next stage's page", [&] { host->driver->Swipe("left"); }},
      {"back to the main screen", [&] { host->driver->PressKey(Key::Back); }},
      {"the language picker opened", [&] { host->Tap("Canvas/Menu/Main/Language"); }},
      {"English picked: every text changes", [&] { host->driver->TapText("English"); }},
      {"the picker closed", [&] { host->driver->PressKey(Key::Back); }},
      {"a crossword on the play screen", [&] { Open(kUa1); }},
      {"word entry", [&] { Clue("Житло"); }},
      {"a letter typed", [&] { Keys(u"Д"); }},
      {"the word finished: back to the board", [&] { Answer(); }},
  };
  for (const Case& c : cases) {
    c.act();
    // Part of the way, while things move, and once they have settled.
    host->Advance(0.1);
    ExpectAWholeRedrawsPixels(std::string(c.what) + ", after 0.1 s");
    host->Advance(1.0);
    ExpectAWholeRedrawsPixels(std::string(c.what) + ", after 1.1 s");
  }
  // Without this the test would also pass if every frame redrew the whole screen, which leaves the
  // right pixels but does not exercise partial drawing.
  EXPECT_GT(partial, 20) << "frames drew only their changes";
}

}  // namespace
}  // namespace strilka
