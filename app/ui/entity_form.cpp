/*
 * Builds the modal Entities Manager from the kSwitches table, where each row gives a check box its
 * object name and caption and names, by pointer to member, the OptionsSettings flag it shows. The
 * constructor reads every flag into its box, and accept writes the boxes back in the same order
 * before closing. Because of that, m_checks and kSwitches must stay index for index.
 */
#include "app/ui/entity_form.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace corvane {

// In the order of the dialog, each with the setting it stands for; the captions carry their
// keyboard mnemonics.
const TFormEntity::Switch TFormEntity::kSwitches[] = {
    {"LineCheck", "&Line", &OptionsSettings::onLine},
    {"CircleCheck", "&Circle", &OptionsSettings::onCircle},
    {"ArcCheck", "&Arc", &OptionsSettings::onArc},
    {"TextCheck", "&Text", &OptionsSettings::onText},
    {"LwPolylineCheck", "L&wPolyline", &OptionsSettings::onLwpolyline},
    {"MPolylineCheck", "&MPolyline", &OptionsSettings::onPolyline},
    {"HatchCheck", "&Hatch", &OptionsSettings::onHatch},
    {"DfaceCheck", "&Dface", &OptionsSettings::on3Dface},
    {"SolidCheck", "&Solid", &OptionsSettings::onSolid},
    {"TraceCheck", "T&race", &OptionsSettings::onTrace},
    {"MultilineTextCheck", "M&ultilineText", &OptionsSettings::onMtext},
    {"EllipseCheck", "&Ellipse", &OptionsSettings::onEllipse},
    {"DimensionCheck", "D&imension", &OptionsSettings::onDimension},
    {"DimensionBlockCheck", "Dimension &Block", &OptionsSettings::onDimensionBlock},
    {"SplineCheck", "S&pline", &OptionsSettings::onSpline},
    {"PointCheck", "P&oint", &OptionsSettings::onPoint},
    {"LeaderCheck", "Lea&der", &OptionsSettings::onLeader},
    {"ViewportCheck", "&Viewport", &OptionsSettings::onViewport},
};

TFormEntity::TFormEntity(OptionsSettings &options, QWidget *parent) : QDialog(parent), m_options(options)
{
    setObjectName("FormEntity");
    setWindowTitle("Entities Manager");
    setModal(true);

    auto *group = new QGroupBox("Entities ", this);
    group->setObjectName("EntitiesGroup");
    auto *grid = new QGridLayout(group);
    // Half the switches, rounded up: 18 switches give 9 rows, and an odd count would leave the
    // second column one box shorter.
    const int rows = (int(std::size(kSwitches)) + 1) / 2;
    for (int i = 0; i < int(std::size(kSwitches)); ++i) {
        auto *check = new QCheckBox(kSwitches[i].caption, group);
        check->setObjectName(kSwitches[i].objectName);
        check->setChecked(m_options.*kSwitches[i].setting);
        // Down the first column, then the second, so the tab order reads like the list.
        grid->addWidget(check, i % rows, i / rows);
        // Kept in table order; accept pairs m_checks[i] with kSwitches[i].
        m_checks.push_back(check);
    }

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFormEntity::accept);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

void TFormEntity::accept()
{
    // Written before QDialog::accept, so the caller sees the new flags as soon as the dialog
    // returns.
    for (size_t i = 0; i < m_checks.size(); ++i)
        m_options.*kSwitches[i].setting = m_checks[i]->isChecked();
    QDialog::accept();
}

} // namespace corvane
