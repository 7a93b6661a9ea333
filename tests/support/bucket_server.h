#pragma once

// The bundled bucket served over HTTP from the test process, on a free loopback port; a crossword's file
// name picks how the answer goes wrong. Every hostile answer is bounded in what it sends.

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "support/loopback.h"
#include "support/test_support.h"

namespace strilka::testing {

class BucketServer {
 public:
  // How an answer goes wrong, by the crossword's file name.
  enum class How {
    Right,
    NotFound,      // 404
    ServerError,   // 500
    Cut,           // the whole length announced, half of it sent, then the connection closed
    Stall,         // a little, then nothing for longer than a transfer may idle
    Slow,          // the whole file in small pieces, slowly
    HugeLength,    // 2 GiB announced; a few pieces sent, then the connection closed
    HugeChunked,   // no length: pieces of 64 KiB, 4 MiB of them, then the end
    Gzip,          // the file compressed, as "Content-Encoding: gzip"
    ShortLength,   // a length of half the file announced, the whole file sent
    NotCrossword,  // a web page instead of the file
    Held,          // half the file, then the rest once the test lets go (at most 20 s later)
  };

  explicit BucketServer(std::string bucket) : bucket_(std::move(bucket)) {
    http_.Get(R"(/Crosswords/(\w+)/(\w+)/(\w+)\.bytes)",
              [this](const httplib::Request& q, httplib::Response& r) { Answer(q, r); });
    http_.Get("/ping",
              [](const httplib::Request&, httplib::Response& r) { r.set_content("pong", "text/plain"); });
    port_ = ServeOnLoopback(http_, thread_);
  }
  BucketServer(const BucketServer&) = delete;
  BucketServer& operator=(const BucketServer&) = delete;
  ~BucketServer() {
    Release();
    http_.stop();
    thread_.join();
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  void Set(const std::string& name, How how) {
    std::lock_guard lock(mutex_);
    behaviour_[name] = how;
  }
  // Held answers go on to their end; a later one is held again after Hold().
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    releasedChanged_.notify_all();
  }
  void Hold() {
    std::lock_guard lock(mutex_);
    released_ = false;
  }
  int Requests(const std::string& name) {
    std::lock_guard lock(mutex_);
    return requests_[name];
  }

  // A gzip member holding `data`.
  static std::string Gzip(const std::string& data) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    std::string out(deflateBound(&z, data.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
  }

 private:
  static constexpr size_t kPiece = 64 * 1024;

  void Answer(const httplib::Request& q, httplib::Response& r) {
    const std::string name = q.matches[3];
    How how = How::Right;
    {
      std::lock_guard lock(mutex_);
      ++requests_[name];
      if (auto it = behaviour_.find(name); it != behaviour_.end()) how = it->second;
    }
    auto body =
        std::make_shared<std::string>(ReadFile(bucket_ + "/Crosswords/" + std::string(q.matches[1]) + "/" +
                                               std::string(q.matches[2]) + "/" + name + ".bytes"));
    auto pieces = std::make_shared<std::string>(kPiece, 'x');
    if (how == How::NotFound || body->empty()) {
      r.status = 404;
    } else if (how == How::ServerError) {
      r.status = 500;
    } else if (how == How::Cut) {
      r.set_content_provider(body->size(), "application/octet-stream",
                             [body](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;
                               sink.write(body->data(), body->size() / 2);
                               return true;
                             });
    } else if (how == How::Stall) {
      r.set_content_provider(body->size(), "application/octet-stream",
                             [body](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                                 return false;
                               }
                               sink.write(body->data(), 512);
                               return true;
                             });
    } else if (how == How::Slow) {
      r.set_content_provider(
          body->size(), "application/octet-stream", [body](size_t offset, size_t, httplib::DataSink& sink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            sink.write(body->data() + offset, std::min<size_t>(128, body->size() - offset));
            return true;
          });
    } else if (how == How::HugeLength) {
      r.set_content_provider(size_t{2} << 30, "application/octet-stream",
                             [pieces](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset >= 8 * kPiece) return false;
                               return sink.write(pieces->data(), pieces->size());
                             });
    } else if (how == How::HugeChunked) {
      auto sent = std::make_shared<size_t>(0);
      r.set_chunked_content_provider("application/octet-stream",
                                     [pieces, sent](size_t, httplib::DataSink& sink) {
                                       if (++*sent > 64) {
                                         sink.done();
                                         return true;
                                       }
                                       return sink.write(pieces->data(), pieces->size());
                                     });
    } else if (how == How::Gzip) {
      r.set_content(Gzip(*body), "application/octet-stream");
      r.set_header("Content-Encoding", "gzip");
    } else if (how == How::ShortLength) {
      r.set_content_provider(body->size() / 2, "application/octet-stream",
                             [body](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;
                               return sink.write(body->data(), body->size());
                             });
    } else if (how == How::Held) {
      r.set_content_provider(body->size(), "application/octet-stream",
                             [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                               const size_t half = body->size() / 2;
                               if (offset >= half) {
                                 std::unique_lock lock(mutex_);
                                 releasedChanged_.wait_for(lock, std::chrono::seconds(20),
                                                           [this] { return released_; });
                               }
                               const size_t end = offset < half ? half : body->size();
                               return sink.write(body->data() + offset, end - offset);
                             });
    } else if (how == How::NotCrossword) {
      r.set_content("<html><body>This bucket has moved.</body></html>", "text/html");
    } else {
      r.set_content(*body, "application/octet-stream");
    }
  }

  std::string bucket_;
  httplib::Server http_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::map<std::string, How> behaviour_;
  std::map<std::string, int> requests_;
  std::condition_variable releasedChanged_;
  bool released_ = false;
};

}  // namespace strilka::testing
