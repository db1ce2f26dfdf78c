// Any settings file loads without failing, and what it reads survives a save and a reload.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/ai/AiSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const morvel::File folder = [] {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        morvel::File made = morvel::File::createTempFile("_fuzz_ai");
        made.createDirectory();
        ::setenv("ARDEL_AI_FILE", made.getChildFile("ai.json").getFullPathName().data(), 1);
        return made;
    }();
    const morvel::File file = folder.getChildFile("ai.json");
    file.replaceWithData(data, size);
    const auto settings = ardel::AiSettings::load(file);
    if (!settings.save(file))
        return 0;
    const auto again = ardel::AiSettings::load(file);
    if (again.provider != settings.provider || again.instructions != settings.instructions)
        std::abort();
    for (int p = 0; p < ardel::AiSettings::kProviderCount; ++p) {
        const auto& a = settings.providers[size_t(p)];
        const auto& b = again.providers[size_t(p)];
        if (a.mode != b.mode || a.model != b.model || a.cliPath != b.cliPath || a.extraArgs != b.extraArgs ||
            a.baseUrl != b.baseUrl || a.cloudProject != b.cloudProject || a.apiKey != b.apiKey)
            std::abort();
    }
    return 0;
}
