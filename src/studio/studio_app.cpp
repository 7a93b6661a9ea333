/*
 * Switches between the studio's pages and runs the script steps that drive them. The scene
 * supplies the pages, Start joins their callbacks to the Show methods, and those methods turn
 * nodes on and off. Opening a file reads it, hands it to the maker or the workbench and puts its
 * path at the head of a text file, from which the start page's list is rebuilt. Script steps find
 * what they need through the Instance pointers or by node path, turn cells or nodes into window
 * pixels and feed these to the Driver; a step that cannot be done throws.
 */
#include "studio/studio_app.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "platform/base/log.h"
#include "platform/core/driver.h"
#include "platform/core/engine.h"
#include "platform/core/painter.h"
#include "platform/core/scene_file.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"
#include "platform/ui/widgets.h"
#include "registry/components.h"
#include "studio/browser/catalogue_page.h"
#include "studio/generator/gen_panel.h"
#include "studio/generator/gen_preview.h"
#include "studio/maker/maker_files.h"
#include "studio/maker/maker_panel.h"
#include "studio/settings/settings_editor.h"
#include "studio/studio_ui.h"

namespace strilka::studio {

namespace {

// Set in Awake and cleared in OnDestroy, so it is null before a Studio wakes and after the current
// one is destroyed. StudioStep checks it before use.
Studio* instance = nullptr;

std::string RecentFile() {
  return files::DataFolder() + "/studio_recent.txt";
}

}  // namespace

Studio* Studio::Instance() {
  return instance;
}

// The strings are the names the settings go by outside the code, so renaming one here cuts off
// files that use the old name.
void Studio::DeclareProperties(Props<Studio>& p) {
  p.Base<Component>();
  p.Add("start", &Studio::start);
  p.Add("menu", &Studio::menu);
  p.Add("maker", &Studio::maker);
  p.Add("inspector", &Studio::inspector);
  p.Add("generator", &Studio::generator);
  p.Add("catalogue", &Studio::catalogue);
  p.Add("recentCount", &Studio::recentCount, Range{0, 50});
}

void Studio::Awake() {
  instance = this;
}

// Clears the pointer only when it still names this object: if a second Studio has woken meanwhile,
// destroying the first leaves the second in place.
void Studio::OnDestroy() {
  if (instance == this) instance = nullptr;
}

// Builds the start page before ShowStart, which refills the recent list that BuildStart makes.
// Each page pointer may be null, and its callbacks are then left unset. The callbacks hold a bare
// this, so the pages must not call them once this Studio is gone.
void Studio::Start() {
  BuildStart();
  if (menu) {
    menu->maker = maker;
    menu->onBack = [this] { ShowStart(); };
  }
  // Leaving the maker leads back to its menu, not to the start page; the menu's own onBack takes
  // that next step.
  if (maker) maker->onExit = [this] { ShowMaker(); };
  if (inspector) inspector->onBack = [this] { ShowStart(); };
  if (generator) generator->onBack = [this] { ShowStart(); };
  if (generator) generator->onCatalogue = [this] { ShowCatalogue(); };
  if (catalogue) {
    catalogue->onBack = [this] { ShowStart(); };
    catalogue->onOpen = [this] { ShowGenerator(); };
  }
  ShowStart();
}

// With no start node nothing is built, and path_, note_ and recentList_ stay null; that is why
// OpenFile and ShowStart test the ones they use.
void Studio::BuildStart() {
  if (!start) return;
  Node& s = *start;
  Panel(s, "Back", {0, 0}, {1600, 1000}, {0.09f, 0.1f, 0.13f, 1}, true);
  Label(s, "Title", {120, 80}, {1000, 80}, "Strilka Studio", 56);
  Label(s, "Subtitle", {120, 160}, {1200, 40}, "Make and fix crosswords, drawn as the player will see them.",
        24, {0.65f, 0.68f, 0.75f, 1});
  // The four buttons are 320 wide with 20 between them, so each x is 340 past the last: 120, 460,
  // 800, 1140.
  ButtonNode(
      s, "Maker", {120, 260}, {320, 80}, "Crossword maker", [this] { ShowMaker(); }, 26);
  ButtonNode(
      s, "Generator", {460, 260}, {320, 80}, "Generator", [this] { ShowGenerator(); }, 26);
  ButtonNode(
      s, "Catalogue", {800, 260}, {320, 80}, "Catalogue", [this] { ShowCatalogue(); }, 26);
  ButtonNode(
      s, "Inspector", {1140, 260}, {320, 80}, "Settings inspector", [this] { ShowInspector(); }, 26);
  Label(s, "OpenLabel", {120, 390}, {800, 40}, "Open a crossword file", 26);
  path_ = &Field(s, "Path", {120, 440}, {880, 56}, "/path/to/crossword.bytes");
  // Captures this rather than the text, so the field is read at the moment of the click.
  ButtonNode(s, "Open", {1020, 440}, {200, 56}, "Open", [this] { OpenFile(path_->text()); });
  note_ = &Label(s, "Note", {120, 510}, {1360, 40}, "", 22, {1, 0.45f, 0.4f, 1});
  Label(s, "RecentLabel", {120, 580}, {800, 40}, "Recent files", 26);
  recentList_ = &Box(s, "Recent", {120, 630}, {1360, 360});
  ShowRecent();
}

// Rebuilds the list from the file each time. recentList_ must exist: BuildStart makes it just
// before the call and ShowStart tests it.
void Studio::ShowRecent() {
  Clear(*recentList_);
  const std::vector<std::string> recent = Recent();
  if (recent.empty())
    Label(*recentList_, "None", {0, 0}, {800, 40}, "No files yet", 22, {0.55f, 0.58f, 0.64f, 1});
  float y = 0;
  int i = 0;
  for (const std::string& path : recent) {
    // Rows are named from 1 (Recent1, Recent2) and lie 52 apart, 44 of row and 8 of gap, so they
    // start at 0, 52, 104. The handler keeps its own copy of the path, because the vector it comes
    // from ends with this call.
    Node& row = ButtonNode(
        *recentList_, "Recent" + std::to_string(++i), {0, y}, {1360, 44}, path,
        [this, path] { OpenFile(path); }, 20);
    // "Label" is the child ButtonNode makes for its text; renaming it there breaks this lookup.
    // The -24 makes the text 24 narrower than the row, 1336 of 1360.
    row.Child("Label")->GetComponent<Text>()->alignment = TextAlign::Left;
    row.Child("Label")->rect.sizeDelta = {-24, 0};
    y += 52;
  }
}

// Turns off every other page whichever was open, so any page can use it as its way back. The list
// is read again here because Remember changes only the file, not the rows on the screen.
void Studio::ShowStart() {
  if (start) start->SetActive(true);
  if (menu) menu->node().SetActive(false);
  if (maker) maker->node().SetActive(false);
  if (inspector) inspector->node().SetActive(false);
  if (generator) generator->node().SetActive(false);
  if (catalogue) catalogue->node().SetActive(false);
  if (recentList_) ShowRecent();
}

void Studio::ShowMaker() {
  if (start) start->SetActive(false);
  if (menu) menu->Show();
}

void Studio::ShowInspector() {
  if (!inspector) return;
  if (start) start->SetActive(false);
  inspector->node().SetActive(true);
}

// Reached from the start page and from the catalogue, so both are hidden. Without a generator it
// returns first and leaves the current page up.
void Studio::ShowGenerator() {
  if (!generator) return;
  if (start) start->SetActive(false);
  if (catalogue) catalogue->node().SetActive(false);
  generator->node().SetActive(true);
}

void Studio::ShowCatalogue() {
  if (!catalogue) return;
  if (start) start->SetActive(false);
  if (generator) generator->node().SetActive(false);
  catalogue->node().SetActive(true);
  // Shows the bucket the catalogue already has, so coming back to the page keeps the choice.
  catalogue->Show(catalogue->bucket());
}

// Works on a copy with trailing spaces and newlines cut, as a pasted path may carry them. A path
// of nothing else becomes empty and is reported like a failed read.
bool Studio::OpenFile(const std::string& raw) {
  std::string path = raw;
  while (!path.empty() && (path.back() == ' ' || path.back() == '\n'))
    path.pop_back();
  try {
    if (path.empty()) throw std::runtime_error("no file named");
    // Read before any page is switched: when this throws, the start page is still up to show the
    // note.
    maker::ListedFile file = maker::ReadFile(path);
    if (start) start->SetActive(false);
    if (menu) menu->node().SetActive(false);
    if (maker) {
      maker->node().SetActive(true);
      maker->Open(file, path);
      maker->SetPreview(false);
    }
    if (note_) note_->SetText("");
    // Comes last, so a path that failed to open is not put in the list.
    Remember(path);
    return true;
  } catch (const std::exception& e) {
    if (note_) note_->SetText("Cannot open " + path + ": " + e.what());
    Log::W(std::string("[Studio] [OpenFile] : ") + e.what());
    return false;
  }
}

// The workbench is shown before the file is opened, so on failure it stays up with its message and
// the path is not remembered.
bool Studio::OpenInGenerator(const std::string& path) {
  if (!generator) return false;
  ShowGenerator();
  if (!generator->Open(path)) return false;
  Remember(path);
  return true;
}

// Takes at most recentCount lines, skipping blank ones without counting them. A recentCount of 0
// gives an empty list whatever the file holds.
std::vector<std::string> Studio::Recent() const {
  std::vector<std::string> out;
  try {
    std::istringstream lines(files::ReadText(RecentFile(), 64 * 1024));
    for (std::string line; std::getline(lines, line) && static_cast<int>(out.size()) < recentCount;)
      if (!line.empty()) out.push_back(line);
  } catch (const std::exception&) {
    // none yet, or unreadable: no recent files
  }
  return out;
}

void Studio::Remember(const std::string& path) {
  std::error_code ec;
  // One spelling for each path: "a/../b.bytes" opened in /home becomes "/home/b.bytes", so the
  // erase below finds the earlier entry and the file moves to the front instead of appearing
  // twice.
  const std::string full = std::filesystem::absolute(path, ec).lexically_normal().string();
  std::vector<std::string> recent = Recent();
  std::erase(recent, full);
  recent.insert(recent.begin(), full);
  std::string text;
  // The new path is in front, so the cut drops the oldest: with recentCount 8 and eight other
  // files listed, the eighth falls off.
  for (int i = 0; i < static_cast<int>(recent.size()) && i < recentCount; ++i)
    text += recent[static_cast<size_t>(i)] + "\n";
  try {
    files::WriteAtomic(RecentFile(), text);
  } catch (const std::exception& e) {
    // A list that cannot be saved is only logged; the file that was opened stays open.
    Log::W(std::string("[Studio] [Remember] : ") + e.what());
  }
}

void RegisterStudioComponents() {
  // The static's initialiser runs once, so calling this again registers nothing twice.
  static const bool done = [] {
    RegisterAllComponents();
    ComponentRegistry::Add<Studio>("Studio");
    ComponentRegistry::Add<maker::MakerMenu>("MakerMenu");
    ComponentRegistry::Add<maker::MakerPanel>("MakerPanel");
    ComponentRegistry::Add<inspector::InspectorPage>("InspectorPage");
    ComponentRegistry::Add<Generator::GenPanel>("GenPanel");
    ComponentRegistry::Add<Generator::GenPreview>("GenPreview");
    ComponentRegistry::Add<CataloguePage>("CataloguePage");
    return true;
  }();
  (void)done;
}

namespace {

// Reads "3,0" as x 3, y 0. Both parts must be used up to the last character, so "3,0x", "3, 0" and
// "3," all throw; a minus sign is accepted.
Vec2i CellArg(const std::string& text) {
  const size_t comma = text.find(',');
  Vec2i v;
  auto number = [](std::string_view s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
  };
  if (comma == std::string::npos || !number(std::string_view(text).substr(0, comma), v.x) ||
      !number(std::string_view(text).substr(comma + 1), v.y))
    throw std::runtime_error("drag: a cell is X,Y, not \"" + text + "\"");
  return v;
}

// "scroll PATH N": N notches of the wheel over the node (down the list for N > 0); "pull PATH DY": a
// drag from the node's centre by DY pixels (upwards for DY < 0), a frame each 10 pixels; "slide PATH DX"
// the same across (a slider).
bool ListStep(Driver& driver, const std::string& verb, const std::string& argument) {
  const bool horizontal = verb == "slide";
  // Splits at the last space, so a node path may itself hold spaces. With no space the path stays
  // empty and the check below throws.
  const size_t space = argument.rfind(' ');
  int amount = 0;
  const std::string path = space == std::string::npos ? std::string() : argument.substr(0, space);
  const std::string_view number =
      space == std::string::npos ? "" : std::string_view(argument).substr(space + 1);
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), amount);
  if (path.empty() || ec != std::errc() || end != number.data() + number.size() || amount < -10000 ||
      amount > 10000)
    throw std::runtime_error(verb + ": needs a node and a number, as " + verb + " Canvas/Maker/Words/List 3");
  Node* node = driver.engine().Find(path);
  if (!node || !node->ActiveInHierarchy()) throw std::runtime_error(verb + ": no node shown at " + path);
  // Layout is brought up to date first, since CentrePixels reads the rectangle and transform as
  // they stand.
  driver.engine().LayoutAll();
  const Vec2 at = CentrePixels(*node);
  if (verb == "scroll") {
    driver.engine().input().MovePointer(at);
    driver.engine().input().AddWheel(static_cast<float>(-amount));
    driver.Frame();
    return true;
  }
  const Vec2 by = horizontal ? Vec2{static_cast<float>(amount), 0} : Vec2{0, static_cast<float>(amount)};
  std::vector<Vec2> points;
  // At least two steps even for a tiny move: 5 pixels give 3 points, while -200 gives 21 steps and
  // 22 points, both ends included.
  const int steps = std::max(2, std::abs(amount) / 10 + 1);
  for (int i = 0; i <= steps; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(steps);
    points.push_back({at.x + by.x * t, at.y + by.y * t});
  }
  driver.DragThrough(points);
  driver.Advance(0.5);  // the list settles
  return true;
}

}  // namespace

// "expect-field PATH TEXT": the field at PATH reads TEXT (what a field shows is not a label to find).
void ExpectField(Driver& driver, const std::string& argument) {
  const size_t space = argument.find(' ');
  const std::string path = argument.substr(0, space);
  std::string want = space == std::string::npos ? std::string() : argument.substr(space + 1);
  if (want.size() >= 2 && want.front() == '"' && want.back() == '"') want = want.substr(1, want.size() - 2);
  Node* node = driver.engine().Find(path);
  InputField* field = node && node->ActiveInHierarchy() ? node->GetComponent<InputField>() : nullptr;
  if (!field) throw std::runtime_error("expect-field: no field shown at " + path);
  if (field->text() != want)
    throw std::runtime_error("expect-field: " + path + " reads \"" + field->text() + "\", not \"" + want +
                             "\"");
}

// "preview-shot FILE.png": the preview's screen as the window shows it, cut out of the window.
void PreviewShot(Driver& driver, const std::string& file) {
  Node* screen = driver.engine().Find("Canvas/Preview/Sheet/Screen");
  if (!screen || !screen->ActiveInHierarchy())
    throw std::runtime_error("preview-shot: the preview is not shown");
  driver.Frame();
  const Rect& r = screen->rect.rect;
  // Local y grows upwards and image rows run downwards, so the top left corner is y plus height
  // and the bottom right is plain y.
  const Vec2 a = screen->rect.localToPixels.Apply({r.x, r.y + r.height});
  const Vec2 b = screen->rect.localToPixels.Apply({r.x + r.width, r.y});
  const png::Image window = driver.engine().painter().Screenshot();
  // Corners are rounded, then held within the window, so a screen partly outside is cut to the
  // part that shows.
  const auto x0 = static_cast<uint32_t>(std::clamp(std::lround(a.x), 0L, static_cast<long>(window.width)));
  const auto y0 = static_cast<uint32_t>(std::clamp(std::lround(a.y), 0L, static_cast<long>(window.height)));
  const auto x1 = static_cast<uint32_t>(std::clamp(std::lround(b.x), 0L, static_cast<long>(window.width)));
  const auto y1 = static_cast<uint32_t>(std::clamp(std::lround(b.y), 0L, static_cast<long>(window.height)));
  png::Image cut;
  // The sizes are unsigned: without the test, a right edge left of the left one would wrap to a
  // huge width.
  cut.width = x1 > x0 ? x1 - x0 : 0;
  cut.height = y1 > y0 ? y1 - y0 : 0;
  for (uint32_t y = y0; y < y0 + cut.height; ++y) {
    // Four bytes a pixel, rows end to end: in a window 1600 wide, row 2 from x 10 starts at byte
    // (2 * 1600 + 10) * 4 = 12840.
    const auto row = window.rgba.begin() + (static_cast<size_t>(y) * window.width + x0) * 4;
    cut.rgba.insert(cut.rgba.end(), row, row + static_cast<long>(cut.width) * 4);
  }
  files::WriteAtomic(file, png::Encode(cut));
}

bool StudioStep(Driver& driver, const std::string& verb, const std::string& argument) {
  if (verb == "expect-field") {
    ExpectField(driver, argument);
    return true;
  }
  if (verb == "preview-shot") {
    PreviewShot(driver, argument);
    return true;
  }
  // One verb serves two pages: a catalogue in view takes it, and otherwise the workbench must be
  // shown.
  if (verb == "wait-search" && Studio::Instance() && Studio::Instance()->catalogue &&
      Studio::Instance()->catalogue->node().ActiveInHierarchy()) {
    Studio::Instance()->catalogue->WaitForCheck();
    driver.Advance(0.05);
    return true;
  }
  if (verb == "wait-search") {
    Generator::GenPanel* bench = Generator::GenPanel::Instance();
    if (!bench || !bench->node().ActiveInHierarchy())
      throw std::runtime_error("wait-search: the workbench is not shown");
    bench->WaitForSearch();
    driver.Advance(0.05);
    return true;
  }
  if (verb == "scroll" || verb == "pull" || verb == "slide") return ListStep(driver, verb, argument);
  if (verb != "drag") return false;
  const size_t space = argument.find(' ');
  if (space == std::string::npos) throw std::runtime_error("drag: needs two cells, as drag 0,0 3,0");
  const Vec2i from = CellArg(argument.substr(0, space)), to = CellArg(argument.substr(space + 1));
  // The board shown: the maker's or the workbench's.
  maker::MakerPanel* panel = maker::MakerPanel::Instance();
  Generator::GenPanel* bench = Generator::GenPanel::Instance();
  // When both boards are in view the workbench wins.
  const bool onBench = bench && bench->node().ActiveInHierarchy();
  if (!onBench && (!panel || !panel->node().ActiveInHierarchy()))
    throw std::runtime_error("drag: no board is shown");
  std::vector<Vec2> points;
  Vec2i p = from;
  for (int guard = 0; guard < 1000; ++guard) {
    // A cell the board does not have stops the step before any pointer event is sent, as the drag
    // starts only once all points are known.
    const std::optional<Vec2> at = onBench ? bench->CellPixels(p) : panel->CellPixels(p);
    if (!at) throw std::runtime_error("drag: no cell " + std::to_string(p.x) + "," + std::to_string(p.y));
    points.push_back(*at);
    if (p.x == to.x && p.y == to.y) break;
    // Each axis moves by -1, 0 or 1 towards its end, so a slanted drag goes diagonally first and
    // then straight: 0,0 to 3,1 passes 1,1 and 2,1.
    p.x += (to.x > p.x) - (to.x < p.x);
    p.y += (to.y > p.y) - (to.y < p.y);
  }
  driver.DragThrough(points);
  return true;
}

}  // namespace strilka::studio
