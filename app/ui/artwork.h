#pragma once

#include <QCursor>
#include <QIcon>
#include <QString>

namespace corvane {

// The view's own cursors, numbered as the program always numbered them: 101 zoom in, 102 zoom
// out, 103 the hand of scrolling.
enum class ViewCursor { ZoomIn = 101, ZoomOut = 102, Pan = 103 };

QCursor MakeViewCursor(ViewCursor cursor);

// The pictures of the commands. The desktop's icon theme is asked first under `themeName`;
// without one (a bare X server, a theme that lacks the name) our own drawing of `kind` is used.
enum class CommandPicture {
    Open,
    Save,
    Print,
    Acquire,
    Batch,
    Undo,
    Copy,
    Crop,
    ScrollMode,
    ZoomMode,
    SelectMode,
    ZoomIn,
    ZoomOut,
    ZoomFit,
    ZoomFilter,       // the plain picture, shown while the filter is "None"
    ZoomFilterMarked, // shown while any other filter is chosen
    Options,
    Cancel,
    Program,          // the program's own picture: window icon, splash and about box
};

QIcon CommandIcon(CommandPicture kind, const QString &themeName = {});

} // namespace corvane
