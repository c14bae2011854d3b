// Page values built from fuzz input: every type a page can send (undefined, null, bool,
// int32, double with its special values, string, array, dictionary, array buffer), nested,
// under the keys a request reads and others, with strings drawn from the protocol's own
// words as often as from raw bytes.
#ifndef WF_FUZZ_PAGE_VALUES_H_
#define WF_FUZZ_PAGE_VALUES_H_

#include <fuzzer/FuzzedDataProvider.h>

#include "wfhost/value.h"

namespace wf_fuzz {

// A value of any type, at most `depth` levels of arrays and dictionaries deep.
wfhost::Value ConsumeValue(FuzzedDataProvider& data, int depth);
// Mostly request-shaped dictionaries ("type", "command", a parameter, extra keys, each with
// a well-formed or any value), sometimes any value at all.
wfhost::Value ConsumeMessage(FuzzedDataProvider& data);

}  // namespace wf_fuzz

#endif  // WF_FUZZ_PAGE_VALUES_H_
