#pragma once
// The JSON event stream of a command-line agent (claude, codex or gemini), read as it comes:
// lines end with a line feed (a carriage return before it is dropped), the last one may have
// none, and lines that are not JSON objects (the agents' own error output) are kept apart for
// the error message. Each object line becomes the panel's events, and may name the session to
// resume and how the run ended; members the rules do not name are ignored.
#include <mutex>
#include <string>
#include <string_view>

#include "app/ai/AiEvent.h"
#include "framework/core/String.h"
#include "framework/core/Var.h"

namespace ardel {

class CliStream {
public:
    // The prefix the agents give the tools of the "ardel" server; the panel shows the bare name.
    static constexpr std::string_view kToolPrefix = "mcp__ardel__";

    // sessionId: where a reported session (or thread) id is stored; lock, when given, is held
    // while a JSON line is handled, so that the id and the line's events stay together.
    CliStream(int provider, AiEmit emit, morvel::String& sessionId, std::mutex* lock = nullptr);

    // Output bytes as they arrive; every line they complete is parsed.
    void feed(std::string_view bytes);
    // The output has ended: text after the last line feed is parsed as the last line.
    void finish();
    // One line without its line feed.
    void parseLine(std::string_view line);

    bool sawJson() const { return sawJson_; }
    bool gotResult() const { return gotResult_; }
    // An error the agent reported; empty when none.
    const morvel::String& errorText() const { return errorText_; }
    // The lines that were not JSON objects, each followed by a line feed.
    const std::string& otherOutput() const { return otherOutput_; }

private:
    void parseClaude(const morvel::Var& line, std::string_view type);
    void parseCodex(const morvel::Var& line, std::string_view type);
    void parseGemini(const morvel::Var& line, std::string_view type);
    void text(const morvel::Var& text, bool append) const;
    void toolCall(const morvel::Var& name, const morvel::Var& arguments) const;
    void toolResult(const morvel::Var& name, bool ok, const morvel::Var& detail) const;

    int provider_;
    AiEmit emit_;
    morvel::String& sessionId_;
    std::mutex* lock_;
    std::string pending_;
    std::string otherOutput_;
    bool sawJson_ = false;
    bool gotResult_ = false;
    morvel::String errorText_;
};

}  // namespace ardel
