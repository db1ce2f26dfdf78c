#pragma once
// The main component over a headless Editor with the settings files, the recent list, the log
// and the choosers (a fake zenity first on PATH, recording its arguments) in a scratch folder;
// message boxes are answered by pressing their buttons, and the end of the program is seen as
// the message loop's stop request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/base/Log.h"
#include "app/mainwindow/window/MainComponent.h"
#include "framework/gui/Component.h"
#include "framework/system/MessageLoop.h"
#include "framework/widgets/windows/AlertWindow.h"
#include "tests/app/editor/EditorTestSupport.h"
#include "tests/app/mainwindow/MainFixture.h"
#include "tests/framework/gui/GuiTestSupport.h"
#include "tests/framework/system/FileTestSupport.h"
#include "tests/framework/widgets/WidgetTestSupport.h"
#include "tests/support/TestSupport.h"

namespace ardel::test::commands {

namespace fs = std::filesystem;

class CommandsTest : public test::MainFixture {
protected:
    CommandsTest() {
        fs::create_directories(dir / "bin");
        fs::copy_file(test::testScript("framework/gui/x11/fake_zenity.py"), dir / "bin" / "zenity");
        const char* path = std::getenv("PATH");
        env.set("PATH", (dir / "bin").string() + ":" + (path != nullptr ? path : ""));
        env.set("FAKE_ZENITY_LOG", (dir / "argv").string());
        answer("", 1);
        log::start(morvel::File(morvel::String((dir / "Ardel.log").string())));
    }
    ~CommandsTest() override {
        while (morvel::AlertWindow* box = alert()) {
            box->exitModalState(0);
            guitest::drainMessages();
        }
        log::stop();
        clearQuit();
    }

    // Save or Save As through the window, once its worker is done: whether the file was written
    // (false too when nothing was chosen).
    bool save(bool saveAs) {
        std::optional<bool> written;
        if (!main->saveProject(saveAs, [&written](bool ok) { written = ok; }))
            return false;
        test::waitUntil([&] {
            guitest::drainMessages();
            return written.has_value();
        });
        return written.value_or(false);
    }
    // What the fake chooser answers next: the path it prints and its exit code (1: cancelled).
    void answer(const fs::path& chosen, int exitCode = 0) {
        env.set("FAKE_ZENITY_OUT", chosen.string() + "\n");
        env.set("FAKE_ZENITY_EXIT", std::to_string(exitCode));
    }
    bool chooserRan() const { return fs::exists(dir / "argv"); }
    // The value of a --name= argument the chooser was given.
    std::string chooserArgument(const std::string& name) const {
        const std::string argv = test::readFile(dir / "argv");
        const std::string key = "--" + name + "=";
        const auto at = argv.find(key);
        return at == std::string::npos ? std::string()
                                       : argv.substr(at + key.size(), argv.find('\0', at) - at - key.size());
    }
    // The name proposed in the chooser, which opens in the project's folder.
    std::string proposedName() const {
        const std::string path = chooserArgument("filename");
        const std::string folder = editor->projectFolder().getFullPathName().toStdString() + "/";
        return path.starts_with(folder) ? path.substr(folder.size()) : "<not in the project's folder> " + path;
    }

    static morvel::AlertWindow* alert() {
        return dynamic_cast<morvel::AlertWindow*>(morvel::Component::getCurrentlyModalComponent());
    }
    // "title: message" of the box on top, or empty.
    static std::string shown() {
        morvel::AlertWindow* box = alert();
        return box == nullptr ? std::string() : (box->getTitle() + ": " + box->getMessage()).toStdString();
    }
    static std::vector<std::string> buttons() {
        std::vector<std::string> texts;
        if (morvel::AlertWindow* box = alert())
            for (int i = 0; i < box->getNumButtons(); ++i)
                texts.push_back(box->getButton(i)->getButtonText().toStdString());
        return texts;
    }
    static void press(const std::string& button) {
        morvel::AlertWindow* box = alert();
        ASSERT_NE(box, nullptr) << "no box for " << button;
        box->triggerButtonClick(morvel::String(button));
        guitest::drainMessages();
    }

    // The program was told to end (quitApp stops the message loop).
    static bool quitRequested() { return morvel::MessageLoop::getInstance().isStopRequested(); }
    static void clearQuit() {
        morvel::MessageLoop& loop = morvel::MessageLoop::getInstance();
        if (!loop.isStopRequested())
            return;
        loop.setRunLoopOverride([] {}, {});
        loop.run();  // starting a run clears the request; the override returns at once
        loop.setRunLoopOverride({}, {});
    }
    // The log's messages, without the time and thread columns.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        const std::string text = test::readFile(dir / "Ardel.log");
        std::size_t start = 0;
        while (start < text.size()) {
            const std::size_t end = text.find('\n', start);
            const std::string line = text.substr(start, end - start);
            if (const auto at = line.find("] "); at != std::string::npos && line.starts_with("20"))
                lines.push_back(line.substr(at + 2));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    std::vector<std::string> quitLines() const {
        std::vector<std::string> lines;
        for (const std::string& line : logLines())
            if (line.starts_with("Quit"))
                lines.push_back(line);
        return lines;
    }
    // The project as the Editor would save it now; its own path and modified flag are kept.
    std::string projectJson() {
        const morvel::File path = editor->projectPath;
        const bool modified = editor->modified;
        const std::string copy = (dir / "copy.ardel").string();
        const morvel::String error = editor->saveProject(copy);
        editor->projectPath = path;
        editor->setDirty(modified);
        return error.isEmpty() ? test::readFile(copy) : "save failed: " + error.toStdString();
    }
};

}  // namespace ardel::test::commands
