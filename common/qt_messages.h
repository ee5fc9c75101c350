#pragma once

namespace corvane {

// Keeps Qt's own notes (a missing runtime folder, the offscreen platform) off stderr, which is for
// the program's messages; fatal ones still go through. CORVANE_QT_MESSAGES=1 lets them all pass.
void QuietQtMessages();

} // namespace corvane
