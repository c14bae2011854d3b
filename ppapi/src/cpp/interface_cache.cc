/*
 * Caches one browser interface pointer per InterfaceCache, valid for one module generation.
 * Module::InternalInit advances the generation, which makes each cache ask the browser again on
 * its next Get().
 */
#include "ppapi/cpp/interface_cache.h"

#include "ppapi/cpp/module.h"

namespace pp {
namespace internal {
namespace {

std::atomic<uint32_t> g_module_generation{0};

}  // namespace

uint32_t ModuleGeneration() { return g_module_generation.load(std::memory_order_acquire); }

void StartModuleGeneration() { g_module_generation.fetch_add(1, std::memory_order_acq_rel); }

const void* InterfaceCache::Get(const char* name) {
  Module* module = Module::Get();
  if (!module) {
    return nullptr;
  }
  const uint32_t generation = ModuleGeneration();
  if (generation_.load(std::memory_order_acquire) == generation) {
    return interface_.load(std::memory_order_relaxed);
  }
  const void* answer = module->GetBrowserInterface(name);
  // Pointer first, then generation with release: a thread that sees the new generation also sees
  // its pointer. A null answer is cached too.
  interface_.store(answer, std::memory_order_relaxed);
  generation_.store(generation, std::memory_order_release);
  return answer;
}

}  // namespace internal
}  // namespace pp
