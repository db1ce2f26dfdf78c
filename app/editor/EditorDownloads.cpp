// Importing from a web address: one background download at a time into the project's
// downloads folder, polled by the timer and imported when it ends; and where generated media go.
#include <cstdlib>
#include <system_error>

#include "app/base/AppFolders.h"
#include "app/base/Language.h"
#include "app/base/Log.h"
#include "app/editor/Editor.h"
#include "app/editor/internal/BackgroundJobs.h"

namespace ardel {

namespace {

// The environment's folder when set and not empty, else "<stem><suffix>" beside a saved
// project, else `unsavedName` in the videos folder.
morvel::File mediaFolder(const char* variable, const char* suffix, const char* unsavedName,
                         const morvel::File& project) {
    if (const char* set = std::getenv(variable); set != nullptr && *set != '\0')
        return morvel::File(morvel::String(set));
    if (!project.getFullPathName().isEmpty())
        return project.getSiblingFile((project.getFileNameWithoutExtension() + suffix).toStringView());
    return videosDir().getChildFile(unsavedName);
}

constexpr double kProgressRepaintSeconds = 0.3;

}  // namespace

morvel::File Editor::downloadsFolder() const {
    return mediaFolder("ARDEL_DOWNLOAD_DIR", " Downloads", "Ardel Downloads", projectPath);
}

morvel::File Editor::generatedFolder() const {
    return mediaFolder("ARDEL_GENERATED_DIR", " Generated", "Ardel Generated", projectPath);
}

morvel::File Editor::projectFolder() const {
    if (projectPath.getFullPathName().isEmpty())
        return morvel::File::getSpecialLocation(morvel::File::home);
    return projectPath.getParentDirectory();
}

bool Editor::importFromUrl(const morvel::String& address, morvel::String* error, urlimport::Quality quality) {
    const auto refuse = [error](const morvel::String& text) {
        if (error != nullptr)
            *error = text;
        return false;
    };
    if (download && !download->done.load())
        return refuse(tr("A download is already running."));
    if (!urlimport::looksLikeUrl(address))
        return refuse(tr("This is not a web address (it should start with https://)."));
    const morvel::String tool = urlimport::findYtDlp();
    if (tool.isEmpty())
        return refuse("yt-dlp");
    try {
        // Replacing a finished download that no poll has seen yet destroys it unread.
        download = std::make_unique<urlimport::Download>(address, downloadsFolder().getPath(), quality,
                                                         urlimport::Tools{tool, urlimport::findFfmpeg()});
    } catch (const std::system_error& failure) {
        log::info("Download not started: {}", failure.what());
        download.reset();
        return refuse(tr("Download failed"));
    }
    jobMessage = {};
    scheduleTick();
    notify(&Listener::selectionChanged);
    return true;
}

morvel::String Editor::downloadTitle() const {
    if (!download)
        return {};
    morvel::String title = download->title();
    return title.isEmpty() ? download->url : title;
}

void Editor::cancelDownload() {
    if (download)
        download->cancel.store(true);
}

void Editor::pollDownload() {
    if (!download)
        return;
    if (!download->done.load()) {
        // One time stamp for the whole process: the status line repaints at most this often.
        static double lastRepaint = 0.0;
        if (const double now = jobs::steadySeconds(); now - lastRepaint >= kProgressRepaintSeconds) {
            lastRepaint = now;
            notify(&Listener::renderCacheChanged);
        }
        return;
    }
    const morvel::String file = download->file();
    const morvel::String failure = download->error();
    const bool cancelled = download->cancel.load();
    download.reset();
    if (file.isEmpty()) {
        jobMessage = tr(cancelled ? "Download cancelled" : "Download failed");
        if (!cancelled && onMessage)
            onMessage(tr("Import from URL"), failure);
    } else {
        const std::vector<morvel::String> failures = importFiles({file});
        jobMessage = failures.empty()
                         ? trf("Downloaded and imported: {}", morvel::File(file).getFileName().toStringView())
                         : failures.front();
    }
    jobMessageTime = jobs::steadySeconds();
    notify(&Listener::renderCacheChanged);
}

}  // namespace ardel
