// strilka-tools as an author runs it: real files in, real files and one-line errors out.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <thread>

#include "model/converter.h"
#include "model/cross_file.h"
#include "model/res_helper.h"
#include "model/stream_names.h"
#include "platform/formats/png.h"
#include "platform/services/files.h"
#include "playerdata/user_data.h"
#include "support/test_support.h"
#include "tools/print/crossword_pdf.h"

namespace strilka {
namespace {

using testing::Quote;
using testing::TempDir;

// Runs the tools' program through the shell and returns its exit code with both output streams
// kept apart. The program's path is quoted here but `args` goes in as it stands, so a caller must
// put Quote around each path or value the shell could split or expand.
testing::CommandResult Tools(const std::string& args) {
  return testing::RunCommand(Quote(STRILKA_TOOLS_BIN) + " " + args);
}

// Writes a w by h picture whose bytes are all 120, alpha included. An even picture stays even
// under averaging, which lets the scaling test expect 120 in its result whichever method did the
// work.
void WritePng(const std::string& path, uint32_t w, uint32_t h) {
  auto bytes = png::Encode(png::Image{w, h, Pixels(size_t{w} * h * 4, 120)});
  testing::WriteFile(path, std::string(bytes.begin(), bytes.end()));
}

// One picture clue named cat with a two-letter answer, 1050 and 1110 being the code points of К
// and і. Other tests rename the crossword with replace(9, 9, name), so the name must stay the
// first member, starting at offset 9, and a new name must fill the nine characters of UA_Easy_0.
const char* kJson =
    R"({"name":"UA_Easy_0","size":{"x":9,"y":12},"words":[{"question":{"position":{"x":0,"y":0},"size":{"x":2,"y":2},)"
    R"("type":2,"content":"cat*|\nКіт|"},"letters":[{"position":{"x":2,"y":0},"value":1050},{"position":{"x":3,"y":0},"value":1110}]}]})";

// A round trip through the tool: JSON and a picture are packed, inspect turns the file back into
// JSON, and the result is held against what went in. The last part reads the same file in this
// process, without the tool.
TEST(ToolsCrossword, PackThenInspect) {
  TempDir tmp;
  testing::WriteFile(tmp / "c.json", kJson);
  WritePng(tmp / "cat.png", 6, 4);
  auto packed = Tools("crossword pack --json " + Quote(tmp / "c.json") +
                      " --picture cat=" + Quote(tmp / "cat.png") + " -o " + Quote(tmp / "UA_Easy_0.bytes"));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  // A clean pack is silent. Both warnings of the next test are avoided here: the clue's picture is
  // given with --picture, and the output file bears the crossword's name.
  EXPECT_EQ(packed.err, "");

  auto inspected = Tools("crossword inspect " + Quote(tmp / "UA_Easy_0.bytes"));
  ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
  auto j = nlohmann::ordered_json::parse(inspected.out);
  EXPECT_EQ(j["version"], 1);
  // ordered_json keeps members in the order they were read and compares them in that order, so
  // this also fails when a field merely moves.
  EXPECT_EQ(j["crossword"], nlohmann::ordered_json::parse(kJson));
  ASSERT_EQ(j["pictures"].size(), 1u);
  EXPECT_EQ(j["pictures"][0]["name"], "cat");
  EXPECT_EQ(j["pictures"][0]["type"], "Strilka.Engine.Picture");
  EXPECT_EQ(j["pictures"][0]["width"], 6);
  EXPECT_EQ(j["pictures"][0]["height"], 4);
  // The first keys come in the documented order.
  EXPECT_TRUE(inspected.out.starts_with(R"({"version":1,"crossword":{"name":"UA_Easy_0")"));

  // And the game's own loader accepts the file.
  std::string file = testing::ReadFile(tmp / "UA_Easy_0.bytes");
  Crossword c;
  std::map<std::string, Picture> pictures;
  ResHelper::UnpackCrossword(std::vector<uint8_t>(file.begin(), file.end()), c, pictures);
  EXPECT_EQ(pictures.at("cat").width, 6u);
}

// Packing without the picture, into a file not named after the crossword, succeeds and leaves two
// warnings on standard error. An author can therefore pack unfinished work, and a script that
// looks at the exit code alone won't notice them.
TEST(ToolsCrossword, PackWarnsAboutWhatTheGameWouldRefuse) {
  TempDir tmp;
  testing::WriteFile(tmp / "c.json", kJson);
  auto packed = Tools("crossword pack --json " + Quote(tmp / "c.json") + " -o " + Quote(tmp / "other.bytes"));
  ASSERT_EQ(packed.exitCode, 0) << packed.err;
  EXPECT_NE(packed.err.find("warning: picture clue names \"cat\""), std::string::npos) << packed.err;
  EXPECT_NE(packed.err.find("warning: the crossword is named UA_Easy_0"), std::string::npos) << packed.err;
}

// Runs a table of failing commands and holds each to the same form: the expected exit code, a
// single line starting with "error: ", and a telling phrase in it. In this table 1 stands for
// input that can't be read or decoded and 2 for a wrong command line.
TEST(ToolsCrossword, ErrorsAreOneLine) {
  TempDir tmp;
  // The length is given because the bytes begin with a zero; built from the bare literal, the
  // string would end there and the file would be empty.
  testing::WriteFile(tmp / "damaged.bytes", std::string("\x00\x01\x00\x00", 4));
  testing::WriteFile(tmp / "bad.json", "{\"name\":");
  WritePng(tmp / "cat.png", 2, 2);
  struct Case {
    std::string args;
    int exitCode;
    const char* contains;
  };
  // The case with both bad.json and a malformed --picture expects 2, so the options must be judged
  // before the JSON is read. The same file with sound options gives 1.
  const Case cases[] = {
      {"crossword inspect " + Quote(tmp / "damaged.bytes"), 1, "damaged object stream"},
      {"crossword inspect " + Quote(tmp / "missing.bytes"), 1, "cannot open"},
      {"crossword inspect", 2, "usage:"},
      {"crossword pack -o x.bytes", 2, "--json is required"},
      {"crossword pack --json " + Quote(tmp / "bad.json") + " -o " + Quote(tmp / "o.bytes"), 1,
       "invalid JSON"},
      {"crossword pack --json " + Quote(tmp / "bad.json") + " --picture nonsense -o x", 2, "NAME=FILE.png"},
      {"crossword frobnicate", 2, "unknown command"},
      {"crossword inspect --colour x", 2, "unknown option --colour"},
      {"image scale " + Quote(tmp / "cat.png") + " " + Quote(tmp / "o.png") + " --size 0", 2,
       "--size must be"},
      {"image scale " + Quote(tmp / "damaged.bytes") + " " + Quote(tmp / "o.png") + " --size 5", 1,
       "damaged picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    auto r = Tools(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
    // Exactly one line break: a message without its closing newline fails here just as one with a
    // second line does, the usage text included.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.contains), std::string::npos) << r.err;
  }
  // A pack that failed on its JSON must not leave an output file, not even an empty one. The check
  // stands after the loop because o.bytes is named by just one of the cases.
  EXPECT_FALSE(std::filesystem::exists(tmp / "o.bytes"));
}

const std::string kFixtures = STRILKA_FIXTURES_DIR;

// Describes a sample board at a fixed cell size and spacing, so the numbers expected below don't
// depend on a screen. The rule list pins down which placement rule was picked for each of the nine
// clues, in clue order.
TEST(ToolsBoard, DescribeTellsWhichRulePlacedEachArrow) {
  auto r = Tools("crossword describe " + Quote(kFixtures + "/UA_Easy_1.bytes") + " --cell 100 --spacing 4");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  auto j = nlohmann::ordered_json::parse(r.out);
  EXPECT_EQ(j["size"], nlohmann::ordered_json::parse("[9,12]"));
  EXPECT_EQ(j["cell"], 100);
  // One entry for each cell of the 9 by 12 board, row after row, so cell (x, y) is at y * 9 + x.
  // The last check of this test relies on it: index 9 is x = 0, y = 1.
  EXPECT_EQ(j["cells"].size(), 108u);
  std::vector<int> rules;
  for (const auto& c : j["clues"])
    rules.push_back(c["rule"]);
  EXPECT_EQ(rules, (std::vector<int>{2, 2, 1, 1, 5, 6, 4, 3, 7}));
  const auto& first = j["clues"][0];
  EXPECT_EQ(first["state"], "QuestionText");
  EXPECT_EQ(first["kind"], "start");
  EXPECT_EQ(first["sprite"], 0);
  EXPECT_EQ(first["plate"]["w"], 25);
  EXPECT_EQ(j["clues"][1]["state"], "QuestionImage");
  EXPECT_EQ(j["cells"][9]["state"], "Hide");  // (0,1) lies under the picture clue
}

// Without a cell size, describe measures the board of a 540 x 960 phone, so it calls the same clues too
// long as render does on that screen.
TEST(ToolsBoard, DescribeMeasuresThePhonesBoardAsRenderDoes) {
  TempDir tmp;
  for (const char* sample : {"UA_Normal_1", "UA_Easy_1", "EN_Normal_0", "RU_Hard_0", "UA_Extra_0"}) {
    const std::string file = Quote(kFixtures + "/" + sample + ".bytes");
    auto render = Tools("crossword render " + file + " -o " + Quote(tmp / "x.png") + " --size 540x960");
    ASSERT_EQ(render.exitCode, 0) << render.err;
    // The clue numbers render complains of are gathered from its warnings, then those describe
    // marks as not fitting from its JSON. Comparing the two sets finds a clue that either command
    // alone calls too long.
    std::set<int> warned;
    // "warning: clue " is 14 characters long, so the text from at + 14 starts with the clue's
    // number and stoi stops at the first character after it. From "warning: clue 2 (" it takes 2.
    // The step ++at moves the next search past the match just handled.
    for (size_t at = 0; (at = render.err.find("warning: clue ", at)) != std::string::npos; ++at)
      warned.insert(std::stoi(render.err.substr(at + 14)));
    auto described = Tools("crossword describe " + file);
    ASSERT_EQ(described.exitCode, 0) << described.err;
    std::set<int> unfit;
    const auto j = nlohmann::ordered_json::parse(described.out);
    for (const auto& c : j["clues"]) {
      // A clue that shows no text may have no "fits" member, so its presence is tested before the
      // value is read. Such clues count as fitting.
      if (c.contains("fits") && !c["fits"].get<bool>()) unfit.insert(c["index"].get<int>());
    }
    EXPECT_EQ(unfit, warned) << sample;
  }
}

// Renders the sample boards on three screens and compares each shot with a stored picture. The
// limits leave room for small drawing differences, so this finds visible changes and not a changed
// bit.
TEST(ToolsBoard, RendersLookAsTheyShould) {
  TempDir tmp;
  struct Size {
    const char* size;
    bool solved;
  };
  // Portrait at both phone sizes (empty and solved) and a landscape screen.
  const Size sizes[] = {{"540x960", false}, {"1080x1920", true}, {"1920x1080", true}};
  for (const char* sample : {"UA_Easy_1", "EN_Normal_0", "RU_Hard_0", "UA_Extra_0", "UA_Normal_1"}) {
    for (const Size& sz : sizes) {
      SCOPED_TRACE(std::string(sample) + " " + sz.size);
      std::string file = kFixtures + "/" + sample + ".bytes";
      // The command overwrites one shot.png for all boards and sizes. The exit code is asserted
      // before decoding, so a failed render can't be judged by the shot left from the previous
      // round.
      auto r = Tools("crossword render " + Quote(file) + " -o " + Quote(tmp / "shot.png") + " --size " +
                     sz.size + (sz.solved ? " --solved" : ""));
      ASSERT_EQ(r.exitCode, 0) << r.err;
      png::Image shot = png::Decode(files::ReadBytes(tmp / "shot.png"));
      std::string reference = kFixtures + "/render_" + sample + "_" + sz.size + ".png";
      // With the variable set, even to nothing, the stored picture is replaced by the new shot
      // before it is read back. The comparison below then holds the shot against itself and
      // passes, so such a run shows nothing about the drawing; look at the new pictures before
      // keeping them.
      if (std::getenv("STRILKA_UPDATE_REFERENCES")) files::WriteAtomic(reference, png::Encode(shot));
      png::Image expected = png::Decode(files::ReadBytes(reference));
      // The whole-picture mean overlooks a local change. One 24 by 24 tile is 1/900 of a 540 by
      // 960 shot, so even a difference of 255 all over that tile adds about 0.28 to the mean and
      // stays below 2. The tile check sees 255 there and fails.
      EXPECT_LT(testing::MeanDifference(shot, expected), 2.0);
      EXPECT_LT(testing::LargestTileDifference(shot, expected), 24.0);
    }
  }
}

TEST(ToolsBoard, TooLongCluesAreNamedAndDescribed) {
  // The temporary folder lives until the end of this whole statement, which covers the run of the
  // command. It's gone before the next line, which is fine as long as the test doesn't look at the
  // picture.
  auto render = Tools("crossword render " + Quote(kFixtures + "/UA_Normal_1.bytes") + " -o " +
                      Quote(TempDir().path() / "x.png") + " --size 540x960");
  ASSERT_EQ(render.exitCode, 0) << render.err;
  // Compared whole, so a second warning fails as well. Clues are numbered from 0 in the message,
  // which is why the same clue is clues[2] in the description below.
  EXPECT_EQ(
      render.err,
      "warning: clue 2 (\"Найдовша річка України, що тече до Чорного моря\") is too long for its cell at the "
      "smallest readable size\n");
  // The cell size is given here, so the expected font sizes belong to cells of 98 and not to the
  // board that describe would measure by itself.
  auto described = Tools("crossword describe " + Quote(kFixtures + "/UA_Normal_1.bytes") + " --cell 98");
  ASSERT_EQ(described.exitCode, 0) << described.err;
  auto j = nlohmann::ordered_json::parse(described.out);
  const auto& clues = j["clues"];
  EXPECT_EQ(clues[2]["fits"], false);
  EXPECT_EQ(clues[4]["text"], "Кро-\nсворд");             // broken at its mark
  EXPECT_EQ(clues[7]["text"], "Пере-\nпелиця");           // one long word, by the Ukrainian patterns
  EXPECT_EQ(clues[4]["fontSize"], clues[7]["fontSize"]);  // one size for the one-cell clues
  EXPECT_GT(clues[3]["fontSize"], clues[4]["fontSize"]);  // and a larger one for the larger clue
  EXPECT_GE(clues[4]["fontSize"], 22);
  EXPECT_EQ(clues[5]["rule"], 8);
  EXPECT_FALSE(clues[6].contains("fontSize"));  // a clue of no kind shows no text
}

// One word past the limit of 30: packing accepts the board, while the commands that lay it out
// refuse it. Thirty-one is the smallest number that shows where the limit lies.
TEST(ToolsBoard, CrosswordsBeyondTheBoardAreRefused) {
  TempDir tmp;
  std::string words;
  for (int i = 0; i < 31; ++i) {
    // The comma goes before each word but the first, so the array has no trailing comma, which
    // JSON forbids. All 31 words are the same clue and answer; their number is what matters, not
    // their layout.
    words += std::string(i ? "," : "") +
             R"({"question":{"position":{"x":0,"y":0},"size":{"x":1,"y":1},"type":1,"content":"q"},)" +
             R"("letters":[{"position":{"x":1,"y":0},"value":65},{"position":{"x":2,"y":0},"value":66}]})";
  }
  testing::WriteFile(tmp / "big.json",
                     R"({"name":"UA_Easy_9","size":{"x":9,"y":12},"words":[)" + words + "]}");
  ASSERT_EQ(
      Tools("crossword pack --json " + Quote(tmp / "big.json") + " -o " + Quote(tmp / "UA_Easy_9.bytes"))
          .exitCode,
      0);
  const std::string file = Quote(tmp / "UA_Easy_9.bytes");
  // Both commands are run on the same file because each must refuse it with an error of its own
  // accord. A limit kept in one of them alone would let the other go on with the board.
  for (const std::string& args :
       {"crossword render " + file + " -o " + Quote(tmp / "x.png"), "crossword describe " + file}) {
    auto r = Tools(args);
    EXPECT_EQ(r.exitCode, 1) << args;
    EXPECT_NE(r.err.find("at most 30 words"), std::string::npos) << r.err;
  }
}

// The printed page read back by poppler: its pages, its text and the pictures embedded in it.
TEST(ToolsCrossword, PdfPrintsThePageAndTheSolution) {
  TempDir tmp;
  testing::WriteFile(tmp / "c.json", kJson);
  WritePng(tmp / "cat.png", 6, 4);
  // The tool makes its own input here: kJson with its picture becomes UA_Easy_0.bytes, the file of
  // the last case. If packing fails the test ends at once, as that case would have nothing to
  // print.
  ASSERT_EQ(Tools("crossword pack --json " + Quote(tmp / "c.json") +
                  " --picture cat=" + Quote(tmp / "cat.png") + " -o " + Quote(tmp / "UA_Easy_0.bytes"))
                .exitCode,
            0);
  struct Case {
    std::string file, flags;
    int pages, images;
    std::vector<std::string> text;  // on the first page
  };
  // With --solution there is a second page and the pictures are embedded again: UA_Normal_1 goes
  // from 2 pictures on one page to 4 on two. The packed crossword has a single picture, which
  // makes 2 over its two pages.
  const std::vector<Case> cases = {
      // The credits as the credits popup reads them: the fields only, the licence found where an empty
      // field moved it.
      {kFixtures + "/UA_Normal_1.bytes",
       "",
       1,
       2,
       {"UA_Normal_1", "sun: Сонце — Strilka — CC0 — https://example.org/sun"}},
      {kFixtures + "/UA_Normal_1.bytes", "--solution", 2, 4, {"UA_Normal_1"}},
      // The picture clue's picture is embedded, once per page, and its credits printed under the grid.
      {tmp / "UA_Easy_0.bytes", "--solution", 2, 2, {"UA_Easy_0", "cat:", "Кіт"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.flags);
    const std::string pdf = tmp / "out.pdf";
    auto r = Tools("crossword pdf " + Quote(c.file) + " -o " + Quote(pdf) + " " + c.flags);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto info = testing::RunCommand("pdfinfo " + Quote(pdf));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The newline closes the number, so 1 page isn't found in 10 or 12. The run of blanks is the
    // padding pdfinfo puts after the label, and the match depends on it.
    EXPECT_NE(info.out.find("Pages:           " + std::to_string(c.pages) + "\n"), std::string::npos)
        << info.out;
    // A4 is 210 by 297 mm, and at 72 points to 25.4 mm that gives 595.276 by 841.89.
    EXPECT_NE(info.out.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info.out;
    auto images = testing::RunCommand("pdfimages -list " + Quote(pdf));
    ASSERT_EQ(images.exitCode, 0) << images.err;
    int shown = 0;  // rows of type "image" (their alpha masks are rows of their own)
    std::istringstream rows(images.out);
    for (std::string row; std::getline(rows, row);) {
      std::istringstream cells(row);
      std::string page, num, type;
      // The third word of a row is its type. The heading row has "type" there and the ruled row
      // under it has fewer than three words, so the extraction fails; neither is counted. The
      // condition gives true or false, added as 1 or 0.
      shown += (cells >> page >> num >> type) && type == "image";
    }
    EXPECT_EQ(shown, c.images) << images.out;
    // Limited to the first page, so the words must stand on the puzzle page and can't be found on
    // the solution by mistake. The dash sends the text to standard output.
    auto text = testing::RunCommand("pdftotext -f 1 -l 1 " + Quote(pdf) + " -");
    for (const std::string& t : c.text)
      EXPECT_NE(text.out.find(t), std::string::npos) << t << " in " << text.out;
  }
}

// A printed arrow leaves its clue through the side the play board puts its plate on, then turns into
// the answer's direction, as the play board's arrow pictures do (page y down).
TEST(ToolsCrossword, PdfArrowsLeaveTheClueAndTurnIntoTheAnswer) {
  struct Case {
    const char* name;
    Vec2i clue, clueSize;
    Vec2i first, second;  // the answer's first two letters
    Vec2i out, along;     // the first and the last segment's direction on the page
  };
  // In the first case the clue lies in row 1 and its answer starts above it in row 0. The line
  // must therefore leave upwards, which is (0, -1) with y growing down the page, and end to the
  // right, (1, 0). In the last two cases both directions are the same, as nothing has to turn.
  const Case cases[] = {
      {"below the answer, across", {0, 1}, {2, 1}, {0, 0}, {1, 0}, {0, -1}, {1, 0}},
      {"above the answer, across", {0, 0}, {1, 1}, {0, 1}, {1, 1}, {0, 1}, {1, 0}},
      {"left of the answer, down", {0, 0}, {1, 1}, {1, 0}, {1, 1}, {1, 0}, {0, 1}},
      {"right of the answer, down", {2, 0}, {1, 1}, {1, 0}, {1, 1}, {-1, 0}, {0, 1}},
      {"above the answer, down", {0, 0}, {1, 1}, {0, 1}, {0, 2}, {0, 1}, {0, 1}},
      {"left of the answer, across", {0, 0}, {1, 1}, {1, 0}, {2, 0}, {1, 0}, {1, 0}},
  };
  // Reduces a segment to the signs of its two differences, so its length doesn't matter: from
  // (500, 500) to (500, 470) gives (0, -1). Differences up to 0.001 count as 0, which keeps float
  // rounding from turning a straight line into a slanting one.
  auto direction = [](Vec2 from, Vec2 to) {
    auto sign = [](float v) { return v > 1e-3f ? 1 : v < -1e-3f ? -1 : 0; };
    return Vec2i{sign(to.x - from.x), sign(to.y - from.y)};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Question q(c.clue, c.clueSize, Question::Type::Text, "clue");
    const std::vector<Letter> letters = {{c.first, u'A'}, {c.second, u'B'}};
    const std::optional<ArrowPlacement> placed = PlaceArrow(q, letters, 100, 4, 24);
    ASSERT_TRUE(placed);
    // The step from the first letter to the second, (1, 0) for an answer across and (0, 1) for one
    // down. It gives ArrowStroke the direction in which the line has to end.
    const Vec2i step{c.second.x - c.first.x, c.second.y - c.first.y};
    const std::vector<Vec2> line = ArrowStroke(*placed, step, {500, 500}, 100);
    // Two points are the least that make a segment. A straight arrow may have just those two, and
    // then the first and the last segment checked below are the same one.
    ASSERT_GE(line.size(), 2u);
    EXPECT_EQ(direction(line[0], line[1]), c.out);
    EXPECT_EQ(direction(line[line.size() - 2], line.back()), c.along);
  }
}

// Half a crossword, 300 equal bytes and a file that isn't there must all end alike: exit code 1,
// one line of error and no PDF. The last matters because a half-made PDF could pass for a good
// one.
TEST(ToolsCrossword, PdfOfADamagedFileIsAnError) {
  TempDir tmp;
  const std::string whole = testing::ReadFile(kFixtures + "/UA_Normal_1.bytes");
  testing::WriteFile(tmp / "cut.bytes", whole.substr(0, whole.size() / 2));
  testing::WriteFile(tmp / "noise.bytes", std::string(300, '\x7f'));
  for (const char* name : {"cut.bytes", "noise.bytes", "missing.bytes"}) {
    SCOPED_TRACE(name);
    auto r = Tools("crossword pdf " + Quote(tmp / name) + " -o " + Quote(tmp / "out.pdf"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(tmp / "out.pdf"));
  }
}

// Player data is written here with the game's own encoder and read by the tool in two ways, raw
// with show and through the loading code with load. Then the tool merges a small cloud folder.
TEST(ToolsPlayerData, ShowLoadAndCloud) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.path() / "data/Content");
  // The solved numbers pack three things, as the counts expected below bear out. 1000005 is
  // language 1, stage 0, number 5, and 2010003 is language 2, stage 1, number 3.
  std::vector<UserData::Field_1> fields = {
      {UserData::Keys::Currency, UserData::DataType::int_, nrbf::Primitive::Int32(25)},
      {UserData::Keys::Solved, UserData::DataType::int_A, std::vector<int32_t>{1000005, 2010003}}};
  auto bytes = UserData::Encode(fields);
  testing::WriteFile(tmp / "data/Content/UserData_1.bytes", std::string(bytes.begin(), bytes.end()));

  auto show = Tools("userdata show " + Quote(tmp / "data/Content/UserData_1.bytes"));
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.out,
            R"([{"key":"Currency","type":5,"value":25},{"key":"Solved","type":37,"value":[1000005,2010003]}])"
            "\n");
  EXPECT_TRUE(std::filesystem::exists(tmp / "data/Content/UserData_1.bytes"));  // show changes nothing

  auto load = Tools("userdata load --data-dir " + Quote(tmp / "data"));
  ASSERT_EQ(load.exitCode, 0) << load.err;
  auto j = nlohmann::ordered_json::parse(load.out);
  EXPECT_EQ(j["lastVersion"], 1);
  EXPECT_EQ(j["lamps"], 25);
  // Numbers start at 0, so having solved number 5 makes 6 in UA's first stage, and number 3 makes
  // 4 in EN's second stage.
  EXPECT_EQ(j["solvedPerStage"]["UA"], nlohmann::ordered_json::parse("[6,0,0,0]"));
  EXPECT_EQ(j["solvedPerStage"]["EN"], nlohmann::ordered_json::parse("[0,4,0,0]"));
  EXPECT_EQ(std::string(j["nextBonusTime"]).size(), 19u);
  {
    // A game holding the folder: the load refuses rather than migrate under it.
    std::string holder;
    // The lock is held by this test process while the tool runs as another one, so the tool meets
    // it as it would a running game. `game` has to stay alive across the call, and the block
    // limits how long the folder is held.
    auto game = strilka::files::FolderLock::Take(tmp / "data", holder);
    ASSERT_TRUE(game);
    auto busy = Tools("userdata load --data-dir " + Quote(tmp / "data"));
    EXPECT_EQ(busy.exitCode, 1);
    EXPECT_NE(busy.err.find("is in use by process"), std::string::npos) << busy.err;
  }

  // A picture is a well-formed file of the wrong kind: it must be refused with one line, like a
  // damaged one.
  auto bad = Tools("userdata show " + Quote(kFixtures + "/sun.png"));
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_TRUE(bad.err.starts_with("error: ")) << bad.err;
  EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 1);

  std::filesystem::create_directories(tmp.path() / "sync");
  testing::WriteFile(
      tmp / "sync/a.json",
      R"({"device":"a","variables":{"Lamps":{"adds":5,"subs":2},"UA_Easy":{"value":4,"writtenAt":1}}})");
  testing::WriteFile(
      tmp / "sync/b.json",
      R"({"device":"b","variables":{"Lamps":{"adds":1,"subs":0},"UA_Easy":{"value":2,"writtenAt":9}}})");
  auto cloud = Tools("cloud show " + Quote(tmp / "sync"));
  ASSERT_EQ(cloud.exitCode, 0) << cloud.err;
  auto c = nlohmann::ordered_json::parse(cloud.out);
  // The count starts from 10 and takes in what both devices added and spent: 10 + (5 - 2) + (1 -
  // 0) = 14. Neither device's share replaces the other's.
  EXPECT_EQ(c["Lamps"], 14);
  // The greater value wins, not the later one: b wrote its 2 at time 9 and still loses to the 4
  // that a wrote at time 1.
  EXPECT_EQ(c["UA_Easy"], 4);
  EXPECT_EQ(c["NoAdsTime"], 0);
  // All variables are listed, also those no document mentions, such as NoAdsTime above with its 0.
  // A new cloud variable changes this number.
  EXPECT_EQ(c.size(), 16u);
}

// One good document among three bad ones. The bad ones each cost a warning and nothing more: the
// exit code stays 0 and the good document's values still count.
TEST(ToolsCloud, AHostileFolderGivesALineForEachBadDocumentAndTheMergedValues) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.path() / "sync");
  // Here the lamp counts are nested under the device's name, while the test above writes adds and
  // subs directly. Both forms are read, and both start from 10, so 5 added gives the 15 expected
  // below.
  testing::WriteFile(tmp / "sync/a.json",
                     R"({"device":"a","variables":{"Lamps":{"counts":{"a":{"adds":5,"subs":0}}}}})");
  testing::WriteFile(tmp / "sync/half.json", R"({"device":"b","variables":{"La)");
  testing::WriteFile(tmp / "sync/odd.json",
                     R"({"device":"c","variables":{"Reward_Day":{"value":9,"stamp":1}}})");
  // Reading /dev/zero yields bytes without end, so a reader that waits for the end of the file
  // would never finish. The tool has to turn this entry down with a warning and go on to the
  // merge.
  std::filesystem::create_symlink("/dev/zero", tmp.path() / "sync/zero.json");
  auto r = Tools("cloud show " + Quote(tmp / "sync"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(nlohmann::ordered_json::parse(r.out)["Lamps"], 15);
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
  EXPECT_NE(r.err.find("warning: half.json: not a whole document"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("warning: odd.json: Reward_Day: value 9 out of range, ignored"), std::string::npos);
  EXPECT_NE(r.err.find("warning: zero.json: "), std::string::npos);
  // A folder that doesn't exist is an error, unlike a folder with bad documents in it. Otherwise a
  // mistyped path would look like a player with no data.
  auto missing = Tools("cloud show " + Quote(tmp / "nowhere"));
  EXPECT_EQ(missing.exitCode, 1);
}

// --size bounds the longer side: 1000 becomes 512, and 300 becomes 300 * 512 / 1000 = 153.6, cut
// down to 153. Rounding to the nearest would give 154, so the rounding is pinned down as well.
TEST(ToolsImage, ScaleKeepsTheAspectRatio) {
  TempDir tmp;
  WritePng(tmp / "in.png", 300, 1000);
  // The option carries its own leading blank because it is appended straight after the number; the
  // empty string runs the default method. Both must give the same size.
  for (const char* method : {"", " --point"}) {
    auto r =
        Tools("image scale " + Quote(tmp / "in.png") + " " + Quote(tmp / "out.png") + " --size 512" + method);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string out = testing::ReadFile(tmp / "out.png");
    png::Image image = png::Decode(std::vector<uint8_t>(out.begin(), out.end()));
    EXPECT_EQ(image.width, 153u);
    EXPECT_EQ(image.height, 512u);
    EXPECT_EQ(image.rgba[0], 120);
  }
}

// Asking for help succeeds and prints to standard output, while running with no arguments at all
// counts as a wrong command line and gives 2.
TEST(Tools, HelpEverywhere) {
  for (const char* args : {"--help", "crossword --help", "crossword inspect --help", "crossword pack --help",
                           "crossword render --help", "crossword describe --help", "crossword pdf --help",
                           "image scale --help"}) {
    auto r = Tools(args);
    EXPECT_EQ(r.exitCode, 0) << args;
    EXPECT_NE(r.out.find("usage: strilka-tools"), std::string::npos) << args;
  }
  EXPECT_EQ(Tools("").exitCode, 2);
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

// Collects the paths of all JSON files under the scene and prefab folders, subfolders included.
// The directory walk promises no order, so callers mustn't rely on one. A missing folder throws,
// which fails the calling test instead of quietly checking fewer files.
std::vector<std::string> AssetSceneFiles() {
  std::vector<std::string> out;
  for (const char* sub : {"scenes", "prefabs"}) {
    for (const auto& e :
         std::filesystem::recursive_directory_iterator(std::string(STRILKA_ASSETS_DIR) + "/" + sub))
      if (e.path().extension() == ".json") out.push_back(e.path().string());
  }
  return out;
}

// Checks the scenes and prefabs the game uses, not fixtures. It fails when one has a problem, or
// when one was edited by hand and isn't in the form that `scene format` writes; formatting the
// file cures the second.
TEST(ToolsScene, TheGamesAssetsAreCleanAndWrittenBackUnchanged) {
  auto checked = Tools("scene check " + Quote(STRILKA_ASSETS_DIR));
  EXPECT_EQ(checked.exitCode, 0) << checked.err;
  EXPECT_EQ(checked.err, "");
  std::string files;
  // Each path brings its own leading blank, so the list can follow --check directly. All files go
  // into one command, whose output then names those that would change.
  for (const std::string& f : AssetSceneFiles())
    files += " " + Quote(f);
  auto formatted = Tools("scene format --check" + files);
  EXPECT_EQ(formatted.exitCode, 0) << "would change:\n" << formatted.out << formatted.err;
}

// Checking goes on after the first problem, so an author sees the whole list in one run. The
// misspelt setting also gets a suggestion of the nearest known name.
TEST(ToolsScene, CheckListsEveryProblemOfEveryFile) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.path() / "scenes");
  std::filesystem::create_directories(tmp.path() / "prefabs");
  testing::WriteFile(tmp / "scenes/Main.json", R"({"nodes":[{"name":"Main","children":[
      {"name":"Title","components":[{"type":"Text","fontSzie":64,"alignment":"Middle"}]},
      {"name":"Row","prefab":"Missing"}]}]})");
  testing::WriteFile(tmp / "prefabs/Item.json",
                     R"({"name":"Item","components":[{"type":"Slider","minValue":5,"maxValue":1}]})");
  auto r = Tools("scene check " + Quote(tmp.path()));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Main.json: Main/Title: fontSzie: unknown setting of Text; did you mean fontSize?\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Main.json: Main/Title: alignment of Text must be one of TopLeft,"),
            std::string::npos);
  EXPECT_NE(r.err.find("prefabs/Missing.json: "), std::string::npos);
  EXPECT_NE(r.err.find("Item.json: Item: Slider: maxValue is below minValue\n"), std::string::npos) << r.err;
  // The four problems are the misspelt setting, the wrong alignment, the missing prefab and the
  // slider's range. Two files are counted since Missing.json is named by Main.json but isn't there
  // to be read.
  EXPECT_EQ(r.out, "2 files, 4 problems\n");
}

TEST(ToolsScene, FormatRewritesAFileInTheWritersForm) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.path() / "prefabs");
  // Given at their defaults, kept; not given, left out; references stay relative.
  testing::WriteFile(tmp / "prefabs/Row.json",
                     R"({"name":"Row","rect":{"anchorMin":[0,0],"anchorMax":[1,1],"size":[0,0]},
      "components":[{"type":"Button","interactable":true,"target":"Back"}],
      "children":[{"name":"Back","components":[{"type":"Image","color":[1,0,0,1]}]}]})");
  auto r = Tools("scene format " + Quote(tmp / "prefabs/Row.json"));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Two values come back in a shorter form. Anchors from 0,0 to 1,1 with size 0,0 become
  // "stretch":true, and the colour 1,0,0,1 becomes #ff0000, with no alpha written for an opaque
  // colour.
  EXPECT_EQ(testing::ReadFile(tmp / "prefabs/Row.json"),
            "{\n"
            "  \"name\": \"Row\",\n"
            "  \"rect\": {\"stretch\":true},\n"
            "  \"components\": [{\"type\":\"Button\",\"interactable\":true,\"target\":\"Back\"}],\n"
            "  \"children\": [\n"
            "    {\n"
            "      \"name\": \"Back\",\n"
            "      \"components\": [{\"type\":\"Image\",\"color\":\"#ff0000\"}]\n"
            "    }\n"
            "  ]\n"
            "}\n");
  // The formatter must accept its own output. If a second pass changed the file again, the check
  // of the game's assets could never be satisfied by formatting them.
  EXPECT_EQ(Tools("scene format --check " + Quote(tmp / "prefabs/Row.json")).exitCode, 0);
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

// Each table has one mistake. The import must name the line it stands on and leave the container
// byte for byte as it was, so the whole table has to be judged before anything is written.
TEST(ToolsTexts, ABrokenTableIsRefusedWithItsLineAndNothingIsWritten) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.path() / "containers");
  const std::string container = tmp / "containers/ContainerRSDLocalization.json";
  testing::WriteFile(container, R"({"items":[],"default":{"UA":"?","EN":"?","RU":"?"}})");
  struct Case {
    const char* what;
    std::string csv;
    const char* error;
  };
  const Case cases[] = {
      {"not UTF-8", "ID,UA,EN,RU\nOK,\xff\xfe,OK,OK\n", "line 2: not UTF-8 text"},
      {"another header", "ID,EN,UA,RU\n", "line 1: the header must be ID,UA,EN,RU"},
      {"a repeated id", "ID,UA,EN,RU\nOK,a,b,c\nYES,a,b,c\nOK,d,e,f\n", "line 4: the id OK is given twice"},
      {"an unclosed quote", "ID,UA,EN,RU\nOK,a,b,c\nNO,\"Ні,\nNo,Нет\n",
       "line 3: a quoted field is not closed"},
      {"a short row", "ID,UA,EN,RU\nOK,a,b\n", "line 2: 3 fields, not 4"},
      {"an empty id", "ID,UA,EN,RU\n,a,b,c\n", "line 2: the id is empty"},
      {"a stray quote", "ID,UA,EN,RU\nOK,a\"b,c,d\n", "line 2: a quote inside an unquoted field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::WriteFile(tmp / "t.csv", c.csv);
    auto r = Tools("texts import " + Quote(tmp / "t.csv") + " --assets " + Quote(tmp.path()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    // Checked in every round against the text written before the loop. The container isn't reset
    // between cases, so a write by one case would also show in those after it.
    EXPECT_EQ(testing::ReadFile(container), R"({"items":[],"default":{"UA":"?","EN":"?","RU":"?"}})");
  }
}

// Import, export and import again. The export must give back the table as it was typed, and the
// second import must give the same container, so texts can go out to a translator and return
// without drifting.
TEST(ToolsTexts, ExportThenImportKeepsEveryText) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.path() / "containers");
  // Quotes, commas and line breaks inside fields, a byte-order mark, and CRLF line ends.
  testing::WriteFile(tmp / "in.csv",
                     "\xEF\xBB\xBF"
                     "ID,UA,EN,RU\r\n*,…,…,…\r\nOK,Гаразд,OK,Хорошо\r\n"
                     "LONG,\"Рядок, з комою\",\"Say \"\"hi\"\"\",\"Две\nстроки\"\r\n");
  auto in = Tools("texts import " + Quote(tmp / "in.csv") + " --assets " + Quote(tmp.path()));
  ASSERT_EQ(in.exitCode, 0) << in.err;
  // Three rows follow the header, but the one with the id * isn't counted as a text.
  EXPECT_EQ(in.out, "2 texts\n");
  auto out = Tools("texts export --assets " + Quote(tmp.path()));
  ASSERT_EQ(out.exitCode, 0) << out.err;
  // The same bytes as the input except the byte-order mark, which is dropped. Line ends stay CRLF,
  // while the plain line break inside the quoted Russian field stays as it is; treating both alike
  // would alter that text.
  EXPECT_EQ(out.out,
            "ID,UA,EN,RU\r\n*,…,…,…\r\nOK,Гаразд,OK,Хорошо\r\nLONG,\"Рядок, з комою\",\"Say "
            "\"\"hi\"\"\",\"Две\nстроки\"\r\n");
  std::string before = testing::ReadFile(tmp / "containers/ContainerRSDLocalization.json");
  testing::WriteFile(tmp / "again.csv", out.out);
  ASSERT_EQ(Tools("texts import " + Quote(tmp / "again.csv") + " --assets " + Quote(tmp.path())).exitCode, 0);
  EXPECT_EQ(testing::ReadFile(tmp / "containers/ContainerRSDLocalization.json"), before);
}

}  // namespace
}  // namespace strilka

namespace strilka {
namespace {

// A crossword file made here, with whatever text and pictures a hostile author might put in it.
std::string WriteCross(const TempDir& tmp, const std::string& name, std::string text,
                       const std::vector<std::pair<std::string, std::vector<uint8_t>>>& pictures) {
  Cross c;
  // The text goes in unparsed, so it may be anything, such as the 2000 brackets of a later test.
  // Nothing here checks the pictures either, and two may share a name.
  c.text = {std::move(text)};
  const StreamNames& names = GetStreamNames();
  for (const auto& [pictureName, bytes] : pictures)
    c.data.push_back(ByteAsset{pictureName, TypeRef{names.pictureType, 4, names.pictureModule}, bytes});
  std::string path = tmp / (name + ".bytes");
  auto bytes = Converter::ToBytes(c);
  testing::WriteFile(path, std::string(bytes.begin(), bytes.end()));
  return path;
}

// Encodes a w by h picture of zero bytes. It compresses to very little, which allows a small file
// that would need a lot of memory once decoded.
std::vector<uint8_t> Zeros(uint32_t w, uint32_t h) {
  return png::Encode(png::Image{w, h, Pixels(size_t{w} * h * 4, 0)});
}

// First the bundled bucket, which must pass without a problem, then one built here with known
// mistakes. Between them they show that the check neither cries wolf nor stays silent.
TEST(ToolsBucket, TheBundledBucketIsSoundAndEveryKindOfMistakeIsNamed) {
  auto bundled = Tools("bucket check");  // every gate on
  EXPECT_EQ(bundled.exitCode, 0) << bundled.err;
  EXPECT_NE(bundled.out.find("0 problems"), std::string::npos) << bundled.out;

  TempDir tmp;
  const std::string b = tmp / "bucket";
  // Copies the fixture `from` to the place `rel` in the bucket, making the folders on the way. The
  // two names are separate so that a sound crossword can be put under a wrong name or folder.
  // Copying onto a file that exists throws.
  auto put = [&](const std::string& rel, const std::string& from) {
    std::filesystem::create_directories(std::filesystem::path(b + "/" + rel).parent_path());
    std::filesystem::copy_file(std::string(STRILKA_FIXTURES_DIR) + "/" + from, b + "/" + rel);
  };
  put("Crosswords/UA/Easy/UA_Easy_0.bytes", "UA_Easy_0.bytes");    // sound
  put("Crosswords/EN/Easy/UA_Easy_1.bytes", "UA_Easy_1.bytes");    // in another language's folder
  put("Crosswords/UA/Easy/UA_Easy_1.bytes", "EN_Normal_0.bytes");  // another crossword inside
  put("Crosswords/XX/Easy/XX_Easy_0.bytes", "UA_Easy_0.bytes");    // no such language
  std::filesystem::create_directories(b + "/Crosswords/RU/Hard");
  testing::WriteFile(b + "/Crosswords/RU/Hard/RU_Hard_0.bytes", "not a crossword");  // undecodable
  // The list claims three crosswords for language 1, UA, in its first stage, Easy. The bucket
  // holds numbers 0 and 1 there, so number 2 is reported as missing.
  testing::WriteFile(tmp / "info.json", R"({"array":[{"language":1,"stageInfo":[3,0,0,0]}]})");
  auto r = Tools("bucket check " + Quote(b) + " --info " + Quote(tmp / "info.json") + " --files-only");
  EXPECT_EQ(r.exitCode, 1);
  for (const char* expected : {
           "Crosswords/EN/Easy/UA_Easy_1.bytes: the name does not fit its folder",
           "Crosswords/UA/Easy/UA_Easy_1.bytes: holds the crossword EN_Normal_0",
           "Crosswords/UA/Easy/UA_Easy_1.bytes: its board is not the size of a Easy board",
           "Crosswords/XX/Easy/XX_Easy_0.bytes: unknown language XX",
           "Crosswords/RU/Hard/RU_Hard_0.bytes: cannot be read",
           "UA Easy counts 3 but number 2 is not in the bucket",
       })
    EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
  // Five files and six problems: UA/Easy/UA_Easy_1.bytes has two, the wrong crossword inside and
  // with it the wrong board size, UA_Easy_0 has none, and the missing number 2 belongs to no file.
  EXPECT_NE(r.out.find("5 files, 6 problems"), std::string::npos) << r.out;
}

// Two crosswords of a stage with one drawing: the check names the later file and the earlier one.
TEST(ToolsBucket, APictureShownTwiceInAStageNamesBothFiles) {
  TempDir tmp;
  const std::string b = tmp / "bucket", folder = b + "/Crosswords/UA/Easy";
  std::filesystem::create_directories(folder);
  WritePng(tmp / "cat.png", 6, 4);
  for (const std::string name : {"UA_Easy_0", "UA_Easy_1"}) {
    // Both crosswords are kJson with nothing but the name changed, so they share the drawing and
    // its answer. The replacement works because both names have nine characters.
    testing::WriteFile(tmp / "c.json", std::string(kJson).replace(9, 9, name));
    ASSERT_EQ(Tools("crossword pack --json " + Quote(tmp / "c.json") + " --picture cat=" +
                    Quote(tmp / "cat.png") + " -o " + Quote(folder + "/" + name + ".bytes"))
                  .exitCode,
              0);
  }
  testing::WriteFile(tmp / "info.json", R"({"array":[{"language":1,"stageInfo":[2,0,0,0]}]})");
  auto r = Tools("bucket check " + Quote(b) + " --info " + Quote(tmp / "info.json"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("Crosswords/UA/Easy/UA_Easy_1.bytes: the picture \"cat\" of КІ is shown in "
                       "Crosswords/UA/Easy/UA_Easy_0.bytes already"),
            std::string::npos)
      << r.err;
  // The earlier file appears in the other's message as the place of first use, so the search
  // includes the words that would make it the subject of a complaint of its own.
  EXPECT_EQ(r.err.find("UA_Easy_0.bytes: the picture \"cat\" of КІ is shown"), std::string::npos)
      << "the first";
}

// The samples the tests play are no shipped crosswords: the gates refuse every one, while their files
// are sound.
TEST(ToolsBucket, TheGatesRefuseTheTestBoards) {
  TempDir tmp;
  const std::string b = tmp / "bucket";
  const char* const boards[] = {"UA_Easy_0", "UA_Easy_1", "UA_Extra_0", "EN_Normal_0", "RU_Hard_0"};
  for (const std::string name : boards) {
    // The language is the first two letters, and the stage lies between the first and the last
    // underscore. In UA_Extra_0 the last one is at index 8, so 8 - 3 = 5 characters from index 3
    // give Extra.
    const std::string lang = name.substr(0, 2), stage = name.substr(3, name.rfind('_') - 3);
    const std::string folder = b + "/Crosswords/" + lang + "/" + stage;
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(kFixtures + "/" + name + ".bytes", folder + "/" + name + ".bytes");
  }
  // The counts are in the order Easy, Normal, Hard, Extra, and match the five files copied: two
  // Easy and one Extra for UA, one Normal for EN, one Hard for RU. A wrong count here would fail
  // the files-only run.
  testing::WriteFile(tmp / "info.json", R"({"array":[{"language":1,"stageInfo":[2,0,0,1]},)"
                                        R"({"language":2,"stageInfo":[0,1,0,0]},)"
                                        R"({"language":3,"stageInfo":[0,0,1,0]}]})");
  const std::string check = "bucket check " + Quote(b) + " --info " + Quote(tmp / "info.json");
  // The same bucket is checked twice. Passing without the gates shows the files themselves are
  // sound, so what the second run refuses must come from the gates.
  auto files = Tools(check + " --files-only");
  EXPECT_EQ(files.exitCode, 0) << files.err;
  auto gated = Tools(check);
  EXPECT_EQ(gated.exitCode, 1);
  for (const std::string name : boards) {
    const std::string lang = name.substr(0, 2), stage = name.substr(3, name.rfind('_') - 3);
    EXPECT_NE(gated.err.find("Crosswords/" + lang + "/" + stage + "/" + name + ".bytes: "), std::string::npos)
        << name << "\n"
        << gated.err;
  }
  EXPECT_NE(
      gated.err.find("Crosswords/UA/Easy/UA_Easy_0.bytes: 2 answers, fewer than 24 of a Easy crossword"),
      std::string::npos)
      << gated.err;
  EXPECT_NE(gated.err.find("Crosswords/UA/Extra/UA_Extra_0.bytes: 9 answers, fewer than 28"),
            std::string::npos)
      << gated.err;
}

// A build into a scratch bucket touches nothing of the repository's: its used lists and stage list
// describe the bundled bucket. It fills the missing numbers and never writes over a file that is there.
TEST(ToolsCatalogue, AScratchBucketLeavesTheRepositorysListsAloneAndFillsOnlyTheGaps) {
  const std::string root = STRILKA_WORDS_DIR;
  // These files belong to the repository and are read before the build and again after it. Should
  // this test fail on them, they may have been changed on disk and need restoring.
  std::vector<std::string> kept = {root + "/assets/init/Info_Init.json"};
  for (const char* lang : {"UA", "EN", "RU"})
    kept.push_back(root + "/WordFinder/words_" + std::string(lang) + "_used.txt");
  std::vector<std::string> before;
  for (const std::string& path : kept)
    before.push_back(testing::ReadFile(path));

  TempDir tmp;
  const std::string b = tmp / "bucket", folder = b + "/Crosswords/EN/Easy";
  std::filesystem::create_directories(folder);
  // Number 1 is there, number 0 is not.
  testing::WriteFile(tmp / "one.json", std::string(kJson).replace(9, 9, "EN_Easy_1"));
  ASSERT_EQ(
      Tools("crossword pack --json " + Quote(tmp / "one.json") + " -o " + Quote(folder + "/EN_Easy_1.bytes"))
          .exitCode,
      0);
  const std::string one = testing::ReadFile(folder + "/EN_Easy_1.bytes");
  // A count of 2 asks for numbers 0 and 1. Number 1 is there already, so only 0 has to be made,
  // and a file with number 2 would mean that the count was taken as two more.
  auto built =
      Tools("catalogue build --bucket " + Quote(b) + " --lang EN --stage Easy --count 2 --seconds 10");
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  EXPECT_NE(built.out.find("stage list not written"), std::string::npos) << built.out;
  EXPECT_TRUE(std::filesystem::exists(folder + "/EN_Easy_0.bytes"));
  EXPECT_EQ(testing::ReadFile(folder + "/EN_Easy_1.bytes"), one) << "a file that is there is kept";
  EXPECT_FALSE(std::filesystem::exists(folder + "/EN_Easy_2.bytes"));
  for (size_t i = 0; i < kept.size(); ++i)
    EXPECT_EQ(testing::ReadFile(kept[i]), before[i]) << kept[i] << " changed";

  // Asked for, the stage list goes where it is told; the crossword made passes every gate of the check.
  auto listed = Tools("catalogue build --bucket " + Quote(b) + " --lang EN --stage Easy --count 2 --info " +
                      Quote(tmp / "info.json"));
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_NE(testing::ReadFile(tmp / "info.json").find(R"({"language":2,"stageInfo":[2,0,0,0]})"),
            std::string::npos);
  // The exit code isn't checked, because the hand-packed number 1 has far too few answers and
  // fails the gates. What counts is which of the two files is named.
  auto checked = Tools("bucket check " + Quote(b) + " --info " + Quote(tmp / "info.json"));
  EXPECT_EQ(checked.err.find("EN_Easy_0.bytes"), std::string::npos) << checked.err;
  EXPECT_NE(checked.err.find("EN_Easy_1.bytes"), std::string::npos) << "the hand-made one breaks them";
}

TEST(ToolsBucket, ServeHandsOutTheBucketOverHttp) {
  // A free port: bound, read and closed again (a server object that never listened keeps its socket).
  int port = 0;
  {
    // `address` is zeroed, so the port asked for is 0 and the system picks a free one, which
    // getsockname then reads. It comes in network byte order, hence ntohs.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    port = ntohs(address.sin_port);
    ::close(fd);
  }
  TempDir tmp;
  const std::string log = tmp / "serve.log";
  // The closing & makes the shell return at once with 0, so this doesn't tell whether the server
  // came up. `timeout` ends it after 20 seconds even if an assertion leaves the test before the
  // kill at the end.
  ASSERT_EQ(std::system(("timeout 20 " + Quote(STRILKA_TOOLS_BIN) + " bucket serve --port " +
                         std::to_string(port) + " > " + Quote(log) + " 2>&1 &")
                            .c_str()),
            0);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  // Fetches a path into a file and returns the status code as text, since -w prints it while the
  // body goes to `to`. Without a connection curl prints 000, which the loop below takes as not
  // ready yet.
  auto fetch = [&](const std::string& path, const std::string& to) {
    return testing::RunCommand("curl -s --max-time 2 -o " + Quote(to) + " -w '%{http_code}' " +
                               Quote(base + path))
        .out;
  };
  std::string status = fetch("/Crosswords/UA/Easy/UA_Easy_0.bytes", tmp / "got.bytes");
  // Polls because the server starts in the background: up to 100 more tries, 50 ms apart. If it
  // never answers, the assertion below prints the server's log.
  for (int i = 0; i < 100 && status != "200"; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    status = fetch("/Crosswords/UA/Easy/UA_Easy_0.bytes", tmp / "got.bytes");
  }
  ASSERT_EQ(status, "200") << testing::ReadFile(log);
  // No folder was given to serve, so the bundled bucket is what it must hand out, byte for byte.
  EXPECT_EQ(testing::ReadFile(tmp / "got.bytes"),
            testing::ReadFile(std::string(STRILKA_CONTENT_DIR) + "/Crosswords/UA/Easy/UA_Easy_0.bytes"));
  EXPECT_EQ(fetch("/Crosswords/UA/Easy/UA_Easy_99.bytes", tmp / "none"), "404");
  // The pattern includes the port, so servers run on other ports by other tests or by a developer
  // are left alone.
  std::system(("pkill -f 'bucket serve --port " + std::to_string(port) + "'").c_str());
}

TEST(ToolsHostile, CrosswordFilesThatOnceBrokeTheTools) {
  TempDir tmp;
  // Nested 2 000 deep: refused with one line, nothing recursed into.
  std::string deep = std::string(2000, '[') + std::string(2000, ']');
  auto nested = Tools("crossword inspect " + Quote(WriteCross(tmp, "UA_Easy_0", deep, {})));
  EXPECT_EQ(nested.exitCode, 1);
  EXPECT_NE(nested.err.find("nested too deeply"), std::string::npos) << nested.err;
  EXPECT_EQ(std::count(nested.err.begin(), nested.err.end(), '\n'), 1);

  // Two pictures named alike: said, as render refuses the file.
  std::string twice = WriteCross(tmp, "UA_Easy_0", kJson, {{"cat", Zeros(4, 4)}, {"cat", Zeros(2, 2)}});
  auto inspected = Tools("crossword inspect " + Quote(twice));
  ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
  // Inspect still succeeds here, so an author can look into a file the game turns down. The whole
  // text is compared, which also shows that the name is reported once.
  EXPECT_EQ(inspected.err, "warning: two pictures are named \"cat\"; the game refuses this file\n");

  // A null entry and a picture without a name, as another writer may leave them: shown as they are.
  {
    Cross c;
    c.text = {kJson};
    const StreamNames& names = GetStreamNames();
    for (const char* n : {"a", "b"})
      c.data.push_back(ByteAsset{n, TypeRef{names.pictureType, 4, names.pictureModule}, Zeros(2, 2)});
    // The pack code offers no way to write such nulls, so the file's object graph is edited: from
    // the root to its "data" member, through that reference to the list, and through the list's
    // second reference to picture b.
    nrbf::Graph g = ToGraph(c);
    auto& root = std::get<nrbf::ClassObject>(g.objects.at(g.rootId));
    auto& list = std::get<nrbf::ArrayObject>(g.objects.at(std::get<nrbf::Ref>(*root.Member("data")).id));
    auto& second = std::get<nrbf::ClassObject>(g.objects.at(std::get<nrbf::Ref>(list.items[1]).id));
    second.values[0] = nrbf::Null{};  // the name
    // Placed between the two pictures, which moves b from index 1 to 2. Its object had to be
    // looked up before this, while items[1] still meant b. The result is a, a null, and a picture
    // without a name.
    list.items.insert(list.items.begin() + 1, nrbf::Null{});
    std::vector<uint8_t> bytes = nrbf::Write(g);
    testing::WriteFile(tmp / "nulls.bytes", std::string(bytes.begin(), bytes.end()));
    auto shown = Tools("crossword inspect " + Quote(tmp / "nulls.bytes"));
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    auto pictures = nlohmann::json::parse(shown.out)["pictures"];
    ASSERT_EQ(pictures.size(), 3u) << shown.out;
    EXPECT_EQ(pictures[0]["name"], "a");
    EXPECT_TRUE(pictures[1].is_null());
    // The nameless picture keeps its place and its size; one missing field mustn't cost the rest
    // of the entry.
    EXPECT_TRUE(pictures[2]["name"].is_null());
    EXPECT_EQ(pictures[2]["width"], 2);
  }

  // A picture whose last data chunk has a wrong checksum, and a scale past what can be read back.
  std::vector<uint8_t> png = Zeros(8, 8);
  // Walks the PNG's chunks, starting after its 8-byte signature. A chunk is a 4-byte length with
  // the highest byte first, a 4-byte type, the data and a 4-byte checksum, so the next begins 12 +
  // length further on.
  for (size_t i = 8; i + 8 < png.size();) {
    uint32_t length =
        uint32_t{png[i]} << 24 | uint32_t{png[i + 1]} << 16 | uint32_t{png[i + 2]} << 8 | png[i + 3];
    if (std::string(png.begin() + static_cast<long>(i) + 4, png.begin() + static_cast<long>(i) + 8) ==
        "IDAT") {
      // i + 8 + length is the first byte of the checksum, and XOR with 0xFF is certain to change
      // it. The picture data stays intact, so nothing but a check of the checksum can find the
      // damage.
      png[i + 8 + length] ^= 0xFF;
      break;
    }
    i += 12 + length;
  }
  testing::WriteFile(tmp / "crc.png", std::string(png.begin(), png.end()));
  auto crc = Tools("image scale " + Quote(tmp / "crc.png") + " " + Quote(tmp / "out.png") + " --size 4");
  EXPECT_EQ(crc.exitCode, 1);
  EXPECT_NE(crc.err.find("invalid chunk checksum"), std::string::npos) << crc.err;
  testing::WriteFile(tmp / "small.png", [] {
    auto b = Zeros(2, 2);
    return std::string(b.begin(), b.end());
  }());
  // The source is a sound 2 by 2 picture, so the size asked for is the sole reason to refuse. That
  // makes it a wrong command line with exit code 2, unlike the damaged picture above.
  auto huge =
      Tools("image scale " + Quote(tmp / "small.png") + " " + Quote(tmp / "out.png") + " --size 16384");
  EXPECT_EQ(huge.exitCode, 2);
  EXPECT_EQ(huge.err, "error: --size must be a whole number from 1 to 4096\n");
}

TEST(ToolsHostile, PicturesDecodeWithinABudgetOnAFewThreads) {
  TempDir tmp;
  // Forty 4096 × 4096 pictures of zeros pack small; decoded they would take 2.7 GB.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> big;
  // Encoded once and put into the file 40 times under different names. Decoded, one takes 4096 *
  // 4096 * 4 bytes, about 67 MB.
  const std::vector<uint8_t> zeros = Zeros(4096, 4096);
  for (int i = 0; i < 40; ++i)
    big.emplace_back("p" + std::to_string(i), zeros);
  std::string file = WriteCross(tmp, "UA_Easy_0", kJson, big);
  std::string bytes = testing::ReadFile(file);
  Crossword c;
  std::map<std::string, Picture> pictures;
  ResHelper::UnpackCrossword(std::vector<uint8_t>(bytes.begin(), bytes.end()), c, pictures);
  ASSERT_EQ(pictures.size(), 40u);
  // Sums the pixels of those pictures that were decoded. All 40 must be listed, but once the
  // budget is used up the rest have no pixels; the two checks below ask for some decoded pictures
  // and for a sum within the budget.
  uint64_t decoded = 0;
  for (const auto& [name, p] : pictures)
    decoded += p.HasPixels() ? uint64_t{p.width} * p.height : 0;
  EXPECT_GT(decoded, 0u);
  EXPECT_LE(decoded, Converter::kMaxCrosswordPixels);
  // inspect reads the sizes from the headers, decoding nothing.
  auto inspected = Tools("crossword inspect " + Quote(file));
  ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
  auto j = nlohmann::ordered_json::parse(inspected.out);
  EXPECT_EQ(j["pictures"][39]["width"], 4096);

  // Six hundred small pictures: every one decoded, without a thread each.
  std::vector<std::pair<std::string, std::vector<uint8_t>>> many;
  for (int i = 0; i < 600; ++i)
    many.emplace_back("s" + std::to_string(i), Zeros(1, 1));
  bytes = testing::ReadFile(WriteCross(tmp, "UA_Easy_0", kJson, many));
  // Emptied so that no picture of the first file can be counted among the 600 below.
  pictures.clear();
  ResHelper::UnpackCrossword(std::vector<uint8_t>(bytes.begin(), bytes.end()), c, pictures);
  ASSERT_EQ(pictures.size(), 600u);
  EXPECT_TRUE(
      std::all_of(pictures.begin(), pictures.end(), [](const auto& p) { return p.second.HasPixels(); }));
}

// The word lists from the command line: the project's lists answer patterns in each language, and the
// preparing steps say what is wrong in one line and write nothing.
TEST(Words, PatternsFindRealWordsAndMistakesAreOneLine) {
  // A dot in a pattern stands for one letter. The second pattern is in capitals and expects a word
  // in small letters, so case doesn't matter in the search.
  struct Case {
    const char* pattern;
    const char* lang;
    const char* word;  // one of the answers
  };
  for (const Case& c : {Case{".о.а", "UA", "мова"}, Case{"ВО.А", "RU", "вода"}, Case{"s.f.", "EN", "sofa"}}) {
    auto r = Tools(std::string("words find '") + c.pattern + "' --lang " + c.lang + " --kind most");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A newline is put before the output and the word is sought between two newlines. It then has
    // to be a whole line, the first one included, and not a part of a longer word.
    EXPECT_NE(("\n" + r.out).find(std::string("\n") + c.word + "\n"), std::string::npos) << r.out;
  }
  auto used = Tools("words used ОКО --lang UA");
  EXPECT_EQ(used.exitCode, 0);
  EXPECT_GT(std::stoi(used.out), 0) << "an answer of the bundled crosswords";

  TempDir tmp;
  testing::WriteFile(tmp / "in.txt", "b\na\n");
  struct Mistake {
    std::string args;
    int exitCode;
    const char* says;
  };
  // A bad --lang or --kind gives 2, while a bad hexadecimal code gives 1, the same as a file that
  // can't be read or written.
  for (const Mistake& m : {
           Mistake{"words sort " + Quote(tmp / "none.txt") + " -o " + Quote(tmp / "out.txt") + " --lang EN",
                   1, "cannot read"},
           Mistake{
               "words sort " + Quote(tmp / "in.txt") + " -o " + Quote(tmp / "no/such/out.txt") + " --lang EN",
               1, "cannot"},
           Mistake{"words range " + Quote(tmp / "in.txt") + " -o " + Quote(tmp / "out.txt") +
                       " --from 00G1 --to 7A",
                   1, "not a hexadecimal code"},
           Mistake{"words sort " + Quote(tmp / "in.txt") + " -o " + Quote(tmp / "out.txt") + " --lang DE", 2,
                   "--lang must be UA, EN or RU"},
           Mistake{"words find ... --lang UA --kind some", 2, "--kind must be base, noun or most"},
       }) {
    auto r = Tools(m.args);
    EXPECT_EQ(r.exitCode, m.exitCode) << m.args;
    EXPECT_NE(r.err.find(m.says), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // out.txt must not appear in any round, which is why the successful sort that creates it comes
    // after the loop.
    EXPECT_FALSE(std::filesystem::exists(tmp / "out.txt"));
  }
  auto sorted = Tools("words sort " + Quote(tmp / "in.txt") + " -o " + Quote(tmp / "out.txt") + " --lang EN");
  ASSERT_EQ(sorted.exitCode, 0) << sorted.err;
  EXPECT_EQ(testing::ReadFile(tmp / "out.txt"), "a\nb\n");
  EXPECT_EQ(sorted.err, "") << "no bar when standard error is not a terminal";
}

// The prebuilt index answers a pattern as the lists do, and only while it was made from these lists: a
// list changed since, or an index damaged, and the lists answer.
TEST(Cli, WordsFindReadsTheIndexOnlyWhileItMatchesItsLists) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "WordFinder");
  // Writes one of the four UA lists by its kind. The cases call it again later to change a list
  // behind the index's back.
  auto write = [&](const char* kind, const std::string& text) {
    testing::WriteFile(tmp / (std::string("WordFinder/words_UA_") + kind + ".txt"), text);
  };
  write("base", "кіт\nкит\nКІТ\nсон\nдім\nкішка\n");
  write("noun", "кіт\nдім\n");
  write("most", "дім\n");
  write("used", "");
  const std::string lists = " --lang UA --lists " + Quote(tmp.path());
  // Asks for a pattern and returns the words found. Success is expected in every state of the
  // index: a damaged one may not turn the query into an error.
  auto find = [&](const std::string& pattern, const std::string& kind = "base") {
    auto r = Tools("words find '" + pattern + "' --kind " + kind + lists);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
  };
  // The index is made once, from the lists as they stand here. `made` below keeps its bytes, and
  // the damaged states are built from that copy and not from the previous case's file.
  ASSERT_EQ(Tools("words index" + lists).exitCode, 0);
  const std::filesystem::path index = tmp / "WordFinder/words_UA.idx";
  ASSERT_TRUE(std::filesystem::exists(index));

  struct Case {
    const char* what;
    std::function<void()> change;  // before the queries
    std::string kit;               // what "к.т" finds
  };
  const std::string made = testing::ReadFile(index);
  // The order matters for the last case: it changes the base list for good, so a case after it
  // would no longer find кит or КІТ. It also puts the sound index back first, leaving the changed
  // list as the one reason to pass it over.
  const Case cases[] = {
      {"the index as made", [] {}, "кіт\nкит\nКІТ\n"},
      {"cut short", [&] { testing::WriteFile(index, made.substr(0, made.size() / 2)); }, "кіт\nкит\nКІТ\n"},
      {"a count beyond the file",
       [&] {
         // The table follows a header of 80 bytes (no warnings); an entry is 24 bytes, the three-letter
         // base words the fourth.
         std::string bad = made;
         // 80 + 3 * 24 = 152 is where the fourth entry starts. Its first four bytes, lowest first,
         // become 2 147 483 647, far more words than the file has room for; trusting that count
         // would mean reading past its end.
         bad.replace(80 + 3 * 24, 4, "\xff\xff\xff\x7f");
         testing::WriteFile(index, bad);
       },
       "кіт\nкит\nКІТ\n"},
      {"a word's letters changed",
       [&] {
         std::string bad = made;
         // Overwrites the last letter in the file with П, two bytes with the lower one first. The
         // size and the structure stay right, so a check of those alone would let a wrong word
         // through.
         bad.replace(bad.size() - 2, 2, "\x1f\x04");
         testing::WriteFile(index, bad);
       },
       "кіт\nкит\nКІТ\n"},
      {"another file's bytes", [&] { testing::WriteFile(index, std::string(4096, 'x')); }, "кіт\nкит\nКІТ\n"},
      {"a list changed after the index was made",
       [&] {
         testing::WriteFile(index, made);
         write("base", "кіт\nкот\n");
       },
       "кіт\nкот\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The change must come before the first query, and it stays in force for all queries of the
    // round.
    c.change();
    EXPECT_EQ(find("к.т"), c.kit);
    // Whatever answers, it is what the lists answer.
    struct Query {
      const char* pattern;
      const char* kind;
    };
    for (const Query& q : {Query{"к.т", "base"}, Query{".....", "base"}, Query{"..м", "noun"},
                           Query{"...", "most"}, Query{"ДІ.", "base"}}) {
      // Asked twice, first with the index in place and then with it moved away, which forces the
      // lists to answer. Moving it back afterwards returns the next query to the state this case
      // is about.
      const std::string answer = find(q.pattern, q.kind);
      std::filesystem::rename(index, tmp / "kept.idx");
      EXPECT_EQ(answer, find(q.pattern, q.kind)) << q.pattern;
      std::filesystem::rename(tmp / "kept.idx", index);
    }
  }
}

}  // namespace
}  // namespace strilka
