#pragma once
// What the panels' headless tests share: a headless Editor, a stand-in for the playback
// engine's held peaks that the test sets, and a panel painted into an image.
#include <array>
#include <vector>

#include "app/panels/MeterPeaks.h"
#include "framework/graphics/image/Image.h"
#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/Component.h"

namespace ardel::test::panels {

struct FakePeaks : MeterPeaks {
    std::array<float, 2> master{};
    std::vector<std::array<float, 2>> tracks;  // past its end, 0 (as beyond the metered tracks)

    float masterPeak(int channel) const override { return master[std::size_t(channel & 1)]; }
    float trackPeak(int track, int channel) const override {
        return track >= 0 && track < int(tracks.size()) ? tracks[std::size_t(track)][std::size_t(channel & 1)] : 0.0f;
    }
};

inline morvel::Image paintOf(morvel::Component& c) {
    morvel::Image image(morvel::Image::ARGB, c.getWidth(), c.getHeight(), true);
    morvel::Graphics g(image);
    c.paint(g);
    return image;
}

}  // namespace ardel::test::panels
