// The project panel's painting: top bar, column header, bins, rows, cards and the download entry.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/model/values/ModelNames.h"
#include "app/model/values/Timecode.h"
#include "app/panels/ProjectPanel.h"

namespace ardel {

using morvel::Colour;
using morvel::Justification;
using morvel::Rectangle;
using theme::Icon;

namespace {

Rectangle<float> fl(Rectangle<int> r) {
    return {float(r.x), float(r.y), float(r.width), float(r.height)};
}

Rectangle<float> fl(int x, int y, int w, int h) {
    return {float(x), float(y), float(w), float(h)};
}

// A nonzero label decides the colour for anything, whatever its id or kind. Without one, a
// negative id is tested before the kind, so the kind of such an item has no effect on its swatch.
Colour swatchOf(const Editor& editor, const MediaInfo& info) {
    if (const int label = editor.labelOf(info.id); label != 0)
        return Colour(labelColour(label));
    if (info.id < 0)
        return Colour(0xff4aa36b);
    switch (info.kind) {
        case MediaKind::audio:
            return Colour(0xff3a9a72);
        case MediaKind::image:
            return Colour(0xffb58fd8);
        default:
            return Colour(0xff9285d6);
    }
}

// Tests the negative id before the kind, as swatchOf does, so that icon and swatch agree on which
// items are sequences.
Icon iconOf(const MediaInfo& info) {
    if (info.id < 0)
        return Icon::grid;
    switch (info.kind) {
        case MediaKind::audio:
            return Icon::waveform;
        case MediaKind::image:
            return Icon::picture;
        default:
            return Icon::filmStrip;
    }
}

// The card's or row's picture: the media and the in point of a subclip.
struct Source {
    std::int32_t media;
    double in;
};

// Thumbnails and interpreted frame rates are looked up by media id and media time. A subclip is
// therefore resolved to its media here, and callers add the in point to times counted from the
// subclip's start. Anything else stands for itself with an in point of 0.
Source sourceOf(const Editor& editor, const MediaInfo& info) {
    if (const std::optional<Subclip> s = editor.subclip(info.id))
        return {s->media, s->in};
    return {info.id, 0.0};
}

std::string fpsText(double fps) {
    return fmt::format("{:.3g} fps", fps);
}

}  // namespace

// A still with a positive id shows dashes, as does an item for which neither it nor the sequence
// has a usable rate.
morvel::String ProjectPanel::durationText(const Row& row) const {
    if (row.info.kind == MediaKind::image && row.info.id > 0)
        return "--";
    double fps = row.info.fps;
    // Written as a negated comparison so that NaN takes the fallback along with zero and negative
    // rates.
    if (!(fps > 0.0))
        fps = editor_.sequence.fps;
    if (!(fps > 0.0))
        return "--";
    // The small addition keeps floor from losing a frame to rounding: 0.29 s at 100 fps multiplies
    // to 28.999999999999996, which would otherwise count as 28 frames instead of 29.
    return timecode(std::int64_t(std::floor(row.info.duration * fps + 0.000001)), fps);
}

void ProjectPanel::paint(morvel::Graphics& g) {
    const int w = getWidth();
    g.fillAll(Colour(0xff1e1e1e));
    const Rectangle<int> sb = searchBox_.getBounds();
    theme::drawIcon(g, Icon::search, fl(sb.x + 4, sb.y + 5, 14, 14), Colour(0xff8a8a8a));
    // The rows reference points into what held owns, so held stays a local until painting is done.
    const auto held = rowsNow();
    const std::vector<Row>& rows = *held;
    const int n = int(rows.size());
    // Has to run before scrollY_ picks the first row below, because the number of rows may have
    // changed since the last paint, for example through a search.
    clampScroll(n);
    g.setFont(theme::font(11, false));
    g.setColour(Colour(0xff8a8a8a));
    // The count takes 120 px left of the view box and is left out unless more than 8 px remain
    // between it and the search box.
    if (viewBox_.getX() - 120 > sb.getRight() + 8)
        g.drawText(trf("{} items", n).toStdString(), fl(viewBox_.getX() - 120, 0, 112, 34), Justification::centredRight,
                   false);
    if (!iconMode_) {
        // The three right-hand columns are measured back from R, which stops shrinking at 460. In
        // a 400 px panel the name column keeps 160 px and Video Info, starting at 340, runs past
        // the edge. paintListRow computes the same R, so change both together or the cells leave
        // their headings.
        const int R = std::max(w, 460);
        g.setColour(Colour(0xff252525));
        g.fillRect(Rectangle<int>{0, 34, w, 22});
        g.setColour(Colour(0xff8a8a8a));
        g.drawText(std::string(tr("Name")), fl(28, 34, R - 300, 22), Justification::centredLeft);
        g.drawText(std::string(tr("Frame Rate")), fl(R - 300, 34, 80, 22), Justification::centredLeft);
        g.drawText(std::string(tr("Media Duration")), fl(R - 220, 34, 100, 22), Justification::centredLeft);
        g.drawText(std::string(tr("Video Info")), fl(R - 120, 34, 120, 22), Justification::centredLeft);
    }
    const Rectangle<int> area = listArea();
    // Returns before saveState, so the save and restore calls stay paired.
    if (area.isEmpty())
        return;
    g.saveState();
    // Keeps a row that is scrolled halfway out from painting over the header above the list.
    g.reduceClipRegion(area);
    // Only the rows that meet the list area: the first is found from the scroll.
    const int perLine = iconMode_ ? columns() : 1;
    // The integer division gives the number of whole lines scrolled away. With 4 cards per line, a
    // line height of 120 and a scroll of 250, two lines are gone and painting starts at card 8.
    const int first = std::max(0, (scrollY_ / rowHeight()) * perLine);
    for (int i = first; i < n; ++i) {
        const Rectangle<int> r = boundsAt(i);
        // Ends the loop at the first row below the area, which relies on later rows never lying
        // higher. A row that merely misses the area is skipped instead, as later ones may still
        // meet it.
        if (r.y >= area.getBottom())
            break;
        if (!r.intersects(area))
            continue;
        const Row& row = rows[std::size_t(i)];
        if (row.isBin)
            paintBin(g, row, i, r);
        else if (iconMode_)
            paintCard(g, row, r);
        else
            paintListRow(g, row, i, r);
    }
    // The download entry takes the slot after the last row, index n. While it shows, the
    // empty-list hint stays away even with no rows. downloadShown_ records which of the two cases
    // was painted.
    if (downloadRunning()) {
        downloadShown_ = true;
        paintDownload(g, boundsAt(n));
    } else {
        downloadShown_ = false;
        if (n == 0) {
            // Under a search the list is empty for want of a match, not of media.
            const bool searching = searchBox_.getText().isNotEmpty();
            g.setFont(theme::font(12, false));
            g.setColour(Colour(0xff8a8a8a));
            g.drawFittedText(std::string(searching ? tr("Nothing matches the search")
                                                   : tr("Drop files here to import media\nor double-click (Ctrl+I)")),
                             area, Justification::centred, 2);
        }
    }
    // Drawn after the rows so that the drop frame lies on top of them, but still inside the clip.
    if (fileDragOver_) {
        g.setColour(Colour(0xff2d8ceb));
        g.drawRect(fl(area).reduced(1.0f, 1.0f), 2.0f);
    }
    g.restoreState();
}

// Bins are known by name alone: selection, collapsed state and item count all compare the name. A
// bin that is both selected and the drop target shows the selection colour.
void ProjectPanel::paintBin(morvel::Graphics& g, const Row& row, int index, Rectangle<int> r) {
    const morvel::String& name = row.info.name;
    g.setColour(Colour(name == selectedBin_ ? 0xff2d4a6e : index == dropTargetRow_ ? 0xff35506e : 0xff232323));
    g.fillRect(r);
    if (!iconMode_) {
        const Colour dim(0xff8a8a8a);
        theme::drawIcon(g, collapsedBins_.contains(name) ? Icon::disclosureClosed : Icon::disclosureOpen,
                        fl(r.x + 4, r.y + 7, 12, 12), dim);
        theme::drawIcon(g, Icon::folder, fl(r.x + 18, r.y + 4, 18, 18), dim);
        // Counts the editor's bin assignments rather than the listed rows, so collapsing the bin
        // leaves the number unchanged.
        const auto count = std::count_if(editor_.binItems.begin(), editor_.binItems.end(),
                                         [&](const auto& entry) { return entry.second == name; });
        g.setFont(theme::font(12, true));
        g.setColour(Colour(0xffc8c8c8));
        g.drawText(fmt::format("{}   ({})", name.toStdString(), count), fl(r.x + 40, r.y, r.width - 44, r.height),
                   Justification::centredLeft);
        return;
    }
    theme::drawIcon(g, Icon::folder, fl(r.x + 30, r.y + 24, r.width - 60, r.height - 48), Colour(0xff8a8a8a));
    g.setFont(theme::font(11, false));
    g.setColour(Colour(0xffc8c8c8));
    g.drawText(name.toStdString(), fl(r.x, r.getBottom() - 22, r.width, 22), Justification::centred);
}

void ProjectPanel::paintListRow(morvel::Graphics& g, const Row& row, int index, Rectangle<int> r) {
    const MediaInfo& info = row.info;
    const bool selected = info.id == primaryId_ || selection_.contains(info.id);
    const int R = std::max(getWidth(), 460);
    const int x = r.x, y = r.y, h = r.height;
    // The stripe follows the index in the whole list, bins included, so colours alternate down the
    // panel and do not restart within a bin.
    g.setColour(Colour(selected ? 0xff2d4a6e : (index % 2 == 1 ? 0xff1c1c1c : 0xff202020)));
    g.fillRect(r);
    const Colour swatch = swatchOf(editor_, info);
    g.setColour(swatch);
    g.fillRect(Rectangle<int>{x + 4, y + (h - 12) / 2, 10, 12});
    // Each level of nesting shifts picture and name by 18 px; the swatch and the right-hand
    // columns stay put.
    const int X = x + 18 + 18 * row.depth;
    const Source source = sourceOf(editor_, info);
    if (view_ == listWithThumbnails) {
        const Rectangle<int> box{X, y + 4, 66, h - 8};
        g.setColour(Colour(0xff000000));
        g.fillRect(box);
        std::shared_ptr<const morvel::Image> picture;
        // The picture is taken 30% into the item but at most 1 s in: 0.6 s for a 2 s clip, 1 s for
        // a 10 s clip. For a subclip with in point 5 the latter becomes 6 s of its media.
        if (info.hasVideo)
            picture = editor_.mediaPool.thumbnail(source.media, source.in + std::min(0.3 * info.duration, 1.0), 60);
        // Items without video, and those whose thumbnail is missing or null, get the kind's icon
        // on the black box.
        if (picture != nullptr && !picture->isNull())
            g.drawImageWithin(*picture, fl(box), Justification::centred, false);
        else
            theme::drawIcon(g, iconOf(info), fl(box.x + 24, box.y + (box.height - 18) / 2, 18, 18), swatch);
    } else {
        theme::drawIcon(g, iconOf(info), fl(X, y + (h - 18) / 2, 18, 18), Colour(0xffc8c8c8));
    }
    // The thumbnail box ends 84 px from the row's left edge at depth 0; the extra 52 starts the
    // name at 92, clear of it.
    const int E = view_ == listWithThumbnails ? 52 : 0;
    // Start and width add up to R - 304 at any depth and in both list views, so the name stops 4
    // px before the frame rate column.
    int nameWidth = R - 344 - E - 18 * row.depth;
    // The tag costs the name 92 px and is shown only if more than 80 px are left for it. The name
    // then ends at R - 396, 6 px before the tag.
    const bool tagged = info.id < 0 && nameWidth > 172;
    if (tagged)
        nameWidth -= 92;
    g.setFont(theme::font(12, false));
    // The offline colour wins over the selected one, so a missing item stays noticeable when
    // selected.
    g.setColour(Colour(info.offline ? 0xffff5a50 : selected ? 0xfff0f0f0 : 0xffc8c8c8));
    const std::string name =
        info.offline ? info.name.toStdString() + std::string(tr("  (Offline)")) : info.name.toStdString();
    g.drawText(name, fl(x + 40 + E + 18 * row.depth, y, nameWidth, h), Justification::centredLeft);
    if (tagged) {
        g.setFont(theme::font(10, false));
        g.setColour(Colour(0xff8a8a8a));
        g.drawText(std::string(info.codec == "multicam" ? tr("Multi-Camera") : tr("Sequence")),
                   fl(x + R - 390, y, 84, h), Justification::centredRight);
    }
    g.setFont(theme::font(11, false));
    g.setColour(Colour(0xff8a8a8a));
    // Asked for by the source media, so a subclip shows the rate its media is interpreted at. The
    // asterisk marks such a rate, which replaces the item's own; sequences skip the lookup.
    const double interpreted = info.id > 0 ? editor_.interpretedFps(source.media) : 0.0;
    if (interpreted > 0.0)
        g.drawText(fpsText(interpreted) + " *", fl(x + R - 300, y, 80, h), Justification::centredLeft);
    else if (info.fps > 0.0)
        g.drawText(fpsText(info.fps), fl(x + R - 300, y, 80, h), Justification::centredLeft);
    // Ids above kLastMediaId belong to subclips. The larger font is set again after the tag
    // because the duration and video columns rely on it.
    const bool isSubclip = info.id > editor::kLastMediaId;
    if (isSubclip) {
        g.setFont(theme::font(10, false));
        g.drawText(std::string(tr("Subclip")), fl(x + R - 370, y, 64, h), Justification::centredRight);
        g.setFont(theme::font(11, false));
    }
    g.drawText(durationText(row).toStdString(), fl(x + R - 220, y, 100, h), Justification::centredLeft);
    // Built up from whichever parts apply, for example "1920 x 1080 10-bit +Proxy". "Audio" stands
    // in for the size only when there is no width, and depths up to 8 bits go unmentioned.
    std::string video;
    if (info.width >= 1)
        video = fmt::format("{} x {}", info.width, info.height);
    else if (info.hasAudio)
        video = std::string(tr("Audio"));
    if (info.bitDepth > 8)
        video += fmt::format(" {}-bit", info.bitDepth);
    if (!info.transfer.isEmpty())
        video += " " + info.transfer.toStdString();
    if (info.id > 0 && editor_.mediaPool.audioPending(info.id))
        video += std::string(tr(" (audio...)"));
    if (!info.proxy.isEmpty())
        video += " +Proxy";
    g.drawText(video, fl(x + R - 120, y, 120, h), Justification::centredLeft);
}

void ProjectPanel::paintCard(morvel::Graphics& g, const Row& row, Rectangle<int> r) {
    const MediaInfo& info = row.info;
    const bool selected = info.id == primaryId_ || selection_.contains(info.id);
    const int x = r.x, y = r.y, w = r.width, h = r.height;
    g.setColour(Colour(selected ? 0xff2d4a6e : 0xff151515));
    g.fillRoundedRectangle(fl(x + 3, y + 2, w - 6, h - 4), 4.0f);
    // Ends 34 px above the card's bottom, exactly at B below, which leaves that strip for name and
    // duration.
    const Rectangle<int> box{x + 6, y + 4, w - 12, h - 38};
    g.setColour(Colour(0xff000000));
    g.fillRect(box);
    const Source source = sourceOf(editor_, info);
    const double defaultTime = source.in + std::min(0.3 * info.duration, 1.0);
    // Hovering scrubs only items with video and a positive duration, as the fraction is turned
    // into a time by multiplying with it.
    const bool scrubbed = hoverId_ == info.id && info.hasVideo && info.duration > 0.0;
    std::shared_ptr<const morvel::Image> picture;
    if (scrubbed)
        picture = editor_.mediaPool.thumbnail(source.media, source.in + hoverFraction_ * info.duration, 90);
    // Falls back to the resting picture when the scrubbed frame is not there, so the card does not
    // flip to an icon under the mouse.
    if ((picture == nullptr || picture->isNull()) && info.hasVideo)
        picture = editor_.mediaPool.thumbnail(source.media, defaultTime, 90);
    const Colour swatch = swatchOf(editor_, info);
    if (picture != nullptr && !picture->isNull())
        g.drawImageWithin(*picture, fl(box), Justification::centred, false);
    else
        theme::drawIcon(g, iconOf(info), fl(box.x + (box.width - 32) / 2, box.y + (box.height - 32) / 2, 32, 32),
                        swatch);
    if (scrubbed) {
        g.setColour(Colour(0xff4a9eff));
        // The 2 px bar is centred on the hover position: on a card 132 wide at fraction 0.5 it
        // covers x + 65 to x + 67.
        g.fillRect(
            Rectangle<float>{float(x + 6 + hoverFraction_ * (w - 12) - 1), float(box.y), 2.0f, float(box.height)});
    }
    const int B = y + h - 34;
    g.setColour(swatch);
    g.fillRect(Rectangle<int>{x + 6, B + 4, 8, 8});
    g.setFont(theme::font(11, false));
    g.setColour(Colour(0xffc8c8c8));
    g.drawText(info.name.toStdString(), fl(x + 18, B, w - 24, 16), Justification::centredLeft);
    g.setColour(Colour(0xff8a8a8a));
    g.drawText(durationText(row).toStdString(), fl(x + 6, B + 15, w - 12, 15), Justification::centredRight);
}

void ProjectPanel::paintDownload(morvel::Graphics& g, Rectangle<int> entry) {
    // The atomic is read once, so bar and percentage show the same value. Without a download
    // object the progress counts as 0.
    const float progress =
        editor_.download != nullptr ? std::clamp(editor_.download->progress.load(), 0.0f, 1.0f) : 0.0f;
    const std::string percent = fmt::format("{}%", int(std::lround(progress * 100.0f)));
    const std::string title = editor_.downloadTitle().toStdString();
    const int x = entry.x, y = entry.y, w = entry.width, h = entry.height;
    const Rectangle<int> cancel = downloadCancelButton(entry);
    if (!iconMode_) {
        g.setColour(Colour(0xff1b2230));
        g.fillRect(entry);
        theme::drawIcon(g, Icon::filmStrip, fl(x + 18, y + (h - 18) / 2, 18, 18), Colour(0xff2d8ceb));
        // The title gets half the width less 50 px, but at least 60. At a width of 400 it gets
        // 150, the bar runs from 198 to 320, the percentage from 324 to 364, and the rest is left
        // for the cancel button.
        const int A = w / 2 < 111 ? 60 : w / 2 - 50;
        g.setFont(theme::font(12, false));
        g.setColour(Colour(0xffc8c8c8));
        g.drawText(title, fl(x + 40, y, A, h), Justification::centredLeft);
        const int C = x + A + 48;
        const int length = std::max(x + w - 28 - 52 - C, 30);
        g.setColour(Colour(0xff2a2c31));
        g.fillRoundedRectangle(fl(C, y + h / 2 - 3, length, 6), 3.0f);
        g.setColour(Colour(0xff2d8ceb));
        // The fill is never narrower than its height, so its round ends keep their shape and a dot
        // shows even at 0%. The card's bar does the same with 8 px.
        g.fillRoundedRectangle({float(C), float(y + h / 2 - 3), std::max(progress * float(length), 6.0f), 6.0f}, 3.0f);
        g.setFont(theme::font(11, false));
        g.setColour(Colour(0xff8a8a8a));
        g.drawText(percent, fl(C + length + 4, y, 40, h), Justification::centredLeft);
    } else {
        g.setColour(Colour(0xff151a22));
        g.fillRoundedRectangle(fl(x + 3, y + 2, w - 6, h - 4), 4.0f);
        // Same geometry as the box in paintCard, so the entry lines up with the cards beside it.
        const Rectangle<int> box{x + 6, y + 4, w - 12, h - 38};
        g.setColour(Colour(0xff0d0f13));
        g.fillRect(box);
        theme::drawIcon(g, Icon::filmStrip, fl(box.x + (box.width - 30) / 2, box.y + (box.height - 30) / 2, 30, 30),
                        Colour(0xff8a8a8a));
        const int length = w - 32;
        const int ty = box.getBottom() - 18;
        g.setColour(Colour(0xff2a2c31));
        g.fillRoundedRectangle(fl(x + 16, ty, length, 8), 4.0f);
        g.setColour(Colour(0xff2d8ceb));
        g.fillRoundedRectangle({float(x + 16), float(ty), std::max(progress * float(length), 8.0f), 8.0f}, 4.0f);
        const int B = box.getBottom();
        g.setFont(theme::font(11, false));
        g.setColour(Colour(0xffc8c8c8));
        g.drawText(title, fl(x + 6, B, w - 12, 16), Justification::centredLeft);
        g.setColour(Colour(0xff8a8a8a));
        g.drawText(trf("Downloading {}", percent).toStdString(), fl(x + 6, B + 16, w - 12, 15),
                   Justification::centredRight);
    }
    // Shared by both modes and drawn last, so the button lies over the entry. The cross is inset 7
    // px from each side of the button's bounds.
    g.setColour(Colour(0xff3a3d44));
    g.fillEllipse(fl(cancel));
    g.setColour(Colour(0xfff0f0f0));
    const float l = float(cancel.x + 7), t = float(cancel.y + 7);
    const float rr = float(cancel.getRight() - 7), b = float(cancel.getBottom() - 7);
    g.drawLine(l, t, rr, b, 1.5f);
    g.drawLine(rr, t, l, b, 1.5f);
}

}  // namespace ardel
