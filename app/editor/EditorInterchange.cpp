// The active sequence out as an edit decision list or Final Cut Pro 7 XML, and an XML
// document in as a new sequence.
#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/XmlSequence.h"
#include "app/model/io/EdlExport.h"
#include "app/model/io/FcpXmlExport.h"
#include "app/model/io/FcpXmlImport.h"
#include "app/model/values/Timecode.h"

namespace ardel {

namespace {

// Through a hidden sibling renamed into place, so a failed write leaves the earlier file whole.
morvel::String writeInterchangeFile(const morvel::String& path, const morvel::String& text) {
    const morvel::File target(path);
    const morvel::File folder = target.getParentDirectory();
    if (!folder.isDirectory() || !folder.hasWriteAccess() || (target.exists() && !target.hasWriteAccess()))
        return trf("Could not write the file: {}", target.getFileName().toStringView());
    if (!target.replaceWithText(text.toStringView()))
        return tr("Write error");
    return {};
}

}  // namespace

morvel::String Editor::exportEdl(const morvel::String& path) {
    return writeInterchangeFile(path, sequenceToEdl(sequence, mediaPool.all()));
}

// Written without the clips whose media record is gone; those are named, one a line, each with
// its track and start, so that the user knows what the other program will not show.
morvel::String Editor::exportFcpXml(const morvel::String& path) {
    std::vector<FcpLeftOut> leftOut;
    const morvel::String failure = writeInterchangeFile(path, sequenceToFcpXml(sequence, mediaPool.all(), &leftOut));
    if (failure.isNotEmpty() || leftOut.empty())
        return failure;
    std::string names = tr("Left out of the file, having no media:");
    for (const FcpLeftOut& item : leftOut)
        if (const Clip* clip = sequence.clip(item.clip))
            names += fmt::format("\n{} ({}{} {})", clip->name.toStdString(), item.track.isVideo() ? 'V' : 'A',
                                 item.track.index + 1, timecode(clip->start, sequence.fps).toStdString());
    return morvel::String(names);
}

morvel::String Editor::importFcpXml(const morvel::String& path) {
    const morvel::File file(path);
    const auto text = file.loadFileAsString(interchange::kMaxXmlFileBytes);
    if (!text)
        return trf("Could not open the file: {}", file.getFileName().toStringView());
    auto parsed = parseFcpXml(text->toStringView());
    if (!parsed)
        return parsed.getError();
    const XmlImport& document = parsed.getValue();

    std::map<morvel::String, interchange::XmlMedia> media;
    std::string missing;
    for (const auto& [fileId, filePath] : document.files) {
        morvel::String ignored;
        std::int32_t id = mediaPool.importFile(filePath, ignored);
        if (id == 0) {
            MediaInfo placeholder;
            placeholder.kind = MediaKind::video;
            placeholder.path = filePath;
            placeholder.name = morvel::File(filePath).getFileName();
            placeholder.hasVideo = placeholder.hasAudio = true;
            placeholder.duration = 3600.0;
            id = mediaPool.addOffline(placeholder);
            missing += '\n';
            missing += filePath.toStringView();
        }
        const std::optional<MediaInfo> item = mediaPool.info(id);
        media[fileId] = {id, item ? item->name : morvel::String(), item ? item->duration : 0.0};
    }

    const std::int32_t id = nextSequenceId++;
    Sequence imported = interchange::sequenceFromXml(document, media, id, file.getFileNameWithoutExtension());
    edit("Import XML", [&](Sequence&) { sequences.push_back(std::move(imported)); });
    notify(&Listener::sequencesChanged);
    notify(&Listener::mediaListChanged);
    openSequence(id);
    if (missing.empty())
        return {};
    return morvel::String(tr("Missing files (offline):") + missing);
}

}  // namespace ardel
