/*
 * Declares the "serve" subcommand and ties its options to a ServeOptions, which the parser fills
 * when the command line is read. The bindings and callbacks keep the pointer, so that object must
 * outlive the parsing. Ranges and the --user and --fail texts are checked during parsing, while
 * folders and the module are first tried when RunServe opens them.
 */
#include "wfserve/serve_command.h"

#include "wfserve/option_values.h"

namespace wfserve {

// The returned subcommand belongs to the app; the caller must not delete it.
CLI::App* AddServeCommand(CLI::App& app, ServeOptions* options) {
  CLI::App* serve = app.add_subcommand(
      "serve",
      "serve a folder of pages on http://127.0.0.1 and run each <embed "
      "type=\"application/x-wrenfeather\">\n"
      "of them as a module instance here (the page loads /_wrenfeather/wrenfeather-bridge.js);\n"
      "runs until Ctrl+C");
  serve->footer(
      "\nExamples:\n"
      "  wrenfeather-host serve                        the demo page\n"
      "  wrenfeather-host serve my-page --port 8080    your page on http://127.0.0.1:8080/\n"
      "  wrenfeather-host serve --user pattern=7 --user size=640x360,join=5,leave=10\n"
      "  wrenfeather-host serve --fail initialize,status=-101   the engine refuses the appId\n"
      "\nPages can change the simulated call too: see host/serve/README.md, \"Scenarios\".\n");
  // A name without dashes makes this positional. Left empty, it becomes "demo" below the web
  // folder in RunServe, so --web moves the default page too.
  serve->add_option("FOLDER", options->folder, "the page files (default: the demo page, web/demo)");
  // Read as a wider number first, so that 99999 is "not in range" rather than "could not convert".
  serve
      ->add_option_function<int>(
          "--port", [options](const int& port) { options->port = static_cast<uint16_t>(port); },
          "the port on 127.0.0.1; 0 picks a free one (default 0)")
      ->type_name("N")
      ->check(CLI::Range(0, 65535));
  serve
      ->add_option("--module", options->module,
                   "the module file to load (default: wrenfeather.node beside this program)")
      ->type_name("PATH");
  serve
      ->add_option("--web", options->web,
                   "where the bridge and client scripts are (default: the source tree's web/)")
      ->type_name("DIR");
  // capture_default_str copies the value held right now into the help text, so defaults must be in
  // place before this call. RunServe adds 256 connections to the number: 1024 elements allow 1280.
  serve
      ->add_option("--max-elements", options->max_elements,
                   "live elements at once; more are refused")
      ->type_name("N")
      ->check(CLI::Range(1, 1024))
      ->capture_default_str();
  serve
      ->add_option("--clips", options->clips,
                   "a folder of .y4m clips that pages may name by relative path, beside the page\n"
                   "folder")
      ->type_name("DIR");
  // The flag is the inverse of the field, hence a callback that runs only when the flag is given.
  serve->add_flag_callback(
      "--no-peer", [options] { options->simulated_peer = false; },
      "no simulated remote user in the channels the elements join");
  // Each use appends one string. No delimiter is set, so "size=640x360,join=5,leave=10" stays
  // whole for ParseUserOption to split.
  serve
      ->add_option(
          "--user", options->users,
          "a simulated remote user instead of the default one (repeatable), in the channel of the\n"
          "first element that starts, or channel=NAME; keys: uid, size=WxH, pattern (1-8), clip\n"
          "(.y4m), rotation, mirrored, fps, no-video, join and leave (seconds), secret")
      ->type_name("KEY=VALUE,...")
      ->check(CLI::Validator(
          [](std::string& text) {
            // Parsed only for its message and then dropped; an empty message means the validator
            // accepts. RunServe parses the stored text again with the same limits, so both must
            // keep using kCommandLineVideo.
            UserValues user;
            return ParseUserOption(text, kCommandLineVideo, &user);
          },
          ""));
  serve
      ->add_option("--fail", options->fails,
                   "fail an engine step (repeatable): OPERATION[,status=N][,times=N], e.g.\n"
                   "joinChannel,status=-17 (status -1 and once unless given; times=-1: every call)")
      ->type_name("OPERATION[,KEY=VALUE]...")
      ->check(CLI::Validator(
          [](std::string& text) {
            // The same trial parse: the values are dropped and the text is kept for RunServe.
            FailValues fail;
            return ParseFailOption(text, &fail);
          },
          ""));
  return serve;
}

}  // namespace wfserve
