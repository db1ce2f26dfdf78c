// The caption commands of the timeline and the captions panel.
#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/model/edit/CaptionEdits.h"
#include "app/model/edit/SequenceEdits.h"
#include "app/model/io/CaptionFiles.h"

namespace ardel {

namespace {

constexpr double kNewCaptionSeconds = 3.0;

bool inList(const Sequence& s, int index) {
    return index >= 0 && index < int(s.captions.size());
}

// Whether the file could be opened for writing: its folder exists (an export makes none) and
// neither the file nor, for a new file, the folder refuses this process.
bool writable(const morvel::File& file) {
    if (file.getFullPathName().isEmpty() || file.isDirectory())
        return false;
    const morvel::File folder = file.getParentDirectory();
    if (!folder.getFullPathName().isEmpty() && !folder.isDirectory())
        return false;
    return file.hasWriteAccess();
}

}  // namespace

void Editor::addCaption(const morvel::String& text) {
    const std::int64_t at = playhead;
    if (const int covering = sequence.captionIndexAt(at); covering >= 0) {
        selectCaption(covering);
        return;
    }
    int index = -1;
    edit("Add Caption", [&](Sequence& s) {
        std::int64_t end = at + edit::framesFor(s, kNewCaptionSeconds);
        for (const Caption& c : s.captions)
            if (c.start > at && c.start < end)
                end = c.start;
        index = edit::addCaption(s, {at, std::max(end, at + 1), text});
    });
    if (index >= 0)
        selectCaption(index);
}

void Editor::selectCaption(int index) {
    selectedCaption = index;
    if (index >= 0)
        selection.clear();
    notify(&Listener::selectionChanged);
}

void Editor::deleteCaption(int index) {
    if (!inList(sequence, index))
        return;
    edit("Delete Caption", [&](Sequence& s) { edit::removeCaption(s, index); });
    selectedCaption = -1;
    notify(&Listener::selectionChanged);
}

void Editor::setCaptionText(int index, const morvel::String& text) {
    if (!inList(sequence, index) || sequence.captions[std::size_t(index)].text == text)
        return;
    edit("Edit Caption", [&](Sequence& s) { edit::setCaptionText(s, index, text); });
}

morvel::String Editor::importCaptions(const morvel::File& file) {
    auto captions = loadCaptions(file, sequence.fps);
    if (captions.failed())
        return captions.getError();
    edit("Import Captions", [&](Sequence& s) { edit::insertCaptions(s, captions.getValue(), 0); });
    return {};
}

// Through a sibling renamed into place once written, synced and closed: a full disk or a size
// limit leaves the earlier file as it was, never a truncated one.
morvel::String Editor::exportCaptions(const morvel::File& file) const {
    if (!writable(file))
        return trf("Could not write the file: {}", file.getFileName().toStringView());
    const bool vtt = file.getFileExtension().toLowerCase() == ".vtt";
    const morvel::String text =
        vtt ? captionsToVtt(sequence.captions, sequence.fps, 0) : captionsToSrt(sequence.captions, sequence.fps, 0);
    if (!file.replaceWithText(text.toStringView()))
        return tr("Write error");
    return {};
}

void Editor::setCaptionsVisible(bool visible) {
    if (sequence.captionsVisible == visible)
        return;
    edit(visible ? "Show Captions" : "Hide Captions", [&](Sequence& s) { s.captionsVisible = visible; });
}

void Editor::setCaptionStyle(const CaptionStyle& style) {
    if (sequence.captionStyle == style)
        return;
    const CaptionStyle copy = style;  // the caller's style may be the sequence's own
    edit("Caption Style", [&](Sequence& s) { s.captionStyle = copy; });
}

}  // namespace ardel
