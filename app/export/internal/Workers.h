#pragma once
// The two kinds of export worker. Each ends its export through the run's finish, exactly once.
#include <memory>

#include "app/export/ExportSettings.h"
#include "app/export/internal/ExportRun.h"
#include "app/media/MediaPool.h"
#include "app/model/values/Sequence.h"
#include "framework/video/RenderedMovieWriter.h"

namespace ardel::exporting {

struct WorkerInput {
    std::shared_ptr<ExportRun> run;
    std::shared_ptr<const Sequence> sequence;
    std::shared_ptr<const SequenceMap> library;
    ExportSettings settings;
};

// WAV, GIF and PNG sequences; returns once the export has finished.
void runStillOutput(const WorkerInput& input, MediaPool& pool);
// Mixes the sound, then hands the pictures to the movie writer's thread and returns.
void runMovieOutput(const WorkerInput& input, MediaPool& pool);

// The writer's settings for the format on that sequence's colour.
morvel::RenderedMovieOptions movieOptions(const ExportSettings& settings, const Sequence& sequence);

}  // namespace ardel::exporting
