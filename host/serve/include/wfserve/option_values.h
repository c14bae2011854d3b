// The values of options and scenario actions, read one way wherever they come from: the items
// of a command-line option ("size=640x360,mirrored,join=2", wrenfeather-host and serve) or the
// keys of an action object a page sends through the bridge ({"size":"640x360","mirrored":true}).
//
// Rules, the same for both:
//  - integers are plain decimals in range: no fraction, no exponent, no '+', no space, no
//    wrapping (a page's JSON number must be an integer in range);
//  - numbers are plain decimals (a page's: any JSON number), finite, in range;
//  - yes/no: a bare key, 1/0, yes/no, on/off, true/false (a page's: JSON true or false);
//  - every key is known, and given once;
//  - one message per bad value, naming the key: "pattern wants an integer from 1 to 8, got '9'".
//
// Threads: pure values, any thread.
#ifndef WFSERVE_OPTION_VALUES_H_
#define WFSERVE_OPTION_VALUES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace wfserve {

class OptionValues {
 public:
  // The items of a command-line value, "KEY=VALUE,..." (empty items are skipped). False with
  // *error for an item without a key or a key given twice.
  static bool FromItems(const std::string& items, OptionValues* out, std::string* error);
  // The keys of a page's JSON object (a page cannot give a key twice: JSON keeps the last).
  static OptionValues FromJson(const nlohmann::json& object);

  bool Has(const std::string& key) const;

  // Each reader leaves *out as it is when the key is absent. A bad value answers false and sets
  // error() (the first one stays). Every key read counts as known for NoOtherKeys.
  bool Integer(const std::string& key, int64_t min, int64_t max, int64_t* out);
  bool Integer(const std::string& key, int min, int max, int* out);
  bool Unsigned(const std::string& key, unsigned min, unsigned max, unsigned* out);
  bool Number(const std::string& key, double min, double max, double* out);
  bool YesNo(const std::string& key, bool* out);
  // Any text; `non_empty` refuses "".
  bool Text(const std::string& key, bool non_empty, std::string* out);
  // "WxH", each side from 1 to max_side.
  bool Size(const std::string& key, int max_side, int* width, int* height);
  // Lists come from pages only: a JSON array of integers, or of strings.
  bool IntegerList(const std::string& key, std::vector<int64_t>* out);
  bool TextList(const std::string& key, std::vector<std::string>* out);

  // Marks the key as known without reading it (the action's "do").
  void Skip(const std::string& key);
  // A value read elsewhere was bad: `text` is the message (unless one came first).
  void Refuse(const std::string& text);
  // False with error() naming the first key no reader asked for; `keys` lists the known ones.
  bool NoOtherKeys(const std::string& keys);

  const std::string& error() const { return error_; }

 private:
  struct Entry {
    std::string key;
    bool from_page = false;
    std::optional<std::string> text;  // command line: the value; none for a bare key
    nlohmann::json json;              // page: the value
    bool known = false;
  };
  Entry* Find(const std::string& key);  // marks it known
  bool Fail(const Entry& entry, const std::string& wants);

  std::vector<Entry> entries_;
  std::string error_;
};

// The plain spellings alone: "-12" and "640", "0.5" and "1e3" (no space, '+' on an integer,
// hexadecimal, "inf" or "nan").
bool ParsePlainInteger(const std::string& text, int64_t* out);
bool ParsePlainNumber(const std::string& text, double* out);

// The video keys, shared by simulated users and the camera: size, pattern, clip, rotation,
// mirrored, fps. Zero means the engine's default for that field.
struct VideoValues {
  int width = 0;
  int height = 0;
  int rotation = 0;
  bool mirrored = false;
  int pattern = 0;   // 1..8, 0: the engine's default
  std::string clip;  // a YUV4MPEG2 4:2:0 file played in a loop, instead of a pattern
  double fps = 0;
};

// How large and fast a source may be: the command line is the user's own choice, a page is
// held to less (a page must not make the host draw 8192x8192 pictures at 1000 fps).
struct VideoLimits {
  int max_side;
  double min_fps;
  double max_fps;
};
inline constexpr VideoLimits kCommandLineVideo{8192, 0.1, 1000};
inline constexpr VideoLimits kPageVideo{4096, 1, 120};

constexpr char kVideoKeys[] = "size, rotation, mirrored, pattern, clip, fps";

// Reads the video keys into *video; *any (may be null) tells whether one was given.
bool ReadVideo(OptionValues& values, const VideoLimits& limits, VideoValues* video,
               bool* any = nullptr);

// A simulated remote user: the keys of --user and of a page's "addUser".
struct UserValues {
  std::string channel;  // empty: the channel of the first element (that starts)
  unsigned uid = 0;     // 0: the engine assigns one
  VideoValues video;
  bool no_video = false;
  double join_after = 0;   // seconds after the start
  double leave_after = 0;  // seconds after joining; 0: stays
  // Unset: the secret of the first element in the same channel, so that the user is seen.
  std::optional<std::string> secret;
};

constexpr char kUserKeys[] =
    "channel, uid, size, rotation, mirrored, pattern, clip, fps, secret, no-video, join, leave";

// Reads the user's keys; "noVideo" is the page's spelling of "no-video".
bool ReadUser(OptionValues& values, const VideoLimits& limits, UserValues* user);

// An engine step made to fail: --fail OPERATION[,status=N][,times=N] and a page's "fail".
struct FailValues {
  std::string operation;
  int status = -1;  // negative: a failure
  int times = 1;    // -1: every call, 0: clears
};

bool ReadFail(OptionValues& values, FailValues* fail);
// "OPERATION[,status=N][,times=N]", every key checked: answers "" or the one message.
std::string ParseFailOption(const std::string& text, FailValues* fail);
// "KEY=VALUE,..." of --user: answers "" or the one message.
std::string ParseUserOption(const std::string& text, const VideoLimits& limits, UserValues* user);

}  // namespace wfserve

#endif  // WFSERVE_OPTION_VALUES_H_
