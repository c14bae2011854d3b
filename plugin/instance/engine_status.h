// The one status check of engine operations. A negative status writes two error lines: the
// call's own text with the status, then the engine library's description of the status. The
// caller always goes on with its next step: nothing is retried or undone.
//
// Threads: any (the main thread during start-up and shutdown, an engine thread for the
// remote video binding).
#ifndef WF_PLUGIN_INSTANCE_ENGINE_STATUS_H_
#define WF_PLUGIN_INSTANCE_ENGINE_STATUS_H_

namespace corvale {

// `call` is the text of the engine call as the console line shows it, e.g.
// "engine_->leaveChannel()".
// Answers whether the status is a failure; then *description, when asked for, is the text of
// the second line (never null).
bool CheckEngineStatus(int status, const char* call, const char** description = nullptr);

// The engine library's description of a status, never null.
const char* EngineStatusDescription(int status);

}  // namespace corvale

#endif  // WF_PLUGIN_INSTANCE_ENGINE_STATUS_H_
