#pragma once

#include "dxf/dxf_error.h"
#include "dxf/text_encoding.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// Where the reader stands: the byte offset of the next line and how many lines lie before it.
struct ReaderPosition {
    size_t offset = 0;
    long line = 0;
};

// What a load reports while it runs. `percent` goes from 0 to 100 within each phase.
enum class LoadPhase { Reading, Parsing };
using LoadProgressFn = std::function<void(LoadPhase phase, int percent)>;

// The fewest bytes a point takes in a file: "10", its X, "20" and its Y, one character and a
// line end each.
inline constexpr size_t MinVertexBytes = 10;

// Gives back the room a declared count reserved and the values read did not fill: a count that
// promised more than the file held costs no memory once its record is read.
template <typename T>
void GiveBackUnfilled(std::vector<T> &values)
{
    if (values.capacity() > values.size())
        values.shrink_to_fit();
}

// The cursor over a DXF text held in one buffer. A line ends at CR, at LF, or at CR LF; LF CR is
// two line ends, unless the file's first line ends with it, when it is one; every line is trimmed of leading and trailing characters 0..32; text after the
// last line end is not a line. Nothing is copied: the group code and value are views into the
// buffer, valid until the buffer goes away.
class DxfReader {
public:
    DxfReader(std::string_view text, std::string fileName);

    // True while at least two lines remain, so that a whole pair can be read.
    bool HasPair() const;
    // Reads the next (group code, value) pair. A file that ends before the pair is complete is
    // truncated: that throws, so no parser ever reads past the buffer.
    void ReadPair();
    // Steps back to the pair just read and clears the current code and value, so the dispatcher
    // reads that pair again as its next one. Only one step back is possible.
    void StepBack();

    std::string_view Code() const { return m_code; }
    std::string_view Value() const { return m_value; }
    // The group code as a number when written canonically ("10"), otherwise -1; see
    // CanonicalGroupCode.
    int GroupCode() const { return m_groupCode; }
    bool Is(std::string_view code, std::string_view value) const { return m_code == code && m_value == value; }
    bool AtGroupZero() const { return m_groupCode == 0; }

    // Conversions of the current value with the file's decimal separator; a value that is not a
    // number of the kind asked for stops the load with an error naming the line and code.
    double ValueDouble() const;
    int32_t ValueInt() const;
    bool ValueBool() const;
    // The same conversion that gives `fallback` instead of failing.
    double ValueDoubleOr(double fallback) const;

    char DecimalSeparator() const { return m_separator; }
    void SetDecimalSeparator(char separator) { m_separator = separator; }
    // Takes the separator from the first value that holds '.' or ',' and rewinds to the start.
    // A file in which no value holds either keeps the current separator.
    void DetectDecimalSeparator();

    ReaderPosition Position() const { return {m_pos, m_line}; }
    // Lines in positions count from where the reader was placed; `count` gives the lines before
    // that place, asked for once, when a line number is first reported in an error or a warning.
    void SetLinesBefore(std::function<long()> count) { m_linesBefore = std::move(count); }
    // The number of the line just read, counted from the top of the file.
    long LineNumber() const;
    // How many of `declared` items of at least `minBytes` each to make room for: no more than
    // the rest of the file can hold, and no more than a million at once (larger counts grow as
    // their values come), so that room reserved for a declared count stays within reason.
    size_t CountThatFits(int64_t declared, size_t minBytes) const
    {
        constexpr size_t MostAtOnce = size_t{1} << 20;
        const size_t room = (m_text.size() - m_pos) / std::max<size_t>(minBytes, 1);
        return declared <= 0 ? 0 : std::min({static_cast<size_t>(declared), room, MostAtOnce});
    }
    void Seek(ReaderPosition position);

    // How many lines begin in [from, to), both line starts.
    long LinesBetween(size_t from, size_t to) const;
    // The start of the first line at or after `from` (and before `limit`) that is a "0" group
    // code followed by one of `names`, or npos. What it finds is only likely to be a pair: a
    // value can read "0" too, so a caller must make sure by reading up to it.
    size_t FindRecordStart(size_t from, size_t limit, std::span<const std::string_view> names) const;
    std::string_view Text() const { return m_text; }

    // Progress of the parse (by bytes) and cancellation; both are checked every 64 KiB read.
    // `stop` is a second flag that cancels, for whoever started this reader.
    void SetProgress(LoadProgressFn progress, const std::atomic<bool> *cancel, const std::atomic<bool> *stop = nullptr);

    // Lets the reader hand back the part of its text it has passed, so that a mapped file does
    // not stay in memory whole: `release(from, to)` is called for byte ranges well behind the
    // cursor and never at or after the position given to KeepFrom.
    // The text before `releasedUpTo` is not this reader's to hand back.
    void SetRelease(std::function<void(size_t from, size_t to)> release, size_t releasedUpTo = 0)
    {
        m_release = std::move(release);
        m_released = releasedUpTo;
    }
    void KeepFrom(size_t offset) { m_keepFrom = offset; }

    // The loop every table and entity parser runs: hands each group of one record to `take` up
    // to the group-0 pair that starts the next record, and steps back onto that pair, whose value
    // it returns. A file that ends before it is truncated inside `what` ("a LINE entity").
    template <typename TakeGroup>
    std::string_view ReadRecordGroups(std::string_view what, TakeGroup &&take)
    {
        for (;;) {
            ReadPair();
            if (AtGroupZero())
                break;
            take(m_groupCode);
            if (!HasPair())
                Fail(DxfErrorKind::Truncated, "the file ends inside " + std::string(what));
        }
        const std::string_view next = m_value;
        StepBack();
        return next;
    }

    // Text values in UTF-8, decoded by the drawing's version and code page.
    TextDecoder &Decoder() { return m_textDecoder; }
    const TextDecoder &Decoder() const { return m_textDecoder; }
    std::string ValueText() const { return m_textDecoder.Decode(m_value); }

    [[noreturn]] void Fail(DxfErrorKind kind, std::string cause) const;
    const std::string &FileName() const { return m_fileName; }

private:
    bool NextLine(size_t &pos, std::string_view &line) const;
    // The pair at `pos` as two NextLine calls read it, when both its lines end well inside the
    // text's 32 bytes from there (found in one look); false, with nothing changed, otherwise.
    bool PairInWindow(size_t pos, std::string_view &code, std::string_view &value, size_t &next) const;
    size_t LineEnd(size_t pos) const;
    size_t AfterLineEnd(size_t lineEnd) const;
    void ReportProgress();

    std::string_view m_text;
    std::string m_fileName;
    TextDecoder m_textDecoder;
    size_t m_end = 0; // just after the last line end; text beyond is not a line
    size_t m_pairSureBefore = 0; // a line starting before this is followed by another whole one
    size_t m_pos = 0;
    long m_line = 0;
    bool m_lfCrLineEnds = false;
    ReaderPosition m_previous;
    bool m_canStepBack = false;
    // The last pair stepped back from: the text never changes, so it is the pair at `offset`
    // whenever the reader stands there again.
    struct SteppedBack {
        size_t offset = static_cast<size_t>(-1);
        size_t next = 0;
        std::string_view code;
        std::string_view value;
        int groupCode = -1;
    } m_steppedBack;
    std::string_view m_code;
    std::string_view m_value;
    int m_groupCode = -1;
    char m_separator = '.';

    LoadProgressFn m_progress;
    const std::atomic<bool> *m_cancel = nullptr;
    const std::atomic<bool> *m_stop = nullptr;
    size_t m_nextCheck = 0;
    std::function<void(size_t, size_t)> m_release;
    size_t m_keepFrom = static_cast<size_t>(-1);
    size_t m_released = 0;
    int m_lastPercent = -1;
    std::function<long()> m_linesBefore;
    mutable long m_linesBeforeCount = -1;
};

} // namespace corvane
