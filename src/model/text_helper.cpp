/*
 * Cuts the content string of a picture clue into groups, takes the picture name and the credits
 * from them, and builds popup and price texts. SplitGroup does the cutting for the name, the info
 * test and the group list; ImageCredits::Read takes such a list, with the name in group 0, and
 * sorts the rest into fields. Localize and CopyToClipboard hand their argument to functions
 * installed by the setters, so those must run first to have an effect.
 */
#include "model/text_helper.h"

#include <cctype>

namespace strilka {

// At each position "|\n" is tried before "|", so a line break after a bar goes with the separator
// and doesn't start the next group. Example: "cat*|\nTitle||Author" gives "cat*", "Title" and
// "Author"; at the second of the doubled bars i equals start, so nothing is added.
std::vector<std::string> TextHelper::SplitGroup(std::string_view s) {
  std::vector<std::string> out;
  size_t start = 0;
  size_t i = 0;
  while (i < s.size()) {
    size_t matched = 0;
    for (std::string_view sep : SPLIT_GROUP) {
      if (s.substr(i).starts_with(sep)) {
        matched = sep.size();
        break;
      }
    }
    if (matched == 0) {
      ++i;
      continue;
    }
    if (i > start) out.emplace_back(s.substr(start, i - start));
    i += matched;
    start = i;
  }
  if (start < s.size()) out.emplace_back(s.substr(start));
  return out;
}

std::string TextHelper::GetImageNameFromContent(std::string_view content) {
  auto groups = SplitGroup(content);
  if (groups.empty()) return {};
  const std::string& first = groups[0];
  // "cat*" gives "cat"; with no '*' find returns npos and substr keeps the whole group.
  return first.substr(0, first.find(SPLIT_ELEMENTS));
}

bool TextHelper::IsImageContainsInfo(std::string_view content) {
  return SplitGroup(content).size() > 1;
}

std::vector<std::string> TextHelper::GetImageInfoFromContent(std::string_view content) {
  return SplitGroup(content);
}

ImageCredits ImageCredits::Read(const std::vector<std::string>& groups) {
  auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  // An index past the end reads as empty, so short lists are fine. The lower-case copy serves the
  // comparison alone: the value returned keeps its own case.
  auto value = [&](size_t i) {
    std::string v = i < groups.size() ? trim(groups[i]) : std::string();
    std::string lower;
    for (char c : v)
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* none : {"none", "-", "—", "немає", "нет", "n/a"}) {
      if (lower == none) return std::string();
    }
    return v;
  };
  auto web = [](const std::string& v) { return v.rfind("https://", 0) == 0 || v.rfind("http://", 0) == 0; };
  ImageCredits f{value(1), value(2), value(3), value(4), value(5)};
  // Empty fields are dropped from the content, so a web address may stand in an earlier group.
  for (size_t at = 2; at <= 4; ++at) {
    // Example: with name, title, author, license, address the address is found at 4, so group 3
    // becomes the license and changes stays empty. An address in group 5 is already the source, so
    // the loop ends at 4.
    if (!web(value(at))) continue;
    // The optional changes are the field most often left empty: the ones before stay in place.
    f = ImageCredits{f.title, at > 2 ? value(2) : "", "", at > 3 ? value(3) : "", value(at)};
    break;
  }
  return f;
}

namespace {

// Built on the first call, so a setter may run even while other files' globals are being
// initialised.
std::function<std::string(std::string_view)>& Localizer() {
  static std::function<std::string(std::string_view)> localizer;
  return localizer;
}
std::function<void(const std::string&)>& Clipboard() {
  static std::function<void(const std::string&)> clipboard;
  return clipboard;
}

constexpr const char* kLamp = "<sprite name=\"lamp3\">";

// A line of its own, larger: the lamp icon and " x25".
std::string LampLine(int amount) {
  // Starts with its own line break, so callers append it straight to their heading.
  return "<line-height=150%>\r\n<size=140%>" + std::string(kLamp) + " x" + std::to_string(amount);
}

}  // namespace

std::string TextHelper::Localize(std::string_view id) {
  return Localizer() ? Localizer()(id) : std::string(id);
}

void TextHelper::SetLocalizer(std::function<std::string(std::string_view)> localizer) {
  Localizer() = std::move(localizer);
}

void TextHelper::CopyToClipboard(const std::string& text) {
  if (Clipboard()) Clipboard()(text);
}

void TextHelper::SetClipboard(std::function<void(const std::string&)> clipboard) {
  Clipboard() = std::move(clipboard);
}

std::string TextHelper::Price(int price) {
  return std::string(kLamp) + "x" + std::to_string(price);
}

std::string TextHelper::Popup::GetDailyBonus(int bonus) {
  return "<size=120%>Щоденний бонус" + LampLine(bonus) +
         "\r\n<line-height=80%><size=80%>Заходьте завтра та отримуйте ще більше!";
}

std::string TextHelper::Popup::BuyPack(const std::string& label, int price) {
  return "<size=120%> " + label + LampLine(price);
}

std::string TextHelper::Popup::CanNotBuyPack(int price) {
  return "Щоб придбати набір потрібно" + LampLine(price);
}

std::string TextHelper::Popup::OnLoadPack(const std::string& label) {
  return "<size=90%>Завантажено<line-height=150%>\r\n<size=110%>" + label;
}

std::string TextHelper::Popup::FailedToLoadPack(const std::string& label) {
  return "<size=90%>Не вдалося завантажити<line-height=150%>\r\n<size=110%> " + label;
}

// The label stands largest, at 110%, between the question at 90% and the note at 50%.
std::string TextHelper::Popup::DeleteLocalPack(const std::string& label) {
  return "<size=90%>Видалити набір?<line-height=150%>\r\n<size=110%>" + label +
         "<line-height=100%>\r\n<line-height=60%><size=50%>"
         "Він залишиться у вашій колекції і буде доступний для завантаження.";
}

std::string TextHelper::Popup::DownloadLocalPack(const std::string& label) {
  return "<size=90%>Завантажити набір?<line-height=150%>\r\n<size=110%>" + label;
}

std::string TextHelper::Popup::NoInternetConection() {
  return "<line-height=140%>Відсутнє з'єднання з інтернетом!";
}

}  // namespace strilka
