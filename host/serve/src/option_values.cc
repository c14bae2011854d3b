/*
 * Turns options from two sources, "key=value" items of the command line and a page's JSON object,
 * into one list of entries that typed readers check and convert. An absent key counts as success
 * and leaves the caller's default untouched, and a bad value leaves its output unwritten. The
 * first error is kept and later ones are dropped, so callers can run many readers in a row and
 * look at the error once. Reading a key marks it as known, which is why NoOtherKeys has to come
 * after all the readers.
 */
#include "wfserve/option_values.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace wfserve {
namespace {

using Json = nlohmann::json;

// How much of a bad page value a message repeats.
constexpr size_t kShownValue = 40;

// Cut at a character's start, so that a message stays UTF-8 when its value was.
std::string Shown(std::string text) {
  // text[end] is the first byte to be dropped; while it is a UTF-8 continuation byte (10xxxxxx)
  // the cut moves left. With a two-byte character at bytes 39 and 40, end goes from 40 to 39 and
  // the whole character is left out.
  if (text.size() <= kShownValue) return text;
  size_t end = kShownValue;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xc0) == 0x80) --end;
  return text.substr(0, end) + "...";
}

// For the limits in messages only: %g keeps six significant digits, so 86400 prints as is, but
// 1234567 would become 1.23457e+06.
std::string Decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

// Digits only, with a '-' first: strtoll alone would take " 640", "+640" and "0x10".
bool ParsePlainInteger(const std::string& text, int64_t* out) {
  // Index of the first digit. An empty text (0 of 0) and a lone "-" (1 of 1) both fail the next
  // test.
  const size_t first = !text.empty() && text[0] == '-' ? 1 : 0;
  if (first == text.size()) return false;
  for (size_t i = first; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  // strtoll sets errno only on failure, so an old value has to be cleared first.
  // 9223372036854775808, one above the largest int64_t, then reports a range error.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  *out = value;
  return true;
}

// A plain decimal number: no space, no hexadecimal, "inf" or "nan" spellings.
bool ParsePlainNumber(const std::string& text, double* out) {
  // The filter only limits the characters; strtod judges the form. "1-2" passes it but stops at
  // the '-', so *end is not the terminator, and "1e400" overflows to infinity, which isfinite
  // rejects.
  if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (*end != '\0' || !std::isfinite(value)) return false;
  *out = value;
  return true;
}

// Splits at commas, so a value cannot contain one. On failure *out still holds the items before
// the bad one.
bool OptionValues::FromItems(const std::string& items, OptionValues* out, std::string* error) {
  *out = OptionValues();
  size_t start = 0;
  while (start < items.size()) {
    // min turns "no more commas" into the end of the text; start then becomes size + 1 and the
    // loop ends. Empty items are skipped: "a=1,,b" gives a and b.
    const size_t comma = std::min(items.find(',', start), items.size());
    const std::string item = items.substr(start, comma - start);
    start = comma + 1;
    if (item.empty()) continue;
    const size_t eq = item.find('=');
    Entry entry;
    entry.key = item.substr(0, eq);
    // Only the first '=' separates, so "a=b=c" has the text "b=c". "b" leaves text unset while
    // "b=" sets it to empty, a difference that YesNo and Text rely on.
    if (eq != std::string::npos) entry.text = item.substr(eq + 1);
    if (entry.key.empty()) {
      *error = "an item without a key: '" + item + "'";
      return false;
    }
    for (const Entry& earlier : out->entries_) {
      if (earlier.key == entry.key) {
        *error = entry.key + " is given twice";
        return false;
      }
    }
    out->entries_.push_back(std::move(entry));
  }
  return true;
}

// Anything but an object gives an empty set, as if no key had been sent, so a caller that must
// tell the two apart checks beforehand. Values are copied, and keys need no duplicate check
// because a JSON object holds each once.
OptionValues OptionValues::FromJson(const Json& object) {
  OptionValues values;
  if (!object.is_object()) return values;
  for (auto it = object.begin(); it != object.end(); ++it) {
    Entry entry;
    entry.key = it.key();
    entry.from_page = true;
    entry.json = it.value();
    values.entries_.push_back(std::move(entry));
  }
  return values;
}

// Unlike Find, this does not mark the key as known, so a key that was only asked about is still
// reported by NoOtherKeys.
bool OptionValues::Has(const std::string& key) const {
  for (const Entry& entry : entries_) {
    if (entry.key == key) return true;
  }
  return false;
}

// Marks the key even if its value turns out to be bad, so the key is not called unknown as well.
OptionValues::Entry* OptionValues::Find(const std::string& key) {
  for (Entry& entry : entries_) {
    if (entry.key == key) {
      entry.known = true;
      return &entry;
    }
  }
  return nullptr;
}

// Returns false in every case, so that a reader can end with it. The missing value is tested first
// because the other branch dereferences text.
bool OptionValues::Fail(const Entry& entry, const std::string& wants) {
  std::string text;
  if (!entry.from_page && !entry.text) {
    text = entry.key + " needs a value (" + entry.key + "=...)";
  } else {
    // By default dump throws on a string that is not valid UTF-8; the replace handler puts a
    // substitute character in, so a bad page value still gives a message.
    text = entry.key + " wants " + wants + ", got '" +
           Shown(entry.from_page ? entry.json.dump(-1, ' ', false, Json::error_handler_t::replace)
                                 : *entry.text) +
           "'";
  }
  if (error_.empty()) error_ = text;
  return false;
}

bool OptionValues::Integer(const std::string& key, int64_t min, int64_t max, int64_t* out) {
  const Entry* entry = Find(key);
  if (!entry) return true;
  const std::string wants = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
  int64_t value = 0;
  if (entry->from_page) {
    // A JSON integer beyond int64 is unsigned in nlohmann; it is out of every range here.
    if (!entry->json.is_number_integer() ||
        (entry->json.is_number_unsigned() && entry->json.get<uint64_t>() > INT64_MAX))
      return Fail(*entry, wants);
    value = entry->json.get<int64_t>();
  } else if (!entry->text || !ParsePlainInteger(*entry->text, &value)) {
    return Fail(*entry, wants);
  }
  if (value < min || value > max) return Fail(*entry, wants);
  *out = value;
  return true;
}

bool OptionValues::Integer(const std::string& key, int min, int max, int* out) {
  int64_t value = 0;
  // The wide overload also answers true for an absent key. Without this test *out would then be
  // overwritten with 0.
  if (!Has(key)) return true;
  if (!Integer(key, int64_t{min}, int64_t{max}, &value)) return false;
  *out = static_cast<int>(value);
  return true;
}

// Goes through int64_t, which holds the whole range of a 32-bit unsigned: UINT_MAX, 4294967295,
// fits.
bool OptionValues::Unsigned(const std::string& key, unsigned min, unsigned max, unsigned* out) {
  int64_t value = 0;
  if (!Has(key)) return true;
  if (!Integer(key, int64_t{min}, int64_t{max}, &value)) return false;
  *out = static_cast<unsigned>(value);
  return true;
}

bool OptionValues::Number(const std::string& key, double min, double max, double* out) {
  const Entry* entry = Find(key);
  if (!entry) return true;
  const std::string wants = "a number from " + Decimal(min) + " to " + Decimal(max);
  double value = 0;
  if (entry->from_page) {
    if (!entry->json.is_number()) return Fail(*entry, wants);
    value = entry->json.get<double>();
  } else if (!entry->text || !ParsePlainNumber(*entry->text, &value)) {
    return Fail(*entry, wants);
  }
  // Written as a negated "inside" test so that a NaN, for which both comparisons are false, is
  // refused too.
  if (!(value >= min && value <= max)) return Fail(*entry, wants);
  *out = value;
  return true;
}

// A page has to send a JSON boolean; the string "yes" is refused. On the command line a bare key
// means true, and the words are matched in lower case only.
bool OptionValues::YesNo(const std::string& key, bool* out) {
  const Entry* entry = Find(key);
  if (!entry) return true;
  const char* wants = entry->from_page ? "true or false" : "yes or no";
  if (entry->from_page) {
    if (!entry->json.is_boolean()) return Fail(*entry, wants);
    *out = entry->json.get<bool>();
    return true;
  }
  if (!entry->text) {
    *out = true;
    return true;
  }
  for (const char* word : {"1", "yes", "on", "true"}) {
    if (*entry->text == word) return *out = true, true;
  }
  for (const char* word : {"0", "no", "off", "false"}) {
    if (*entry->text == word) return *out = false, true;
  }
  if (error_.empty()) error_ = key + " wants yes or no, got '" + Shown(*entry->text) + "'";
  return false;
}

bool OptionValues::Text(const std::string& key, bool non_empty, std::string* out) {
  const Entry* entry = Find(key);
  if (!entry) return true;
  const char* wants = non_empty ? "a text that is not empty" : "a text";
  std::string value;
  if (entry->from_page) {
    if (!entry->json.is_string()) return Fail(*entry, wants);
    value = entry->json.get<std::string>();
  } else if (!entry->text) {
    return Fail(*entry, wants);
  } else {
    value = *entry->text;
  }
  // "channel=" arrives here as an empty text and fails only if non_empty is set; a bare "channel"
  // was refused above in either case.
  if (non_empty && value.empty()) return Fail(*entry, wants);
  *out = std::move(value);
  return true;
}

bool OptionValues::Size(const std::string& key, int max_side, int* width, int* height) {
  const Entry* entry = Find(key);
  if (!entry) return true;
  const std::string wants = "WIDTHxHEIGHT with each side from 1 to " + std::to_string(max_side);
  std::string text;
  if (entry->from_page) {
    if (!entry->json.is_string()) return Fail(*entry, wants);
    text = entry->json.get<std::string>();
  } else if (!entry->text) {
    return Fail(*entry, wants);
  } else {
    text = *entry->text;
  }
  // "640x360" splits at the first 'x' into 640 and 360. "640x" leaves an empty height and
  // "640x360x2" leaves "360x2", and ParsePlainInteger refuses both. Width and height are written
  // together, after all checks.
  const size_t x = text.find('x');
  int64_t w = 0, h = 0;
  if (x == std::string::npos || !ParsePlainInteger(text.substr(0, x), &w) ||
      !ParsePlainInteger(text.substr(x + 1), &h) || w < 1 || h < 1 || w > max_side || h > max_side)
    return Fail(*entry, wants);
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

bool OptionValues::IntegerList(const std::string& key, std::vector<int64_t>* out) {
  const Entry* entry = Find(key);
  if (!entry) return true;
  const char* wants = "a list of integers";
  // Lists come from pages only, as the command line already uses the comma between items. Elements
  // are collected aside, so one bad element leaves *out as it was; an empty array gives an empty
  // list.
  if (!entry->from_page || !entry->json.is_array()) return Fail(*entry, wants);
  std::vector<int64_t> values;
  for (const Json& v : entry->json) {
    if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX))
      return Fail(*entry, wants);
    values.push_back(v.get<int64_t>());
  }
  *out = std::move(values);
  return true;
}

bool OptionValues::TextList(const std::string& key, std::vector<std::string>* out) {
  const Entry* entry = Find(key);
  if (!entry) return true;
  const char* wants = "a list of texts";
  if (!entry->from_page || !entry->json.is_array()) return Fail(*entry, wants);
  std::vector<std::string> values;
  for (const Json& v : entry->json) {
    if (!v.is_string()) return Fail(*entry, wants);
    values.push_back(v.get<std::string>());
  }
  *out = std::move(values);
  return true;
}

// Find is called just for its mark: NoOtherKeys then accepts a key whose value is not read here.
void OptionValues::Skip(const std::string& key) { Find(key); }

void OptionValues::Refuse(const std::string& text) {
  if (error_.empty()) error_ = text;
}

// Reports the first unread key, but an earlier error keeps its place. The answer is true only if
// there is no error at all, including those from the readers.
bool OptionValues::NoOtherKeys(const std::string& keys) {
  for (const Entry& entry : entries_) {
    if (entry.known) continue;
    if (error_.empty()) error_ = "unknown key '" + Shown(entry.key) + "' (keys: " + keys + ")";
    return false;
  }
  return error_.empty();
}

bool ReadVideo(OptionValues& values, const VideoLimits& limits, VideoValues* video, bool* any) {
  if (any) {
    *any = false;
    // Has leaves the keys unmarked and counts a key even if its value is bad. The list has to name
    // the same keys as the readers below, or *any would miss one.
    for (const char* key : {"size", "rotation", "mirrored", "pattern", "clip", "fps"})
      *any = *any || values.Has(key);
  }
  values.Size("size", limits.max_side, &video->width, &video->height);
  values.Integer("rotation", -360, 360, &video->rotation);
  values.YesNo("mirrored", &video->mirrored);
  values.Integer("pattern", 1, 8, &video->pattern);
  values.Text("clip", true, &video->clip);
  values.Number("fps", limits.min_fps, limits.max_fps, &video->fps);
  // The readers' results are ignored on purpose: each key is read and marked even after a failure,
  // and the kept error decides. Fields with good values are filled in even when the answer is
  // false.
  return values.error().empty();
}

bool ReadUser(OptionValues& values, const VideoLimits& limits, UserValues* user) {
  ReadVideo(values, limits, &user->video);
  values.Text("channel", true, &user->channel);
  values.Unsigned("uid", 1, UINT_MAX, &user->uid);
  // Has keeps an absent key from assigning anything, while "secret=" does assign an empty text.
  if (values.Has("secret")) {
    std::string secret;
    if (values.Text("secret", false, &secret)) user->secret = secret;
  }
  values.YesNo("no-video", &user->no_video);
  // Both spellings write the same field, so when both are given this one wins.
  values.YesNo("noVideo", &user->no_video);
  // Seconds that fit the engine's milliseconds (an int) many times over.
  values.Number("join", 0, 86400, &user->join_after);
  // 86400 seconds are 86,400,000 ms, and an int reaches 2,147,483,647, about 24 times as much.
  values.Number("leave", 0, 86400, &user->leave_after);
  return values.error().empty();
}

bool ReadFail(OptionValues& values, FailValues* fail) {
  values.Text("operation", true, &fail->operation);
  values.Integer("status", INT_MIN, -1, &fail->status);
  values.Integer("times", -1, INT_MAX, &fail->times);
  return values.error().empty();
}

std::string ParseFailOption(const std::string& text, FailValues* fail) {
  const size_t comma = text.find(',');
  const std::string operation = text.substr(0, comma);
  // "status=-3" alone would otherwise be taken as the operation's name; the '=' shows that the
  // operation was left out.
  if (operation.empty() || operation.find('=') != std::string::npos)
    return "wants OPERATION[,status=N][,times=N], got '" + text + "'";
  OptionValues values;
  std::string error;
  // Without a comma, npos + 1 wraps to 0 and substr would return the whole text, so the operation
  // itself would be parsed as an item.
  if (!OptionValues::FromItems(comma == std::string::npos ? "" : text.substr(comma + 1), &values,
                               &error))
    return error;
  // Has to come before ReadFail, which knows this key and would accept it.
  if (values.Has("operation")) return "the operation comes first, without a key";
  ReadFail(values, fail);
  fail->operation = operation;
  values.NoOtherKeys("status, times");
  return values.error();
}

// Returns "" on success. After an error *user may be partly filled, so the caller should use it
// only when the result is empty.
std::string ParseUserOption(const std::string& text, const VideoLimits& limits, UserValues* user) {
  OptionValues values;
  std::string error;
  if (!OptionValues::FromItems(text, &values, &error)) return error;
  ReadUser(values, limits, user);
  values.NoOtherKeys(kUserKeys);
  return values.error();
}

}  // namespace wfserve
