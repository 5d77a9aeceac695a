#pragma once

#include "VelloraCaptureIntegration/MicrophoneSource.h"
#include "VelloraProduct/Presenters/Onboarding/OnboardingFaces.h"
#include "VelloraProduct/Presenters/Onboarding/OnboardingRules.h"
#include "VelloraProduct/Presenters/Onboarding/SystemRequirements.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"

#include <QObject>
#include <QPointer>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <memory>

namespace vellora {

class NotesHost;

// The first-run guide's state and rules, for its QML: the step, the
// microphone permission last read, the machine reading and the speech
// model as the recording model publishes it, and the footer's, pages' and
// card's values. Actions only call the models' operations. Lives while the
// guide is shown; main thread only.
class OnboardingView : public WindowView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int step READ stepValue NOTIFY changed)
    Q_PROPERTY(QString dotsLabel READ dotsLabel NOTIFY changed)
    Q_PROPERTY(bool showsBack READ showsBack NOTIFY changed)
    Q_PROPERTY(QList<vellora::OnboardingButton> footer READ footer NOTIFY changed)
    Q_PROPERTY(vellora::OnboardingHeading heading READ heading NOTIFY changed)
    Q_PROPERTY(QString microphoneBelow READ microphoneBelow NOTIFY changed)
    Q_PROPERTY(vellora::OnboardingHeading microphoneBanner READ microphoneBanner NOTIFY changed)
    Q_PROPERTY(QString modelsLater READ modelsLater NOTIFY changed)
    Q_PROPERTY(bool requesting READ requesting NOTIFY changed)
    Q_PROPERTY(bool opensSettings READ opensSettings CONSTANT)
    Q_PROPERTY(bool isLocal READ isLocal NOTIFY changed)
    Q_PROPERTY(vellora::OnboardingCardFace card READ card NOTIFY changed)
    Q_PROPERTY(QList<vellora::OnboardingSummaryRow> summary READ summary NOTIFY changed)

public:
    explicit OnboardingView(QObject* parent = nullptr);
    ~OnboardingView() override;

    OnboardingStep step() const noexcept { return m_step; }
    int stepValue() const noexcept { return static_cast<int>(m_step); }
    QString dotsLabel() const { return OnboardingSteps::dotsLabel(m_step); }
    bool showsBack() const { return OnboardingRules::showsBack(m_step); }
    QList<OnboardingButton> footer() const;
    OnboardingHeading heading() const;
    QString microphoneBelow() const { return OnboardingRules::microphoneBelow(effectiveAccess()); }
    OnboardingHeading microphoneBanner() const { return OnboardingRules::microphoneBanner(inputFound()); }
    QString modelsLater() const { return OnboardingRules::modelsLater(speech()); }
    bool requesting() const noexcept { return m_requesting; }
    bool opensSettings() const;
    bool isLocal() const;
    OnboardingCardFace card() const;
    QList<OnboardingSummaryRow> summary() const;

    // The guide's readings.
    MicrophoneAccess effectiveAccess() const;
    // An input device exists; a forced state always has one.
    bool inputFound() const;
    OnboardingModelState speech() const;
    const SystemCapabilities& mac() const noexcept { return m_mac; }
    SystemRequirements::Evaluation evaluation() const;
    bool downloadAllowed() const;

    Q_INVOKABLE void move(int delta);
    // A footer button by its key ("getStarted", "skipForNow", …).
    Q_INVOKABLE void press(const QString& key);
    Q_INVOKABLE void requestMicrophone();
    Q_INVOKABLE void openMicrophoneSettings();
    // Reads the permission again and, unless forced, the machine and the model.
    Q_INVOKABLE void checkAgain();
    Q_INVOKABLE void downloadModel();
    Q_INVOKABLE void cancelDownload();

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    bool forced() const;
    MicrophoneAccess readAccess() const;
    // Reads the permission and whether an input exists.
    void readMicrophone();
    QString modelsFolder() const;
    void measure();
    void appeared();
    void finish(bool startSession);

    OnboardingStep m_step = OnboardingStep::welcome;
    SystemCapabilities m_mac;
    MicrophoneAccess m_access = MicrophoneAccess::allowed;
    bool m_found = true;
    bool m_requesting = false;
    bool m_finished = false;
};

} // namespace vellora
