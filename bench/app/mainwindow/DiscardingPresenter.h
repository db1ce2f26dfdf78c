#pragma once
// A presenter whose frames go nowhere, so that what the main window's benchmarks measure is the
// paint of the dirty region.
#include "framework/gui/NativeFramePresenter.h"

namespace ardel::bench {

class DiscardingPresenter final : public morvel::NativeFramePresenter {
public:
    bool presentFrame(const morvel::Image&, std::span<const morvel::Rectangle<int>>) override { return true; }
    void presentAgain() override {}
    morvel::PresenterStats stats() const override { return {}; }
    const char* name() const override { return "Discarding"; }
    void setCaptureEnabled(bool) override {}
    morvel::Image capturePresentedFrame() override { return {}; }
};

}  // namespace ardel::bench
