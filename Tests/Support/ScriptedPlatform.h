#pragma once

// Header-only stand-ins for the desktop's modal panels, file manager and
// browser: they answer from a script and record what they were asked.
#include "VelloraPlatform/AlertPresenter.h"
#include "VelloraPlatform/FileChooser.h"
#include "VelloraPlatform/FileRevealer.h"
#include "VelloraPlatform/UrlOpener.h"

#include <QUrl>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace vellora::test {

// Answers alerts in order; when the script runs out, the default button.
class ScriptedAlertPresenter final : public AlertPresenter {
public:
    void answer(int button) { m_answers.push_back(button); }
    int run(const ModalAlert& alert) override {
        shown.push_back(alert);
        if (m_answers.empty()) return 0;
        const int button = m_answers.front();
        m_answers.pop_front();
        return button;
    }
    std::vector<ModalAlert> shown;

private:
    std::deque<int> m_answers;
};

// Answers save panels in order; when the script runs out, a cancel.
class ScriptedFileChooser final : public FileChooser {
public:
    void answer(std::optional<QString> path) { m_answers.push_back(std::move(path)); }
    std::optional<QString> chooseSaveFile(const SavePanelRequest& request) override {
        requests.push_back(request);
        if (whileShown) whileShown();
        if (m_answers.empty()) return std::nullopt;
        std::optional<QString> path = std::move(m_answers.front());
        m_answers.pop_front();
        return path;
    }
    std::vector<SavePanelRequest> requests;
    // Runs while the panel would be on screen, to look at what else is.
    std::function<void()> whileShown;

private:
    std::deque<std::optional<QString>> m_answers;
};

class RecordingFileRevealer final : public FileRevealer {
public:
    void reveal(const QString& filePath) override { revealed.push_back(filePath); }
    std::vector<QString> revealed;
};

// Records the pages it is asked to open; `answer` says whether a browser
// took them.
class RecordingUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override {
        opened.push_back(url);
        return answer;
    }
    std::vector<QUrl> opened;
    bool answer = true;
};

} // namespace vellora::test
