/*
 * Merges the cloud documents of a sync folder or a WebDAV collection and prints the variables as
 * one line of JSON. The argument decides which store is made; from there both kinds go through the
 * same DocumentCloudSave steps: define the variables, load, report problems, read the values.
 * Problems go to the error stream and do not change the exit code.
 */
#include "tools/cli/cloud.h"

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <ostream>

#include "platform/base/log.h"
#include "platform/net/dav_cloud_save.h"
#include "platform/services/build_settings.h"
#include "platform/services/cloud_save.h"
#include "platform/services/files.h"
#include "playerdata/cloud_sync.h"
#include "tools/cli/args.h"

namespace strilka::cli {

const char* const kCloudShowHelp =
    "usage: strilka-tools cloud show DIR|URL\n"
    "\n"
    "Prints the cloud variables merged from every device's document in the sync folder DIR, or in the\n"
    "WebDAV collection URL (http:// or https://, with cloud.auth of the data folder's settings.json as\n"
    "its credentials). Documents and values that cannot be used (damaged, not regular files, too large,\n"
    "out of range) are named on standard error, one \"warning: \" line each, and left out of the merge.\n";

using Json = nlohmann::ordered_json;

int CloudShow(const Args& args, std::ostream& out, std::ostream& err) {
  args.ExpectPositionals(1, "strilka-tools cloud show DIR|URL");
  const std::string where = args.Positionals()[0];
  std::unique_ptr<DocumentCloudSave> store;
  if (where.rfind("http://", 0) == 0 || where.rfind("https://", 0) == 0) {
    std::string auth;
    // A missing settings file is no error: the credentials stay empty and the check below decides
    // whether that will do.
    if (const std::string own = files::DataFolder() + "/settings.json"; std::filesystem::exists(own)) {
      try {
        auth = BuildSettings::Load(own).Get("cloud.auth");
      } catch (const SettingsError& e) {
        throw Failure(e.what());
      }
    }
    // An empty string means no objection; otherwise the text is the message shown. It is asked
    // before the store is made.
    if (const std::string refusal = DavCloudSave::Refusal(where, auth); !refusal.empty())
      throw Failure(refusal);
    store = std::make_unique<DavCloudSave>(where, "strilka-tools", auth);
  } else {
    if (!std::filesystem::is_directory(where)) throw Failure(where + ": no such folder");
    store = std::make_unique<FolderCloudSave>(where, "strilka-tools");
  }
  DocumentCloudSave& cloud = *store;
  DefineCloudVariables(cloud);
  // What could not be used is said, one line each; the rest is merged and shown.
  {
    // SetSink hands back the sink it replaces, which is put in place again after the load.
    LogSink quiet = Log::SetSink([](LogLevel, std::string_view) {});  // the lines below say it once
    cloud.LoadNow();
    Log::SetSink(quiet);
  }
  for (const std::string& problem : cloud.Problems())
    err << "warning: " << problem << "\n";
  Json result;
  result["Lamps"] = cloud.Get("Lamps");
  // Three languages by four stages give twelve variables. The JSON type keeps insertion order, so
  // these loops also fix the order of the output.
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
