#pragma once

#include <QWidget>

namespace corvane {

// The window shown at a start without parameters: the program's picture and its version, for
// at least the time given, borderless in the middle of the screen.
class TFormSplash : public QWidget {
    Q_OBJECT

public:
    explicit TFormSplash(QWidget *parent = nullptr);
};

// How long the splash stays: three seconds, as it always did.
inline constexpr int kSplashMilliseconds = 3000;

} // namespace corvane
