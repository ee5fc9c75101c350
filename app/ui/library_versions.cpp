/*
 * Builds the list of linked libraries, with their versions and licences, for the about box. Most
 * versions come from each library's own run-time call. The JPEG and GIF libraries give only
 * compile-time macros, so their built version is paired with the file name of the shared object
 * that holds one of their functions, which dladdr finds. The libtiff version is cut out of its
 * banner text.
 */
#include "app/ui/library_versions.h"

#include <QtGlobal>

#include <cstdio>
#include <filesystem>
#include <string_view>

#include <dlfcn.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <libraw/libraw.h>
#include <openjpeg.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace corvane {

namespace {

// The file of the shared library that holds `symbol`, such as "libjpeg.so.62.3.0": for the
// libraries that report no version of their own, it tells which build is loaded.
std::string LoadedFile(const void *symbol)
{
    // Zero-initialised so that nothing stale is read when dladdr fails.
    Dl_info info{};
    if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::error_code error;
    // Symbolic links are resolved, so the real file behind a versioned link is named; on error the
    // name dladdr gave is kept.
    const std::filesystem::path real = std::filesystem::canonical(info.dli_fname, error);
    return (error ? std::filesystem::path(info.dli_fname) : real).filename().string();
}

std::string WithLoadedFile(std::string builtWith, const void *symbol)
{
    const std::string file = LoadedFile(symbol);
    // An empty name, as when dladdr found nothing, leaves only the built version: "5.2.1" gives
    // "5.2.1 (built with)".
    return file.empty() ? builtWith + " (built with)" : builtWith + " (built with; " + file + " loaded)";
}

// "LIBTIFF, Version 4.5.0\nCopyright ..." gives "4.5.0".
std::string TiffVersion()
{
    const std::string_view text = TIFFGetVersion();
    const std::string_view marker = "Version ";
    const size_t at = text.find(marker);
    // Without the marker, the first line of the banner is shown whole.
    if (at == std::string_view::npos)
        return std::string(text.substr(0, text.find('\n')));
    const std::string_view rest = text.substr(at + marker.size());
    // The version ends at the next space or line break, or at the end of the text.
    return std::string(rest.substr(0, rest.find_first_of(" \n")));
}

// Two levels, so that a macro argument is expanded before # turns it into text; with one level the
// macro's own name would become the string.
#define CORVANE_STRINGIFY_(x) #x
#define CORVANE_STRINGIFY(x) CORVANE_STRINGIFY_(x)

} // namespace

std::vector<LibraryVersion> LinkedLibraries()
{
    char gif[32];
    // Three integers joined with dots, such as "5.2.1"; 32 bytes hold any three ints.
    std::snprintf(gif, sizeof gif, "%d.%d.%d", GIFLIB_MAJOR, GIFLIB_MINOR, GIFLIB_RELEASE);
#ifdef LIBJPEG_TURBO_VERSION
    // The version macro is turned into text as written; without it, the API version number is
    // shown instead.
    const std::string jpeg = CORVANE_STRINGIFY(LIBJPEG_TURBO_VERSION);
#else
    const std::string jpeg = std::to_string(JPEG_LIB_VERSION);
#endif
    return {
        {"Qt", qVersion(), "GNU Lesser General Public License v3"},
        {"libpng", png_get_libpng_ver(nullptr), "PNG Reference Library License version 2"},
        {"libjpeg-turbo", WithLoadedFile(jpeg, reinterpret_cast<const void *>(&jpeg_std_error)),
         "Independent JPEG Group License and Modified (3-clause) BSD License"},
        {"libtiff", TiffVersion(), "libtiff License (BSD-like)"},
        {"giflib", WithLoadedFile(gif, reinterpret_cast<const void *>(&DGifOpenFileName)), "MIT License"},
        {"OpenJPEG", opj_version(), "BSD 2-clause License"},
        {"LibRaw", libraw_version(), "GNU Lesser General Public License v2.1 or CDDL v1.0"},
        {"zlib", zlibVersion(), "zlib License"},
    };
}

} // namespace corvane
