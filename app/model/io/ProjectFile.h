#pragma once
// The ".ardel" project file: one UTF-8 JSON document holding a whole ProjectData, its saving
// and loading, and the fingerprint texts that the preview cache derives from the same form.
//
// The writer emits keys in a fixed order and number forms that are part of the format (the
// fingerprints depend on them). The reader is lenient about values and refuses only text that
// is not JSON, a document of another program and sequences that cannot be edited; it returns
// a complete project or nothing. Both keep no state and may run on any thread.
//
// Read values are made safe to edit: frame positions and lengths are held within
// kMaxFileFrame (FileFrames.h), a clip's length within kMaxFileDuration, a frame rate must be finite and above 0, and each sequence's
// id counter is raised above every clip and track id it holds, so new ids never repeat one; a
// clip whose id an earlier clip of its sequence holds takes a fresh one (it is dropped when the
// counter has none left).
// Clips of no length are dropped; a clip's start before 0, a speed that is no positive number
// or lies outside the edits' range, an in point outside its source and a clip overlapping the
// one before it are repaired; so are a sample rate that is not positive (or past 768 kHz) and
// an out point before the in point (dropped). A project this program wrote reads unchanged.
#include <cstdint>

#include "app/model/values/ProjectData.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/system/File.h"

namespace ardel {

// The document text: indented by 2, keys in the format's order, non-ASCII unescaped,
// doubles in their shortest exact form.
morvel::String projectToJson(const ProjectData& project);

// The project of a document, or the translated error: "Could not read JSON: {}" (with "out of
// memory" when memory runs out), "Not a Ardel project file", "Invalid sequence settings" or
// "Sequence has no tracks".
morvel::Result<ProjectData> projectFromJson(std::string_view text);

// Writes projectToJson to the file through a hidden ".tmp" sibling that is written, flushed,
// synced and closed, each step checked, before one rename puts it in place, so the path
// holds the old or the new complete file whatever fails. Creates no folders; through a
// symbolic link it replaces the file the link names; a file without write permission is not
// replaced. Fails with "Could not write file: {}" (translated, with the target's path),
// followed by ": " and the reason: a folder at the path, the missing folder named, or the
// system's reason when the system gave one.
morvel::Result<void> saveProject(const morvel::File& file, const ProjectData& project);

// The largest project file read; the largest real projects are a few tens of megabytes.
inline constexpr std::uint64_t kMaxProjectFileBytes = 512 * 1024 * 1024;

// The project in the file, or the translated error: "Could not open file: {}" with the path
// (also for a file larger than kMaxProjectFileBytes), or the reader's errors.
morvel::Result<ProjectData> loadProject(const morvel::File& file);

// The compact one-line JSON of the clip object or the sequence object exactly as the project
// file writes it: equal texts exactly when everything the file records is equal.
morvel::String clipFingerprint(const Clip& clip);
morvel::String sequenceFingerprint(const Sequence& sequence);

}  // namespace ardel
