#include "instance/call_state.h"

#include <algorithm>
#include <utility>

#include "module/main_thread.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_array.h"

namespace corvale {
namespace {

pp::Var UidOrNull(const std::optional<uint32_t>& uid) {
  return uid ? pp::Var(static_cast<double>(*uid)) : pp::Var(pp::Var::Null());
}

}  // namespace

const char* CallState::ConnectionName(Connection connection) {
  switch (connection) {
    case Connection::kConnecting:
      return "connecting";
    case Connection::kConnected:
      return "connected";
    case Connection::kInterrupted:
      return "interrupted";
    case Connection::kReconnected:
      return "reconnected";
    case Connection::kLost:
      return "lost";
    case Connection::kFailed:
      return "failed";
    case Connection::kLeft:
      return "left";
  }
  return "connecting";
}

void CallState::Start(const std::string& channel) {
  pp::AutoLock lock(mutex_);
  channel_ = channel;
  connection_ = Connection::kConnecting;
}

void CallState::Joined(uint32_t uid) {
  pp::AutoLock lock(mutex_);
  uid_ = uid;
  joined_ = true;
  connection_ = Connection::kConnected;
}

void CallState::Rejoined(uint32_t uid) {
  pp::AutoLock lock(mutex_);
  uid_ = uid;
  joined_ = true;
  connection_ = Connection::kReconnected;
}

void CallState::Left() {
  pp::AutoLock lock(mutex_);
  joined_ = false;
  connection_ = Connection::kLeft;
  // Out of the channel, nobody is in it with us.
  users_.clear();
  drawnUser_.reset();
}

void CallState::Interrupted() {
  pp::AutoLock lock(mutex_);
  connection_ = Connection::kInterrupted;
}

void CallState::Lost() {
  pp::AutoLock lock(mutex_);
  connection_ = Connection::kLost;
}

void CallState::UserJoined(uint32_t uid) {
  pp::AutoLock lock(mutex_);
  if (std::find(users_.begin(), users_.end(), uid) == users_.end()) {
    users_.push_back(uid);
  }
}

void CallState::UserOffline(uint32_t uid) {
  pp::AutoLock lock(mutex_);
  users_.erase(std::remove(users_.begin(), users_.end(), uid), users_.end());
}

void CallState::Drawn(std::optional<uint32_t> uid) {
  pp::AutoLock lock(mutex_);
  drawnUser_ = uid;
}

void CallState::Failed(CallFailure failure) {
  pp::AutoLock lock(mutex_);
  if (failure.operation == "joinChannel") {
    connection_ = Connection::kFailed;
  }
  lastFailure_ = std::move(failure);
}

pp::VarDictionary CallState::ToVar() {
  WF_DCHECK_MAIN_THREAD();
  // Copied under the lock; the vars are made outside it.
  std::string channel;
  std::optional<uint32_t> uid;
  bool joined;
  std::vector<uint32_t> users;
  std::optional<uint32_t> drawnUser;
  Connection connection;
  std::optional<CallFailure> lastFailure;
  {
    pp::AutoLock lock(mutex_);
    channel = channel_;
    uid = uid_;
    joined = joined_;
    users = users_;
    drawnUser = drawnUser_;
    connection = connection_;
    lastFailure = lastFailure_;
  }
  pp::VarDictionary state;
  state.Set("channel", channel);
  state.Set("uid", UidOrNull(uid));
  state.Set("joined", pp::Var(joined));
  pp::VarArray userList;
  for (uint32_t i = 0; i < users.size(); ++i) {
    userList.Set(i, pp::Var(static_cast<double>(users[i])));
  }
  state.Set("users", userList);
  state.Set("drawnUser", UidOrNull(drawnUser));
  state.Set("connection", ConnectionName(connection));
  if (lastFailure) {
    pp::VarDictionary failure;
    failure.Set("operation", lastFailure->operation);
    failure.Set("status", pp::Var(static_cast<double>(lastFailure->status)));
    failure.Set("description", lastFailure->description);
    state.Set("lastFailure", failure);
  } else {
    state.Set("lastFailure", pp::Var(pp::Var::Null()));
  }
  return state;
}

}  // namespace corvale
