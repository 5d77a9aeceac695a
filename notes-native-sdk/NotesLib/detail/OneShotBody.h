#pragma once

#include <QByteArray>
#include <QIODevice>
#include <algorithm>

namespace notes::detail {

// A request body readable once. Qt's HTTP layer sends a request again when
// its connection closes before any answer byte, rewinding the body first;
// refusing every rewind turns such a resend into a failure of the exchange,
// so a request reaches the service once. Nothing else rewinds it: redirects
// are not followed, no credentials are supplied and each exchange has its own
// connection. A body-less request carries an empty one ("Content-Length: 0"
// on the wire) to be held to the same rule.
class OneShotBody final : public QIODevice {
public:
    OneShotBody(QByteArray bytes, QObject* parent) : QIODevice(parent), m_bytes(std::move(bytes)) {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    bool atEnd() const override { return pos() >= m_bytes.size(); }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }
    bool reset() override { return false; }

protected:
    qint64 readData(char* data, qint64 maximum) override {
        const qint64 count = std::min<qint64>(maximum, m_bytes.size() - pos());
        if (count <= 0) return 0;
        std::copy_n(m_bytes.constData() + pos(), count, data);
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};

} // namespace notes::detail
