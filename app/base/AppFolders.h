#pragma once
// Where the application keeps its files on Linux, after the XDG base-directory rules. The
// functions only compute paths: every writer creates the folder it needs itself.
//
// The home folder is $HOME when set and not empty, else the password database's entry for
// this user; when both fail, a private folder under the temporary folder (see
// detail::privateFolderUnder), never a shared path. An empty File means that no home could be
// had at all.
#include "framework/system/File.h"

namespace ardel {

// The name of the application's own folder inside each base folder.
inline constexpr const char* kAppFolderName = "Ardel";

// Settings and layouts: $XDG_CONFIG_HOME/Ardel, by default ~/.config/Ardel.
morvel::File appDataDir();
// Caches (thumbnails, previews, proxies): $XDG_CACHE_HOME/Ardel, by default ~/.cache/Ardel.
morvel::File cacheDir();
// Logs: $XDG_STATE_HOME/Ardel, by default ~/.local/state/Ardel.
morvel::File logDir();
// Recordings and downloads of unsaved projects: XDG_VIDEOS_DIR of user-dirs.dirs, else ~/Videos.
morvel::File videosDir();

namespace detail {

// The home folder the functions above build on.
morvel::File homeFolder();

// The folder "ardel-<owner>" under `temporaryFolder`, created with mode 0700 when missing. An
// existing one is used only when it is a real folder (not a link) owned by `owner` that no
// other user could enter or write (no group or other permission bits). An empty File when it
// is refused or cannot be made.
morvel::File privateFolderUnder(const morvel::File& temporaryFolder, unsigned owner);

}  // namespace detail
}  // namespace ardel
