/*
 * Sets up the GPU state behind a compositor, decides once per process whether the GPU is usable,
 * and supplies the texture pools and pass helpers that drawing a frame relies on. Construction
 * goes device, queue, shader library, pipelines, and stops at the first failure with the reason
 * kept in `error`. Render targets move from the free list to the used list as passes ask for them,
 * and finishFrame hands them back and trims the caches. Output textures are pooled separately, by
 * reference count, because callers may hold them beyond the frame.
 */
#include "app/render/gpu/GpuCompositor.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/render/gpu/internal/GpuCompositorImpl.h"
#include "app/render/gpu/internal/GpuShaders.h"

namespace ardel {

namespace {

// Counts attempts, failed ones included, from the probe as well as from each Impl that finds a
// device.
std::atomic<int> compiles{0};

morvel::metal::ShaderLibrary compileShaders(morvel::String* error) {
    ++compiles;
    return morvel::metal::ShaderLibrary::compile(gpu::shaderSource(), error);
}

}  // namespace

// The constructor stores pipelines under these keys and pipe looks them up the same way:
// "drawLayer" for ordinary targets, "drawLayer@16f" for half-float ones.
std::string pipelineKey(const char* name, bool halfFloat) {
    return halfFloat ? std::string(name) + "@16f" : std::string(name);
}

int shaderCompileCount() {
    return compiles.load();
}

GpuCompositor::Impl::Impl(MediaAccess& media, std::int32_t depth_, bool transparent_)
    : pool(media), transparent(transparent_), depth(depth_) {
    device = morvel::metal::Device::getShared();
    if (device == nullptr) {
        error = tr("Metal not available");
        return;
    }
    queue = gpu::newCommandQueue();
    shaderLibrary = compileShaders(&error);
    if (shaderLibrary.isNull())
        return;
    for (const char* name : gpu::kFragmentFunctions) {
        // The string_view makes this compare characters; two plain char pointers would compare
        // addresses. The blending choice matters to drawOver, which draws over contents it has not
        // cleared.
        const bool blends = std::string_view(name) == "drawLayer" || std::string_view(name) == "solidColour";
        for (const bool halfFloat : {false, true}) {
            std::string why;
            gpu::Pipeline made = gpu::makePipeline(shaderLibrary, gpu::kVertexFunction, name, blends, why);
            if (!made) {
                error = fmt::format("pipeline {}: {}", name, why.empty() ? "?" : why);
                // Emptying the library leaves the same null library as a failed compile. Pipelines
                // made before the failure stay in the map, which is why pipelineCount asks isReady
                // before reporting its size.
                shaderLibrary = {};
                return;
            }
            pipelines[pipelineKey(name, halfFloat)] = std::move(made);
        }
    }
}

GpuCompositor::Impl::~Impl() = default;

GpuCompositor::GpuCompositor(MediaAccess& media) : GpuCompositor(media, 0, false) {}

GpuCompositor::GpuCompositor(MediaAccess& media, std::int32_t depth, bool transparent)
    : impl_(std::make_unique<Impl>(media, depth, transparent)) {}

GpuCompositor::~GpuCompositor() = default;

namespace {

// The probe's answer, made once (a test may ask for it again).
std::mutex probeMutex;
// Empty means not asked yet, which differs from a stored false: a failed probe is remembered too.
// Guarded by probeMutex.
std::optional<bool> probed;

bool probe() {
    const morvel::metal::Device* device = morvel::metal::Device::getShared();
    if (device == nullptr) {
        log::info("GPU compositing: off, no GPU device; the CPU compositor renders");
        return false;
    }
    const std::string name = device->getName().toStdString();
    if (!morvel::metal::hasUsableGpu()) {
        log::info("GPU compositing: off, {} rasterises in software ({}=1 counts it); the CPU compositor renders", name,
                  morvel::metal::kSoftwareGpuVariable);
        return false;
    }
    morvel::String error;
    // The library built here is dropped after the check; each Impl compiles its own.
    if (compileShaders(&error).isNull()) {
        log::info("GPU compositing: off, the shaders do not compile on {}: {}", name, error.toStdString());
        return false;
    }
    log::info("GPU compositing: on {}{}", name, device->isSoftware() ? " (a software rasteriser)" : "");
    return true;
}

}  // namespace

bool GpuCompositor::isAvailable() {
    // Held while the probe runs, so threads arriving together wait for a single answer and the
    // outcome is logged once.
    std::lock_guard lock(probeMutex);
    if (!probed)
        probed = probe();
    return *probed;
}

void forgetProbeForTests() {
    std::lock_guard lock(probeMutex);
    probed.reset();
}

morvel::String GpuCompositor::apiName() {
    return "OpenGL";
}

morvel::String GpuCompositor::deviceName() {
    const morvel::metal::Device* device = morvel::metal::Device::getShared();
    return device != nullptr ? device->getName() : morvel::String();
}

bool GpuCompositor::isReady() const {
    return impl_->isReady();
}

morvel::String GpuCompositor::lastError() const {
    return impl_->error;
}

int GpuCompositor::pipelineCount() const {
    return isReady() ? int(impl_->pipelines.size()) : 0;
}

void GpuCompositor::setLibrary(std::shared_ptr<const SequenceMap> library) {
    impl_->library = std::move(library);
}

void GpuCompositor::setUseProxies(bool on) {
    impl_->useProxies.store(on);
}

morvel::String GpuCompositor::takeReaderStats() {
    return readerStatsOf(impl_->readers);
}

// Pools.

GpuCompositor::Impl::Texture GpuCompositor::Impl::target(int width, int height, Format format) {
    // Size and format must match exactly. Moving the texture to usedTargets keeps a later request
    // in the same frame from getting it while its contents are still needed; it becomes available
    // again in recycleTargets.
    for (auto it = freeTargets.begin(); it != freeTargets.end(); ++it)
        if (it->width == width && it->height == height && it->format == format) {
            usedTargets.push_back(std::move(*it));
            freeTargets.erase(it);
            return usedTargets.back();
        }
    Texture made = Texture::create(width, height, Texture::Usage::renderTarget, format);
    // An empty texture is returned but not pooled, so the caller has to check for it and a failed
    // creation is never handed out again.
    if (!made.isEmpty())
        usedTargets.push_back(made);
    return made;
}

std::shared_ptr<GpuCompositor::Impl::Texture> GpuCompositor::Impl::outputTexture(int width, int height) {
    // A count of 1 means only this pool holds the texture. The loop must bind by reference, since
    // a copied pointer would raise the count to 2 and nothing would ever match.
    for (const auto& texture : outputs)
        if (texture.use_count() == 1 && texture->width == width && texture->height == height)
            return texture;
    // Reached only when no idle texture fits. Idle ones of other sizes, such as those left after a
    // resize, are released before the new one is allocated; textures still held elsewhere stay.
    std::erase_if(outputs, [](const std::shared_ptr<Texture>& texture) { return texture.use_count() == 1; });
    Texture made = Texture::create(width, height, Texture::Usage::renderTarget, Format::bgra8Unorm);
    if (made.isEmpty())
        return nullptr;
    outputs.push_back(std::make_shared<Texture>(std::move(made)));
    return outputs.back();
}

void GpuCompositor::Impl::recycleTargets() {
    for (Texture& texture : usedTargets)
        freeTargets.push_back(std::move(texture));
    usedTargets.clear();
    // Returned targets join the back, so the front holds those that have gone unused longest. With
    // 14 free and 5 returned there are 19, and the first 3 are dropped to keep 16.
    if (freeTargets.size() > kMaxFreeTargets)
        freeTargets.erase(freeTargets.begin(), freeTargets.end() - std::ptrdiff_t(kMaxFreeTargets));
}

void GpuCompositor::Impl::finishFrame(const Sequence& sequence) {
    keepAlive.clear();
    // The size-limited caches here are emptied whole rather than trimmed: 16 nested entries stay,
    // a 17th clears them all, and later frames must rebuild what they need.
    if (nested.size() > kMaxNested)
        nested.clear();
    if (mattes.size() > kMaxMattes)
        mattes.clear();
    recycleTargets();
    textureCache.flush();
    closeIdleReaders(readers, interpolator, stamp, kReaderIdleScenes);
    if (stills.size() > kMaxStills)
        stills.clear();
    // Drops graphics whose clip is no longer in this sequence. Negative keys are exempt from that
    // lookup and leave only when the size limit clears the map.
    std::erase_if(graphics,
                  [&](const auto& entry) { return entry.first >= 0 && sequence.clip(entry.first) == nullptr; });
    if (graphics.size() > kMaxGraphics)
        graphics.clear();
}

// Passes.

const gpu::Pipeline& GpuCompositor::Impl::pipe(const char* name, const Texture& target) const {
    // Static because a reference is returned: an unknown name yields this default pipeline, which
    // must outlive the call.
    static const gpu::Pipeline none;
    const auto it = pipelines.find(pipelineKey(name, target.format == Format::rgba16Float));
    return it != pipelines.end() ? it->second : none;
}

gpu::Encoder* GpuCompositor::Impl::beginPass(const gpu::CommandBuffer& cmd, const Texture& target, bool clear,
                                             const std::array<float, 4>& clearColour) {
    return gpu::beginPass(cmd, target, clear, clearColour, pipe("solidColour", target));
}

void GpuCompositor::Impl::passN(const gpu::CommandBuffer& cmd, const char* name,
                                std::initializer_list<const Texture*> inputs, const Texture& out, const void* uniform,
                                std::size_t size) {
    // The target is cleared first, so `out` keeps nothing of its earlier contents. A null encoder
    // means no pass was opened, hence the return without endEncoding.
    gpu::Encoder* encoder = beginPass(cmd, out, true);
    if (encoder == nullptr)
        return;
    gpu::draw(*encoder, pipe(name, out), inputs, uniform, size, gpu::fullTargetQuad());
    cmd->endEncoding();
}

void GpuCompositor::Impl::drawOver(const gpu::CommandBuffer& cmd, const Texture& picture, const Texture& target) {
    // Not clearing is the point here: the picture is blended at full alpha over what the target
    // already holds.
    gpu::Encoder* encoder = beginPass(cmd, target, false);
    if (encoder == nullptr)
        return;
    const float alpha = 1;
    gpu::draw(*encoder, pipe("drawLayer", target), {&picture}, &alpha, sizeof alpha, gpu::fullTargetQuad());
    cmd->endEncoding();
}

}  // namespace ardel
