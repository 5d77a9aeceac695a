#include "VelloraProduct/Presenters/Library/MarkdownTextController.h"

#include "VelloraProduct/Presenters/Library/EditorPageState.h"
#include "VelloraProduct/Presenters/Library/EditorTextSize.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QQuickItem>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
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

QString plain(QString text) {
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

// As QTextDocument::toPlainText: line separators as line feeds, no-break
// spaces as spaces (paragraph separators are line feeds already).
bool readsOtherwise(QChar c) { return c == QChar::LineSeparator || c == QChar::Nbsp || c == QChar(0xfdd0) || c == QChar(0xfdd1); }

// The text as the document reads it back: a carriage return (alone or
// before a line feed), a paragraph separator and the frame marks each end a
// block, read back as a line feed. Only a text that holds one is copied.
QString documentForm(const QString& text) {
    const auto breaks = [](QChar c) {
        return c == u'\r' || c == QChar::ParagraphSeparator || c == QChar(0xfdd0) || c == QChar(0xfdd1);
    };
    if (std::none_of(text.cbegin(), text.cend(), breaks)) return text;
    QString form;
    form.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        form.append(breaks(text[i]) ? QChar(u'\n') : text[i]);
    }
    return form;
}

// Where a piece of `text` from `from`, about `size` long, ends: after a line
// feed where one is near, so that each piece brings whole lines; never
// between the two halves of a surrogate pair.
qsizetype pieceEnd(const QString& text, qsizetype from, qsizetype size) {
    qsizetype end = std::min(text.size(), from + size);
    if (end == text.size()) return end;
    const qsizetype line = text.lastIndexOf(u'\n', end - 1);
    if (line >= from + size / 2) return line + 1;
    if (text[end - 1].isHighSurrogate()) ++end;
    return end;
}

// Below U+00C0 no character has a canonical decomposition.
bool mayDecompose(QChar c) { return c.unicode() >= 0xC0; }
bool anyDecomposable(QStringView text) { return std::any_of(text.cbegin(), text.cend(), mayDecompose); }

// Whether the canonical decomposition of a text is that of its two sides
// joined when split before `at`: the character there is a starter that
// decomposes to a starter, which canonical ordering never moves past.
bool decomposesApart(QStringView text, qsizetype at) {
    const QChar c = text[at];
    if (c.unicode() < 0x300) return true;
    if (c.isSurrogate() || c.combiningClass() != 0) return false;
    if (c.decompositionTag() != QChar::Canonical) return true;
    const QString parts = c.decomposition();
    return parts.isEmpty() || parts[0].combiningClass() == 0;
}

// The canonical decomposition of a text, piece by piece: Qt's normalization
// moves the rest of its text along for each character it decomposes, which
// for a long note with many accents takes minutes in one call.
QString decomposed(const QString& text) {
    constexpr qsizetype piece = 4'096;
    if (text.size() <= piece) return text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(text.size() + text.size() / 4);
    for (qsizetype from = 0; from < text.size();) {
        qsizetype end = std::min(text.size(), from + piece);
        while (end < text.size() && !decomposesApart(text, end)) ++end;
        result += text.sliced(from, end - from).normalized(QString::NormalizationForm_D);
        from = end;
    }
    return result;
}
} // namespace

void MarkdownTextController::ShadowCounts::add(QStringView text, qsizetype sign) {
    for (const QChar c : text) {
        if (readsOtherwise(c)) converted += sign;
        if (mayDecompose(c)) decomposable += sign;
    }
}

void MarkdownTextController::setShadow(QString text) {
    const qsizetype size = m_shadow.size();
    m_shadow = std::move(text);
    m_counts = {};
    m_counts.add(m_shadow, 1);
    if (m_shadow.size() != size) Q_EMIT textLengthChanged();
}

MarkdownTextController::MarkdownTextController(QObject* parent) : QObject(parent) {
    m_pieceTimer = new QTimer(this);
    m_pieceTimer->setSingleShot(true);
    connect(m_pieceTimer, &QTimer::timeout, this, &MarkdownTextController::loadPiece);
}
MarkdownTextController::~MarkdownTextController() {
    // Removing the styling would lay out the whole text again only for it to
    // be thrown away with its view: the styler stays with the document.
    if (QTextDocument* doc = textDocument()) {
        disconnect(doc, nullptr, this, nullptr);
        if (m_styler) m_styler.release()->setParent(doc);
    }
}

QTextDocument* MarkdownTextController::textDocument() const { return m_document ? m_document->textDocument() : nullptr; }
QObject* MarkdownTextController::textView() const { return m_document ? m_document->parent() : nullptr; }

MarkdownColors MarkdownTextController::colors() const { return {m_textColor, m_secondaryColor, m_markerColor, m_codeBackground}; }

void MarkdownTextController::setDocument(QQuickTextDocument* document) {
    if (document == m_document) return;
    if (QTextDocument* old = textDocument()) disconnect(old, nullptr, this, nullptr);
    if (QObject* view = textView()) view->removeEventFilter(this);
    stopLoading();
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
        if (QObject* view = textView()) view->installEventFilter(this);
    }
    Q_EMIT documentChanged();
    followPage();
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
    return decomposed(a) == decomposed(b);
}

bool MarkdownTextController::shows(const QString& text) const { return shows(text, anyDecomposable(text)); }

bool MarkdownTextController::showsSource() const { return shows(m_source, m_sourceDecomposable); }

bool MarkdownTextController::shows(const QString& text, bool mayDecompose) const {
    const QString shown = plainText();
    if (shown == text) return true;
    // As sameText, with the shown text's decomposable characters counted.
    if (m_counts.decomposable == 0 && !mayDecompose) return false;
    return decomposed(shown) == decomposed(text);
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

void MarkdownTextController::setPage(EditorPageState* page) {
    if (page == m_page) return;
    if (m_page) disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    if (m_page) connect(m_page, &EditorPageState::changed, this, &MarkdownTextController::followPage);
    Q_EMIT pageChanged();
    followPage();
}

void MarkdownTextController::setReady(bool ready) {
    if (ready == m_ready) return;
    m_ready = ready;
    Q_EMIT readyChanged();
    followPage();
}

void MarkdownTextController::followPage() {
    if (!m_page || !m_ready || !textDocument()) return;
    bool opened = false;
    if (const QString id = m_page->noteID(); id != m_noteID) {
        setNoteID(id);
        opened = true;
        Q_EMIT noteOpened();
    }
    // The page's body is the draft's own string: the text this view last
    // announced comes back shared with it, and is not compared again.
    setSource(m_page->body());
    if (composingNow() || showsSource()) return;
    QObject* view = textView();
    if (opened || !view) {
        replaceAll(m_source, 0);
        history().clear();
        return;
    }
    replace(m_source, view->property("cursorPosition").toInt());
}

bool MarkdownTextController::composingNow() const {
    // The text view's own state at this moment, as the view reads it.
    auto* view = textView();
    return view ? view->property("inputMethodComposing").toBool() : m_composing;
}

void MarkdownTextController::announceEdit() {
    Q_EMIT textEdited();
    if ((!m_announcer && !m_page) || composingNow() || showsSource()) return;
    if (m_page)
        m_page->edit(NoteField::Body, plainText());
    else
        QMetaObject::invokeMethod(m_announcer, "edited", Q_ARG(QString, plainText()));
}

namespace {
QString readOut(QString text) {
    for (QChar& c : text) {
        if (c == QChar::Nbsp)
            c = u' ';
        else if (readsOtherwise(c))
            c = u'\n';
    }
    return text;
}
} // namespace

QString MarkdownTextController::plainText() const {
    if (m_counts.converted == 0) return m_shadow;
    return readOut(m_shadow);
}

qsizetype MarkdownTextController::shownLength() const {
    const QTextDocument* doc = textDocument();
    return doc ? doc->characterCount() - 1 : 0;
}

int MarkdownTextController::windowAfter() const {
    return m_windowed ? int(std::max<qsizetype>(0, m_shadow.size() - m_windowFrom - shownLength())) : 0;
}

void MarkdownTextController::replaceAll(const QString& given, int caret) {
    QTextDocument* doc = textDocument();
    stopLoading();
    m_held.reset();
    if (m_styler && given.size() > windowedFrom) {
        setShadow(documentForm(given));
        m_windowed = true;
        const qsizetype at = std::clamp<qsizetype>(caret, 0, m_shadow.size());
        moveWindow(at, at, at);
        return;
    }
    if (m_windowed) {
        m_windowed = false;
        m_windowFrom = 0;
        Q_EMIT windowChanged();
    }
    if (m_styler && given.size() > loadFrom) {
        // A long text: its first piece now, with the caret at the top unless
        // it is within that piece, the rest at the following turns.
        const QString text = documentForm(given);
        const QString first = text.first(pieceEnd(text, 0, firstPiece));
        caret = std::clamp(caret, 0, int(text.size()));
        const int shownCaret = caret <= first.size() ? caret : 0;
        QObject* view = textView();
        m_replacing = true;
        m_styler->setText(
            first,
            [&] {
                if (view) view->setProperty("cursorPosition", shownCaret);
            },
            shownCaret, text.size());
        m_replacing = false;
        setShadow(text);
        observeViewport();
        m_caretTarget = caret == shownCaret ? -1 : caret;
        m_pieceSize = firstPiece;
        setLoading(true);
        m_pieceTimer->start(0);
        return;
    }
    const QString& text = given;
    // The caret is put in place within the edit that brings the text, never
    // left at its end: the view would lay out the whole text to show it
    // there, and scroll there.
    QObject* view = textView();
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

void MarkdownTextController::moveWindow(qsizetype centre, qsizetype caret, qsizetype anchor) {
    QTextDocument* doc = textDocument();
    if (!doc || !m_styler) return;
    const qsizetype size = m_shadow.size();
    centre = std::clamp<qsizetype>(centre, 0, size);
    caret = std::clamp<qsizetype>(caret, 0, size);
    anchor = std::clamp<qsizetype>(anchor, 0, size);
    // A caret away from the part shown goes to it (the view scrolled off);
    // a selection too long to keep shrinks to the caret.
    if (std::abs(caret - centre) > windowSize / 2) caret = anchor = centre;
    if (std::abs(caret - anchor) > selectionReach) anchor = caret;
    qsizetype from = std::min({centre - windowSize / 2, caret - windowMargin, anchor - windowMargin});
    qsizetype to = std::max({centre + windowSize / 2, caret + windowMargin, anchor + windowMargin});
    from = std::max<qsizetype>(0, from);
    to = std::min(size, to);
    // Whole lines where a line end is near, and never between the two
    // halves of a surrogate pair.
    constexpr qsizetype lineReach = 2'000;
    if (from > 0) {
        const qsizetype line = m_shadow.lastIndexOf(u'\n', from - 1);
        if (line >= 0 && line + 1 >= from - lineReach)
            from = line + 1;
        else if (m_shadow[from].isLowSurrogate())
            --from;
    }
    if (to < size) {
        const qsizetype line = m_shadow.indexOf(u'\n', to);
        if (line >= 0 && line < to + lineReach)
            to = line + 1;
        else if (m_shadow[to].isLowSurrogate())
            ++to;
    }
    Q_EMIT windowMoving();
    QObject* view = textView();
    const int shownCaret = int(caret - from);
    const int shownAnchor = int(anchor - from);
    m_replacing = true;
    m_styler->setText(
        m_shadow.sliced(from, to - from),
        [&] {
            if (view) view->setProperty("cursorPosition", shownAnchor);
        },
        shownCaret);
    m_replacing = false;
    m_windowFrom = from;
    if (view) {
        if (m_held) {
            // The held selection's part in the window.
            const auto shown = [&](qsizetype at) { return int(std::clamp(at, from, to) - from); };
            view->setProperty("cursorPosition", shown(m_held->anchor));
            QMetaObject::invokeMethod(view, "moveCursorSelection", Q_ARG(int, shown(m_held->caret)));
        } else if (shownAnchor != shownCaret)
            QMetaObject::invokeMethod(view, "moveCursorSelection", Q_ARG(int, shownCaret));
        else
            view->setProperty("cursorPosition", shownCaret);
        // The rest of the text is given the height per character of the
        // window's own, from a window of some length.
        const double height = view->property("contentHeight").toDouble();
        if (to - from >= windowSize / 2 || m_charHeight <= 0)
            m_charHeight = to > from ? height / double(to - from) : m_charHeight;
    }
    observeViewport();
    Q_EMIT windowChanged();
    Q_EMIT windowMoved();
}

int MarkdownTextController::showAround(int position) {
    QObject* view = textView();
    if (!m_windowed || !view || composingNow()) return int(position - m_windowFrom);
    const int cursor = view->property("cursorPosition").toInt();
    const int start = view->property("selectionStart").toInt();
    const int end = view->property("selectionEnd").toInt();
    moveWindow(position, m_windowFrom + cursor, m_windowFrom + (cursor == start ? end : start));
    return int(position - m_windowFrom);
}

int MarkdownTextController::positionAtHeight(double y, double windowHeight) const {
    if (!m_windowed || m_charHeight <= 0) return int(m_windowFrom);
    if (y < heightBefore()) return int(std::clamp<qsizetype>(qsizetype(y / m_charHeight), 0, m_windowFrom));
    const qsizetype end = m_windowFrom + shownLength();
    const double below = std::max(0.0, y - heightBefore() - windowHeight);
    return int(std::clamp<qsizetype>(end + qsizetype(below / m_charHeight), end, m_shadow.size()));
}

void MarkdownTextController::selectInText(int from, int to) {
    QObject* view = textView();
    if (!view) return;
    from = std::clamp(from, 0, int(m_shadow.size()));
    to = std::clamp(to, from, int(m_shadow.size()));
    m_held.reset();
    if (m_windowed && (from < m_windowFrom || to > m_windowFrom + shownLength())) moveWindow(to, to, from);
    QMetaObject::invokeMethod(view, "select", Q_ARG(int, int(from - m_windowFrom)), Q_ARG(int, int(to - m_windowFrom)));
}

bool MarkdownTextController::keepCaretInside(const QEvent* event) {
    QObject* view = textView();
    if (!view) return false;
    const int cursor = view->property("cursorPosition").toInt();
    const int start = view->property("selectionStart").toInt();
    const int end = view->property("selectionEnd").toInt();
    qsizetype anchor = m_windowFrom + (cursor == start ? end : start);
    if (event->type() == QEvent::KeyPress) {
        // To either end of the whole text, not of the window.
        const auto* key = static_cast<const QKeyEvent*>(event);
        const bool toStart = key->matches(QKeySequence::MoveToStartOfDocument);
        const bool toEnd = key->matches(QKeySequence::MoveToEndOfDocument);
        const bool selectToStart = key->matches(QKeySequence::SelectStartOfDocument);
        const bool selectToEnd = key->matches(QKeySequence::SelectEndOfDocument);
        if (toStart || toEnd || selectToStart || selectToEnd) {
            if (m_held) anchor = m_held->anchor;
            m_held.reset();
            history().breakMerge();
            const qsizetype at = toStart || selectToStart ? 0 : m_shadow.size();
            // Longer than the window keeps: held here, as Select All is.
            if ((selectToStart || selectToEnd) && std::abs(at - anchor) > selectionReach) m_held = HeldSelection{anchor, at};
            moveWindow(at, at, toStart || toEnd ? at : anchor);
            return true;
        }
    }
    const qsizetype after = windowAfter();
    if ((m_windowFrom > 0 && std::min(cursor, start) < windowMargin)
        || (after > 0 && shownLength() - std::max(cursor, end) < windowMargin)) {
        const qsizetype caret = m_windowFrom + cursor;
        moveWindow(caret, caret, anchor);
    }
    return false;
}

bool MarkdownTextController::viewReadOnly() const {
    QObject* view = textView();
    return view && view->property("readOnly").toBool();
}

void MarkdownTextController::copyHeld() {
    const bool whole = m_held->from() == 0 && m_held->to() == m_shadow.size();
    QGuiApplication::clipboard()->setText(whole ? plainText()
                                                : readOut(m_shadow.sliced(m_held->from(), m_held->to() - m_held->from())));
}

void MarkdownTextController::cutHeld() {
    copyHeld();
    if (!viewReadOnly()) replaceHeld({});
}

void MarkdownTextController::pasteHeld() {
    QString text = clipboardText();
    text.remove(QChar::ObjectReplacementCharacter);
    if (!text.isEmpty()) replaceHeld(text);
}

bool MarkdownTextController::answerHeldSelection(QEvent* event) {
    const bool readOnly = viewReadOnly();
    if (event->type() == QEvent::InputMethod) {
        const auto* input = static_cast<const QInputMethodEvent*>(event);
        if (input->commitString().isEmpty() && input->preeditString().isEmpty()) return false;
        m_held.reset();
        if (readOnly) return false;
        // A composition goes on in the emptied text; a commit replaces it.
        if (!input->preeditString().isEmpty()) {
            replaceHeld({});
            return false;
        }
        replaceHeld(input->commitString());
        return true;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
        return false;
    default:
        break;
    }
    if (key->matches(QKeySequence::SelectAll)) return true;
    if (key->matches(QKeySequence::Copy)) {
        copyHeld();
        return true;
    }
    if (key->matches(QKeySequence::Cut)) {
        cutHeld();
        return true;
    }
    // From the held selection's anchor (see keepCaretInside).
    if (key->matches(QKeySequence::SelectStartOfDocument) || key->matches(QKeySequence::SelectEndOfDocument)) return false;
    if (readOnly) {
        m_held.reset();
        return false;
    }
    if (key->matches(QKeySequence::Paste)) {
        pasteHeld();
        return true;
    }
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete) {
        replaceHeld({});
        return true;
    }
    const QString typed = key->text();
    if (!typed.isEmpty() && !(key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        && (typed[0].isPrint() || typed == u"\t" || typed == u"\r")) {
        replaceHeld(typed == u"\r" ? QStringLiteral("\n") : typed);
        return true;
    }
    m_held.reset();
    return false;
}

void MarkdownTextController::replaceHeld(const QString& text) {
    const qsizetype from = m_held->from();
    const qsizetype to = m_held->to();
    const QString removed = m_shadow.sliced(from, to - from);
    const QString form = documentForm(text);
    QString next = form;
    if (from > 0 || to < m_shadow.size()) {
        next = m_shadow;
        next.replace(from, to - from, form);
    }
    replaceAll(next, int(from + form.size()));
    next = QString();
    history().breakMerge();
    history().record(int(from), removed, QStringView(m_shadow).sliced(from, form.size()));
    history().breakMerge();
    announceEdit();
}

void MarkdownTextController::applyToText(const TextChange& change) {
    QString next = m_shadow;
    next.replace(change.position, change.removed.size(), change.added);
    replaceAll(next, int(change.position + change.added.size()));
    next = QString();
    announceEdit();
}

void MarkdownTextController::loadPiece() {
    QTextDocument* doc = textDocument();
    if (!m_loading || !doc || !m_styler) return stopLoading();
    // The document holds the shadow's first characters: the user's edits
    // meanwhile (by mouse or menu) changed both alike.
    const qsizetype shown = doc->characterCount() - 1;
    const qsizetype end = pieceEnd(m_shadow, shown, m_pieceSize);
    const bool last = end >= m_shadow.size();
    if (!m_clock.isValid()) m_clock.start();
    const qint64 started = m_clock.elapsed();
    const qint64 between = m_pieceEnded >= 0 ? started - m_pieceEnded : 0;
    m_replacing = true;
    m_styler->append(QStringView(m_shadow).sliced(shown, end - shown), last);
    m_replacing = false;
    m_pieceEnded = m_clock.elapsed();
    // The next piece as long as fits what is left of the interval once the
    // frame between pieces is drawn, at this piece's pace.
    const qint64 ms = std::max<qint64>(1, m_pieceEnded - started);
    const qint64 budget = std::clamp<qint64>(pieceInterval - between, minBudget, maxBudget);
    m_pieceSize = std::clamp<qsizetype>((end - shown) * budget / ms, 2'000, 400'000);
    observeViewport();
    if (m_caretTarget >= 0 && m_caretTarget <= end) {
        if (QObject* view = textView()) view->setProperty("cursorPosition", m_caretTarget);
        m_caretTarget = -1;
    }
    if (!last) return m_pieceTimer->start(0);
    setLoading(false);
    // What the user typed meanwhile, in its order, to the text as it now is.
    auto held = std::move(m_heldInput);
    m_heldInput.clear();
    auto* view = qobject_cast<QQuickItem*>(textView());
    for (auto event = held.begin(); view && event != held.end(); ++event) {
        // A key that gives another long text: the rest waits for that one.
        if (m_loading) {
            m_heldInput.insert(m_heldInput.begin(), std::make_move_iterator(event), std::make_move_iterator(held.end()));
            break;
        }
        (*event)->setAccepted(false);
        for (QQuickItem* item = view; item && !(*event)->isAccepted(); item = item->parentItem()) {
            (*event)->setAccepted(true);
            QCoreApplication::sendEvent(item, event->get());
        }
    }
}

void MarkdownTextController::stopLoading() {
    m_pieceTimer->stop();
    m_pieceEnded = -1;
    m_caretTarget = -1;
    m_heldInput.clear();
    setLoading(false);
}

void MarkdownTextController::setLoading(bool loading) {
    if (loading == m_loading) return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

bool MarkdownTextController::reachesPastShown(const QEvent* event) const {
    QObject* view = textView();
    QTextDocument* doc = textDocument();
    if (m_caretTarget >= 0 || !view || !doc) return true;
    const int end = doc->characterCount() - 1;
    if (view->property("cursorPosition").toInt() >= end || view->property("selectionEnd").toInt() >= end) return true;
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) || key->matches(QKeySequence::Paste)
           || (key->key() == Qt::Key_Z && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier));
}

bool MarkdownTextController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != textView()) return false;
    const QEvent::Type type = event->type();
    if (m_windowed) {
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) m_held.reset();
        if (type == QEvent::KeyPress && static_cast<const QKeyEvent*>(event)->matches(QKeySequence::SelectAll)) {
            selectAll();
            event->accept();
            return true;
        }
        if (m_held && answerHeldSelection(event)) {
            event->accept();
            return true;
        }
        if ((type == QEvent::KeyPress || type == QEvent::InputMethod) && !composingNow() && keepCaretInside(event)) {
            event->accept();
            return true;
        }
        return false;
    }
    if (!m_loading) return false;
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::InputMethod) return false;
    if (m_heldInput.empty() && !reachesPastShown(event)) return false;
    m_heldInput.emplace_back(event->clone());
    event->accept();
    return true;
}

void MarkdownTextController::selectAll() {
    QObject* view = textView();
    if (!view) return;
    // The whole text, not the window's: kept for the edits that follow.
    if (m_windowed) m_held = HeldSelection{0, m_shadow.size()};
    QMetaObject::invokeMethod(view, "selectAll");
}

void MarkdownTextController::copy() {
    if (m_windowed && m_held) return copyHeld();
    if (QObject* view = textView()) QMetaObject::invokeMethod(view, "copy");
}

void MarkdownTextController::cut() {
    if (m_windowed && m_held) return cutHeld();
    if (QObject* view = textView()) QMetaObject::invokeMethod(view, "cut");
}

void MarkdownTextController::paste() {
    QObject* view = textView();
    if (!view || viewReadOnly()) return;
    if (m_windowed && m_held) return pasteHeld();
    // As the paste key does: plain text, a long one laid out anew.
    const int at = paste(view->property("selectionStart").toInt(), view->property("selectionEnd").toInt());
    if (at >= 0) view->setProperty("cursorPosition", at);
}

void MarkdownTextController::replace(const QString& text, int caret) {
    if (!textDocument()) return;
    replaceAll(text, int(caret + m_windowFrom));
    history().clear();
}

int MarkdownTextController::paste(int from, int to) {
    QTextDocument* doc = textDocument();
    if (!doc) return -1;
    QString text = clipboardText();
    text.remove(QChar::ObjectReplacementCharacter);
    if (text.isEmpty()) return -1;
    m_held.reset();
    from = std::clamp(from, 0, int(shownLength()));
    to = std::clamp(to, from, int(shownLength()));
    // A long paste into a text past the styler's limit (where nothing is
    // restyled) is laid out as a new text, as a note opens: the text layout's
    // pass over one change that long slows down as the text grows and stalls
    // for minutes once it is some millions of pixels tall. Below the limit
    // only the pasted blocks are styled and laid out.
    constexpr qsizetype longPaste = 100'000;
    const qsizetype result = m_shadow.size() - (to - from) + text.size();
    const bool inWindow = m_windowed ? text.size() < windowSize / 2 : text.size() < longPaste || result <= MarkdownStyler::limit;
    if (inWindow) {
        QTextCursor cursor(doc);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        cursor.insertText(text);
        return cursor.position();
    }
    // In the form the document holds it, so that the caret after it counts
    // a carriage return and line feed as the one line end they become.
    text = documentForm(text);
    from += int(m_windowFrom);
    to += int(m_windowFrom);
    const QString removed = m_shadow.mid(from, to - from);
    const qsizetype kept = m_shadow.size() - removed.size();
    QString next = m_shadow;
    next.replace(from, to - from, text);
    next.squeeze();
    const int caret = from + int(text.size());
    replaceAll(next, caret);
    next = QString();
    history().record(from, removed, QStringView(m_shadow).mid(from, m_shadow.size() - kept));
    announceEdit();
    return int(caret - m_windowFrom);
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
    // The end sentinel is not in the shadow, nor, while a long text comes in,
    // the rest of it that follows the document's end.
    const int shownBefore = doc->characterCount() - 1 - added + removed;
    const qsizetype at = m_windowFrom + position; // in the whole text
    QString before = m_shadow.mid(at, std::max(0, std::min(removed, shownBefore - position)));
    if (before == now) return; // formats only
    m_held.reset();
    m_counts.add(before, -1);
    m_counts.add(now, 1);
    if (m_shadow.isDetached()) {
        m_shadow.replace(at, before.size(), now);
    } else {
        // Shared with the text last announced (the note's draft holds it):
        // the new text is built at its size, without the room a replace in
        // a shared string would add for growth to every keystroke's copy.
        QString next;
        next.reserve(m_shadow.size() - before.size() + now.size());
        next.append(QStringView(m_shadow).first(at)).append(now).append(QStringView(m_shadow).sliced(at + before.size()));
        m_shadow = std::move(next);
    }
    // Drop the common ends, so that a change records only what changed.
    int head = 0;
    while (head < before.size() && head < now.size() && before[head] == now[head]) ++head;
    int tail = 0;
    while (tail < before.size() - head && tail < now.size() - head
           && before[before.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    if (!m_applying)
        history().record(int(at) + head, before.mid(head, before.size() - head - tail),
                         QStringView(now).sliced(head, now.size() - head - tail));
    if (added > removed) observeViewport();
    if (before.size() != now.size()) Q_EMIT textLengthChanged();
    announceEdit();
}

void MarkdownTextController::apply(const TextChange& change) {
    QTextDocument* doc = textDocument();
    if (!doc) return;
    // A change longer than a window goes to the whole text and the window
    // is made again; a shorter one outside the window is brought into it.
    const bool long_ = change.added.size() >= windowSize || change.removed.size() >= windowSize;
    if (long_ && (m_windowed || m_shadow.size() - change.removed.size() + change.added.size() > windowedFrom))
        return applyToText(change);
    const qsizetype end = change.position + change.removed.size();
    const auto inWindow = [&] { return change.position >= m_windowFrom && end <= m_windowFrom + shownLength(); };
    if (m_windowed && !inWindow()) {
        const qsizetype middle = (change.position + end) / 2;
        moveWindow(middle, middle, middle);
    }
    if (m_windowed && !inWindow()) return applyToText(change);
    const int position = int(change.position - m_windowFrom);
    m_applying = true;
    QTextCursor cursor(doc);
    cursor.setPosition(position);
    cursor.setPosition(position + int(change.removed.size()), QTextCursor::KeepAnchor);
    cursor.insertText(change.added);
    m_applying = false;
}

int MarkdownTextController::undo() {
    const auto change = history().undo(m_shadow);
    if (!change) return -1;
    apply({change->position, change->added, change->removed});
    return int(change->position + change->removed.size() - m_windowFrom);
}

int MarkdownTextController::redo() {
    const auto change = history().redo(m_shadow);
    if (!change) return -1;
    apply(*change);
    return int(change->position + change->added.size() - m_windowFrom);
}

} // namespace vellora
