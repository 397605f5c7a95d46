#pragma once
// Files that belong together (a shapefile's main file, index and table)
// replaced together: after a crash at any moment the set is found whole, old
// or new, once CompleteFileSet has run for it.
#include <functional>
#include <string>
#include <vector>

namespace platform {

struct FileReplacement {
  std::string temporary;  // written completely, beside its target
  std::string target;
};

// Puts each temporary over its target: the temporaries are flushed to disk,
// then a marker file lists the set (the moment the new set wins), the
// renames follow and the marker goes. False, with the reason naming the
// target, when the set could not be put in place; before the marker is
// written the temporaries are removed and every target is as it was.
bool ReplaceFileSet(const std::string& marker, const std::vector<FileReplacement>& files, std::string& error);

// Finishes the replacement a crash interrupted after its marker was
// written (the renames not yet made are made) and removes the marker; a
// marker not finished being written is removed. Nothing when there is none.
void CompleteFileSet(const std::string& marker);

// Called at each step of ReplaceFileSet (0 the temporaries flushed, 1 the
// marker written, 1 + n the nth rename made), so that a test can take the
// files as a crash there would leave them; null for none.
void SetFileSetStepHook(std::function<void(int step)> hook);

}  // namespace platform
