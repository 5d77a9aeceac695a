#pragma once

#include "VelloraProduct/Presenters/TalkViews/CloudTalkSource.h"
#include "VelloraProduct/Presenters/TalkViews/TalkSettingsPresentation.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraSupport/TaskHandle.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vellora {

class NotesHost;

// The Talk pane of the cloud library's settings, for its QML: the face of
// TalkSettingsPresentation over the readings of the notes model's engine
// (through its source, billing included), the
// auto-stop choice (saved by the engine on each change), "Check Again" and
// "View Usage". Its one appearance task (the account's preferences, then
// the known or a fresh availability) starts with `appear` and is cancelled
// by `disappear` or the view's end. Main thread only.
class CloudTalkSettingsView : public NotesView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vellora::TalkSettingsFace face READ face NOTIFY changed)
    Q_PROPERTY(QStringList autoStopLabels READ autoStopLabels CONSTANT)

public:
    explicit CloudTalkSettingsView(QObject* parent = nullptr);
    ~CloudTalkSettingsView() override;

    // Replaces the source of the engine's readings; the view then reads and
    // calls only it.
    void setSource(std::shared_ptr<CloudTalkSource> source);

    TalkSettingsSnapshot snapshot() const { return TalkSettingsSnapshot::of(m_source.readings()); }
    TalkSettingsFace face() const { return TalkSettingsPresentation::face(snapshot()); }
    QStringList autoStopLabels() const { return TalkSettingsPresentation::autoStopLabels(); }

    Q_INVOKABLE void chooseAutoStop(int index);
    Q_INVOKABLE void checkAgain();
    Q_INVOKABLE void viewUsage();
    Q_INVOKABLE void appear();
    Q_INVOKABLE void disappear();

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    void scheduleAppearanceTask();
    void startAppearanceTask();

    bool m_shown = false;
    TaskHandle m_appearance;
    // Last, so that it lets go of its source before the rest goes.
    CloudTalkSourceSlot m_source{this, [this] { Q_EMIT changed(); }};
};

} // namespace vellora
