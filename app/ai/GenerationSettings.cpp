/*
 * Loads and saves the generation settings and counts what the session has used. The settings form
 * one section of a larger settings file, except for the ElevenLabs key, which save puts in the
 * credential store and load reads back from there. The usage counters are shared by the whole
 * process: reserve takes a share before a request, refund returns it after a failure, and one
 * mutex guards them.
 */
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "app/ai/CredentialStore.h"
#include "app/ai/Generation.h"
#include "app/ai/PrivateFile.h"
#include "app/ai/internal/GenRequests.h"
#include "framework/core/JSON.h"

namespace ardel::gen {

using morvel::String;
using morvel::Var;

namespace {

constexpr const char* kCredentialEntry = "elevenlabs";
constexpr const char* kSection = "generation";

// Keeps what field already holds when the value is absent, null or empty, so an emptied model name
// falls back to its default.
void takeNonEmpty(const Var& object, std::string_view key, String& field) {
    const Var& value = object[key];
    if (value.isNull())
        return;
    String text = value.toString();
    if (!text.isEmpty())
        field = std::move(text);
}

// Clamps in 64 bits before narrowing, so a huge number becomes the maximum instead of wrapping. -5
// becomes 0, and a limit of 0 leaves no room for a request.
std::int32_t limitOf(const Var& object, std::string_view key, std::int32_t current, std::int32_t maximum) {
    const std::int64_t value = object.getProperty(key, current).toInt64();
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, maximum));
}

// The usage counters live for the whole process; the mutex needs no run-time construction.
std::mutex usageLock;
Usage used;

// Hands out a reference into used, so the caller must hold usageLock for as long as it uses it.
std::int32_t& counterField(detail::Counter counter) {
    switch (counter) {
        case detail::Counter::images:
            return used.images;
        case detail::Counter::videos:
            return used.videos;
        case detail::Counter::speechCharacters:
            break;
    }
    return used.speechCharacters;
}

}  // namespace

// Starts from the defaults and overrides them field by field, so a partial section still loads;
// anything but an object gives the plain defaults.
Settings Settings::fromVar(const Var& value) {
    Settings settings;
    if (!value.isObject())
        return settings;
    // These fields may be emptied: a property that is present replaces the default even when it is
    // null or empty, unlike those read by takeNonEmpty.
    for (auto [key, target] :
         {std::pair{"elevenKey", &settings.elevenKey}, std::pair{"elevenBaseUrl", &settings.elevenBaseUrl},
          std::pair{"voiceId", &settings.voiceId}})
        if (value.hasProperty(key))
            *target = detail::str(value[key]);
    takeNonEmpty(value, "speechModel", settings.speechModel);
    takeNonEmpty(value, "language", settings.language);
    // Any value other than the text "gemini" selects OpenAI.
    settings.imageProvider = value["imageProvider"].isString() && value["imageProvider"].toString() == "gemini"
                                 ? ImageProvider::Gemini
                                 : ImageProvider::OpenAI;
    takeNonEmpty(value, "openaiImageModel", settings.openaiImageModel);
    takeNonEmpty(value, "geminiImageModel", settings.geminiImageModel);
    takeNonEmpty(value, "videoModel", settings.videoModel);
    settings.maxImages = limitOf(value, "maxImages", settings.maxImages, kMaxImagesLimit);
    settings.maxVideos = limitOf(value, "maxVideos", settings.maxVideos, kMaxVideosLimit);
    settings.maxSpeechCharacters =
        limitOf(value, "maxSpeechCharacters", settings.maxSpeechCharacters, kMaxSpeechCharactersLimit);
    return settings;
}

// Leaves out elevenKey, so the key isn't written to the settings file.
Var Settings::toVar() const {
    return Var::object({{"elevenBaseUrl", elevenBaseUrl},
                        {"voiceId", voiceId},
                        {"speechModel", speechModel},
                        {"language", language},
                        {"imageProvider", imageProvider == ImageProvider::Gemini ? "gemini" : "openai"},
                        {"openaiImageModel", openaiImageModel},
                        {"geminiImageModel", geminiImageModel},
                        {"videoModel", videoModel},
                        {"maxImages", maxImages},
                        {"maxVideos", maxVideos},
                        {"maxSpeechCharacters", maxSpeechCharacters}});
}

Settings Settings::load(const morvel::File& path) {
    const auto text = path.loadFileAsString(AiSettings::kMaxFileBytes);
    const Var root = text ? morvel::JSON::fromString(text->toStringView()) : Var();
    Settings settings = fromVar(root[kSection]);
    // A stored key wins over one in the file; an empty result leaves the file's elevenKey in
    // place.
    String stored = CredentialStore::forProcess().read(kCredentialEntry);
    if (!stored.isEmpty())
        settings.elevenKey = std::move(stored);
    return settings;
}

bool Settings::save(const morvel::File& path) const {
    // Reads the file again so that its other sections survive; only the generation section is
    // replaced. A root that isn't an object is exchanged for an empty one first.
    const auto text = path.loadFileAsString(AiSettings::kMaxFileBytes);
    Var root = text ? morvel::JSON::fromString(text->toStringView()) : Var();
    if (!root.isObject())
        root = Var::object();
    root.setProperty(kSection, toVar());
    CredentialStore::forProcess().write(kCredentialEntry, elevenKey.toStringView());
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    return writePrivateFile(path, morvel::JSON::toString(root, options).toStringView());
}

// The saved key goes first and the environment variable is the fallback; the result is empty when
// neither is set.
String Settings::effectiveElevenKey() const {
    if (!elevenKey.isEmpty())
        return elevenKey;
    const char* variable = std::getenv("ELEVENLABS_API_KEY");
    return variable != nullptr ? String(variable) : String();
}

Usage usage() {
    std::lock_guard lock(usageLock);
    return used;
}

void resetUsage() {
    std::lock_guard lock(usageLock);
    used = {};
}

namespace detail {

// Checks and adds under one lock, so parallel calls can't pass the limit together. A share is
// taken whole or not at all: with 900 used and a limit of 1000, 100 fits and 101 is refused. A
// refusal returns the current count, success returns nullopt.
std::optional<std::int32_t> reserve(Counter counter, std::int32_t share, std::int32_t limit) {
    std::lock_guard lock(usageLock);
    std::int32_t& count = counterField(counter);
    // Summed in 64 bits, since a long text can bring a share close to the 32-bit maximum.
    if (static_cast<std::int64_t>(count) + share > limit)
        return count;
    count += share;
    return std::nullopt;
}

// Meant to follow a successful reserve, with the same counter and share.
void refund(Counter counter, std::int32_t share) {
    std::lock_guard lock(usageLock);
    counterField(counter) -= share;
}

}  // namespace detail
}  // namespace ardel::gen
