#include "platform/net/curl_store.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace strilka {
namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsFileUrl(const std::string& url) {
  return url.rfind("file://", 0) == 0;
}

struct Sink {
  FILE* file = nullptr;
  uint64_t received = 0;
  uint64_t maxBytes = 0;
  bool failed = false;
  bool tooLarge = false;
  const std::function<void(uint64_t, uint64_t)>* progress = nullptr;
  uint64_t reported = 0;
};

size_t Write(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // A body without a length (or longer than it said) stops at the bound, before the disk fills.
  if (n > sink->maxBytes - sink->received) {
    sink->tooLarge = true;
    return 0;
  }
  if (std::fwrite(data, 1, n, sink->file) != n) {
    sink->failed = true;
    return 0;  // the transfer stops with a write error
  }
  sink->received += n;
  return n;
}

int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
  auto* sink = static_cast<Sink*>(user);
  if (total > 0 && *sink->progress && static_cast<uint64_t>(now) > sink->reported) {
    sink->reported = static_cast<uint64_t>(now);
    (*sink->progress)(static_cast<uint64_t>(now), static_cast<uint64_t>(total));
  }
  return 0;
}

std::atomic<uint64_t> partCounter{0};

// How often a transfer looks whether it is to be given up, however quiet the line.
constexpr int kCancelCheckMs = 50;

// Runs a transfer to its end, or until `cancel` turns true (then CURLE_ABORTED_BY_CALLBACK).
CURLcode Perform(CURL* easy, const std::atomic<bool>* cancel) {
  if (!cancel) return curl_easy_perform(easy);
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  CURLcode result = CURLE_FAILED_INIT;
  if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) break;
      if (running == 0) {
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
          if (m->msg == CURLMSG_DONE) result = m->data.result;
        }
        break;
      }
      if (cancel->load()) {
        result = CURLE_ABORTED_BY_CALLBACK;
        break;
      }
      if (curl_multi_poll(multi, nullptr, 0, kCancelCheckMs, nullptr) != CURLM_OK) break;
    }
    curl_multi_remove_handle(multi, easy);
  }
  curl_multi_cleanup(multi);
  return result;
}

// One download: its easy handle, the part file its bytes go to, and whom to tell.
struct Job {
  std::string url, target, part;
  std::function<void(uint64_t, uint64_t)> progress;
  std::function<void(const DownloadEnd&)> done;
  Sink sink;
  CURL* easy = nullptr;
  char error[CURL_ERROR_SIZE] = "";
  bool retried = false;
};

// A kept connection can be stale: closed by the server meanwhile, or left with bytes a faulty answer
// sent past its length, which the next answer would begin with. A transfer that failed so on a kept
// connection is tried once more on a new one.
bool StaleConnection(CURL* easy, CURLcode rc) {
  long connects = 1;
  curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
  return connects == 0 && (rc == CURLE_UNSUPPORTED_PROTOCOL || rc == CURLE_WEIRD_SERVER_REPLY ||
                           rc == CURLE_GOT_NOTHING || rc == CURLE_RECV_ERROR || rc == CURLE_SEND_ERROR);
}

DownloadEnd Closing(const std::string& url) {
  return {false, "cannot download " + url, "the program is closing"};
}

}  // namespace

struct CurlFileStore::Engine {
  explicit Engine(const TransferLimits& l) : limits(l), multi(curl_multi_init()) {
    if (limits.parallel == 0) limits.parallel = 1;
    if (multi) curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, static_cast<long>(limits.parallel));
    thread = std::thread([this] { Run(); });
  }
  ~Engine() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    if (multi) curl_multi_wakeup(multi);
    thread.join();
    for (CURL* easy : idle)
      curl_easy_cleanup(easy);
    if (multi) curl_multi_cleanup(multi);
  }

  void Add(std::unique_ptr<Job> job) {
    {
      std::lock_guard lock(mutex);
      if (!stopping && multi) {
        waiting.push_back(std::move(job));
        job = nullptr;
      }
    }
    if (!job) {
      curl_multi_wakeup(multi);
    } else if (job->done) {
      job->done(Closing(job->url));
    }
  }

  void Run();
  // Opens the part file and hands the transfer to the multi handle; a failure ends it at once.
  std::optional<DownloadEnd> Start(Job& job);
  // The same transfer again from its first byte, on a new connection; false if it cannot be.
  bool Restart(Job& job);
  DownloadEnd Finish(Job& job, CURLcode rc);

  TransferLimits limits;
  CURLM* multi;
  std::mutex mutex;
  std::deque<std::unique_ptr<Job>> waiting;  // under `mutex`
  bool stopping = false;                     // under `mutex`
  // The transfer thread's own.
  std::vector<std::unique_ptr<Job>> running;
  std::vector<CURL*> idle;  // easy handles kept for the next transfers
  std::thread thread;
};

void CurlFileStore::Engine::Run() {
  std::vector<std::pair<std::unique_ptr<Job>, DownloadEnd>> ended;
  for (;;) {
    {
      std::lock_guard lock(mutex);
      if (stopping) break;
      while (running.size() < limits.parallel && !waiting.empty()) {
        std::unique_ptr<Job> job = std::move(waiting.front());
        waiting.pop_front();
        if (std::optional<DownloadEnd> failed = Start(*job))
          ended.emplace_back(std::move(job), *failed);
        else
          running.push_back(std::move(job));
      }
    }
    int active = 0;
    if (!running.empty()) curl_multi_perform(multi, &active);
    int left = 0;
    while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
      if (m->msg != CURLMSG_DONE) continue;
      auto it = std::find_if(running.begin(), running.end(),
                             [&](const auto& j) { return j->easy == m->easy_handle; });
      if (it == running.end()) continue;
      const CURLcode rc = m->data.result;
      Job& j = **it;
      if (!j.retried && StaleConnection(j.easy, rc) && Restart(j)) continue;
      std::unique_ptr<Job> job = std::move(*it);
      running.erase(it);
      DownloadEnd end = Finish(*job, rc);
      ended.emplace_back(std::move(job), std::move(end));
    }
    // Told with no lock held: a `done` may well ask for the next file.
    for (auto& [job, end] : ended)
      if (job->done) job->done(end);
    if (!ended.empty()) {
      ended.clear();
      continue;
    }
    curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
  }
  // Closing: what runs is given up, what waits never starts.
  for (auto& job : running) {
    curl_multi_remove_handle(multi, job->easy);
    curl_easy_cleanup(job->easy);
    std::fclose(job->sink.file);
    std::error_code ec;
    std::filesystem::remove(job->part, ec);
    if (job->done) job->done(Closing(job->url));
  }
  running.clear();
  std::deque<std::unique_ptr<Job>> never;
  {
    std::lock_guard lock(mutex);
    never.swap(waiting);
  }
  for (auto& job : never)
    if (job->done) job->done(Closing(job->url));
}

std::optional<DownloadEnd> CurlFileStore::Engine::Start(Job& job) {
  // The bytes go to a file of their own beside the target, which takes its name only when complete.
  job.part = job.target + ".part" + std::to_string(::getpid()) + "_" + std::to_string(partCounter++);
  job.sink.progress = &job.progress;
  job.sink.maxBytes = limits.maxBytes;
  job.sink.file = std::fopen(job.part.c_str(), "wb");
  if (!job.sink.file) return DownloadEnd{false, "cannot write " + job.part, std::strerror(errno)};
  if (idle.empty()) {
    job.easy = curl_easy_init();
  } else {
    job.easy = idle.back();
    idle.pop_back();
    curl_easy_reset(job.easy);
  }
  CURL* curl = job.easy;
  if (curl) {
    curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, job.error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &job.sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &job.sink);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalSeconds);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits.maxRedirects);
    // An announced length over the bound is refused before the body.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::min<uint64_t>(limits.maxBytes, INT64_MAX)));
    // A bucket is read over these alone, and a server cannot redirect a download to a local file.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  }
  if (!curl || curl_multi_add_handle(multi, curl) != CURLM_OK) {
    if (curl) curl_easy_cleanup(curl);
    job.easy = nullptr;
    std::fclose(job.sink.file);
    std::error_code ec;
    std::filesystem::remove(job.part, ec);
    return DownloadEnd{false, "cannot download " + job.url, "the transfer could not be set up"};
  }
  return std::nullopt;
}

bool CurlFileStore::Engine::Restart(Job& job) {
  job.retried = true;
  curl_multi_remove_handle(multi, job.easy);
  if (std::fflush(job.sink.file) != 0 || ::ftruncate(::fileno(job.sink.file), 0) != 0 ||
      std::fseek(job.sink.file, 0, SEEK_SET) != 0)
    return false;         // it ends as it failed
  job.sink.received = 0;  // what was reported stays: progress never goes back
  job.sink.tooLarge = job.sink.failed = false;
  job.error[0] = '\0';
  curl_easy_setopt(job.easy, CURLOPT_FRESH_CONNECT, 1L);
  return curl_multi_add_handle(multi, job.easy) == CURLM_OK;
}

DownloadEnd CurlFileStore::Engine::Finish(Job& job, CURLcode rc) {
  CURL* curl = job.easy;
  curl_multi_remove_handle(multi, curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t announced = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  idle.push_back(curl);
  job.easy = nullptr;

  const std::string& url = job.url;
  const Sink& sink = job.sink;
  DownloadEnd end{true, "", ""};
  if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    end = {false, "cannot download " + url,
           "the file is larger than " + std::to_string(limits.maxBytes) + " bytes"};
  } else if (rc != CURLE_OK) {
    end = {false, "cannot download " + url, job.error[0] ? job.error : curl_easy_strerror(rc)};
    end.unreachable = rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST ||
                      rc == CURLE_COULDNT_RESOLVE_PROXY || rc == CURLE_OPERATION_TIMEDOUT;
  } else if (!IsFileUrl(url) && status != 200) {
    end = {false, "cannot download " + url, "the server answered " + std::to_string(status)};
  } else if (announced >= 0 && sink.received != static_cast<uint64_t>(announced)) {
    end = {false, "cannot download " + url,
           std::to_string(sink.received) + " of " + std::to_string(announced) + " bytes arrived"};
  }
  // No fsync: whatever this store fetches can be fetched again, and the rename alone keeps a crash from
  // leaving a half file under the target's name (a lost file is downloaded anew).
  const bool written = std::fflush(sink.file) == 0;
  const bool closed = std::fclose(sink.file) == 0;
  if (end.ok && !(written && closed && !sink.failed))
    end = {false, "cannot write " + job.part, std::strerror(errno)};
  std::error_code ec;
  if (end.ok) {
    std::filesystem::rename(job.part, job.target, ec);
    if (ec) end = {false, "cannot write " + job.target, ec.message()};
  }
  if (!end.ok) std::filesystem::remove(job.part, ec);
  return end;
}

CurlFileStore::CurlFileStore(std::string bucket, TransferLimits limits) : bucket_(std::move(bucket)) {
  GlobalInit();
  while (!bucket_.empty() && bucket_.back() == '/')
    bucket_.pop_back();
  engine_ = std::make_unique<Engine>(limits);
}

CurlFileStore::~CurlFileStore() = default;  // the engine gives up what runs and waits

std::string CurlFileStore::Url(const std::string& path) const {
  return bucket_ + "/" + path;
}

std::string CurlFileStore::Readiness() {
  if (IsFileUrl(bucket_)) {
    std::error_code ec;
    std::filesystem::directory_iterator it(bucket_.substr(7), ec);
    return ec ? "the bucket folder " + bucket_.substr(7) + " cannot be read: " + ec.message() : "";
  }
  if (bucket_.rfind("http://", 0) == 0 || bucket_.rfind("https://", 0) == 0) return "";
  return "the bucket address " + bucket_ + " is neither file://, http:// nor https://";
}

void CurlFileStore::Download(const std::string& path, const std::string& target,
                             std::function<void(uint64_t received, uint64_t total)> progress,
                             std::function<void(const DownloadEnd&)> done) {
  auto job = std::make_unique<Job>();
  job->url = Url(path);
  job->target = target;
  job->progress = std::move(progress);
  job->done = std::move(done);
  engine_->Add(std::move(job));
}

bool CurlPostJson(const std::string& url, const std::string& body, long seconds,
                  const std::atomic<bool>* cancel) {
  GlobalInit();
  CURL* curl = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
  curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(
      curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
  const CURLcode rc = Perform(curl, cancel);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return rc == CURLE_OK && status >= 200 && status < 300;
}

bool CurlProbe::Online() {
  if (IsFileUrl(address_)) {
    std::error_code ec;
    std::filesystem::directory_iterator it(address_.substr(7), ec);
    return !ec;
  }
  GlobalInit();
  CURL* curl = curl_easy_init();
  curl_easy_setopt(curl, CURLOPT_URL, address_.c_str());
  curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds_);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  const CURLcode rc = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  return rc == CURLE_OK && status > 0 && status < 500;
}

}  // namespace strilka
