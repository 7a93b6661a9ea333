/*
 * Turns a CSV into the JSON container of interface texts and back, with TextRow as the form in
 * between. Import parses and checks the whole CSV before it looks at the container, then builds a
 * new document and replaces the file in one write. Export reads the container leniently, giving
 * empty strings for missing texts, and puts the default record first under the id *. Both find the
 * container through TextsFile, which sets Source's assets folder as a side effect.
 */
#include "tools/cli/texts.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <set>

#include "platform/base/text.h"
#include "platform/services/files.h"
#include "runtime/containers.h"
#include "tools/cli/args.h"

namespace strilka::cli {

const char* const kTextsImportHelp =
    "usage: strilka-tools texts import FILE.csv [--assets DIR]\n"
    "\n"
    "Refills the interface texts (DIR/containers/ContainerRSDLocalization.json; DIR defaults to the game's\n"
    "assets) from a CSV with the header ID,UA,EN,RU, as a spreadsheet exports it (RFC 4180 quoting). The "
    "row\n"
    "with ID * is the default record shown for missing ids; without one the current default stays. A file\n"
    "that is not UTF-8, has another header, a repeated or empty id, a row of another width or an unclosed\n"
    "quote is refused with its line number, and nothing is written.\n";

const char* const kTextsExportHelp =
    "usage: strilka-tools texts export [-o FILE.csv] [--assets DIR]\n"
    "\n"
    "Writes the interface texts as a CSV with the header ID,UA,EN,RU (the default record as ID *), to FILE\n"
    "or to standard output.\n";

using Json = nlohmann::ordered_json;

namespace {

// The line on which the byte at `at` stands (1 for the first).
size_t LineOf(const std::string& s, size_t at) {
  size_t line = 1;
  for (size_t i = 0; i < at && i < s.size(); ++i)
    line += s[i] == '\n';
  return line;
}

std::string Quote(const std::string& field) {
  // Spaces at either end also call for quotes, since some CSV readers trim bare ones. Inner quotes
  // are doubled: say "hi" becomes "say ""hi""".
  bool plain = field.find_first_of(",\"\r\n") == std::string::npos &&
               (field.empty() || (field.front() != ' ' && field.back() != ' '));
  if (plain) return field;
  std::string out = "\"";
  for (char c : field)
    out += c == '"' ? "\"\"" : std::string(1, c);
  return out + "\"";
}

std::string TextsFile(const Args& a) {
  Source::SetAssets(a.Value("--assets").value_or(STRILKA_ASSETS_DIR));
  return Source::File("ContainerRSDLocalization");
}

}  // namespace

std::vector<TextRow> ParseTextsCsv(const std::string& csvIn) {
  std::string csv = csvIn;
  // Left in place, the mark would become part of the first header field, and the header check
  // would refuse the file.
  if (csv.rfind("\xEF\xBB\xBF", 0) == 0) csv.erase(0, 3);  // a byte-order mark from a spreadsheet
  // In valid UTF-8 the bytes of a multi-byte character are all above 127, so the loop below can
  // look for commas, quotes and line ends byte by byte.
  if (size_t bad = text::FirstInvalidUtf8(csv); bad != std::string::npos)
    throw CsvError("line " + std::to_string(LineOf(csv, bad)) + ": not UTF-8 text");
  // Records of fields, each with the line it starts on.
  std::vector<std::pair<size_t, std::vector<std::string>>> records;
  std::vector<std::string> fields;
  std::string field;
  size_t i = 0, line = 1, recordLine = 1;  // the line at i, and the one the record began on
  // Tells a blank line, which is skipped, from a record whose fields are empty: a lone "" or a
  // comma sets it.
  bool any = false;
  while (i < csv.size()) {
    char c = csv[i];
    // A quote opens a quoted field only at the field's start; one further in reaches the error
    // below.
    if (c == '"' && field.empty()) {
      const size_t openLine = line;
      ++i;
      while (true) {
        if (i >= csv.size())
          throw CsvError("line " + std::to_string(openLine) + ": a quoted field is not closed");
        // Two quotes in a row stand for one, so "a""b" gives a"b; a single one closes the field.
        if (csv[i] == '"') {
          if (i + 1 < csv.size() && csv[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        // A newline inside quotes belongs to the field, yet it is counted so that later line
        // numbers take it in.
        line += csv[i] == '\n';
        field += csv[i++];
      }
      if (i < csv.size() && csv[i] != ',' && csv[i] != '\r' && csv[i] != '\n')
        throw CsvError("line " + std::to_string(line) + ": text after a closing quote");
      any = true;
      continue;
    }
    if (c == ',') {
      fields.push_back(std::move(field));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      field.clear();
      any = true;
      ++i;
      continue;
    }
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') ++i;
      ++i;
      ++line;
      // The last field is stored even when empty: a line holding just "a" and a comma ends as two
      // fields.
      if (any || !field.empty()) {
        fields.push_back(std::move(field));
        records.emplace_back(recordLine, std::move(fields));
      }
      fields.clear();
      field.clear();
      any = false;
      recordLine = line;
      continue;
    }
    if (c == '"') throw CsvError("line " + std::to_string(line) + ": a quote inside an unquoted field");
    field += c;
    any = true;
    ++i;
  }
  // The last record may come without a line end.
  if (any || !field.empty()) {
    fields.push_back(std::move(field));
    records.emplace_back(recordLine, std::move(fields));
  }

  if (records.empty()) throw CsvError("line 1: no header (ID,UA,EN,RU)");
  const std::vector<std::string> header{"ID", "UA", "EN", "RU"};
  if (records[0].second != header)
    throw CsvError("line " + std::to_string(records[0].first) + ": the header must be ID,UA,EN,RU");
  std::vector<TextRow> rows;
  std::set<std::string> ids;
  for (size_t r = 1; r < records.size(); ++r) {
    const auto& [rowLine, f] = records[r];
    const std::string at = "line " + std::to_string(rowLine) + ": ";
    // The width is checked before the fields are indexed below.
    if (f.size() != 4) throw CsvError(at + std::to_string(f.size()) + " fields, not 4");
    if (f[0].empty()) throw CsvError(at + "the id is empty");
    // The * row counts as an id here, so a second default record is refused too.
    if (!ids.insert(f[0]).second) throw CsvError(at + "the id " + f[0] + " is given twice");
    rows.push_back(TextRow{f[0], f[1], f[2], f[3]});
  }
  return rows;
}

std::string WriteTextsCsv(const std::vector<TextRow>& rows) {
  std::string out = "ID,UA,EN,RU\r\n";
  for (const TextRow& r : rows)
    out += Quote(r.id) + "," + Quote(r.ua) + "," + Quote(r.en) + "," + Quote(r.ru) + "\r\n";
  return out;
}

int TextsImport(const Args& a, std::ostream& out) {
  a.ExpectPositionals(1, "strilka-tools texts import FILE.csv [--assets DIR]");
  const std::string csvFile = a.Positionals()[0];
  std::vector<TextRow> rows;
  try {
    rows = ParseTextsCsv(files::ReadText(csvFile));
  } catch (const CsvError& e) {
    throw Failure(csvFile + ": " + e.what());
  }
  const std::string target = TextsFile(a);
  Json doc;
  doc["items"] = Json::array();
  std::optional<Json> fallback;
  for (const TextRow& r : rows) {
    Json text = {{"UA", r.ua}, {"EN", r.en}, {"RU", r.ru}};
    if (r.id == "*") {
      fallback = text;
    } else {
      doc["items"].push_back({{"id", r.id}, {"item", text}});
    }
  }
  if (!fallback && std::filesystem::exists(target)) {
    // With exceptions off, malformed JSON gives a discarded value, which is no object, so the
    // import then fails for want of a default.
    Json current = Json::parse(files::ReadText(target), nullptr, false);
    if (current.is_object() && current.contains("default")) fallback = current["default"];
  }
  if (!fallback) throw Failure(csvFile + ": no default record (a row with ID *), and none to keep");
  // ordered_json keeps insertion order, so default follows items in the file.
  doc["default"] = *fallback;
  files::WriteAtomic(target, doc.dump(1) + "\n");
  out << doc["items"].size() << " texts\n";
  return 0;
}

int TextsExport(const Args& a, std::ostream& out) {
  a.ExpectPositionals(0, "strilka-tools texts export [-o FILE.csv] [--assets DIR]");
  Json doc = Json::parse(files::ReadText(TextsFile(a)), nullptr, false);
  if (!doc.is_object() || !doc.contains("items") || !doc["items"].is_array())
    throw Failure(TextsFile(a) + ": not a text container");
  // Looking up a missing key in a const object is undefined, so contains is asked first.
  auto text = [](const Json& j, const char* key) {
    return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
  };
  std::vector<TextRow> rows;
  if (doc.contains("default")) {
    const Json& d = doc["default"];
    rows.push_back(TextRow{"*", text(d, "UA"), text(d, "EN"), text(d, "RU")});
  }
  for (const Json& item : doc["items"]) {
    // The conditional yields a temporary, which the reference keeps alive for this pass of the
    // loop.
    const Json& t = item.contains("item") ? item["item"] : Json();
    rows.push_back(TextRow{text(item, "id"), text(t, "UA"), text(t, "EN"), text(t, "RU")});
  }
  std::string csv = WriteTextsCsv(rows);
  if (auto file = a.Value("-o")) {
    files::WriteAtomic(*file, std::string_view(csv));
  } else {
    out << csv;
  }
  return 0;
}

}  // namespace strilka::cli
