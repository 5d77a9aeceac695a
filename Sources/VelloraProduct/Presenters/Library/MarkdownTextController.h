#pragma once

#include "VelloraProduct/Presenters/Library/MarkdownStyler.h"
#include "VelloraProduct/Presenters/Library/TextHistory.h"

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

Q_MOC_INCLUDE("VelloraProduct/Presenters/Library/EditorPageState.h")

class QTimer;

namespace vellora {

class EditorPageState;

// The Markdown text view's companion: styles the TextEdit's document
// through MarkdownStyler, keeps a history of text edits per note (the
// document's own is off), and tells apart the view's own edits from text
// replaced from outside.
class MarkdownTextController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(double bodySize READ bodySize WRITE setBodySize NOTIFY bodySizeChanged)
    Q_PROPERTY(bool composing READ composing WRITE setComposing NOTIFY composingChanged)
    Q_PROPERTY(QString noteID READ noteID WRITE setNoteID NOTIFY noteIDChanged)
    Q_PROPERTY(QColor textColor MEMBER m_textColor WRITE setTextColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryColor MEMBER m_secondaryColor WRITE setSecondaryColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor markerColor MEMBER m_markerColor WRITE setMarkerColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor codeBackground MEMBER m_codeBackground WRITE setCodeBackground NOTIFY colorsChanged)
    Q_PROPERTY(int restyles READ restyles NOTIFY restyled)
    // The text last given from outside (the view's `text`), and the object
    // whose `edited(string)` signal announces the user's edits that leave
    // the document showing other text. Both checked and emitted here: a
    // script handler would copy the whole text on each keystroke.
    Q_PROPERTY(QString source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QObject* announcer READ announcer WRITE setAnnouncer NOTIFY announcerChanged)
    // The editor page whose note the view shows, in place of `source` and
    // `announcer`: its body comes in and the user's edits go back to it
    // here, never through script strings (the script's heap would take a
    // copy of a long note on each keystroke and each save, and collect it).
    Q_PROPERTY(vellora::EditorPageState* page READ page WRITE setPage NOTIFY pageChanged)
    // Set once the text view is complete: the page's text reaches it from then.
    Q_PROPERTY(bool ready READ ready WRITE setReady NOTIFY readyChanged)
    // Whether a long text is still being given to the document, piece by piece.
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    // Whether the document holds only a window of the text (see windowedFrom),
    // the characters of the text before and after it, and the heights the
    // view keeps for them, estimated from the window's own.
    Q_PROPERTY(bool windowed READ windowed NOTIFY windowChanged)
    Q_PROPERTY(int windowFrom READ windowFrom NOTIFY windowChanged)
    Q_PROPERTY(int windowAfter READ windowAfter NOTIFY windowChanged)
    Q_PROPERTY(double heightBefore READ heightBefore NOTIFY windowChanged)
    Q_PROPERTY(double heightAfter READ heightAfter NOTIFY windowChanged)
    // The length of the whole text, window or not.
    Q_PROPERTY(int textLength READ textLength NOTIFY textLengthChanged)

public:
    explicit MarkdownTextController(QObject* parent = nullptr);
    ~MarkdownTextController() override;

    QQuickTextDocument* document() const { return m_document; }
    void setDocument(QQuickTextDocument* document);
    double bodySize() const { return m_size; }
    void setBodySize(double size);
    bool composing() const { return m_composing; }
    void setComposing(bool composing);
    QString noteID() const { return m_noteID; }
    void setNoteID(const QString& id);
    void setTextColor(const QColor& c);
    void setSecondaryColor(const QColor& c);
    void setMarkerColor(const QColor& c);
    void setCodeBackground(const QColor& c);
    // Whole restylings so far (size and colour changes).
    int restyles() const { return m_restyles; }
    QString source() const { return m_source; }
    void setSource(const QString& text);
    QObject* announcer() const { return m_announcer; }
    void setAnnouncer(QObject* announcer);
    EditorPageState* page() const { return m_page; }
    void setPage(EditorPageState* page);
    bool ready() const { return m_ready; }
    void setReady(bool ready);
    bool loading() const { return m_loading; }
    bool windowed() const { return m_windowed; }
    int windowFrom() const { return int(m_windowFrom); }
    int windowAfter() const;
    double heightBefore() const { return m_windowFrom * m_charHeight; }
    double heightAfter() const { return windowAfter() * m_charHeight; }
    int textLength() const { return int(m_shadow.size()); }

    // A text longer than this is shown through a window of about
    // `windowSize` characters around the caret or the part scrolled to: the
    // text view lays out all it holds on every change, which for megabytes
    // takes longer than a frame for each key. The controller keeps the
    // whole text, the history and the edits in its positions; the window
    // moves, in one edit of the document, when the caret or the selection
    // comes within `windowMargin` of an edge with more text beyond it (before
    // the key that moves it reaches the view), and when the view scrolls
    // near one. A selection is kept across a move when it fits in
    // `selectionReach`. Select All, and a selection longer than that made
    // to either end of the text (Shift+Ctrl+Home, Shift+Ctrl+End), are held
    // here in the text's positions, the window showing its part of them,
    // for the keys that follow (copy, cut, delete, typing, a paste).
    static constexpr qsizetype windowedFrom = 500'000;
    static constexpr qsizetype windowSize = 50'000;
    static constexpr qsizetype windowMargin = 12'000;
    static constexpr qsizetype selectionReach = 400'000;

    // A text longer than this is given to the document in pieces, one per
    // turn of the event loop: the text view lays out all it holds whenever
    // its text changes, which for some megabytes at once stops the window
    // for seconds. Each piece is sized to leave about `pieceInterval`
    // milliseconds from one piece to the next, the frame drawn between them
    // included (which costs more as the text grows), and to take between
    // `minBudget` and `maxBudget` itself.
    // Keys reach the part already in while the caret is within it. A key
    // that could reach past it (the caret or selection at its end, the
    // caret still to go after a paste; an undo, redo or paste) waits, with
    // every key after it, until the text is all in, and then they reach it
    // in their order, as they would after a stall.
    static constexpr qsizetype loadFrom = MarkdownStyler::stagedFrom;
    static constexpr qsizetype firstPiece = 20'000;
    static constexpr int pieceInterval = 70;
    static constexpr int minBudget = 16;
    static constexpr int maxBudget = 50;

    // Equal as Unicode text (canonical equivalence).
    Q_INVOKABLE static bool sameText(const QString& a, const QString& b);
    // Whether the document shows `text` (sameText), without reading the
    // document out.
    Q_INVOKABLE bool shows(const QString& text) const;
    // shows(source), without the script's copy of it.
    Q_INVOKABLE bool showsSource() const;
    // The document's plain text, as the text view's `text` reads it, from
    // the copy kept as it changes.
    Q_INVOKABLE QString plainText() const;
    // Text replaced from outside (not by the user), styled in the same
    // edit, with the view's caret at `caret` (clamped to the text): the
    // note's history ends.
    Q_INVOKABLE void replace(const QString& text, int caret);
    // Pastes the clipboard's plain text over [from, to], without the object
    // replacement characters rich text leaves for images; returns the caret
    // after it, -1 when there was nothing to paste. A long text replaces the
    // whole document in one edit: laid out from scratch, not block by block.
    Q_INVOKABLE int paste(int from, int to);
    // Each returns the caret position after it, -1 when there was nothing.
    Q_INVOKABLE int undo();
    Q_INVOKABLE int redo();
    Q_INVOKABLE void breakTyping();
    // The window around `position` of the whole text, the view's caret and
    // selection kept where they fit; returns the document's position for it.
    Q_INVOKABLE int showAround(int position);
    // The position in the whole text of the height `y` of the view's whole
    // column (the window's text of height `windowHeight` after heightBefore).
    Q_INVOKABLE int positionAtHeight(double y, double windowHeight) const;
    // Selects [from, to) of the whole text, moving the window to it.
    Q_INVOKABLE void selectInText(int from, int to);
    // The Edit menu's items, as their keys do: after selectAll() a long
    // text's copy, cut and paste take the whole text, not the window's.
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void cut();
    Q_INVOKABLE void paste();

Q_SIGNALS:
    void documentChanged();
    void bodySizeChanged();
    void composingChanged();
    void noteIDChanged();
    void colorsChanged();
    void restyled();
    void sourceChanged();
    void announcerChanged();
    void pageChanged();
    void readyChanged();
    void loadingChanged();
    void windowChanged();
    // Before and after the window moves: the view keeps the caret's place
    // on the screen across it.
    void windowMoving();
    void windowMoved();
    void textLengthChanged();
    // The page shows another note: the view goes to its top.
    void noteOpened();
    // The characters changed by an edit in the view (typing, a paste, undo
    // and redo), not by a replacement from outside nor by styling.
    void textEdited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTextDocument* textDocument() const;
    QObject* textView() const;
    void followPage();
    void loadPiece();
    void stopLoading();
    void setLoading(bool loading);
    bool reachesPastShown(const QEvent* event) const;
    void contentsChanged(int position, int removed, int added);
    void apply(const TextChange& change);
    void restyle();
    void observeViewport();
    bool composingNow() const;
    void announceEdit();
    bool shows(const QString& text, bool mayDecompose) const;
    void replaceAll(const QString& text, int caret);
    qsizetype shownLength() const;
    void moveWindow(qsizetype centre, qsizetype caret, qsizetype anchor);
    bool keepCaretInside(const QEvent* event);
    bool answerHeldSelection(QEvent* event);
    bool viewReadOnly() const;
    void copyHeld();
    void cutHeld();
    void pasteHeld();
    void replaceHeld(const QString& text);
    void applyToText(const TextChange& change);
    MarkdownColors colors() const;
    TextHistory& history() { return m_histories[m_noteID]; }

    QPointer<QQuickTextDocument> m_document;
    std::unique_ptr<MarkdownStyler> m_styler;
    QString m_shadow; // the text as last seen, for what an edit removed
    // The shadow's characters that plainText() converts and those that may
    // decompose, kept as it changes: a keystroke in a long note then reads
    // the note out without a pass over all of it.
    struct ShadowCounts {
        qsizetype converted = 0;
        qsizetype decomposable = 0;
        void add(QStringView text, qsizetype sign);
    } m_counts;
    void setShadow(QString text);
    QHash<QString, TextHistory> m_histories;
    QString m_noteID;
    QString m_source;
    bool m_sourceDecomposable = false;
    QPointer<QObject> m_announcer;
    QPointer<EditorPageState> m_page;
    bool m_ready = false;
    bool m_loading = false;
    QTimer* m_pieceTimer = nullptr;
    qsizetype m_pieceSize = firstPiece;
    qint64 m_pieceEnded = -1; // on m_clock, when the last piece was in
    QElapsedTimer m_clock;
    int m_caretTarget = -1; // where the caret goes once the text reaches it
    std::vector<std::unique_ptr<QEvent>> m_heldInput;
    bool m_windowed = false;
    qsizetype m_windowFrom = 0; // the text's position of the document's first character
    double m_charHeight = 0;    // the window's height per character, for the rest
    // A selection held for the view (see windowedFrom), from its anchor to
    // its caret in the text's positions.
    struct HeldSelection {
        qsizetype anchor = 0;
        qsizetype caret = 0;
        qsizetype from() const { return std::min(anchor, caret); }
        qsizetype to() const { return std::max(anchor, caret); }
    };
    std::optional<HeldSelection> m_held;
    double m_size = 15;
    double m_styledSize = 15;
    bool m_composing = false;
    bool m_replacing = false;
    bool m_applying = false;
    int m_restyles = 0;
    QColor m_textColor = Qt::black;
    QColor m_secondaryColor = QColor(0x5F, 0x63, 0x6B);
    QColor m_markerColor = QColor(0xA0, 0xA3, 0xA9);
    QColor m_codeBackground = QColor(0, 0, 0, 0x14);
};

} // namespace vellora
