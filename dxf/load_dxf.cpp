#include "dxf/load_dxf.h"

#include "dxf/drawing_database.h"
#include "dxf/entity_kinds.h"
#include "dxf/hatch_pattern.h"
#include "dxf/nested_inserts.h"
#include "dxf/parse_state.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Coordinates beyond this are no drawing's: a frame that held them would overflow every span and
// scale computed from it.
constexpr double FramableLimit = 1e100;

bool IsFramable(const Box &box)
{
    if (box.IsEmpty())
        return true;
    for (const double v : {box.minX, box.minY, box.maxX, box.maxY}) {
        if (v != Box::Huge && v != -Box::Huge && !(std::abs(v) <= FramableLimit))
            return false;
    }
    return true;
}

// Reads the groups of one header variable up to the next variable ("9") or the end of the
// section ("0"), handing each to `take`.
template <typename TakeGroup>
void ReadHeaderVariable(DxfReader &r, TakeGroup &&take)
{
    for (;;) {
        r.ReadPair();
        const int code = r.GroupCode();
        if (code == 9 || code == 0)
            break;
        take(code);
    }
    r.StepBack();
}

// The header variables the reader keeps: one row per group of a variable, with what its value
// sets.
struct HeaderGroup {
    std::string_view variable;
    int code;
    void (*take)(DxfReader &, DrawingDatabase &);
};

constexpr HeaderGroup HeaderGroups[] = {
    {"$EXTMIN", 10, [](DxfReader &r, DrawingDatabase &db) { db.headerExtents.minX = r.ValueDouble(); }},
    {"$EXTMIN", 20, [](DxfReader &r, DrawingDatabase &db) { db.headerExtents.minY = r.ValueDouble(); }},
    // Some writers leave $EXTMAX unset as text; it then counts as 0.
    {"$EXTMAX", 10, [](DxfReader &r, DrawingDatabase &db) { db.headerExtents.maxX = r.ValueDoubleOr(0); }},
    {"$EXTMAX", 20, [](DxfReader &r, DrawingDatabase &db) { db.headerExtents.maxY = r.ValueDoubleOr(0); }},
    {"$PEXTMIN", 10, [](DxfReader &r, DrawingDatabase &db) { db.paperExtents.minX = r.ValueDouble(); }},
    {"$PEXTMIN", 20, [](DxfReader &r, DrawingDatabase &db) { db.paperExtents.minY = r.ValueDouble(); }},
    {"$PEXTMAX", 10, [](DxfReader &r, DrawingDatabase &db) { db.paperExtents.maxX = r.ValueDouble(); }},
    {"$PEXTMAX", 20, [](DxfReader &r, DrawingDatabase &db) { db.paperExtents.maxY = r.ValueDouble(); }},
    {"$PDMODE", 70, [](DxfReader &r, DrawingDatabase &db) { db.pointMode = r.ValueInt(); }},
    {"$WIPEOUTFRAME", 70, [](DxfReader &r, DrawingDatabase &db) { db.wipeoutFrame = r.ValueInt() != 0; }},
    {"$PDSIZE", 40, [](DxfReader &r, DrawingDatabase &db) { db.pointSize = r.ValueDouble(); }},
    {"$TILEMODE", 70, [](DxfReader &r, DrawingDatabase &db) { db.tileMode = r.ValueInt(); }},
    // Line weights are in hundredths of a millimetre; metric drawing units are millimetres.
    {"$MEASUREMENT", 70,
     [](DxfReader &r, DrawingDatabase &db) {
         const int32_t measurement = r.ValueInt();
         if (measurement == 0)
             db.measurementFactor = 1.0f;
         else if (measurement == 1)
             db.measurementFactor = 0.03937008f;
     }},
    {"$ACADVER", 1,
     [](DxfReader &r, DrawingDatabase &db) {
         db.acadVersion = std::string(r.Value());
         r.Decoder().SetVersion(db.acadVersion);
     }},
    {"$DWGCODEPAGE", 3, [](DxfReader &r, DrawingDatabase &) { r.Decoder().SetCodePage(r.Value()); }},
};

class EntitiesPart;

// Records that only the whole-file pass reads, since they change what the records after them
// mean: sections and their ends, table entries, block definitions, the end of the file.
bool IsWholeFileRecord(std::string_view name)
{
    return name == "SECTION" || name == "ENDSEC" || name == "EOF" || name == "LAYER" || name == "STYLE" ||
           name == "DIMSTYLE" || name == "BLOCK" || name == "WIPEOUTVARIABLES";
}

// One pass of the dispatcher over the whole file, or over a part of its ENTITIES section.
class Dispatcher {
public:
    // `release` hands back text the parse has passed (see DxfReader::SetRelease); a part reads
    // with `partMetrics` and never starts a part of its own.
    Dispatcher(DxfReader &reader, DrawingDatabase &db, const LoadOptions &options, LoadReport &report,
               std::function<void(size_t, size_t)> release, TextMetrics *partMetrics = nullptr)
        : m_reader(reader), m_db(db), m_state(db, partMetrics ? partMetrics : options.textMetrics),
          m_ctx{reader, db, m_state}, m_report(report), m_options(options), m_release(std::move(release)),
          m_isPart(partMetrics != nullptr)
    {
        m_state.copyBudget = options.copyBudget;
        m_state.warnings = &report.warnings;
    }
    Dispatcher(const Dispatcher &) = delete;
    Dispatcher &operator=(const Dispatcher &) = delete;

    ~Dispatcher();

    void Run();

    // Reads on from where the reader stands as a part of the ENTITIES section read on its own,
    // up to the first pair that only the whole-file pass may read (one that ends the section,
    // defines a table entry or sets a header variable), and returns where that pair is.
    ReaderPosition RunPart()
    {
        DxfReader &r = m_reader;
        m_sawSection = true;
        m_openSection = "ENTITIES";
        m_inEntities = true;
        while (r.HasPair()) {
            const ReaderPosition at = r.Position();
            r.ReadPair();
            if (LeftToWholeFile()) {
                r.Seek(at);
                return at;
            }
            Dispatch();
        }
        return r.Position();
    }

    bool AttributeSuppression() const { return m_state.attributeSuppression; }
    size_t Unframable() const { return m_unframable; }

    // After a run that met no error: the structure must be complete. A file cut between two
    // records reads without a fault, so the sections and the EOF marker tell where it ended.
    std::optional<DxfError> CheckStructure(bool eofMarkerLeft) const
    {
        DxfError error;
        error.file = m_reader.FileName();
        error.line = m_reader.Position().line;
        error.kind = DxfErrorKind::Truncated;
        if (!m_sawSection) {
            error.kind = DxfErrorKind::NotDxf;
            error.line = 0;
            error.cause = "no DXF data found";
        } else if (!m_openSection.empty()) {
            error.cause = "the file ends inside the " + m_openSection + " section";
        } else if (!m_sawEof && !eofMarkerLeft) {
            error.cause = "the file ends before its EOF marker";
        } else {
            return std::nullopt;
        }
        return error;
    }

    void Finish()
    {
        if (m_unframable > 0)
            m_report.warnings.push_back(std::to_string(m_unframable) +
                                        " entities lie too far from the origin to be framed (beyond 1e100 units); "
                                        "the extents leave them out.");
        // A file that ends inside its BLOCKS section still gets its nested inserts.
        ExpandNestedInserts(m_db, m_state, m_report.warnings);
        NoteBlockOverreach(m_db);
        WarnOfCoarseHatches();

        // The default layer goes last, so that a layer "0" of the file is the one found first.
        Layer defaultLayer;
        defaultLayer.name = m_db.names.Intern("0");
        defaultLayer.colour = 7;
        defaultLayer.lineType = m_db.names.Intern("Continuous");
        defaultLayer.lineWeight = -3;
        m_db.layers.Append(std::move(defaultLayer));
        ResolveViewportLayers(m_db);

        if (m_db.tileMode == 0) {
            m_db.paperOwnerHandle = SpaceOwnerHandle("*PAPER_SPACE", "paperowner");
            m_db.modelOwnerHandle = SpaceOwnerHandle("*MODEL_SPACE", "modelowner");
        }
    }

private:
    void Dispatch()
    {
        DxfReader &r = m_reader;
        switch (r.GroupCode()) {
        case 9:
            ReadHeaderValue();
            break;
        case 2:
            StartSection();
            break;
        case 0:
            StartRecord();
            break;
        default:
            break;
        }
        // A group 0 that nothing took names an entity kind we cannot read.
        if (r.AtGroupZero() && !m_entityParsed && m_inEntities && !m_inObjects)
            OfferUnsupported(r.Value());
        if (m_entityParsed) {
            // A drawing shown in model space is framed by its model: paper-space entities
            // (title blocks, viewports) would shrink it in its picture.
            if (!(m_state.entityInPaperSpace && m_db.tileMode != 0)) {
                if (IsFramable(m_state.entityBox))
                    m_db.drawingExtents.Merge(m_state.entityBox);
                else
                    ++m_unframable;
            }
            m_entityParsed = false;
        }
    }

    bool LeftToWholeFile() const
    {
        const DxfReader &r = m_reader;
        if (r.GroupCode() == 9 || r.GroupCode() == 2)
            return true;
        if (!r.AtGroupZero())
            return false;
        return IsWholeFileRecord(r.Value());
    }

    // Hatches whose pattern lines would be more than the segment budget are filled with the
    // brush instead; say how many (copies made by nested inserts count with their originals).
    void WarnOfCoarseHatches()
    {
        size_t brushed = 0;
        for (const Hatch &hatch : m_db.hatches) {
            if (!hatch.copied && hatch.solidFill != 1 && hatch.patternDefined && !hatch.patternLines.empty() &&
                PatternDrawingOf(hatch) == HatchPatternDrawing::Brush)
                ++brushed;
        }
        if (brushed > 0)
            m_report.warnings.push_back(std::to_string(brushed) + (brushed == 1 ? " hatch has" : " hatches have") +
                                        " a pattern too fine to draw line by line (more than " +
                                        std::to_string(HatchSegmentBudget) +
                                        " segments); the hatch brush stands in for its lines.");
    }

    void ReadHeaderValue()
    {
        DxfReader &r = m_reader;
        const std::string_view name = r.Value();
        const auto known = [&](const HeaderGroup &row) { return row.variable == name; };
        if (std::none_of(std::begin(HeaderGroups), std::end(HeaderGroups), known))
            return;
        ++m_changes;
        ReadHeaderVariable(r, [&](int code) {
            for (const HeaderGroup &row : HeaderGroups) {
                if (row.variable == name && row.code == code)
                    row.take(r, m_db);
            }
        });
    }

    void StartSection()
    {
        const std::string_view name = m_reader.Value();
        ++m_changes;
        if (m_openSection == PendingSection)
            m_openSection = std::string(name);
        if (name == "BLOCKS") {
            m_dimensionPass = true;
            m_blocksStart = m_reader.Position();
            m_reader.KeepFrom(m_blocksStart.offset); // read a second time
        } else if (name == "ENTITIES") {
            m_state.currentBlockName = m_db.names.Intern(NoBlock);
            m_state.blockBaseX = 0;
            m_state.blockBaseY = 0;
            m_inEntities = true;
            // The arrowhead of dimensions and leaders; a leader inside a block may have made it.
            if (m_db.builtInArrowheads == 0)
                AppendArrowheadBlock(m_db);
            StartPart();
        } else if (name == "OBJECTS") {
            m_inObjects = true;
        }
    }

    void StartRecord()
    {
        DxfReader &r = m_reader;
        const std::string_view name = r.Value();
        if (name == "SECTION") {
            m_sawSection = true;
            m_openSection = PendingSection;
        } else if (name == "EOF") {
            m_sawEof = true;
        }
        if (IsWholeFileRecord(name))
            ++m_changes;
        if (name == "LAYER") {
            ParseLayer(m_ctx);
        } else if (name == "STYLE") {
            ParseTextStyle(m_ctx);
        } else if (name == "DIMSTYLE") {
            ParseDimstyle(m_ctx);
        } else if (name == "BLOCK") {
            ParseBlock(m_ctx, m_dimensionPass);
        } else if (name == "ENDSEC") {
            m_openSection.clear();
            // The BLOCKS section is read a second time for the blocks the first pass left; once
            // that is done every block is known, and blocks inserted in others can be copied.
            if (m_dimensionPass) {
                m_dimensionPass = false;
                m_secondBlocksPass = true;
                r.Seek(m_blocksStart);
            } else if (m_secondBlocksPass) {
                m_secondBlocksPass = false;
                r.KeepFrom(static_cast<size_t>(-1));
                ExpandNestedInserts(m_db, m_state, m_report.warnings);
            }
        } else if (m_inObjects && name == "WIPEOUTVARIABLES") {
            ParseWipeoutVariables(m_ctx);
        } else if (const EntityKind *kind = FindEntityKind(name)) {
            m_state.entityInPaperSpace = false;
            m_state.entityUnsupported = false;
            const std::string kindName(name);
            kind->parseTopLevel(m_ctx);
            if (m_state.entityUnsupported && m_inEntities && !m_inObjects)
                OfferUnsupported(kindName);
            m_entityParsed = true;
        }
    }

    void OfferUnsupported(std::string_view name)
    {
        if (name == "ENDSEC" || name == "EOF" || name == "SECTION" || name == "SEQEND")
            return;
        auto &names = m_report.unsupportedNames;
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.emplace_back(name);
    }

    Name SpaceOwnerHandle(std::string_view blockName, std::string_view fallback)
    {
        // Unknown names leave the cursor on the last block, whose handle is taken, as drawings
        // without a space block still render that way.
        FindBlockByName(m_db.blocks, blockName);
        if (m_db.blocks.HasCursor() && !m_db.blocks.Current().ownerHandle.IsEmpty())
            return m_db.blocks.Current().ownerHandle;
        return m_db.names.Intern(fallback);
    }

    void StartPart();
    void TakePart();
    void StopPart();

    DxfReader &m_reader;
    DrawingDatabase &m_db;
    ParseState m_state;
    ParseContext m_ctx;
    LoadReport &m_report;
    const LoadOptions &m_options;
    std::function<void(size_t, size_t)> m_release;
    const bool m_isPart;
    // The second part of ENTITIES being read on another thread, and the count of changes to
    // what parsing it depends on (sections, tables, header variables) when it started.
    std::unique_ptr<EntitiesPart> m_part;
    unsigned m_changes = 0;
    unsigned m_changesAtPart = 0;
    bool m_dimensionPass = false;
    bool m_secondBlocksPass = false;
    bool m_inEntities = false;
    bool m_inObjects = false;
    bool m_entityParsed = false;
    ReaderPosition m_blocksStart;
    static constexpr std::string_view PendingSection = "unnamed";
    bool m_sawSection = false;
    std::string m_openSection; // the section being read, until its ENDSEC
    bool m_sawEof = false;
    size_t m_unframable = 0; // entities whose boxes the extents leave out
};

// Records a second part of ENTITIES may start at: ones that never stand inside a polyline's
// vertices or an insert's attributes.
constexpr std::string_view PartStartKinds[] = {"LINE",   "CIRCLE", "ARC",    "LWPOLYLINE", "POLYLINE", "INSERT", "TEXT",
                                               "MTEXT",  "HATCH",  "SPLINE", "ELLIPSE",    "POINT",    "SOLID"};

// The second part of a large ENTITIES section, read on a thread of its own into a database of its
// own: from a record start past the middle of the section up to the first pair only the
// whole-file pass may read. The first thread takes the part over when it arrives where the part
// starts in the state the part started in; otherwise it drops the part and reads on itself.
class EntitiesPart {
public:
    // `sectionStart` is where the first thread stands at the start of the section, `start` the
    // offset of the part's first record, `whole` the database the first thread fills.
    EntitiesPart(const DxfReader &wholeReader, ReaderPosition sectionStart, size_t start, const DrawingDatabase &whole,
                 const LoadOptions &options, std::function<void(size_t, size_t)> release)
        : start(start), m_reader(wholeReader.Text(), wholeReader.FileName())
    {
        db.StartAsPartOf(whole);
        m_reader.Decoder().TakeSettingsOf(wholeReader.Decoder());
        m_reader.SetDecimalSeparator(wholeReader.DecimalSeparator());
        m_reader.SetProgress({}, options.cancel, &m_stop);
        m_reader.SetRelease(std::move(release), start);
        m_thread = std::thread([this, sectionStart, &options] { Read(sectionStart, options); });
    }
    ~EntitiesPart() { Stop(); }
    EntitiesPart(const EntitiesPart &) = delete;
    EntitiesPart &operator=(const EntitiesPart &) = delete;

    // Stops the reading where it is (its result is not to be used) and waits for the thread.
    void Stop()
    {
        m_stop = true;
        Join();
    }
    void Join()
    {
        if (m_thread.joinable())
            m_thread.join();
    }

    size_t start = 0; // the offset of its first record
    DrawingDatabase db;
    LoadReport report;        // its warnings, unsupported kinds and the error that stopped it
    ReaderPosition end;       // where the whole-file pass goes on, in lines from `start`
    bool attributeSuppression = false;
    size_t unframable = 0;
    std::exception_ptr failure; // anything but a DXF error, to be thrown on the first thread
    bool read = false;          // false when the part could not be read (no text metrics for it)

private:
    void Read(ReaderPosition sectionStart, const LoadOptions &options)
    {
        try {
            // Its errors and warnings number lines from the top of the file; the lines before
            // the part are counted only for them.
            m_reader.SetLinesBefore([this, sectionStart] {
                return sectionStart.line + m_reader.LinesBetween(sectionStart.offset, start);
            });
            m_reader.Seek({start, 0});
            // Measured on this thread by a measurer of its own, made here.
            std::unique_ptr<TextMetrics> metrics =
                options.textMetrics ? options.textMetrics->Another() : std::make_unique<EstimatedTextMetrics>();
            if (!metrics)
                return;
            Dispatcher dispatcher(m_reader, db, options, report, {}, metrics.get());
            try {
                end = dispatcher.RunPart();
            } catch (const DxfException &e) {
                report.error = e.Error();
            }
            attributeSuppression = dispatcher.AttributeSuppression();
            unframable = dispatcher.Unframable();
            read = true;
        } catch (...) {
            failure = std::current_exception();
        }
    }

    std::atomic<bool> m_stop{false};
    DxfReader m_reader;
    std::thread m_thread;
};

void Dispatcher::StartPart()
{
    if (m_isPart || m_part || m_options.threads < 2)
        return;
    const ReaderPosition here = m_reader.Position();
    const std::string_view text = m_reader.Text();
    if (text.size() - here.offset < m_options.splitFrom)
        return;
    const double share = std::clamp(m_options.secondPartAt, 0.0, 1.0);
    const size_t from = here.offset + static_cast<size_t>(static_cast<double>(text.size() - here.offset) * share);
    // Records are rarely more than a few kilobytes apart; a search that finds none within a
    // megabyte is past the entities.
    constexpr size_t SearchLimit = 1 << 20;
    const size_t start = m_reader.FindRecordStart(from, from + SearchLimit, PartStartKinds);
    if (start == std::string_view::npos)
        return;
    m_part = std::make_unique<EntitiesPart>(m_reader, here, start, m_db, m_options, m_release);
    m_changesAtPart = m_changes;
}

void Dispatcher::TakePart()
{
    std::unique_ptr<EntitiesPart> part = std::move(m_part);
    const bool sameState = m_reader.Position().offset == part->start && m_changes == m_changesAtPart &&
                           m_inEntities && !m_inObjects && !m_dimensionPass && !m_secondBlocksPass &&
                           m_openSection == "ENTITIES" && m_state.currentBlockName == NoBlock &&
                           m_state.blockBaseX == 0 && m_state.blockBaseY == 0 && !m_state.attributeSuppression;
    if (!sameState) {
        part->Stop();
        return;
    }
    part->Join();
    if (part->failure)
        std::rethrow_exception(part->failure);
    if (!part->read || !m_db.AppendPart(part->db))
        return;
    for (std::string &warning : part->report.warnings)
        m_report.warnings.push_back(std::move(warning));
    for (const std::string &name : part->report.unsupportedNames)
        OfferUnsupported(name);
    m_unframable += part->unframable;
    m_report.parseThreads = 2;
    m_state.attributeSuppression = part->attributeSuppression;
    const std::optional<DxfError> error = std::move(part->report.error);
    const ReaderPosition end = part->end;
    // The part's records were freed as they moved, in its thread's own heap: give that back.
    part.reset();
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    if (error)
        throw DxfException(*error);
    // The part counted its lines from its start.
    m_reader.Seek({end.offset, m_reader.Position().line + end.line});
}

void Dispatcher::Run()
{
    DxfReader &r = m_reader;
    try {
        for (;;) {
            if (m_part && r.Position().offset >= m_part->start)
                TakePart();
            if (!r.HasPair())
                break;
            r.ReadPair();
            Dispatch();
        }
    } catch (...) {
        StopPart();
        throw;
    }
    StopPart();
}

Dispatcher::~Dispatcher()
{
    StopPart();
}

void Dispatcher::StopPart()
{
    if (m_part)
        m_part->Stop();
    m_part.reset();
}

// A last line "EOF" without a line end is not a line the reader reads, but it does mark the end.
bool EndsWithEofMarker(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32)
        text.remove_suffix(1);
    if (!text.ends_with("EOF"))
        return false;
    text.remove_suffix(3);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text.empty() || text.back() == '\n' || text.back() == '\r';
}

LoadReport Load(std::string_view text, const std::string &fileName, DrawingDatabase &db, const LoadOptions &options,
                std::function<void(size_t, size_t)> release)
{
    const auto start = Clock::now();
    LoadReport report;
    report.bytes = text.size();
    db.Clear();

    // Text in UTF-16 is read as its UTF-8; a UTF-8 byte-order mark is passed over.
    if (const std::optional<std::string> utf8 = Utf8OfUtf16(text)) {
        LoadReport converted = Load(*utf8, fileName, db, options, {});
        converted.bytes = text.size();
        return converted;
    }
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    if (text.starts_with("AutoCAD Binary DXF")) {
        DxfError error;
        error.kind = DxfErrorKind::NotDxf;
        error.file = fileName;
        error.cause = "binary DXF files are not supported; save the drawing as text DXF";
        report.error = std::move(error);
        report.parseMs = MillisecondsSince(start);
        return report;
    }

    DxfReader reader(text, fileName);
    reader.DetectDecimalSeparator();
    db.decimalSeparator = reader.DecimalSeparator();
    reader.SetProgress(options.progress, options.cancel);
    reader.SetRelease(release);
    Dispatcher dispatcher(reader, db, options, report, std::move(release));
    try {
        dispatcher.Run();
        report.error = dispatcher.CheckStructure(EndsWithEofMarker(text));
    } catch (const DxfException &e) {
        report.error = e.Error();
    }
    // What was parsed before an error is kept and finished like a complete drawing.
    dispatcher.Finish();
    if (options.progress)
        options.progress(LoadPhase::Parsing, 100);
    report.parseMs = MillisecondsSince(start);
    return report;
}

// A read-only private mapping of a whole file, handed back to the system page by page as the
// parse leaves it behind.
class MappedFile {
public:
    explicit MappedFile(const std::string &path)
    {
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
            return;
        void *data = ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (data == MAP_FAILED)
            return;
        m_data = static_cast<const char *>(data);
        m_size = static_cast<size_t>(info.st_size);
        ::madvise(const_cast<char *>(m_data), m_size, MADV_SEQUENTIAL);
    }
    ~MappedFile()
    {
        if (m_data)
            ::munmap(const_cast<char *>(m_data), m_size);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool Mapped() const { return m_data != nullptr; }
    std::string_view Text() const { return {m_data, m_size}; }
    void Release(size_t from, size_t to) const
    {
        const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
        const size_t first = (from + page - 1) / page * page;
        const size_t last = to / page * page;
        if (last > first)
            ::madvise(const_cast<char *>(m_data) + first, last - first, MADV_DONTNEED);
    }

private:
    int m_fd = -1;
    const char *m_data = nullptr;
    size_t m_size = 0;
};

} // namespace

LoadReport LoadDxfText(std::string_view text, const std::string &fileName, DrawingDatabase &db,
                       const LoadOptions &options)
{
    return Load(text, fileName, db, options, {});
}

LoadReport LoadDxfFile(const std::string &path, DrawingDatabase &db, const LoadOptions &options)
{
    // A regular file is mapped rather than copied: its pages come in as the parse reaches them
    // and go again once it has passed, so a large drawing never sits in memory twice.
    {
        const auto start = Clock::now();
        MappedFile mapped(path);
        if (mapped.Mapped()) {
            const double mapMs = MillisecondsSince(start);
            LoadReport report = Load(mapped.Text(), path, db, options,
                                     [&mapped](size_t from, size_t to) { mapped.Release(from, to); });
            report.readMs = mapMs;
            return report;
        }
    }

    const auto start = Clock::now();
    LoadReport report;
    auto fail = [&](std::string cause) {
        db.Clear();
        DxfError error;
        error.kind = DxfErrorKind::Io;
        error.file = path;
        error.cause = std::move(cause);
        report.error = std::move(error);
        return report;
    };

    std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return fail(std::strerror(errno));
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return fail(std::strerror(errno));
    const long size = std::ftell(file.get());
    if (size < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        return fail("the file cannot be read from start to end");

    // One buffer for the whole file: the parsers read views into it, nothing is copied per line.
    std::string text;
    try {
        text.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc &) {
        return fail("not enough memory to hold the file");
    }
    constexpr size_t Chunk = 4 << 20;
    size_t done = 0;
    while (done < text.size()) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed)) {
            report = fail("the load was cancelled");
            report.error->kind = DxfErrorKind::Cancelled;
            return report;
        }
        const size_t want = std::min(Chunk, text.size() - done);
        const size_t got = std::fread(text.data() + done, 1, want, file.get());
        if (got == 0)
            return fail(std::ferror(file.get()) ? std::strerror(errno) : "the file became shorter while it was read");
        done += got;
        if (options.progress)
            options.progress(LoadPhase::Reading, static_cast<int>(done * 100 / text.size()));
    }
    file.reset();
    const double readMs = MillisecondsSince(start);

    report = Load(text, path, db, options, {});
    report.readMs = readMs;
    return report;
}

} // namespace corvane
