// An engine export of the test program that stands in front of the engine library's own
// createRtcEngine: while refusing, it gives no engine; otherwise it hands out the library's.
// The module binds to it because the program's symbols come first in the lookup order.
#ifndef WF_TESTS_CALL_ENGINE_INTERPOSER_H_
#define WF_TESTS_CALL_ENGINE_INTERPOSER_H_

namespace calltest {

void SetRefuseEngine(bool refuse);
// createRtcEngine calls that reached the stand-in.
int EngineRequests();

}  // namespace calltest

#endif  // WF_TESTS_CALL_ENGINE_INTERPOSER_H_
