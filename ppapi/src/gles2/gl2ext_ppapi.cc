/*
 * Holds the browser's OpenGL ES 2 function tables and each thread's current graphics context for
 * the GL calls. glInitializePPAPI() must fill the tables before the getters can return anything
 * but null. The tables are shared by all threads, while the context is thread-local. A change of
 * browser getter or module generation discards the stored tables before new ones are fetched.
 */
#include "ppapi/gles2/gl2ext_ppapi.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ppapi/cpp/interface_cache.h"
#include "ppapi/gles2/gles2.h"

namespace {

// Indexes both kExtensionNames and g_extensions, so the order here must match the names: kQuery is
// 5 and the query interface is entry 5. A new extension goes before kExtensionCount and needs its
// name at the same position.
enum Extension {
  kInstancedArrays,
  kFramebufferBlit,
  kFramebufferMultisample,
  kChromiumEnableFeature,
  kChromiumMapSub,
  kQuery,
  kVertexArrayObject,
  kDrawBuffers,
  kExtensionCount
};

const char* const kExtensionNames[kExtensionCount] = {
    PPB_OPENGLES2_INSTANCEDARRAYS_INTERFACE,        PPB_OPENGLES2_FRAMEBUFFERBLIT_INTERFACE,
    PPB_OPENGLES2_FRAMEBUFFERMULTISAMPLE_INTERFACE, PPB_OPENGLES2_CHROMIUMENABLEFEATURE_INTERFACE,
    PPB_OPENGLES2_CHROMIUMMAPSUB_INTERFACE,         PPB_OPENGLES2_QUERY_INTERFACE,
    PPB_OPENGLES2_VERTEXARRAYOBJECT_INTERFACE,      PPB_OPENGLES2_DRAWBUFFERS_DEV_INTERFACE,
};

// The browser's tables. Written on the main thread by glInitializePPAPI and
// glTerminatePPAPI; read by every GL call.
std::atomic<const PPB_OpenGLES2*> g_gles2{nullptr};
// Null means not fetched yet or not offered by the browser.
std::atomic<const void*> g_extensions[kExtensionCount] = {};

// Which getter and module generation filled the tables (main thread only).
PPB_GetInterface g_filled_by = nullptr;
uint32_t g_filled_generation = 0;

// Starts at 0 in each thread, so a context set on one thread is not seen on another.
thread_local PP_Resource g_current_context = 0;

void ForgetAllTables() {
  g_gles2.store(nullptr, std::memory_order_release);
  for (auto& extension : g_extensions) {
    extension.store(nullptr, std::memory_order_release);
  }
}

}  // namespace

GLboolean glInitializePPAPI(PPB_GetInterface get_browser_interface) {
  if (!get_browser_interface) {
    return GL_FALSE;
  }
  const uint32_t generation = pp::internal::ModuleGeneration();
  // g_filled_by starts as null, so the first call with a getter always gets in here. The
  // generation is compared too, because a reloaded module may be given the same getter.
  if (get_browser_interface != g_filled_by || generation != g_filled_generation) {
    ForgetAllTables();  // another module or host: its tables may differ
    g_filled_by = get_browser_interface;
    g_filled_generation = generation;
  }
  if (!g_gles2.load(std::memory_order_acquire)) {
    g_gles2.store(static_cast<const PPB_OpenGLES2*>(get_browser_interface(PPB_OPENGLES2_INTERFACE)),
                  std::memory_order_release);
  }
  for (std::size_t i = 0; i < kExtensionCount; ++i) {
    // A repeated call keeps the tables it has and asks again only for those still null.
    if (!g_extensions[i].load(std::memory_order_acquire)) {
      g_extensions[i].store(get_browser_interface(kExtensionNames[i]), std::memory_order_release);
    }
  }
  // Success depends on the core table alone; a caller must check an extension's table for null
  // before using it.
  return g_gles2.load(std::memory_order_acquire) ? GL_TRUE : GL_FALSE;
}

// Clears the core table only. Extension tables stay until glInitializePPAPI() sees another getter
// or generation.
GLboolean glTerminatePPAPI() {
  g_gles2.store(nullptr, std::memory_order_release);
  return GL_TRUE;
}

// Stores the bare handle without a reference, so the caller keeps the context alive while it is
// current.
void glSetCurrentContextPPAPI(PP_Resource context) { g_current_context = context; }

PP_Resource glGetCurrentContextPPAPI() { return g_current_context; }

const PPB_OpenGLES2* glGetInterfacePPAPI() { return g_gles2.load(std::memory_order_acquire); }

// This getter and those below return untyped pointers; the caller casts to the table type that
// belongs to the extension's name.
const void* glGetInstancedArraysInterfacePPAPI() {
  return g_extensions[kInstancedArrays].load(std::memory_order_acquire);
}
const void* glGetFramebufferBlitInterfacePPAPI() {
  return g_extensions[kFramebufferBlit].load(std::memory_order_acquire);
}
const void* glGetFramebufferMultisampleInterfacePPAPI() {
  return g_extensions[kFramebufferMultisample].load(std::memory_order_acquire);
}
const void* glGetChromiumEnableFeatureInterfacePPAPI() {
  return g_extensions[kChromiumEnableFeature].load(std::memory_order_acquire);
}
const void* glGetChromiumMapSubInterfacePPAPI() {
  return g_extensions[kChromiumMapSub].load(std::memory_order_acquire);
}
const void* glGetQueryInterfacePPAPI() {
  return g_extensions[kQuery].load(std::memory_order_acquire);
}
const void* glGetVertexArrayObjectInterfacePPAPI() {
  return g_extensions[kVertexArrayObject].load(std::memory_order_acquire);
}
const void* glGetDrawBuffersInterfacePPAPI() {
  return g_extensions[kDrawBuffers].load(std::memory_order_acquire);
}
