#include "framework/widgets/windows/FileChooser.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <system_error>

#include "framework/graphics/raster/Graphics.h"
#include "framework/gui/KeyPress.h"
#include "framework/widgets/windows/DialogWindow.h"

namespace morvel {

namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A start folder that cannot be listed as one gives way to the home folder.
std::filesystem::path startingFolder(const std::filesystem::path& asked) {
    std::error_code error;
    if (!asked.empty() && std::filesystem::is_directory(asked, error))
        return std::filesystem::absolute(asked, error).lexically_normal();
    const char* home = std::getenv("HOME");
    return home != nullptr && *home != '\0' ? std::filesystem::path(home) : std::filesystem::path("/");
}

bool withCtrl(ModifierKeys mods) {
    return mods.isCtrlDown() || mods.isCommandDown();
}

}  // namespace

FileChooserContent::FileChooserContent(const ItemsRequest& request, FileChooserWords words,
                                       std::function<void(bool)> finish)
    : request_(request),
      words_(std::move(words)),
      finish_(std::move(finish)),
      upButton_(words_.up),
      openButton_(words_.open),
      cancelButton_(words_.cancel) {
    setWantsKeyboardFocus(true);
    for (TextButton* button : {&upButton_, &openButton_, &cancelButton_}) {
        button->setWantsKeyboardFocus(false);
        addAndMakeVisible(*button);
    }
    upButton_.onClick = [this] { enterFolder(folder_.parent_path()); };
    openButton_.onClick = [this] { openSelection(); };
    cancelButton_.onClick = [this] { finish_(false); };
    int id = 1;
    for (const FileFilter& f : request_.filters)
        filterBox_.addItem(String(f.description), id++);
    filterBox_.addItem(words_.allFiles, id);
    filterBox_.setSelectedId(1, noNotification);
    filterBox_.setWantsKeyboardFocus(false);
    filterBox_.onChange = [this] { setFilter(filterBox_.getSelectedItemIndex()); };
    addAndMakeVisible(filterBox_);
    setSize(kWidth, kHeight);
    enterFolder(startingFolder(request_.startFolder));
}

std::vector<std::filesystem::path> FileChooserContent::getSelectedPaths() const {
    std::vector<std::filesystem::path> paths;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (selected_[i])
            paths.push_back(entries_[i].path);
    return paths;
}

void FileChooserContent::enterFolder(const std::filesystem::path& folder) {
    folder_ = folder.empty() ? std::filesystem::path("/") : folder;
    readFolder();
}

void FileChooserContent::setFilter(int index) {
    if (index < 0 || index > int(request_.filters.size()) || index == filter_)
        return;
    filter_ = index;
    filterBox_.setSelectedItemIndex(index, noNotification);
    readFolder();
}

bool FileChooserContent::shown(const std::filesystem::path& file) const {
    if (filter_ >= int(request_.filters.size()))
        return true;
    const std::string extension = file.extension().string();
    if (extension.size() < 2)
        return false;
    const std::string wanted = lowered(extension.substr(1));
    const std::vector<std::string>& allowed = request_.filters[std::size_t(filter_)].extensions;
    return std::any_of(allowed.begin(), allowed.end(), [&](const std::string& e) { return lowered(e) == wanted; });
}

void FileChooserContent::readFolder() {
    entries_.clear();
    message_ = {};
    std::error_code error;
    std::filesystem::directory_iterator it(folder_, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::filesystem::path& path = it->path();
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.')
            continue;
        std::error_code kind;
        const bool folder = it->is_directory(kind);
        if (folder || shown(path))
            entries_.push_back({path, folder});
    }
    if (error) {
        entries_.clear();
        const std::string text = words_.unreadable.toStdString();
        const std::size_t at = text.find("{}");
        message_ = String(at == std::string::npos ? text + " " + error.message()
                                                  : text.substr(0, at) + error.message() + text.substr(at + 2));
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
        if (a.folder != b.folder)
            return a.folder;
        return lowered(a.path.filename().string()) < lowered(b.path.filename().string());
    });
    selected_.assign(entries_.size(), false);
    cursor_ = anchor_ = firstRow_ = 0;
    upButton_.setEnabled(folder_.has_relative_path());
    repaint();
}

Rectangle<int> FileChooserContent::getListArea() const {
    return {8, 40, getWidth() - 16, getHeight() - 88};
}

int FileChooserContent::visibleRows() const {
    return std::max(1, getListArea().height / kRowHeight);
}

int FileChooserContent::rowAt(int y) const {
    const int row = firstRow_ + (y - getListArea().y) / kRowHeight;
    return y >= getListArea().y && row < int(entries_.size()) ? row : -1;
}

void FileChooserContent::resized() {
    upButton_.setBounds(8, 8, 64, 24);
    filterBox_.setBounds(8, getHeight() - 36, 240, 28);
    openButton_.setBounds(getWidth() - 100, getHeight() - 36, 92, 28);
    cancelButton_.setBounds(getWidth() - 200, getHeight() - 36, 92, 28);
}

void FileChooserContent::paint(Graphics& g) {
    g.setFont(14.0f);
    g.setColour(Colour(0xffe0e0e0));
    g.drawText(folder_.string(), Rectangle<float>(80.0f, 8.0f, float(getWidth() - 88), 24.0f),
               Justification::centredLeft);
    const Rectangle<int> list = getListArea();
    g.setColour(Colour(0xff1c1d22));
    g.fillRect(list);
    if (!message_.isEmpty()) {
        g.setColour(Colour(0xffff8a80));
        g.drawFittedText(message_.toStdString(), list.reduced(8, 8), Justification::centred, 3);
        return;
    }
    const int last = std::min(int(entries_.size()), firstRow_ + visibleRows());
    for (int row = firstRow_; row < last; ++row) {
        const Rectangle<int> area(list.x, list.y + (row - firstRow_) * kRowHeight, list.width, kRowHeight);
        if (selected_[std::size_t(row)]) {
            g.setColour(Colour(0xff3d6fb4));
            g.fillRect(area);
        }
        if (row == cursor_) {
            g.setColour(Colour(0xff8ab4f8));
            g.drawRect(area.toFloat(), 1.0f);
        }
        const Entry& entry = entries_[std::size_t(row)];
        g.setColour(entry.folder ? Colour(0xfff2d48a) : Colour(0xffe0e0e0));
        const std::string name = entry.path.filename().string() + (entry.folder ? "/" : "");
        g.drawText(name, area.reduced(8, 0).toFloat(), Justification::centredLeft);
    }
}

void FileChooserContent::keepCursorShown() {
    if (cursor_ < firstRow_)
        firstRow_ = cursor_;
    else if (cursor_ >= firstRow_ + visibleRows())
        firstRow_ = cursor_ - visibleRows() + 1;
}

void FileChooserContent::moveCursor(int row, ModifierKeys mods) {
    if (entries_.empty())
        return;
    cursor_ = std::clamp(row, 0, int(entries_.size()) - 1);
    if (mods.isShiftDown() && request_.multiple) {
        const auto [low, high] = std::minmax(anchor_, cursor_);
        for (int i = 0; i < int(entries_.size()); ++i)
            selected_[std::size_t(i)] = i >= low && i <= high;
    } else if (!withCtrl(mods) || !request_.multiple) {
        selected_.assign(entries_.size(), false);
        selected_[std::size_t(cursor_)] = true;
        anchor_ = cursor_;
    }
    keepCursorShown();
    repaint();
}

void FileChooserContent::toggle(int row) {
    if (row < 0 || row >= int(entries_.size()))
        return;
    if (!request_.multiple)
        selected_.assign(entries_.size(), false);
    selected_[std::size_t(row)] = !selected_[std::size_t(row)];
    cursor_ = anchor_ = row;
    repaint();
}

// Return: a single folder chosen is entered, anything else is opened.
void FileChooserContent::activate() {
    const std::vector<std::filesystem::path> chosen = getSelectedPaths();
    if (chosen.size() == 1 && entries_[std::size_t(cursor_)].folder && selected_[std::size_t(cursor_)])
        enterFolder(chosen.front());
    else
        openSelection();
}

void FileChooserContent::openSelection() {
    if (!getSelectedPaths().empty())
        finish_(true);
}

bool FileChooserContent::keyPressed(const KeyPress& key) {
    const ModifierKeys mods = key.getModifiers();
    // With nothing chosen yet, the first step takes the entry at the cursor.
    const bool none = std::none_of(selected_.begin(), selected_.end(), [](bool s) { return s; });
    const int page = none ? 0 : visibleRows();
    const int step = none ? 0 : 1;
    switch (key.getKeyCode()) {
        case KeyPress::upKey:
            if (mods.isAltDown())
                enterFolder(folder_.parent_path());
            else
                moveCursor(cursor_ - step, mods);
            return true;
        case KeyPress::downKey:
            moveCursor(cursor_ + step, mods);
            return true;
        case KeyPress::pageUpKey:
            moveCursor(cursor_ - page, mods);
            return true;
        case KeyPress::pageDownKey:
            moveCursor(cursor_ + page, mods);
            return true;
        case KeyPress::homeKey:
            moveCursor(0, mods);
            return true;
        case KeyPress::endKey:
            moveCursor(int(entries_.size()) - 1, mods);
            return true;
        case KeyPress::spaceKey:
            toggle(cursor_);
            return true;
        case KeyPress::backspaceKey:
            enterFolder(folder_.parent_path());
            return true;
        case KeyPress::returnKey:
            activate();
            return true;
        case KeyPress::escapeKey:
            finish_(false);
            return true;
        default:
            break;
    }
    if (withCtrl(mods) && request_.multiple && (key.getKeyCode() == 'A' || key.getKeyCode() == 'a')) {
        selected_.assign(entries_.size(), true);
        repaint();
        return true;
    }
    return false;
}

void FileChooserContent::mouseDown(const MouseEvent& e) {
    grabKeyboardFocus();
    const int row = rowAt(e.y);
    if (row < 0 || !getListArea().contains(e.x, e.y))
        return;
    if (withCtrl(e.mods) && !e.mods.isShiftDown())
        toggle(row);
    else
        moveCursor(row, e.mods.isShiftDown() ? ModifierKeys(ModifierKeys::shiftModifier) : ModifierKeys());
}

void FileChooserContent::mouseDoubleClick(const MouseEvent& e) {
    const int row = rowAt(e.y);
    if (row < 0 || !getListArea().contains(e.x, e.y))
        return;
    if (entries_[std::size_t(row)].folder) {
        enterFolder(entries_[std::size_t(row)].path);
        return;
    }
    moveCursor(row, {});
    openSelection();
}

void FileChooserContent::mouseWheelMove(const MouseEvent&, const MouseWheelDetails& wheel) {
    const int most = std::max(0, int(entries_.size()) - visibleRows());
    firstRow_ = std::clamp(firstRow_ - int(wheel.deltaY * 3.0f), 0, most);
    repaint();
}

std::function<void()> showFileChooser(const ItemsRequest& request, const FileChooserWords& words,
                                      std::function<void(std::vector<std::filesystem::path>)> answer) {
    auto shared = std::make_shared<std::function<void(std::vector<std::filesystem::path>)>>(std::move(answer));
    DialogWindow::LaunchOptions options;
    options.dialogTitle = String(request.title);
    options.parentComponent = Component::getCurrentlyFocusedComponent();
    options.resizable = true;
    // Open and Cancel leave the dialog's modal state, whose callback answers.
    auto self = std::make_shared<Component::SafePointer<FileChooserContent>>();
    auto content = std::make_unique<FileChooserContent>(request, words, [self](bool open) {
        if (FileChooserContent* c = self->getComponent())
            c->getTopLevelComponent()->exitModalState(open ? 1 : 0);
    });
    *self = content.get();
    const Component::SafePointer<FileChooserContent> chooser(content.get());
    options.content = std::move(content);
    options.modalCallback = [chooser, shared](int result) {
        if (*shared)
            (*shared)(result == 1 && chooser != nullptr ? chooser->getSelectedPaths()
                                                        : std::vector<std::filesystem::path>{});
        *shared = nullptr;
    };
    const Component::SafePointer<DialogWindow> dialog(options.launchAsync());
    if (chooser != nullptr)
        chooser->grabKeyboardFocus();
    return [dialog, shared] {
        *shared = nullptr;
        delete dialog.getComponent();
    };
}

void installFileChooser(FileChooserWords words) {
    setItemsChooser(
        [words](const ItemsRequest& request, std::function<void(std::vector<std::filesystem::path>)> answer) {
            return showFileChooser(request, words, std::move(answer));
        });
}

}  // namespace morvel
