// The engine interfaces' vtable slots in this build (mingw-w64 GCC) against the Microsoft C++
// ABI's, as clang in that ABI calls them (msvc_offsets.inc, made from msvc_vtable_probe.cc).
// A virtual destructor laid out by GCC's rules moves every later slot by one word.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "boundary_operations.h"

namespace {

// In GCC's (Itanium) ABI a pointer to a virtual member holds 1 + the byte offset of its slot,
// and a zero adjustment for a class without bases.
template <typename Member>
long SlotOffset(Member member) {
  static_assert(sizeof(member) == 2 * sizeof(uintptr_t), "a member pointer is two words");
  uintptr_t words[2];
  std::memcpy(words, &member, sizeof words);
  if ((words[0] & 1) == 0 || words[1] != 0) return -1;  // not a virtual member of the class itself
  return static_cast<long>(words[0] - 1);
}

const std::map<std::string, long>& MicrosoftOffsets() {
  static const std::map<std::string, long> offsets = {
#include "msvc_offsets.inc"
  };
  return offsets;
}

#define WF_OFFSET(name, Interface, operation, arguments) \
  {#name "::" #operation, SlotOffset(&Interface::operation)},

TEST(VtableOffsets, EveryBoundaryOperationSitsInTheMicrosoftAbisSlot) {
  const std::map<std::string, long> ours = {WF_BOUNDARY_OPERATIONS(WF_OFFSET)};
  ASSERT_EQ(MicrosoftOffsets().size(), ours.size())
      << "the probe did not give every operation's offset";
  for (const auto& [operation, offset] : ours) {
    SCOPED_TRACE(operation);
    const auto microsoft = MicrosoftOffsets().find(operation);
    ASSERT_NE(microsoft, MicrosoftOffsets().end());
    EXPECT_EQ(offset, microsoft->second);
  }
}

TEST(VtableOffsets, TheEventHandlersFirstSlotIsTheDestructorsOnly) {
  // One word for the destructor's slot, then the events in their order.
  EXPECT_EQ(MicrosoftOffsets().at("IRtcEngineEventHandler::onChannelJoined"), 4);
  EXPECT_EQ(SlotOffset(&korsu::rtc::IRtcEngineEventHandler::deletingDestructorSlot), 0);
}

}  // namespace
