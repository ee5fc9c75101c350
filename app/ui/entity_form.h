#pragma once

#include "app/settings.h"

#include <QDialog>

#include <vector>

class QCheckBox;

namespace corvane {

// The "Entities Manager": one check box per entity switch. OK stores them in the settings at
// once; closing the dialog otherwise keeps them as they were.
class TFormEntity : public QDialog {
    Q_OBJECT

public:
    TFormEntity(OptionsSettings &options, QWidget *parent = nullptr);

    void accept() override;

private:
    struct Switch {
        const char *objectName;
        const char *caption;
        bool OptionsSettings::*setting;
    };
    static const Switch kSwitches[];

    OptionsSettings &m_options;
    std::vector<QCheckBox *> m_checks;
};

} // namespace corvane
