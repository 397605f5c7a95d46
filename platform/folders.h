#pragma once
// Where the program keeps its files (UTF-8 paths, each ending in '/').
#include <string>
#include <vector>

namespace platform {

// Folders of read-only program data, searched in order: the folders listed in
// TARVOLIN_DATA (separated by ':'), then share/tarvolin beside the executable's
// install prefix, then the build tree's generated data and the source tree's data/.
std::vector<std::string> DataFolders();

// Folders that plug-ins are loaded from, in order: share/tarvolin/plugins beside
// the executable's install prefix, then the build tree's plugins folder when the
// executable runs from inside the build tree. Only folders that exist are given.
std::vector<std::string> PlugInFolders();

// The folder of the running program's own executable, ending in '/'; empty when
// the system does not tell it.
std::string ExecutableFolder();

// The process's working folder, ending in '/'; empty when the system does not
// tell it (removed, or a path longer than PATH_MAX).
std::string CurrentFolder();

// The per-user folder for files the program writes (log, caches, user datums,
// live track, workspace): TARVOLIN_HOME, else $XDG_DATA_HOME/tarvolin, else
// ~/.local/share/tarvolin. Created on first use.
std::string UserFolder();

// The subfolder `name` of UserFolder() for a cache only this user may write,
// ending in '/', made with mode 0700 on first use; empty when it is no folder,
// and then `why` (when given) names the path and the system's reason.
std::string PrivateCacheFolder(const std::string& name, std::string* why = nullptr);

// The per-user settings folder: TARVOLIN_CONFIG_DIR, else $XDG_CONFIG_HOME/tarvolin,
// else ~/.config/tarvolin. Created on first use with mode 0700.
std::string ConfigFolder();

// The user's home folder ($HOME, else the password database's entry), UTF-8,
// ending in '/'; "/" when neither names one.
std::string HomeFolder();

// The user's documents folder: XDG_DOCUMENTS_DIR of the desktop's user-dirs.dirs
// (in $XDG_CONFIG_HOME, else ~/.config), else ~/Documents. Not created here.
std::string DocumentsFolder();

}  // namespace platform
