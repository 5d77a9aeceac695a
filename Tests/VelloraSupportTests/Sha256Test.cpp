#include "VelloraSupport/Sha256.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <thread>

using vellora::Sha256;

namespace {

QString oneShot(QByteArrayView bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

TEST(Sha256, KnownDigests) {
    Sha256 empty;
    EXPECT_EQ(empty.peekHex(), QStringLiteral("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    Sha256 abc;
    abc.add("abc");
    EXPECT_EQ(abc.peekHex(), QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(abc.peek().size(), 32);
}

// A checkpoint peeks after every append: each peek must be the digest of
// everything so far, and must not disturb what follows.
TEST(Sha256, PeekingKeepsTheRunningState) {
    QByteArray all;
    Sha256 running;
    for (int i = 0; i < 200; ++i) {
        const QByteArray piece(i * 37 % 1000, static_cast<char>(i));
        running.add(piece);
        all += piece;
        ASSERT_EQ(running.peekHex(), oneShot(all)) << "after piece " << i;
    }
    Sha256 moved = std::move(running);
    moved.add("tail");
    EXPECT_EQ(moved.peekHex(), oneShot(QByteArray(all + "tail")));
}

// The one-shot digest reuses its thread's context: each text hashes alone,
// however many came before it, on the calling thread and on another.
TEST(Sha256, OneShotDigestsEachTextAlone) {
    const auto hex = [](QByteArrayView bytes) {
        const auto digest = Sha256::of(bytes);
        return Sha256::hexOf(QByteArrayView(digest.data(), qsizetype(digest.size())));
    };
    for (int i = 0; i < 100; ++i) {
        const QByteArray text(i * 53 % 700, static_cast<char>('a' + i % 26));
        ASSERT_EQ(hex(text), oneShot(text)) << "text " << i;
    }
    QString elsewhere;
    std::thread([&] { elsewhere = hex("abc"); }).join();
    EXPECT_EQ(elsewhere, oneShot("abc"));
}

} // namespace
