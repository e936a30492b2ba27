#pragma once
// The path questions and first-start changes of the file locations on a POSIX system.
#include "ports/path_system.h"

namespace rivelo::platform {

class PosixPathSystem final : public PathSystem {
public:
    std::optional<std::string> environment(const std::string& name) override;
    std::string userDatabaseHome() override;
    bool exists(const std::string& path) override;
    bool isFile(const std::string& path) override;
    bool isFolder(const std::string& path) override;
    bool isWritableFolder(const std::string& path) override;
    bool ownedByUser(const std::string& path) override;
    bool makePrivateFolders(const std::string& path, std::string* error) override;
    bool removeFile(const std::string& path, std::string* error) override;
    // The copy is written to a temporary file (mode 0600) beside the target, synced, and moved to
    // the target's name only when nothing is there (rename without replacement, else a hard
    // link); then the folder is synced.
    CopyOutcome copyIfAbsent(const std::string& from, const std::string& to,
                             std::string* error) override;
};

} // namespace rivelo::platform
