/*
 * Keeps one JSON document per device in a WebDAV collection and joins it with what other devices
 * wrote there. Save, Load, Initialize and DeleteAll queue their work under workMutex_ and return;
 * one worker thread runs the jobs in order, then pushes, and signals Flush through idle_. A load
 * lists the collection, fetches the documents whose version changed and passes them to the base
 * class; a push writes this device's document on condition of the version left in ownThere_ and
 * ownEtag_. transferMutex_ guards those two and seen_, and is taken before workMutex_ where both
 * are held.
 */
#include "platform/net/dav_cloud_save.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>
#include <optional>

#include "platform/base/log.h"

namespace strilka {
namespace {

// curl_global_init must have finished before the first easy handle is made and must not run in two
// threads at once, so the constructor calls this before it starts the worker.
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A search backwards from position 0 can match at the front and nowhere else, so a long text is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Works on its own copy. The cast matters for bytes above 0x7f: tolower is undefined for a
// negative char.
std::string Lower(std::string s) {
  for (char& c : s)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The host of an http(s) address, without its port; empty when there is none.
std::string HostOf(const std::string& url) {
  const size_t from = url.find("://");
  if (from == std::string::npos) return {};
  const std::string authority = url.substr(from + 3, url.find('/', from + 3) - from - 3);
  // An IPv6 address has colons of its own, so it is cut after its bracket and not at a colon:
  // "[::1]:8080" gives "[::1]", the form Refusal compares with.
  if (!authority.empty() && authority[0] == '[') return Lower(authority.substr(0, authority.find(']') + 1));
  return Lower(authority.substr(0, authority.find(':')));
}

// Encodes a name as one path segment: a '/' in it becomes "%2F" and cannot open another level. "a
// b.json" becomes "a%20b.json".
std::string PercentEncode(const std::string& s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // Unsigned, so that a byte of 0x80 or more shifts to an index from 8 to 15 and not to a negative
  // one.
  for (unsigned char c : s) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

// The reverse of PercentEncode for names out of a listing. A '%' without two hex digits after it
// is kept as it stands, which also keeps stoi from throwing.
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Expands in a single pass, so text that an entity produced is not read again: "&amp;lt;" becomes
// "&lt;" and not "<". An '&' that starts none of the five is kept.
std::string XmlText(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '&') {
      out += s[i];
      continue;
    }
    static const std::pair<const char*, char> kEntities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    bool known = false;
    for (const auto& [name, c] : kEntities) {
      if (s.compare(i, std::char_traits<char>::length(name), name) == 0) {
        out += c;
        // One less than the entity's length, because the loop's own step adds the last one.
        i += std::char_traits<char>::length(name) - 1;
        known = true;
        break;
      }
    }
    if (!known) out += '&';
  }
  return out;
}

// One member of a collection as a PROPFIND answer lists it: only its name and version are taken.
struct Listed {
  std::string name, etag;
};

// The document names (the last part of each href that names a ".json" file) and their versions in a
// multistatus answer. A scan of tags, not a parser: nothing but these two elements is read, no entity is
// expanded beyond the five of XML, and at most `maxEntries` are kept.
std::vector<Listed> ParseListing(const std::string& xml, size_t maxEntries, bool& cut) {
  constexpr size_t kMaxText = 1024;
  std::vector<Listed> listed;
  // Set between a response's opening and closing tag; an href or getetag outside that span is
  // ignored.
  std::optional<Listed> current;
  cut = false;
  for (size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    const size_t end = xml.find('>', at);
    if (end == std::string::npos) break;
    // Bounded, so that a tag with very long attributes is not copied whole; its name stands at the
    // front.
    std::string tag = xml.substr(at + 1, std::min(end - at - 1, kMaxText));
    const bool closing = !tag.empty() && tag[0] == '/';
    // The leading '/' has to go before the name is cut at the next '/', or a closing tag would be
    // left with an empty name.
    if (closing) tag.erase(0, 1);
    tag = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    // The namespace prefix is the server's choice, so it is dropped: "D:response", "d:Response"
    // and "response" all count as "response".
    const std::string local = Lower(tag.substr(tag.find(':') == std::string::npos ? 0 : tag.find(':') + 1));
    if (local == "response") {
      if (!closing) {
        current = Listed{};
      } else if (current) {
        // The collection lists itself too, and may hold other files; such entries got no usable
        // name and are dropped here.
        if (!current->name.empty()) {
          // Tested when one more document turns up, so a collection of exactly maxEntries is not
          // reported as cut.
          if (listed.size() == maxEntries) {
            cut = true;
            break;
          }
          listed.push_back(*current);
        }
        current.reset();
      }
    } else if (!closing && current && (local == "href" || local == "getetag")) {
      const size_t next = xml.find('<', end);
      // A text over the limit is passed over, not shortened: half a name or half a version would
      // stand for something else.
      if (next == std::string::npos || next - end - 1 > kMaxText) continue;
      std::string text = XmlText(xml.substr(end + 1, next - end - 1));
      if (local == "getetag") {
        current->etag = text;
        continue;
      }
      // "http://host/path/a.json" or "/path/a.json": its last part, decoded; a collection ends in '/'.
      if (text.empty() || text.back() == '/') continue;
      // Split at '/' first and decoded afterwards, so an encoded "%2F" ends up inside the name,
      // where the test below refuses it.
      std::string name = PercentDecode(text.substr(text.rfind('/') + 1));
      const bool usable =
          name.size() > 5 && name.size() <= 200 && name.compare(name.size() - 5, 5, ".json") == 0 &&
          std::all_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '/' && c != 0x7f; });
      // An unusable name leaves the entry's name empty, and the closing tag then discards the
      // entry.
      if (usable) current->name = name;
    }
  }
  return listed;
}

}  // namespace

// One request to the server with the store's limits: a body of at most `maxBytes`, no redirect (the
// credentials stay with the address they were given for), stopped when the store is going away.
struct DavCloudSave::Http {
  // What came back from one request. rc tells whether the transfer worked and status what the
  // server said; a 404 or 412 arrives with rc CURLE_OK, so callers look at both.
  struct Answer {
    CURLcode rc = CURLE_OK;
    long status = 0;
    std::string body, etag, lastModified, date;
    bool tooLarge = false;
    bool Ok() const { return rc == CURLE_OK && status >= 200 && status < 300; }
    // What went wrong, in a few words.
    std::string Problem(const std::string& url) const {
      // Comes before rc, since a body that was stopped for its size also ends in a curl error,
      // whose words would hide the reason.
      if (tooLarge) return url + ": the answer is larger than allowed";
      // curl's own words for the failure, not its message (which varies with timings): said once.
      if (rc != CURLE_OK) return url + ": " + curl_easy_strerror(rc);
      if (status == 401 || status == 403)
        return url + ": the server refused the credentials (" + std::to_string(status) + ")";
      return url + ": the server answered " + std::to_string(status);
    }
  };

  const DavCloudSave& store;
  const std::atomic<bool>& stopping;

  // `until`: a moment the request must not outlast (a load's bound), besides its own limit.
  Answer Send(const std::string& method, const std::string& url, const std::string* body,
              const std::vector<std::string>& headers, size_t maxBytes,
              std::optional<std::chrono::steady_clock::time_point> until = std::nullopt) const {
    // The curl callbacks are plain functions without captures, so what they need travels through
    // these two structs. They live on this stack frame, which outlasts the blocking perform call.
    struct Sink {
      Answer* answer;
      size_t maxBytes;
      const std::atomic<bool>* stopping;
    };
    struct Source {
      const std::string* text;
      size_t at;
    };
    Answer answer;
    Sink sink{&answer, maxBytes, &stopping};
    Source source{body, 0};
    CURL* curl = curl_easy_init();
    if (!curl) {
      answer.rc = CURLE_FAILED_INIT;
      return answer;
    }
    curl_slist* list = nullptr;
    for (const std::string& h : headers)
      list = curl_slist_append(list, h.c_str());
    // A colon decides the scheme: "ann:x:y" is sent as Basic with user "ann" and password "x:y",
    // split at the first colon, while a text without one is sent as a Bearer token.
    const bool basic = store.auth_.find(':') != std::string::npos;
    if (!store.auth_.empty() && !basic)
      list = curl_slist_append(list, ("Authorization: Bearer " + store.auth_).c_str());
    if (basic) {
      const size_t colon = store.auth_.find(':');
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
      curl_easy_setopt(curl, CURLOPT_USERNAME, store.auth_.substr(0, colon).c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, store.auth_.substr(colon + 1).c_str());
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    // The method's name alone would leave curl waiting for the body that a HEAD answer announces
    // but does not carry.
    if (method == "HEAD") curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    if (body) {
      // Upload mode streams the body through the read callback; its size is given up front, so it
      // goes out with a Content-Length.
      curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
      curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(body->size()));
      curl_easy_setopt(curl, CURLOPT_READDATA, &source);
      curl_easy_setopt(
          curl, CURLOPT_READFUNCTION, +[](char* to, size_t size, size_t count, void* user) {
            auto* s = static_cast<Source*>(user);
            // Reaches 0 once the whole text is handed over, which is how curl learns of the end.
            const size_t n = std::min(size * count, s->text->size() - s->at);
            std::copy_n(s->text->data() + s->at, n, to);
            s->at += n;
            return n;
          });
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // Requests run on a worker thread, where curl must not use signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, store.limits_.connectSeconds);
    long timeoutMs = store.limits_.requestSeconds * 1000;
    if (until) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
      // With 5 s per request and 3 s left of the load, the limit is 3000 ms. A moment already past
      // gives 1 and not 0, because curl takes 0 as no limit at all.
      timeoutMs = std::clamp<long>(static_cast<long>(left.count()), 1, timeoutMs);
    }
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Refuses an answer by its announced length. A length may be missing, and curl reads a limit
    // of 0 as none, so the write callback counts the bytes as well.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
          auto* s = static_cast<Sink*>(user);
          const size_t n = size * count;
          // The body never grows past maxBytes, so this subtraction cannot wrap, while adding n to
          // the size first could. Returning fewer bytes than were offered makes curl end the
          // transfer.
          if (n > s->maxBytes - s->answer->body.size()) {
            s->answer->tooLarge = true;
            return 0;
          }
          s->answer->body.append(data, n);
          return n;
        });
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &answer);
    curl_easy_setopt(
        curl, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
          auto* a = static_cast<Answer*>(user);
          const size_t n = size * count;
          // Header names and values are compared and stored from at most 2048 bytes of a line,
          // though the full n is returned so that curl goes on.
          std::string line(data, std::min<size_t>(n, 2048));
          const size_t colon = line.find(':');
          if (colon == std::string::npos) return n;
          const std::string key = Lower(line.substr(0, colon));
          std::string value = line.substr(colon + 1);
          value.erase(0, value.find_first_not_of(" \t"));
          // For a value of nothing but line ends the search gives npos, and npos + 1 is 0, so the
          // value is emptied.
          value.erase(value.find_last_not_of(" \t\r\n") + 1);
          if (key == "etag") a->etag = value;
          if (key == "last-modified") a->lastModified = value;
          if (key == "date") a->date = value;
          return n;
        });
    // Curl calls the progress function only with this switched off. It is the way the destructor's
    // stopping_ reaches a running transfer: a result of 1 aborts it.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(
        curl, CURLOPT_XFERINFOFUNCTION,
        +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
          return static_cast<Sink*>(user)->stopping->load() ? 1 : 0;
        });
    answer.rc = curl_easy_perform(curl);
    if (answer.rc == CURLE_FILESIZE_EXCEEDED) answer.tooLarge = true;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_slist_free_all(list);
    curl_easy_cleanup(curl);
    return answer;
  }
};

// Checks form alone and sends nothing. The order counts: the scheme is settled first, so the "://"
// searched for below is known to be there.
std::string DavCloudSave::Refusal(const std::string& collection, const std::string& auth) {
  if (!StartsWith(collection, "http://") && !StartsWith(collection, "https://"))
    return "cloud.url must be an http:// or https:// address, not " + collection;
  const size_t from = collection.find("://") + 3;
  const std::string authority = collection.substr(from, collection.find('/', from) - from);
  if (authority.find('@') != std::string::npos)
    return "cloud.url carries credentials; they belong in cloud.auth of the data folder's settings.json";
  if (HostOf(collection).empty()) return "cloud.url names no host: " + collection;
  // Sent in a header line of its own: nothing that could end it or start another.
  if (std::any_of(auth.begin(), auth.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
    return "cloud.auth holds a control character";
  const std::string host = HostOf(collection);
  // Credentials may go over plain HTTP to these three hosts, as that traffic stays on this
  // machine.
  const bool loopback = host == "127.0.0.1" || host == "localhost" || host == "[::1]";
  if (!auth.empty() && StartsWith(collection, "http://") && !loopback)
    return "cloud.auth is not sent over plain HTTP to " + host + "; the cloud save needs an https:// address";
  return {};
}

DavCloudSave::DavCloudSave(std::string collection, std::string deviceId, std::string auth, DavLimits limits)
    : DocumentCloudSave(std::move(deviceId)),
      collection_(std::move(collection)),
      auth_(std::move(auth)),
      limits_(limits) {
  GlobalInit();
  if (collection_.empty() || collection_.back() != '/') collection_ += '/';
  // Started last, when the members that Work uses are ready.
  worker_ = std::thread([this] { Work(); });
}

DavCloudSave::~DavCloudSave() {
  Flush(std::chrono::seconds(2));  // the last change of a run, when the server takes it at once
  {
    // stop_ is set under the mutex, so the worker cannot test its condition and then fall asleep
    // past the notification. Jobs still queued at this point are dropped, along with their
    // callbacks.
    std::lock_guard lock(workMutex_);
    stop_ = true;
  }
  stopping_ = true;  // a transfer under way ends now; the kept state has every change
  wake_.notify_all();
  worker_.join();
}

std::string DavCloudSave::UrlOf(const std::string& name) const {
  return collection_ + PercentEncode(name);
}

// Takes workMutex_, so it must not be called with that mutex held. An empty problem clears the
// memory, and the same trouble coming back later is then logged again.
void DavCloudSave::Report(const std::string& problem) {
  std::lock_guard lock(workMutex_);
  if (!problem.empty() && problem != reported_)
    engine_log::Error("[CloudSave] " + problem +
                      "; the changes stay on this device until the server takes them");
  reported_ = problem;
}

// Returns early when the listing fails, leaving seen_, ownThere_ and ownEtag_ as the last good
// load set them. Otherwise the three are replaced together at the end, so a document gone from the
// server is forgotten here too.
bool DavCloudSave::LoadNow() {
  std::lock_guard transfer(transferMutex_);
  const Http http{*this, stopping_};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limits_.loadSeconds);
  static const std::string kPropfind =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\"><D:prop><D:getetag/>"
      "</D:prop></D:propfind>";
  Http::Answer list = http.Send("PROPFIND", collection_, &kPropfind,
                                {"Depth: 1", "Content-Type: application/xml; charset=utf-8"},
                                limits_.maxListingBytes, deadline);
  std::vector<Listed> listed;
  std::vector<std::string> problems;
  if (list.rc == CURLE_OK && list.status == 404) {
    // No collection yet: nobody has written, this device included.
  } else if (list.rc != CURLE_OK || list.status != 207) {
    Report(list.Problem(collection_));
    return FailLoad(list.Problem(collection_), false);
  } else {
    bool cut = false;
    listed = ParseListing(list.body, kMaxDocuments, cut);
    if (cut)
      problems.push_back(collection_ + ": more than " + std::to_string(kMaxDocuments) +
                         " documents; the rest are left");
  }
  std::sort(listed.begin(), listed.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
  // A server may list one document twice; sorting brings equal names together, and one of them is
  // kept, so no document is fetched or joined twice.
  listed.erase(std::unique(listed.begin(), listed.end(),
                           [](const Listed& a, const Listed& b) { return a.name == b.name; }),
               listed.end());

  const std::string ownName = DeviceName() + ".json";
  std::vector<Fetched> docs;
  std::map<std::string, Seen> seen;
  bool ownThere = false;
  std::string ownEtag;
  for (const Listed& l : listed) {
    Fetched f{l.name, std::nullopt, ""};
    const bool own = l.name == ownName;
    auto cached = seen_.find(l.name);
    // An empty version marks a copy that must not be reused, so it counts as no copy.
    const bool haveCopy = cached != seen_.end() && !cached->second.etag.empty();
    if (haveCopy && !l.etag.empty() && l.etag == cached->second.etag) {
      f.text = cached->second.text;  // listed unchanged: not fetched again
      seen[l.name] = cached->second;
      if (own) ownThere = true, ownEtag = l.etag;
      docs.push_back(std::move(f));
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      f.problem = "not read within the load's " + std::to_string(limits_.loadSeconds) + " s";
      // The document exists but its version was not read. ownThere with an empty ownEtag makes the
      // next push load first.
      if (own) ownThere = true;
      docs.push_back(std::move(f));
      continue;
    }
    std::vector<std::string> headers;
    // Asked when the listing gave no version or a different one; a 304 then saves the transfer of
    // the text.
    if (haveCopy) headers.push_back("If-None-Match: " + cached->second.etag);
    Http::Answer got = http.Send("GET", UrlOf(l.name), nullptr, headers, kMaxDocumentBytes, deadline);
    // Comes before ownThere is set, so that a deleted own document is created anew with
    // "If-None-Match: *".
    if (got.rc == CURLE_OK && got.status == 404) continue;  // deleted since it was listed
    if (own) ownThere = true;
    if (got.rc == CURLE_OK && got.status == 304 && haveCopy) {
      f.text = cached->second.text;
      seen[l.name] = cached->second;
      if (own) ownEtag = cached->second.etag;
    } else if (got.tooLarge) {
      f.problem = "larger than " + std::to_string(kMaxDocumentBytes) + " bytes";
    } else if (got.rc != CURLE_OK || got.status != 200) {
      // Problem starts with the address and ": ", which are cut off here because the document's
      // name is already in f.
      f.problem = got.Problem(UrlOf(l.name)).substr(UrlOf(l.name).size() + 2);
    } else {
      f.text = got.body;
      // A version named by the second of its change and its size (as static servers do) may name the
      // next change of that same second too: such a copy is fetched whole next time.
      const bool sameSecond = !got.lastModified.empty() && got.lastModified == got.date;
      seen[l.name] = Seen{sameSecond ? std::string() : got.etag, got.body};
      if (own) ownEtag = got.etag;
    }
    docs.push_back(std::move(f));
  }
  seen_ = std::move(seen);
  ownThere_ = ownThere;
  ownEtag_ = ownEtag;
  return JoinFetched(docs, std::move(problems));
}

// A write the server answers with 412 costs one attempt, and the next round loads before it
// writes. Other failures end the push at once, and Work repeats it after retrySeconds.
bool DavCloudSave::PushNow() {
  bool reload = !OwnStateKnown();
  for (int attempt = 0; attempt < limits_.attempts; ++attempt) {
    if (reload) {
      // Called before transferMutex_ is taken below, since LoadNow locks that same mutex and it is
      // not recursive.
      LoadNow();
      if (!OwnStateKnown()) {
        const std::vector<std::string> problems = Problems();
        Report(problems.empty() ? collection_ + ": this device's document could not be read"
                                : problems.front());
        return false;
      }
    }
    std::lock_guard transfer(transferMutex_);
    const Http http{*this, stopping_};
    const std::string name = DeviceName() + ".json", url = UrlOf(name), body = OwnDocument();
    // Never over a version not seen: the one last read, or none at all.
    const std::string condition = ownThere_ ? "If-Match: " + ownEtag_ : "If-None-Match: *";
    if (ownThere_ && ownEtag_.empty()) {
      reload = true;  // its version is not known: read first
      continue;
    }
    Http::Answer put = http.Send("PUT", url, &body, {condition, "Content-Type: application/json"}, 64 * 1024);
    if (put.rc == CURLE_OK && put.status == 412) {
      reload = true;  // changed since it was read: read, merge, again
      continue;
    }
    if (!put.Ok()) {
      Report(put.Problem(url));
      return false;
    }
    ownThere_ = true;
    ownEtag_ = put.etag;
    // A server need not name the new version in its answer to a PUT, so it is asked for. If it
    // stays empty, the next push reads the document before writing.
    if (ownEtag_.empty()) ownEtag_ = http.Send("HEAD", url, nullptr, {}, 0).etag;
    Report("");
    return true;
  }
  Report(collection_ + ": this device's document changed under each of " + std::to_string(limits_.attempts) +
         " writes; tried again later");
  return false;
}

// Jobs go before pushes, one per round, so a queued Load is done before a waiting push. The mutex
// is released around the transfers: Save can set its wish meanwhile, and Report can lock.
void DavCloudSave::Work() {
  std::unique_lock lock(workMutex_);
  for (;;) {
    auto ready = [this] { return stop_ || pushWanted_ || !jobs_.empty(); };
    bool woken = true;
    if (pushFailed_) {
      // False when the time ran out with nothing asked for, which is what starts a failed push
      // again without a new Save.
      woken = wake_.wait_for(lock, std::chrono::duration<double>(limits_.retrySeconds), ready);
    } else {
      wake_.wait(lock, ready);
    }
    if (stop_) break;
    // Set before the wish is cleared and under the same lock, so Flush finds no moment in which a
    // push looks finished but is still to run.
    busy_ = true;
    if (!jobs_.empty()) {
      std::function<void()> job = std::move(jobs_.front());
      jobs_.erase(jobs_.begin());
      lock.unlock();
      job();
      lock.lock();
    } else if (pushWanted_ || !woken) {
      // Cleared before the push and not after it: a Save that arrives during the transfer sets it
      // again, and its change goes out in the next round.
      pushWanted_ = false;
      lock.unlock();
      const bool ok = PushNow();
      lock.lock();
      pushFailed_ = !ok;
    }
    busy_ = false;
    idle_.notify_all();
  }
  busy_ = false;
  idle_.notify_all();
}

// Several calls before the worker gets to it become one push, which writes the document as it is
// then.
void DavCloudSave::Save() {
  {
    std::lock_guard lock(workMutex_);
    pushWanted_ = true;
  }
  wake_.notify_all();
}

// Also false when the last push failed, though nothing is waiting then; in that case it does not
// sit out the limit for the retry.
bool DavCloudSave::Flush(std::chrono::milliseconds limit) {
  std::unique_lock lock(workMutex_);
  idle_.wait_for(lock, limit, [this] { return stop_ || (!pushWanted_ && !busy_ && jobs_.empty()); });
  return !pushWanted_ && !busy_ && jobs_.empty() && !pushFailed_;
}

void DavCloudSave::Initialize(std::function<void()> onInitialized) {
  {
    std::lock_guard lock(workMutex_);
    // Goes through the queue like a load, so it finishes after the jobs queued before it.
    jobs_.push_back([this, done = std::move(onInitialized)]() mutable { Finish(std::move(done)); });
  }
  wake_.notify_all();
}

void DavCloudSave::Load(std::function<void(bool)> onLoaded) {
  {
    std::lock_guard lock(workMutex_);
    jobs_.push_back([this, done = std::move(onLoaded)]() mutable {
      const bool ok = LoadNow();
      Finish([done = std::move(done), ok] { done(ok); });
    });
  }
  wake_.notify_all();
}

// Clears the variables at once and the server later, on the worker. The job deletes the documents
// of the other devices as well, up to kMaxDocuments in one listing.
void DavCloudSave::DeleteAll() {
  ClearVariables();
  std::lock_guard lock(workMutex_);
  jobs_.push_back([this] {
    std::lock_guard transfer(transferMutex_);
    const Http http{*this, stopping_};
    static const std::string kPropfind =
        "<?xml version=\"1.0\"?><D:propfind xmlns:D=\"DAV:\"><D:prop/></D:propfind>";
    Http::Answer list = http.Send("PROPFIND", collection_, &kPropfind, {"Depth: 1"}, limits_.maxListingBytes);
    bool cut = false;
    for (const Listed& l : ParseListing(list.body, kMaxDocuments, cut))
      http.Send("DELETE", UrlOf(l.name), nullptr, {}, 0);
    // With the versions forgotten, a later load fetches whole texts, and a write before it asks
    // for "If-None-Match: *".
    seen_.clear();
    ownThere_ = false;
    ownEtag_.clear();
  });
  wake_.notify_all();
}

}  // namespace strilka
