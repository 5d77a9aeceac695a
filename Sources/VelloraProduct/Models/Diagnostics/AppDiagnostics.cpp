/*
 * Collects what the application adds to local diagnostics. At launch it derives a folder from the
 * bundle ID, starts the file log and then the metrics store inside it, and logs a launch line and
 * the audio route. For an export it reads the voice models into a plain VoiceState, formats that
 * as text pairs, adds the current audio route and hands both sections to DiagnosticExport. Because
 * reading is apart from formatting, launchLine() and voiceSection() work on plain values and need
 * no VoiceContext.
 */
#include "VelloraProduct/Models/Diagnostics/AppDiagnostics.h"

#include "VelloraCaptureIntegration/AudioRouteSnapshot.h"
#include "VelloraDiagnostics/DiagnosticFileLog.h"
#include "VelloraDiagnostics/DiagnosticMetrics.h"
#include "VelloraProduct/Models/LocalTalk/LocalTalkCoordinator.h"
#include "VelloraProduct/Models/VoiceContext/VoiceContext.h"
#include "VelloraProduct/Models/Talk/TalkAvailability.h"
#include "VelloraProduct/Models/VoiceContext/VoiceWork.h"
#include "VelloraProduct/Models/Recording/VoiceCaptureModel.h"
#include "VelloraProduct/Store/LocalNotesStore.h"
#include "VelloraProduct/Models/Talk/CloudTalkModel.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>

namespace vellora {
namespace {

// Looks the name up in Qt's meta-object data, so Enum must be registered with Qt, as Q_ENUM does.
// A value without an enumerator gives an empty string. Renaming an enumerator changes the exported
// text.
template <typename Enum>
QString caseName(Enum value) {
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

const DiagnosticLog& AppDiagnostics::log() {
    // Built on the first call, so code that logs early does not depend on the initialization order
    // of globals.
    static const DiagnosticLog log{DiagnosticCategory::app};
    return log;
}

QString AppDiagnostics::directory(const QString& bundleID) {
    // path() drops the last component: a library at <data>/<id>/Local gives <data>/<id>, to which
    // Diagnostics is added. This needs a library path without a trailing slash, since path() would
    // then keep the last folder.
    return QDir(QFileInfo(LocalNotesStore::directory(bundleID)).path()).filePath(QStringLiteral("Diagnostics"));
}

void AppDiagnostics::start(const QString& bundleID) {
    const QDir folder(directory(bundleID));
    // Both starts share one try, so an exception from the file log also skips the metrics store.
    // Either way the launch line and route below are still logged.
    try {
        DiagnosticFileLog::shared().start(folder.filePath(QStringLiteral("Logs")));
        DiagnosticMetrics::shared().start(folder.filePath(QStringLiteral("MetricKit")));
    } catch (const std::exception& error) {
        log().error("Local diagnostics could not start: ", ErrorValue(error, false));
    }
    log().notice(launchLine(DiagnosticExport::environment()));
    AudioRouteSnapshot::current().log(log(), QStringLiteral("launch"));
}

DiagnosticMessage AppDiagnostics::launchLine(const DiagnosticExport::Section& environment) {
    // A missing key becomes an empty string, so an incomplete environment still gives a full line.
    auto value = [&environment](const char* key) {
        const auto found = environment.find(QString::fromLatin1(key));
        return found == environment.end() ? QString() : found->second;
    };
    const QString version = value("version"), build = value("build"), commit = value("commit"), flavor = value("flavor"),
                  os = value("operatingSystem"), model = value("hardwareModel"), memory = value("physicalMemoryGB");
    return DiagnosticMessage::make("Launch: version=", Public(version), " build=", Public(build), " commit=", Public(commit),
                                   " flavor=", Public(flavor), " os=", Public(os), " model=", Public(model),
                                   " memoryGB=", Public(memory));
}

DiagnosticExport::Section AppDiagnostics::voiceSection(const VoiceState& state) {
    DiagnosticExport::Section section{
        {QStringLiteral("library"), state.isLocal ? QStringLiteral("local") : QStringLiteral("cloud")},
        {QStringLiteral("speechModelReady"), boolText(state.speechModelReady)},
        {QStringLiteral("recordPhase"), state.recordPhase},
        {QStringLiteral("talkPhase"), state.talkPhase},
        {QStringLiteral("cloudTalkPhase"), state.cloudTalkPhase},
        {QStringLiteral("cloudVoiceEnabled"),
         state.cloudVoiceEnabled ? boolText(*state.cloudVoiceEnabled) : QStringLiteral("unknown")},
        {QStringLiteral("language"), state.language},
        {QStringLiteral("talkAvailability"), state.talkAvailability},
    };
    // The key is left out when nothing blocks a start, whereas an unset cloudVoiceEnabled is
    // written as "unknown".
    if (state.talkStartBlocker) section.emplace(QStringLiteral("talkStartBlocker"), *state.talkStartBlocker);
    return section;
}

AppDiagnostics::VoiceState AppDiagnostics::voiceState(VoiceContext& context) {
    VoiceState state;
    state.isLocal = context.isLocal();
    VoiceCaptureModel& voice = context.voiceWork().voice();
    state.speechModelReady = voice.modelReady();
    state.recordPhase = caseName(voice.phase());
    state.talkPhase = caseName(context.voiceWork().talk().phase());
    CloudTalkModel& cloudTalk = context.voiceWork().cloudTalk();
    state.cloudTalkPhase = caseName(cloudTalk.phase());
    state.cloudVoiceEnabled = cloudTalk.cloudVoiceEnabled();
    state.language = voice.language();
    state.talkAvailability = context.talkAvailability().name();
    state.talkStartBlocker = cloudTalk.startBlocker();
    return state;
}

DiagnosticExport::Sections AppDiagnostics::sections(VoiceContext& context) {
    DiagnosticExport::Sections sections;
    sections.emplace(QStringLiteral("voice"), voiceSection(voiceState(context)));
    DiagnosticExport::Section audio;
    const QMap<QString, QString> route = AudioRouteSnapshot::current().exportSection();
    // The route is a QMap and the section another container type, so the entries are copied one by
    // one.
    for (auto it = route.cbegin(); it != route.cend(); ++it) audio.emplace(it.key(), it.value());
    sections.emplace(QStringLiteral("audio"), std::move(audio));
    return sections;
}

DiagnosticExport::Receipt AppDiagnostics::exportTo(VoiceContext& context, const QString& destination) {
    // The sections are read at the time of the call, and an exception raised while building the
    // archive reaches the caller.
    return DiagnosticExport::exportTo(destination, sections(context));
}

} // namespace vellora
