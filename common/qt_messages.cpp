/*
 * Installs a Qt message handler that prints only fatal messages to stderr, or every one when
 * CORVANE_QT_MESSAGES is set.
 */
#include "common/qt_messages.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace corvane {

namespace {

void Handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Read once; any value, even an empty one, counts.
    static const bool show = std::getenv("CORVANE_QT_MESSAGES") != nullptr;
    if (show || type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

} // namespace

void QuietQtMessages() { qInstallMessageHandler(Handler); }

} // namespace corvane
