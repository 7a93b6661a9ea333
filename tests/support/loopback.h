#pragma once

// A test's HTTP server on a free loopback port, served from a thread of its own.

#include <httplib.h>

#include <chrono>
#include <thread>

namespace strilka::testing {

// Starts serving and returns the port once the server takes connections: a stop that came before it
// listened would go unseen, and the server would then listen for ever.
inline int ServeOnLoopback(httplib::Server& http, std::thread& thread) {
  const int port = http.bind_to_any_port("127.0.0.1");
  thread = std::thread([&http] { http.listen_after_bind(); });
  for (int i = 0; i < 5000 && !http.is_running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return port;
}

}  // namespace strilka::testing
