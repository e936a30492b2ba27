#pragma once
// What the decision of where the program's files live needs from the system: the environment,
// the user's home, a few questions about folders and files, and the two changes made on a first
// start (the user's private folders and the copies of the factory files).
#include <optional>
#include <string>

namespace rivelo {

class PathSystem {
public:
    virtual ~PathSystem() = default;

    // The value of an environment variable; nothing when it is unset.
    virtual std::optional<std::string> environment(const std::string& name) = 0;
    // The running user's home folder from the user database; "" when there is none.
    virtual std::string userDatabaseHome() = 0;

    // Anything at path (a dangling symbolic link counts).
    virtual bool exists(const std::string& path) = 0;
    // A regular file, or a symbolic link to one.
    virtual bool isFile(const std::string& path) = 0;
    // A folder, or a symbolic link to one.
    virtual bool isFolder(const std::string& path) = 0;
    // A folder the running user may create files in.
    virtual bool isWritableFolder(const std::string& path) = 0;
    // True when path belongs to the running user (or does not exist).
    virtual bool ownedByUser(const std::string& path) = 0;

    // Creates path and every missing folder above it, each new one readable by the user alone.
    // False with *error when one cannot be made.
    virtual bool makePrivateFolders(const std::string& path, std::string* error) = 0;

    // Removes the file (or link) at path; true when nothing is there afterwards.
    virtual bool removeFile(const std::string& path, std::string* error) = 0;

    enum class CopyOutcome { Created, AlreadyThere, Failed };
    // Copies the file from into to, readable by the user alone, unless something is at to already:
    // that is never replaced, even when it appears while the copy is written. A reader of to sees
    // nothing or the whole copy.
    virtual CopyOutcome copyIfAbsent(const std::string& from, const std::string& to,
                                     std::string* error) = 0;
};

} // namespace rivelo
