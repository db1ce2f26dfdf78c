#pragma once
// The OpenGL implementation of LowLevelGraphicsContext (a 3.2 core context or later). One
// shader source draws everything, compiled once for each kind of fill on its first use: fills
// are computed per pixel (solid colour, linear or radial gradient through a 256-entry table,
// image), paths are filled stencil-then-cover over
// triangle fans, clips live in the stencil buffer (bit 7: inside; the low 7 bits count
// windings while one fill or clip is drawn, so a winding count that is a multiple of 128
// counts as outside), glyphs come from a glyph atlas in one draw per call, and transparency
// layers are off-screen frame buffers composited with their opacity.
//
// With more than one sample, frames are drawn into a multisampled off-screen buffer that keeps
// its content between frames of one size (a caller may repaint only dirty areas), resolved to
// the target frame buffer by flush; with one sample they are drawn straight into the target,
// which must then have a stencil buffer. Every call runs on the thread whose context is
// current; the entry points must outlive the renderer.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <GL/glcorearb.h>

#include "framework/graphics/raster/LowLevelGraphicsContext.h"
#include "framework/opengl/FrameBuffer.h"
#include "framework/opengl/GLFunctions.h"
#include "framework/opengl/GlyphAtlas.h"
#include "framework/opengl/ShaderProgram.h"
#include "framework/opengl/Texture.h"
#include "framework/opengl/TextureCache.h"

namespace morvel::gl {

class OpenGLRenderer final : public LowLevelGraphicsContext {
public:
    static constexpr int kAtlasSize = 1024;
    static constexpr int kGradientTableSize = 256;
    // Gradient tables are written round a ring of this many textures.
    static constexpr int kGradientTables = 64;
    // Curves are flattened to this many device pixels.
    static constexpr float kFlatteningTolerance = 0.2f;

    struct Stats {
        int programsCompiled = 0;
        int framesStarted = 0;
        int frameBuffersCreated = 0;
        int layersCreated = 0;
        int textureUploads = 0;
        int textureCacheHits = 0;
    };

    // Sets the renderer up when the entry points are loaded; no frame begins.
    OpenGLRenderer(const GLFunctions& gl, int samples);
    // As above, then starts a frame that begins with a copy of the target's pixels.
    OpenGLRenderer(const GLFunctions& gl, int width, int height, float scale, GLuint target, int samples);
    // Flushes an open frame and deletes every GL object; the context must be current.
    ~OpenGLRenderer() override;
    OpenGLRenderer(const OpenGLRenderer&) = delete;
    OpenGLRenderer& operator=(const OpenGLRenderer&) = delete;

    // Set-up succeeded (and the frame of the second constructor started).
    bool isValid() const { return valid_; }
    const std::string& getLastError() const { return lastError_; }

    // Starts a frame of width × height pixels (each at least 1) into the target frame buffer,
    // flushing one in progress. fresh tells whether the frame starts cleared (a new or resized
    // off-screen buffer, or direct drawing) rather than from the previous frame's pixels.
    // False when the renderer is invalid or the off-screen buffer cannot be made.
    bool beginFrame(int width, int height, float scale, GLuint target, bool* fresh = nullptr);
    // Ends the open layers and the frame: resolves the off-screen buffer into the target.
    void flush();
    // Copies the last frame to the target again; false during a frame, in direct mode or
    // before the first frame.
    bool presentLastFrame(GLuint target);
    Stats getStats() const;

    bool isInFrame() const { return inFrame_; }
    // The samples of new buffers (1 after a multisampled off-screen buffer failed).
    int getSamples() const { return samples_; }
    bool isDirect() const { return direct_; }

    float getPhysicalPixelScaleFactor() const override { return scale_; }
    void setOrigin(Point<float> origin) override;
    void addTransform(const AffineTransform& t) override;
    const AffineTransform& getTransform() const override { return states_.back().transform; }

    bool clipToRectangle(const Rectangle<int>& r) override;
    bool clipToRectangleList(const RectangleList& list) override;
    void excludeClipRectangle(const Rectangle<int>& r) override;
    void clipToPath(const Path& path, const AffineTransform& t) override;
    void clipToImageAlpha(const Image& image, const AffineTransform& t) override;
    bool clipRegionIntersects(const Rectangle<int>& r) override;
    Rectangle<int> getClipBounds() const override;
    bool isClipEmpty() const override;

    void saveState() override;
    void restoreState() override;
    void beginTransparencyLayer(float opacity) override;
    void endTransparencyLayer() override;

    void setFill(const FillType& fill) override { states_.back().fill = fill; }
    void setOpacity(float opacity) override { states_.back().opacity = opacity; }
    float getOpacity() const override { return states_.back().opacity; }
    void setInterpolationQuality(ResamplingQuality quality) override { states_.back().quality = quality; }
    void setFont(const Font& font) override { states_.back().font = font; }
    const Font& getFont() const override { return states_.back().font; }

    void fillRect(const Rectangle<int>& r, bool replaceExisting) override;
    void fillRect(const Rectangle<float>& r) override;
    void fillRectList(const std::vector<Rectangle<float>>& rectangles) override;
    void fillPath(const Path& path, const AffineTransform& t) override;
    void drawImage(const Image& image, const AffineTransform& t) override;
    void drawLine(const Line<float>& line) override;
    void drawGlyphs(const PositionedGlyph* glyphs, std::size_t count, const AffineTransform& t) override;

private:
    // The stencil value of a pixel inside the clip with no windings counted: bit 7 marks the
    // inside, the low 7 bits count windings while one fill or clip path is drawn.
    static constexpr GLint kStencilInside = 128;

    // An image clip's image and the inverse transform from device pixels to its pixels.
    struct Mask {
        Image image;
        AffineTransform inverse;
    };
    // One clip in the stencil: fan triangles (x y pairs, device pixels), its winding rule and,
    // for an image clip, its mask.
    struct ClipPath {
        std::vector<float> fan;
        bool nonZero = true;
        Mask mask;
    };
    // Shared and replaced, never edited: pointer identity tells the stencil cache what it holds.
    using ClipPaths = std::vector<std::shared_ptr<const ClipPath>>;

    struct State {
        AffineTransform transform;  // user space to device pixels
        Rectangle<int> clipBounds;  // device pixels; all zeros when empty
        std::shared_ptr<const ClipPaths> clipPaths;
        Mask clipImage;  // the most recent image clip (a null image when none)
        FillType fill;
        float opacity = 1.0f;
        Font font{15.0f, Font::plain};
        int quality = medium;
    };

    struct LayerTarget {
        explicit LayerTarget(const GLFunctions& gl) : colour(gl) {}
        FrameBuffer colour;
        std::unique_ptr<FrameBuffer> resolve;  // single-sample, when colour is multisampled
        bool inUse = false;
    };

    struct Target {
        const FrameBuffer* frameBuffer = nullptr;  // null: the frame's target frame buffer
        LayerTarget* layer = nullptr;
        float opacity = 1.0f;
        std::size_t stateDepth = 0;
        // The clip in force when the layer began.
        Rectangle<int> clipBounds;
        std::shared_ptr<const ClipPaths> clipPaths;
        Mask clipImage;
    };

    // Uniform locations, asked once after a program is compiled.
    struct Uniforms {
        GLint colour = -1, inverse = -1, p1 = -1, p2 = -1, radius = -1, imageSize = -1, opacity = -1, viewH = -1,
              clipInverse = -1, clipSize = -1, viewport = -1;
    };
    struct Program {
        explicit Program(const GLFunctions& gl) : shader(gl) {}
        ShaderProgram shader;
        Uniforms uniforms;
    };

    // A fan and the bounds of its points (all zeros when empty).
    struct Bounds {
        float left = 0, top = 0, right = 0, bottom = 0;
        bool hasArea() const { return right > left && bottom > top; }
    };

    bool setUp();
    void restoreGLState();
    bool startFrame(int width, int height, float scale, GLuint target, bool copyIn, bool* fresh);
    void bindTarget(const Target& target);
    void discardErrors();

    // Clips.
    void clipToDeviceFan(std::vector<float> fan, const Bounds& bounds, bool nonZero, Mask mask);
    static Bounds fanOf(const Path& path, const AffineTransform& transform, std::vector<float>& fan);
    // Sets the scissor to the clip bounds and the stencil up for the clip (building it when the
    // target or the clip-path list changed); a draw that counts windings always needs it.
    void prepareStencilClip(bool countsWindings);
    // The program of a kind of fill (mode 0 … 5, see the shader source), made on first use and
    // now in use, with the frame's size set; null when it does not compile.
    const Uniforms* useProgram(int mode, bool glyphMask, bool clipMask, bool tiled);
    // The clip image's texture, bound to unit 3; null when there is none.
    const Texture* bindClipImage(const Mask& mask);
    void setClipUniforms(const Uniforms& u, const Mask& mask);
    // Draws a fan into the stencil's winding count (colour writes must be off).
    void countWindings(const std::vector<float>& fan, bool nonZero);

    // Drawing.
    // A frame is in progress and the clip is not empty.
    bool canDraw() const;
    // Sets the shader up for a fill (an untiled image is transparent outside); false when it
    // would draw nothing (unless replacing).
    bool applyFill(const FillType& fill, bool glyphMask, bool replace, float opacity, bool tiled = true);
    void fillFan(const std::vector<float>& fan, const Bounds& bounds, bool nonZero, bool replace);
    void fillPathWith(const Path& path, const AffineTransform& device, const FillType& fill, float opacity,
                      bool replace, bool tiled);
    void fillRectangle(const Rectangle<float>& r, bool replace);
    // Fills a device rectangle by clearing when that gives the same pixels; false otherwise.
    bool clearRectangle(const Rectangle<float>& device, bool replace);
    // Draws the scratch vertices in the applied fill.
    void drawCover(bool replace);
    // Draws the glyph batch in the current fill and empties it.
    void drawGlyphQuads();
    void setStencilInsideClip();
    static void addQuad(std::vector<float>& out, float left, float top, float right, float bottom, float u0, float v0,
                        float u1, float v1);
    void drawVertices(const std::vector<float>& vertices);

    const GLFunctions& gl_;
    int width_ = 1, height_ = 1;
    float scale_ = 1.0f;
    GLuint targetFrameBuffer_ = 0;
    int samples_ = 1;
    bool direct_ = true;
    bool valid_ = false;
    bool inFrame_ = false;
    std::string lastError_;

    std::vector<std::unique_ptr<Program>> programs_;  // by kind of fill
    std::unique_ptr<GlyphAtlas> atlas_;
    std::vector<std::unique_ptr<Texture>> gradientTables_;
    int currentTable_ = 0;
    std::unique_ptr<Texture> placeholder_;
    std::unique_ptr<TextureCache> textureCache_;
    std::unique_ptr<FrameBuffer> offscreen_;
    std::vector<std::unique_ptr<LayerTarget>> layerPool_;
    GLuint vertexArray_ = 0, vertexBuffer_ = 0;

    State firstState_;
    std::vector<State> states_;
    std::vector<Target> targets_;
    int stencilTarget_ = -1;
    std::shared_ptr<const ClipPaths> stencilPaths_;

    std::vector<float> fanScratch_;     // x y pairs of a path fill's fan
    std::vector<float> vertexScratch_;  // x y u v per vertex
    std::vector<float> glyphQuads_;     // the glyph batch of one drawGlyphs call
    ColourGradient lastGradient_;       // what the current gradient table holds
    bool gradientTableValid_ = false;
    bool fillIsOpaque_ = false;  // the applied fill draws opaque pixels

    Stats stats_;
};

}  // namespace morvel::gl
