#pragma once
// The store of the settings files on a POSIX file system. A replacement is a temporary file
// created exclusively in the target's folder, written, synced through its own descriptor, given
// the old file's owner and permissions, renamed over the target, and then the folder is synced so
// the rename itself survives a power loss.
#include "ports/file_store.h"

namespace rivelo::platform {

class DurableFileStore final : public FileStore {
public:
    ReadResult read(const std::string& path, std::size_t limit) override;
    OpenResult open(const std::string& path, std::size_t limit) override;
    WriteResult replace(const std::string& path, std::string_view bytes) override;
    // A hard link where the file system has them (instant, and the later replacement gives the
    // path a new file), else a synced copy.
    WriteResult keepCopy(const std::string& path, const std::string& copyPath) override;
};

// Makes the durable store the one every settings write goes through. Called once at start-up,
// before any thread writes.
void installFileStore();

} // namespace rivelo::platform
