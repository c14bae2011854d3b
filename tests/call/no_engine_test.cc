// An engine library that gives no engine: the built module refuses the element as it refuses
// one without a channel, silently.
#include "call_fixture.h"
#include "engine_interposer.h"

namespace calltest {
namespace {

TEST_F(CallTest, NoEngineRefusesTheElement) {
  SetRefuseEngine(true);
  const wfhost::CreateInstanceResult result =
      host_->CreateInstance({{"channel", "demo"}, {"secret", "s3cret"}, {"logging", "on"}});
  EXPECT_FALSE(result.created);
  EXPECT_EQ(EngineRequests(), 1);  // the module asked the stand-in, not the library
  EXPECT_EQ(korsurtc_engine_count(), 0);
  EXPECT_EQ(EngineCalls(), std::vector<std::string>());
  EXPECT_EQ(Console(), std::vector<Line>());
  EXPECT_EQ(host_->LiveContexts().size(), 0u);

  // The stand-in hands out the library's engine otherwise.
  SetRefuseEngine(false);
  const PP_Instance started = Start({{"channel", "demo"}});
  EXPECT_EQ(EngineRequests(), 2);
  EXPECT_EQ(korsurtc_engine_count(), 1);
  host_->DestroyInstance(started);
}

}  // namespace
}  // namespace calltest
