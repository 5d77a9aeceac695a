#pragma once

#include <QString>
#include <QUrl>
#include <cmath>
#include <optional>

namespace vellora {

// Which page the detail column shows for the model's section.
enum class WorkspaceRoute { settings, capture, sessionDetail, sessions, editor, library };

namespace WorkspaceRouting {

struct Inputs {
    QString section;
    bool hasSelection = false;
    bool hasDraft = false; // the selected note has a draft
    bool hasSessionDetail = false;
    bool isLocal = true;
};

WorkspaceRoute route(const Inputs& inputs);
// The table key of a route ("page.library", …).
QString routeKey(WorkspaceRoute route);

// The talk side panel: its upper bound from the measured detail width
// (none before the first measurement) and the width shown for the stored
// one, by TalkPanelWidth's rules.
double talkUpperBound(std::optional<double> detailWidth);
double talkWidthShown(double talkWidth, std::optional<double> detailWidth);

// The running-session chip sits in the header exactly here.
bool showsChip(const QString& section, bool hasSelection, bool isLocal, bool fixtureHasTalk);

} // namespace WorkspaceRouting

// The QML components of the pages, sheets and panels other parts of the
// application provide, by key. A key without a row is a fault of the view
// that asks: it is warned of in the `vellora.view` category, and the URL is
// empty (the window shows the bare canvas, an empty card or nothing).
namespace WorkspaceComponents {
QUrl url(const QString& key);
} // namespace WorkspaceComponents

} // namespace vellora
