#include "tools/cli/cloud.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/base/log.h"
#include "platform/services/cloud_save.h"
#include "playerdata/cloud_sync.h"
#include "tools/cli/args.h"

namespace strilka::cli {

const char* const kCloudShowHelp =
    "usage: strilka-tools cloud show DIR\n"
    "\n"
    "Prints the cloud variables merged from every device's document in the sync folder DIR. Documents\n"
    "and values that cannot be used (damaged, not regular files, too large, out of range) are named on\n"
    "standard error, one \"warning: \" line each, and left out of the merge.\n";

using Json = nlohmann::ordered_json;

int CloudShow(const Args& args, std::ostream& out, std::ostream& err) {
  args.ExpectPositionals(1, "strilka-tools cloud show DIR");
  FolderCloudSave cloud(args.Positionals()[0], "strilka-tools");
  DefineCloudVariables(cloud);
  if (!std::filesystem::is_directory(args.Positionals()[0]))
    throw Failure(args.Positionals()[0] + ": no such folder");
  // What could not be used is said, one line each; the rest is merged and shown.
  {
    LogSink quiet = Log::SetSink([](LogLevel, std::string_view) {});  // the lines below say it once
    cloud.LoadNow();
    Log::SetSink(quiet);
  }
  for (const std::string& problem : cloud.Problems())
    err << "warning: " << problem << "\n";
  Json result;
  result["Lamps"] = cloud.Get("Lamps");
  for (Language l : {Language::UA, Language::EN, Language::RU}) {
    for (Stage s : {Stage::Easy, Stage::Normal, Stage::Hard, Stage::Extra}) {
      std::string id = CloudSave::StageVariable(l, s);
      result[id] = cloud.Get(id);
    }
  }
  for (const char* id : {"Reward_Day", "Reward_Date", "NoAdsTime"})
    result[id] = cloud.Get(id);
  out << result.dump() << "\n";
  return 0;
}

}  // namespace strilka::cli
