#pragma once

#include "VelloraProduct/Presenters/TalkViews/TalkTimelineModel.h"
#include "VelloraProduct/Presenters/Window/NotesView.h"
#include "VelloraProduct/Presenters/Window/NotesWindowFixture.h"
#include "VelloraProduct/Presenters/Window/WindowFaces.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace vellora {

class NotesHost;

// The conversation of the compact capture window, for its QML: the newest
// timeline entries of the cloud conversation, the key that brings new
// content into view, and the Mute button over whichever conversation runs.
// Keeps no state beyond the timeline it shows; main thread only.
class CompactTalkView : public WindowView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vellora::TalkTimelineModel* timeline READ timeline CONSTANT)
    // Lines, the last line's length, changes and the last change's state:
    // a new value brings the end of the conversation into view.
    Q_PROPERTY(QString scrollKey READ scrollKey NOTIFY changed)
    Q_PROPERTY(vellora::MuteFace mute READ mute NOTIFY changed)

public:
    // The compact window shows at most this many entries, the newest.
    static constexpr std::size_t shownEntries = 12;

    explicit CompactTalkView(QObject* parent = nullptr);
    ~CompactTalkView() override;

    TalkTimelineModel* timeline() { return &m_timeline; }
    QString scrollKey() const;
    MuteFace mute() const;

    // The newest `shownEntries` of the entries, in their order.
    static std::vector<TalkEntry> newest(std::vector<TalkEntry> entries);
    static QString scrollKey(const std::vector<TalkLine>& lines, const std::vector<TalkChange>& changes);

    // The running cloud conversation's mute, else the local one's; the new
    // state is the model's own opposite.
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void undo(const QString& changeID);

Q_SIGNALS:
    void changed();

private:
    void attach() override;
    const NotesWindowFixture::Talk* forced() const;
    void refresh();

    TalkTimelineModel m_timeline;
};

} // namespace vellora
