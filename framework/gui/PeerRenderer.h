#pragma once
// The painters of a window peer's frames. The software renderer paints the dirty region into
// the window's image and hands the changed pixel rectangles to the view's frame presenter, or,
// on a surface without one, draws the image through OpenGL. Where the presenter lends the
// memory the screen is fed from, that is the window's image for the frame: painted in place,
// nothing copied. The OpenGL renderer paints the
// tree with the OpenGL drawing back end straight into the view's OpenGL context.
#include <memory>
#include <vector>

#include "framework/graphics/geometry/Rectangle.h"
#include "framework/graphics/geometry/RectangleList.h"
#include "framework/graphics/image/Image.h"

namespace morvel {

class ComponentPeer;
class GLBlitter;

namespace gl {
class OpenGLRenderer;
struct GLFunctions;
}  // namespace gl

class PeerRenderer {
public:
    enum class Engine : int { software = 0, openGL = 1 };

    virtual ~PeerRenderer() = default;
    // Paints the peer's owner for the region (owner coordinates) and presents it.
    virtual void paint(ComponentPeer& peer, const RectangleList& region) = 0;
    // Shows the last frame again (a frame tick with nothing dirty).
    virtual void present(ComponentPeer& peer) = 0;
    // True: the peer passes the whole window as the region of every frame.
    virtual bool repaintsEverything() const { return false; }

    static std::unique_ptr<PeerRenderer> create(Engine engine);
};

class SoftwarePeerRenderer final : public PeerRenderer {
public:
    SoftwarePeerRenderer();
    ~SoftwarePeerRenderer() override;

    void paint(ComponentPeer& peer, const RectangleList& region) override;
    void present(ComponentPeer& peer) override;

    const Image& getImage() const { return image_; }
    float getImageScale() const { return imageScale_; }
    double getPresentSeconds() const { return presentSeconds_; }
    // The last frame's changed rectangles in image pixels.
    const std::vector<Rectangle<int>>& getPixelRects() const { return pixelRects_; }

    // The pixel rectangle of a logical one: edges floored and ceiled, so that a fractional
    // scale never loses an edge pixel.
    static Rectangle<int> toPixels(const Rectangle<int>& logical, float scale);

private:
    // The window's frame: the presenter's memory lent for the last paint, or our own image.
    Image image_;
    float imageScale_ = 0.0f;
    bool paintedInPlace_ = false;
    // Draws the image when the view's surface has no frame presenter (OpenGL).
    std::unique_ptr<GLBlitter> blitter_;
    double presentSeconds_ = 0.0;
    std::vector<Rectangle<int>> pixelRects_;
};

// Paints through gl::OpenGLRenderer (4 samples) into the view's OpenGL frame buffer; the
// off-screen buffer keeps the last frame, so a tick with nothing dirty presents it again. Where
// the driver gives no multisampled buffer, edges drawn with one sample would alias: the window
// keeps the software engine then, its image drawn through OpenGL.
class OpenGLPeerRenderer final : public PeerRenderer {
public:
    static constexpr int kSamples = 4;

    OpenGLPeerRenderer();
    // Deletes the GL objects: the view's context must be current.
    ~OpenGLPeerRenderer() override;

    // Loads the entry points once through the view and makes the renderer once; true when it
    // can draw.
    bool ensureRenderer(ComponentPeer& peer);
    void paint(ComponentPeer& peer, const RectangleList& region) override;
    void present(ComponentPeer& peer) override;

    // Null until ensureRenderer made it, and once the window paints in software.
    gl::OpenGLRenderer* getRenderer() const { return glRenderer_.get(); }
    // Whether the window went over to the software engine (no multisampling).
    bool paintsInSoftware() const { return software_ != nullptr; }

private:
    std::unique_ptr<gl::GLFunctions> functions_;
    bool loadTried_ = false;
    bool functionsLoaded_ = false;
    float lastScale_ = 0.0f;
    std::unique_ptr<gl::OpenGLRenderer> glRenderer_;
    std::unique_ptr<SoftwarePeerRenderer> software_;
};

}  // namespace morvel
