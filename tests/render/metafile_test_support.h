#pragma once

#include "render/metafile_bytes.h"

#include <cstdint>
#include <vector>

namespace corvane::test {

// The records of a metafile as the tests walk them: type, where it starts, how long it is.
struct RecordSpan {
    uint32_t type = 0;
    size_t offset = 0;
    size_t size = 0; // bytes
};

// Walks an enhanced metafile's records by their sizes; stops at a size that does not fit.
inline std::vector<RecordSpan> EmfRecords(const std::vector<uint8_t> &bytes)
{
    std::vector<RecordSpan> records;
    const ByteReader r(bytes);
    size_t offset = 0;
    while (offset < bytes.size()) {
        const auto type = r.U32(offset), size = r.U32(offset + 4);
        if (!type || !size || *size < 8 || *size > bytes.size() - offset)
            break;
        records.push_back({*type, offset, *size});
        offset += *size;
    }
    return records;
}

// Walks a placeable plain metafile's records (after the 22-byte placeable header and the 18-byte
// metafile header).
inline std::vector<RecordSpan> WmfRecords(const std::vector<uint8_t> &bytes)
{
    std::vector<RecordSpan> records;
    const ByteReader r(bytes);
    size_t offset = 22 + 18;
    while (offset < bytes.size()) {
        const auto words = r.U32(offset);
        const auto function = r.U16(offset + 4);
        if (!words || !function || *words < 3 || *words * 2 > bytes.size() - offset)
            break;
        records.push_back({*function, offset, static_cast<size_t>(*words) * 2});
        offset += static_cast<size_t>(*words) * 2;
    }
    return records;
}

inline std::vector<uint32_t> Types(const std::vector<RecordSpan> &records)
{
    std::vector<uint32_t> types;
    for (const RecordSpan &record : records)
        types.push_back(record.type);
    return types;
}

} // namespace corvane::test
