// Layout.json and Workspaces.json: the session layout and the user's named workspaces.
#include <algorithm>
#include <cstdlib>

#include "app/base/AppFolders.h"
#include "app/base/Log.h"
#include "app/mainwindow/docking/DockingWorkspace.h"
#include "framework/core/JSON.h"
#include "framework/gui/Desktop.h"

namespace ardel {

using morvel::Var;

namespace {

// Saved window bounds below either of these are not used, and the caller gets no bounds back.
constexpr int kMinMainWidth = 600, kMinMainHeight = 400;
// How much of a saved window, along each axis, has to lie on one display for its bounds to count
// as usable.
constexpr int kMinOverlapWidth = 200, kMinOverlapHeight = 120;

// A non-empty environment variable names the whole file path and wins over the name in the
// application's data folder. A variable set to an empty string counts as unset.
morvel::File fileFrom(const char* variable, const char* name) {
    if (const char* value = std::getenv(variable); value != nullptr && *value != '\0')
        return morvel::File(value);
    return appDataDir().getChildFile(name);
}

morvel::String indented(const Var& v) {
    morvel::JSON::FormatOptions options;
    options.layout = morvel::JSON::Layout::indented;
    return morvel::JSON::toString(v, options);
}

// Clamps before narrowing, so a number too large for 32 bits saturates instead of wrapping:
// 5000000000 becomes 2147483647.
std::int32_t int32Of(const Var& v) {
    return std::int32_t(std::clamp<std::int64_t>(v.toInt64(), INT32_MIN, INT32_MAX));
}

// The overlap of two rectangles along one axis, in 64 bits.
std::int64_t overlap(std::int64_t a, std::int64_t aSize, std::int64_t b, std::int64_t bSize) {
    // Negative when the two spans are apart. The 64-bit type matters because a position plus a
    // size from the file can exceed 32 bits. A window at x 1800, 800 wide, on a display from 0 to
    // 1920 gives min(2600, 1920) - max(1800, 0) = 120, too little for kMinOverlapWidth.
    return std::min(a + aSize, b + bSize) - std::max(a, b);
}

// Gives nothing both when the text cannot be loaded and when it does not parse; only the parse
// error is logged here.
std::optional<Var> readJson(const morvel::File& file, std::uint64_t maxBytes) {
    const std::optional<morvel::String> text = file.loadFileAsString(maxBytes);
    if (!text)
        return std::nullopt;
    auto parsed = morvel::JSON::parse(text->toStringView());
    if (parsed.failed()) {
        log::info("{}: {}", file.getFullPathName().toStdString(), parsed.error().text.toStdString());
        return std::nullopt;
    }
    return parsed.takeValue();
}

}  // namespace

morvel::File DockingWorkspace::sessionLayoutFile() {
    return fileFrom("ARDEL_LAYOUT_FILE", "Layout.json");
}

morvel::File DockingWorkspace::workspacesFile() {
    return fileFrom("ARDEL_WORKSPACES_FILE", "Workspaces.json");
}

bool DockingWorkspace::saveSessionLayout(morvel::Rectangle<int> bounds, const morvel::File& path) const {
    Var file = Var::object({{"layout", layoutToVar(captureLayout())}, {"workspace", workspace_}});
    // Empty bounds are left out of the file. Reading it back then still applies the layout but
    // returns no window bounds.
    if (bounds.width >= 1 && bounds.height >= 1)
        file.setProperty("window",
                         Var::object({{"x", bounds.x}, {"y", bounds.y}, {"w", bounds.width}, {"h", bounds.height}}));
    (void)path.getParentDirectory().createDirectory();
    return !path.replaceWithText(indented(file).toStringView()).failed();
}

std::optional<morvel::Rectangle<int>> DockingWorkspace::loadSessionLayout(const morvel::File& path) {
    const std::optional<morvel::String> text = path.loadFileAsString(kMaxFileBytes);
    if (!text)
        return std::nullopt;
    return applySessionText(text->toStringView());
}

// An empty result only means that there are no usable window bounds: the workspace index and the
// layout may already have been applied by then.
std::optional<morvel::Rectangle<int>> DockingWorkspace::applySessionText(std::string_view text) {
    auto parsed = morvel::JSON::parse(text);
    if (parsed.failed()) {
        log::info("Layout: the session layout does not read ({}); the default layout stays",
                  parsed.error().text.toStdString());
        return std::nullopt;
    }
    const Var file = parsed.takeValue();
    if (!file.isObject())
        return std::nullopt;
    // Clamped in 64 bits before the cast, so that whatever number the file holds ends up from 0 to
    // 3; a 7 becomes 3.
    workspace_ = int(std::clamp<std::int64_t>(file["workspace"].toInt64(), 0, 3));
    if (file["layout"].isObject())
        applyLayout(layoutFromVar(file["layout"]));
    const Var& window = file["window"];
    if (!window.isObject())
        return std::nullopt;
    const morvel::Rectangle<int> saved{int32Of(window["x"]), int32Of(window["y"]), int32Of(window["w"]),
                                       int32Of(window["h"])};
    if (saved.width < kMinMainWidth || saved.height < kMinMainHeight)
        return std::nullopt;
    // The first display with enough overlap decides. The saved position is kept and only the size
    // is cut to that display's area: a width of 3000 on a 1920 wide area comes back as 1920.
    for (const morvel::Displays::Display& d : morvel::Desktop::getInstance().getDisplays().displays) {
        const morvel::Rectangle<int>& area = d.userArea;
        if (overlap(saved.x, saved.width, area.x, area.width) >= kMinOverlapWidth &&
            overlap(saved.y, saved.height, area.y, area.height) >= kMinOverlapHeight)
            return morvel::Rectangle<int>{saved.x, saved.y, std::min(saved.width, area.width),
                                          std::min(saved.height, area.height)};
    }
    return std::nullopt;
}

// Stores the current layout under the name, replacing one of the same name, then writes the whole
// map again. The map changes first, so the new entry stays in memory even when the file is not
// written.
void DockingWorkspace::saveWorkspace(const std::string& name) {
    workspaces_[name] = captureLayout();
    Var list = Var::array();
    for (const auto& [n, layout] : workspaces_) {
        Var object = layoutToVar(layout);
        // The name travels inside the layout's own object; loadWorkspaces reads it from there to
        // rebuild the map's keys.
        object.setProperty("name", n);
        list.append(std::move(object));
    }
    const morvel::File file = workspacesFile();
    (void)file.getParentDirectory().createDirectory();
    // The workspaces of a file that did not read are not in the map: keep its bytes before
    // the first write replaces them, and write nothing when that fails.
    if (workspacesUnreadable_) {
        const morvel::File backup = file.getSiblingFile(file.getFileName().toStdString() + ".bak");
        if (file.existsAsFile() && !file.copyFileTo(backup)) {
            log::info("Workspaces: {} could not be kept as {}; the workspace is not written",
                      file.getFullPathName().toStdString(), backup.getFullPathName().toStdString());
            return;
        }
        // Cleared once the old bytes are kept or there is no file to keep. If it stayed set, the
        // next save would copy the newly written file to the backup name.
        workspacesUnreadable_ = false;
    }
    if (file.replaceWithText(indented(list).toStringView()).failed())
        log::info("Workspaces: {} could not be written", file.getFullPathName().toStdString());
    if (onWorkspacesChanged)
        onWorkspacesChanged();
}

void DockingWorkspace::loadWorkspaces() {
    workspaces_.clear();
    workspacesUnreadable_ = false;
    const morvel::File file = workspacesFile();
    // No file is a normal start: the map is empty and the flag stays false, so the first save
    // makes no backup.
    if (!file.exists())
        return;
    const std::optional<Var> read = readJson(file, kMaxFileBytes);
    // Text that does not load, JSON that does not parse and JSON that is not a list all count as
    // unreadable, which makes saveWorkspace keep the file first.
    if (!read || !read->isArray()) {
        workspacesUnreadable_ = true;
        log::info("Workspaces: {} does not read as a list; it is kept as {}.bak at the next save",
                  file.getFullPathName().toStdString(), file.getFileName().toStdString());
        return;
    }
    // An entry without a name is passed over, and of two entries with the same name the later one
    // wins.
    for (const Var& element : *read->getArray()) {
        const std::string name = element["name"].toString().toStdString();
        if (!name.empty())
            workspaces_[name] = layoutFromVar(element);
    }
}

}  // namespace ardel
