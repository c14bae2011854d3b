// The plugin's var layer (pp::Var, pp::VarArray, pp::VarDictionary) against the host's
// PPB_Var, PPB_VarArray and PPB_VarDictionary: the input is a program of operations on a few
// var slots (make, copy, assign, convert, set, get, delete, keys, length, read, detach and
// adopt). After each operation what was set reads back; after the input every reference is
// given back (no live var, no stray release) and every graph still converts to a value.
//
// A Set that would close a cycle is not made: reference counting cannot free a cycle, in a
// browser as here, so the program keeps its graphs acyclic. Graphs share nodes freely, so
// every walk visits a node once.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "page_values.h"
#include "ppapi/c/ppp.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/module.h"
#include "ppapi/cpp/module_embedder.h"
#include "ppapi/cpp/pass_ref.h"
#include "ppapi/cpp/var.h"
#include "ppapi/cpp/var_array.h"
#include "ppapi/cpp/var_dictionary.h"
#include "wfhost/host.h"

namespace {

class PlainModule : public pp::Module {
 public:
  pp::Instance* CreateInstance(PP_Instance instance) override {
    return new (std::nothrow) pp::Instance(instance);
  }
};

wfhost::Host* g_host = nullptr;  // made once; lives for the fuzzer's whole run

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "vars fuzzer: %s\n", what.c_str());
  std::abort();
}

struct Slot {
  pp::Var var;
};

bool IsContainer(const pp::Var& var) { return var.is_array() || var.is_dictionary(); }

// The values a container holds, read through the var layer itself.
std::vector<pp::Var> Children(const pp::Var& var) {
  std::vector<pp::Var> children;
  if (var.is_array()) {
    const pp::VarArray array(var);
    for (uint32_t i = 0; i < array.GetLength(); ++i) children.push_back(array.Get(i));
  } else if (var.is_dictionary()) {
    const pp::VarDictionary dictionary(var);
    const pp::VarArray keys = dictionary.GetKeys();
    for (uint32_t i = 0; i < keys.GetLength(); ++i) children.push_back(dictionary.Get(keys.Get(i)));
  }
  return children;
}

// Whether `target` is `from` or lies inside it.
bool Reaches(const pp::Var& from, const pp::Var& target) {
  if (!IsContainer(from) || !IsContainer(target)) return false;
  std::unordered_set<int64_t> seen;
  std::vector<pp::Var> stack = {from};
  while (!stack.empty()) {
    const pp::Var var = stack.back();
    stack.pop_back();
    if (var.pp_var().value.as_id == target.pp_var().value.as_id) return true;
    if (!IsContainer(var) || !seen.insert(var.pp_var().value.as_id).second) continue;
    for (pp::Var& child : Children(var)) stack.push_back(std::move(child));
  }
  return false;
}

// The number of values the graph has when shared nodes are counted each time they occur,
// as a copy into a value makes them; stops counting past `limit`.
uint64_t TreeSize(const pp::Var& var, std::unordered_map<int64_t, uint64_t>* memo, uint64_t limit) {
  if (!IsContainer(var)) return 1;
  const int64_t id = var.pp_var().value.as_id;
  const auto known = memo->find(id);
  if (known != memo->end()) return known->second;
  uint64_t size = 1;
  for (const pp::Var& child : Children(var)) {
    size += TreeSize(child, memo, limit);
    if (size > limit) break;
  }
  (*memo)[id] = size;
  return size;
}

void ExpectSame(const pp::Var& got, const pp::Var& want, const char* what) {
  if (want.is_double() && want.AsDouble() != want.AsDouble()) {
    if (!(got.is_double() && got.AsDouble() != got.AsDouble()))
      Fail(std::string(what) + ": NaN lost");
    return;
  }
  if (got != want) Fail(std::string(what) + ": read back differs");
}

void RunProgram(FuzzedDataProvider& data) {
  constexpr size_t kSlots = 6;
  std::array<Slot, kSlots> slots;
  auto slot = [&]() -> Slot& { return slots[data.ConsumeIntegralInRange<size_t>(0, kSlots - 1)]; };
  auto key = [&]() { return pp::Var(data.ConsumeRandomLengthString(12)); };

  while (data.remaining_bytes() > 0) {
    Slot& a = slot();
    Slot& b = slot();
    switch (data.ConsumeIntegralInRange(0, 17)) {
      case 0:  // a host-made graph of any value, adopted with its reference
        a.var = pp::Var(pp::PASS_REF, g_host->ValueToVar(wf_fuzz::ConsumeValue(data, 3)));
        break;
      case 1:
        a.var = pp::Var(data.ConsumeRandomLengthString(40));
        break;
      case 2:
        switch (data.ConsumeIntegralInRange(0, 4)) {
          case 0:
            a.var = pp::Var();
            break;
          case 1:
            a.var = pp::Var(pp::Var::Null());
            break;
          case 2:
            a.var = pp::Var(data.ConsumeBool());
            break;
          case 3:
            a.var = pp::Var(data.ConsumeIntegral<int32_t>());
            break;
          default:
            a.var = pp::Var(data.ConsumeFloatingPoint<double>());
            break;
        }
        break;
      case 3:
        a.var = pp::VarArray();
        break;
      case 4:
        a.var = pp::VarDictionary();
        break;
      case 5:  // copy construction and assignment, self-assignment included
        if (data.ConsumeBool()) {
          pp::Var copy(b.var);
          a.var = copy;
        } else {
          a.var = b.var;
        }
        break;
      case 6:
        if (a.var.is_array()) {
          pp::VarArray array(a.var);
          const uint32_t index = data.ConsumeIntegralInRange<uint32_t>(0, 40);
          if (Reaches(b.var, a.var)) break;
          if (!array.Set(index, b.var)) Fail("VarArray::Set refused");
          if (array.GetLength() <= index) Fail("VarArray::Set did not grow the array");
          ExpectSame(array.Get(index), b.var, "VarArray::Get");
        }
        break;
      case 7:
        if (a.var.is_array()) {
          pp::VarArray array(a.var);
          b.var = array.Get(data.ConsumeIntegralInRange<uint32_t>(0, 48));
        }
        break;
      case 8:
        if (a.var.is_array()) {
          pp::VarArray array(a.var);
          const uint32_t length = data.ConsumeIntegralInRange<uint32_t>(0, 48);
          if (!array.SetLength(length) || array.GetLength() != length) Fail("SetLength");
        }
        break;
      case 9:
        if (a.var.is_dictionary()) {
          pp::VarDictionary dictionary(a.var);
          // Keys are strings; bytes that are not UTF-8 make a null key, which is refused.
          const pp::Var k = key();
          if (Reaches(b.var, a.var)) break;
          if (dictionary.Set(k, b.var) != k.is_string()) Fail("VarDictionary::Set");
          if (!k.is_string()) break;
          if (!dictionary.HasKey(k)) Fail("VarDictionary::HasKey after Set");
          ExpectSame(dictionary.Get(k), b.var, "VarDictionary::Get");
        }
        break;
      case 10:
        if (a.var.is_dictionary()) {
          pp::VarDictionary dictionary(a.var);
          b.var = dictionary.Get(key());
        }
        break;
      case 11:
        if (a.var.is_dictionary()) {
          pp::VarDictionary dictionary(a.var);
          const pp::Var k = key();
          dictionary.Delete(k);
          if (dictionary.HasKey(k)) Fail("VarDictionary::Delete left the key");
        }
        break;
      case 12:
        if (a.var.is_dictionary()) {
          const pp::VarArray keys = pp::VarDictionary(a.var).GetKeys();
          for (uint32_t i = 0; i < keys.GetLength(); ++i) {
            if (!keys.Get(i).is_string()) Fail("a key that is not a string");
          }
          b.var = keys;
        }
        break;
      case 13: {  // conversions from any type: wrong types become null
        const bool asArray = data.ConsumeBool();
        const pp::Var converted =
            asArray ? pp::Var(pp::VarArray(b.var)) : pp::Var(pp::VarDictionary(b.var));
        const bool fits = asArray ? b.var.is_array() : b.var.is_dictionary();
        if (fits ? converted != b.var : !converted.is_null()) Fail("container conversion");
        break;
      }
      case 14:  // reads of any type answer something harmless
        static_cast<void>(a.var.AsString());
        static_cast<void>(a.var.AsDouble());
        if (a.var.is_bool()) static_cast<void>(a.var.AsBool());
        // AsInt truncates a double by plain conversion, which only an int's range defines.
        if (a.var.is_int() || (a.var.is_double() && a.var.AsDouble() > -2147483648.0 &&
                               a.var.AsDouble() < 2147483648.0)) {
          static_cast<void>(a.var.AsInt());
        }
        static_cast<void>(a.var == b.var);
        break;
      case 15: {  // the raw var leaves with its reference and comes back
        PP_Var raw = a.var.Detach();
        if (!a.var.is_undefined()) Fail("Detach left a value");
        a.var = pp::Var(pp::PASS_REF, raw);
        break;
      }
      case 16: {  // an unmanaged wrapper adds and releases nothing
        const int64_t before = g_host->LiveVarCount();
        { pp::Var borrowed(pp::Var::DONT_MANAGE, a.var.pp_var()); }
        if (g_host->LiveVarCount() != before) Fail("DONT_MANAGE changed references");
        break;
      }
      default:
        a.var = pp::Var();
        break;
    }
  }
  for (const Slot& s : slots) {
    // A copy into a value reads every node (a dead one fails it); shared nodes make copies
    // grow fast, so only graphs of modest size are copied.
    std::unordered_map<int64_t, uint64_t> memo;
    if (TreeSize(s.var, &memo, 20000) <= 20000 && !g_host->VarToValue(s.var.pp_var())) {
      Fail("a graph no longer converts");
    }
  }
}

}  // namespace

namespace pp {
Module* CreateModule() { return new (std::nothrow) PlainModule(); }
}  // namespace pp

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_host = new wfhost::Host();
  const wfhost::Status loaded = g_host->LoadModule(
      wfhost::ModuleEntryPoints{PPP_InitializeModule, PPP_GetInterface, PPP_ShutdownModule},
      "vars module");
  if (!loaded.ok) Fail(loaded.message);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int64_t before = g_host->LiveVarCount();
  RunProgram(data);
  if (g_host->LiveVarCount() != before) {
    Fail("vars alive after the program: " + std::to_string(g_host->LiveVarCount() - before));
  }
  if (g_host->StrayReferenceCount() != 0) Fail("a reference released that was not held");
  return 0;
}
