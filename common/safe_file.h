#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

namespace corvane {

// Which step of a safe replacement failed, where, and the errno it failed with. Callers turn it
// into their own words; the settings store and the image writers report to different readers.
struct SafeFileError {
    enum class Step {
        Create,      // making the temporary file
        Permissions, // giving it the permissions of the file it replaces
        Write,       // writing the bytes, including the stream's buffer when it is flushed
        Flush,       // getting them onto the disk
        Close,
        Replace,     // renaming the temporary file over the target
    };
    Step step = Step::Create;
    std::filesystem::path path; // the temporary file; the target for Step::Replace
    int error = 0;
};

// The file a link leads to, so that saving over a link updates that file instead of replacing
// the link with a plain file. Anything that is not a link, or a link that leads nowhere, is
// returned as it is.
std::filesystem::path ResolveLinks(const std::filesystem::path& path);

// Replaces a file so that readers see either the old or the new one, never half of each, and a
// failure at any point leaves the old one as it was.
//
// The bytes go to a hidden file beside the target, named .<name>.<pid>-<n>.tmp so that a
// leftover from a crash explains itself, and Commit() flushes it to the disk and renames it
// over the target. A target that is a link is written through: the file it leads to is
// replaced. A replaced regular file keeps its permissions; a new one gets 0666 less the umask,
// as any file the user creates. Until Commit() succeeds, destroying the writer removes the
// temporary file.
//
// Write either with Write() or through Stream(), not both: the stream's buffer would reorder
// the bytes.
class SafeFileWriter {
public:
    SafeFileWriter() = default;
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter();

    // Creates the temporary file for `target`. Nothing is created when it fails.
    std::optional<SafeFileError> Open(const std::filesystem::path& target);

    // Writes all of `bytes`, unbuffered.
    std::optional<SafeFileError> Write(std::string_view bytes);

    // A buffered stream over the temporary file, made on the first call and owned by the
    // writer; null, with the reason in errno, when it cannot be made.
    std::FILE* Stream();

    // Flushes, closes and renames the temporary file over the target. On failure the
    // temporary file is removed and the target is untouched.
    std::optional<SafeFileError> Commit();

    // The file that is replaced: the target given to Open() with its links resolved.
    const std::filesystem::path& Target() const { return m_target; }
    // The folder that holds the target and the temporary file; "." for a bare file name.
    std::filesystem::path Folder() const;

private:
    SafeFileError Fail(SafeFileError::Step step, const std::filesystem::path& path);
    void Discard();

    std::filesystem::path m_target;
    std::filesystem::path m_temporary; // empty once renamed or removed
    int m_fd = -1;
    std::FILE* m_stream = nullptr; // owns m_fd once made
};

} // namespace corvane
