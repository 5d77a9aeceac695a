#include "VelloraProduct/Presenters/Library/MarkdownTextController.h"

#include "VelloraProduct/Presenters/Library/EditorTextSize.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QQuickItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>

namespace vellora {

namespace {

// The clipboard's plain text; a copy that offers only HTML (as some browsers
// and office programs make) gives the text of its HTML.
QString clipboardText() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data) return {};
    if (data->hasText()) return data->text();
    if (data->hasHtml()) return QTextDocumentFragment::fromHtml(data->html()).toPlainText();
    return {};
}

} // namespace

// ---- TextHistory -------------------------------------------------------------

void TextHistory::record(TextChange change) {
    m_changes.resize(m_done);
    const bool typed = change.removed.isEmpty() && change.added.size() == 1 && change.added != QLatin1String("\n");
    const bool erased = change.added.isEmpty() && change.removed.size() == 1;
    if (m_mergeable && !m_changes.empty()) {
        TextChange& last = m_changes.back();
        if (typed && last.removed.isEmpty() && change.position == last.position + last.added.size()) {
            last.added += change.added;
            return;
        }
        if (erased && last.added.isEmpty() && change.position + 1 == last.position) {
            last.removed.prepend(change.removed);
            last.position = change.position;
            return;
        }
    }
    m_changes.push_back(std::move(change));
    m_done = m_changes.size();
    m_mergeable = typed || erased;
}

std::optional<TextChange> TextHistory::undo() {
    m_mergeable = false;
    if (m_done == 0) return std::nullopt;
    return m_changes[--m_done];
}

std::optional<TextChange> TextHistory::redo() {
    m_mergeable = false;
    if (m_done == m_changes.size()) return std::nullopt;
    return m_changes[m_done++];
}

void TextHistory::clear() {
    m_changes.clear();
    m_done = 0;
    m_mergeable = false;
}

// ---- MarkdownTextController -----------------------------------------------------

namespace {
QString plain(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// As QTextDocument::toPlainText: line separators as line feeds, no-break
// spaces as spaces (paragraph separators are line feeds already).
bool readsOtherwise(QChar c) { return c == QChar::LineSeparator || c == QChar::Nbsp || c == QChar(0xfdd0) || c == QChar(0xfdd1); }

// Below U+00C0 no character has a canonical decomposition.
bool mayDecompose(QChar c) { return c.unicode() >= 0xC0; }
bool anyDecomposable(QStringView text) { return std::any_of(text.cbegin(), text.cend(), mayDecompose); }
} // namespace

void MarkdownTextController::ShadowCounts::add(QStringView text, qsizetype sign) {
    for (const QChar c : text) {
        if (readsOtherwise(c)) converted += sign;
        if (mayDecompose(c)) decomposable += sign;
    }
}

void MarkdownTextController::setShadow(QString text) {
    m_shadow = std::move(text);
    m_counts = {};
    m_counts.add(m_shadow, 1);
}

MarkdownTextController::MarkdownTextController(QObject* parent) : QObject(parent) {}
MarkdownTextController::~MarkdownTextController() {
    // Removing the styling would lay out the whole text again only for it to
    // be thrown away with its view: the styler stays with the document.
    if (QTextDocument* doc = textDocument()) {
        disconnect(doc, nullptr, this, nullptr);
        if (m_styler) m_styler.release()->setParent(doc);
    }
}

QTextDocument* MarkdownTextController::textDocument() const { return m_document ? m_document->textDocument() : nullptr; }

MarkdownColors MarkdownTextController::colors() const { return {m_textColor, m_secondaryColor, m_markerColor, m_codeBackground}; }

void MarkdownTextController::setDocument(QQuickTextDocument* document) {
    if (document == m_document) return;
    if (QTextDocument* old = textDocument()) disconnect(old, nullptr, this, nullptr);
    m_styler.reset();
    m_document = document;
    if (QTextDocument* doc = textDocument()) {
        // The view keeps its own history: styling enters the document's.
        doc->setUndoRedoEnabled(false);
        setShadow(plain(doc->toRawText()));
        connect(doc, &QTextDocument::contentsChange, this, &MarkdownTextController::contentsChanged);
        m_styledSize = m_size;
        m_styler = std::make_unique<MarkdownStyler>(doc, m_size, colors());
        observeViewport();
    }
    Q_EMIT documentChanged();
}

void MarkdownTextController::setBodySize(double size) {
    size = EditorTextSize::clamped(size);
    if (size == m_size) return;
    m_size = size;
    Q_EMIT bodySizeChanged();
    restyle();
}

void MarkdownTextController::setComposing(bool composing) {
    if (composing == m_composing) return;
    m_composing = composing;
    Q_EMIT composingChanged();
    // A size change waits for the composition to end.
    if (!composing) restyle();
}

void MarkdownTextController::restyle() {
    if (!m_styler || m_composing || m_styledSize == m_size) return;
    m_styledSize = m_size;
    m_styler->setBodySize(m_size);
    ++m_restyles;
    Q_EMIT restyled();
}

void MarkdownTextController::setNoteID(const QString& id) {
    if (id == m_noteID) return;
    history().breakMerge();
    m_noteID = id;
    Q_EMIT noteIDChanged();
}

void MarkdownTextController::setTextColor(const QColor& c) {
    if (c == m_textColor) return;
    m_textColor = c;
    if (m_styler) m_styler->setColors(colors());
    Q_EMIT colorsChanged();
}
void MarkdownTextController::setSecondaryColor(const QColor& c) {
    if (c == m_secondaryColor) return;
    m_secondaryColor = c;
    if (m_styler) m_styler->setColors(colors());
    Q_EMIT colorsChanged();
}
void MarkdownTextController::setMarkerColor(const QColor& c) {
    if (c == m_markerColor) return;
    m_markerColor = c;
    if (m_styler) m_styler->setColors(colors());
    Q_EMIT colorsChanged();
}
void MarkdownTextController::setCodeBackground(const QColor& c) {
    if (c == m_codeBackground) return;
    m_codeBackground = c;
    if (m_styler) m_styler->setColors(colors());
    Q_EMIT colorsChanged();
}

bool MarkdownTextController::sameText(const QString& a, const QString& b) {
    if (a == b) return true;
    // Two texts without a decomposable character that differ are different,
    // without normalizing either (a long note would cost its whole length
    // twice per keystroke).
    if (!anyDecomposable(a) && !anyDecomposable(b)) return false;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

bool MarkdownTextController::shows(const QString& text) const { return shows(text, anyDecomposable(text)); }

bool MarkdownTextController::showsSource() const { return shows(m_source, m_sourceDecomposable); }

bool MarkdownTextController::shows(const QString& text, bool mayDecompose) const {
    const QString shown = plainText();
    if (shown == text) return true;
    // As sameText, with the shown text's decomposable characters counted.
    if (m_counts.decomposable == 0 && !mayDecompose) return false;
    return shown.normalized(QString::NormalizationForm_D) == text.normalized(QString::NormalizationForm_D);
}

void MarkdownTextController::setSource(const QString& text) {
    if (text.isSharedWith(m_source)) return;
    m_source = text;
    // The text this view announced, come back: its characters are counted
    // already, without a pass over a long note per keystroke.
    m_sourceDecomposable = text.isSharedWith(m_shadow) ? m_counts.decomposable > 0 : anyDecomposable(m_source);
    Q_EMIT sourceChanged();
}

void MarkdownTextController::setAnnouncer(QObject* announcer) {
    if (announcer == m_announcer) return;
    m_announcer = announcer;
    Q_EMIT announcerChanged();
}

bool MarkdownTextController::composingNow() const {
    // The text view's own state at this moment, as the view reads it.
    auto* view = m_document ? m_document->parent() : nullptr;
    return view ? view->property("inputMethodComposing").toBool() : m_composing;
}

void MarkdownTextController::announceEdit() {
    Q_EMIT textEdited();
    if (!m_announcer || composingNow() || showsSource()) return;
    QMetaObject::invokeMethod(m_announcer, "edited", Q_ARG(QString, plainText()));
}

QString MarkdownTextController::plainText() const {
    if (m_counts.converted == 0) return m_shadow;
    QString text = m_shadow;
    for (QChar& c : text) {
        if (c == QChar::Nbsp)
            c = u' ';
        else if (readsOtherwise(c))
            c = u'\n';
    }
    return text;
}

void MarkdownTextController::replaceAll(const QString& text, int caret) {
    QTextDocument* doc = textDocument();
    // The caret is put in place within the edit that brings the text, never
    // left at its end: the view would lay out the whole text to show it
    // there, and scroll there.
    QObject* view = m_document ? m_document->parent() : nullptr;
    const auto placeCaret = [&] {
        if (view) view->setProperty("cursorPosition", std::clamp(caret, 0, int(text.size())));
    };
    m_replacing = true;
    if (m_styler) {
        m_styler->setText(text, placeCaret, caret);
    } else {
        QTextCursor edit(doc);
        edit.beginEditBlock();
        doc->setPlainText(text);
        placeCaret();
        edit.endEditBlock();
    }
    m_replacing = false;
    // The document reads back the text it was given unless it held a
    // character it takes for a block or frame break: only then is the long
    // text read out of it again.
    const bool readsBack = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
    });
    setShadow(readsBack ? text : plain(doc->toRawText()));
    observeViewport();
}

void MarkdownTextController::replace(const QString& text, int caret) {
    if (!textDocument()) return;
    replaceAll(text, caret);
    history().clear();
}

int MarkdownTextController::paste(int from, int to) {
    QTextDocument* doc = textDocument();
    if (!doc) return -1;
    QString text = clipboardText();
    text.remove(QChar::ObjectReplacementCharacter);
    if (text.isEmpty()) return -1;
    from = std::clamp(from, 0, int(m_shadow.size()));
    to = std::clamp(to, from, int(m_shadow.size()));
    // A long paste into a text past the styler's limit (where nothing is
    // restyled) is laid out as a new text, as a note opens: the text layout's
    // pass over one change that long slows down as the text grows and stalls
    // for minutes once it is some millions of pixels tall. Below the limit
    // only the pasted blocks are styled and laid out.
    constexpr qsizetype longPaste = 100'000;
    const qsizetype result = m_shadow.size() - (to - from) + text.size();
    if (text.size() < longPaste || result <= MarkdownStyler::limit) {
        QTextCursor cursor(doc);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.insertText(text);
        return cursor.position();
    }
    const QString removed = m_shadow.mid(from, to - from);
    const qsizetype kept = m_shadow.size() - removed.size();
    QString next = m_shadow;
    next.replace(from, to - from, text);
    next.squeeze();
    const int caret = from + int(text.size());
    replaceAll(next, caret);
    next = QString();
    TextChange change{from, removed, m_shadow.mid(from, m_shadow.size() - kept)};
    history().record(std::move(change));
    announceEdit();
    return caret;
}

void MarkdownTextController::observeViewport() {
    // The text view renders only what it shows once it observes its
    // viewport; it starts to by itself only for a long text given as its
    // `text`, not for one that grows by edits or pastes.
    constexpr int longText = 10'000;
    QTextDocument* doc = textDocument();
    auto* view = m_document ? qobject_cast<QQuickItem*>(m_document->parent()) : nullptr;
    if (doc && view && doc->characterCount() > longText && !view->flags().testFlag(QQuickItem::ItemObservesViewport))
        view->setFlag(QQuickItem::ItemObservesViewport);
}

void MarkdownTextController::breakTyping() { history().breakMerge(); }

void MarkdownTextController::contentsChanged(int position, int removed, int added) {
    QTextDocument* doc = textDocument();
    if (!doc || m_replacing) return;
    const int end = std::min(position + added, doc->characterCount() - 1);
    QTextCursor cursor(doc);
    cursor.setPosition(std::min(position, end));
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    QString now = plain(cursor.selectedText());
    QString before = m_shadow.mid(position, removed); // the end sentinel is not in the shadow
    if (before == now) return;                        // formats only
    m_counts.add(before, -1);
    m_counts.add(now, 1);
    if (m_shadow.isDetached()) {
        m_shadow.replace(position, before.size(), now);
    } else {
        // Shared with the text last announced (the note's draft holds it):
        // the new text is built at its size, without the room a replace in
        // a shared string would add for growth to every keystroke's copy.
        QString next;
        next.reserve(m_shadow.size() - before.size() + now.size());
        next.append(QStringView(m_shadow).first(position))
            .append(now)
            .append(QStringView(m_shadow).sliced(position + before.size()));
        m_shadow = std::move(next);
    }
    // Drop the common ends, so that a change records only what changed.
    int head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head]) ++head;
    int tail = 0;
    while (tail < before.size() - head && tail < now.size() - head
           && before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    TextChange change{position + head, before.mid(head, before.size() - head - tail), now.mid(head, now.size() - head - tail)};
    if (!m_applying) history().record(std::move(change));
    if (added > removed) observeViewport();
    announceEdit();
}

void MarkdownTextController::apply(const TextChange& change) {
    QTextDocument* doc = textDocument();
    if (!doc) return;
    m_applying = true;
    QTextCursor cursor(doc);
    cursor.setPosition(change.position);
    cursor.setPosition(change.position + int(change.removed.size()), QTextCursor::KeepAnchor);
    cursor.insertText(change.added);
    m_applying = false;
}

int MarkdownTextController::undo() {
    const auto change = history().undo();
    if (!change) return -1;
    apply({change->position, change->added, change->removed});
    return change->position + int(change->removed.size());
}

int MarkdownTextController::redo() {
    const auto change = history().redo();
    if (!change) return -1;
    apply(*change);
    return change->position + int(change->added.size());
}

} // namespace vellora
