#include "common/safe_file.h"

#include <cerrno>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace fs = std::filesystem;

fs::path ResolveLinks(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_symlink(path, error))
        return path;
    fs::path real = fs::canonical(path, error);
    // A link that leads nowhere is replaced like a plain file: there is no file to update.
    return error ? path : real;
}

SafeFileWriter::~SafeFileWriter()
{
    Discard();
}

std::optional<SafeFileError> SafeFileWriter::Open(const fs::path& target)
{
    Discard();
    m_target = ResolveLinks(target);

    // Only a regular file has permissions worth carrying over; a folder or a device in the way
    // makes the rename fail instead.
    std::optional<mode_t> keepMode;
    struct stat existing {};
    if (::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        keepMode = existing.st_mode & 07777;

    // Beside the target, so that the rename stays within one file system. parent_path() is
    // empty for a bare file name, which then names the temporary file in the current folder.
    const fs::path parent = m_target.parent_path();
    fs::path temporary;
    for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
        std::string name(1, '.');
        name += m_target.filename().string();
        name += '.';
        name += std::to_string(::getpid());
        name += '-';
        name += std::to_string(attempt);
        name += ".tmp";
        temporary = parent / name;
        // Read and write: a writer that appends a page (TIFF) reads back what it copied in.
        m_fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            return SafeFileError{SafeFileError::Step::Create, temporary, errno};
    }
    if (m_fd < 0)
        return SafeFileError{SafeFileError::Step::Create, temporary, EEXIST};
    m_temporary = temporary;

    if (keepMode && ::fchmod(m_fd, *keepMode) != 0)
        return Fail(SafeFileError::Step::Permissions, m_temporary);
    return std::nullopt;
}

std::optional<SafeFileError> SafeFileWriter::Write(std::string_view bytes)
{
    if (m_fd < 0)
        return SafeFileError{SafeFileError::Step::Write, m_temporary, EBADF};
    while (!bytes.empty()) {
        const ssize_t count = ::write(m_fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return Fail(SafeFileError::Step::Write, m_temporary);
        bytes.remove_prefix(size_t(count));
    }
    return std::nullopt;
}

std::FILE* SafeFileWriter::Stream()
{
    if (!m_stream && m_fd >= 0)
        m_stream = ::fdopen(m_fd, "wb");
    else if (m_fd < 0)
        errno = EBADF;
    return m_stream;
}

std::optional<SafeFileError> SafeFileWriter::Commit()
{
    if (m_fd < 0)
        return SafeFileError{SafeFileError::Step::Write, m_temporary, EBADF};
    if (m_stream && std::fflush(m_stream) != 0)
        return Fail(SafeFileError::Step::Write, m_temporary);
    // Without this a crash soon after the rename can leave an empty file in place of both the
    // old and the new one.
    if (::fsync(m_fd) != 0)
        return Fail(SafeFileError::Step::Flush, m_temporary);
    const bool closed = m_stream ? std::fclose(m_stream) == 0 : ::close(m_fd) == 0;
    m_stream = nullptr;
    m_fd = -1;
    if (!closed)
        return Fail(SafeFileError::Step::Close, m_temporary);
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
        return Fail(SafeFileError::Step::Replace, m_target);
    m_temporary.clear();
    return std::nullopt;
}

fs::path SafeFileWriter::Folder() const
{
    return m_target.has_parent_path() ? m_target.parent_path() : fs::path(".");
}

// Takes errno before the cleaning up can change it.
SafeFileError SafeFileWriter::Fail(SafeFileError::Step step, const fs::path& path)
{
    SafeFileError failure{step, path, errno};
    Discard();
    return failure;
}

void SafeFileWriter::Discard()
{
    if (m_stream)
        std::fclose(m_stream);
    else if (m_fd >= 0)
        ::close(m_fd);
    m_stream = nullptr;
    m_fd = -1;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

} // namespace corvane
