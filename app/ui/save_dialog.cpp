/*
 * Offers the save formats as a non-desktop Qt file dialog whose name filters come from
 * SaveFilterEntries, with each format known by its 1-based place in that list. The constructor
 * picks the first format and name, adds an options button under the type list, and routes every
 * later filter choice through EntryChosen. EntryChosen keeps the default suffix, the button's
 * enabled state and the typed name's extension in step with the chosen format. OpenFormatOptions
 * edits the WriteParameters held by reference, so those parameters must outlive the dialog.
 */
#include "app/ui/save_dialog.h"

#include "app/ui/file_filters.h"
#include "app/ui/format_options_dialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

namespace corvane {

SaveDialog::SaveDialog(const QString &proposed, int entry, WriteParameters &parameters, QWidget *parent)
    : QFileDialog(parent), m_parameters(parameters)
{
    setObjectName("SaveDialog");
    setWindowTitle("Save As");
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // Our own dialog rather than the desktop's, which cannot hold the options button.
    setOption(QFileDialog::DontUseNativeDialog);
    for (const FileFilterEntry &filter : SaveFilterEntries())
        m_filters << QString::fromStdString(NameFilterText(filter));
    setNameFilters(m_filters);

    // An entry outside 1 to the filter count falls back to the first; with five filters, 0 or 9
    // both give 1.
    const int chosen = entry >= 1 && entry <= m_filters.size() ? entry : 1;
    selectNameFilter(m_filters[chosen - 1]);
    const QFileInfo file(proposed);
    if (!file.absolutePath().isEmpty())
        setDirectory(file.absolutePath());
    selectFile(file.fileName());
    // substr(1) drops the extension's first character, the dot that EntryChosen puts back when it
    // rebuilds a name.
    if (const auto extension = SaveEntryExtension(chosen))
        setDefaultSuffix(QString::fromStdString(extension->substr(1)));

    m_optionsButton = new QPushButton("O&ptions ...", this);
    m_optionsButton->setObjectName("FormatOptionsButton");
    m_optionsButton->setToolTip("The writer's parameters of the chosen format");
    connect(m_optionsButton, &QPushButton::clicked, this, &SaveDialog::OpenFormatOptions);
    // The dialog's own grid ends with the row of the type list; the button goes below it.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_optionsButton, grid->rowCount(), 1, 1, 1, Qt::AlignLeft);

    connect(this, &QFileDialog::filterSelected, this, &SaveDialog::EntryChosen);
    // Called by hand because selectNameFilter ran before the connection existed, so the first
    // entry would otherwise leave the button's state unset.
    EntryChosen(selectedNameFilter());
}

int SaveDialog::EntryOfFilter(const QString &filter) const
{
    const int index = int(m_filters.indexOf(filter));
    // Filter text not in the list counts as entry 1.
    return index < 0 ? 1 : index + 1;
}

void SaveDialog::EntryChosen(const QString &filter)
{
    const int entry = EntryOfFilter(filter);
    const auto extension = SaveEntryExtension(entry);
    // An entry without an extension leaves the suffix and the button as they were.
    if (!extension)
        return;
    const QString suffix = QString::fromStdString(extension->substr(1));
    setDefaultSuffix(suffix);
    m_optionsButton->setEnabled(FormatFamilyOf(*extension).has_value());
    // The name typed so far follows the chosen format.
    if (auto *edit = findChild<QLineEdit *>("fileNameEdit")) {
        const QString name = edit->text();
        if (!name.isEmpty()) {
            const QFileInfo info(name);
            // Only the last suffix is cut: for "photo.jpg" the base is the first 9 - 3 - 1 = 5
            // characters, "photo", and for "a.tar.gz" it is "a.tar"; a name without a dot is kept
            // whole.
            const QString base = info.suffix().isEmpty() ? name : name.left(name.size() - info.suffix().size() - 1);
            edit->setText(base + "." + suffix);
        }
    }
}

QString SaveDialog::ChosenPath() const
{
    const QStringList files = selectedFiles();
    // An empty string when nothing was chosen.
    return files.isEmpty() ? QString() : files.first();
}

int SaveDialog::ChosenEntry() const { return EntryOfFilter(selectedNameFilter()); }

void SaveDialog::OpenFormatOptions()
{
    const auto extension = SaveEntryExtension(ChosenEntry());
    const auto family = extension ? FormatFamilyOf(*extension) : std::nullopt;
    if (!family)
        return;
    // Modal, changing m_parameters in place.
    FormatOptionsDialog dialog(*family, m_parameters, this);
    dialog.exec();
}

} // namespace corvane
