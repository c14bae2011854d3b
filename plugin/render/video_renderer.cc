// VideoRenderer: lifetime, the 3D context, drawing, buffer swaps and context loss.
#include "plugin/render/video_renderer.h"

#include <new>

#include "plugin/logging/logging.h"
#include "plugin/module/main_thread.h"
#include "plugin/render/color_matrix.h"
#include "ppapi/c/pp_graphics_3d.h"
#include "ppapi/cpp/completion_callback.h"
#include "ppapi/cpp/instance.h"
#include "ppapi/cpp/instance_handle.h"
#include "ppapi/cpp/module.h"
#include "ppapi/gles2/gl2ext_ppapi.h"
#include "ppapi/gles2/gles2.h"

namespace corvale {
namespace {

// Colour depth only: no alpha, depth, stencil or multisampling. The buffers get their size
// from ResizeBuffers.
const int32_t kContextAttributes[] = {
    PP_GRAPHICS3DATTRIB_ALPHA_SIZE,     0,
    PP_GRAPHICS3DATTRIB_BLUE_SIZE,      8,
    PP_GRAPHICS3DATTRIB_GREEN_SIZE,     8,
    PP_GRAPHICS3DATTRIB_RED_SIZE,       8,
    PP_GRAPHICS3DATTRIB_DEPTH_SIZE,     0,
    PP_GRAPHICS3DATTRIB_STENCIL_SIZE,   0,
    PP_GRAPHICS3DATTRIB_SAMPLES,        0,
    PP_GRAPHICS3DATTRIB_SAMPLE_BUFFERS, 0,
    PP_GRAPHICS3DATTRIB_NONE,
};

// The quad as a triangle strip: (top-right, top-left, bottom-right) and
// (top-left, bottom-right, bottom-left). Passed from client memory on every draw.
const GLubyte kQuadIndices[4] = {1, 0, 3, 2};

}  // namespace

void VideoRenderer::MainThreadDelete::DeleteOnMainThread(void* renderer, int32_t /*result*/) {
  WF_DCHECK_MAIN_THREAD();
  delete static_cast<VideoRenderer*>(renderer);
}

void VideoRenderer::MainThreadDelete::operator()(VideoRenderer* renderer) const {
  pp::Module* module = pp::Module::Get();
  if (!module || !module->core() || module->core()->IsMainThread()) {
    delete renderer;
    return;
  }
  // The renderer frees browser graphics resources and ends its callback factory, both of
  // which belong to the main thread.
  module->core()->CallOnMainThread(0, pp::CompletionCallback(&DeleteOnMainThread, renderer), 0);
}

std::shared_ptr<VideoRenderer> VideoRenderer::Create(pp::Instance* instance) {
  return CreateWithShaders(instance, ShaderSources());
}

std::shared_ptr<VideoRenderer> VideoRenderer::CreateWithShaders(pp::Instance* instance,
                                                                const ShaderSources& shaders) {
  WF_DCHECK_MAIN_THREAD();
  return std::shared_ptr<VideoRenderer>(new VideoRenderer(instance, shaders),
                                        MainThreadDelete());
}

VideoRenderer::VideoRenderer(pp::Instance* instance, const ShaderSources& shaders)
    : pp::Graphics3DClient(instance),
      callbackFactory_(this),
      instance_(instance),
      shaders_(shaders) {
  pp::Module* module = pp::Module::Get();
  glAvailable_ = module && glInitializePPAPI(module->get_browser_interface()) == GL_TRUE;
  if (!glAvailable_) {
    LogError("initialize GL PPAPI failed!");
  }
}

VideoRenderer::~VideoRenderer() {
  WF_DCHECK_MAIN_THREAD();
  if (localFrame_.frame) {
    localFrame_.frame->release();
  }
  if (remoteFrame_.frame) {
    remoteFrame_.frame->release();
  }
  if (program_ != 0 && MakeContextCurrent()) {
    glDeleteProgram(program_);
  }
  // The members end in reverse order: the two backlogs (copies still waiting are released),
  // callbackFactory_ (queued callbacks become no-ops),
  // graphics_ (textures go with the context), contextMutex_, then the stored contexts of
  // remoteStream_ and localStream_; the Graphics3DClient base unregisters last.
}

bool VideoRenderer::MakeContextCurrent() {
  if (!glAvailable_) {
    return false;
  }
  glSetCurrentContextPPAPI(graphics_ ? graphics_->pp_resource() : 0);
  return true;
}

void VideoRenderer::InitGL() {
  LogVerbose("VideoRenderer::InitGL() called.");
  if (!glAvailable_) {
    return;  // no GL interface: no context is made, nothing could draw into it
  }
  swapPending_ = false;
  ++contextGeneration_;  // a swap still pending on the old context ends with it
  std::unique_ptr<pp::Graphics3D> previous = std::move(graphics_);
  graphics_ = std::make_unique<pp::Graphics3D>(pp::InstanceHandle(instance_), kContextAttributes);
  previous.reset();
  // The old context's textures died with it. Their names mean nothing (or another texture)
  // in the new one, so CreateTextures must not delete them there.
  for (StreamState* state : {&localStream_, &remoteStream_}) {
    state->yTexture = state->uTexture = state->vTexture = 0;
  }
  glSetCurrentContextPPAPI(graphics_->pp_resource());
  SetUploadPixelStore();
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (instance_->BindGraphics(*graphics_)) {
    BuildShaderProgram();
  } else {
    LogError("Unable to bind 3D context.");
    graphics_.reset();
    glSetCurrentContextPPAPI(0);
  }
}

void VideoRenderer::Render() {
  if (!graphics_) {
    return;
  }
  // Called only from main-thread entries that made the context current already.
  swapPending_ = true;
  redrawPending_ = false;
  glClear(GL_COLOR_BUFFER_BIT);
  for (StreamIndex stream : {LOCAL_STREAM, REMOTE_STREAM}) {
    const StreamState& state = StreamOf(stream);
    if (state.yTexture == 0) {
      continue;
    }
    glUseProgram(program_);
    glUniform1i(glGetUniformLocation(program_, "y_texture"), state.textureUnit);
    glUniform1i(glGetUniformLocation(program_, "u_texture"), state.textureUnit + 1);
    glUniform1i(glGetUniformLocation(program_, "v_texture"), state.textureUnit + 2);
    glUniformMatrix3fv(glGetUniformLocation(program_, "color_matrix"), 1, GL_FALSE,
                       kBt601LimitedRangeMatrix);
    const GLint position = glGetAttribLocation(program_, "a_position");
    const GLint texCoord = glGetAttribLocation(program_, "a_texCoord");
    glEnableVertexAttribArray(static_cast<GLuint>(position));
    glVertexAttribPointer(static_cast<GLuint>(position), 2, GL_FLOAT, GL_FALSE, 0,
                          PositionsOf(stream).data());
    glEnableVertexAttribArray(static_cast<GLuint>(texCoord));
    glVertexAttribPointer(static_cast<GLuint>(texCoord), 2, GL_FLOAT, GL_FALSE, 0,
                          TexCoordsOf(stream).data());
    glDrawElements(GL_TRIANGLE_STRIP, 4, GL_UNSIGNED_BYTE, kQuadIndices);
  }
  // A failed swap is not reported; its completion ends the swap all the same.
  static_cast<void>(
      graphics_->SwapBuffers(callbackFactory_.NewCallback(&VideoRenderer::BuffersSwapped,
                                                          contextGeneration_)));
}

void VideoRenderer::BuffersSwapped(int32_t /*result*/, uint32_t generation) {
  WF_DCHECK_MAIN_THREAD();
  if (generation != contextGeneration_) {
    return;  // InitGL already ended that swap; the new context may have one of its own
  }
  swapPending_ = false;
  if (redrawPending_ && MakeContextCurrent()) {
    Render();
  }
}

void VideoRenderer::Graphics3DContextLost() {
  WF_DCHECK_MAIN_THREAD();
  LogVerbose("VideoRenderer::Graphics3DContextLost() called.");
  if (!MakeContextCurrent()) {
    return;
  }
  InitGL();
  const int32_t width = ToDevicePixels(viewWidth_, deviceScale_);
  const int32_t height = ToDevicePixels(viewHeight_, deviceScale_);
  if (graphics_) {
    // Sizes of zero or more are accepted; there is nothing to do about a refusal.
    static_cast<void>(graphics_->ResizeBuffers(width, height));
  }
  glViewport(0, 0, width, height);
  CreateTextures(LOCAL_STREAM);
  CreateTextures(REMOTE_STREAM);
  Render();
}

StreamState& VideoRenderer::StreamOf(StreamIndex stream) {
  return stream == LOCAL_STREAM ? localStream_ : remoteStream_;
}

DeliveredFrame& VideoRenderer::FrameOf(StreamIndex stream) {
  return stream == LOCAL_STREAM ? localFrame_ : remoteFrame_;
}

FrameBacklog& VideoRenderer::BacklogOf(StreamIndex stream) {
  return stream == LOCAL_STREAM ? localBacklog_ : remoteBacklog_;
}

VideoRenderer::Quad& VideoRenderer::PositionsOf(StreamIndex stream) {
  return stream == LOCAL_STREAM ? localPositions_ : remotePositions_;
}

VideoRenderer::Quad& VideoRenderer::TexCoordsOf(StreamIndex stream) {
  return stream == LOCAL_STREAM ? localTexCoords_ : remoteTexCoords_;
}

}  // namespace corvale
