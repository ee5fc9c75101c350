#include "app/settings.h"

#include "common/ini_file.h"
#include "common/safe_file.h"
#include "common/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>
#include <type_traits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

// Builds the accessors of one member of one section record.
template <auto Group, auto Member>
constexpr auto Field()
{
    using T = std::remove_cvref_t<decltype(std::declval<Settings&>().*Group.*Member)>;
    return SettingsField<T>{
        [](Settings& s) -> T& { return s.*Group.*Member; },
        [](const Settings& s) -> const T& { return s.*Group.*Member; },
    };
}

template <auto Member> constexpr auto InOptions() { return Field<&Settings::options, Member>(); }
template <auto Member> constexpr auto InBatch() { return Field<&Settings::batch, Member>(); }
template <auto Member> constexpr auto InMain() { return Field<&Settings::main, Member>(); }
template <auto Member> constexpr auto InPrint() { return Field<&Settings::print, Member>(); }
template <auto Member> constexpr auto InWatermark() { return Field<&Settings::watermark, Member>(); }

using O = OptionsSettings;
using B = BatchSettings;
using M = MainSettings;
using P = PrintSettings;
using W = WatermarkSettings;

// Reading and writing both walk this table, so a key cannot be written under one name and
// read under another. The order is the order of a new file. The defaults are the member
// initialisers of the records, so that a default-constructed Settings needs no table.
constexpr SettingsKey kKeys[] = {
    {"Options", "Color Mode", InOptions<&O::colorMode>()},
    {"Options", "Size", InOptions<&O::size>()},
    {"Options", "Width", InOptions<&O::width>()},
    {"Options", "Height", InOptions<&O::height>()},
    {"Options", "Maintain aspect ratio", InOptions<&O::maintainAspectRatio>()},
    {"Options", "Font name", InOptions<&O::fontName>()},
    {"Options", "Show", InOptions<&O::show>()},
    {"Options", "Notice", InOptions<&O::notice>()},
    {"Options", "Dpix", InOptions<&O::dpix>()},
    {"Options", "Dpiy", InOptions<&O::dpiy>()},
    {"Options", "ChangeRes", InOptions<&O::changeRes>()},
    {"Options", "Extents", InOptions<&O::extents>()},
    {"Options", "Language", InOptions<&O::language>()},
    // Some writers store this one as a string; the text of the integer is the same.
    {"Options", "SplineSegment", InOptions<&O::splineSegment>()},
    {"Options", "LineWeight", InOptions<&O::lineWeight>()},
    {"Options", "LineWeightSelect", InOptions<&O::lineWeightSelect>()},
    {"Options", "LineWeightZoom", InOptions<&O::lineWeightZoom>()},
    {"Options", "LineWeightScaleFactor", InOptions<&O::lineWeightScaleFactor>()},
    {"Options", "NoZoom", InOptions<&O::noZoom>()},
    {"Options", "ShowWelcome", InOptions<&O::showWelcome>()},
    {"Options", "ShowTip", InOptions<&O::showTip>()},
    {"Options", "WizardParameters", InOptions<&O::wizardParameters>()},
    {"Options", "On Line", InOptions<&O::onLine>()},
    {"Options", "On Circle", InOptions<&O::onCircle>()},
    {"Options", "On Arc", InOptions<&O::onArc>()},
    {"Options", "On Text", InOptions<&O::onText>()},
    {"Options", "On Lwpolyline", InOptions<&O::onLwpolyline>()},
    {"Options", "On Polyline", InOptions<&O::onPolyline>()},
    {"Options", "On Hatch", InOptions<&O::onHatch>()},
    {"Options", "On 3Dface", InOptions<&O::on3Dface>()},
    {"Options", "On Solid", InOptions<&O::onSolid>()},
    {"Options", "On Trace", InOptions<&O::onTrace>()},
    {"Options", "On Mtext", InOptions<&O::onMtext>()},
    {"Options", "On Ellipse", InOptions<&O::onEllipse>()},
    {"Options", "On Dimension", InOptions<&O::onDimension>()},
    {"Options", "On Dimension Block", InOptions<&O::onDimensionBlock>()},
    {"Options", "On Spline", InOptions<&O::onSpline>()},
    {"Options", "On Point", InOptions<&O::onPoint>()},
    {"Options", "On Leader", InOptions<&O::onLeader>()},
    {"Options", "On Viewport", InOptions<&O::onViewport>()},
    {"Options", "Antialias", InOptions<&O::antialias>()},

    {"Batch", "Extension", InBatch<&B::extension>()},
    {"Batch", "Path", InBatch<&B::path>()},

    {"Main", "SaveInd", InMain<&M::saveInd>()},
    {"Main", "SaveExt", InMain<&M::saveExt>()},
    {"Main", "Zoom filter", InMain<&M::zoomFilter>()},
    {"Main", "BgColor", InMain<&M::bgColor>()},
    {"Main", "WindowGeometry", InMain<&M::windowGeometry>()},

    {"Print", "ImgSize", InPrint<&P::imgSize>()},
    {"Print", "PagePos", InPrint<&P::pagePos>()},
    {"Print", "Unit", InPrint<&P::unit>()},
    {"Print", "MarTop", InPrint<&P::marTop>()},
    {"Print", "MarBottom", InPrint<&P::marBottom>()},
    {"Print", "MarLeft", InPrint<&P::marLeft>()},
    {"Print", "MarRight", InPrint<&P::marRight>()},
    {"Print", "ImgWidth", InPrint<&P::imgWidth>()},
    {"Print", "ImgHeight", InPrint<&P::imgHeight>()},
    {"Print", "ImgRatio", InPrint<&P::imgRatio>()},
    {"Print", "GammaCorr", InPrint<&P::gammaCorr>()},
    {"Print", "FastPrint", InPrint<&P::fastPrint>()},
    {"Print", "InsertCaption", InPrint<&P::insertCaption>()},
    {"Print", "Font name", InPrint<&P::fontName>()},
    {"Print", "Font size", InPrint<&P::fontSize>()},
    {"Print", "Caption", InPrint<&P::caption>()},

    {"Watermark", "Placement", InWatermark<&W::placement>()},
    {"Watermark", "Enable", InWatermark<&W::enable>()},
    {"Watermark", "Color", InWatermark<&W::color>()},
    {"Watermark", "Font name", InWatermark<&W::fontName>()},
    {"Watermark", "Font size", InWatermark<&W::fontSize>()},
    {"Watermark", "Font style", InWatermark<&W::fontStyle>()},
    {"Watermark", "Text", InWatermark<&W::text>()},
    {"Watermark", "Angle", InWatermark<&W::angle>()},
};

constexpr std::string_view kRecentFilesSection = "MRUList";
constexpr std::string_view kRecentFileKeyPrefix = "MRU";

std::string RecentFileKey(size_t number)
{
    return std::string(kRecentFileKeyPrefix) + std::to_string(number);
}

// The number of a key "MRU<n>", or nothing for any other key of the section.
std::optional<size_t> RecentFileNumber(std::string_view key)
{
    if (key.size() <= kRecentFileKeyPrefix.size()
        || !EqualsIgnoringCase(key.substr(0, kRecentFileKeyPrefix.size()), kRecentFileKeyPrefix)) {
        return std::nullopt;
    }
    const std::string_view digits = key.substr(kRecentFileKeyPrefix.size());
    size_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

// Written as "1" and "0". Reading takes any integer, non-zero meaning on, as the Windows
// profile functions did, and the words people type when they edit the file by hand.
std::optional<bool> ParseBool(std::string_view text)
{
    if (const auto number = ParseWholeNumber(text))
        return *number != 0;
    for (std::string_view word : {"true", "yes", "on"}) {
        if (EqualsIgnoringCase(text, word))
            return true;
    }
    for (std::string_view word : {"false", "no", "off"}) {
        if (EqualsIgnoringCase(text, word))
            return false;
    }
    return std::nullopt;
}

std::optional<int> ParseValue(std::string_view text, std::type_identity<int>) { return ParseWholeNumber(text); }
std::optional<bool> ParseValue(std::string_view text, std::type_identity<bool>) { return ParseBool(text); }
std::optional<double> ParseValue(std::string_view text, std::type_identity<double>) { return ParseReal(text); }
std::optional<std::string> ParseValue(std::string_view text, std::type_identity<std::string>) { return std::string(text); }

std::string FormatValue(int value) { return std::to_string(value); }
std::string FormatValue(bool value) { return value ? "1" : "0"; }
std::string FormatValue(const std::string& value) { return value; }

// The shortest text that reads back as exactly the same number, with a decimal point.
std::string FormatValue(double value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// What went wrong with a file, for the log: "<what> <path>: <reason>".
std::string Failure(std::string_view what, const std::filesystem::path& path, int error)
{
    std::string text(what);
    text += ' ';
    text += path.string();
    text += ": ";
    text += std::strerror(error);
    return text;
}

SaveResult SaveFailure(std::string detail)
{
    return SaveResult{false, std::string(kSettingsSaveError), std::move(detail)};
}

// Reads a whole file; on failure returns nothing and leaves the reason in errno.
std::optional<std::string> ReadFile(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    std::array<char, 16384> buffer;
    for (;;) {
        const ssize_t count = ::read(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (count == 0)
            break;
        text.append(buffer.data(), size_t(count));
    }
    ::close(fd);
    return text;
}

// Words of the log for each step of a replacement that can fail.
std::string_view FailedStep(SafeFileError::Step step)
{
    switch (step) {
    case SafeFileError::Step::Create:
        return "cannot create";
    case SafeFileError::Step::Permissions:
        return "cannot set the permissions of";
    case SafeFileError::Step::Write:
        return "cannot write";
    case SafeFileError::Step::Flush:
        return "cannot flush";
    case SafeFileError::Step::Close:
        return "cannot close";
    case SafeFileError::Step::Replace:
        break;
    }
    return "cannot replace";
}

// Readers see either the old or the new file, never half of each.
SaveResult ReplaceFile(const std::filesystem::path& target, std::string_view text)
{
    SafeFileWriter file;
    std::optional<SafeFileError> error = file.Open(target);
    if (!error)
        error = file.Write(text);
    if (!error)
        error = file.Commit();
    if (error)
        return SaveFailure(Failure(FailedStep(error->step), error->path, error->error));
    return SaveResult{};
}

} // namespace

void AddRecentFile(std::vector<std::string>& recentFiles, std::string_view path)
{
    if (path.empty())
        return;
    std::erase(recentFiles, path);
    recentFiles.insert(recentFiles.begin(), std::string(path));
    if (recentFiles.size() > kMaxRecentFiles)
        recentFiles.resize(kMaxRecentFiles);
}

std::span<const SettingsKey> SettingsKeys()
{
    return kKeys;
}

Settings ReadSettings(const IniFile& ini)
{
    Settings settings;
    for (const SettingsKey& row : kKeys) {
        const std::optional<std::string> text = ini.Value(row.section, row.key);
        if (!text)
            continue;
        std::visit(
            [&](const auto& field) {
                using T = std::remove_cvref_t<decltype(field.of(settings))>;
                if (auto value = ParseValue(*text, std::type_identity<T>()))
                    field.of(settings) = std::move(*value);
            },
            row.field);
    }

    for (size_t number = 1; number <= kMaxRecentFiles; ++number) {
        const std::optional<std::string> path = ini.Value(kRecentFilesSection, RecentFileKey(number));
        if (path && !path->empty() && std::ranges::find(settings.recentFiles, *path) == settings.recentFiles.end())
            settings.recentFiles.push_back(*path);
    }
    return settings;
}

void WriteSettings(const Settings& settings, IniFile& ini)
{
    for (const SettingsKey& row : kKeys) {
        std::visit([&](const auto& field) { ini.SetValue(row.section, row.key, FormatValue(field.ofConst(settings))); },
                   row.field);
    }

    const size_t count = std::min(settings.recentFiles.size(), kMaxRecentFiles);
    for (size_t i = 0; i < count; ++i)
        ini.SetValue(kRecentFilesSection, RecentFileKey(i + 1), settings.recentFiles[i]);
    // Entries left from a longer list would otherwise come back at the next start.
    for (const std::string& key : ini.Keys(kRecentFilesSection)) {
        if (const auto number = RecentFileNumber(key); number && *number > count)
            ini.RemoveKey(kRecentFilesSection, key);
    }
}

Settings LoadSettings(const std::filesystem::path& file)
{
    const std::optional<std::string> text = ReadFile(file);
    return text ? ReadSettings(IniFile::FromText(*text)) : Settings{};
}

SaveResult SaveSettings(const Settings& settings, const std::filesystem::path& file)
{
    // Write through a symbolic link rather than replace it: settings files are often links
    // into a folder of shared configuration. The file it leads to is the one read below.
    const std::filesystem::path target = ResolveLinks(file);

    std::string existing;
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        // Checked by hand because access() grants everything to root, and the user's intent
        // of a file without write permission is the same whoever runs the program.
        if ((status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
            return SaveFailure(Failure("cannot write", target, EACCES));
        std::optional<std::string> text = ReadFile(target);
        // Rewriting a file we cannot read would throw away everything we do not know about.
        if (!text)
            return SaveFailure(Failure("cannot read", target, errno));
        existing = std::move(*text);
    } else if (errno != ENOENT) {
        return SaveFailure(Failure("cannot reach", target, errno));
    }

    if (const std::filesystem::path folder = target.parent_path(); !folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return SaveFailure(Failure("cannot create the folder", folder, error.value()));
    }

    IniFile ini = IniFile::FromText(existing);
    WriteSettings(settings, ini);
    return ReplaceFile(target, ini.ToText());
}

} // namespace corvane
