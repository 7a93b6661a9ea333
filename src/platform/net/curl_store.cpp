#include "platform/net/curl_store.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/services/tasks.h"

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

}  // namespace

CurlFileStore::CurlFileStore(std::string bucket, TransferLimits limits)
    : bucket_(std::move(bucket)), limits_(limits), workers_(std::make_unique<WorkerPool>(limits.parallel)) {
  GlobalInit();
  while (!bucket_.empty() && bucket_.back() == '/')
    bucket_.pop_back();
}

CurlFileStore::~CurlFileStore() {
  stopping_ = true;
  workers_.reset();  // returns once each running transfer has seen the flag
}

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
  workers_->Submit([this, url = Url(path), target, progress = std::move(progress), done = std::move(done)] {
    DownloadEnd end = stopping_ ? DownloadEnd{false, "cannot download " + url, "the program is closing"}
                                : Transfer(url, target, progress);
    if (done) done(end);
  });
}

DownloadEnd CurlFileStore::Transfer(const std::string& url, const std::string& target,
                                    const std::function<void(uint64_t, uint64_t)>& progress) const {
  // The bytes go to a file of their own beside the target, which takes its name only when complete.
  const std::string part =
      target + ".part" + std::to_string(::getpid()) + "_" + std::to_string(partCounter++);
  Sink sink;
  sink.progress = &progress;
  sink.maxBytes = limits_.maxBytes;
  sink.file = std::fopen(part.c_str(), "wb");
  if (!sink.file) return {false, "cannot write " + part, std::strerror(errno)};

  CURL* curl = curl_easy_init();
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Write);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits_.connectSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits_.lowSpeedSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits_.totalSeconds);
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, limits_.maxRedirects);
  // An announced length over the bound is refused before the body.
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                   static_cast<curl_off_t>(std::min<uint64_t>(limits_.maxBytes, INT64_MAX)));
  // A bucket is read over these alone, and a server cannot redirect a download to a local file.
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  const CURLcode rc = Perform(curl, &stopping_);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_off_t announced = -1;
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
  curl_easy_cleanup(curl);

  DownloadEnd end{true, "", ""};
  if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    end = {false, "cannot download " + url,
           "the file is larger than " + std::to_string(limits_.maxBytes) + " bytes"};
  } else if (rc == CURLE_ABORTED_BY_CALLBACK && stopping_) {
    end = {false, "cannot download " + url, "the program is closing"};
  } else if (rc != CURLE_OK) {
    end = {false, "cannot download " + url, error[0] ? error : curl_easy_strerror(rc)};
  } else if (!IsFileUrl(url) && status != 200) {
    end = {false, "cannot download " + url, "the server answered " + std::to_string(status)};
  } else if (announced >= 0 && sink.received != static_cast<uint64_t>(announced)) {
    end = {false, "cannot download " + url,
           std::to_string(sink.received) + " of " + std::to_string(announced) + " bytes arrived"};
  }
  // On disk before it takes the target's name, so that a crash never leaves a half file there.
  const bool written = std::fflush(sink.file) == 0 && ::fsync(::fileno(sink.file)) == 0;
  const bool closed = std::fclose(sink.file) == 0;
  if (end.ok && !(written && closed && !sink.failed))
    end = {false, "cannot write " + part, std::strerror(errno)};
  std::error_code ec;
  if (end.ok) {
    std::filesystem::rename(part, target, ec);
    if (ec) end = {false, "cannot write " + target, ec.message()};
  }
  if (!end.ok) std::filesystem::remove(part, ec);
  return end;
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
