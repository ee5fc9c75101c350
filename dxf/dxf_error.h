#pragma once

#include <stdexcept>
#include <string>

namespace corvane {

// Why a load stopped before the end of the file.
enum class DxfErrorKind {
    Io,              // the file could not be opened or read
    Truncated,       // the file ends inside a header variable or an entity
    MalformedNumber, // a value that must be a number is not one
    Cancelled,       // the caller asked the load to stop
    NotDxf,          // nothing in the file is text DXF: another format, a binary DXF, random bytes
};

// One error type for the whole reader: which file, which line, which group code, and what was
// expected there. Lines are counted from 1 as a text editor shows them.
struct DxfError {
    DxfErrorKind kind = DxfErrorKind::Io;
    std::string file;
    long line = 0;         // 0 when no line applies (an I/O error)
    std::string groupCode; // empty when no pair applies
    std::string cause;

    // One sentence for the user: "plan.dxf, line 120, group code 10: '1.2.3' is not a number."
    std::string Message() const;
};

// Thrown inside the reader and its parsers; the loader catches it and keeps what was parsed.
class DxfException : public std::runtime_error {
public:
    explicit DxfException(DxfError error);
    const DxfError &Error() const { return m_error; }

private:
    DxfError m_error;
};

} // namespace corvane
