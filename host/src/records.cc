/*
 * Turns a log level into its bracketed tag, with "[log]" for a value outside the four cases.
 */
#include "wfhost/records.h"

namespace wfhost {

const char* LevelTag(PP_LogLevel level) {
  switch (level) {
    case PP_LOGLEVEL_TIP:
      return "[tip]";
    case PP_LOGLEVEL_LOG:
      return "[log]";
    case PP_LOGLEVEL_WARNING:
      return "[warning]";
    case PP_LOGLEVEL_ERROR:
      return "[error]";
  }
  return "[log]";
}

}  // namespace wfhost
