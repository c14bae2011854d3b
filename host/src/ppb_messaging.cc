// "PPB_Messaging;1.0" and "PPB_Messaging;1.2". PostMessage copies the value at once.
#include "host_impl.h"
#include "interfaces.h"
#include "ppapi/c/pp_errors.h"
#include "ppapi/c/ppb_messaging.h"

namespace wfhost {
namespace {

void PostMessage(PP_Instance instance, PP_Var message) {
  if (HostImpl* host = CurrentHostImpl()) host->PostMessageFromModule(instance, message);
}

// The host serves no message loops, so no handler can be given one.
int32_t RegisterMessageHandler(PP_Instance /*instance*/, void* /*user_data*/,
                               const PPP_MessageHandler_0_2* /*handler*/,
                               PP_Resource /*message_loop*/) {
  return PP_ERROR_BADRESOURCE;
}

void UnregisterMessageHandler(PP_Instance /*instance*/) {}

const PPB_Messaging_1_0 kMessaging10 = {&PostMessage};
const PPB_Messaging_1_2 kMessaging12 = {&PostMessage, &RegisterMessageHandler,
                                        &UnregisterMessageHandler};

}  // namespace

const void* MessagingInterface10() { return &kMessaging10; }
const void* MessagingInterface12() { return &kMessaging12; }

}  // namespace wfhost
