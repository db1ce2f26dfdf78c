#include "app/dialogs/AboutWindow.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/dialogs/internal/SequenceCounts.h"
#include "app/editor/Editor.h"
#include "app/render/gpu/GpuCompositor.h"
#include "app/ui/AppIcon.h"
#include "app/ui/Theme.h"
#include "app/ui/UserFiles.h"
#include "framework/gui/Application.h"
#include "framework/gui/ComponentPeer.h"
#include "framework/gui/KeyPress.h"
#include "framework/gui/MouseEvent.h"
#include "framework/system/File.h"
#include "framework/system/MessageLoop.h"
#include "framework/system/SystemStats.h"
#include "framework/system/Timer.h"
#include "framework/system/Url.h"

namespace ardel {
namespace {

using morvel::Colour;
using morvel::Justification;
using morvel::Rectangle;

constexpr float kCardInset = 12.0f, kCardCorner = 22.0f;
// Behind the card's soft edges where nothing blends them with the desktop.
constexpr Colour kBackdrop{0xff000000};

std::unique_ptr<AboutWindow>& owner() {
    static std::unique_ptr<AboutWindow> window;
    return window;
}

void text(morvel::Graphics& g, const morvel::String& s, Rectangle<float> box, Colour colour, const morvel::Font& font) {
    g.setColour(colour);
    g.setFont(font);
    g.drawText(s.toStringView(), box, Justification::centredLeft, true);
}

const char* languageStandard() {
    if constexpr (__cplusplus > 202002L)
        return "C++23";
    else
        return "C++20";
}

std::string compilerText() {
#if defined(__clang__)
    return fmt::format("Clang {}.{}.{}", __clang_major__, __clang_minor__, __clang_patchlevel__);
#else
    return fmt::format("GCC {}.{}.{}", __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__);
#endif
}

std::string decoderText() {
    const unsigned v = avcodec_version();
    return fmt::format("FFmpeg libavcodec {}.{}.{}", v >> 16, (v >> 8) & 0xff, v & 0xff);
}

morvel::String operatingSystemName() {
    const auto release = morvel::File("/etc/os-release").loadFileAsString(64 * 1024);
    morvel::String name = release ? AboutWindow::osReleaseName(release->toStringView()) : morvel::String();
    return name.isEmpty() ? morvel::SystemStats::getOperatingSystemName() : name;
}

// The port the endpoint listens on, from its address; the preference's port may differ (0 picks a
// free one, ARDEL_MCP_PORT replaces it) and says nothing while the server is off.
morvel::String mcpServerText(const morvel::String& endpoint) {
    if (endpoint.isEmpty())
        return tr("off");
    return trf("on \xc2\xb7 port {}", morvel::Url(endpoint.toStringView()).getPort());
}

std::string fileNameOr(const morvel::File& file, const char* none) {
    return file.getFullPathName().isEmpty() ? std::string(none) : file.getFileName().toStdString();
}

}  // namespace

AboutWindow::AboutWindow(Editor& e)
    : Component("About Ardel"),
      copyButton(tr("Copy Info")),
      logButton(tr("Log Folder")),
      closeButton(tr("Close")),
      editor(e),
      icon(loadAppIcon(280)) {
    setOpaque(false);
    setWantsKeyboardFocus(true);
    closeButton.primary = true;
    copyButton.onClick = [this] { copyInfo(); };
    logButton.onClick = [] {
        if (const morvel::File log = log::filePath(); !log.getFullPathName().isEmpty())
            revealInFileManager(log);
    };
    closeButton.onClick = [] { morvel::MessageLoop::getInstance().callAsync([] { AboutWindow::close(); }); };
    for (FlatButton* b : {&copyButton, &logButton, &closeButton})
        addAndMakeVisible(*b);
    setSize(kWidth, kHeight);
    gather();
}

AboutWindow::~AboutWindow() {
    if (isOnDesktop())
        removeFromDesktop();
}

void AboutWindow::open(Editor& editor, morvel::Component* parent, bool headless) {
    if (AboutWindow* w = current()) {
        w->gather();
        w->repaint();
        w->toFront(true);
        return;
    }
    owner() = std::make_unique<AboutWindow>(editor);
    AboutWindow& w = *owner();
    Rectangle<int> area;
    if (parent != nullptr && parent->isShowing()) {
        area = parent->getScreenBounds();
    } else {
        const morvel::Displays displays = morvel::Desktop::getInstance().getDisplays();
        if (const auto* primary = displays.getPrimaryDisplay())
            area = primary->userArea;
    }
    const bool seeThrough = morvel::Desktop::supportsTransparentWindows();
    int style = morvel::ComponentPeer::windowHasNoNativeView;
    if (!headless)
        style = seeThrough ? morvel::ComponentPeer::windowIsSemiTransparent : 0;
    w.addToDesktop(style);
    if (morvel::ComponentPeer* peer = w.getPeer()) {
        peer->setScreenPosition(
            {float(area.x + area.width / 2 - kWidth / 2), float(area.y + area.height / 2 - kHeight / 2)});
        if (!headless && !seeThrough) {
            // No compositor to blend the corners and the shadow: the window is the card alone.
            morvel::Path card;
            card.addRoundedRectangle(kCardInset, kCardInset, kWidth - 2 * kCardInset, kHeight - 2 * kCardInset,
                                     kCardCorner, kCardCorner);
            peer->setWindowShape(card);
            w.opaqueBackdrop = true;
        }
    }
    w.setVisible(true);
    w.toFront(true);
    w.grabKeyboardFocus();
}

void AboutWindow::close() {
    owner().reset();
}

AboutWindow* AboutWindow::current() {
    return owner().get();
}

morvel::String AboutWindow::memoryText(std::int64_t mb) {
    return morvel::String(mb >= 1024 ? fmt::format("{:.1f} GB", double(mb) / 1024.0) : fmt::format("{} MB", mb));
}

morvel::String AboutWindow::displaysText(const morvel::Displays& displays) {
    std::string out;
    for (const auto& d : displays.displays) {
        if (!out.empty())
            out += ", ";
        out += fmt::format("{}\xc3\x97{}{}", std::lround(d.totalArea.getWidth() * d.scale),
                           std::lround(d.totalArea.getHeight() * d.scale), d.isMain ? tr(" (main)") : "");
    }
    return morvel::String(out);
}

morvel::String AboutWindow::osReleaseName(std::string_view release) {
    std::string name, version, pretty;
    while (!release.empty()) {
        const auto end = release.find('\n');
        std::string_view line = release.substr(0, end);
        release = end == std::string_view::npos ? std::string_view() : release.substr(end + 1);
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        std::string_view value = line.substr(eq + 1);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        const std::string_view key = line.substr(0, eq);
        if (key == "PRETTY_NAME")
            pretty = value;
        else if (key == "NAME")
            name = value;
        else if (key == "VERSION")
            version = value;
    }
    if (!pretty.empty())
        return morvel::String(pretty);
    return morvel::String(version.empty() ? name : name + " " + version);
}

void AboutWindow::gather() {
    using morvel::SystemStats;
    sections.clear();
    const std::int64_t cores = SystemStats::getNumPhysicalCpus(), threads = SystemStats::getNumCpus();
    sections.push_back({tr("System"),
                        {{tr("Operating system"),
                          morvel::String(fmt::format("{} ({})", operatingSystemName().toStdString(), "64-bit"))},
                         {tr("Processor"), trf("{} \xc2\xb7 {} cores / {} threads",
                                               SystemStats::getCpuModel().toStdString(), cores, threads)},
                         {tr("Memory"), memoryText(SystemStats::getMemorySizeInMegabytes())},
                         {tr("Displays"), displaysText(morvel::Desktop::getInstance().getDisplays())}}});
    morvel::String renderer = editor.gpuRendering      ? morvel::String("GPU (") + GpuCompositor::apiName() + ")"
                              : Editor::gpuAvailable() ? morvel::String(tr("CPU (GPU off)"))
                                                       : morvel::String("CPU");
    const morvel::String device = GpuCompositor::deviceName();
    sections.push_back({tr("Picture"),
                        {{tr("Renderer"), renderer},
                         {tr("GPU device"), device.isEmpty() ? morvel::String("\xe2\x80\x94") : device},
                         {tr("Video decoding"), morvel::String(decoderText())}}});
    sections.push_back(
        {tr("Audio"),
         {{tr("Audio device"), editor.engine.isDeviceOpen() ? editor.engine.deviceDescription()
                                                            : morvel::String(tr("none (silent playback)"))},
          {tr("Audio repair"), tr("Ravelo devices (Denoiser, De-esser, Limiter)")},
          {tr("Metering"), "EBU R128 / ITU-R BS.1770 (LUFS)"}}});
    sections.push_back({tr("Software"),
                        {{tr("Framework"), morvel::String(fmt::format("morvel ({})", languageStandard()))},
                         {tr("Compiler"), morvel::String(compilerText())},
                         {tr("MCP server"), mcpServerText(editor.mcpEndpoint)},
                         {tr("Log"), morvel::String(fileNameOr(log::filePath(), "\xe2\x80\x94"))}}});
    const Sequence& s = editor.sequence;
    const auto media = const_cast<MediaPool&>(editor.mediaPool).all().size();
    sections.push_back(
        {tr("Project"),
         {{tr("File"), editor.projectPath.getFullPathName().isEmpty() ? morvel::String(tr("unsaved"))
                                                                      : editor.projectPath.getFileName()},
          {tr("Sequence"), morvel::String(fmt::format("{} \xc2\xb7 {}\xc3\x97{} \xc2\xb7 {:.3g} fps",
                                                      s.name.toStdString(), s.width, s.height, s.fps))},
          {tr("Contents"), trf("{} media \xc2\xb7 {} clips \xc2\xb7 {} video / {} audio tracks", media,
                               detail::clipCount(s), s.video.size(), s.audio.size())}}});
}

morvel::String AboutWindow::infoText() const {
    std::string out = trf("Ardel {} (build {}, {})\n", log::version(), log::buildId(), log::buildDate()).toStdString();
    for (const Section& section : sections) {
        out += "\n" + section.title.toStdString() + "\n";
        for (const auto& [name, value] : section.rows)
            out += "  " + name.toStdString() + ": " + value.toStdString() + "\n";
    }
    return morvel::String(out);
}

void AboutWindow::copyInfo() {
    morvel::setClipboardText(infoText().toStdString());
    status = tr("Copied");
    repaint();
    morvel::Component::SafePointer<AboutWindow> self(this);
    morvel::Timer::callAfterDelay(kCopiedMs, [self] {
        if (AboutWindow* w = self.getComponent()) {
            w->status = {};
            w->repaint();
        }
    });
}

void AboutWindow::resized() {
    const int w = getWidth(), y = getHeight() - 74;
    copyButton.setBounds(w - 396, y, 140, 28);
    logButton.setBounds(w - 248, y, 110, 28);
    closeButton.setBounds(w - 130, y, 84, 28);
}

void AboutWindow::paintSection(morvel::Graphics& g, const Section& section, float x, float& y, float width) const {
    const morvel::Font font = theme::font(11.5f), bold = theme::font(11.5f, true);
    text(g, section.title, {x, y, width, 16.0f}, Colour(0xff7fb6ff), bold);
    y += 20.0f;
    for (const auto& [name, value] : section.rows) {
        text(g, name, {x, y, 108.0f, 17.0f}, Colour(0xff7d86a0), font);
        text(g, value, {x + 108.0f, y, width - 108.0f, 17.0f}, Colour(0xffdfe3ee), font);
        y += 18.0f;
    }
    y += 12.0f;
}

void AboutWindow::paint(morvel::Graphics& g) {
    const float w = float(getWidth()), h = float(getHeight());
    if (opaqueBackdrop)
        g.fillAll(kBackdrop);
    paintBrandCard(g, {kCardInset, kCardInset, w - 2 * kCardInset, h - 2 * kCardInset}, kCardCorner);
    paintAppIcon(g, icon, {42.0f, 38.0f, 132.0f, 132.0f});
    text(g, "Ardel", {196.0f, 46.0f, 360.0f, 58.0f}, Colour(0xfff2f4fa), morvel::Font(48.0f, morvel::Font::bold));
    text(g, tr("Video editor \xc2\xb7 editing, color, audio and graphics"), {198.0f, 104.0f, w - 238.0f, 22.0f},
         Colour(0xffa9b1c8), theme::font(16.0f));
    text(g, trf("Version {}  \xc2\xb7  build {}  \xc2\xb7  {}", log::version(), log::buildId(), log::buildDate()),
         {198.0f, 130.0f, w - 238.0f, 20.0f}, Colour(0xff6f7892), theme::font(13.0f));
    g.setGradientFill(
        morvel::ColourGradient(Colour(0x5535a8ea), {42.0f, 0.0f}, Colour(0x00c456d0), {w - 42.0f, 0.0f}, false));
    g.fillRect(Rectangle<float>{42.0f, 176.0f, w - 84.0f, 1.0f});
    const float column = (w - 112.0f) / 2.0f;
    float left = 190.0f, right = 190.0f;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        if (i < 2)
            paintSection(g, sections[i], 42.0f, left, column);
        else
            paintSection(g, sections[i], 42.0f + column + 28.0f, right, column);
    }
    const Rectangle<float> footer{42.0f, float(copyButton.getY()), 300.0f, float(copyButton.getHeight())};
    if (!status.isEmpty())
        text(g, status, footer, Colour(0xff7fe0a0), theme::font(11.5f));
    else
        text(g, tr("Esc to close \xc2\xb7 drag the card to move"), footer, Colour(0xff5d6680), theme::font(11.5f));
}

bool AboutWindow::keyPressed(const morvel::KeyPress& key) {
    const int code = key.getKeyCode();
    if (code == morvel::KeyPress::escapeKey || code == morvel::KeyPress::returnKey) {
        morvel::MessageLoop::getInstance().callAsync([] { AboutWindow::close(); });
        return true;
    }
    if ((code == 'c' || code == 'C') && key.getModifiers().isCommandDown()) {
        copyInfo();
        return true;
    }
    return false;
}

void AboutWindow::mouseDown(const morvel::MouseEvent& e) {
    dragMouse = e.getScreenPosition();
    if (morvel::ComponentPeer* peer = getPeer())
        dragWindow = peer->getScreenPosition();
}

void AboutWindow::mouseDrag(const morvel::MouseEvent& e) {
    if (morvel::ComponentPeer* peer = getPeer())
        peer->setScreenPosition(dragWindow + (e.getScreenPosition() - dragMouse));
}

}  // namespace ardel
