/*
 * Offers speech, picture and video generation and the voice list as tools, and brings the
 * generated media into the editor's project. A generating call loads the settings afresh, waits
 * for the service on its own thread, saves the bytes to a file and imports that file into the
 * media pool. Editor state is touched only in short pieces of work passed to onMessageThread, so a
 * long request doesn't hold that thread. Failures of these steps reach the caller as a ToolError.
 */
#include "app/ai/GenerationTools.h"

#include <algorithm>
#include <memory>

#include "app/ai/Generation.h"
#include "app/ai/internal/GenMessageThread.h"
#include "app/base/Language.h"
#include "app/editor/Editor.h"
#include "app/mcp/protocol/CallCancel.h"
#include "framework/core/Saturating.h"

namespace ardel::gen {

using mcp::ToolError;
using mcp::ToolHandler;
using mcp::ToolResult;
using morvel::String;
using morvel::Var;

namespace {

constexpr const char* kBusy = "Ardel is busy (a dialog may be open); try again";
// A start picture is read whole; larger files are refused.
constexpr std::uint64_t kMaxStartPictureBytes = 64ULL * 1024 * 1024;

// Runs the work on the message thread and waits for its output; no output is reported as busy.
// Expected failures travel inside Output, as the small structs with an error field below show.
template <typename Output>
Output onMessageThread(std::function<Output()> work) {
    auto output = detail::runOnMessageThread<Output>(std::move(work));
    if (!output)
        throw ToolError(kBusy);
    return std::move(*output);
}

// A generation call ends early only when its caller is torn down (the endpoint stopping, the
// agent going); a user's Stop lets it finish.
CancelFlag teardownToken() {
    return mcp::currentCallCancel();
}

// Turns the failed Result of a generator into a ToolError, so calls can be nested without testing
// each one.
template <typename T>
T valueOrThrow(morvel::Result<T> result) {
    if (!result)
        throw ToolError(result.getError());
    return result.takeValue();
}

// Carries the outcome of an import back from the message thread: media on success, otherwise an
// error text that may be empty.
struct Imported {
    std::optional<MediaInfo> media;
    String error;
};

// Saves off the message thread (a video can take a while to reach the disk), imports on it.
MediaInfo saveAndImportGenerated(Editor& editor, const String& stem, std::string_view extension,
                                 const std::vector<std::uint8_t>& bytes, const Var& metadata) {
    const auto folder = onMessageThread<morvel::File>([&editor] { return editor.generatedFolder(); });
    const morvel::File saved = valueOrThrow(saveGenerated(folder, stem.toStringView(), extension, bytes, metadata));
    // The path is captured by value. Nothing here deletes the file when the import fails, so the
    // generated media stays in the folder.
    const Imported imported = onMessageThread<Imported>([&editor, saved] {
        Imported result;
        // An id above 0 means success; otherwise the reason is looked for in error, with a general
        // message if that is empty.
        const std::int32_t id = editor.mediaPool.importFile(saved.getFullPathName(), result.error, 0);
        if (id > 0)
            result.media = editor.mediaPool.info(id);
        return result;
    });
    if (imported.media)
        return *imported.media;
    throw ToolError(imported.error.isEmpty() ? "Could not import " + saved.getFileName() : imported.error);
}

// A given aspect is passed on unchecked. Without one the sides of the sequence decide: 1080x1920
// gives "9:16", 1080x1080 gives "1:1", and both 1920x1080 and 1440x1080 give "16:9".
String aspectArgument(Editor& editor, const Var& args) {
    if (!args["aspect"].isNull())
        return mcp::argStr(args, "aspect", {});
    return onMessageThread<String>([&editor] {
        const Sequence& sequence = editor.sequence;
        return String(sequence.height > sequence.width ? "9:16" : sequence.height == sequence.width ? "1:1" : "16:9");
    });
}

double activeFps(Editor& editor) {
    return onMessageThread<double>([&editor] { return editor.sequence.fps; });
}

ToolResult listVoicesTool(const Var& args) {
    const Settings settings = Settings::load(AiSettings::file());
    const String language = mcp::argStr(args, "language", settings.language);
    const String search = mcp::argStr(args, "search", {});
    auto voices = valueOrThrow(listVoices(settings, search.toStringView(), language.toStringView()));
    // When no voice fits the language, the search is repeated for all languages, and the list
    // shows the language of each voice. With an empty language this is skipped, since the first
    // search was already unfiltered.
    if (voices.empty() && !language.isEmpty())
        voices = valueOrThrow(listVoices(settings, search.toStringView(), {}));
    Var list = Var::array();
    for (const Voice& voice : voices)
        list.append(Var::object({{"id", voice.id},
                                 {"name", voice.name},
                                 {"language", voice.language},
                                 {"description", voice.description}}));
    return ToolResult::json(Var::object({{"voices", list}, {"default_voice_id", settings.voiceId}}));
}

// The count has meaning only while error is empty.
struct CaptionsAdded {
    int count = 0;
    String error;
};

// Each segment becomes a caption at `captions_at` plus its time, replacing what it overlaps.
CaptionsAdded addCaptions(Editor& editor, const Var& args, const std::vector<Segment>& segments) {
    // The arguments and segments are copied into the work, while the editor is held by reference.
    return onMessageThread<CaptionsAdded>([&editor, args, segments] {
        CaptionsAdded added;
        std::int64_t at = 0;
        // A bad position makes argFrame throw. The error is caught here and carried back as text,
        // so that generateSpeechTool throws it on its own thread and not from inside the message
        // thread's work.
        try {
            at = mcp::argFrame(args, "captions_at", editor.sequence.fps, 0);
        } catch (const ToolError& e) {
            added.error = e.what();
            return added;
        }
        editor.edit("Add Captions", [&](Sequence& s) {
            added.count = 0;
            for (const Segment& segment : segments) {
                // Times become frames counted from the position. With at = 100 and 30 frames per
                // second, 1.5 s to 2.0 s gives frames 145 to 160. The saturating sum stops at the
                // 64-bit limits instead of overflowing.
                const std::int64_t start = morvel::addSaturated(morvel::roundToInt64(segment.start * s.fps), at);
                std::int64_t end = morvel::addSaturated(at, morvel::roundToInt64(segment.end * s.fps));
                // A segment too short for one frame still gets one, so no caption has zero length.
                end = std::max(end, morvel::addSaturated(start, 1));
                // The end is exclusive: for 145 to 160, a caption from 130 to 145 only touches and
                // stays, while one from 150 to 170 is removed.
                std::erase_if(s.captions, [&](const Caption& c) { return c.start < end && c.end > start; });
                s.captions.push_back({start, end, segment.text});
                ++added.count;
            }
            // New captions were added at the back, so the order by start has to be restored; the
            // stable sort keeps equal starts in their former order.
            std::stable_sort(s.captions.begin(), s.captions.end(),
                             [](const Caption& a, const Caption& b) { return a.start < b.start; });
        });
        return added;
    });
}

// The speech is saved and imported first, and captions are placed only when captions_at is given.
// The returned segments count their seconds from the start of the audio, not of the sequence.
ToolResult generateSpeechTool(Editor& editor, const Var& args) {
    const Settings settings = Settings::load(AiSettings::file());
    const String text = mcp::argStr(args, "text", {});
    const String voiceArgument = mcp::argStr(args, "voice_id", {});
    const Speech speech =
        valueOrThrow(synthesizeSpeech(settings, text.toStringView(), voiceArgument.toStringView(), teardownToken()));
    const String stem = fileStem(mcp::argStr(args, "name", text).toStringView(), "speech");
    // The voice is chosen by the same fallback as in synthesizeSpeech, so the metadata names the
    // one that spoke.
    const Var metadata = Var::object({{"kind", "speech"},
                                      {"text", text},
                                      {"provider", "elevenlabs"},
                                      {"model", settings.speechModel},
                                      {"voice_id", voiceArgument.isEmpty() ? settings.voiceId : voiceArgument},
                                      {"language", settings.language}});
    const MediaInfo media = saveAndImportGenerated(editor, stem, "mp3", speech.audio, metadata);
    Var segments = Var::array();
    for (const Segment& segment : speech.segments)
        segments.append(Var::object({{"start", segment.start}, {"end", segment.end}, {"text", segment.text}}));
    // Stays empty when no captions were asked for, so captions_added is then left out rather than
    // reported as 0.
    std::optional<int> captionsAdded;
    if (!args["captions_at"].isNull()) {
        const CaptionsAdded added = addCaptions(editor, args, speech.segments);
        if (!added.error.isEmpty())
            throw ToolError(added.error);
        captionsAdded = added.count;
    }
    // An answer without timing gives 0 seconds; the duration of the imported media then stands in.
    const double seconds = speech.seconds > 0.0 ? speech.seconds : media.duration;
    // Frames follow from the seconds and the sequence's rate: 2.5 s at 30 frames per second is
    // reported as 75.
    Var result = Var::object({{"media", mcp::mediaVar(media)},
                              {"duration_seconds", seconds},
                              {"duration_frames", morvel::roundToInt64(seconds * activeFps(editor))},
                              {"segments", segments},
                              {"characters", speech.characters}});
    if (captionsAdded)
        result.setProperty("captions_added", *captionsAdded);
    return ToolResult::json(result);
}

ToolResult generateImageTool(Editor& editor, const Var& args) {
    const Settings settings = Settings::load(AiSettings::file());
    const String prompt = mcp::argStr(args, "prompt", {});
    const String aspect = aspectArgument(editor, args);
    const AiSettings assistant = AiSettings::load(AiSettings::file());
    const bool transparent = mcp::argBool(args, "transparent", false);
    const Picture picture = valueOrThrow(
        generateImage(settings, assistant, prompt.toStringView(), aspect.toStringView(), transparent, teardownToken()));
    const String stem = fileStem(mcp::argStr(args, "name", prompt).toStringView(), "image");
    // Makes the same choice as generateImage from the same settings object, so the metadata names
    // the model that was asked.
    const bool gemini = settings.imageProvider == ImageProvider::Gemini;
    const Var metadata = Var::object({{"kind", "image"},
                                      {"prompt", prompt},
                                      {"aspect", aspect},
                                      {"provider", gemini ? "gemini" : "openai"},
                                      {"model", gemini ? settings.geminiImageModel : settings.openaiImageModel}});
    // The extension follows the reported type: image/jpeg gets jpg, everything else png.
    const MediaInfo media =
        saveAndImportGenerated(editor, stem, picture.mimeType == "image/jpeg" ? "jpg" : "png", picture.data, metadata);
    return ToolResult::json(Var::object({{"media", mcp::mediaVar(media)}}));
}

// Result of the lookup on the message thread: a path, or the reason why there is none.
struct StartPicture {
    String path;
    String error;
};

ToolResult generateVideoTool(Editor& editor, const Var& args) {
    const Settings settings = Settings::load(AiSettings::file());
    const String prompt = mcp::argStr(args, "prompt", {});
    const String aspect = aspectArgument(editor, args);
    // Defaults to 8 and is clamped here as well as in generateVideo, so the metadata holds the
    // duration sent to the service, such as 15 for an argument of 60.
    const std::int32_t seconds = std::clamp(mcp::argInt(args, "seconds", 8), 3, 15);
    std::vector<std::uint8_t> picture;
    String mimeType = "image/png";
    if (!args["image_media_id"].isNull()) {
        const std::int32_t id = mcp::argInt(args, "image_media_id", 0);
        // Only the lookup needs the message thread; the file is read afterwards on the calling
        // thread. An image sequence is refused although its kind is image, because one single
        // picture is needed.
        const StartPicture start = onMessageThread<StartPicture>([&editor, id] {
            StartPicture found;
            const auto info = editor.mediaPool.info(id);
            if (info && info->kind == MediaKind::image && !info->imageSequence)
                found.path = info->path;
            else
                found.error = "image_media_id must be a still image in the project";
            return found;
        });
        if (!start.error.isEmpty())
            throw ToolError(start.error);
        const morvel::File file(start.path);
        // An empty file has to be refused here: generateVideo takes empty bytes for no picture and
        // would make a video from the prompt alone.
        auto bytes = file.loadFileAsData(kMaxStartPictureBytes);
        if (!bytes || bytes->empty())
            throw ToolError("Could not read the image file");
        picture = std::move(*bytes);
        const String extension = file.getFileExtension();
        if (extension == ".jpg" || extension == ".JPG" || extension == ".jpeg")
            mimeType = "image/jpeg";
    }
    const AiSettings assistant = AiSettings::load(AiSettings::file());
    const Video video = valueOrThrow(generateVideo(settings, assistant, prompt.toStringView(), aspect.toStringView(),
                                                   seconds, picture, mimeType.toStringView(), teardownToken()));
    const String stem = fileStem(mcp::argStr(args, "name", prompt).toStringView(), "video");
    const Var metadata = Var::object({{"kind", "video"},
                                      {"prompt", prompt},
                                      {"aspect", aspect},
                                      {"seconds", seconds},
                                      {"provider", "gemini"},
                                      {"model", settings.videoModel}});
    const MediaInfo media = saveAndImportGenerated(editor, stem, "mp4", video.data, metadata);
    return ToolResult::json(Var::object({{"media", mcp::mediaVar(media)}}));
}

}  // namespace

// The generating handlers hold the editor by reference, so it has to outlive them. list_voices
// needs just the settings and captures nothing. An unknown name gives an empty handler.
ToolHandler generationToolHandler(std::string_view name, Editor& editor) {
    if (name == "list_voices")
        return [](const Var& args) { return listVoicesTool(args); };
    if (name == "generate_speech")
        return [&editor](const Var& args) { return generateSpeechTool(editor, args); };
    if (name == "generate_image")
        return [&editor](const Var& args) { return generateImageTool(editor, args); };
    if (name == "generate_video")
        return [&editor](const Var& args) { return generateVideoTool(editor, args); };
    return {};
}

// Registers the lookup above rather than finished handlers, because a handler can be built only
// once an Editor is at hand.
void installGenerationTools() {
    mcp::addToolGroup(&generationToolHandler);
}

}  // namespace ardel::gen
