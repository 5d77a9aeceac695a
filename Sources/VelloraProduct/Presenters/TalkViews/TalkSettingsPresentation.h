#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QtGlobal>
#include <optional>

namespace vellora {

struct CloudTalkReadings;

// What the Talk settings pane reads of the engine and the billing status.
struct TalkSettingsSnapshot {
    bool policySupported = false; // an availability answer with a Talk policy this client fits
    bool checkingAvailability = false;
    qint64 autoStopSeconds = 1800;
    bool busy = false;
    std::optional<qint64> engineBalance;
    std::optional<qint64> billingBalance;

    // The pane's reading of the engine's readings.
    static TalkSettingsSnapshot of(const CloudTalkReadings& readings);
};

// The pane's two faces: the auto-stop picker, or "Longer conversations"
// with its check; and the credits row.
struct TalkSettingsFace {
    Q_GADGET
    QML_VALUE_TYPE(talkSettingsFace)
    Q_PROPERTY(bool offersAutoStop MEMBER offersAutoStop)
    Q_PROPERTY(int autoStopIndex MEMBER autoStopIndex)
    Q_PROPERTY(bool pickerEnabled MEMBER pickerEnabled)
    Q_PROPERTY(bool showsNoAutoStopNote MEMBER showsNoAutoStopNote)
    Q_PROPERTY(bool checkAgainEnabled MEMBER checkAgainEnabled)
    Q_PROPERTY(QString availableNow MEMBER availableNow)

public:
    bool offersAutoStop = false;
    int autoStopIndex = -1; // the picker's choice; -1 for a value that is none of them
    bool pickerEnabled = false;
    bool showsNoAutoStopNote = false;
    bool checkAgainEnabled = false;
    QString availableNow{};

    friend bool operator==(const TalkSettingsFace&, const TalkSettingsFace&) = default;
};

namespace TalkSettingsPresentation {

// The picker's choices in order: "30 min", "60 min", "120 min", "No auto-stop".
QStringList autoStopLabels();
// The seconds of a choice; none for an index outside the list.
std::optional<qint64> autoStopSeconds(int index);
TalkSettingsFace face(const TalkSettingsSnapshot& snapshot);
// "N credits" in the one credit-count format, or "Not available".
QString credits(const std::optional<qint64>& count);

} // namespace TalkSettingsPresentation

} // namespace vellora
