// The one status check of engine operations. A negative status writes two error lines: the
// call's own text with the status, then the engine library's description of the status. The
// caller always goes on with its next step: nothing is retried, undone or reported further.
//
// Threads: any (the main thread during start-up and shutdown, an engine thread for the
// remote video binding).
#ifndef WF_PLUGIN_INSTANCE_ENGINE_STATUS_H_
#define WF_PLUGIN_INSTANCE_ENGINE_STATUS_H_

namespace corvale {

// `call` is the text of the engine call as the console line shows it, e.g.
// "engine_->leaveChannel()".
void CheckEngineStatus(int status, const char* call);

}  // namespace corvale

#endif  // WF_PLUGIN_INSTANCE_ENGINE_STATUS_H_
