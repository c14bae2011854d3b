// Tag for constructors that adopt a reference the caller already holds.
#ifndef WF_PPAPI_CPP_PASS_REF_H_
#define WF_PPAPI_CPP_PASS_REF_H_

namespace pp {

enum PassRef { PASS_REF };

}  // namespace pp

#endif  // WF_PPAPI_CPP_PASS_REF_H_
