/*
 * Builds the modal about dialog entirely in its constructor: the program icon beside a form of
 * name, version and links, then the licence line, a table of linked libraries, a documentation
 * link and an OK button. The only input is the program folder, which is searched for the README;
 * the library rows come from LinkedLibraries at construction, so the table shows whatever that
 * call returns then. Every widget is parented to the dialog or placed in its layouts, so the
 * dialog frees them all when it is destroyed.
 */
#include "app/ui/about_form.h"

#include "app/ui/artwork.h"
#include "app/ui/documentation.h"
#include "app/ui/library_versions.h"
#include "app/ui/notice_form.h"
#include "app/version.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace corvane {

TAboutForm::TAboutForm(const std::filesystem::path &programFolder, QWidget *parent) : QDialog(parent)
{
    setObjectName("AboutForm");
    setWindowTitle("About");
    setModal(true);

    auto *picture = new QLabel(this);
    picture->setObjectName("ProgramIcon");
    picture->setPixmap(CommandIcon(CommandPicture::Program).pixmap(64, 64));
    picture->setAlignment(Qt::AlignTop);

    auto *product = new QLabel("Corvane", this);
    product->setObjectName("ProductName");
    QFont bold = product->font();
    bold.setBold(true);
    product->setFont(bold);
    // ProgramVersion is read through data() and size(), so it need not end in a null character;
    // the label can be selected for copying.
    auto *version = new QLabel(QString::fromUtf8(ProgramVersion.data(), int(ProgramVersion.size())), this);
    version->setObjectName("Version");
    version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Each placeholder appears twice, once as the link target and once as the shown text: %1 for
    // the home page, %2 for the mail address behind a mailto: link.
    auto *links = new QLabel(QString("<a href=\"%1\">%1</a><br><a href=\"mailto:%2\">%2</a>").arg(kHomePage, kSupportAddress),
                             this);
    links->setObjectName("Links");
    links->setOpenExternalLinks(true);
    links->setTextInteractionFlags(Qt::TextBrowserInteraction);

    QString readme = "The documentation was not found beside the program.";
    // With no file found the label keeps the plain message; with one it becomes a file: URL built
    // from the local path, which the desktop's own handler opens because external links are
    // enabled.
    if (const auto file = FindDocumentation(programFolder))
        readme = QString("<a href=\"%1\">Read the documentation (README)</a>")
                     .arg(QUrl::fromLocalFile(QString::fromStdString(file->string())).toString());
    auto *readmeLink = new QLabel(readme, this);
    readmeLink->setObjectName("ReadmeLink");
    readmeLink->setOpenExternalLinks(true);
    readmeLink->setTextInteractionFlags(Qt::TextBrowserInteraction);

    auto *form = new QFormLayout;
    form->addRow("Product Name :", product);
    form->addRow("Version :", version);
    form->addRow(QString(), links);

    auto *licence = new QLabel(kProgramLicence, this);
    licence->setObjectName("Licence");
    licence->setWordWrap(true);

    const std::vector<LibraryVersion> libraries = LinkedLibraries();
    // The row count is fixed up front, one row per library, so setItem can fill every cell
    // directly.
    auto *table = new QTableWidget(int(libraries.size()), 3, this);
    table->setObjectName("LibraryTable");
    table->setHorizontalHeaderLabels({"Library", "Version", "Licence"});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int row = 0; row < int(libraries.size()); ++row) {
        table->setItem(row, 0, new QTableWidgetItem(QString::fromStdString(libraries[row].name)));
        table->setItem(row, 1, new QTableWidgetItem(QString::fromStdString(libraries[row].version)));
        table->setItem(row, 2, new QTableWidgetItem(QString::fromStdString(libraries[row].licence)));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // The width after sizing the columns to their contents, plus 24 pixels of margin, keeps every
    // column readable without a horizontal scroll.
    table->setMinimumWidth(table->horizontalHeader()->length() + 24);
    // Every library in sight without scrolling.
    table->setMinimumHeight(table->horizontalHeader()->height() + table->verticalHeader()->length() + 6);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TAboutForm::accept);

    auto *top = new QHBoxLayout;
    top->addWidget(picture);
    top->addLayout(form, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(licence);
    layout->addWidget(new QLabel("Libraries:", this));
    layout->addWidget(table, 1);
    layout->addWidget(readmeLink);
    layout->addWidget(buttons);
    // The dialog opens at its natural size but never smaller than 560 by 420 pixels.
    resize(sizeHint().expandedTo(QSize(560, 420)));
}

} // namespace corvane
