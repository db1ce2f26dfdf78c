#pragma once
// Where the meters read the playback engine's held peaks (linear amplitude, atomic loads, not
// reset by reading): the Editor's engine, or a stand-in a test hands the panel.
#include "app/audio/PlaybackEngine.h"

namespace ardel {

class MeterPeaks {
public:
    virtual ~MeterPeaks() = default;
    virtual float masterPeak(int channel) const = 0;
    // 0 for a track at or beyond playback::kMeteredTracks.
    virtual float trackPeak(int track, int channel) const = 0;
};

class EnginePeaks final : public MeterPeaks {
public:
    explicit EnginePeaks(const PlaybackEngine& engine) : engine_(engine) {}
    float masterPeak(int channel) const override { return engine_.masterPeak(channel); }
    float trackPeak(int track, int channel) const override { return engine_.trackPeak(track, channel); }

private:
    const PlaybackEngine& engine_;
};

}  // namespace ardel
