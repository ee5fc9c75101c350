#pragma once

#include <QDialog>

#include <string>
#include <vector>

namespace corvane {

// The support address that the notice dialog and the about box offer.
inline constexpr const char *kSupportAddress = "support@corvane.org";
inline constexpr const char *kHomePage = "https://corvane.org";

// "Notification": the entity kinds of a drawing that the reader met but does not draw, with
// the "Show notification" switch, which is stored at each click.
class TFormNotice : public QDialog {
    Q_OBJECT

public:
    TFormNotice(const std::vector<std::string> &unsupportedNames, bool &notice, QWidget *parent = nullptr);
};

} // namespace corvane
