#pragma once

#include "app/settings_location.h"
#include "print/print_settings.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

class IniFile;

// Every value of the settings file, with its default. A default-constructed record is what a
// first start without a settings file uses. Member names follow the INI keys; the key table
// in settings.cpp maps each of them to its section and key.

// Section "Options".
struct OptionsSettings {
    int colorMode = 1; // 0 black and white, 1 colour
    int size = 0;      // size mode 0 to 5 of the options dialog's size box
    int width = 800;
    int height = 600;
    bool maintainAspectRatio = true;
    std::string fontName = "Arial";
    bool show = true;   // open the options dialog whenever a file is opened
    bool notice = true; // list the unsupported entity kinds after a load
    int dpix = 96;
    int dpiy = 96;
    bool changeRes = false; // write dpix and dpiy into saved images
    int extents = 0;        // 0 file header, 1 entities, 2 maximum, 3 minimum
    std::string language = "English.lng";
    int splineSegment = 4; // segments per spline span
    int lineWeight = 1;    // user pen width in pixels
    int lineWeightSelect = 1; // 1 the user value, 0 the weights of the file
    bool lineWeightZoom = false;
    double lineWeightScaleFactor = 1.0;
    bool noZoom = true; // zoom in by rendering again rather than magnifying pixels
    bool showWelcome = true;
    bool showTip = true;
    bool wizardParameters = false;

    // Entity switches: which kinds are drawn.
    bool onLine = true;
    bool onCircle = true;
    bool onArc = true;
    bool onText = true;
    bool onLwpolyline = true;
    bool onPolyline = true;
    bool onHatch = true;
    bool on3Dface = true;
    bool onSolid = true;
    bool onTrace = true;
    bool onMtext = true;
    bool onEllipse = true;
    bool onDimension = false;
    bool onDimensionBlock = true; // blocks whose names begin "*D"
    bool onSpline = true;
    bool onPoint = true;
    bool onLeader = true;
    bool onViewport = true;
    // Smooth lines, curves, fills and text; off keeps the crisp look of the classic output.
    bool antialias = false;

    friend bool operator==(const OptionsSettings&, const OptionsSettings&) = default;
};

// Section "Batch".
struct BatchSettings {
    std::string extension = "jpg";
    // The folder the batch converter starts in; at first start the home folder, the natural
    // place to begin on this system.
    std::string path = HomeFolder().string();

    friend bool operator==(const BatchSettings&, const BatchSettings&) = default;
};

// Section "Main".
struct MainSettings {
    int saveInd = 1; // filter entry last chosen in the save dialog
    std::string saveExt = ".jpg";
    std::string zoomFilter = "None";
    int32_t bgColor = 16777215; // a Windows colour value (see windows_colour.h): white
    // Where the main window was and how large, as the window system saves it (base64); empty
    // until the window has been closed once.
    std::string windowGeometry;

    friend bool operator==(const MainSettings&, const MainSettings&) = default;
};

// Section "Print": PrintSettings, print/print_settings.h.

// Section "Watermark".
struct WatermarkSettings {
    int placement = 0; // 0..8, top-left to bottom-right by rows
    bool enable = false;
    int32_t color = -2147483633; // 0x8000000F: the system button-face colour
    std::string fontName = "Arial";
    int fontSize = 8;
    // Bold, italic, underline and strike-out, in this order: '1' when on, anything else off.
    std::string fontStyle = "0000";
    std::string text = "Test";
    double angle = 0.0; // degrees, counter-clockwise

    friend bool operator==(const WatermarkSettings&, const WatermarkSettings&) = default;
};

inline constexpr std::size_t kMaxRecentFiles = 4;

struct Settings {
    OptionsSettings options;
    BatchSettings batch;
    MainSettings main;
    PrintSettings print;
    WatermarkSettings watermark;
    // Section "MRUList": full paths, most recent first, at most kMaxRecentFiles.
    std::vector<std::string> recentFiles;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// Puts the path at the front of the list; an equal entry further down moves up instead of
// appearing twice, and the oldest entries beyond kMaxRecentFiles drop off.
void AddRecentFile(std::vector<std::string>& recentFiles, std::string_view path);

// One value of the settings file and where it lives in a Settings record.
template <typename T>
struct SettingsField {
    T& (*of)(Settings&);
    const T& (*ofConst)(const Settings&);
};

struct SettingsKey {
    std::string_view section;
    std::string_view key;
    std::variant<SettingsField<int>, SettingsField<bool>, SettingsField<double>,
                 SettingsField<std::string>>
        field;
};

// Every key of the settings file except the recent files, section by section in the order
// they are written to a new file.
std::span<const SettingsKey> SettingsKeys();

// Missing keys and values that do not read as their type keep their defaults.
Settings ReadSettings(const IniFile& ini);
void WriteSettings(const Settings& settings, IniFile& ini);

// A missing or unreadable file gives the defaults.
Settings LoadSettings(const std::filesystem::path& file);

inline constexpr std::string_view kSettingsSaveError =
    "Error saving INI file or INI file have Read only attribute!";

struct SaveResult {
    bool ok = true;
    std::string message; // for the user: kSettingsSaveError, or empty on success
    std::string detail;  // what failed, on which path and why

    explicit operator bool() const { return ok; }
};

// Rewrites the file with every key, keeping whatever else it holds. The new text goes to a
// temporary file in the same folder that then replaces the old one, so a failure at any point
// leaves the previous file as it was. A file without any write permission is left alone: that
// is how a user freezes the settings.
SaveResult SaveSettings(const Settings& settings, const std::filesystem::path& file);

} // namespace corvane
