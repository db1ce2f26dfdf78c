// Saving, loading and the fingerprints; the document itself is ProjectWriter.cpp and
// ProjectReader.cpp.
#include "app/model/io/ProjectFile.h"

#include "app/base/Language.h"
#include "app/model/io/internal/ProjectVar.h"
#include "framework/core/JSON.h"

namespace ardel {

morvel::Result<void> saveProject(const morvel::File& file, const ProjectData& project) {
    const morvel::String failed = trf("Could not write file: {}", file.getFullPathName().toStringView());
    // The replacement below would make missing folders; a save goes only where the user chose.
    const morvel::File folder = file.getParentDirectory();
    const bool inWorkingFolder = folder.getFullPathName().isEmpty();
    if (file.getFullPathName().isEmpty())
        return morvel::Result<void>::fail(failed);
    if (!inWorkingFolder && !folder.isDirectory())
        return morvel::Result<void>::fail(failed + ": " +
                                          trf("the folder {} does not exist", folder.getFullPathName().toStringView()));
    if (file.isDirectory())
        return morvel::Result<void>::fail(failed + ": " + tr("it is a folder"));
    // Every step of the replacement is checked (write, fsync, close) before the rename, and
    // the sibling is removed on failure, so a full disk never leaves a truncated project.
    const morvel::File::Outcome replaced = file.replaceWithText(projectToJson(project).toStringView());
    if (!replaced)
        return morvel::Result<void>::fail(failed + ": " + replaced.getErrorMessage());
    return morvel::Result<void>::ok();
}

morvel::Result<ProjectData> loadProject(const morvel::File& file) {
    const auto bytes = file.loadFileAsData(kMaxProjectFileBytes);
    if (!bytes)
        return morvel::Result<ProjectData>::fail(trf("Could not open file: {}", file.getFullPathName().toStringView()));
    return projectFromJson(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

morvel::String clipFingerprint(const Clip& clip) {
    return detail::projectJsonText(detail::clipToVar(clip), morvel::JSON::Layout::compact);
}

morvel::String sequenceFingerprint(const Sequence& sequence) {
    return detail::projectJsonText(detail::sequenceToVar(sequence), morvel::JSON::Layout::compact);
}

}  // namespace ardel
