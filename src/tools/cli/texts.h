#pragma once

// `strilka-tools texts …`: interface texts to and from a spreadsheet's CSV (columns ID, UA, EN, RU;
// RFC 4180 quoting): the localisation container is refilled from a table, and written out as one.

#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace strilka::cli {

class Args;

extern const char* const kTextsImportHelp;
int TextsImport(const Args& a, std::ostream& out);
extern const char* const kTextsExportHelp;
int TextsExport(const Args& a, std::ostream& out);

struct TextRow {
  std::string id, ua, en, ru;
};

// A CSV that cannot be taken: the message names the line.
class CsvError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The rows of a CSV with the header ID,UA,EN,RU. Refuses text that is not UTF-8, another header, a row
// with another number of fields, an empty or repeated id and an unterminated quote.
std::vector<TextRow> ParseTextsCsv(const std::string& csv);
std::string WriteTextsCsv(const std::vector<TextRow>& rows);

}  // namespace strilka::cli
