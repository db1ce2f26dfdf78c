// The credential store behind the settings: the Secret Service of a private D-Bus session
// with its own unlocked keyring (checked with secret-tool), the owner-only file without a
// bus, and a bus that never answers, which must cost no more than the call bound and hold no
// entry. A canary key must never reach the settings file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "app/ai/AiSettings.h"
#include "app/ai/CredentialStore.h"
#include "framework/system/ChildProcess.h"
#include "tests/app/base/EnvironmentScope.h"
#include "tests/support/TestSupport.h"

namespace ardel {
namespace {

using morvel::File;
using morvel::String;

constexpr const char* kCanary = "sk-canary-5e1d-ÇĞ";

class CredentialStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = File::createTempFile("_ai_keys");
        folder.getChildFile("run").createDirectory();
        ::chmod(folder.getChildFile("run").getFullPathName().data(), 0700);
        settingsFile = folder.getChildFile("ai.json");
        env.set("ARDEL_AI_FILE", settingsFile.getFullPathName().toStdString());
    }
    void TearDown() override { folder.deleteRecursively(); }

    test::EnvironmentScope env;
    File folder, settingsFile;
};

std::string selfPath() {
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// Runs the stages of KeyringChild in a private session bus whose keyring is unlocked, each
// stage a process of its own (so nothing is remembered between them but the keyring).
TEST_F(CredentialStoreTest, SecretServiceKeepsTheKeyOutOfTheFile) {
    if (!test::haveProgram("dbus-run-session") || !test::haveProgram("gnome-keyring-daemon") ||
        !test::haveProgram("secret-tool"))
        GTEST_FAIL() << "dbus, gnome-keyring and libsecret-tools are needed (tools/setup.sh)";
    env.set("HOME", folder.getFullPathName().toStdString());
    env.set("XDG_RUNTIME_DIR", folder.getChildFile("run").getFullPathName().toStdString());
    env.set("XDG_DATA_HOME", folder.getChildFile("data").getFullPathName().toStdString());
    env.set("ARDEL_TEST_CANARY", kCanary);
    const std::string stage = "\"$0\" --gtest_also_run_disabled_tests --gtest_filter=KeyringChild.DISABLED_";
    const std::string script = "printf ardel-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && " +
                               stage + "Save && " + stage + "Load && secret-tool search --all xdg:schema " +
                               "org.ardel.Ardel.ApiKey 2>&1";
    const auto result = test::run({"dbus-run-session", "--", "sh", "-c", script, selfPath()}, {}, true);
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(std::string("secret = ") + kCanary), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("attribute.service = codex"), std::string::npos) << result.output;
    const String text = settingsFile.loadFileAsString().value_or("");
    EXPECT_TRUE(text.contains("\"codex\"")) << text.toStdString();
    EXPECT_FALSE(text.contains("sk-canary"));
    EXPECT_FALSE(folder.getChildFile("ai-keys").exists());
}

TEST(KeyringChild, DISABLED_Save) {
    ASSERT_STREQ(CredentialStore::forProcess().kind(), "secret service");
    AiSettings settings;
    settings.providers[Codex].apiKey = std::getenv("ARDEL_TEST_CANARY");
    ASSERT_TRUE(settings.save(AiSettings::file()));
}

TEST(KeyringChild, DISABLED_Load) {
    EXPECT_EQ(AiSettings::load(AiSettings::file()).providers[Codex].apiKey, std::getenv("ARDEL_TEST_CANARY"));
    EXPECT_EQ(AiSettings::load(AiSettings::file()).providers[Claude].apiKey, "");
}

TEST_F(CredentialStoreTest, WithoutABusTheOwnerOnlyFileServes) {
    for (const char* address : {static_cast<const char*>(nullptr), ""}) {
        env.set("DBUS_SESSION_BUS_ADDRESS", address);
        EXPECT_EQ(CredentialStore::makeSecretServiceStore(), nullptr);
    }
    // A named bus with nothing behind it is no bus either.
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + folder.getChildFile("none").getFullPathName().toStdString());
    EXPECT_EQ(CredentialStore::makeSecretServiceStore(), nullptr);
    EXPECT_STREQ(CredentialStore::forProcess().kind(), "file");
}

TEST_F(CredentialStoreTest, ABusThatNeverAnswersHoldsNoEntry) {
    const std::string socket = folder.getChildFile("bus").getFullPathName().toStdString();
    morvel::ChildProcess bus;
    ASSERT_TRUE(bus.start({test::kPython, test::testScript("app/ai/silent_bus.py").string(), socket},
                          morvel::ChildProcess::stdOut));
    ASSERT_EQ(bus.readAvailableOutput().trim(), "ready");
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + socket);

    const auto began = std::chrono::steady_clock::now();
    AiSettings settings;
    settings.providers[Claude].apiKey = kCanary;
    EXPECT_FALSE(settings.save(settingsFile));  // the key could not be kept
    EXPECT_EQ(AiSettings::load(settingsFile).providers[Claude].apiKey, "");
    EXPECT_STREQ(CredentialStore::forProcess().kind(), "secret service");
    // Only the first call waits for the bound; the store then stops asking. The bound is a
    // property of the interface, not a speed: a hang would stop here for the test's time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(3 * CredentialStore::kCallTimeoutMs));
    EXPECT_FALSE(settingsFile.loadFileAsString().value_or("").contains("sk-canary"));
    EXPECT_FALSE(folder.getChildFile("ai-keys").exists());
    bus.kill();
}

}  // namespace
}  // namespace ardel
