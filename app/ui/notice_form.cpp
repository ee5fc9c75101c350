/*
 * Builds the modal notice that lists the group codes the drawing reader skipped, under a read-only
 * explanation, with a mail link and a switch. The switch writes straight into the caller's flag
 * through a reference held by the lambda, so that bool must outlive the dialog, and it changes at
 * each click rather than on OK.
 */
#include "app/ui/notice_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace corvane {

TFormNotice::TFormNotice(const std::vector<std::string> &unsupportedNames, bool &notice, QWidget *parent)
    : QDialog(parent)
{
    setObjectName("FormNotice");
    setWindowTitle("Notification");
    setModal(true);

    auto *memo = new QTextEdit(this);
    memo->setObjectName("Memo1");
    memo->setReadOnly(true);
    memo->setAcceptRichText(false);
    memo->setPlainText("Some Groupcodes are skipped by this DXF reader code.\n"
                       "The skipped codes are displayed in the listbox below \n"
                       "so that you know what has been missed out.\n"
                       "\n"
                       "Send us them if it is necessary.\n"
                       "Then we shall include the analysis of these Groupcodes in our program.");
    // Centred lines, as the notice was always laid out.
    memo->selectAll();
    memo->setAlignment(Qt::AlignHCenter);
    memo->moveCursor(QTextCursor::Start);
    // Seven lines of the current font plus 14 pixels for frame and margins, so the six lines of
    // text fit without a scroll bar.
    memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 7 + 14);
    // The text never takes focus, so the keyboard stays with the list, the switch and the default
    // OK button.
    memo->setFocusPolicy(Qt::NoFocus);

    auto *list = new QListWidget(this);
    list->setObjectName("ListBox1");
    for (const std::string &name : unsupportedNames)
        list->addItem(QString::fromStdString(name));

    auto *showCheck = new QCheckBox("&Show notification", this);
    showCheck->setObjectName("ShowCheck");
    showCheck->setChecked(notice);
    // clicked fires only on the user's action, not on the setChecked above, so setting up the
    // dialog writes nothing back; each click stores at once, even if the dialog is then closed
    // with Escape.
    connect(showCheck, &QCheckBox::clicked, this, [&notice](bool checked) { notice = checked; });

    auto *mailLabel = new QLabel("E-Mail to:", this);
    mailLabel->setObjectName("MailLabel");
    // %1 is filled twice with the same address: once as the mailto target and once as the shown
    // text.
    auto *mailLink = new QLabel(QString("<a href=\"mailto:%1\">%1</a>").arg(kSupportAddress), this);
    mailLink->setObjectName("MailLink");
    mailLink->setOpenExternalLinks(true);
    // Makes the link clickable and reachable by keyboard; setOpenExternalLinks hands it to the
    // desktop's mail handler.
    mailLink->setTextInteractionFlags(Qt::TextBrowserInteraction);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormNotice::accept);

    auto *mailRow = new QHBoxLayout;
    mailRow->addWidget(mailLabel);
    mailRow->addWidget(mailLink);
    mailRow->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(memo);
    layout->addWidget(list);
    layout->addWidget(showCheck);
    layout->addLayout(mailRow);
    layout->addWidget(buttons);
    // At least 540 by 380, or larger if the content asks for more; the size is fixed, so the user
    // cannot resize the dialog.
    setFixedSize(sizeHint().expandedTo(QSize(540, 380)));
}

} // namespace corvane
