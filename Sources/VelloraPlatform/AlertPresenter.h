#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vellora {

// One application-modal alert: a message, an informative text and its
// buttons, the first being the default (Return) button.
struct ModalAlert {
    QString message;
    QString informativeText;
    QStringList buttons; // at least one; the first is the default

    bool operator==(const ModalAlert&) const = default;
};

// Shows modal alerts. `run` returns only when the alert was dismissed, with
// the index of the chosen button (0 when dismissed without a choice). Main
// thread only; the platform's form runs the toolkit's modal loop, tests
// answer from a script.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;
    virtual int run(const ModalAlert& alert) = 0;
};

} // namespace vellora
