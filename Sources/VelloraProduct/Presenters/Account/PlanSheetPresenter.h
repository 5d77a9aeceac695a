#pragma once

#include "VelloraCloudIntegration/BillingStatus.h"
#include "VelloraProduct/Presenters/Account/FreshnessTriggers.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace vellora {

// What the plan sheet shows for one moment: the two plan cards, the Pro
// action, the banners, the credits meter and the footer. A pure function of
// its inputs, evaluated once a second.
struct PlanSheetInputs {
    std::optional<BillingStatus> billing;
    bool signedIn = false;
    bool isLocal = true;
    bool busy = false;
    QString message{};
    // Empty until the account's availability has been read.
    std::optional<bool> cloudVoiceAvailable{};
    std::optional<bool> instantTranscriptionAvailable{};
};

struct PlanSheetContent {
    // "signIn", "manage", "refresh", "upgrade" or "" for no button.
    struct Action {
        QString kind;
        QString title;
        bool primary = false;
        bool enabled = false;
        bool operator==(const Action&) const = default;
    };

    bool freeCurrent = false;
    QString proName;
    std::optional<QString> proPrice;
    std::optional<QString> proCadence;
    QString proPlaceholder;
    std::optional<QString> proNote;
    bool proCurrent = false;
    QStringList proFeatures;
    Action action;
    std::optional<QString> subscriptionProblem;
    bool showsMeter = false;
    QString footer;

    static inline const QStringList freeFeatures{QStringLiteral("Unlimited notes, labels and search"),
                                                 QStringLiteral("Record on this computer, transcribed offline"),
                                                 QStringLiteral("No account, works offline")};

    static PlanSheetContent make(const PlanSheetInputs& inputs, const QDateTime& now);
    // A feature not available yet says "(coming soon)"; one whose
    // availability is not known says nothing of it.
    static QStringList proFeatureLines(std::optional<qint64> monthlyCredits, std::optional<bool> talk,
                                       std::optional<bool> instantTranscription);
    static std::optional<QString> subscriptionProblemOf(const std::optional<BillingStatus>& billing);
};

// The plan sheet's view of the notes model: the inputs read afresh on every
// change and on every tick, and the actions wired to the model. Main thread.
class PlanSheetState : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime now READ now WRITE setNow NOTIFY changed)
    Q_PROPERTY(bool freeCurrent READ freeCurrent NOTIFY changed)
    Q_PROPERTY(QStringList freeFeatures READ freeFeatures CONSTANT)
    Q_PROPERTY(QString proName READ proName NOTIFY changed)
    Q_PROPERTY(QString proPrice READ proPrice NOTIFY changed)
    Q_PROPERTY(QString proCadence READ proCadence NOTIFY changed)
    Q_PROPERTY(QString proPlaceholder READ proPlaceholder NOTIFY changed)
    Q_PROPERTY(QString proNote READ proNote NOTIFY changed)
    Q_PROPERTY(bool proCurrent READ proCurrent NOTIFY changed)
    Q_PROPERTY(QStringList proFeatures READ proFeatures NOTIFY changed)
    Q_PROPERTY(QString actionKind READ actionKind NOTIFY changed)
    Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY changed)
    Q_PROPERTY(bool actionPrimary READ actionPrimary NOTIFY changed)
    Q_PROPERTY(bool actionEnabled READ actionEnabled NOTIFY changed)
    Q_PROPERTY(QString subscriptionProblem READ subscriptionProblem NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool showsMeter READ showsMeter NOTIFY changed)
    Q_PROPERTY(double balance READ balance NOTIFY changed)
    Q_PROPERTY(double monthlyGrant READ monthlyGrant NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)

public:
    explicit PlanSheetState(QObject* parent = nullptr);

    QDateTime now() const { return m_now; }
    void setNow(const QDateTime& value);
    PlanSheetInputs inputs() const;
    const PlanSheetContent& content() const noexcept { return m_content; }

    bool freeCurrent() const { return m_content.freeCurrent; }
    QStringList freeFeatures() const { return PlanSheetContent::freeFeatures; }
    QString proName() const { return m_content.proName; }
    QString proPrice() const { return m_content.proPrice.value_or(QString()); }
    QString proCadence() const { return m_content.proCadence.value_or(QString()); }
    QString proPlaceholder() const { return m_content.proPlaceholder; }
    QString proNote() const { return m_content.proNote.value_or(QString()); }
    bool proCurrent() const { return m_content.proCurrent; }
    QStringList proFeatures() const { return m_content.proFeatures; }
    QString actionKind() const { return m_content.action.kind; }
    QString actionTitle() const { return m_content.action.title; }
    bool actionPrimary() const { return m_content.action.primary; }
    bool actionEnabled() const { return m_content.action.enabled; }
    QString subscriptionProblem() const { return m_content.subscriptionProblem.value_or(QString()); }
    QString message() const;
    bool busy() const;
    bool showsMeter() const { return m_content.showsMeter; }
    double balance() const;
    double monthlyGrant() const;
    QString footer() const { return m_content.footer; }

    Q_INVOKABLE void tick();
    // Each starts its task on the notes model, neither awaited nor cancelled.
    Q_INVOKABLE void upgrade();
    Q_INVOKABLE void manage();
    Q_INVOKABLE void refresh();
    // Asks the main window for the sign-in sheet (after this sheet closed).
    Q_INVOKABLE void signIn();
    // The sheet's own refresh triggers: shown, active again, locale changed.
    Q_INVOKABLE void refreshBilling();

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    void rebuild();

    QDateTime m_now = QDateTime::currentDateTimeUtc();
    PlanSheetContent m_content = PlanSheetContent::make({}, m_now);
    // Refreshes the billing status when the shown offer's prices expire.
    ExpiryWatch m_expiryWatch{[this] { refreshBilling(); }};
};

} // namespace vellora
