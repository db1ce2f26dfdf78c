/*
 * Shows a finished report in a dialog: an inner component paints the cards, a viewport scrolls it
 * and a row of buttons sits underneath. The two show functions look up their subject, build its
 * sections and hand them to a new view, or return without a window when the lookup fails. The
 * constructor adds up the same card heights and gaps that the painting steps through, so the two
 * must stay in step. Copying turns the same sections into plain text and shows a note that a
 * delayed callback clears.
 */
#include "app/ui/PropertiesView.h"

#include <algorithm>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/ui/Dialogs.h"
#include "app/ui/Theme.h"
#include "app/ui/UserFiles.h"
#include "framework/core/Unicode.h"
#include "framework/gui/Application.h"
#include "framework/system/Timer.h"

namespace ardel {

namespace {

constexpr int kRowHeight = 20;
constexpr int kCardExtra = 34;
constexpr int kCardGap = 8;

// Three rows give 3 * 20 + 34 = 94. The extra 34 are the 28 above the first row, where the title
// is drawn, and 6 below the last.
int cardHeight(const PropertySection& s) {
    return int(s.rows.size()) * kRowHeight + kCardExtra;
}

// Decodes and encodes again one character at a time instead of copying bytes, which is what lets
// it replace control characters. The value "a\nb" comes out as a, U+FFFD, b on one line; a tab is
// replaced as well.
void appendLinePiece(std::string& out, const morvel::String& piece) {
    const std::string_view bytes = piece.toStringView();
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const char32_t c = morvel::unicode::decodeUTF8(bytes, offset);
        morvel::unicode::appendUTF8(out, c < 0x20 || c == 0x7f ? morvel::unicode::kReplacementCharacter : c);
    }
}

}  // namespace

morvel::String propertiesText(const morvel::String& title, const std::vector<PropertySection>& sections) {
    std::string out;
    appendLinePiece(out, title);
    // The line feeds that form the layout go straight into the text, because appendLinePiece would
    // replace them.
    out += '\n';
    for (const PropertySection& section : sections) {
        out += "\n[";
        appendLinePiece(out, section.title);
        out += "]\n";
        for (const auto& [label, value] : section.rows) {
            appendLinePiece(out, label);
            out += ": ";
            appendLinePiece(out, value);
            out += '\n';
        }
    }
    return morvel::String(std::move(out));
}

class PropertiesView::Body : public morvel::Component {
public:
    explicit Body(const std::vector<PropertySection>& sections) : sections_(sections) {}

    void paint(morvel::Graphics& g) override {
        const float w = float(getWidth());
        float y = 0;
        for (const PropertySection& s : sections_) {
            const float k = float(cardHeight(s));
            g.setColour(morvel::Colour(0xff26282d));
            g.fillRoundedRectangle({0, y, w, k}, 7.0f);
            g.setColour(morvel::Colour(0xff3a3c42));
            // Inset by half the line's one-pixel width on each side, so a stroke centred on this
            // path stays within the filled card.
            g.drawRoundedRectangle({0.5f, y + 0.5f, w - 1.0f, k - 1.0f}, 7.0f, 1.0f);
            g.setColour(morvel::Colour(0xff7fb6ff));
            g.setFont(theme::font(12.5f, true));
            g.drawText(s.title.toStringView(), {14, y + 6, w - 28, 20}, morvel::Justification::centredLeft, true);
            g.setFont(theme::font(12.0f));
            float rowY = y + 28;
            for (const auto& [label, value] : s.rows) {
                g.setColour(morvel::Colour(0xff8a8a8a));
                g.drawText(label.toStringView(), {14, rowY, 140, 20}, morvel::Justification::centredLeft, true);
                g.setColour(morvel::Colour(0xffc8c8c8));
                // The value column runs from 164 to w - 14, the same right margin as the title;
                // labels end at 154, which leaves a gap of 10.
                g.drawText(value.toStringView(), {164, rowY, w - 178, 20}, morvel::Justification::centredLeft, true);
                rowY += kRowHeight;
            }
            // The gap follows the last card too, just as the constructor counts it.
            y += k + kCardGap;
        }
    }

private:
    // Refers to the view's own vector, so a Body must not outlive its view. The view declares
    // sections before body_, and so destroys it after.
    const std::vector<PropertySection>& sections_;
};

// The parameters are named apart from the members, so that title, path and sections in the
// initialisers and the body mean the stored values and not the moved-from arguments. Members are
// set up in the order of their declaration, so sections is filled before the Body takes its
// reference.
PropertiesView::PropertiesView(morvel::String titleText, std::vector<PropertySection> report, morvel::String file)
    : title(std::move(titleText)),
      path(std::move(file)),
      sections(std::move(report)),
      callAfterDelay(morvel::Timer::callAfterDelay),
      copyButton(tr("Copy")),
      showInFolderButton(tr("Show in Folder")),
      okButton(tr("OK")),
      body_(std::make_unique<Body>(sections)) {
    setOpaque(true);
    // Summed before setSize, because both the window's height and resized depend on it.
    for (const PropertySection& s : sections)
        contentHeight_ += cardHeight(s) + kCardGap;
    // The Body stays owned by body_; the viewport only shows it.
    viewport.setViewedComponent(body_.get(), false);
    viewport.setScrollBarsShown(true, false);
    addAndMakeVisible(viewport);

    copyButton.onClick = [this] { copyAll(); };
    showInFolderButton.onClick = [this] { revealInFileManager(morvel::File(path)); };
    okButton.primary = true;
    okButton.onClick = [this] { closeDialog(this, 1); };
    addAndMakeVisible(copyButton);
    // The button exists either way but is added only with a path. resized makes the same test, so
    // no gap is left in the row.
    if (path.isNotEmpty())
        addAndMakeVisible(showInFolderButton);
    addAndMakeVisible(okButton);
    // Content below 140 gets a fixed height of 260; above that the window grows with it up to 720.
    // Content of 102 gives 260, 300 gives 420, and 900 gives 720, where the viewport is 608 high
    // and scrolls.
    setSize(560, contentHeight_ < 140 ? 260 : std::min(contentHeight_, 600) + 120);
}

PropertiesView::~PropertiesView() {
    // body_ is declared after viewport and so is destroyed before it. Detaching first keeps the
    // viewport from holding a pointer to a component that is gone.
    viewport.setViewedComponent(nullptr, false);
}

void PropertiesView::copyAll() {
    morvel::setClipboardText(propertiesText(title, sections).toStdString());
    status = tr("Copied");
    repaint();
    // The dialog may be closed before the delay ends; the SafePointer is then null and the
    // callback does nothing.
    callAfterDelay(kCopiedNoteMs, [view = SafePointer<PropertiesView>(this)] {
        if (view != nullptr) {
            view->status = {};
            view->repaint();
        }
    });
}

void PropertiesView::paint(morvel::Graphics& g) {
    const float w = float(getWidth()), h = float(getHeight());
    g.fillAll(morvel::Colour(0xff1e1e1e));
    g.setColour(morvel::Colour(0xfff0f0f0));
    g.setFont(theme::font(16.0f, true));
    g.drawText(title.toStringView(), {20, 16, w - 40, 26}, morvel::Justification::centredLeft, true);
    if (status.isNotEmpty()) {
        g.setColour(morvel::Colour(0xff7fe0a0));
        g.setFont(theme::font(12.0f));
        // Shares the buttons' row. At the initial width of 560 the leftmost button starts at 214,
        // clear of the note's end at 140.
        g.drawText(status.toStringView(), {20, h - 42, 120, 30}, morvel::Justification::centredLeft, false);
    }
}

void PropertiesView::resized() {
    const int w = getWidth(), h = getHeight();
    viewport.setBounds(20, 58, w - 40, h - 112);
    // When the content is taller than the viewport, the Body gives up 12 pixels of width for the
    // scroll bar. The viewport's bounds must be set first, since its size is read here.
    const bool scrolls = contentHeight_ > viewport.getHeight();
    body_->setSize(viewport.getWidth() - (scrolls ? 12 : 0), std::max(contentHeight_, 1));

    // right never drops below left, so the widths worked out below cannot turn negative.
    int left = 20, right = std::max(w - 20, left);
    // Places buttons from the right edge inwards and shrinks those that no longer fit. At a width
    // of 200, OK takes its 90, Show in Folder gets the remaining 62 and Copy gets 0.
    const auto takeRight = [&](FlatButton& button, int width) {
        const int take = std::min(width, right - left);
        button.setBounds(right - take, h - 42, take, 30);
        right -= take;
        right -= std::min(8, right - left);
    };
    takeRight(okButton, 90);
    if (path.isNotEmpty())
        takeRight(showInFolderButton, 130);
    takeRight(copyButton, 90);
}

namespace {

void open(std::unique_ptr<PropertiesView> view, morvel::Component* parent) {
    launch(std::move(view), tr("Properties"), parent);
}

}  // namespace

void showMediaProperties(Editor& editor, std::int32_t id, morvel::Component* parent) {
    if (id < 0) {
        const Sequence* sequence = editor.findSequence(-id);
        if (sequence == nullptr)
            return;
        open(std::make_unique<PropertiesView>(sequence->name, sequencePropertySections(*sequence), morvel::String()),
             parent);
        return;
    }
    const std::optional<MediaInfo> info = editor.mediaPool.info(id);
    if (!info)
        return;
    // An offline item passes an empty path, as there is no file to reveal; its report still opens.
    open(std::make_unique<PropertiesView>(info->name, mediaPropertySections(editor, id),
                                          info->offline ? morvel::String() : info->path),
         parent);
}

void showClipProperties(Editor& editor, std::int32_t clipId, morvel::Component* parent) {
    const Clip* clip = editor.sequence.clip(clipId);
    if (clip == nullptr)
        return;
    morvel::String file;
    // Other clip kinds, or media that is offline or not in the pool, leave the path empty. That
    // costs only the Show in Folder button, not the window.
    if (clip->kind == ClipKind::video || clip->kind == ClipKind::audio)
        if (const std::optional<MediaInfo> info = editor.mediaPool.info(clip->media); info && !info->offline)
            file = info->path;
    const morvel::String title = clip->name.isEmpty() ? morvel::String(tr("Clip")) : clip->name;
    open(std::make_unique<PropertiesView>(title, clipPropertySections(editor, clipId), file), parent);
}

}  // namespace ardel
