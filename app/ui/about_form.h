#pragma once

#include <QDialog>

#include <filesystem>

namespace corvane {

// The licence line of Corvane itself in the about box.
inline constexpr const char *kProgramLicence =
    "Corvane is distributed under the terms given in the README that comes with it.";

// "About": the product, the one version text, the licences and run-time versions of the
// libraries it links, and links to the home page, the support address and the README.
class TAboutForm : public QDialog {
    Q_OBJECT

public:
    explicit TAboutForm(const std::filesystem::path &programFolder, QWidget *parent = nullptr);
};

} // namespace corvane
