#pragma once

// Texts: the groups and elements of a picture clue's content string, the program's fixed Ukrainian
// popup texts, the price format, and interface texts by id (looked up by the shell's localisation).

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace strilka {

// A picture clue's credits as the player reads them: an address that an empty field moved up is taken
// as the source, never shown under another label; "none" means no value.
struct ImageCredits {
  std::string title, author, changes, license, source;
  // From the content's groups (the picture's name first).
  static ImageCredits Read(const std::vector<std::string>& groups);
};

// The content string of a picture clue: "<name>*" then, optionally, credits groups separated by bars.
struct TextHelper {
  static constexpr std::array<std::string_view, 2> SPLIT_GROUP = {"|\n", "|"};
  static constexpr char SPLIT_ELEMENTS = '*';
  static constexpr char SPLIT_CHAR = '|';

  // Split at the group separators (tried in order at every position), empty pieces dropped.
  static std::vector<std::string> SplitGroup(std::string_view s);
  static std::string GetImageNameFromContent(std::string_view content);
  static bool IsImageContainsInfo(std::string_view content);
  static std::vector<std::string> GetImageInfoFromContent(std::string_view content);

  // The interface text of `id` in the language in play. The shell's localisation answers; until it
  // is set up, the id itself comes back.
  static std::string Localize(std::string_view id);
  static void SetLocalizer(std::function<std::string(std::string_view)> localizer);
  // The system clipboard, through the device service the program sets up.
  static void CopyToClipboard(const std::string& text);
  static void SetClipboard(std::function<void(const std::string&)> clipboard);

  static constexpr const char* S_IN_LIBRARY = "В колекції";
  static constexpr const char* S_LOADING = "Завантаження...";
  // "<sprite name="lamp3">x25": the lamp icon before the amount.
  static std::string Price(int price);

  // The fixed Ukrainian popup texts, with their rich-text markup.
  struct Popup {
    static constexpr const char* S_OK = "Гаразд";
    static constexpr const char* S_YES = "Так";
    static constexpr const char* S_NO = "Ні";
    static constexpr const char* S_BUY = "Купити";
    static constexpr const char* S_BACK = "Назад";
    static std::string GetDailyBonus(int bonus);
    static std::string BuyPack(const std::string& label, int price);
    static std::string CanNotBuyPack(int price);
    static std::string OnLoadPack(const std::string& label);
    static std::string FailedToLoadPack(const std::string& label);
    static std::string DeleteLocalPack(const std::string& label);
    static std::string DownloadLocalPack(const std::string& label);
    static std::string NoInternetConection();
  };
};

}  // namespace strilka
