/*
 * Turns the command line into a filled Options, or into an exit status when the program is to stop
 * at once. CLI11 puts the words into raw strings held as locals of ParseOptions, which then
 * converts and checks them in a fixed order: elements before the users that borrow from them, the
 * run length before the snapshot times. Check turns an error text into a CLI11 exception, so
 * errors from the parser and from these later checks leave through the same catch. Around the
 * parse, SplitEmptyValues rewrites arguments like "--channel=" beforehand, and FailureMessage
 * words the errors with a suggestion from NearestOption.
 */
#include "options.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>

#include "snapshots.h"
#include "specs.h"
#include "wfserve/serve_command.h"

namespace wfhost_tool {
namespace {

// The channel and picture names are spelled out here as well as in kDefaultChannel and
// kDefaultPicture, so a change of either default has to be made in both places.
constexpr char kDescription[] =
    "wrenfeather-host: a headless browser host for the wrenfeather.node plugin module.\n"
    "With no options it runs a demo call: one embedded element joins the channel\n"
    "\"wrenfeather-demo\", in which a simulated remote user sends video; the module's console\n"
    "lines are printed as they come, a progress line counts frames, and at the end the plugin\n"
    "area is written to wrenfeather-demo.png (remote video upper half, local preview lower half).";

// CLI11 sees a SPEC as one opaque text and cannot list its keys in the help, so they are described
// by hand here and must be kept in step with the spec parsers.
constexpr char kFooter[] =
    "\nSPECs are comma-separated key=value items (a bare key means yes for mirrored and "
    "no-video):\n"
    "  --element  channel, secret, logging, size, scale\n"
    "             (keys left out take the values of --channel, --secret, --logging, --size, "
    "--scale)\n"
    "  --user     channel (default: the first element's), uid, size (default 320x240), rotation,\n"
    "             mirrored, pattern (1-8), clip (a .y4m file), fps, secret (default: that of the\n"
    "             first element in the channel), no-video, join (s after start), leave (s after "
    "join)\n"
    "  --camera   size (default: the video profile's 640x480), rotation, mirrored, pattern, clip, "
    "fps\n"
    "\nExamples:\n"
    "  wrenfeather-host                                    the demo call\n"
    "  wrenfeather-host --seconds 10 --snapshot 2,5        longer, with pictures at 2 s and 5 s\n"
    "  wrenfeather-host --user size=640x360,rotation=90,mirrored --user pattern=7\n"
    "  wrenfeather-host --user clip=movie.y4m --camera clip=me.y4m\n"
    "  wrenfeather-host --element channel=a --element channel=b,size=320x240 --user channel=b\n"
    "  wrenfeather-host --requests requests.json --logging off --no-picture --seconds 0\n"
    "  wrenfeather-host --module other/wrenfeather.node --engine other/libKORSURTC.so\n";

constexpr char kDefaultChannel[] = "wrenfeather-demo";
constexpr char kDefaultPicture[] = "wrenfeather-demo.png";

// Edits between two words (insertions, deletions, substitutions), for suggestions.
size_t EditDistance(const std::string& a, const std::string& b) {
  // One row of the edit table is enough: after round i, row[j] is the distance from the first i
  // letters of `a` to the first j letters of `b`. The starting row is for no letters of `a`, where
  // reaching j letters takes j insertions. Either word may be empty; the result is then the length
  // of the other.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      // The value from the previous round is saved before it is overwritten, because the next
      // column needs it as its diagonal.
      const size_t above = row[j];
      // The cheapest of three ways: drop a letter of `a`, insert one of `b`, or pair the two
      // letters, which is free when they are equal. For "--sise" and "--size" all letters pair
      // freely but the s and z, so the distance is 1.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// The long option of `app` (or of its subcommands) nearest to `word`, when it is a near miss.
std::string NearestOption(const CLI::App* app, const std::string& word) {
  std::string best;
  // A candidate must be strictly nearer than this to be taken, so 0 to 2 edits pass, and of
  // equally near options the first one met stays.
  size_t best_distance = 3;  // two edits at most
  // The value is cut off so that it does not count as edits: "--sise=320x240" is compared as
  // "--sise". Without a '=' the whole word is kept.
  const std::string name = word.substr(0, word.find('='));
  std::vector<const CLI::App*> apps = {app};
  // The filter that accepts everything is needed: without a filter CLI11 returns just the
  // subcommands that were on the command line.
  for (const CLI::App* sub : app->get_subcommands([](const CLI::App*) { return true; }))
    apps.push_back(sub);
  for (const CLI::App* each : apps) {
    for (const CLI::Option* option : each->get_options()) {
      for (const std::string& long_name : option->get_lnames()) {
        // CLI11 stores long names without their dashes, so these are put back to compare like with
        // like.
        const size_t distance = EditDistance(name, "--" + long_name);
        if (distance < best_distance) {
          best_distance = distance;
          best = "--" + long_name;
        }
      }
    }
  }
  // Empty when nothing was near enough; the caller then leaves the suggestion out.
  return best;
}

// ParseOptions registers this with CLI11, which calls it from app.exit to word an error. Leftover
// words get a text of their own, other errors keep CLI11's, and both end with the pointer to
// --help.
std::string FailureMessage(const CLI::App* app, const CLI::Error& error) {
  std::string text = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    // "--sise 320x240" reads better as the option it missed than as two stray words.
    std::vector<std::string> extras = app->remaining();
    // Each subcommand keeps the words it could not place itself, so they are gathered from there
    // too.
    for (const CLI::App* sub : app->get_subcommands([](const CLI::App*) { return true; })) {
      const std::vector<std::string> more = sub->remaining();
      extras.insert(extras.end(), more.begin(), more.end());
    }
    for (const std::string& word : extras) {
      // Stray values and a bare "--" are passed over. If no leftover word looks like a long
      // option, CLI11's own text stands.
      if (word.size() < 3 || word.compare(0, 2, "--") != 0) continue;
      const std::string nearest = NearestOption(app, word);
      // Just the first unknown option is reported: "--sise 320x240" gives "unknown option --sise;
      // did you mean --size?".
      text = "unknown option " + word.substr(0, word.find('=')) +
             (nearest.empty() ? "" : "; did you mean " + nearest + "?");
      break;
    }
  }
  return "wrenfeather-host: " + text + "\nRun 'wrenfeather-host --help' for the options.\n";
}

// "--name=" with nothing after the '=' is that option with an empty value: CLI11 alone would
// take the next word as the value (--channel= --no-picture would join "--no-picture").
std::vector<std::string> SplitEmptyValues(int argc, char** argv) {
  // The program name in argv[0] is left out, as CLI11's parse from a vector expects arguments
  // alone.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // From "--" on, words are no longer options, so the marker and all that follows are copied
    // unchanged.
    if (arg == "--") {
      args.insert(args.end(), argv + i, argv + argc);
      break;
    }
    // The first '=' must also be the last character. So "--channel=" is split, while "--attr=a="
    // is not: its value is "a=". The length test keeps out "--=", which has no name.
    if (arg.size() > 3 && arg.compare(0, 2, "--") == 0 && arg.back() == '=' &&
        arg.find('=') == arg.size() - 1) {
      args.push_back(arg.substr(0, arg.size() - 1));
      // The empty string is the value, pushed as a word of its own right after the option's name.
      args.emplace_back();
    } else {
      args.push_back(arg);
    }
  }
  return args;
}

// Bridges the parsers, which return an error text or an empty string for success, to the exception
// that ParseOptions catches. A call with a non-empty text therefore never returns, and code after
// it can rely on the check having held.
void Check(const std::string& option, const std::string& error) {
  if (!error.empty()) throw CLI::ValidationError(option, error);
}

// The secret of the first element in `channel`, or none.
std::optional<std::string> ChannelSecret(const std::vector<ElementOptions>& elements,
                                         const std::string& channel) {
  // The first match decides even if it has no secret; later elements in the same channel are not
  // asked.
  for (const ElementOptions& element : elements) {
    if (element.channel == channel) return element.secret;
  }
  return std::nullopt;
}

}  // namespace

// Fills `options` for a run, or returns run = false with the status to exit with. After a failure
// `options` may be partly filled and is not to be used. `program_folder` supplies the default
// module path.
ParseOutcome ParseOptions(int argc, char** argv, const std::string& program_folder,
                          Options* options) {
  CLI::App app{kDescription, "wrenfeather-host"};
  app.failure_message(FailureMessage);
  app.footer(kFooter);
  // The project's version (the top-level CMakeLists.txt), as the module and the client have it.
  app.set_version_flag("--version", std::string("wrenfeather-host ") + WF_PROJECT_VERSION,
                       "print the version and exit");
  app.get_formatter()->column_width(32);

  // CLI11 keeps references to these variables and writes to them during the parse, so they must
  // outlive it. Their initial values are the defaults, and have to be set before the options are
  // added, because capture_default_str copies them into the help at that moment. Numbers stay text
  // here so that their own parsers can word the errors.
  std::string module = program_folder + "/wrenfeather.node";
  std::string engine;
  std::string app_id;
  ElementOptions base;
  base.channel = kDefaultChannel;
  std::string secret;
  std::string logging = "on";
  std::string size = "640x480";
  std::string scale = "1";
  std::vector<std::string> element_specs;
  std::vector<std::string> attributes;
  std::vector<std::string> user_specs;
  bool no_user = false;
  std::string camera_spec;
  std::string seconds = "3";
  std::string picture = kDefaultPicture;
  bool no_picture = false;
  std::vector<std::string> snapshots;
  std::string requests;
  std::string colour = "auto";

  app.add_option("--module", module,
                 "the module file to load (default: wrenfeather.node beside this program)")
      ->type_name("PATH")
      ->group("Loading");
  app.add_option("--engine", engine,
                 "the engine library the module runs with (default: the libKORSURTC.so the "
                 "module finds beside itself)")
      ->type_name("PATH")
      ->group("Loading");
  app.add_option("--app-id", app_id,
                 "the appId setting the module initializes the engine with (sets "
                 "WRENFEATHER_APP_ID; default: that variable, else the build's default)")
      ->type_name("TEXT")
      ->group("Loading");

  app.add_option("--channel", base.channel, "the element's \"channel\" attribute")
      ->type_name("NAME")
      ->capture_default_str()
      ->group("Element");
  CLI::Option* secret_option =
      app.add_option("--secret", secret, "the element's \"secret\" attribute (encrypts the call)")
          ->type_name("TEXT")
          ->group("Element");
  app.add_option("--logging", logging,
                 "the element's \"logging\" attribute; \"on\" shows the module's verbose lines")
      ->type_name("TEXT")
      ->capture_default_str()
      ->group("Element");
  app.add_option("--size", size, "the element's size in view units")
      ->type_name("WxH")
      ->capture_default_str()
      ->group("Element");
  app.add_option("--scale", scale, "the view's device scale (device pixels per view unit)")
      ->type_name("F")
      ->capture_default_str()
      ->group("Element");
  // TakeAll collects the values of repeated options, and allow_extra_args(false) limits each
  // occurrence to one value, so that the vector does not swallow the words after it. No delimiter
  // is set, since the commas belong to the spec.
  app.add_option("--element", element_specs,
                 "embed an element (repeatable; without it there is one element from the "
                 "options above)")
      ->type_name("KEY=VALUE,...")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->group("Element");
  app.add_option("--attr", attributes, "one more attribute on every element (repeatable)")
      ->type_name("NAME=VALUE")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->group("Element");

  app.add_option("--user", user_specs,
                 "put a simulated remote user in a channel (repeatable; default: one user "
                 "with pattern 5 at 320x240 in the first element's channel)")
      ->type_name("KEY=VALUE,...")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->group("Simulated engine");
  app.add_flag("--no-user", no_user, "no simulated user at all")->group("Simulated engine");
  app.add_option("--camera", camera_spec, "what the engine's camera shows (the local preview)")
      ->type_name("KEY=VALUE,...")
      ->group("Simulated engine");

  app.add_option("--seconds", seconds, "how long the call runs")
      ->type_name("S")
      ->capture_default_str()
      ->group("Run and output");
  CLI::Option* picture_option =
      app.add_option("--picture", picture,
                     "the PNG of the plugin area written at the end (one file per element, "
                     "numbered from the second on)")
          ->type_name("PATH")
          ->capture_default_str()
          ->group("Run and output");
  app.add_flag("--no-picture", no_picture, "write no final picture")->group("Run and output");
  // Here the comma does separate values: "--snapshot 2,5" yields two entries, the same as giving
  // the option twice.
  app.add_option("--snapshot", snapshots,
                 "also write the picture at these times (repeatable or comma-separated), "
                 "named after --picture with the time added: wrenfeather-demo-1.5s.png")
      ->type_name("S")
      ->delimiter(',')
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->allow_extra_args(false)
      ->group("Run and output");
  app.add_option("--requests", requests,
                 "a JSON file holding an array of page messages, sent in order to the first "
                 "element; each response is printed as JSON")
      ->type_name("FILE")
      ->group("Run and output");
  app.add_option("--colour,--color", colour, "colour on the terminal")
      ->type_name("WHEN")
      ->check(CLI::IsMember({"auto", "always", "never"}))
      ->capture_default_str()
      ->group("Run and output");

  // The subcommand has its own options and its own default module path, apart from the locals
  // above.
  wfserve::ServeOptions serve_options;
  serve_options.module = program_folder + "/wrenfeather.node";
  const CLI::App* serve = wfserve::AddServeCommand(app, &serve_options);

  try {
    std::vector<std::string> args = SplitEmptyValues(argc, argv);
    std::reverse(args.begin(), args.end());  // CLI11 takes them last first
    app.parse(args);
    // Serving skips the checks below, which concern the call alone; main looks at options->serve
    // before anything else.
    if (serve->parsed()) {
      options->serve = serve_options;
      return {true, 0};
    }

    // These are checked even when every --element brings its own size and scale, since the base is
    // the starting point for each.
    Check("--size", ParseSize(size, &base.width, &base.height));
    Check("--scale", ParseScale(scale, &base.scale));
    // The count tells an option given with an empty value from one not given, which the string
    // alone cannot.
    if (secret_option->count() > 0) base.secret = secret;
    base.logging = logging;
    options->elements.clear();
    if (element_specs.empty()) {
      options->elements.push_back(base);
    }
    for (const std::string& desc : element_specs) {
      // Starting from a copy of the base lets the spec override just the keys it names.
      ElementOptions element = base;
      Check("--element '" + desc + "'", ParseElementSpec(desc, &element));
      options->elements.push_back(std::move(element));
    }
    // Size and scale can come from different options, so their product is checked after merging.
    // Each spec added one element, so index i names the right spec in the error.
    for (size_t i = 0; i < options->elements.size(); ++i) {
      const ElementOptions& element = options->elements[i];
      Check(element_specs.empty() ? std::string("--size, --scale")
                                  : "--element '" + element_specs[i] + "'",
            CheckDeviceSize(element.width, element.height, element.scale));
    }

    options->extra_attributes.clear();
    for (const std::string& attribute : attributes) {
      // The first '=' splits, so "a=b=c" is the name "a" with the value "b=c". An empty value is
      // allowed, an empty name is not.
      const size_t eq = attribute.find('=');
      if (eq == std::string::npos || eq == 0) {
        Check("--attr", "wants NAME=VALUE, got '" + attribute + "'");
      }
      options->extra_attributes.emplace_back(attribute.substr(0, eq), attribute.substr(eq + 1));
    }

    if (no_user && !user_specs.empty()) Check("--no-user", "cannot be combined with --user");
    options->users.clear();
    // The default user joins the first element's channel; an element without a channel (which
    // the module refuses) gets none.
    if (!no_user && user_specs.empty() && !options->elements.front().channel.empty())
      user_specs.push_back("");
    // The default user is an empty spec in this list, so it gets its channel and secret by the
    // same steps as a user given on the command line.
    for (const std::string& desc : user_specs) {
      UserOptions user;
      Check("--user '" + desc + "'", ParseUserSpec(desc, &user));
      if (user.channel.empty()) user.channel = options->elements.front().channel;
      // Needs the channel settled by the line before. A secret in the user's own spec wins; a user
      // in a channel without an element gets none.
      if (!user.secret) user.secret = ChannelSecret(options->elements, user.channel);
      options->users.push_back(std::move(user));
    }

    // Stays unset without a spec, which leaves the choice of picture to the engine.
    options->camera.reset();
    if (!camera_spec.empty()) {
      SourceOptions camera;
      Check("--camera '" + camera_spec + "'", ParseSourceSpec(camera_spec, &camera));
      options->camera = camera;
    }

    // Must come before the snapshots, which are measured against it.
    Check("--seconds", ParseSeconds(seconds, &options->seconds));
    options->snapshots.clear();
    for (const std::string& text : snapshots) {
      double at = 0;
      Check("--snapshot", ParseSeconds(text, &at));
      // A time equal to the end is allowed. With the default of 3 seconds, "--snapshot 3" passes
      // and "--snapshot 5" is refused unless --seconds is raised.
      if (at > options->seconds) {
        Check("--snapshot",
              "time " + text + " s is after the end of the run (--seconds " + seconds + ")");
      }
      options->snapshots.push_back(at);
    }
    // Times may be given in any order; they are handed on in ascending order, duplicates kept.
    std::sort(options->snapshots.begin(), options->snapshots.end());
    if (no_picture && picture_option->count() > 0)
      Check("--no-picture", "cannot be combined with --picture");
    // Clearing the name also takes the base for snapshot names away, so --no-picture together with
    // --snapshot ends in the error below.
    if (no_picture) picture.clear();
    if (picture.empty() && !options->snapshots.empty()) {
      Check("--snapshot", "needs a --picture path to name its files after");
    }
    if (!picture.empty() && picture.back() == '/')
      Check("--picture", "wants a file name, got a folder");
    // Told now, not after the run: a picture that could not be written.
    if (!picture.empty()) Check("--picture", CheckPicturePath(picture));
    options->picture = picture;

    if (module.empty()) Check("--module", "wants a file path");
    options->module = module;
    options->engine = engine;
    options->app_id.reset();
    // An empty --app-id counts as not given, so main leaves the environment variable as it is.
    if (!app_id.empty()) options->app_id = app_id;
    options->requests = requests;
    // The option's IsMember check has already limited the word to three, so what remains here is
    // "auto".
    options->colour = colour == "always"  ? ColourMode::kAlways
                      : colour == "never" ? ColourMode::kNever
                                          : ColourMode::kAuto;
  } catch (const CLI::ParseError& error) {
    // Despite its name, exit does not end the process: it prints the help, version or error text
    // and returns a status.
    const int status = app.exit(error);
    // CLI11 answers 0 for --help; every real error leaves with the usage status.
    return {false, status == 0 ? 0 : 2};
  }
  return {true, 0};
}

}  // namespace wfhost_tool
