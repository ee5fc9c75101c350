#pragma once

#include "codecs/write_parameters.h"

#include <QFileDialog>

class QPushButton;

namespace corvane {

// The save dialog: the save formats in their fixed order, the proposed name, and an
// "Options ..." button beside them that opens the parameters of the chosen format's writer.
class SaveDialog : public QFileDialog {
    Q_OBJECT

public:
    // `proposed` is the full path first offered; `entry` the format entry (1-based) first chosen.
    SaveDialog(const QString &proposed, int entry, WriteParameters &parameters, QWidget *parent = nullptr);

    // After the dialog: the chosen file and format entry (1-based).
    QString ChosenPath() const;
    int ChosenEntry() const;

    // The options of the format the chosen entry names; nothing happens for formats without.
    void OpenFormatOptions();
    QPushButton *OptionsButton() const { return m_optionsButton; }

private:
    void EntryChosen(const QString &filter);
    int EntryOfFilter(const QString &filter) const;

    WriteParameters &m_parameters;
    QStringList m_filters;
    QPushButton *m_optionsButton = nullptr;
};

} // namespace corvane
