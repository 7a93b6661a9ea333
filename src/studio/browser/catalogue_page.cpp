/*
 * Shows the crosswords in a bucket folder by language and stage, with their faults and how often
 * their answers are used. Show sets the bucket and builds the tree; ChooseShelf reads one stage
 * into entries_ through ReadShelf and draws the rows. Update then checks one entry per call with
 * the generator and draws the rows again when all are done. Awake must have run before Show, since
 * it creates the widgets the others fill. Opening a row hands its file to the generator, and a
 * save there runs KeepListsInStep.
 */
#include "studio/browser/catalogue_page.h"

#include <algorithm>
#include <filesystem>

#include "model/converter.h"
#include "model/loader.h"
#include "model/picture_set.h"
#include "model/res_helper.h"
#include "platform/base/log.h"
#include "platform/base/text.h"
#include "platform/formats/picture.h"
#include "platform/services/files.h"
#include "platform/ui/input_field.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/widgets.h"
#include "studio/clue_cell.h"
#include "studio/generator/gen_panel.h"
#include "studio/studio_ui.h"
#include "tools/generator/catalogue_files.h"
#include "tools/generator/gates.h"
#include "tools/generator/word_text.h"

namespace strilka::studio {

namespace fs = std::filesystem;
using Generator::CatalogueTally;

namespace {

constexpr Language kLanguages[] = {Language::UA, Language::EN, Language::RU};
constexpr Stage kStages[] = {Stage::Easy, Stage::Normal, Stage::Hard, Stage::Extra};
const Rgba kDim{0.65f, 0.68f, 0.75f, 1}, kRed{1, 0.45f, 0.4f, 1}, kGreen{0.5f, 0.9f, 0.55f, 1};
// The distance from one row to the next; the panel itself is 8 less, which leaves the gap.
constexpr float kRowHeight = 158;

// The number of a file named as its folder wants it (EN_Hard_3), else -1.
int NumberOf(const std::string& stem, Language language, Stage stage) {
  const std::string prefix = std::string(LanguageName(language)) + "_" + std::string(StageName(stage)) + "_";
  // At most four digits pass, which keeps std::stoi within range. EN_Hard_3 gives 3, while
  // EN_Hard_, EN_Hard_3b and EN_Hard_12345 give -1. Leading zeros are accepted, so EN_Hard_03 also
  // gives 3.
  if (!stem.starts_with(prefix) || stem.size() == prefix.size() || stem.size() - prefix.size() > 4 ||
      stem.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
    return -1;
  return std::stoi(stem.substr(prefix.size()));
}

// The board drawn small: letter cells light, text clue areas violet, picture areas amber, the rest dark.
Picture Thumbnail(const Crossword& crossword, Vec2 box) {
  const Vec2i size = crossword.size;
  // One pixel of each step goes to the grid line. A board of 10 × 12 in a box of 120 × 142 has
  // min(12, 11.8), so 11 - 1 = 10 pixels a cell, and the picture becomes 111 × 133. The lower
  // bound of 2 keeps cells visible, but a very large board then outgrows the box.
  const int cell = std::max(
      2,
      static_cast<int>(std::min(box.x / static_cast<float>(size.x), box.y / static_cast<float>(size.y))) - 1);
  Picture p;
  p.name = "thumb_" + crossword.name;
  p.width = static_cast<uint32_t>(size.x * (cell + 1) + 1);
  p.height = static_cast<uint32_t>(size.y * (cell + 1) + 1);
  p.rgba.assign(size_t{p.width} * p.height * 4, 0);
  // Paints a block of cells and leaves the grid line after it alone. With cells of 10 pixels, cell
  // 0 covers pixels 1 to 10, pixel 11 is the line and cell 1 starts at 12. A block of several
  // cells also covers the lines inside it. The bounds are clamped, so a clue area that reaches
  // past the board is cut off instead of writing outside the buffer.
  auto fill = [&](Vec2i from, Vec2i cells, std::array<uint8_t, 3> c) {
    const int x0 = from.x * (cell + 1) + 1, y0 = from.y * (cell + 1) + 1;
    const int x1 = x0 + cells.x * (cell + 1) - 1, y1 = y0 + cells.y * (cell + 1) - 1;
    for (int y = std::max(0, y0); y < std::min<int>(y1, static_cast<int>(p.height)); ++y)
      for (int x = std::max(0, x0); x < std::min<int>(x1, static_cast<int>(p.width)); ++x) {
        uint8_t* px = &p.rgba[(static_cast<size_t>(y) * p.width + static_cast<size_t>(x)) * 4];
        px[0] = c[0], px[1] = c[1], px[2] = c[2], px[3] = 255;
      }
  };
  // Gives the grid lines their colour, since the cells painted next leave them free. The outermost
  // pixels stay transparent.
  fill({0, 0}, size, {24, 27, 34});
  for (int x = 0; x < size.x; ++x)
    for (int y = 0; y < size.y; ++y)
      fill({x, y}, {1, 1}, {51, 59, 77});
  // Painted over the plain cells, so the dark ones left at the end belong to no word. A letter
  // shared by two words is simply painted twice in the same colour.
  for (const Word& w : crossword.words) {
    const bool picture = w.question.type == Question::Type::Image;
    fill(w.question.position, w.question.size,
         picture ? std::array<uint8_t, 3>{230, 170, 70} : std::array<uint8_t, 3>{140, 102, 191});
    for (const Letter& l : w.letters)
      fill(l.position, {1, 1}, {222, 228, 240});
  }
  return p;
}

std::string StageTitle(Language language, Stage stage) {
  return std::string(LanguageName(language)) + " " + std::string(StageName(stage));
}

}  // namespace

std::map<std::pair<Language, Stage>, int> ShelvesOf(const std::string& bucket) {
  std::map<std::pair<Language, Stage>, int> out;
  for (Language l : kLanguages)
    for (Stage s : kStages) {
      const std::string folder = Generator::StageFolder(bucket, l, s);
      std::error_code ec;
      // A missing folder gets no entry, while an empty one gets an entry of 0; BuildTree shows
      // only stages that have an entry.
      if (!fs::is_directory(folder, ec)) continue;
      int files = 0;
      for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
           it.increment(ec))
        files += it->is_regular_file();
      out[{l, s}] = files;
    }
  return out;
}

// Works in two passes. The first reads the whole language into a map ordered by stage and number;
// the second lists the files of the one folder and measures each against that map. A file that
// fails still gets an entry, with error set and crossword left empty, and that emptiness is what
// the page takes as the sign of a damaged file.
std::vector<ShelfEntry> ReadShelf(const std::string& bucket, Language language, Stage stage) {
  // Every readable crossword of the language, in the order `bucket check` takes them, for the repeats
  // across the catalogue and the use counts.
  // Each with its place as `bucket check` names it in a repeat found later.
  std::map<std::pair<Stage, int>, std::pair<Crossword, std::string>> all;
  for (const std::string& path : Generator::LanguageFiles(bucket, language)) {
    const fs::path p(path);
    std::optional<Stage> st;
    for (Stage s : kStages)
      if (p.parent_path().filename() == StageName(s)) st = s;
    // The stage comes from the name of the parent folder, so a file that lies elsewhere takes no
    // part in the counts.
    if (!st) continue;
    const int number = NumberOf(p.stem().string(), language, *st);
    if (number < 0) continue;
    try {
      std::error_code ec;
      // If two files give the same stage and number, as 3 and 03 do, the first one read stays and
      // the other is not counted.
      all.emplace(
          std::pair{*st, number},
          std::pair{CrosswordOf(Converter::CrossFromBytes(files::ReadBytes(path, Loader::kMaxFileBytes))),
                    fs::relative(p, bucket, ec).string()});
    } catch (const std::exception&) {
      // named in its own row
    }
  }
  // Covers all stages of the language, so the use counts shown on a row include answers from
  // stages that are not on screen.
  CatalogueTally everything;
  for (const auto& [key, c] : all)
    everything.Add(c.first, c.second);
  std::vector<ShelfEntry> out;
  const std::string folder = Generator::StageFolder(bucket, language, stage);
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    ShelfEntry e;
    e.path = it->path().string();
    e.name = it->path().filename().string();
    e.number = NumberOf(it->path().stem().string(), language, stage);
    if (it->path().extension() != ".bytes" || e.number < 0) {
      e.error = "not named as its folder wants (" + std::string(LanguageName(language)) + "_" +
                std::string(StageName(stage)) + "_<number>.bytes)";
      out.push_back(std::move(e));
      continue;
    }
    e.name = it->path().stem().string();
    try {
      Crossword c;
      std::shared_ptr<PictureSet> pictures;
      ResHelper::UnpackCrossword(files::ReadBytes(e.path, Loader::kMaxFileBytes), c, pictures);
      // These two tests throw inside the try block, so a file with the wrong name inside or the
      // wrong board size ends up as an error row like one that cannot be unpacked.
      if (c.name != e.name) throw std::runtime_error("it holds the crossword " + c.name);
      if (c.size != Crossword::sizes[static_cast<size_t>(stage)])
        throw std::runtime_error("its board is not the size of a " + std::string(StageName(stage)) +
                                 " board");
      e.crossword = std::move(c);
    } catch (const std::exception& ex) {
      e.error = std::string("cannot be read: ") + ex.what();
      out.push_back(std::move(e));
      continue;
    }
    // Holds only the crosswords that come earlier, so that a repeat is laid to the later one. For
    // number 3 of a stage that means the stages ordered before it and numbers below 3, but not 3
    // itself. Stopping at the first key that is not smaller works because the map is sorted.
    auto before = std::make_shared<CatalogueTally>();
    for (const auto& [key, c] : all) {
      if (key >= std::pair{stage, e.number}) break;
      before->Add(c.first, c.second);
    }
    e.before = std::move(before);
    for (const Word& w : e.crossword->words) {
      const std::u16string answer = w.Value();
      const std::string shown = text::Utf16ToUtf8(answer);
      // An answer that occurs twice in one crossword is listed once. The list compares UTF-8 text
      // for display, while the tally is asked with the UTF-16 answer.
      if (std::ranges::none_of(e.used, [&](const auto& u) { return u.first == shown; }))
        e.used.emplace_back(shown, everything.AnswerUses(answer));
    }
    // Stable, so answers used equally often keep the order of the crossword's words.
    std::stable_sort(e.used.begin(), e.used.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    out.push_back(std::move(e));
  }
  // A directory is read in no fixed order. Names that give no number have -1 and so come first,
  // and equal numbers are ordered by name.
  std::sort(out.begin(), out.end(), [](const ShelfEntry& a, const ShelfEntry& b) {
    return std::pair{a.number, a.name} < std::pair{b.number, b.name};
  });
  return out;
}

// Brings the bucket's word and stage lists up to date after a save. An empty result means the file
// lies outside the bucket's catalogue and nothing was done; otherwise it is a message to show. The
// failure message must go on starting with "the bucket", since the handler set in Awake tells an
// error by those words.
std::string KeepListsInStep(const std::string& bucket, const std::string& saved) {
  std::error_code ec;
  const fs::path rel = fs::relative(fs::absolute(saved, ec), fs::absolute(bucket, ec), ec);
  std::vector<std::string> parts;
  for (const auto& p : rel)
    parts.push_back(p.string());
  // Accepts only the form Crosswords/EN/Hard/EN_Hard_3.bytes, which has four parts. A file outside
  // the bucket gives a path that starts with .. and is refused here.
  if (ec || parts.size() != 4 || parts[0] != "Crosswords") return {};
  const std::optional<Language> language = ParseLanguage(parts[1]);
  if (!language || *language == Language::NONE) return {};
  const Generator::CatalogueLists lists =
      Generator::ListsOf(bucket, STRILKA_CONTENT_DIR, STRILKA_WORDS_DIR, STRILKA_ASSETS_DIR);
  try {
    Generator::WriteUsedList(bucket, *language, lists.words);
    std::string message = "used list of " + parts[1] + " written";
    std::string before;
    try {
      before = files::ReadText(lists.stageList);
    } catch (const std::exception&) {
      // none yet: written below
    }
    // The stage list is written only when its text has changed. A list that is absent or
    // unreadable leaves before empty, which differs from any list with content and so leads to a
    // write.
    if (before != Generator::StageList(bucket)) {
      Generator::WriteStageList(bucket, lists.stageList);
      message += ", stage list written";
    }
    return message;
  } catch (const std::exception& e) {
    return std::string("the bucket's lists are not in step: ") + e.what();
  }
}

void CataloguePage::DeclareProperties(Props<CataloguePage>& p) {
  p.Base<Component>();
  p.Add("generator", &CataloguePage::generator);
}

void CataloguePage::Awake() {
  Node& n = node();
  Panel(n, "Back", {0, 0}, {1600, 1000}, {0.09f, 0.1f, 0.13f, 1}, true);
  Node& side = Panel(n, "Side", {0, 0}, {420, 1000}, {0.11f, 0.13f, 0.17f, 1});
  Label(side, "Title", {20, 16}, {380, 44}, "Catalogue", 30);
  folder_ = &Field(side, "Folder", {20, 70}, {290, 44}, "Another bucket's folder", 18);
  ButtonNode(
      side, "Read", {320, 70}, {80, 44}, "Read", [this] { Show(folder_->text()); }, 18);
  ButtonNode(
      side, "BackToStart", {20, 124}, {185, 44}, "Back",
      [this] {
        if (onBack) onBack();
      },
      18);
  ButtonNode(
      side, "Workbench", {215, 124}, {185, 44}, "Workbench",
      [this] {
        if (onOpen) onOpen();
      },
      18);
  shownBucket_ = &Label(side, "Bucket", {20, 176}, {380, 24}, "", 14, kDim);
  shownBucket_->alignment = TextAlign::Left;
  // A long path shrinks from size 14 down to 8 to fit the line.
  shownBucket_->autoSize = true;
  shownBucket_->autoSizeMin = 8;
  shownBucket_->autoSizeMax = 14;
  note_ = &Label(side, "Note", {20, 202}, {380, 36}, "", 15, kRed);
  note_->alignment = TextAlign::TopLeft;
  tree_ = &ScrollList(side, "Tree", {20, 240}, {380, 740});
  heading_ = &Label(n, "Heading", {440, 16}, {1140, 44}, "", 26);
  heading_->alignment = TextAlign::Left;
  rows_ = &ScrollList(n, "Crosswords", {440, 70}, {1140, 920});
  // Off the page: one clue cell whose font the check measures clues with, as the workbench does.
  measure_ = &Box(n, "Measure", {-3000, 0}, {100, 100});
  measureWord_ = Word(Question({0, 0}, {1, 1}, Question::Type::Text, "a"), {Letter({1, 0}, u'A')});
  PlaceClueCell(*measure_, "Q", measureWord_, nullptr, 72, 4);
  // A save into the bucket keeps its lists in step; the rows are read again when the page shows.
  if (generator)
    generator->onSaved = [this](const std::string& path) {
      // The bucket is read at the time of the save, so the handler follows a later Show. Before
      // the first Show it is empty and the default content folder is used.
      const std::string message = KeepListsInStep(bucket_.empty() ? STRILKA_CONTENT_DIR : bucket_, path);
      if (!message.empty()) generator->Feedback("[Catalogue] " + message, message.starts_with("the bucket"));
    };
}

void CataloguePage::Show(const std::string& bucket) {
  std::string folder = bucket;
  // Trims spaces and slashes from the end only: "data/bucket/ " becomes "data/bucket". Text made
  // up of nothing else becomes empty and selects the default folder.
  while (!folder.empty() && (folder.back() == ' ' || folder.back() == '/'))
    folder.pop_back();
  bucket_ = folder.empty() ? std::string(STRILKA_CONTENT_DIR) : folder;
  if (shownBucket_) shownBucket_->SetText(bucket_);
  if (generator) generator->Prepare();
  // Has to come before the test of shelf_, because it drops a chosen shelf that the new bucket
  // does not have. A shelf that exists in both buckets stays chosen and is read afresh.
  BuildTree();
  if (shelf_)
    ChooseShelf(shelf_->first, shelf_->second);
  else
    BuildRows();
}

void CataloguePage::BuildTree() {
  Clear(*tree_);
  std::error_code ec;
  note_->SetText(fs::is_directory(bucket_ + "/Crosswords", ec) ? "" : bucket_ + ": no Crosswords folder");
  const auto shelves = ShelvesOf(bucket_);
  if (shelf_ && !shelves.contains(*shelf_)) shelf_.reset();
  float y = 0;
  for (Language l : kLanguages) {
    bool any = false;
    for (Stage s : kStages)
      any |= shelves.contains({l, s});
    // A language without a single stage folder gets no heading.
    if (!any) continue;
    Label(*tree_, std::string(LanguageName(l)), {0, y}, {380, 36}, std::string(LanguageName(l)), 22)
        .alignment = TextAlign::Left;
    y += 40;
    for (Stage s : kStages) {
      auto it = shelves.find({l, s});
      if (it == shelves.end()) continue;
      const std::string name = std::string(LanguageName(l)) + "_" + std::string(StageName(s));
      ButtonNode(
          *tree_, name, {24, y}, {356, 40},
          (shelf_ == std::pair{l, s} ? "▸ " : "") + std::string(StageName(s)) + " · " +
              std::to_string(it->second) + (it->second == 1 ? " file" : " files"),
          [this, l, s] { ChooseShelf(l, s); }, 18);
      y += 46;
    }
    y += 8;
  }
  // The y reached is the height of the content, which the list needs for scrolling.
  SetRowsHeight(*tree_, y);
}

void CataloguePage::ChooseShelf(Language language, Stage stage) {
  // Compared before shelf_ changes. When the same shelf is read again, the tree already carries
  // the right mark and need not be rebuilt.
  const bool again = shelf_ == std::pair{language, stage};
  shelf_ = {language, stage};
  // Replaces all entries, so earlier check results are gone and clearing checked_ makes Update
  // start over.
  entries_ = ReadShelf(bucket_, language, stage);
  checked_ = false;
  if (!again) BuildTree();  // the chosen stage marked
  BuildRows();
}

void CataloguePage::Update() {
  if (checked_ || !shelf_ || !generator) return;
  // The check waits for the workbench's word lists and the language's gates, read off the main thread;
  // then one crossword a frame, so the window keeps answering.
  for (ShelfEntry& e : entries_) {
    // Damaged files have nothing to check, and finished ones are passed over, so each call goes on
    // where the last one stopped. If CheckOf gives no result yet, problems stays empty and the
    // same entry is tried again on the next call.
    if (!e.crossword || e.problems) continue;
    e.problems = generator->CheckOf(*e.crossword, e.before.get(), *measure_);
    return;
  }
  // Reached only when no entry is left to check, which takes one call more than the checks
  // themselves. The rows are drawn again just here, so they all read "checking…" until then.
  checked_ = true;
  BuildRows();
}

void CataloguePage::WaitForCheck() {
  // A round a crossword, and a few for the lists and gates to load.
  for (size_t round = 0; round < entries_.size() + 8 && generator && shelf_ && !checked_; ++round) {
    generator->WaitForSearch();
    Update();
  }
}

void CataloguePage::BuildRows() {
  Clear(*rows_);
  if (!shelf_) {
    heading_->SetText("Choose a stage");
    SetRowsHeight(*rows_, 0);
    return;
  }
  // Worst first: damaged files, then the most problems; the rest by number.
  std::vector<const ShelfEntry*> order;
  for (const ShelfEntry& e : entries_)
    order.push_back(&e);
  // A damaged file weighs 1048576, more than any likely number of problems. An entry not yet
  // checked weighs 0, so before the check only damaged files move up. The stable sort keeps the
  // order by number among equals.
  auto weight = [](const ShelfEntry* e) {
    if (!e->crossword) return 1 << 20;
    return e->problems ? static_cast<int>(e->problems->size()) : 0;
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](const ShelfEntry* a, const ShelfEntry* b) { return weight(a) > weight(b); });
  int faulty = 0;
  // Damaged files are counted here together with those that have problems.
  for (const ShelfEntry* e : order)
    faulty += weight(e) > 0;
  heading_->SetText(StageTitle(shelf_->first, shelf_->second) + ": " + std::to_string(entries_.size()) +
                    (entries_.size() == 1 ? " file, " : " files, ") +
                    (checked_ ? std::to_string(faulty) + " with problems" : "checking"));
  float y = 0;
  for (const ShelfEntry* e : order) {
    Node& row = Panel(*rows_, e->name, {0, y}, {1120, kRowHeight - 8}, {0.14f, 0.16f, 0.21f, 1});
    Label(row, "Name", {140, 6}, {700, 34}, e->name, 22).alignment = TextAlign::Left;
    // A damaged file shows its error and nothing more; without a crossword there is no thumbnail
    // to draw, and the row gets no Open button.
    if (!e->crossword) {
      Text& error = Label(row, "Status", {140, 44}, {960, 60}, e->error, 17, kRed);
      error.alignment = TextAlign::TopLeft;
      y += kRowHeight;
      continue;
    }
    Node& thumb = Box(row, "Thumbnail", {8, 4}, {120, kRowHeight - 16});
    const Picture picture = Thumbnail(*e->crossword, {120, kRowHeight - 16});
    // Its own size, centred in the box.
    Node& image = Box(thumb, "Board",
                      {(120 - static_cast<float>(picture.width)) / 2,
                       (kRowHeight - 16 - static_cast<float>(picture.height)) / 2},
                      {static_cast<float>(picture.width), static_cast<float>(picture.height)});
    image.AddComponent<RawImage>().SetPicture(picture);
    std::string status = "checking…";
    Rgba color = kDim;
    if (e->problems) {
      const size_t n = e->problems->size();
      status = n == 0 ? "no problems" : std::to_string(n) + (n == 1 ? " problem" : " problems");
      color = n == 0 ? kGreen : kRed;
      // The first three, a line each; the workbench's check lists them all.
      for (size_t i = 0; i < n && i < 3; ++i) {
        // The third line ends in "…" only when more follow: 3 problems show plainly, 5 show two
        // plain lines and a third with the mark. The last line ends at 68 + 3 × 17 = 119, just
        // above the line of used answers at 120.
        const std::string line = i == 2 && n > 3 ? (*e->problems)[i] + " …" : (*e->problems)[i];
        Text& t = Label(row, "Problem" + std::to_string(i + 1), {140, 68 + 17 * static_cast<float>(i)},
                        {830, 17}, line, 14, kRed);
        t.alignment = TextAlign::Left;
        t.autoSize = true;
        t.autoSizeMin = 8;
        t.autoSizeMax = 14;
      }
    }
    Label(row, "Status", {140, 40}, {300, 28}, status, 18, color).alignment = TextAlign::Left;
    Label(row, "Answers", {450, 40}, {520, 28},
          std::to_string(e->crossword->words.size()) + " answers, " + std::to_string(e->crossword->size.x) +
              " × " + std::to_string(e->crossword->size.y),
          16, kDim)
        .alignment = TextAlign::Left;
    // How often the language's crosswords use its answers, the most used first.
    std::string used = "in the " + std::string(LanguageName(shelf_->first)) + " crosswords:";
    // Shows the first 12 at most; as the list is sorted by use, those left out are the least used.
    for (size_t i = 0; i < e->used.size() && i < 12; ++i)
      used += (i ? ", " : " ") + e->used[i].first + " " + std::to_string(e->used[i].second);
    if (e->used.size() > 12) used += " …";
    Text& usedText = Label(row, "Used", {140, 120}, {830, 26}, used, 14, kDim);
    usedText.alignment = TextAlign::Left;
    usedText.autoSize = true;
    usedText.autoSizeMin = 9;
    usedText.autoSizeMax = 14;
    ButtonNode(
        row, "Open", {990, 50}, {118, 48}, "Open",
        [this, path = e->path] {
          for (const ShelfEntry& found : entries_)
            if (found.path == path) return OpenEntry(found);
        },
        20);
    y += kRowHeight;
  }
  SetRowsHeight(*rows_, y);
}

void CataloguePage::OpenEntry(const ShelfEntry& entry) {
  if (!generator) return;
  // Set before Open, so the generator has the earlier crosswords at hand for its check. The
  // pointer is shared, so the tally lives on when entries_ is read again.
  generator->others = entry.before;
  if (onOpen) onOpen();
  if (!generator->Open(entry.path)) note_->SetText("Cannot open " + entry.path);
}

}  // namespace strilka::studio
