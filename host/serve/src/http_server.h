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

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "connection.h"

namespace wfserve {

struct ServerState;  // shared by the listener, the sessions and Stop

struct ServerConfig {
  std::filesystem::path root;    // the served folder
  std::filesystem::path assets;  // the folder that holds the bridge and client scripts
  uint16_t port = 0;             // 0: any free port
  std::function<std::string()> status;         // body of /_wrenfeather/status; any thread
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
