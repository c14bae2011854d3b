/*
 * Links page connections to module instances, one instance per connection at most. Network-side
 * events (OnOpen, OnText, OnBadFrame, OnClosed) are posted as tasks to the host's main loop, where
 * Open, Handle and End change elements_ without a lock. The way back runs through two host
 * listeners, which look up a connection by instance in routes_, guarded by routes_mu_. Pictures
 * flow separately: PicturesDue and SendPictures compare swap counts, and the page's "ack" lets the
 * next one go.
 */
#include "bridge_hub.h"

#include <utility>

#include "bridge_protocol.h"

namespace wfserve {
namespace {

constexpr uint16_t kCloseNormal = 1000;
constexpr uint16_t kClosePolicy = 1008;
constexpr uint16_t kCloseGoingAway = 1001;

// Why the module refused an element. It refuses one without a non-empty "channel" (the last
// one given counts, as in the module), and one whose engine library gave no engine.
std::string RefusalReason(const wfhost::Attributes& attributes) {
  std::string channel;
  for (const auto& attribute : attributes) {
    if (attribute.first == "channel") channel = attribute.second;
  }
  // Worked out from the attributes alone, as the host reports only that creation failed; with a
  // channel present, the engine is the cause left over.
  if (channel.empty()) return "no channel: the element needs a non-empty channel attribute";
  return "no engine: the engine library gave the module no engine";
}

}  // namespace

BridgeHub::BridgeHub(wfhost::Host& host, HubOptions options)
    : host_(host), options_(std::move(options)) {
  host_.SetConsoleListener([this](const wfhost::ConsoleEntry& entry) {
    // The console callback gets each entry first, so lines of an instance with no connection still
    // reach it.
    if (options_.console) options_.console(entry);
    if (std::shared_ptr<Connection> connection = RouteOf(entry.instance)) {
      connection->SendText(ConsoleMessage(entry.level, entry.text));
    }
  });
  host_.SetMessageListener([this](const wfhost::PostedMessage& message) {
    if (std::shared_ptr<Connection> connection = RouteOf(message.instance)) {
      connection->SendText(PageMessage(message.value));
    }
  });
}

BridgeHub::~BridgeHub() {
  // Both listeners capture this, so they must not stay installed once the hub is gone.
  host_.SetConsoleListener(nullptr);
  host_.SetMessageListener(nullptr);
}

// ---- Network thread: hand everything to the main loop, in order ----

void BridgeHub::OnOpen(ConnectionId id, std::shared_ptr<Connection> connection) {
  // The lambda is mutable so that the connection can be moved on into Open; captures are const
  // otherwise.
  host_.PostTask([this, id, connection = std::move(connection)]() mutable {
    Open(id, std::move(connection));
  });
}

void BridgeHub::OnText(ConnectionId id, std::string text) {
  host_.PostTask([this, id, text = std::move(text)] { Handle(id, text); });
}

void BridgeHub::OnBadFrame(ConnectionId id, std::string why) {
  host_.PostTask([this, id, why = std::move(why)] { ProtocolError(id, why); });
}

void BridgeHub::OnClosed(ConnectionId id, std::string why) {
  host_.PostTask([this, id, why = std::move(why)] { End(id, why); });
}

// ---- Main thread ----

void BridgeHub::Open(ConnectionId id, std::shared_ptr<Connection> connection) {
  Element element;
  element.connection = std::move(connection);
  elements_.emplace(id, std::move(element));
}

void BridgeHub::Handle(ConnectionId id, const std::string& text) {
  auto it = elements_.find(id);
  if (it == elements_.end()) return;  // ended already; the socket is closing
  // This reference dies when ProtocolError or a refused Create calls End, which erases the map
  // entry. Don't use it after either call.
  Element& element = it->second;
  // Let the connection read on whatever happens below.
  const std::shared_ptr<Connection> connection = element.connection;
  ClientMessage message;
  std::string error;
  if (!ParseClientMessage(text, &message, &error)) {
    ProtocolError(id, error);
  } else if (message.op == ClientMessage::Op::kCreate) {
    if (element.create_seen) {
      ProtocolError(id, "a second \"create\" on one connection");
    } else {
      Create(id, element, message);
    }
  } else if (!element.create_seen) {
    // Past this test the element has an instance, because a create that fails ends the element at
    // once. The branches below rely on that.
    ProtocolError(id, "the first message must be \"create\"");
  } else if (message.op == ClientMessage::Op::kView) {
    host_.ChangeView(element.instance, message.view.width, message.view.height, message.view.scale);
  } else if (message.op == ClientMessage::Op::kMessage) {
    // A module that takes no messages is not the page's protocol error: the page gets a console
    // line and the connection stays open.
    if (!host_.PostMessageToInstance(element.instance, message.value)) {
      connection->SendText(
          ConsoleMessage(PP_LOGLEVEL_ERROR, "wrenfeather-host: the module takes no page messages"));
    }
  } else if (message.op == ClientMessage::Op::kScenario) {
    // The answer may come after the element has ended: it needs nothing but the connection.
    auto answer = [connection, log = options_.log, sequence = message.sequence,
                   line = "element " + std::to_string(id) + ": scenario " + message.action](
                      bool ok, const std::string& result) {
      connection->SendText(ScenarioResultMessage(sequence, ok, result));
      if (log) log(line + (ok ? ": " + result : ": refused: " + result));
    };
    if (options_.observer == nullptr) {
      answer(false, "this host plays no scenarios (no simulated engine control; --no-peer?)");
    } else {
      options_.observer->Scenario(element.instance, element.attributes, message.action,
                                  std::move(answer));
    }
  } else if (message.op == ClientMessage::Op::kAck) {
    // An ack must name the picture last sent, and only once. After picture 4 goes out, "ack" 4
    // clears the flag; a second "ack" 4, or an "ack" 3, ends the element.
    if (!element.picture_in_flight || message.sequence != element.sequence) {
      ProtocolError(id, "\"ack\" of picture " + std::to_string(message.sequence) +
                            ", which is not in flight");
    } else {
      element.picture_in_flight = false;
    }
  }
  // Reached from every branch, also when the element has just been erased, hence the call through
  // the local copy.
  connection->MessageHandled();
}

void BridgeHub::Create(ConnectionId id, Element& element, const ClientMessage& message) {
  // Set before anything can fail, so one connection gets a single try.
  element.create_seen = true;
  // Counts live instances, not open connections: with a limit of 16 and 16 running, the next
  // create is refused before the module hears of it.
  if (element_count_.load() >= options_.max_elements) {
    const std::string reason = "the host runs at most " + std::to_string(options_.max_elements) +
                               " elements at once (--max-elements); this one gets no instance";
    element.connection->SendText(RefusedMessage(reason));
    element.connection->Close(kCloseNormal, "refused");
    End(id, "refused: " + reason);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(routes_mu_);
    // The instance number is unknown until CreateInstance returns, yet the module may log or post
    // during the call; RouteOf falls back to this connection meanwhile. The lock is released
    // before the call because the listeners take the same mutex.
    creating_ = element.connection;
  }
  const wfhost::CreateInstanceResult result = host_.CreateInstance(message.attributes);
  {
    std::lock_guard<std::mutex> lock(routes_mu_);
    // Fallback and final route change under one lock, so no lookup falls between them.
    creating_.reset();
    if (result.created) routes_[result.instance] = element.connection;
  }
  if (!result.created) {
    // Instance 0 means the host has its own error to give; a nonzero number with created false
    // means the module declined.
    const std::string reason = result.instance == 0 ? result.error
                                                    : "the module refused the element (" +
                                                          RefusalReason(message.attributes) + ")";
    element.connection->SendText(RefusedMessage(reason));
    element.connection->Close(kCloseNormal, "refused");
    End(id, "refused: " + reason);
    return;
  }
  element.instance = result.instance;
  element.attributes = message.attributes;
  ++element_count_;
  // Sent before the observer and the first view change, so the page knows its instance before
  // anything those two set off.
  element.connection->SendText(CreatedMessage(result.instance));
  Log("element " + std::to_string(id) + ": instance " + std::to_string(result.instance) +
      " created");
  if (options_.observer) options_.observer->ElementStarted(result.instance, element.attributes);
  host_.ChangeView(result.instance, message.view.width, message.view.height, message.view.scale);
}

void BridgeHub::ProtocolError(ConnectionId id, const std::string& why) {
  auto it = elements_.find(id);
  if (it == elements_.end()) return;
  it->second.connection->SendText(ErrorMessage(why));
  it->second.connection->Close(kClosePolicy, "protocol error");
  End(id, "protocol error: " + why);
}

// Ends an element once, whoever asks first. The entry leaves the map before the teardown, so a
// later call, such as the OnClosed that follows a ProtocolError, finds nothing and returns.
void BridgeHub::End(ConnectionId id, const std::string& why) {
  auto it = elements_.find(id);
  if (it == elements_.end()) return;
  Element element = std::move(it->second);
  elements_.erase(it);
  if (element.instance != 0) {
    {
      std::lock_guard<std::mutex> lock(routes_mu_);
      // Dropped before DestroyInstance, so what the module says while being destroyed is no longer
      // sent to the page.
      routes_.erase(element.instance);
    }
    host_.DestroyInstance(element.instance);
    --element_count_;
    if (options_.observer) options_.observer->ElementEnded(element.instance, element.attributes);
    Log("element " + std::to_string(id) + ": instance " + std::to_string(element.instance) +
        " destroyed (" + why + ")");
  } else {
    Log("element " + std::to_string(id) + " ended without an instance (" + why + ")");
  }
}

// Makes the same test as SendPictures without reading any pixels or changing state.
bool BridgeHub::PicturesDue() const {
  for (const auto& entry : elements_) {
    const Element& e = entry.second;
    if (e.instance != 0 && !e.picture_in_flight &&
        host_.CompletedSwapCount(e.instance) != e.swaps_shown)
      return true;
  }
  return false;
}

void BridgeHub::SendPictures() {
  for (auto& entry : elements_) {
    Element& e = entry.second;
    // At most one picture per element is unacknowledged, so a slow page delays only its own
    // pictures. If swaps_shown is 3 and the count reaches 8 before the ack, one picture is sent
    // next and swaps_shown becomes 8.
    if (e.instance == 0 || e.picture_in_flight) continue;
    const int64_t swaps = host_.CompletedSwapCount(e.instance);
    if (swaps == e.swaps_shown) continue;
    // Only the newest picture matters: whatever was presented in between is dropped.
    e.swaps_shown = swaps;
    const std::optional<wfhost::Picture> picture = host_.ReadPresentedPicture(e.instance);
    // The swap already counts as shown, so a missing or empty picture is not tried again until
    // another swap completes. The sequence number grows only for pictures sent.
    if (!picture || picture->empty()) continue;
    e.picture_in_flight = true;
    e.connection->SendBinary(PictureMessage(*picture, ++e.sequence));
  }
}

void BridgeHub::EndAll(const std::string& why) {
  while (!elements_.empty()) {
    // Copied out, and begin() fetched anew each round, because End erases the entry.
    const ConnectionId id = elements_.begin()->first;
    elements_.begin()->second.connection->Close(kCloseGoingAway, why);
    End(id, why);
  }
}

void BridgeHub::Log(const std::string& line) const {
  if (options_.log) options_.log(line);
}

// Returns a shared pointer, so the caller can send after the lock is released even if the route is
// erased meanwhile. Outside Create the fallback is null, and an unknown instance has no route.
std::shared_ptr<Connection> BridgeHub::RouteOf(PP_Instance instance) const {
  std::lock_guard<std::mutex> lock(routes_mu_);
  auto it = routes_.find(instance);
  if (it != routes_.end()) return it->second;
  return creating_;
}

}  // namespace wfserve
