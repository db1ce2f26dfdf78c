#pragma once
// Shared by the generation tests: a settings file whose services are fakes on 127.0.0.1, the
// canary keys that must reach only their own service, and real media made by espeak-ng,
// ffmpeg and ImageMagick for the fakes to answer with.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ai/Generation.h"
#include "framework/core/Base64.h"
#include "framework/core/JSON.h"
#include "tests/app/ai/FakeProvider.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/support/TestSupport.h"

namespace ardel::test {

inline constexpr const char* kElevenCanary = "canary-eleven-7f3a";
inline constexpr const char* kOpenAiCanary = "canary-openai-91c2";
inline constexpr const char* kGeminiCanary = "canary-gemini-d40e";

class GenerationTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("ARDEL_AI_FILE", (folder / "ai.json").string());
        env.set("ARDEL_GENERATED_DIR", (folder / "generated").string());
        env.set("ARDEL_LOG_FILE", (folder / "ardel.log").string());
        env.set("DBUS_SESSION_BUS_ADDRESS", nullptr);
        env.set("ELEVENLABS_API_KEY", kElevenCanary);
        env.set("OPENAI_API_KEY", kOpenAiCanary);
        env.set("GEMINI_API_KEY", kGeminiCanary);
        env.set("GOOGLE_API_KEY", nullptr);
        gen::resetUsage();
    }

    // ai.json with the services' base URLs and the "generation" fields given.
    void writeSettings(const std::string& elevenBase, const std::string& openaiBase, const std::string& geminiBase,
                       morvel::Var generation = morvel::Var::object()) {
        generation.setProperty("elevenBaseUrl", elevenBase);
        const morvel::Var root = morvel::Var::object(
            {{"providers", morvel::Var::object({{"codex", morvel::Var::object({{"baseUrl", openaiBase}})},
                                                {"gemini", morvel::Var::object({{"baseUrl", geminiBase}})}})},
             {"generation", generation}});
        writeFile(folder / "ai.json", morvel::JSON::toString(root).toStdString());
    }

    gen::Settings settings() const { return gen::Settings::load(morvel::File((folder / "ai.json").string())); }
    AiSettings assistant() const { return AiSettings::load(morvel::File((folder / "ai.json").string())); }

    // Every file the run wrote (settings, log, generated media, sidecars) holds no key.
    void expectNoKeyInFiles() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.path())) {
            if (!entry.is_regular_file() || entry.path().filename() == "ai.json")
                continue;
            const std::string bytes = readFile(entry.path());
            for (const char* key : {kElevenCanary, kOpenAiCanary, kGeminiCanary})
                EXPECT_EQ(bytes.find(key), std::string::npos) << entry.path() << " holds " << key;
        }
    }

    TempDir folder;
    EnvironmentScope env;
};

inline std::string base64(const std::string& bytes) {
    return morvel::Base64::encode(bytes.data(), bytes.size()).toStdString();
}

// Made once per process in a folder of its own.
inline const std::filesystem::path& mediaFolder() {
    static TempDir* folder = new TempDir();
    return folder->path();
}

// espeak-ng speech as MP3 at 44.1 kHz and 128 kbit/s.
inline const std::string& speechMp3() {
    static const std::string bytes = [] {
        const auto wav = mediaFolder() / "speech.wav";
        const auto mp3 = mediaFolder() / "speech.mp3";
        EXPECT_EQ(run({"espeak-ng", "-w", wav.string(), "Hello world. How are you?"}).exitCode, 0);
        EXPECT_EQ(run({"ffmpeg", "-loglevel", "error", "-y", "-i", wav.string(), "-ar", "44100", "-b:a", "128k",
                       mp3.string()})
                      .exitCode,
                  0);
        return readFile(mp3);
    }();
    return bytes;
}

// One second of ffmpeg's test pattern as MP4.
inline const std::string& movieMp4() {
    static const std::string bytes = [] {
        const auto mp4 = mediaFolder() / "movie.mp4";
        EXPECT_EQ(run({"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x64:rate=25", "-t",
                       "1", "-c:v", "mpeg4", mp4.string()})
                      .exitCode,
                  0);
        return readFile(mp4);
    }();
    return bytes;
}

// A small ImageMagick picture in the format of the extension ("png", "jpg").
inline std::string picture(const std::string& extension) {
    const auto path = mediaFolder() / ("picture." + extension);
    EXPECT_EQ(run({"convert", "-size", "16x8", "gradient:red-blue", extension + ":" + path.string()}).exitCode, 0);
    return readFile(path);
}

// The requests' header of that name, or empty.
inline std::string headerOf(const morvel::Var& request, const std::string& name) {
    return FakeProvider::header(request, name).toStdString();
}

// No request to the fake carried the key anywhere but in the named header.
inline void expectKeyOnlyIn(const std::vector<morvel::Var>& requests, const std::string& key,
                            const std::string& header) {
    for (const auto& request : requests) {
        EXPECT_EQ(request["path"].toString().toStdString().find(key), std::string::npos);
        EXPECT_EQ(morvel::JSON::toString(request["body"]).toStdString().find(key), std::string::npos);
        if (const auto* headers = request["headers"].getArray())
            for (const auto& pair : *headers)
                if (pair[0].toString().compareIgnoreCase(header) != 0) {
                    EXPECT_EQ(pair[1].toString().toStdString().find(key), std::string::npos);
                }
    }
}

}  // namespace ardel::test
