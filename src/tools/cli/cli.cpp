/*
 * Turns the argument list of strilka-tools into one call of a command function and an exit code.
 * Run strips leading --data-dir options, answers a plain request for help, then searches the table
 * built by Commands for the first entry whose path words begin the arguments. What follows the
 * path is parsed with that entry's own option lists and handed to its run function, and exceptions
 * become an error line and a code. If no entry fits, a bare group name gets the main help and
 * anything else is reported as unknown. The data folder is set before a command runs.
 */
#include "tools/cli/cli.h"

#include <algorithm>
#include <functional>
#include <ostream>

#include "platform/services/files.h"
#include "tools/cli/args.h"
#include "tools/cli/bucket.h"
#include "tools/cli/catalogue.h"
#include "tools/cli/cloud.h"
#include "tools/cli/crossword.h"
#include "tools/cli/generate.h"
#include "tools/cli/image.h"
#include "tools/cli/scene.h"
#include "tools/cli/texts.h"
#include "tools/cli/userdata.h"
#include "tools/cli/words.h"

namespace strilka::cli {
namespace {

// Written by hand and not derived from Commands(), so a command added to the table must also be
// added here to be listed. Run prints it for help without a command and for a group name such as
// "crossword" that is not a command by itself.
constexpr const char* kMainHelp =
    "usage: strilka-tools [--data-dir DIR] COMMAND [ARGS]\n"
    "\n"
    "Authoring tools for Strilka crossword files.\n"
    "\n"
    "commands:\n"
    "  crossword inspect FILE.bytes      print a crossword file as JSON\n"
    "  crossword pack --json CROSSWORD.json [--picture NAME=FILE.png]... -o OUT.bytes\n"
    "                                    write a crossword file\n"
    "  crossword render FILE.bytes -o OUT.png [--size WxH] [--stage-theme N] [--solved]\n"
    "                                    draw the board as the play screen shows it\n"
    "  crossword describe FILE.bytes [--cell C] [--spacing S]\n"
    "                                    print the board's cells and clue arrows as JSON\n"
    "  crossword pdf FILE.bytes -o OUT.pdf [--solution]\n"
    "                                    print the crossword on an A4 page (and its solution)\n"
    "  userdata show FILE.bytes          print a user data file's records as JSON\n"
    "  userdata load --data-dir DIR      load a data folder as the game does and print it\n"
    "  cloud show DIR                    print the merged cloud variables of a sync folder\n"
    "  image scale IN.png OUT.png --size N [--point]\n"
    "                                    rescale a picture so its longer side is N\n"
    "  scene check [FILE|DIR]            report every problem of scene and prefab files\n"
    "  scene format FILE... [--check]    rewrite scene and prefab files in the writer's form\n"
    "  scene kinds                       list the component kinds and their settings\n"
    "  texts import FILE.csv [--assets DIR]\n"
    "                                    refill the interface texts from a table (ID,UA,EN,RU)\n"
    "  texts export [-o FILE.csv] [--assets DIR]\n"
    "                                    write the interface texts as such a table\n"
    "  bucket check [DIR] [--info FILE]  check a crossword bucket against the built-in stage list\n"
    "  bucket serve [DIR] --port N       serve a bucket over HTTP on 127.0.0.1\n"
    "  words find PATTERN --lang L [--kind base|noun|most] [--used MIN,MAX]\n"
    "                                    the list's words that fit a pattern ('.' an open cell)\n"
    "  words used WORD --lang L          how often a word is an answer in existing crosswords\n"
    "  words index --lang L              prebuild the lists' index that words find reads\n"
    "  words letters|flat|range|sort IN.txt -o OUT.txt …\n"
    "  words nouns IN.txt... -o OUT.txt --lang L\n"
    "  words used-list DIR -o OUT.txt --lang L\n"
    "                                    the steps that prepare the word lists (see words CMD --help)\n"
    "  generate layout --stage STAGE [--seed S] [--count N] [--save-pattern NAME]\n"
    "                                    arrow-word layouts of a stage's board, kept as patterns\n"
    "  generate fill --lang L --stage STAGE [--seed S]\n"
    "                                    a layout filled from the word lists\n"
    "  generate --lang L --stage STAGE --number N [--pattern NAME] -o FILE.bytes\n"
    "                                    a whole crossword, clued from the lexicon\n"
    "  catalogue build [--lang L]... [--count N]\n"
    "                                    generate the bucket's crosswords and its stage list\n"
    "\n"
    "--data-dir DIR uses DIR instead of the per-user data folder.\n"
    "Every command takes --help.\n";

// One row of the dispatch table: the words that select a command, and what is needed to parse its
// arguments, explain it and run it.
struct Command {
  // The leading words that select the command, compared whole and in order. It must hold at least
  // one word, because the group search in Run reads path[0].
  std::vector<std::string> path;
  // Printed by Run itself when the parsed arguments ask for help, so run is not called then.
  const char* help;
  // Options that are followed by a value, such as "-o"; they are handed to Args apart from the
  // flags, so an option must stand in the list that matches how it is used.
  std::vector<std::string> valueOptions;
  // Options that stand alone, such as "--solved".
  std::vector<std::string> flags;
  // Gives the commands one signature, whatever streams the function behind them takes; the lambdas
  // drop the ones that are not needed. The result becomes the exit code of Run.
  std::function<int(const Args&, std::ostream&, std::ostream&)> run;
};

// Builds the whole table anew on each call and returns it by value. Order matters, as Run takes
// the first row that fits: a path that is the beginning of another must come after it.
std::vector<Command> Commands() {
  std::vector<Command> commands = {
      {{"crossword", "inspect"},
       kCrosswordInspectHelp,
       {},
       {},
       [](const Args& a, std::ostream& out, std::ostream& err) { return CrosswordInspect(a, out, err); }},
      {{"crossword", "pack"},
       kCrosswordPackHelp,
       {"--json", "--picture", "-o"},
       {},
       [](const Args& a, std::ostream&, std::ostream& err) { return CrosswordPack(a, err); }},
      {{"crossword", "render"},
       kCrosswordRenderHelp,
       {"-o", "--size", "--stage-theme"},
       {"--solved"},
       [](const Args& a, std::ostream&, std::ostream& err) { return CrosswordRender(a, err); }},
      {{"crossword", "describe"},
       kCrosswordDescribeHelp,
       {"--cell", "--spacing"},
       {},
       [](const Args& a, std::ostream& out, std::ostream&) { return CrosswordDescribe(a, out); }},
      {{"crossword", "pdf"},
       kCrosswordPdfHelp,
       {"-o"},
       {"--solution"},
       [](const Args& a, std::ostream&, std::ostream&) { return CrosswordPdf(a); }},
      {{"userdata", "show"},
       kUserDataShowHelp,
       {},
       {},
       [](const Args& a, std::ostream& out, std::ostream&) { return UserDataShow(a, out); }},
      {{"userdata", "load"},
       kUserDataLoadHelp,
       {"--data-dir"},
       {},
       [](const Args& a, std::ostream& out, std::ostream&) { return UserDataLoad(a, out); }},
      {{"cloud", "show"},
       kCloudShowHelp,
       {},
       {},
       [](const Args& a, std::ostream& out, std::ostream& err) { return CloudShow(a, out, err); }},
      {{"scene", "check"},
       kSceneCheckHelp,
       {},
       {},
       [](const Args& a, std::ostream& out, std::ostream& err) { return SceneCheck(a, out, err); }},
      {{"scene", "format"},
       kSceneFormatHelp,
       {},
       {"--check"},
       [](const Args& a, std::ostream& out, std::ostream& err) { return SceneFormat(a, out, err); }},
      {{"scene", "kinds"},
       kSceneKindsHelp,
       {},
       {},
       [](const Args&, std::ostream& out, std::ostream&) { return SceneKinds(out); }},
      {{"texts", "import"},
       kTextsImportHelp,
       {"--assets"},
       {},
       [](const Args& a, std::ostream& out, std::ostream&) { return TextsImport(a, out); }},
      {{"texts", "export"},
       kTextsExportHelp,
       {"--assets", "-o"},
       {},
       [](const Args& a, std::ostream& out, std::ostream&) { return TextsExport(a, out); }},
      {{"bucket", "check"},
       kBucketCheckHelp,
       {"--info"},
       {"--files-only"},
       [](const Args& a, std::ostream& out, std::ostream& err) { return BucketCheck(a, out, err); }},
      {{"bucket", "serve"},
       kBucketServeHelp,
       {"--port"},
       {},
       [](const Args& a, std::ostream& out, std::ostream& err) { return BucketServe(a, out, err); }},
      {{"image", "scale"},
       kImageScaleHelp,
       {"--size"},
       {"--point"},
       [](const Args& a, std::ostream&, std::ostream&) { return ImageScale(a); }},
  };
  // "generate layout --seed 3" also begins with the single word "generate", so this row has to
  // stand before the bare one; otherwise "layout" would reach the whole-crossword command as an
  // argument.
  commands.push_back(
      {{"generate", "layout"},
       kGenerateLayoutHelp,
       {"--stage", "--seed", "--count", "--save-pattern", "--patterns"},
       {"--override"},
       [](const Args& a, std::ostream& out, std::ostream&) { return GenerateLayout(a, out); }});
  commands.push_back(
      {{"generate", "fill"},
       kGenerateFillHelp,
       {"--lang", "--stage", "--seed", "--kind", "--lists", "--threads"},
       {},
       [](const Args& a, std::ostream& out, std::ostream& err) { return GenerateFill(a, out, err); }});
  commands.push_back(
      {{"catalogue", "build"},
       kCatalogueHelp,
       {"--lang", "--stage", "--count", "--bucket", "--info", "--seconds", "--rounds", "--sources"},
       {},
       [](const Args& a, std::ostream& out, std::ostream& err) { return CatalogueBuild(a, out, err); }});
  // After the two above: "generate" alone is the whole crossword.
  commands.push_back(
      {{"generate"},
       kGenerateHelp,
       {"--lang", "--stage", "--number", "--seed", "-o", "--lists", "--clues", "--pattern", "--patterns"},
       {},
       [](const Args& a, std::ostream& out, std::ostream& err) { return Generate(a, out, err); }});
  // The words commands bring their own table, so a new one there appears here without a change to
  // this loop. They share RunWords, which is told by name which one was asked for.
  for (const WordsCommand& w : WordsCommands()) {
    // A copy of the name, captured by value below: the lambda outlives the loop variable it was
    // made from.
    const std::string name = w.name;
    commands.push_back({{"words", name},
                        w.help,
                        w.valueOptions,
                        w.flags,
                        [name](const Args& a, std::ostream& out, std::ostream& err) {
                          // The name is passed on because the path words are cut from the
                          // arguments before they are parsed.
                          return RunWords(name, a, out, err);
                        }});
  }
  return commands;
}

}  // namespace

// Works on a copy of the arguments, since the data folder option is erased from the front. Exit
// codes given here are 0 for help that was asked for, 2 for a usage mistake and 1 for another
// exception; otherwise the command's own result is returned.
int Run(const std::vector<std::string>& argsIn, std::ostream& out, std::ostream& err) {
  // --data-dir DIR, before the command, points every content path at another data folder.
  std::vector<std::string> args = argsIn;
  // Both spellings are accepted and may be repeated, the last one winning: "--data-dir a
  // --data-dir=b words find" sets a, then b, and leaves "words find". The loop stops at the first
  // other argument, so a --data-dir after the command belongs to that command, as with "userdata
  // load".
  while (!args.empty() && (args[0] == "--data-dir" || args[0].starts_with("--data-dir="))) {
    std::string dir;
    if (args[0] == "--data-dir") {
      // Checked before args[1] is read; the option may be the last argument.
      if (args.size() < 2) {
        err << "error: option --data-dir needs a value\n";
        return 2;
      }
      dir = args[1];
      args.erase(args.begin(), args.begin() + 2);
    } else {
      // Keeps what follows the equals sign: "--data-dir=/tmp/x" gives "/tmp/x".
      dir = args[0].substr(std::string("--data-dir=").size());
      args.erase(args.begin());
    }
    // Done before dispatch, so that paths a command derives from the data folder already use the
    // new one.
    files::SetDataFolder(dir);
  }
  // Help that was asked for goes to the output with code 0. No command at all is a mistake, so the
  // same text goes to the error stream with code 2. Past this point args[0] exists.
  if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    (args.empty() ? err : out) << kMainHelp;
    return args.empty() ? 2 : 0;
  }
  for (const Command& c : Commands()) {
    // The length test must come first, as std::equal reads as many arguments as the path has
    // words. With "crossword" alone, the two-word paths are skipped here without reading past the
    // end.
    if (args.size() < c.path.size() || !std::equal(c.path.begin(), c.path.end(), args.begin())) continue;
    try {
      // Only what follows the path is parsed: "crossword pdf a.bytes -o b.pdf" leaves "a.bytes",
      // "-o" and "b.pdf". The parsing stands inside the try block so that its errors are reported
      // like those of the command.
      Args parsed(
          std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(c.path.size()), args.end()),
          c.valueOptions, c.flags);
      // Asked before run, so that --help works without the options a command requires.
      if (parsed.Help()) {
        out << c.help;
        return 0;
      }
      return c.run(parsed, out, err);
    } catch (const UsageError& e) {
      // This handler stands before the general one because handlers are tried in order; it gives
      // wrong usage its own code, 2.
      err << "error: " << e.what() << "\n";
      return 2;
    } catch (const std::exception& e) {
      err << "error: " << e.what() << "\n";
      return 1;
    }
  }
  // A command group alone, or with --help, lists the commands.
  bool group = false;
  // Reached when no path fitted. "generate" does not come this far, because it is a command of its
  // own and was handled above.
  for (const Command& c : Commands())
    group = group || c.path[0] == args[0];
  if (group && (args.size() == 1 || args[1] == "--help" || args[1] == "-h")) {
    (args.size() == 1 ? err : out) << kMainHelp;
    return args.size() == 1 ? 2 : 0;
  }
  // Names at most two words, the longest path in the table: "crossword foo bar" is reported as
  // 'crossword foo'.
  err << "error: unknown command '" << args[0] << (args.size() > 1 ? " " + args[1] : std::string())
      << "'; see strilka-tools --help\n";
  return 2;
}

}  // namespace strilka::cli
