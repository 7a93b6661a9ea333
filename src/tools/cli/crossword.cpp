/*
 * Runs the crossword subcommands, which read a crossword file and show it in some form, or build
 * one from JSON and pictures. Inspect and pack work on the file's container, Cross, with its
 * version, texts and picture entries. Render, describe and pdf load through LoadCrosswordFile,
 * which gives the crossword and its pictures by name; the first two then let a BoardView lay out
 * the board and read the result from it. Wrong options are thrown as UsageError and unusable input
 * as Failure, for the caller to report.
 */
#include "tools/cli/crossword.h"

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>

#include "model/converter.h"
#include "model/res_helper.h"
#include "model/text_helper.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"
#include "tools/cli/args.h"
#include "tools/cli/board_view.h"
#include "tools/cli/image.h"
#include "tools/print/crossword_pdf.h"

namespace strilka::cli {

const char* const kCrosswordInspectHelp =
    "usage: strilka-tools crossword inspect FILE.bytes\n"
    "\n"
    "Prints {\"version\":…,\"crossword\":…,\"pictures\":[{\"name\",\"type\",\"width\",\"height\"}…]}.\n"
    "A damaged file prints one error line and exits 1.\n";

const char* const kCrosswordPackHelp =
    "usage: strilka-tools crossword pack --json CROSSWORD.json [--picture NAME=FILE.png]... -o OUT.bytes\n"
    "\n"
    "Writes a crossword file: the crossword of CROSSWORD.json as its text and each picture under NAME.\n"
    "Picture clues name their picture by NAME in their content (\"NAME*|…\").\n";

const char* const kCrosswordRenderHelp =
    "usage: strilka-tools crossword render FILE.bytes -o OUT.png [--size WxH] [--stage-theme N] [--solved]\n"
    "\n"
    "Draws the board as the play screen shows it (default 1080x1920), empty cells blank; with --solved\n"
    "every letter shown as earned. --stage-theme picks the colour theme 0-3 (default: the crossword's "
    "stage).\n"
    "A clue too long for its cell at the smallest readable size is named in a warning line.\n";

const char* const kCrosswordDescribeHelp =
    "usage: strilka-tools crossword describe FILE.bytes [--cell C] [--spacing S]\n"
    "\n"
    "Lays the board out as the play screen does on a 540x960 phone screen (with --cell or --spacing, at\n"
    "that cell side and spacing instead) and prints "
    "{\"size\",\"cell\",\"spacing\",\"cells\":[{\"pos\",\"state\"}],\"clues\":[{\"index\",\"state\",\"rule\","
    "\n"
    "\"kind\",\"side\",\"diagonal\",\"sprite\",\"plate\"}]}: why every arrow points where it does. Text "
    "clues\n"
    "also give \"fontSize\" (one size for one-cell clues, one for larger ones), \"fits\" (false: too long "
    "for\n"
    "its cell even at the smallest readable size, hyphenated) and \"text\" (its lines as shown).\n";

const char* const kCrosswordPdfHelp =
    "usage: strilka-tools crossword pdf FILE.bytes -o OUT.pdf [--solution]\n"
    "\n"
    "Prints the crossword on an A4 page: its name, the grid drawn as vectors with the clues, their arrows\n"
    "and pictures, and the pictures' credits; with --solution a second page with every answer filled in.\n";

using Json = nlohmann::ordered_json;

// Shows the container as it is stored, including null entries and repeated names, instead of going
// through LoadCrosswordFile. Repeated names are only warned about, so such a file can still be
// looked at.
int CrosswordInspect(const Args& args, std::ostream& out, std::ostream& err) {
  args.ExpectPositionals(1, "strilka-tools crossword inspect FILE.bytes");
  std::vector<uint8_t> bytes = ReadInputFile(args.Positionals()[0]);
  Cross cross;
  Json crossword;
  try {
    cross = Converter::FromBytes<Cross>(bytes);
    CrosswordOf(cross);  // the text must be a crossword, not just any JSON
    // The stored text is parsed again as plain JSON, so the output shows the text's own fields and
    // their order, not the crossword rebuilt from the model.
    crossword = Json::parse(cross.text[0]);
  } catch (const std::exception& e) {
    throw Failure(std::string(e.what()));
  }
  // Every entry of the file's list in its place: null entries as null, a missing name as null.
  Json pictures = Json::array();
  // Index of the next null position not yet placed. The positions refer to the full list, nulls
  // included, and are taken in ascending order.
  size_t nextNull = 0;
  for (const auto& asset : cross.data) {
    // The size of the output so far is the position of the next entry. With nulls at 0 and 2 and
    // two pictures A and B, the result is null, A, null, B. A loop is needed because several nulls
    // may follow one another.
    while (nextNull < cross.nullEntries.size() && cross.nullEntries[nextNull] == pictures.size()) {
      pictures.push_back(nullptr);
      ++nextNull;
    }
    Json p;
    p["name"] = asset.nullName ? Json(nullptr) : Json(asset.name);
    p["type"] = asset.type ? Json(asset.type->fullName) : Json(nullptr);
    // The size from the picture's header: nothing is decoded to show it. No readable header: 0 × 0.
    std::optional<png::Size> size = png::ReadSize(asset.bytes);
    p["width"] = size ? size->width : 0;
    p["height"] = size ? size->height : 0;
    pictures.push_back(std::move(p));
  }
  // Nulls after the last picture have no asset to be placed before, so they are added here: one
  // picture and a null at 1 give the picture, then null.
  for (; nextNull < cross.nullEntries.size(); ++nextNull)
    pictures.push_back(nullptr);
  std::set<std::string> names;
  for (const auto& asset : cross.data) {
    // insert reports false when the name was already in the set, so a name used three times is
    // warned about twice.
    if (!names.insert(asset.name).second)
      err << "warning: two pictures are named \"" << asset.name << "\"; the game refuses this file\n";
  }
  Json result;
  result["version"] = cross.version;
  result["crossword"] = std::move(crossword);
  result["pictures"] = std::move(pictures);
  // One line, with letters outside ASCII left as they are. Bytes that are not valid UTF-8 are
  // replaced; with the default handler dump would throw on them.
  out << result.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  return 0;
}

// Checks the options, reads the JSON and the pictures, warns about mismatches and writes last, so
// a failure in reading leaves the output file untouched. The warnings do not stop the writing.
int CrosswordPack(const Args& args, std::ostream& err) {
  args.ExpectPositionals(
      0, "strilka-tools crossword pack --json CROSSWORD.json [--picture NAME=FILE.png]... -o OUT.bytes");
  std::string jsonPath = args.Required("--json");
  std::string outPath = args.Required("-o");
  // Usage mistakes first, before any file is read.
  std::vector<std::pair<std::string, std::string>> pictureFiles;
  // Used as a set of the given names, first to find repeats and later to find picture clues
  // without a picture.
  std::map<std::string, bool> names;
  for (const std::string& entry : args.Values("--picture")) {
    // The first equals sign divides the entry, so a path may contain more of them: "A=b=c.png" is
    // the picture A from the file "b=c.png".
    size_t eq = entry.find('=');
    // Refuses an entry without an equals sign, with an empty name or with an empty path.
    if (eq == std::string::npos || eq == 0 || eq + 1 == entry.size()) {
      throw UsageError("--picture takes NAME=FILE.png, not " + entry);
    }
    std::string name = entry.substr(0, eq);
    if (names.contains(name)) throw UsageError("picture name " + name + " is given twice");
    names[name] = true;
    pictureFiles.emplace_back(name, entry.substr(eq + 1));
  }
  std::vector<uint8_t> jsonBytes = ReadInputFile(jsonPath);
  Crossword crossword;
  try {
    crossword = Converter::FromJson<Crossword>(std::string(jsonBytes.begin(), jsonBytes.end()));
  } catch (const ConvertError& e) {
    throw Failure(jsonPath + ": " + e.what());
  }
  std::vector<Picture> pictures;
  // Read in the order given on the command line, which is also the order in which they are handed
  // on for packing.
  for (const auto& [name, path] : pictureFiles)
    pictures.push_back(ReadPicture(path, name));
  for (const auto& w : crossword.words) {
    if (w.question.type != Question::Type::Image) continue;
    std::string name = TextHelper::GetImageNameFromContent(w.question.content);
    if (!names.contains(name)) err << "warning: picture clue names \"" << name << "\", which is not packed\n";
  }
  // The file name without folder and last extension: "out/EN_Easy_3.bytes" gives "EN_Easy_3",
  // which is compared with the name inside the crossword.
  std::string stem = std::filesystem::path(outPath).stem().string();
  if (stem != crossword.name) {
    err << "warning: the crossword is named " << crossword.name << " but the file is " << stem
        << ".bytes; the game accepts a file only under its crossword's name\n";
  }
  Cross cross;
  cross.version = 1;
  // The text is a list with the crossword as its single entry, the one that inspect reads as
  // text[0].
  cross.text = {Converter::ToJson(crossword)};
  cross.data = Converter::SpritesToByteAssets(pictures);
  try {
    files::WriteAtomic(outPath, Converter::ToBytes(cross));
  } catch (const files::FileError& e) {
    throw Failure(e.what());
  }
  return 0;
}

namespace {

// Fills both output parameters from the file. Reading stands outside the try block, so an error
// from there passes on unchanged, while whatever goes wrong in unpacking becomes a Failure.
void LoadCrosswordFile(const std::string& path, Crossword& crossword,
                       std::map<std::string, Picture>& pictures) {
  std::vector<uint8_t> bytes = ReadInputFile(path);
  try {
    ResHelper::UnpackCrossword(std::move(bytes), crossword, pictures);
  } catch (const std::exception& e) {
    throw Failure(e.what());
  }
}

// Splits at the first lowercase x, so "1080x1920" gives 1080 by 1920. Each side must lie between
// 64 and 8192; whole numbers in that range are exact as floats.
Vec2 ParseSize(const std::string& text) {
  size_t x = text.find('x');
  if (x == std::string::npos) throw UsageError("--size takes WxH, for example 1080x1920");
  return {static_cast<float>(ParseInt(text.substr(0, x), "--size width", 64, 8192)),
          static_cast<float>(ParseInt(text.substr(x + 1), "--size height", 64, 8192))};
}

// Clues that do not fit their cell even at the smallest readable size, hyphenated: one line each.
void WarnTooLong(const BoardState& state, std::ostream& err) {
  for (size_t i = 0; i < state.clues.size(); ++i) {
    // The number printed is the position in the clue list, the same one that describe gives as
    // "index". The fit is known once the board has been laid out, so this must be called after
    // Show.
    const BoardClue& c = state.clues[i];
    if (c.state == CellState::QuestionText && !c.fits) {
      err << "warning: clue " << i << " (\"" << c.word->question.content
          << "\") is too long for its cell at the smallest readable size\n";
    }
  }
}

}  // namespace

// Options are parsed before the file is loaded, so a wrong size is reported without reading
// anything.
int CrosswordRender(const Args& args, std::ostream& err) {
  args.ExpectPositionals(
      1, "strilka-tools crossword render FILE.bytes -o OUT.png [--size WxH] [--stage-theme N] [--solved]");
  std::string out = args.Required("-o");
  Vec2 size = ParseSize(args.Value("--size").value_or("1080x1920"));
  std::optional<int> stage;
  // Left unset when the option is missing, because the default is the crossword's own stage, known
  // only after loading.
  if (auto v = args.Value("--stage-theme")) stage = ParseInt(*v, "--stage-theme", 0, 3);
  Crossword crossword;
  std::map<std::string, Picture> pictures;
  LoadCrosswordFile(args.Positionals()[0], crossword, pictures);
  try {
    BoardView view(size, true);
    view.Show(crossword, pictures, stage.value_or(static_cast<int>(crossword.difficulty())),
              args.Flag("--solved"));
    files::WriteAtomic(out, png::Encode(view.Screenshot()));
    // Comes after the picture is written: a clue that is too long gives a warning, not a failure.
    WarnTooLong(view.board().state, err);
  } catch (const std::exception& e) {
    throw Failure(e.what());
  }
  return 0;
}

namespace {

// Writes a vector as a two-element array, x first.
Json Pair(Vec2i v) {
  return Json::array({v.x, v.y});
}

// The names are part of the JSON output, so changing one changes what readers of describe see. A
// kind added without a case here would be shown as "start".
const char* KindName(ArrowPlacement::Kind k) {
  switch (k) {
    case ArrowPlacement::Kind::Start:
      return "start";
    case ArrowPlacement::Kind::End:
      return "end";
    case ArrowPlacement::Kind::Middle:
      return "middle";
  }
  return "start";
}

}  // namespace

// Lays out the board without saving a picture and prints the state that came of it. The JSON is
// built completely before anything is printed, so a failure leaves the output stream empty.
int CrosswordDescribe(const Args& args, std::ostream& out) {
  args.ExpectPositionals(1, "strilka-tools crossword describe FILE.bytes [--cell C] [--spacing S]");
  const auto cellOption = args.Value("--cell"), spacingOption = args.Value("--spacing");
  // These defaults count only when the other option is given: "--cell 60" means spacing 4, and
  // "--spacing 6" means cell 80. With neither option both numbers go unused and the phone layout
  // picks its own.
  float cell = static_cast<float>(ParseInt(cellOption.value_or("80"), "--cell", 4, 1000));
  float spacing = static_cast<float>(ParseInt(spacingOption.value_or("4"), "--spacing", 0, 100));
  Crossword crossword;
  std::map<std::string, Picture> pictures;
  LoadCrosswordFile(args.Positionals()[0], crossword, pictures);
  Json result;
  try {
    // By default the board of a 540 x 960 phone screen, as render draws it and the play screen lays it
    // out; a given cell or spacing lays the board out at that size instead.
    const bool phone = !cellOption && !spacingOption;
    BoardView view(phone ? Vec2{540, 960} : Vec2{1080, 1920}, phone);
    if (phone) {
      view.Show(crossword, pictures, static_cast<int>(crossword.difficulty()), false);
    } else {
      view.ShowWithCell(crossword, pictures, cell, spacing);
    }
    // A reference into the view's board, so the view has to live until the last value is read.
    const BoardState& state = view.board().state;
    result["size"] = Pair(crossword.size);
    result["cell"] = state.geometry.cell;
    result["spacing"] = state.geometry.spacing;
    Json cells = Json::array();
    // Row by row from y = 0, so the cell (x, y) stands at index y * width + x; on a board 7 wide,
    // (3, 2) is entry 17.
    for (int y = 0; y < crossword.size.y; ++y) {
      for (int x = 0; x < crossword.size.x; ++x) {
        cells.push_back(Json{{"pos", Pair({x, y})}, {"state", CellStateName(state.At({x, y})->state)}});
      }
    }
    result["cells"] = std::move(cells);
    Json clues = Json::array();
    for (size_t i = 0; i < state.clues.size(); ++i) {
      const BoardClue& c = state.clues[i];
      Json clue;
      clue["index"] = i;
      clue["state"] = CellStateName(c.state);
      // The text fields are left out unless the layout gave the clue a font size above zero.
      if (c.state == CellState::QuestionText && c.fontSize > 0) {
        clue["fontSize"] = c.fontSize;
        clue["fits"] = c.fits;
        clue["text"] = c.text;
      }
      // The arrow is tested before it is read; a clue without one still gets an entry, so the
      // indexes stay without gaps.
      if (c.arrow) {
        const ArrowPlacement& a = *c.arrow;
        clue["rule"] = a.rule;
        clue["kind"] = KindName(a.kind);
        clue["side"] = Pair(a.side);
        clue["diagonal"] = a.diagonal;
        clue["sprite"] = a.sprite;
        clue["plate"] =
            Json{{"x", a.plateCenter.x}, {"y", a.plateCenter.y}, {"w", a.plateSize.x}, {"h", a.plateSize.y}};
      } else {
        clue["rule"] = 8;  // no rule applied: the arrow was left as it was
      }
      clues.push_back(std::move(clue));
    }
    result["clues"] = std::move(clues);
  } catch (const std::exception& e) {
    throw Failure(e.what());
  }
  out << result.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
  return 0;
}

// Draws from the crossword itself and needs no BoardView, hence no size or theme option.
int CrosswordPdf(const Args& args) {
  args.ExpectPositionals(1, "strilka-tools crossword pdf FILE.bytes -o OUT.pdf [--solution]");
  std::string out = args.Required("-o");
  Crossword crossword;
  std::map<std::string, Picture> pictures;
  LoadCrosswordFile(args.Positionals()[0], crossword, pictures);
  // The fonts come from the assets folder fixed when the program is built, not from the data
  // folder that --data-dir selects.
  const std::string fonts = std::string(STRILKA_ASSETS_DIR) + "/fonts/";
  try {
    WriteCrosswordPdf(crossword, pictures, {fonts + "DejaVuSans.ttf", fonts + "DejaVuSans-Bold.ttf"},
                      args.Flag("--solution"), out);
  } catch (const std::exception& e) {
    throw Failure(e.what());
  }
  return 0;
}

}  // namespace strilka::cli
