/*
 * Turns moments of play into named analytics events with their parameters, all passed on through
 * Send. Crossword and hint events carry the id of the current crossword, read from CachedData at
 * the call, so it must already be set by then.
 */
#include "gameplay/log_event.h"

#include "content/cached_data.h"
#include "platform/base/text.h"
#include "platform/services/analytics.h"

namespace strilka {
namespace {

// Without an analytics instance the event is dropped silently, so callers need no check.
void Send(const std::string& name, std::vector<AnalyticsParameter> parameters) {
  if (Analytics* analytics = Analytics::Instance()) analytics->LogEvent(name, parameters);
}

AnalyticsParameter CrossIdParameter() {
  return {"CrossId", CachedData::CrosswordId.FileName()};
}

// The letters as stored, not upper-cased.
std::string Stored(const Word& word) {
  std::u16string s;
  for (const Letter& l : word.letters)
    s += l.value;
  return text::Utf16ToUtf8(s);
}

}  // namespace

void LogEvent::CrossOpened() {
  Send("Opened", {CrossIdParameter()});
}

void LogEvent::CrossSolved() {
  Send("Solved", {CrossIdParameter()});
}

void LogEvent::HintLetter(const Word& word, int letterIndex) {
  // The index goes out as given, with no check against the word's length.
  Send("Hint_Letter", {CrossIdParameter(), {"Word", Stored(word)}, {"LetterId", int64_t{letterIndex}}});
}

void LogEvent::HintWord(const Word& word) {
  Send("Hint_Word", {CrossIdParameter(), {"Word", Stored(word)}});
}

void LogEvent::WatchVideoAd(const std::string& adPos) {
  Send("WatchVideoAd", {{"adPos", adPos}});
}

}  // namespace strilka
