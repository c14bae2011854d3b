// The HTTP and WebSocket server on loopback (Boost.Beast on one network thread): the page files
// of one folder, the bridge's scripts under /_wrenfeather/, a status document, and the bridge's
// WebSocket endpoint. Requests pass request_policy.h first.
//
//   /_wrenfeather/bridge          the bridge WebSocket (one connection per element)
//   /_wrenfeather/status          JSON from ServerConfig::status (counts for tests and tools)
//   /_wrenfeather/<script>.js     the bridge and client scripts from the assets folder
//   anything else                 a file of the served folder
//
// Threads: Start and Stop on one thread (the owner's); everything else runs on the network
// thread. The sink and the callbacks are called there.
#ifndef WFSERVE_SRC_HTTP_SERVER_H_
#define WFSERVE_SRC_HTTP_SERVER_H_

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "bridge_protocol.h"
#include "connection.h"

namespace wfserve {

struct ServerState;  // shared by the listener, the sessions and Stop

struct ServerConfig {
  std::filesystem::path root;    // the served folder
  std::filesystem::path assets;  // the folder that holds the bridge and client scripts
  uint16_t port = 0;             // 0: any free port
  // What waits to be sent to one page that does not read it: 64 MiB of text beside the largest
  // picture the limits allow (one is in flight per element), so a 4096 x 4096 element streams.
  size_t max_queued_bytes = (size_t{64} << 20) + kLargestPictureBytes;
  // HTTP: the whole request, and each step of a response (a slow download goes on while it moves).
  std::chrono::milliseconds http_timeout{30000};
  // A bridge socket that has not said "create" by then is closed.
  std::chrono::milliseconds create_timeout{10000};
  size_t max_connections = 512;  // HTTP and bridge connections at once; more are closed at once
  std::function<std::string()> status;          // body of /_wrenfeather/status; any thread
  std::function<void(const std::string&)> log;  // one line about a refused request
};

class Server {
 public:
  Server(ServerConfig config, BridgeSink* sink);  // sink: not owned, must outlive Stop
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1:port and starts the network thread. Answers false with *error (the folder
  // is missing, the port is taken).
  bool Start(std::string* error);
  uint16_t port() const;
  std::string url() const;  // "http://127.0.0.1:PORT/"
  // Closes the listener and every connection (1001 "going away"), then joins the thread. Every
  // connection has had its OnClosed when this returns.
  void Stop();

 private:
  std::shared_ptr<ServerState> state_;
  std::thread thread_;
};

}  // namespace wfserve

#endif  // WFSERVE_SRC_HTTP_SERVER_H_
