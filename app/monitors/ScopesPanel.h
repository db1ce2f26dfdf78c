#pragma once
// The video scopes of the frame under the playhead: waveform, RGB parade, vectorscope or
// histogram, chosen with four tabs. The frame and its scope are rendered on the panel's own
// frame worker; the panel paints the picture and its graticule (levels, targets) over it.
#include <memory>

#include "app/analysis/VideoScopes.h"
#include "app/editor/Editor.h"
#include "app/render/AnyCompositor.h"
#include "app/render/worker/FrameWorker.h"
#include "framework/gui/Component.h"

namespace ardel {

class ScopesPanel : public morvel::Component, public Editor::Listener {
public:
    explicit ScopesPanel(Editor& editor);
    ~ScopesPanel() override;

    void setType(ScopeType newType);
    // A render job for the current state, when the panel shows and is large enough.
    void request();
    // The plot of the current type; empty for an unknown type.
    morvel::Rectangle<float> plotRect() const;
    // The scope picture's size for the current type: twice the plot.
    std::pair<int, int> pictureSize() const;
    // The frame size the scope is measured from: at most 640 wide.
    static std::pair<int, int> analysisSize(int sequenceWidth, int sequenceHeight);
    // The label step of the level graticule for a plot of that height.
    static int levelLabelStep(float plotHeight);
    // Where level L (percent) lies in a plot from y, h high: the centre of its row of 256.
    static float levelY(float y, float h, int level);
    static bool showsDescription(int width) { return width - 382 > 150; }

    void paint(morvel::Graphics& g) override;
    void paintGraticule(morvel::Graphics& g);
    void resized() override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void sequenceChanged() override { request(); }
    void playheadMoved() override { request(); }

    Editor& editor;
    ScopeType type = ScopeType::waveform;
    std::shared_ptr<AnyCompositor> compositor;
    std::shared_ptr<morvel::Image> scope;
    int requests = 0;  // jobs submitted

private:
    void paintLevels(morvel::Graphics& g, morvel::Rectangle<float> plot);
    void paintVectorscope(morvel::Graphics& g, morvel::Rectangle<float> plot);
    void paintHistogram(morvel::Graphics& g, morvel::Rectangle<float> plot);

public:
    // Declared last: its thread ends first.
    FrameWorker worker;
};

}  // namespace ardel
