#pragma once
// The fake model provider (fake_provider.py) for one test: answers from a script, records
// every request, and is killed when the object goes.
#include <string>
#include <vector>

#include "framework/core/JSON.h"
#include "framework/system/ChildProcess.h"
#include "framework/system/File.h"
#include "tests/support/TestSupport.h"

namespace ardel::test {

class FakeProvider {
public:
    // answers: the JSON list the script serves; validator: "", "anthropic", "openai", "gemini".
    explicit FakeProvider(const morvel::Var& answers, const std::string& validator = {})
        : folder_(morvel::File::createTempFile("_fake_provider")) {
        folder_.createDirectory();
        const auto script = folder_.getChildFile("script.json");
        script.replaceWithText(morvel::JSON::toString(answers).toStringView());
        morvel::StringArray args{kPython, testScript("app/ai/fake_provider.py").string(), script.getFullPathName(),
                                 log().getFullPathName()};
        if (!validator.empty())
            args.add(validator);
        process_.start(args, morvel::ChildProcess::stdOut);
        port_ = process_.readAvailableOutput().trim().getIntValue();
    }
    ~FakeProvider() {
        process_.kill();
        folder_.deleteRecursively();
    }
    FakeProvider(const FakeProvider&) = delete;
    FakeProvider& operator=(const FakeProvider&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Every request so far: {"method", "path", "headers": [[name, value]...], "body"}.
    std::vector<morvel::Var> requests() const {
        std::vector<morvel::Var> result;
        for (const auto& line : log().readLines())
            if (!line.isEmpty())
                result.push_back(morvel::JSON::fromString(line.toStringView()));
        return result;
    }
    morvel::File log() const { return folder_.getChildFile("requests.log"); }

    // The value of the request's header of that name (any case); empty when none.
    static morvel::String header(const morvel::Var& request, const std::string& name) {
        if (const auto* headers = request["headers"].getArray())
            for (const auto& pair : *headers)
                if (pair[0].toString().compareIgnoreCase(name) == 0)
                    return pair[1].toString();
        return {};
    }

private:
    morvel::File folder_;
    morvel::ChildProcess process_;
    int port_ = 0;
};

}  // namespace ardel::test
