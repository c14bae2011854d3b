/*
 * Turns fuzz bytes into page values, drawing each choice, length and number from the one provider
 * the caller passes in. ConsumeMessage lays out a request key by key and turns to ConsumeValue for
 * arbitrary content, which recurses for arrays and dictionaries and takes its text and doubles
 * from two helpers. Each draw uses up input, so adding, removing or moving one changes what a
 * saved input builds. A used-up provider still answers, with the low end of a range or false, so
 * generation ends on any input.
 */
#include "page_values.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <utility>

namespace wf_fuzz {
namespace {

using wfhost::Value;

// The protocol's words, so that generated requests reach every command and its parameter.
const char* const kWords[] = {"Request",
                              "Response",
                              "request",
                              "type",
                              "command",
                              "deviceId",
                              "volume",
                              "devices",
                              "result",
                              "GetAllDevices",
                              "GetCurrentRecordingDevice",
                              "GetCurrentPlaybackDevice",
                              "GetCurrentVideoDevice",
                              "GetRecordingDeviceVolume",
                              "GetPlaybackDeviceVolume",
                              "SetCurrentRecordingDevice",
                              "SetCurrentPlaybackDevice",
                              "SetCurrentVideoDevice",
                              "SetRecordingDeviceVolume",
                              "SetPlaybackDeviceVolume",
                              "getalldevices",
                              "%s%n%x",
                              "",
                              "audioinput",
                              "label"};
const char* const kKeys[] = {"type", "command", "deviceId", "volume", "label", "", "extra"};
// The exact command names of kWords, without its miscased and junk entries, so a well-formed
// command is one of these.
const char* const kCommands[] = {"GetAllDevices",
                                 "GetCurrentRecordingDevice",
                                 "GetCurrentPlaybackDevice",
                                 "GetCurrentVideoDevice",
                                 "GetRecordingDeviceVolume",
                                 "GetPlaybackDeviceVolume",
                                 "SetCurrentRecordingDevice",
                                 "SetCurrentPlaybackDevice",
                                 "SetCurrentVideoDevice",
                                 "SetRecordingDeviceVolume",
                                 "SetPlaybackDeviceVolume"};

template <size_t N>
const char* PickWord(FuzzedDataProvider& data, const char* const (&words)[N]) {
  // N comes from the array's type, so a table can gain words without a count to update here.
  return words[data.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

std::string ConsumeText(FuzzedDataProvider& data) {
  switch (data.ConsumeIntegralInRange(0, 3)) {
    case 0:
      return PickWord(data, kWords);
    case 1: {  // a word with bytes after it, or one cut short
      std::string word = PickWord(data, kWords);
      if (data.ConsumeBool()) {
        // The bound is the word's own length, so this only shortens: "type" cut at 2 gives "ty",
        // and an empty word stays empty.
        word.resize(data.ConsumeIntegralInRange<size_t>(0, word.size()));
      } else {
        word += data.ConsumeRandomLengthString(16);
      }
      return word;
    }
    case 2:
      return data.ConsumeRandomLengthString(64);
    default:  // long text, cut at the console's line limit when it is echoed
      // One byte value repeated, so over a thousand characters cost just two bytes of input.
      return std::string(data.ConsumeIntegralInRange<size_t>(1000, 1100),
                         static_cast<char>(data.ConsumeIntegral<uint8_t>()));
  }
}

double ConsumeDouble(FuzzedDataProvider& data) {
  // NaN and the infinities need their own cases because ConsumeFloatingPoint gives finite numbers
  // only.
  switch (data.ConsumeIntegralInRange(0, 4)) {
    case 0:
      return std::numeric_limits<double>::quiet_NaN();
    case 1:
      return data.ConsumeBool() ? std::numeric_limits<double>::infinity()
                                : -std::numeric_limits<double>::infinity();
    case 2:
      // A probability of 0 gives -0.5, 0.25 gives 0, 0.75 gives 1 and 1 gives 1.5, so both ends of
      // the scale are crossed.
      return data.ConsumeProbability<double>() * 2.0 - 0.5;  // around the 0..1 scale
    case 3:
      return data.ConsumeBool() ? -0.0 : std::numeric_limits<double>::denorm_min();
    default:
      return data.ConsumeFloatingPoint<double>();
  }
}

}  // namespace

Value ConsumeValue(FuzzedDataProvider& data, int depth) {
  // With no depth left the draw stops at 6, so the two container cases must keep the highest
  // numbers for the recursion to end.
  const int kinds = depth > 0 ? 9 : 7;  // containers only while depth is left
  switch (data.ConsumeIntegralInRange(0, kinds - 1)) {
    case 0:
      return Value::Undefined();
    case 1:
      return Value::Null();
    case 2:
      return Value(data.ConsumeBool());
    case 3:
      return Value(data.ConsumeIntegral<int32_t>());
    case 4:
      return Value(ConsumeDouble(data));
    case 5:
      return Value(ConsumeText(data));
    case 6: {
      std::string bytes = data.ConsumeRandomLengthString(32);
      return Value::ArrayBuffer(Value::Bytes(bytes.begin(), bytes.end()));
    }
    case 7: {
      Value::Items items;
      const size_t count = data.ConsumeIntegralInRange<size_t>(0, 6);
      // Stops once the input is used up; otherwise the rest of the count would be filled with
      // Undefined, at each level of nesting.
      for (size_t i = 0; i < count && data.remaining_bytes() > 0; ++i) {
        items.push_back(ConsumeValue(data, depth - 1));
      }
      return Value::Array(std::move(items));
    }
    default: {
      Value::Entries entries;
      const size_t count = data.ConsumeIntegralInRange<size_t>(0, 6);
      for (size_t i = 0; i < count && data.remaining_bytes() > 0; ++i) {
        // Drawn in its own statement so that the key's bytes come before the value's. Nothing here
        // keeps a key from occurring twice.
        std::string key = data.ConsumeBool() ? PickWord(data, kKeys) : ConsumeText(data);
        entries.emplace_back(std::move(key), ConsumeValue(data, depth - 1));
      }
      return Value::Dict(std::move(entries));
    }
  }
}

Value ConsumeMessage(FuzzedDataProvider& data) {
  // One message in eight is any value at all. An empty input also draws 0 here and becomes
  // Undefined.
  if (data.ConsumeIntegralInRange(0, 7) == 0) {
    return ConsumeValue(data, 4);
  }
  Value::Entries entries;
  // Each key present or not, holding a well-formed value or anything.
  auto add = [&](const char* key, Value wellFormed) {
    // Of six outcomes one drops the key, one gives it an arbitrary value and four keep the
    // well-formed one, whose bytes are already consumed by then.
    switch (data.ConsumeIntegralInRange(0, 5)) {
      case 0:
        return;  // missing
      case 1:
        entries.emplace_back(key, ConsumeValue(data, 3));
        return;
      default:
        entries.emplace_back(key, std::move(wellFormed));
        return;
    }
  };
  add("type", Value("Request"));
  // Chosen independently of the parameters below, so a command can come with both, one or neither
  // of them.
  add("command", Value(PickWord(data, kCommands)));
  add("deviceId", Value(ConsumeText(data)));
  add("volume", Value(ConsumeDouble(data)));
  const size_t extra = data.ConsumeIntegralInRange<size_t>(0, 2);
  for (size_t i = 0; i < extra && data.remaining_bytes() > 0; ++i) {
    entries.emplace_back(ConsumeText(data), ConsumeValue(data, 3));
  }
  // Key order varies too: the dictionary keeps insertion order.
  if (entries.size() > 1 && data.ConsumeBool()) {
    // Only the ends trade places: type, command, deviceId, volume becomes volume, command,
    // deviceId, type. The size check also keeps front() and back() off an empty list.
    std::swap(entries.front(), entries.back());
  }
  return Value::Dict(std::move(entries));
}

}  // namespace wf_fuzz
