#include "VelloraSupport/CanonicalJson.h"
#include <gtest/gtest.h>
TEST(CanonicalJson, Placeholder) { EXPECT_EQ(vellora::json::canonical(QJsonObject{}), QByteArray("{}")); }
