/*
 * Builds a borderless splash window that stacks the program icon at 128 pixels, the name in a bold
 * font at 2.2 times the default size and the version line in a styled frame, then centres it on
 * the primary screen's free area. It is shown without taking the focus from other windows.
 */
#include "app/ui/splash_form.h"

#include "app/ui/artwork.h"
#include "app/version.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace corvane {

TFormSplash::TFormSplash(QWidget *parent) : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName("FormSplash");
    setAttribute(Qt::WA_ShowWithoutActivating);

    auto *frame = new QFrame(this);
    frame->setFrameShape(QFrame::StyledPanel);
    auto *picture = new QLabel(frame);
    picture->setObjectName("SplashPicture");
    picture->setPixmap(CommandIcon(CommandPicture::Program).pixmap(128, 128));
    picture->setAlignment(Qt::AlignCenter);
    auto *name = new QLabel("Corvane", frame);
    name->setObjectName("SplashName");
    QFont big = name->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    // The version's data and size are passed together, so the text need not end in a terminating
    // zero.
    auto *version = new QLabel("Version  " + QString::fromUtf8(ProgramVersion.data(), int(ProgramVersion.size())), frame);
    version->setObjectName("SplashVersion");
    version->setAlignment(Qt::AlignCenter);

    auto *inner = new QVBoxLayout(frame);
    inner->setContentsMargins(40, 28, 40, 28);
    inner->addWidget(picture);
    inner->addWidget(name);
    inner->addWidget(version);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    // The size must be final before moving, since the centre of rect() depends on it.
    adjustSize();
    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

} // namespace corvane
