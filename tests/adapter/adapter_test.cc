// engine/adapter.h against the header of this build: what the module takes from it must agree
// with the engine's interface, whoever defined it.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/adapter.h"

namespace corvale {
namespace {

// The view markers, the module's or the header's own: the engine knows them by these bits.
TEST(EngineAdapter, ViewMarkersHaveTheEnginesBits) {
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(LOCAL_VIEW), -1);
  EXPECT_EQ(reinterpret_cast<std::intptr_t>(REMOTE_VIEW), -2);
  const engine::View local = LOCAL_VIEW;
  EXPECT_NE(local, engine::View{});
}

// The engine calls events by position and reads each argument as one word; a type the header
// chose for an argument the module does not read must still be one.
template <typename... Types>
constexpr bool AllWords() {
  return ((sizeof(Types) <= sizeof(void*)) && ...);
}
static_assert(
    AllWords<engine::VolumeInfoArray, engine::JoinedWord, engine::RejoinedWord,
             engine::LeaveChannelStats, engine::FirstLocalVideoWord, engine::RemoteDecodedWord,
             engine::SizeChangedWord, engine::FirstRemoteVideoWord, engine::UserJoinedWord,
             engine::UserOfflineWord, engine::DataChannelWord0, engine::DataChannelWord1,
             engine::DataChannelWord3, engine::DataChannelWord4, engine::FirstLocalAudioWord,
             engine::FirstRemoteAudioWord>(),
    "every event argument is one word");

}  // namespace
}  // namespace corvale
