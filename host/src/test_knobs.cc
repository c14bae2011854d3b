/*
 * Lets a test steer and inspect the running host. TestKnobs finds the current host's
 * implementation when it is constructed and forwards its calls to that host's knob state, vars,
 * resources or main loop. TestKnobState keeps the offers and the records; its methods hold mu_ for
 * their whole body, and Var10Modules answers a copy, so no caller reads a container unlocked.
 */
#include "wfhost/test_knobs.h"

#include <stdexcept>

#include "host_impl.h"
#include "test_knob_state.h"

namespace wfhost {

// ---- TestKnobState ----

void TestKnobState::NoteRequest(const char* name) {
  std::lock_guard<std::mutex> lock(mu_);
  ++requests_[name];
}

int64_t TestKnobState::RequestCount(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mu_);
  // Looked up with find, because operator[] would add an entry for a name nobody asked for.
  auto it = requests_.find(name);
  return it == requests_.end() ? 0 : it->second;
}

// Only the pointer is kept, so the table must stay valid for as long as it can be handed out.
void TestKnobState::Offer(const std::string& name, const void* table) {
  std::lock_guard<std::mutex> lock(mu_);
  if (table) {
    offered_[name] = table;
  } else {
    offered_.erase(name);
  }
}

const void* TestKnobState::Offered(const char* name) const {
  std::lock_guard<std::mutex> lock(mu_);
  // With no offers this answers before find, which would build a std::string from name.
  if (offered_.empty()) return nullptr;
  auto it = offered_.find(name);
  return it == offered_.end() ? nullptr : it->second;
}

void TestKnobState::NoteVar10Module(PP_Module module) {
  std::lock_guard<std::mutex> lock(mu_);
  var10_modules_.push_back(module);
}

std::vector<PP_Module> TestKnobState::Var10Modules() const {
  std::lock_guard<std::mutex> lock(mu_);
  return var10_modules_;
}

// ---- TestKnobs ----

TestKnobs::TestKnobs(Host& host) : impl_(CurrentHostImpl()) {
  // impl_ comes from the current host and not from the argument, so the two must agree, or the
  // knobs would act on a different host than the caller named.
  if (Host::Current() != &host || !impl_) {
    throw std::logic_error("wfhost::TestKnobs: the host given is not the live Host");
  }
}

void TestKnobs::OfferInterface(const std::string& name, const void* table) {
  impl_->knobs().Offer(name, table);
}

int64_t TestKnobs::InterfaceRequestCount(const std::string& name) const {
  return impl_->knobs().RequestCount(name);
}

int64_t TestKnobs::VarRefCount(PP_Var var) const { return impl_->vars().RefCount(var); }

int64_t TestKnobs::ResourceRefCount(PP_Resource resource) const {
  return impl_->resources().RefCount(resource);
}

PP_Resource TestKnobs::CreateView(const ViewState& view) {
  return impl_->resources().Create(ResourceKind::kView, 0, view);
}

PP_Resource TestKnobs::CreateResource() {
  return impl_->resources().Create(ResourceKind::kPlain, 0);
}

std::vector<PP_Module> TestKnobs::Var10ModuleArguments() const {
  return impl_->knobs().Var10Modules();
}

int64_t TestKnobs::MainLoopTasksRun() const {
  return static_cast<int64_t>(impl_->loop().RanCount());
}

}  // namespace wfhost
