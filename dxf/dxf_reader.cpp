#include "dxf/dxf_reader.h"

#include "dxf/numbers.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane {

namespace {

constexpr size_t ProgressStride = 64 * 1024;

bool IsLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

// Narrows [first, last) of `bytes` to what lies between its leading and trailing blanks and
// control characters.
template <typename Index>
void TrimBlanks(const unsigned char *bytes, Index &first, Index &last)
{
    while (first < last && bytes[first] <= 32)
        ++first;
    while (last > first && bytes[last - 1] <= 32)
        --last;
}

#if defined(__SSE2__)
// Which of the sixteen bytes at `data` are `c`, a bit each, the first lowest.
uint32_t BytesEqual(const char *data, char c)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data));
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}
#endif

} // namespace

DxfReader::DxfReader(std::string_view text, std::string fileName)
    : m_text(text), m_fileName(std::move(fileName))
{
    m_end = m_text.size();
    while (m_end > 0 && !IsLineBreak(static_cast<unsigned char>(m_text[m_end - 1])))
        --m_end;
    m_nextCheck = ProgressStride;
    // A line that starts before the last run of characters other than line breaks ends at a
    // break before that run, and the run is a line of its own: two lines are left from there, and
    // HasPair need not look for the line's end.
    size_t runEnd = m_end;
    while (runEnd > 0 && IsLineBreak(static_cast<unsigned char>(m_text[runEnd - 1])))
        --runEnd;
    size_t runStart = runEnd;
    while (runStart > 0 && !IsLineBreak(static_cast<unsigned char>(m_text[runStart - 1])))
        --runStart;
    m_pairSureBefore = runEnd == 0 ? 0 : runStart;
    // A file whose first line ends in LF CR was written with that pair as its line end: read so,
    // every line would be followed by an empty one and no pair would line up.
    const size_t firstBreak = m_text.find_first_of("\r\n");
    m_lfCrLineEnds = firstBreak != std::string_view::npos && firstBreak + 1 < m_text.size() &&
                     m_text[firstBreak] == '\n' && m_text[firstBreak + 1] == '\r';
}

size_t DxfReader::AfterLineEnd(size_t lineEnd) const
{
    // CR LF is one line end, and so is LF CR in a file written with it; otherwise a CR after LF
    // ends an (empty) line of its own.
    const char end = m_text[lineEnd];
    size_t next = lineEnd + 1;
    if (next < m_text.size() && ((end == '\r' && m_text[next] == '\n') || (m_lfCrLineEnds && end == '\n' && m_text[next] == '\r')))
        ++next;
    return next;
}

size_t DxfReader::LineEnd(size_t pos) const
{
    // Callers guarantee pos < m_end, and m_end follows a line break, so one is found.
    const char *data = m_text.data();
    size_t p = pos;
#if defined(__SSE2__)
    // Sixteen bytes at a time while they lie inside the text: most lines end in the first.
    while (p + 16 <= m_text.size()) {
        const uint32_t breaks = BytesEqual(data + p, '\n') | BytesEqual(data + p, '\r');
        if (breaks != 0)
            return p + static_cast<size_t>(std::countr_zero(breaks));
        p += 16;
    }
#endif
    while (!IsLineBreak(static_cast<unsigned char>(data[p])))
        ++p;
    return p;
}

bool DxfReader::NextLine(size_t &pos, std::string_view &line) const
{
    if (pos >= m_end)
        return false;
    const size_t lineEnd = LineEnd(pos);
    const unsigned char *data = reinterpret_cast<const unsigned char *>(m_text.data());
    size_t first = pos;
    size_t last = lineEnd;
    TrimBlanks(data, first, last);
    line = m_text.substr(first, last - first);
    pos = AfterLineEnd(lineEnd);
    return true;
}

bool DxfReader::PairInWindow(size_t pos, std::string_view &code, std::string_view &value, size_t &next) const
{
#if defined(__SSE2__)
    // Files whose line end is LF CR, and the last 32 bytes before the last line end, go the
    // long way.
    if (m_lfCrLineEnds || pos + 32 > m_end)
        return false;
    const char *data = m_text.data() + pos;
    const uint32_t lfs = BytesEqual(data, '\n') | BytesEqual(data + 16, '\n') << 16;
    const uint32_t crs = BytesEqual(data, '\r') | BytesEqual(data + 16, '\r') << 16;
    // The line from `start` to its end, trimmed as NextLine trims it, and where the next one
    // starts (after a CR LF, a CR or an LF); false when that is not inside the window.
    const auto line = [&](unsigned start, std::string_view &text, unsigned &after) {
        const uint32_t ahead = (lfs | crs) & (~0u << start);
        if (ahead == 0)
            return false;
        const auto end = static_cast<unsigned>(std::countr_zero(ahead));
        if (crs >> end & 1) {
            if (end + 1 >= 32)
                return false;
            after = end + 1 + (lfs >> (end + 1) & 1);
        } else {
            after = end + 1;
        }
        unsigned first = start;
        unsigned last = end;
        TrimBlanks(reinterpret_cast<const unsigned char *>(data), first, last);
        text = std::string_view(data + first, last - first);
        return after < 32;
    };
    unsigned afterCode = 0;
    unsigned afterValue = 0;
    std::string_view codeLine;
    std::string_view valueLine;
    if (!line(0, codeLine, afterCode) || !line(afterCode, valueLine, afterValue))
        return false;
    code = codeLine;
    value = valueLine;
    next = pos + afterValue;
    return true;
#else
    (void)pos, (void)code, (void)value, (void)next;
    return false;
#endif
}

bool DxfReader::HasPair() const
{
    if (m_pos < m_pairSureBefore)
        return true;
    if (m_pos >= m_end)
        return false;
    return AfterLineEnd(LineEnd(m_pos)) < m_end;
}

void DxfReader::ReadPair()
{
    m_previous = {m_pos, m_line};
    m_canStepBack = true;
    if (m_pos == m_steppedBack.offset) {
        // The pair stepped back from, read again: every record's first pair is.
        m_code = m_steppedBack.code;
        m_value = m_steppedBack.value;
        m_groupCode = m_steppedBack.groupCode;
        m_pos = m_steppedBack.next;
    } else if (size_t pos = m_pos; PairInWindow(pos, m_code, m_value, pos)) {
        m_pos = pos;
        m_groupCode = CanonicalGroupCode(m_code);
    } else {
        if (!NextLine(pos, m_code)) {
            m_code = {};
            m_value = {};
            m_groupCode = -1;
            Fail(DxfErrorKind::Truncated, "the file ends where a group code was expected");
        }
        if (!NextLine(pos, m_value)) {
            m_value = {};
            m_groupCode = CanonicalGroupCode(m_code);
            ++m_line;
            Fail(DxfErrorKind::Truncated, "the file ends where the value of this group was expected");
        }
        m_pos = pos;
        m_groupCode = CanonicalGroupCode(m_code);
    }
    m_line += 2;
    if (m_pos >= m_nextCheck)
        ReportProgress();
}

void DxfReader::StepBack()
{
    if (m_canStepBack) {
        // Only a pair read whole moved the reader on.
        if (m_pos != m_previous.offset)
            m_steppedBack = {m_previous.offset, m_pos, m_code, m_value, m_groupCode};
        m_pos = m_previous.offset;
        m_line = m_previous.line;
        m_canStepBack = false;
    }
    m_code = {};
    m_value = {};
    m_groupCode = -1;
}

void DxfReader::Seek(ReaderPosition position)
{
    m_pos = position.offset;
    m_line = position.line;
    m_canStepBack = false;
    m_code = {};
    m_value = {};
    m_groupCode = -1;
}

double DxfReader::ValueDouble() const
{
    double value = 0;
    if (!ParseDouble(m_value, m_separator, value))
        Fail(DxfErrorKind::MalformedNumber, "'" + std::string(m_value) + "' is not a number");
    return value;
}

double DxfReader::ValueDoubleOr(double fallback) const
{
    double value = fallback;
    ParseDouble(m_value, m_separator, value);
    return value;
}

int32_t DxfReader::ValueInt() const
{
    int32_t value = 0;
    if (!ParseInt(m_value, value))
        Fail(DxfErrorKind::MalformedNumber, "'" + std::string(m_value) + "' is not an integer");
    return value;
}

bool DxfReader::ValueBool() const
{
    bool value = false;
    if (!ParseBool(m_value, value))
        Fail(DxfErrorKind::MalformedNumber, "'" + std::string(m_value) + "' is not a flag");
    return value;
}

void DxfReader::DetectDecimalSeparator()
{
    while (HasPair()) {
        ReadPair();
        if (m_value.find('.') != std::string_view::npos) {
            m_separator = '.';
            break;
        }
        if (m_value.find(',') != std::string_view::npos) {
            m_separator = ',';
            break;
        }
    }
    Seek({});
}

long DxfReader::LinesBetween(size_t from, size_t to) const
{
    to = std::min(to, m_end);
    if (from >= to)
        return 0;
    if (m_lfCrLineEnds) {
        long lines = 0;
        for (size_t pos = from; pos < to; pos = AfterLineEnd(LineEnd(pos)))
            ++lines;
        return lines;
    }
    // Every LF ends a line, and so does every CR but the one of a CR LF pair; counted without
    // branches, which the compiler turns into vector code.
    const unsigned char *data = reinterpret_cast<const unsigned char *>(m_text.data());
    uint64_t lines = 0;
    for (size_t i = from; i + 1 < to; ++i)
        lines += static_cast<unsigned>(data[i] == '\n') + static_cast<unsigned>(data[i] == '\r' && data[i + 1] != '\n');
    lines += IsLineBreak(data[to - 1]) ? 1 : 0;
    return static_cast<long>(lines);
}

size_t DxfReader::FindRecordStart(size_t from, size_t limit, std::span<const std::string_view> names) const
{
    limit = std::min(limit, m_end);
    if (from >= limit)
        return std::string_view::npos;
    // To the start of the next line, unless `from` is one already.
    size_t pos = from;
    if (from > 0 && !IsLineBreak(static_cast<unsigned char>(m_text[from - 1])))
        pos = AfterLineEnd(LineEnd(from));
    while (pos < limit) {
        const size_t start = pos;
        std::string_view code;
        if (!NextLine(pos, code))
            break;
        if (code != "0")
            continue;
        size_t after = pos;
        std::string_view value;
        if (NextLine(after, value) && std::find(names.begin(), names.end(), value) != names.end())
            return start;
    }
    return std::string_view::npos;
}

void DxfReader::SetProgress(LoadProgressFn progress, const std::atomic<bool> *cancel, const std::atomic<bool> *stop)
{
    m_progress = std::move(progress);
    m_cancel = cancel;
    m_stop = stop;
    m_lastPercent = -1;
}

void DxfReader::ReportProgress()
{
    m_nextCheck = m_pos + ProgressStride;
    // A generous margin behind the cursor: a step back and the views of the record being read
    // stay valid.
    constexpr size_t Margin = 1 << 20;
    constexpr size_t ReleaseChunk = 4 << 20;
    if (m_release && m_pos > Margin) {
        const size_t limit = std::min(m_keepFrom, m_pos - Margin);
        if (limit > m_released + ReleaseChunk) {
            m_release(m_released, limit);
            m_released = limit;
        }
    }
    if ((m_cancel && m_cancel->load(std::memory_order_relaxed)) || (m_stop && m_stop->load(std::memory_order_relaxed)))
        Fail(DxfErrorKind::Cancelled, "the load was cancelled");
    if (m_progress && !m_text.empty()) {
        const int percent = static_cast<int>(static_cast<unsigned long long>(m_pos) * 100 / m_text.size());
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            m_progress(LoadPhase::Parsing, percent);
        }
    }
}

long DxfReader::LineNumber() const
{
    if (m_linesBefore && m_linesBeforeCount < 0)
        m_linesBeforeCount = m_linesBefore();
    return m_line + std::max(m_linesBeforeCount, 0L);
}

void DxfReader::Fail(DxfErrorKind kind, std::string cause) const
{
    DxfError error;
    error.kind = kind;
    error.file = m_fileName;
    error.line = LineNumber();
    if (kind == DxfErrorKind::MalformedNumber || kind == DxfErrorKind::Truncated)
        error.groupCode = std::string(m_code);
    error.cause = std::move(cause);
    throw DxfException(std::move(error));
}

} // namespace corvane
