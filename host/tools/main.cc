// wrenfeather-host: loads a module, embeds one element, shows it at 640x480 for a while and
// prints every console line as it comes.
//
//   wrenfeather-host [--module PATH] [--attr NAME=VALUE]... [--seconds N] [--picture FILE.png]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "program_folder.h"
#include "wfhost/host.h"

namespace {

constexpr char kUsage[] =
    "usage: wrenfeather-host [--module PATH] [--attr NAME=VALUE]... [--seconds N] [--picture FILE.png]\n"
    "  --module PATH     the module to load (default: wrenfeather.node beside this program)\n"
    "  --attr NAME=VALUE an attribute of the embedded element, repeatable\n"
    "                    (channel=wrenfeather-demo unless a channel is given)\n"
    "  --seconds N       how long to run the main loop (default 3)\n"
    "  --picture FILE    write the last presented picture as PNG before leaving\n";

struct Options {
  std::string module;
  wfhost::Attributes attributes;
  double seconds = 3.0;
  std::string picture;
};

// Answers false with *error set for a malformed command line.
bool ParseArguments(int argc, char** argv, Options* options, std::string* error) {
  bool has_channel = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = arg + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    std::string text;
    if (arg == "--module") {
      if (!value(&options->module)) return false;
    } else if (arg == "--attr") {
      if (!value(&text)) return false;
      const size_t eq = text.find('=');
      if (eq == std::string::npos || eq == 0) {
        *error = "--attr wants NAME=VALUE, got '" + text + "'";
        return false;
      }
      options->attributes.emplace_back(text.substr(0, eq), text.substr(eq + 1));
      if (text.substr(0, eq) == "channel") has_channel = true;
    } else if (arg == "--seconds") {
      if (!value(&text)) return false;
      char* end = nullptr;
      options->seconds = std::strtod(text.c_str(), &end);
      if (end == text.c_str() || *end != '\0' || !(options->seconds >= 0)) {
        *error = "--seconds wants a number of seconds, got '" + text + "'";
        return false;
      }
    } else if (arg == "--picture") {
      if (!value(&options->picture)) return false;
    } else {
      *error = "unknown argument '" + arg + "'";
      return false;
    }
  }
  if (!has_channel) options->attributes.insert(options->attributes.begin(), {"channel", "wrenfeather-demo"});
  if (options->module.empty()) options->module = ProgramFolder() + "/wrenfeather.node";
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  Options options;
  std::string error;
  if (!ParseArguments(argc, argv, &options, &error)) {
    std::fprintf(stderr, "wrenfeather-host: %s\n%s", error.c_str(), kUsage);
    return 2;
  }

  wfhost::Host host;
  std::mutex print_mutex;  // console lines may come from engine threads
  host.SetConsoleListener([&print_mutex](const wfhost::ConsoleEntry& entry) {
    std::lock_guard<std::mutex> lock(print_mutex);
    std::printf("%s %s\n", wfhost::LevelTag(entry.level), entry.text.c_str());
    std::fflush(stdout);
  });

  const wfhost::Status loaded = host.LoadModule(options.module);
  if (!loaded) {
    std::fprintf(stderr, "wrenfeather-host: %s\n", loaded.message.c_str());
    return 1;
  }
  const wfhost::CreateInstanceResult created = host.CreateInstance(options.attributes);
  if (created.instance == 0) {
    std::fprintf(stderr, "wrenfeather-host: no element: %s\n", created.error.c_str());
    return 1;
  }
  int exit_code = 0;
  if (!created.created) {
    std::fprintf(stderr, "wrenfeather-host: the module refused the element\n");
    exit_code = 3;
  } else {
    host.ChangeView(created.instance, 640, 480);
    host.RunFor(std::chrono::milliseconds(static_cast<int64_t>(options.seconds * 1000.0)));
    if (!options.picture.empty()) {
      const std::optional<wfhost::Picture> picture = host.ReadPresentedPicture(created.instance);
      if (!picture || picture->empty()) {
        std::fprintf(stderr, "wrenfeather-host: nothing was presented; no picture written\n");
      } else if (!wfhost::WritePng(*picture, options.picture, &error)) {
        std::fprintf(stderr, "wrenfeather-host: %s\n", error.c_str());
      }
    }
    host.DestroyInstance(created.instance);
  }
  host.UnloadModule();
  std::fflush(stdout);
  return exit_code;
}
