#pragma once
// The GPU compositor's few calls into the GPU layer's platform objects, in place of the
// platform's pipeline descriptors, render pass descriptors and encoders: pipelines made from
// the compiled library, passes opened with a clear or a load, full-target and quad draws, and
// the one check of a finished frame.
#include <array>
#include <string>

#include "framework/metal/ShaderLibrary.h"
#include "framework/metal/Texture.h"
#include "framework/metal/linux/GpuCommands.h"

namespace ardel::gpu {

using CommandBuffer = morvel::platform::GpuRef<morvel::platform::CommandBuffer>;
using CommandQueue = morvel::platform::GpuRef<morvel::platform::CommandQueue>;
using Pipeline = morvel::platform::GpuRef<morvel::platform::RenderPipeline>;
using Encoder = morvel::platform::RenderEncoder;

// The shaders' one uniform block: the largest record, 32 words.
inline constexpr std::size_t kUniformBlockSize = 128;

// Four vertices (x, y in clip space, u, v) of a quad in triangle-strip order.
using Quad = std::array<std::array<float, 4>, 4>;

// The quad over the whole target, texture (0, 0) at the top-left texel.
Quad fullTargetQuad();
// A point in output pixels (row 0 at the top) to clip space for a target of width × height.
std::array<float, 2> toClip(double x, double y, int width, int height);

// The pipeline of the library's vertex and fragment functions; null with the reason in `error`.
Pipeline makePipeline(const morvel::metal::ShaderLibrary& library, const char* vertex, const char* fragment,
                      bool blending, std::string& error);

// A new command buffer of the queue.
CommandBuffer newCommandBuffer(const CommandQueue& queue);
CommandQueue newCommandQueue();

// Opens a pass on the texture: cleared to the colour (premultiplied r, g, b, a) or loaded.
// Null for an empty texture. `solid` is the pipeline that paints a clear colour other than
// transparent black (the layer clears only to zero).
Encoder* beginPass(const CommandBuffer& cmd, const morvel::metal::Texture& target, bool clear,
                   const std::array<float, 4>& clearColour, const Pipeline& solid);
// Binds the pipeline, the inputs at units 0, 1, 2 (with the linear clamp-to-edge sampler), the
// uniform bytes at binding 0 (padded to the block's 16-byte rounding), and draws the quad.
void draw(Encoder& encoder, const Pipeline& pipeline, std::initializer_list<const morvel::metal::Texture*> inputs,
          const void* uniform, std::size_t uniformSize, const Quad& quad);
// One blit of min(widths) × min(heights) from the source's top-left into the destination's.
void copyTexture(const CommandBuffer& cmd, const morvel::metal::Texture& source,
                 const morvel::metal::Texture& destination);

// Commits and waits; false when the GPU reports the frame failed (a lost context, or a failure
// injected by a test).
bool commitAndWait(const CommandBuffer& cmd);
// Whether the GPU still reports itself sound after work already waited for.
bool frameSucceeded();
// The next `count` frames are reported failed (tests only).
void failFramesForTests(int count);

// The queue object for Texture::toImage.
void* queueObject(const CommandQueue& queue);

}  // namespace ardel::gpu
