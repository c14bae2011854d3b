// The instance's faces that no browser-like path reaches: a module of this program wraps the
// real EngineInstance so that a refused element stays alive for page messages and view
// changes (a browser destroys it at once), and tests call the render factory directly.
#include <cstdio>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "call_fixture.h"
#include "engine_interposer.h"
#include "instance/engine_instance.h"
#include "module/wrenfeather_module.h"
#include "ppapi/c/ppp.h"
#include "ppapi/cpp/module_embedder.h"

namespace calltest {
namespace {

// The real instance, kept by the host whatever its Init answers.
class KeptInstance final : public corvale::EngineInstance {
 public:
  explicit KeptInstance(PP_Instance instance) : EngineInstance(instance), handle_(instance) {
    Registry()[handle_] = this;
  }
  ~KeptInstance() override { Registry().erase(handle_); }

  bool Init(uint32_t argc, const char* argn[], const char* argv[]) override {
    started = EngineInstance::Init(argc, argn, argv);
    return true;
  }

  static std::map<PP_Instance, KeptInstance*>& Registry() {
    static std::map<PP_Instance, KeptInstance*> registry;
    return registry;
  }

  bool started = false;

 private:
  const PP_Instance handle_;
};

class KeepingModule final : public corvale::WrenfeatherModule {
 public:
  pp::Instance* CreateInstance(PP_Instance instance) override {
    return new (std::nothrow) KeptInstance(instance);
  }
};

class SizeObserver final : public korsu::media::IVideoSizeObserver {
 public:
  void sizeChanged(int width, int height) override { sizes.emplace_back(width, height); }
  std::vector<std::pair<int, int>> sizes;
};

class InProcessTest : public CallTest {
 protected:
  wfhost::Status LoadTheModule() override {
    wfhost::ModuleEntryPoints entry;
    entry.initialize = &PPP_InitializeModule;
    entry.get_interface = &PPP_GetInterface;
    entry.shutdown = &PPP_ShutdownModule;
    return host_->LoadModule(entry, "keeping module");
  }

  KeptInstance* Kept(const wfhost::Attributes& attributes) {
    const PP_Instance instance = Start(attributes);
    KeptInstance* kept = KeptInstance::Registry()[instance];
    EXPECT_NE(kept, nullptr);
    return kept;
  }

  static korsu::media::VideoRenderContext Context(void* view,
                                                  korsu::media::IVideoSizeObserver* observer) {
    korsu::media::VideoRenderContext context{};
    context.sizeObserver = observer;
    context.view = view;
    return context;
  }
};

// A refused element posts nothing, writes nothing but its trace lines for page messages and
// view changes, and asks no engine.
TEST_F(InProcessTest, RefusedInstanceAnswersWithOneLine) {
  const struct {
    const char* name;
    bool refuseEngine;
    wfhost::Attributes attributes;
    std::vector<Line> startLines;
  } cases[] = {
      {"no channel", false, {{"logging", "on"}}, {}},
      {"no engine", true, {{"channel", "demo"}, {"logging", "on"}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host_->ClearConsoleEntries();
    SetRefuseEngine(c.refuseEngine);
    const PP_Instance instance = Start(c.attributes);
    KeptInstance* kept = KeptInstance::Registry()[instance];
    ASSERT_NE(kept, nullptr);
    EXPECT_FALSE(kept->started);
    EXPECT_EQ(Console(), c.startLines);

    host_->ClearConsoleEntries();
    for (const Value& message : {Request("GetAllDevices"), Value("junk"),
                                 Request("SetCurrentVideoDevice", {{"deviceId", "cam-1"}})}) {
      EXPECT_FALSE(Post(instance, message));
    }
    host_->ChangeView(instance, 320, 480);
    host_->RunUntilIdle();
    const Line trace = Verbose("EngineInstance::HandleMessage() called.");
    EXPECT_EQ(Console(), (std::vector<Line>{trace, trace, trace,
                                            Verbose("EngineInstance::DidChangeView() called.")}));
    EXPECT_TRUE(host_->LiveContexts().empty());  // no renderer, so no 3D context

    host_->DestroyInstance(instance);
    host_->RunUntilIdle();
    EXPECT_EQ(korsurtc_engine_count(), 0);
    EXPECT_EQ(EngineCalls(), std::vector<std::string>());
  }
  SetRefuseEngine(false);
}

// The render factory: a null or unknown view gets one error line and no proxy; the two
// markers get a proxy of their stream, whose attach answers 0, and the context is stored
// with the renderer (its size observer hears the area's size).
TEST_F(InProcessTest, RenderFactoryMapsViewsToStreams) {
  KeptInstance* instance = Kept({{"channel", "factory"}});
  ASSERT_TRUE(instance->started);
  Settle();
  host_->ClearConsoleEntries();

  SizeObserver ignored;
  EXPECT_EQ(instance->createRenderInstance(Context(nullptr, &ignored)), nullptr);
  void* const five = reinterpret_cast<void*>(static_cast<intptr_t>(5));
  EXPECT_EQ(instance->createRenderInstance(Context(five, &ignored)), nullptr);
  char unknown[128];
  std::snprintf(unknown, sizeof(unknown),
                "EngineInstance::createRenderInstance() called with unknown view: (%p)", five);
  EXPECT_EQ(Console(),
            (std::vector<Line>{
                Error("EngineInstance::createRenderInstance() failed: context.view is null."),
                Error(unknown)}));

  SizeObserver local;
  SizeObserver remote;
  korsu::media::IExternalVideoRender* localProxy =
      instance->createRenderInstance(Context(LOCAL_VIEW, &local));
  korsu::media::IExternalVideoRender* remoteProxy =
      instance->createRenderInstance(Context(REMOTE_VIEW, &remote));
  ASSERT_NE(localProxy, nullptr);
  ASSERT_NE(remoteProxy, nullptr);
  EXPECT_NE(localProxy, remoteProxy);
  EXPECT_EQ(localProxy->attach(), 0);
  EXPECT_EQ(remoteProxy->attach(), 0);

  host_->ChangeView(instance->pp_instance(), 320, 480);
  host_->RunUntilIdle();
  EXPECT_FALSE(local.sizes.empty());
  EXPECT_FALSE(remote.sizes.empty());
  EXPECT_TRUE(ignored.sizes.empty());  // the refused requests stored nothing

  localProxy->release();
  remoteProxy->release();
  host_->RunUntilIdle();
  EXPECT_EQ(host_->ThreadViolationCount(), 0);
}

// Verbose logging adds the factory's trace line before anything else it writes. The camera
// runs on a thread of its own, so its first frame's line may come at any time: only the
// factory's lines are compared.
TEST_F(InProcessTest, RenderFactoryTraceLine) {
  KeptInstance* instance = Kept({{"channel", "factory"}, {"logging", "on"}});
  Settle();
  host_->ClearConsoleEntries();
  EXPECT_EQ(instance->createRenderInstance(Context(nullptr, nullptr)), nullptr);
  std::vector<Line> factory_lines;
  for (const Line& line : Console()) {
    if (line.text.find("createRenderInstance") != std::string::npos) factory_lines.push_back(line);
  }
  EXPECT_EQ(factory_lines,
            (std::vector<Line>{
                Verbose("EngineInstance::createRenderInstance() called."),
                Error("EngineInstance::createRenderInstance() failed: context.view is null.")}));
}

// With events="on" each refused renderer request is a failed step for the page too, its
// description the console's line.
TEST_F(InProcessTest, RefusedRendererRequestsPostTheirFailure) {
  KeptInstance* instance = Kept({{"channel", "factory"}, {"events", "on"}});
  const PP_Instance handle = instance->pp_instance();
  Settle();
  host_->ClearConsoleEntries();
  host_->ClearPostedMessages();
  void* const five = reinterpret_cast<void*>(static_cast<intptr_t>(5));
  EXPECT_EQ(instance->createRenderInstance(Context(nullptr, nullptr)), nullptr);
  EXPECT_EQ(instance->createRenderInstance(Context(five, nullptr)), nullptr);
  host_->RunUntilIdle();
  const std::vector<Line> errors = ConsoleAt(PP_LOGLEVEL_ERROR);
  ASSERT_EQ(errors.size(), 2u);
  std::vector<Value> expected;
  for (const Line& line : errors) {
    expected.push_back(Value::Dict({{"type", "Event"},
                                    {"event", "failed"},
                                    {"operation", "createRenderInstance"},
                                    {"status", -1.0},
                                    {"description", line.text}}));
  }
  // Only the failures: the camera's first frame may post its own event at any time meanwhile.
  std::vector<Value> failures;
  for (const Value& message : host_->MessagesFrom(handle)) {
    if (message.Get("event").AsString() == "failed") failures.push_back(message);
  }
  EXPECT_EQ(failures, expected);
}

}  // namespace
}  // namespace calltest

namespace pp {

Module* CreateModule() { return new (std::nothrow) calltest::KeepingModule(); }

}  // namespace pp
