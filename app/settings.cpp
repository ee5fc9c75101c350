#include "app/settings.h"

#include "common/ini_file.h"
#include "common/safe_file.h"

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
constexpr auto field()
{
    using T = std::remove_cvref_t<decltype(std::declval<Settings&>().*Group.*Member)>;
    return SettingsField<T>{
        [](Settings& s) -> T& { return s.*Group.*Member; },
        [](const Settings& s) -> const T& { return s.*Group.*Member; },
    };
}

template <auto Member> constexpr auto inOptions() { return field<&Settings::options, Member>(); }
template <auto Member> constexpr auto inBatch() { return field<&Settings::batch, Member>(); }
template <auto Member> constexpr auto inMain() { return field<&Settings::main, Member>(); }
template <auto Member> constexpr auto inPrint() { return field<&Settings::print, Member>(); }
template <auto Member> constexpr auto inWatermark() { return field<&Settings::watermark, Member>(); }

using O = OptionsSettings;
using B = BatchSettings;
using M = MainSettings;
using P = PrintSettings;
using W = WatermarkSettings;

// Reading and writing both walk this table, so a key cannot be written under one name and
// read under another. The order is the order of a new file. The defaults are the member
// initialisers of the records, so that a default-constructed Settings needs no table.
constexpr SettingsKey kKeys[] = {
    {"Options", "Color Mode", inOptions<&O::colorMode>()},
    {"Options", "Size", inOptions<&O::size>()},
    {"Options", "Width", inOptions<&O::width>()},
    {"Options", "Height", inOptions<&O::height>()},
    {"Options", "Maintain aspect ratio", inOptions<&O::maintainAspectRatio>()},
    {"Options", "Font name", inOptions<&O::fontName>()},
    {"Options", "Show", inOptions<&O::show>()},
    {"Options", "Notice", inOptions<&O::notice>()},
    {"Options", "Dpix", inOptions<&O::dpix>()},
    {"Options", "Dpiy", inOptions<&O::dpiy>()},
    {"Options", "ChangeRes", inOptions<&O::changeRes>()},
    {"Options", "Extents", inOptions<&O::extents>()},
    {"Options", "Language", inOptions<&O::language>()},
    // Some writers store this one as a string; the text of the integer is the same.
    {"Options", "SplineSegment", inOptions<&O::splineSegment>()},
    {"Options", "LineWeight", inOptions<&O::lineWeight>()},
    {"Options", "LineWeightSelect", inOptions<&O::lineWeightSelect>()},
    {"Options", "LineWeightZoom", inOptions<&O::lineWeightZoom>()},
    {"Options", "LineWeightScaleFactor", inOptions<&O::lineWeightScaleFactor>()},
    {"Options", "NoZoom", inOptions<&O::noZoom>()},
    {"Options", "ShowWelcome", inOptions<&O::showWelcome>()},
    {"Options", "ShowTip", inOptions<&O::showTip>()},
    {"Options", "WizardParameters", inOptions<&O::wizardParameters>()},
    {"Options", "On Line", inOptions<&O::onLine>()},
    {"Options", "On Circle", inOptions<&O::onCircle>()},
    {"Options", "On Arc", inOptions<&O::onArc>()},
    {"Options", "On Text", inOptions<&O::onText>()},
    {"Options", "On Lwpolyline", inOptions<&O::onLwpolyline>()},
    {"Options", "On Polyline", inOptions<&O::onPolyline>()},
    {"Options", "On Hatch", inOptions<&O::onHatch>()},
    {"Options", "On 3Dface", inOptions<&O::on3Dface>()},
    {"Options", "On Solid", inOptions<&O::onSolid>()},
    {"Options", "On Trace", inOptions<&O::onTrace>()},
    {"Options", "On Mtext", inOptions<&O::onMtext>()},
    {"Options", "On Ellipse", inOptions<&O::onEllipse>()},
    {"Options", "On Dimension", inOptions<&O::onDimension>()},
    {"Options", "On Dimension Block", inOptions<&O::onDimensionBlock>()},
    {"Options", "On Spline", inOptions<&O::onSpline>()},
    {"Options", "On Point", inOptions<&O::onPoint>()},
    {"Options", "On Leader", inOptions<&O::onLeader>()},
    {"Options", "On Viewport", inOptions<&O::onViewport>()},
    {"Options", "Antialias", inOptions<&O::antialias>()},

    {"Batch", "Extension", inBatch<&B::extension>()},
    {"Batch", "Path", inBatch<&B::path>()},

    {"Main", "SaveInd", inMain<&M::saveInd>()},
    {"Main", "SaveExt", inMain<&M::saveExt>()},
    {"Main", "Zoom filter", inMain<&M::zoomFilter>()},
    {"Main", "BgColor", inMain<&M::bgColor>()},

    {"Print", "ImgSize", inPrint<&P::imgSize>()},
    {"Print", "PagePos", inPrint<&P::pagePos>()},
    {"Print", "Unit", inPrint<&P::unit>()},
    {"Print", "MarTop", inPrint<&P::marTop>()},
    {"Print", "MarBottom", inPrint<&P::marBottom>()},
    {"Print", "MarLeft", inPrint<&P::marLeft>()},
    {"Print", "MarRight", inPrint<&P::marRight>()},
    {"Print", "ImgWidth", inPrint<&P::imgWidth>()},
    {"Print", "ImgHeight", inPrint<&P::imgHeight>()},
    {"Print", "ImgRatio", inPrint<&P::imgRatio>()},
    {"Print", "GammaCorr", inPrint<&P::gammaCorr>()},
    {"Print", "FastPrint", inPrint<&P::fastPrint>()},
    {"Print", "InsertCaption", inPrint<&P::insertCaption>()},
    {"Print", "Font name", inPrint<&P::fontName>()},
    {"Print", "Font size", inPrint<&P::fontSize>()},
    {"Print", "Caption", inPrint<&P::caption>()},

    {"Watermark", "Placement", inWatermark<&W::placement>()},
    {"Watermark", "Enable", inWatermark<&W::enable>()},
    {"Watermark", "Color", inWatermark<&W::color>()},
    {"Watermark", "Font name", inWatermark<&W::fontName>()},
    {"Watermark", "Font size", inWatermark<&W::fontSize>()},
    {"Watermark", "Font style", inWatermark<&W::fontStyle>()},
    {"Watermark", "Text", inWatermark<&W::text>()},
    {"Watermark", "Angle", inWatermark<&W::angle>()},
};

constexpr std::string_view kRecentFilesSection = "MRUList";
constexpr std::string_view kRecentFileKeyPrefix = "MRU";

std::string recentFileKey(size_t number)
{
    return std::string(kRecentFileKeyPrefix) + std::to_string(number);
}

// The number of a key "MRU<n>", or nothing for any other key of the section.
std::optional<size_t> recentFileNumber(std::string_view key)
{
    if (key.size() <= kRecentFileKeyPrefix.size()
        || !std::ranges::equal(key.substr(0, kRecentFileKeyPrefix.size()), kRecentFileKeyPrefix, {},
                               [](char c) { return char(std::toupper(static_cast<unsigned char>(c))); })) {
        return std::nullopt;
    }
    const std::string_view digits = key.substr(kRecentFileKeyPrefix.size());
    size_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return number;
}

// Whole-text decimal only: "12abc" is not a number, and neither are hexadecimal or a plus
// sign, which the files never held.
std::optional<int> parseInt(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool sameWord(std::string_view a, std::string_view b)
{
    return std::ranges::equal(a, b, {}, [](char c) { return char(std::tolower(static_cast<unsigned char>(c))); });
}

// Written as "1" and "0". Reading takes any integer, non-zero meaning on, as the Windows
// profile functions did, and the words people type when they edit the file by hand.
std::optional<bool> parseBool(std::string_view text)
{
    if (const auto number = parseInt(text))
        return *number != 0;
    for (std::string_view word : {"true", "yes", "on"}) {
        if (sameWord(text, word))
            return true;
    }
    for (std::string_view word : {"false", "no", "off"}) {
        if (sameWord(text, word))
            return false;
    }
    return std::nullopt;
}

// Always with a decimal point, whatever the locale: a value written with a decimal comma
// ("1,5") is unreadable and falls back to the default. Infinities and NaN are refused because
// no setting can use them.
std::optional<double> parseReal(std::string_view text)
{
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> parseValue(std::string_view text, std::type_identity<int>) { return parseInt(text); }
std::optional<bool> parseValue(std::string_view text, std::type_identity<bool>) { return parseBool(text); }
std::optional<double> parseValue(std::string_view text, std::type_identity<double>) { return parseReal(text); }
std::optional<std::string> parseValue(std::string_view text, std::type_identity<std::string>) { return std::string(text); }

std::string formatValue(int value) { return std::to_string(value); }
std::string formatValue(bool value) { return value ? "1" : "0"; }
std::string formatValue(const std::string& value) { return value; }

// The shortest text that reads back as exactly the same number, with a decimal point.
std::string formatValue(double value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

// What went wrong with a file, for the log: "<what> <path>: <reason>".
std::string failure(std::string_view what, const std::filesystem::path& path, int error)
{
    std::string text(what);
    text += ' ';
    text += path.string();
    text += ": ";
    text += std::strerror(error);
    return text;
}

SaveResult saveFailure(std::string detail)
{
    return SaveResult{false, std::string(kSettingsSaveError), std::move(detail)};
}

// Reads a whole file; on failure returns nothing and leaves the reason in errno.
std::optional<std::string> readFile(const std::filesystem::path& path)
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
std::string_view failedStep(SafeFileError::Step step)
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
SaveResult replaceFile(const std::filesystem::path& target, std::string_view text)
{
    SafeFileWriter file;
    std::optional<SafeFileError> error = file.open(target);
    if (!error)
        error = file.write(text);
    if (!error)
        error = file.commit();
    if (error)
        return saveFailure(failure(failedStep(error->step), error->path, error->error));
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
        const std::optional<std::string> text = ini.value(row.section, row.key);
        if (!text)
            continue;
        std::visit(
            [&](const auto& field) {
                using T = std::remove_cvref_t<decltype(field.of(settings))>;
                if (auto value = parseValue(*text, std::type_identity<T>()))
                    field.of(settings) = std::move(*value);
            },
            row.field);
    }

    for (size_t number = 1; number <= kMaxRecentFiles; ++number) {
        const std::optional<std::string> path = ini.value(kRecentFilesSection, recentFileKey(number));
        if (path && !path->empty() && std::ranges::find(settings.recentFiles, *path) == settings.recentFiles.end())
            settings.recentFiles.push_back(*path);
    }
    return settings;
}

void WriteSettings(const Settings& settings, IniFile& ini)
{
    for (const SettingsKey& row : kKeys) {
        std::visit([&](const auto& field) { ini.setValue(row.section, row.key, formatValue(field.ofConst(settings))); },
                   row.field);
    }

    const size_t count = std::min(settings.recentFiles.size(), kMaxRecentFiles);
    for (size_t i = 0; i < count; ++i)
        ini.setValue(kRecentFilesSection, recentFileKey(i + 1), settings.recentFiles[i]);
    // Entries left from a longer list would otherwise come back at the next start.
    for (const std::string& key : ini.keys(kRecentFilesSection)) {
        if (const auto number = recentFileNumber(key); number && *number > count)
            ini.removeKey(kRecentFilesSection, key);
    }
}

Settings LoadSettings(const std::filesystem::path& file)
{
    const std::optional<std::string> text = readFile(file);
    return text ? ReadSettings(IniFile::fromText(*text)) : Settings{};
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
            return saveFailure(failure("cannot write", target, EACCES));
        std::optional<std::string> text = readFile(target);
        // Rewriting a file we cannot read would throw away everything we do not know about.
        if (!text)
            return saveFailure(failure("cannot read", target, errno));
        existing = std::move(*text);
    } else if (errno != ENOENT) {
        return saveFailure(failure("cannot reach", target, errno));
    }

    if (const std::filesystem::path folder = target.parent_path(); !folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error)
            return saveFailure(failure("cannot create the folder", folder, error.value()));
    }

    IniFile ini = IniFile::fromText(existing);
    WriteSettings(settings, ini);
    return replaceFile(target, ini.toText());
}

} // namespace corvane
