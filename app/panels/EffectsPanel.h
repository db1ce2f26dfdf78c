#pragma once
// The browser of what can go on a clip: audio effects, audio transitions, video effects and
// video transitions in a tree under a search field. A double-click applies the row to the
// selected clips; a drag hands the timeline {"type":"effect"|"transition","name":...}. The
// rows come afresh from the effect table and the transition names for every use.
#include <set>
#include <string>
#include <vector>

#include "app/editor/Editor.h"
#include "framework/gui/Component.h"
#include "framework/widgets/text/TextEditor.h"

namespace ardel {

class EffectsPanel : public morvel::Component {
public:
    struct Row {
        int depth = 0;  // 0 top group, 1 subgroup, 2 item
        std::string label;
        std::string kind;  // "effect" or "transition" for items
        std::string key;   // the group key of a header
        bool isHeader = false;
    };

    explicit EffectsPanel(Editor& editor);

    std::vector<Row> rows() const;
    int rowAt(int y) const;
    int rowCentreY(std::string_view label) const;
    morvel::TextEditor& searchField() { return search_; }
    const std::set<std::string>& collapsedGroups() const { return collapsed_; }
    int scroll() const { return scrollY_; }

    void paint(morvel::Graphics& g) override;
    void resized() override;
    void mouseDown(const morvel::MouseEvent& e) override;
    void mouseDrag(const morvel::MouseEvent& e) override;
    void mouseDoubleClick(const morvel::MouseEvent& e) override;
    void mouseWheelMove(const morvel::MouseEvent& e, const morvel::MouseWheelDetails& wheel) override;

private:
    Editor& editor_;
    morvel::TextEditor search_;
    std::set<std::string> collapsed_;
    int selectedRow_ = -1;
    int scrollY_ = 0;
    bool dragging_ = false;
};

}  // namespace ardel
